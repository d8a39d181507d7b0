// A caller's sample buffer with guard samples before and after it, all set to
// a sentinel, so that a write outside the buffer shows.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vptest {

template <class T>
class Guarded {
 public:
  static constexpr size_t kGuard = 64;

  Guarded(size_t n, T sentinel) : n_(n), sentinel_(sentinel), buf_(n + 2 * kGuard, sentinel) {}

  T* data() { return buf_.data() + kGuard; }
  const T* data() const { return buf_.data() + kGuard; }
  size_t size() const { return n_; }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }
  std::vector<T> content() const { return std::vector<T>(data(), data() + n_); }
  void assign(const std::vector<T>& v) { std::copy(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n_), data()); }

  bool guardsIntact() const {
    for (size_t k = 0; k < kGuard; ++k)
      if (buf_[k] != sentinel_ || buf_[kGuard + n_ + k] != sentinel_) return false;
    return true;
  }

 private:
  size_t n_;
  T sentinel_;
  std::vector<T> buf_;
};

}  // namespace vptest
