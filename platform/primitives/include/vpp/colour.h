// Colour conversions: BT.601 studio-range YCbCr (8-bit integer arithmetic and
// float of any sample range), analog YUV (8-bit integer arithmetic both ways,
// and float samples), and the 12-bit studio-range luma of the tile readers.
//
// Layouts: P3 (three planes, one step), C3 (packed RGB) and AC4 (three colour
// samples at offsets 0..2 of each 4-sample pixel, the fourth never read or
// written; see channels.h for how host frames use it). Every conversion works
// in place (dst == src) or between disjoint buffers.
#pragma once

#include <algorithm>

#include "vpp/channels.h"
#include "vpp/core.h"

namespace vpp {

// ---- BT.601 studio range, 8-bit integer arithmetic ----------------------------
//
// RGB to YCbCr: factors 0.257, 0.504, 0.098 / -0.148, -0.291, 0.439 /
// 0.439, -0.368, -0.071 in 16-bit fixed point; the offsets 16.5 and 128.5 fold
// a half in, so each result is rounded to nearest with halves up. Y stays in
// 16..235 and Cb, Cr in 16..240 without bounds.
// YCbCr to RGB: t = 76284 (Y - 16) (1.164 in 16-bit fixed point); each result
// is the floor of the quotient by 65536, saturated to 0..255 (the unbounded
// range is -277..534).

namespace bt601 {
inline constexpr int kYr = 16843, kYg = 33030, kYb = 6423, kYoff = 1081344;
inline constexpr int kCbR = -9699, kCbG = -19071, kCbB = 28770;
inline constexpr int kCrR = 28770, kCrG = -24117, kCrB = -4653, kCoff = 8421376;
inline constexpr int kY = 76284, kRCr = 104595, kGCb = -25690, kGCr = -53281, kBCb = 132186;

inline uint8_t clamp8(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
}  // namespace bt601

// The scalar definitions, one pixel.
inline void rgbToYCbCrPixel_8u(int r, int g, int b, uint8_t& y, uint8_t& cb, uint8_t& cr) {
  using namespace bt601;
  y = static_cast<uint8_t>((kYr * r + kYg * g + kYb * b + kYoff) >> 16);
  cb = static_cast<uint8_t>((kCbR * r + kCbG * g + kCbB * b + kCoff) >> 16);
  cr = static_cast<uint8_t>((kCrR * r + kCrG * g + kCrB * b + kCoff) >> 16);
}

inline void yCbCrToRgbPixel_8u(int y, int cb, int cr, uint8_t& r, uint8_t& g, uint8_t& b) {
  using namespace bt601;
  const int t = kY * (y - 16);
  r = clamp8((t + kRCr * (cr - 128)) >> 16);
  g = clamp8((t + kGCb * (cb - 128) + kGCr * (cr - 128)) >> 16);
  b = clamp8((t + kBCb * (cb - 128)) >> 16);
}

// Row kernels over three sample rows of n samples: (a, b, c) in, (x, y, z)
// out. The outputs are either the inputs themselves or disjoint from them.
using ColourRow_8u = void (*)(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* x, uint8_t* y,
                              uint8_t* z, int n);

// The reference rows: the scalar definition pixel by pixel.
inline void rgbToYCbCrRowRef_8u(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* y, uint8_t* cb,
                                uint8_t* cr, int n) {
  for (int i = 0; i < n; ++i) rgbToYCbCrPixel_8u(r[i], g[i], b[i], y[i], cb[i], cr[i]);
}
inline void yCbCrToRgbRowRef_8u(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* r, uint8_t* g,
                                uint8_t* b, int n) {
  for (int i = 0; i < n; ++i) yCbCrToRgbPixel_8u(y[i], cb[i], cr[i], r[i], g[i], b[i]);
}

// The rows the primitives run: vector blocks (SSE2) with the reference for
// the tail; bit for bit equal to the reference rows.
void rgbToYCbCrRow_8u(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* y, uint8_t* cb, uint8_t* cr,
                      int n);
void yCbCrToRgbRow_8u(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* r, uint8_t* g, uint8_t* b,
                      int n);

// Three planes to three planes.
template <ColourRow_8u rowFn>
inline int colour_8u_P3(const uint8_t* const src[3], int srcStep, uint8_t* const dst[3], int dstStep, Roi roi) {
  if (src == nullptr || dst == nullptr) return kNullPtrErr;
  return forRows(roi, [&](int y) {
    rowFn(row(src[0], srcStep, y), row(src[1], srcStep, y), row(src[2], srcStep, y), row(dst[0], dstStep, y),
          row(dst[1], dstStep, y), row(dst[2], dstStep, y), roi.width);
  }, src[0], src[1], src[2], dst[0], dst[1], dst[2]);
}

// Samples 0..2 of N-sample pixels, converted a chunk of a row at a time
// through planar rows on the stack: each chunk is read completely before it is
// written, so the conversion works in place, and no sample outside 0..2 of a
// pixel is ever read or written.
template <ColourRow_8u rowFn, int N>
inline int colour_8u_Cn(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Roi roi) {
  constexpr int kChunk = 256;
  return forRows(roi, [&](int y) {
    const uint8_t* s = row(src, srcStep, y);
    uint8_t* d = row(dst, dstStep, y);
    alignas(16) uint8_t in[3][kChunk];
    alignas(16) uint8_t out[3][kChunk];
    for (int x0 = 0; x0 < roi.width; x0 += kChunk) {
      const int n = std::min(kChunk, roi.width - x0);
      splitRow<uint8_t, N>(s + static_cast<ptrdiff_t>(N) * x0, in[0], in[1], in[2], n);
      rowFn(in[0], in[1], in[2], out[0], out[1], out[2], n);
      mergeRow<uint8_t, N>(out[0], out[1], out[2], d + static_cast<ptrdiff_t>(N) * x0, n);
    }
  }, src, dst);
}

inline constexpr auto rgbToYCbCr_8u_P3 = &colour_8u_P3<rgbToYCbCrRow_8u>;
inline constexpr auto yCbCrToRgb_8u_P3 = &colour_8u_P3<yCbCrToRgbRow_8u>;
inline constexpr auto rgbToYCbCr_8u_C3 = &colour_8u_Cn<rgbToYCbCrRow_8u, 3>;
inline constexpr auto yCbCrToRgb_8u_C3 = &colour_8u_Cn<yCbCrToRgbRow_8u, 3>;
inline constexpr auto rgbToYCbCr_8u_AC4 = &colour_8u_Cn<rgbToYCbCrRow_8u, 4>;
inline constexpr auto yCbCrToRgb_8u_AC4 = &colour_8u_Cn<yCbCrToRgbRow_8u, 4>;

// Three planes into samples 0..2 of N-sample pixels, a chunk of a row at a
// time through planar rows on the stack; the pixels' other samples are left
// alone. src and dst must not overlap.
template <ColourRow_8u rowFn, int N>
inline int colour_8u_P3Cn(const uint8_t* const src[3], int srcStep, uint8_t* dst, int dstStep, Roi roi) {
  constexpr int kChunk = 256;
  if (src == nullptr) return kNullPtrErr;
  return forRows(roi, [&](int y) {
    const uint8_t* const s[3] = {row(src[0], srcStep, y), row(src[1], srcStep, y), row(src[2], srcStep, y)};
    uint8_t* d = row(dst, dstStep, y);
    alignas(16) uint8_t out[3][kChunk];
    for (int x0 = 0; x0 < roi.width; x0 += kChunk) {
      const int n = std::min(kChunk, roi.width - x0);
      rowFn(s[0] + x0, s[1] + x0, s[2] + x0, out[0], out[1], out[2], n);
      mergeRow<uint8_t, N>(out[0], out[1], out[2], d + static_cast<ptrdiff_t>(N) * x0, n);
    }
  }, src[0], src[1], src[2], dst);
}

// ---- analog YUV, 8-bit integer arithmetic --------------------------------------
//
// RGB to YUV in 16.16 fixed point, every shift the floor:
//   Yf = 19595 R + 38470 G + 7471 B, Y = Yf >> 16,
//   U = ((((65536 B - Yf + 32767) >> 16) x 32244) >> 16) + 128 (in 16..239),
//   V = ((((65536 R - Yf + 32767) >> 16) x 57475) >> 16) + 128, saturated.
// YUV to RGB, with u = U - 128 and v = V - 128: the products are added to
// Y x 65536 and the sum is shifted right by 16 (the floor), then saturated to
// 0..255:
//   R = Y + 1.140 v (74710), G = Y - 0.394 u - 0.581 v (25820, 38075),
//   B = Y + 2.032 u (133168).
namespace yuv16 {
inline constexpr int kRV = 74710, kGU = 25820, kGV = 38075, kBU = 133168;
}  // namespace yuv16

inline void rgbToYuvPixel_8u(int r, int g, int b, uint8_t& y, uint8_t& u, uint8_t& v) {
  const int yf = 19595 * r + 38470 * g + 7471 * b;
  y = static_cast<uint8_t>(yf >> 16);
  u = static_cast<uint8_t>((((b * 65536 - yf + 32767) >> 16) * 32244 >> 16) + 128);
  v = bt601::clamp8((((r * 65536 - yf + 32767) >> 16) * 57475 >> 16) + 128);
}

inline void rgbToYuvRow_8u(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* y, uint8_t* u, uint8_t* v,
                           int n) {
  for (int i = 0; i < n; ++i) rgbToYuvPixel_8u(r[i], g[i], b[i], y[i], u[i], v[i]);
}

// The inverse's constants: these, and a set one above each (the line-accent
// sharpener's inverse).
struct YuvInverse {
  int rv, gu, gv, bu;
};
inline constexpr YuvInverse kYuvInverse{yuv16::kRV, yuv16::kGU, yuv16::kGV, yuv16::kBU};
inline constexpr YuvInverse kYuvInverseRaised{yuv16::kRV + 1, yuv16::kGU + 1, yuv16::kGV + 1, yuv16::kBU + 1};

inline void yuvToRgbPixel_8u(int y, int u, int v, uint8_t& r, uint8_t& g, uint8_t& b,
                             const YuvInverse& k = kYuvInverse) {
  const int t = y << 16;
  u -= 128;
  v -= 128;
  r = bt601::clamp8((t + k.rv * v) >> 16);
  g = bt601::clamp8((t - k.gu * u - k.gv * v) >> 16);
  b = bt601::clamp8((t + k.bu * u) >> 16);
}

inline void yuvToRgbRow_8u(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* r, uint8_t* g, uint8_t* b,
                           int n) {
  for (int i = 0; i < n; ++i) yuvToRgbPixel_8u(y[i], u[i], v[i], r[i], g[i], b[i]);
}

inline constexpr auto yuvToRgb_8u_P3C3 = &colour_8u_P3Cn<yuvToRgbRow_8u, 3>;
inline constexpr auto yuvToRgb_8u_C3 = &colour_8u_Cn<yuvToRgbRow_8u, 3>;
inline constexpr auto rgbToYuv_8u_C3 = &colour_8u_Cn<rgbToYuvRow_8u, 3>;

// Samples 0..2 of N-sample pixels into three planes, a chunk of a row at a
// time through planar rows on the stack. src and dst must not overlap.
template <ColourRow_8u rowFn, int N>
inline int colour_8u_CnP3(const uint8_t* src, int srcStep, uint8_t* const dst[3], int dstStep, Roi roi) {
  constexpr int kChunk = 256;
  if (dst == nullptr) return kNullPtrErr;
  return forRows(roi, [&](int y) {
    const uint8_t* s = row(src, srcStep, y);
    uint8_t* const d[3] = {row(dst[0], dstStep, y), row(dst[1], dstStep, y), row(dst[2], dstStep, y)};
    alignas(16) uint8_t in[3][kChunk];
    for (int x0 = 0; x0 < roi.width; x0 += kChunk) {
      const int n = std::min(kChunk, roi.width - x0);
      splitRow<uint8_t, N>(s + static_cast<ptrdiff_t>(N) * x0, in[0], in[1], in[2], n);
      rowFn(in[0], in[1], in[2], d[0] + x0, d[1] + x0, d[2] + x0, n);
    }
  }, src, dst[0], dst[1], dst[2]);
}

inline constexpr auto rgbToYuv_8u_C3P3 = &colour_8u_CnP3<rgbToYuvRow_8u, 3>;

// ---- studio-range luma in 12-bit fixed point --------------------------------
//
// Y = ((1053 R + 2064 G + 401 B) >> 12) + 16, saturated at 255: the weights
// 0.257, 0.504, 0.098 truncated from weight x 4096 + 0.5. The result can be
// one below the rounded Y of rgbToYCbCr_8u.
namespace luma12 {
inline constexpr int kR = 1053, kG = 2064, kB = 401;
}

inline uint8_t rgbToLumaPixel_8u(int r, int g, int b) {
  const int v = ((luma12::kR * r + luma12::kG * g + luma12::kB * b) >> 12) + 16;
  return static_cast<uint8_t>(v > 255 ? 255 : v);
}

// Samples 0..2 of N-sample pixels to one luma plane.
template <int N>
inline int rgbToLuma_8u_CnC1(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Roi roi) {
  return forRows(roi, [&](int y) {
    const uint8_t* s = row(src, srcStep, y);
    uint8_t* d = row(dst, dstStep, y);
    for (int x = 0; x < roi.width; ++x) d[x] = rgbToLumaPixel_8u(s[N * x], s[N * x + 1], s[N * x + 2]);
  }, src, dst);
}

inline constexpr auto rgbToLuma_8u_AC4C1 = &rgbToLuma_8u_CnC1<4>;

// ---- BT.601 studio range on float samples -----------------------------------
//
// For samples of range r (255 for 8-bit scale, 32767 or 32768 for 16-bit):
// offsets a = 0.0627451 r and c = 0.5019608 r (16/255 and 128/255 in single
// precision). Every product and sum is single precision, in this order:
//   Y  = ((0.257 R + 0.504 G) + 0.098 B) + a
//   Cb = ((-0.148 R + -0.291 G) + 0.439 B) + c
//   Cr = ((0.439 R + -0.368 G) + -0.071 B) + c
// and back, with Y' = Y - a, Cb' = Cb - c, Cr' = Cr - c:
//   R = 1.164 Y' + 1.596 Cr'
//   G = (1.164 Y' + -0.813 Cr') + -0.392 Cb'
//   B = 1.164 Y' + 2.017 Cb'
// Nothing is clamped.

void rgbToYCbCrRow_32f(float* p0, float* p1, float* p2, int n, float range);
void yCbCrToRgbRow_32f(float* p0, float* p1, float* p2, int n, float range);

// In place on three planes.
int rgbToYCbCr_32f_P3(float* const planes[3], int step, float range, Roi roi);
int yCbCrToRgb_32f_P3(float* const planes[3], int step, float range, Roi roi);

// ---- analog YUV on float samples ---------------------------------------------
//
// Y = 0.299 R + 0.587 G + 0.114 B, U and V centred on 0, no offsets, nothing
// clamped. The factors are chained so that one product of a channel serves
// the next output, in single precision and in this order:
//   Y = 0.299 R, U = -0.147 R, V = 0.615 R
//   t = 0.587 G: Y += t; t = -0.4923339 t: U += t; t = 1.7820069 t: V += t
//   t = 0.114 B: Y += t; t = 3.8245614 t:  U += t; t = -0.22935781 t: V += t
// and back:
//   R = 1.14 V + Y
//   B = 2.032 U + Y
//   G = -0.394 (1.4746193 V + U) + Y

void rgbToYuvRow_32f(const float* rgb, float* y, float* u, float* v, int n);
void yuvToRgbRow_32f(const float* y, const float* u, const float* v, float* rgb, int n);

// Interleaved RGB to three planes, and back.
int rgbToYuv_32f_C3P3(const float* src, int srcStep, float* const dst[3], int dstStep, Roi roi);
int yuvToRgb_32f_P3C3(const float* const src[3], int srcStep, float* dst, int dstStep, Roi roi);

}  // namespace vpp
