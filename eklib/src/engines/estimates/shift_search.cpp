/*
 * Finds the one integer shift that best aligns a window of a reference frame with shifted windows
 * of neighbouring frames or fields, scoring each candidate by summed L1 differences. Each public
 * entry forwards to a private routine. That routine builds a score lambda and passes it to
 * searchShift through searchShiftInto, which unpacks the winning Point into the two output ints.
 * window and l1 turn a frame and an offset into the pointer and step that vpp::normDiffL1
 * compares, reading only plane 0 of planar frames.
 */
#include "engines/estimates/shift_search.h"

#include "vpp/norm.h"

namespace {

// The window of a frame at (x, y): the record itself, or plane 0 of a planar
// one. A frame without data gives no window (the norm rejects it).
template <class T>
const T* window(const T* data, int step, int x, int y) {
  // x is added to the row pointer as a count of samples; a null data pointer stays null rather
  // than being offset.
  return data ? vpp::row(data, step, y) + x : nullptr;
}
template <class T>
const T* window(const Image<T>& f, int x, int y) { return window(f.data, f.step, x, y); }
template <class T>
const T* window(const PlanarImage<T>& f, int x, int y) { return window(f.p0, f.step, x, y); }

// L1 norm of the difference of two windows of two frames. A rejected norm
// (a window below 1 x 1) counts 0, so such a search sees flat frames.
template <class F>
double l1(const F& a, int ax, int ay, const F& b, int bx, int by, Size size) {
  using T = typename F::Sample;
  double v = 0.0;
  vpp::normDiffL1<T>(window(a, ax, ay), a.step, window(b, bx, by), b.step, {size.width, size.height}, &v);
  return v;
}

// Writes the search's winning Point into the two output ints that the public routines receive.
void searchShiftInto(int rangeX, int rangeY, const auto& score, int* outX, int* outY) {
  const Point p = ::searchShift(rangeX, rangeY, score);
  *outX = p.x;
  *outY = p.y;
}

template <class F>
[[nodiscard]] int shiftSequence(const F frames[], int n, int x, int y, Size size, int rangeX, int rangeY, int* outX,
                                int* outY) {
  // The centre is only addressed when there is a neighbour to compare.
  searchShiftInto(rangeX, rangeY, [&](int dx, int dy) {
    double s = 0.0;
    for (int k = 1; k <= n; ++k) {
      // With n = 2 and shift (1, 1), frames 1 and 0 are read at (x - 1, y - 1) and (x - 2, y - 2),
      // and frames 3 and 4 at (x + 1, y + 1) and (x + 2, y + 2). For n <= 0 this loop never runs,
      // so every shift scores 0.
      s += l1(frames[n], x, y, frames[n - k], x - k * dx, y - k * dy, size);
      s += l1(frames[n], x, y, frames[n + k], x + k * dx, y + k * dy, size);
    }
    return s;
  }, outX, outY);
  return 1;
}

template <class F>
[[nodiscard]] int shiftFields(const F* ref0, const F* ref1, const F* m1, const F* m2, const F* m3, const F* m4,
                              const F* p1, const F* p2, const F* p3, const F* p4, int x, int y, Size size, int rangeX,
                              int rangeY, int* outX, int* outY) {
  const F* before[4] = {m1, m2, m3, m4};
  const F* after[4] = {p1, p2, p3, p4};
  searchShiftInto(rangeX, rangeY, [&](int dx, int dy) {
    double s = 0.0;
    for (int d = 1; d <= 4; ++d) {
      // Odd distances compare with ref1 and even ones with ref0: d = 3 reads fieldM3 at (x - 3dx,
      // y - 3dy) against ref1.
      const F& ref = (d % 2 == 1) ? *ref1 : *ref0;
      s += l1(ref, x, y, *before[d - 1], x - d * dx, y - d * dy, size);
      s += l1(ref, x, y, *after[d - 1], x + d * dx, y + d * dy, size);
    }
    return s;
  }, outX, outY);
  return 1;
}

template <class F>
[[nodiscard]] int shiftPerFrame(const F frames[], int n, int x, int y, Size size, int rangeX, int rangeY, int shiftX[],
                                int shiftY[]) {
  if (n < 0) return 1;  // no frame, and no centre entry to write
  for (int i = 0; i <= 2 * n; ++i) {
    // Each neighbour gets a full search of its own; the centre is skipped here and set to 0 after
    // the loop.
    if (i == n) continue;
    searchShiftInto(rangeX, rangeY, [&](int dx, int dy) {
      // Every neighbour, whether before or after the centre, is read at +shift with no distance
      // multiple, so each entry is frame i's own offset from the centre window.
      return l1(frames[n], x, y, frames[i], x + dx, y + dy, size);
    }, &shiftX[i], &shiftY[i]);
  }
  shiftX[n] = 0;
  shiftY[n] = 0;
  return 1;
}

}  // namespace

// Public entries forward unchanged. The instantiations supply the code behind the header's pointer
// constants: globalShiftFields is made for three image types and globalShiftP3 for planar frames
// only.
template <class F>
int globalShift(const F frames[], int n, int x, int y, Size size, int rangeX, int rangeY, int* outX, int* outY) {
  return shiftSequence(frames, n, x, y, size, rangeX, rangeY, outX, outY);
}
template int globalShift<Image<uint8_t>>(const Image<uint8_t>[], int, int, int, Size, int, int, int*, int*);
template int globalShift<Image<int16_t>>(const Image<int16_t>[], int, int, int, Size, int, int, int*, int*);
template int globalShift<PlanarImage<uint8_t>>(const PlanarImage<uint8_t>[], int, int, int, Size, int, int, int*, int*);
template int globalShift<PlanarImage<int16_t>>(const PlanarImage<int16_t>[], int, int, int, Size, int, int, int*, int*);

template <class F>
int globalShiftFields(const F* ref0, const F* ref1, const F* fieldM1, const F* fieldM2, const F* fieldM3, const F* fieldM4,
                      const F* fieldP1, const F* fieldP2, const F* fieldP3, const F* fieldP4, int x, int y, Size size,
                      int rangeX, int rangeY, int* outX, int* outY) {
  return shiftFields(ref0, ref1, fieldM1, fieldM2, fieldM3, fieldM4, fieldP1, fieldP2, fieldP3, fieldP4, x, y, size,
                     rangeX, rangeY, outX, outY);
}
template int globalShiftFields<Image<uint8_t>>(const Image<uint8_t>*, const Image<uint8_t>*, const Image<uint8_t>*, const Image<uint8_t>*, const Image<uint8_t>*, const Image<uint8_t>*, const Image<uint8_t>*, const Image<uint8_t>*, const Image<uint8_t>*, const Image<uint8_t>*, int, int, Size, int, int, int*, int*);
template int globalShiftFields<Image<int16_t>>(const Image<int16_t>*, const Image<int16_t>*, const Image<int16_t>*, const Image<int16_t>*, const Image<int16_t>*, const Image<int16_t>*, const Image<int16_t>*, const Image<int16_t>*, const Image<int16_t>*, const Image<int16_t>*, int, int, Size, int, int, int*, int*);
template int globalShiftFields<PlanarImage<uint8_t>>(const PlanarImage<uint8_t>*, const PlanarImage<uint8_t>*, const PlanarImage<uint8_t>*, const PlanarImage<uint8_t>*, const PlanarImage<uint8_t>*, const PlanarImage<uint8_t>*, const PlanarImage<uint8_t>*, const PlanarImage<uint8_t>*, const PlanarImage<uint8_t>*, const PlanarImage<uint8_t>*, int, int, Size, int, int, int*, int*);

template <class T>
int globalShiftP3(const PlanarImage<T> frames[], int n, int x, int y, Size size, int rangeX, int rangeY, int shiftX[],
                  int shiftY[]) {
  return shiftPerFrame(frames, n, x, y, size, rangeX, rangeY, shiftX, shiftY);
}
template int globalShiftP3<uint8_t>(const PlanarImage<uint8_t>[], int, int, int, Size, int, int, int[], int[]);
template int globalShiftP3<int16_t>(const PlanarImage<int16_t>[], int, int, int, Size, int, int, int[], int[]);
