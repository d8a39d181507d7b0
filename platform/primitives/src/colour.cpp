// Float colour rows and the float colour primitives. Plain loops: the compiler
// vectorises them, and single-precision products and sums in the order
// written (no contraction) are the definition.
#include "vpp/colour.h"

namespace vpp {

namespace {

// Offsets of the studio range for samples of range r.
struct StudioOffsets {
  float a;  // 16/255 r
  float c;  // 128/255 r
  // With range 255, a is 0.0627451 x 255, about 16.0, and c about 128.0; with range 1 they are
  // about 0.0627 and 0.502.
  explicit StudioOffsets(float r) : a(0.0627451f * r), c(0.5019608f * r) {}
};

// The array itself is checked before its entries are read; fn then rewrites the three rows of each
// y in place, so every plane is both input and output.
template <class RowFn>
int inPlaceP3(float* const planes[3], int step, Roi roi, RowFn fn) {
  if (planes == nullptr) return kNullPtrErr;
  return forRows(roi, [&](int y) {
    fn(row(planes[0], step, y), row(planes[1], step, y), row(planes[2], step, y), roi.width);
  }, planes[0], planes[1], planes[2]);
}

}  // namespace

void rgbToYCbCrRow_32f(float* p0, float* p1, float* p2, int n, float range) {
  const StudioOffsets o(range);
  for (int i = 0; i < n; ++i) {
    // All three samples of a pixel are read before any plane is written; without this, Cb and Cr
    // would see the new Y in p0.
    const float r = p0[i], g = p1[i], b = p2[i];
    // For r = g = b = 255 and range 255: Y = (65.535 + 128.52) + 24.99 + 16.0, about 235.0, and Cb
    // = Cr = 0 + 128.0.
    p0[i] = ((0.257f * r + 0.504f * g) + 0.098f * b) + o.a;
    p1[i] = ((-0.148f * r + -0.291f * g) + 0.439f * b) + o.c;
    p2[i] = ((0.439f * r + -0.368f * g) + -0.071f * b) + o.c;
  }
}

void yCbCrToRgbRow_32f(float* p0, float* p1, float* p2, int n, float range) {
  const StudioOffsets o(range);
  for (int i = 0; i < n; ++i) {
    // The offsets go before the scaling: Y = 235 with range 255 gives y = 219 and ys = 1.164 x
    // 219, about 254.9.
    const float y = p0[i] - o.a, cb = p1[i] - o.c, cr = p2[i] - o.c;
    const float ys = 1.164f * y;
    p0[i] = ys + 1.596f * cr;
    p1[i] = (ys + -0.813f * cr) + -0.392f * cb;
    p2[i] = ys + 2.017f * cb;
  }
}

int rgbToYCbCr_32f_P3(float* const planes[3], int step, float range, Roi roi) {
  return inPlaceP3(planes, step, roi,
                   [range](float* a, float* b, float* c, int n) { rgbToYCbCrRow_32f(a, b, c, n, range); });
}

int yCbCrToRgb_32f_P3(float* const planes[3], int step, float range, Roi roi) {
  return inPlaceP3(planes, step, roi,
                   [range](float* a, float* b, float* c, int n) { yCbCrToRgbRow_32f(a, b, c, n, range); });
}

void rgbToYuvRow_32f(const float* rgb, float* y, float* u, float* v, int n) {
  for (int i = 0; i < n; ++i) {
    const float r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
    float ty = 0.299f * r, tu = -0.147f * r, tv = 0.615f * r;
    float t = 0.587f * g;
    ty += t;
    // Each product is taken from the one before, so the g factors are 0.587 x -0.4923339, about
    // -0.289, for U and that times 1.7820069, about -0.515, for V; for b, 0.114 x 3.8245614, about
    // 0.436, and that times -0.22935781, about -0.100.
    t = -0.4923339f * t;
    tu += t;
    t = 1.7820069f * t;
    tv += t;
    t = 0.114f * b;
    ty += t;
    t = 3.8245614f * t;
    tu += t;
    t = -0.22935781f * t;
    tv += t;
    y[i] = ty;
    u[i] = tu;
    v[i] = tv;
  }
}

void yuvToRgbRow_32f(const float* y, const float* u, const float* v, float* rgb, int n) {
  for (int i = 0; i < n; ++i) {
    const float ty = y[i], tu = u[i], tv = v[i];
    rgb[3 * i] = 1.14f * tv + ty;
    // Expanded, the green factors are -0.394 for U and -0.394 x 1.4746193, about -0.581, for V.
    rgb[3 * i + 1] = -0.394f * (1.4746193f * tv + tu) + ty;
    rgb[3 * i + 2] = 2.032f * tu + ty;
  }
}

int rgbToYuv_32f_C3P3(const float* src, int srcStep, float* const dst[3], int dstStep, Roi roi) {
  // The rgb source is three interleaved floats a pixel, written as three separate planes.
  if (dst == nullptr) return kNullPtrErr;
  return forRows(roi, [&](int y) {
    rgbToYuvRow_32f(row(src, srcStep, y), row(dst[0], dstStep, y), row(dst[1], dstStep, y),
                    row(dst[2], dstStep, y), roi.width);
  }, src, dst[0], dst[1], dst[2]);
}

int yuvToRgb_32f_P3C3(const float* const src[3], int srcStep, float* dst, int dstStep, Roi roi) {
  if (src == nullptr) return kNullPtrErr;
  return forRows(roi, [&](int y) {
    yuvToRgbRow_32f(row(src[0], srcStep, y), row(src[1], srcStep, y), row(src[2], srcStep, y),
                    row(dst, dstStep, y), roi.width);
  }, src[0], src[1], src[2], dst);
}

}  // namespace vpp
