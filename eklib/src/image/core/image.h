// The image records of the core library and their memory.
//
// Image<T, n>: one block of rows, n = 1 or 3 interleaved channels.
// PlanarImage<T>: three planes of one sample type in one block.
//
// Layout contract: every row starts on a 32-byte boundary; `step` is the row
// content rounded up to a multiple of 32 bytes; a record without pixels has a
// NULL block and step 0. The planes of a PlanarImage follow each other without
// a gap (plane k is rows k*height .. (k+1)*height-1 of the block). A failed
// allocation throws MemoryException and leaves the record without pixels but
// with the requested size. Records are not copyable; they can be moved.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "image/core/assured.h"
#include "vpp/core.h"
#include "vpp/memory.h"

struct Size {
  int32_t width;
  int32_t height;
};

struct Point {
  int32_t x;
  int32_t y;
};

struct Rect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

inline void makeSize(Size& s, int width, int height) { s = {width, height}; }
inline void makePoint(Point& p, int x, int y) { p = {x, y}; }
inline void makeRect(Rect& r, int x, int y, int width, int height) { r = {x, y, width, height}; }
inline void makeRectFromSize(Rect& r, int x, int y, const Size* s) { r = {x, y, s->width, s->height}; }
inline void copyRect(Rect& r, const Rect* src) { r = *src; }

// The one exception an image routine lets out.
class BException {
 public:
  virtual void report() = 0;
};

class MemoryException : public BException {
 public:
  void report() override {}
};

using Complex32f = std::complex<float>;

// What the two records share, untyped: a block of rows of `rowBytes` content
// each, 32-byte aligned, its release, and the address of a row. The records
// keep their own fields (their layout is the one stored and documented); this
// base holds no data.
class ImageBlock {
 public:
  // Row y of a block whose rows are `step` bytes apart; offsets in the
  // pointer's width.
  template <class T>
  static T* rowOf(T* base, int32_t step, int y) {
    return vpp::row(base, step, y);
  }

 protected:
  // `rows` rows of `rowBytes` bytes each, or nullptr for a size below 1 x 1
  // or one whose step x rows an int32 step cannot address. Throws
  // MemoryException when the block cannot be had; a zero-sized request
  // (either side 0) is no error and gives nullptr.
  static void* allocateRows(int64_t rowBytes, int64_t rows, int32_t& step) {
    step = 0;
    if (rowBytes * rows == 0) return nullptr;
    int s = 0;
    void* p = (rowBytes < 1 || rows < 1) ? nullptr : vpp::malloc2d(rowBytes, rows, &s);
    if (p == nullptr) throw MemoryException();
    step = s;
    return p;
  }
  static void freeRows(void* p) { vpp::free2d(p); }
};

template <class T, int n = 1>
class Image : public ImageBlock {
  static_assert(n == 1 || n == 3, "images have 1 or 3 interleaved channels");

 public:
  using Sample = T;
  static constexpr int kChannels = n;

  T* data = nullptr;
  int32_t step = 0;
  int32_t width = 0;
  int32_t height = 0;

  Image() = default;
  Image(int w, int h) { construct(w, h); }
  ~Image() { release(); }

  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  Image(Image&& o) noexcept : data(o.data), step(o.step), width(o.width), height(o.height) {
    o.data = nullptr;
    o.step = o.width = o.height = 0;
  }
  Image& operator=(Image&& o) noexcept {
    if (this != &o) {
      freeRows(data);
      data = std::exchange(o.data, nullptr);
      step = std::exchange(o.step, 0);
      width = std::exchange(o.width, 0);
      height = std::exchange(o.height, 0);
    }
    return *this;
  }

  // Release, then allocate anew: the content is lost even at the same size.
  void allocate(int w, int h) {
    release();
    construct(w, h);
  }

  // A 1-channel record forgets its size with its block; a 3-channel record
  // without pixels keeps its size.
  void release() {
    if (n == 1 || data != nullptr) {
      freeRows(data);
      data = nullptr;
      step = width = height = 0;
    }
  }

  Size size() const { return {width, height}; }
  bool empty() const { return data == nullptr; }
  // The size (w, h) with its pixels. A record whose allocation failed keeps
  // the size it asked for without pixels, so the size alone does not tell.
  bool holds(int w, int h) const { return width == w && height == h && (data != nullptr || int64_t{w} * h == 0); }

  T* rowPtr(int y) { return rowOf(data, step, y); }
  const T* rowPtr(int y) const { return rowOf<const T>(data, step, y); }
  T& at(int x, int y) { return rowPtr(y)[x * n]; }
  const T& at(int x, int y) const { return rowPtr(y)[x * n]; }

 private:
  void construct(int w, int h) {
    data = nullptr;
    width = w;
    height = h;
    // Sizes are multiplied in 64 bits: a 32-bit product can wrap to 0 and
    // would pass a huge image off as an empty one.
    data = static_cast<T*>(allocateRows(static_cast<int64_t>(w) * n * static_cast<int64_t>(sizeof(T)), h, step));
  }
};

// Keeps block and content when the image already holds (w, h); else
// allocates anew, also after a failed allocation at that size.
inline void reallocImage_32f(Image<float>& img, int w, int h) {
  if (img.holds(w, h)) return;
  img.allocate(w, h);
}

template <class T>
class PlanarImage : public ImageBlock {
 public:
  using Sample = T;

  T* p0 = nullptr;
  T* p1 = nullptr;
  T* p2 = nullptr;
  int32_t step = 0;
  int32_t width = 0;
  int32_t height = 0;

  PlanarImage() = default;
  PlanarImage(int w, int h) { construct(w, h); }
  ~PlanarImage() { release(); }

  PlanarImage(const PlanarImage&) = delete;
  PlanarImage& operator=(const PlanarImage&) = delete;
  PlanarImage(PlanarImage&& o) noexcept { take(o); }
  PlanarImage& operator=(PlanarImage&& o) noexcept {
    if (this != &o) {
      release();
      take(o);
    }
    return *this;
  }

  void allocate(int w, int h) {
    release();
    construct(w, h);
  }

  void release() {
    freeRows(p0);
    p0 = p1 = p2 = nullptr;
    step = width = height = 0;
  }

  T* plane(int k) { return k == 0 ? p0 : (k == 1 ? p1 : p2); }
  const T* plane(int k) const { return k == 0 ? p0 : (k == 1 ? p1 : p2); }
  T* rowPtr(int k, int y) { return rowOf(plane(k), step, y); }
  const T* rowPtr(int k, int y) const { return rowOf(plane(k), step, y); }
  Size size() const { return {width, height}; }
  bool empty() const { return p0 == nullptr; }
  // As Image::holds.
  bool holds(int w, int h) const { return width == w && height == h && (p0 != nullptr || int64_t{w} * h == 0); }

 private:
  void construct(int w, int h) {
    p0 = p1 = p2 = nullptr;
    width = w;
    height = h;
    p0 = static_cast<T*>(allocateRows(static_cast<int64_t>(w) * static_cast<int64_t>(sizeof(T)),
                                      3 * static_cast<int64_t>(h), step));
    if (p0 == nullptr) return;
    p1 = rowOf(p0, step, h);
    p2 = rowOf(p0, step, 2 * h);
  }
  void take(PlanarImage& o) {
    p0 = std::exchange(o.p0, nullptr);
    p1 = std::exchange(o.p1, nullptr);
    p2 = std::exchange(o.p2, nullptr);
    step = std::exchange(o.step, 0);
    width = std::exchange(o.width, 0);
    height = std::exchange(o.height, 0);
  }
};

// The instances the library works with.
using Image8u = Image<uint8_t>;
using Image16s = Image<int16_t>;
using Image16u = Image<uint16_t>;
using Image32f = Image<float>;
using Image32u = Image<uint32_t>;
using Image32fc = Image<Complex32f>;
using Image8uC3 = Image<uint8_t, 3>;
using Image16sC3 = Image<int16_t, 3>;
using Image16uC3 = Image<uint16_t, 3>;
using Image32fC3 = Image<float, 3>;
using Planar8u = PlanarImage<uint8_t>;
using Planar16s = PlanarImage<int16_t>;
using Planar16u = PlanarImage<uint16_t>;
using Planar32f = PlanarImage<float>;
