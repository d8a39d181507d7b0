/*
 * Doubles a window of one image into a destination, for 8-bit and 16-bit samples through one
 * template. Mode 1 doubles the lines only: each source line goes to an even output line, and the
 * mean of it and the line below goes to the odd line after it. Mode 2 also doubles the columns,
 * placing horizontal means between samples and, on the odd lines, the mean of two horizontal means
 * at the odd columns. Reads reach one line below the window, and in mode 2 one column to its
 * right.
 */
#include "engines/single/interpolate_field.h"

#include "image/core/frame_windows.h"
#include "vpp/arith.h"
#include "vpp/channels.h"
#include "vpp/copy.h"

namespace {

template <class T>
[[nodiscard]] bool usable(const Image<T>* src, int width, int height, int x0, int y0, const Image<T>* dst, int mode) {
  if (src == nullptr || dst == nullptr || width < 0 || height < 0) return false;
  // An empty window is accepted and writes nothing, even when an image has no data.
  if (width == 0 || height == 0) return true;
  const int extraX = mode == 2 ? 1 : 0;
  if (src->data == nullptr || dst->data == nullptr) return false;
  // The extra line and column are the ones the means read past the window.
  if (!windowInside(x0, y0, width + extraX, height + 1, src->width, src->height)) return false;
  // For example, mode 2 with width 5 and height 3 needs a destination of at least 10 x 6.
  return static_cast<int64_t>(width) * (1 + extraX) <= dst->width && 2LL * height <= dst->height;
}

template <class T>
[[nodiscard]] int interpolateField(const Image<T>* src, int width, int height, int x0, int y0, Image<T>* dst,
                                   int mode) {
  if (mode != 1 && mode != 2) return 0;
  if (!usable(src, width, height, x0, y0, dst, mode)) return 0;
  if (width == 0 || height == 0) return 1;
  const T* s = src->rowPtr(y0) + x0;
  const T* below = src->rowPtr(y0 + 1) + x0;
  const int ss = src->step;
  // The destination's even and odd lines as two images of twice its step
  // (which fits an int: the destination holds at least two lines).
  const int step2 = 2 * dst->step;
  T* even = dst->rowPtr(0);
  T* odd = dst->rowPtr(1);
  const vpp::Roi roi{width, height};
  if (mode == 1) {
    vpp::copy<T, 1>(s, ss, even, step2, roi);
    vpp::add<T>(s, ss, below, ss, odd, step2, roi, 1);
    return 1;
  }
  // Horizontal means of one line more than the window, so that the diagonal
  // is the vertical mean of two of them.
  Image<T> hz(width, height + 1), vt(width, height), dg(width, height);
  vpp::add<T>(s, ss, s + 1, ss, hz.data, hz.step, {width, height + 1}, 1);
  vpp::add<T>(s, ss, below, ss, vt.data, vt.step, roi, 1);
  vpp::add<T>(hz.rowPtr(0), hz.step, hz.rowPtr(1), hz.step, dg.data, dg.step, roi, 1);
  // Each output line is filled at alternating samples: even columns from the source or vertical
  // means, odd columns from the horizontal or diagonal means.
  vpp::copyChannel<T, 1, 2>(s, ss, even, step2, roi);
  vpp::copyChannel<T, 1, 2>(hz.data, hz.step, even + 1, step2, roi);
  vpp::copyChannel<T, 1, 2>(vt.data, vt.step, odd, step2, roi);
  vpp::copyChannel<T, 1, 2>(dg.data, dg.step, odd + 1, step2, roi);
  return 1;
}

}  // namespace

int interpolateField_8u(const Image<uint8_t>* src, int width, int height, int x0, int y0, Image<uint8_t>* dst,
                        int mode) {
  return interpolateField(src, width, height, x0, y0, dst, mode);
}

int interpolateField_16s(const Image<int16_t>* src, int width, int height, int x0, int y0, Image<int16_t>* dst,
                         int mode) {
  return interpolateField(src, width, height, x0, y0, dst, mode);
}
