/*
 * Copies one field of a packed frame of three samples a pixel into the frame or out of it. The
 * four entry points forward to putField or getField, which check their arguments with fieldArgs
 * and take a row as width * 3 samples. They then hand copyRows a frame pointer advanced by parity
 * rows, with a stride of two frame rows on the frame side and one row on the field side.
 */
#include "image/frames/field_lines.h"

#include <cstddef>
#include <cstring>

namespace {

[[nodiscard]] bool fieldArgs(int parity, const void* frame, int width, int height, const void* field) {
  return frame != nullptr && field != nullptr && width > 0 && height > 1 && (parity == 0 || parity == 1);
}

// Copies n rows of `row` samples; source and destination rows are the given
// numbers of rows apart.
template <class T>
void copyRows(const T* src, size_t srcEvery, T* dst, size_t dstEvery, size_t row, int n) {
  // Offsets are computed in size_t as i * every * row. With every 2, the frame side moves two rows
  // for each field row.
  for (int i = 0; i < n; ++i) std::memcpy(dst + i * dstEvery * row, src + i * srcEvery * row, row * sizeof(T));
}

template <class T>
void putField(int parity, T* frame, int width, int height, const T* field) {
  if (!fieldArgs(parity, frame, width, height, field)) return;
  const size_t row = static_cast<size_t>(width) * 3;
  // There are height / 2 field rows. With height 5 and parity 1, frame rows 1 and 3 are written
  // and row 4 is left alone.
  copyRows(field, 1, frame + parity * row, 2, row, height / 2);
}

template <class T>
void getField(int parity, const T* frame, int width, int height, T* field) {
  if (!fieldArgs(parity, frame, width, height, field)) return;
  const size_t row = static_cast<size_t>(width) * 3;
  copyRows(frame + parity * row, 2, field, 1, row, height / 2);
}

}  // namespace

void putField_8uC3(int parity, unsigned char* frame, int width, int height, const unsigned char* field) {
  putField(parity, frame, width, height, field);
}
void getField_8uC3(int parity, const unsigned char* frame, int width, int height, unsigned char* field) {
  getField(parity, frame, width, height, field);
}
void putField_16uC3(int parity, uint16_t* frame, int width, int height, const uint16_t* field) {
  putField(parity, frame, width, height, field);
}
void getField_16uC3(int parity, const uint16_t* frame, int width, int height, uint16_t* field) {
  getField(parity, frame, width, height, field);
}
