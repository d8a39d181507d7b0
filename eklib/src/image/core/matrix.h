// Two small dense matrices: rows x cols elements in one owned array, row
// after row; fmatrix holds floats, imatrix 32-bit ints. They offer storage
// only (no element access, copying or arithmetic).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

template <class T>
class DenseMatrix {
 public:
  T* data = nullptr;
  int32_t rows = 0;
  int32_t cols = 0;

  // The elements start at zero. The size is computed in 64 bits; a negative
  // or unaddressable size throws std::bad_array_new_length, a failed
  // allocation std::bad_alloc.
  DenseMatrix(int rows_, int cols_) {
    const int64_t count = static_cast<int64_t>(rows_) * cols_;
    if (rows_ < 0 || cols_ < 0 || count > PTRDIFF_MAX / static_cast<int64_t>(sizeof(T)))
      throw std::bad_array_new_length();
    data = new T[static_cast<std::size_t>(count)]();
    rows = rows_;
    cols = cols_;
  }
  virtual ~DenseMatrix() { delete[] data; }

  DenseMatrix(const DenseMatrix&) = delete;
  DenseMatrix& operator=(const DenseMatrix&) = delete;
};

extern template class DenseMatrix<float>;
extern template class DenseMatrix<int32_t>;

using fmatrix = DenseMatrix<float>;
using imatrix = DenseMatrix<int32_t>;
