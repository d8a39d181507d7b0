// Scalar references for the colour conversions, written from their formulas
// independently of the library: BT.601 studio-range YCbCr in 16-bit fixed
// point, the 12-bit luma of the tile readers, and the single-precision float
// sequences of studio-range YCbCr and analog YUV.
#pragma once

#include <algorithm>
#include <cmath>
#include <ostream>

namespace vptest {

// Three samples of one pixel.
struct Px {
  int a, b, c;
  bool operator==(const Px&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Px& p) {
  return os << "(" << p.a << ", " << p.b << ", " << p.c << ")";
}

// ---- 8-bit BT.601 studio range ------------------------------------------------------

// Rounded to nearest, halves up (the offsets carry the half).
inline Px refYCbCr8(int r, int g, int b) {
  return {(16843 * r + 33030 * g + 6423 * b + 1081344) / 65536,
          (-9699 * r - 19071 * g + 28770 * b + 8421376) / 65536,
          (28770 * r - 24117 * g - 4653 * b + 8421376) / 65536};
}
inline Px refYCbCr8(Px p) { return refYCbCr8(p.a, p.b, p.c); }

// The floor of the quotient, saturated to 0..255.
inline Px refRgb8(int y, int cb, int cr) {
  auto floorSat = [](int v) { return std::clamp(static_cast<int>(std::floor(v / 65536.0)), 0, 255); };
  const int t = 76284 * (y - 16);
  return {floorSat(t + 104595 * (cr - 128)), floorSat(t - 25690 * (cb - 128) - 53281 * (cr - 128)),
          floorSat(t + 132186 * (cb - 128))};
}
inline Px refRgb8(Px p) { return refRgb8(p.a, p.b, p.c); }

// 8-bit analog YUV to RGB in 16.16: the floor of the quotient, saturated.
inline Px refRgbFromYuv8(int y, int u, int v) {
  auto floorSat = [](long long n) { return std::clamp(static_cast<int>(std::floor(n / 65536.0)), 0, 255); };
  const long long t = 65536LL * y;
  return {floorSat(t + 74710LL * (v - 128)), floorSat(t - 25820LL * (u - 128) - 38075LL * (v - 128)),
          floorSat(t + 133168LL * (u - 128))};
}

// 8-bit analog RGB to YUV in 16.16, every shift a floor; V saturated.
inline Px refYuv8(int r, int g, int b) {
  auto floorDiv = [](long long n) { return static_cast<long long>(std::floor(n / 65536.0)); };
  const long long s = 19595LL * r + 38470LL * g + 7471LL * b;
  return {static_cast<int>(floorDiv(s)), static_cast<int>(floorDiv(floorDiv(65536LL * b - s + 32767) * 32244) + 128),
          std::clamp(static_cast<int>(floorDiv(floorDiv(65536LL * r - s + 32767) * 57475) + 128), 0, 255)};
}

// 12-bit weights, truncated, then 16 added and saturated at 255.
inline int refLuma12(int r, int g, int b) { return std::min(255, ((1053 * r + 2064 * g + 401 * b) >> 12) + 16); }
inline int refLuma12(Px p) { return refLuma12(p.a, p.b, p.c); }

// ---- float sequences, single precision in the order written -----------------------------

struct F3 {
  float a, b, c;
};

// Studio-range YCbCr for samples of range r.
inline F3 refYCbCr32f(float r, float g, float b, float range) {
  const float a = 0.0627451f * range, c = 0.5019608f * range;
  return {((0.257f * r + 0.504f * g) + 0.098f * b) + a, ((-0.148f * r + -0.291f * g) + 0.439f * b) + c,
          ((0.439f * r + -0.368f * g) + -0.071f * b) + c};
}
inline F3 refRgb32f(float y, float cb, float cr, float range) {
  const float a = 0.0627451f * range, c = 0.5019608f * range;
  const float y1 = y - a, cb1 = cb - c, cr1 = cr - c;
  return {1.164f * y1 + 1.596f * cr1, (1.164f * y1 + -0.813f * cr1) + -0.392f * cb1, 1.164f * y1 + 2.017f * cb1};
}

// Analog YUV with the chained factors.
inline F3 refYuv32f(float r, float g, float b) {
  float y = 0.299f * r, u = -0.147f * r, v = 0.615f * r;
  float t = 0.587f * g;
  y += t;
  t *= -0.4923339f;
  u += t;
  t *= 1.7820069f;
  v += t;
  t = 0.114f * b;
  y += t;
  t *= 3.8245614f;
  u += t;
  t *= -0.22935781f;
  v += t;
  return {y, u, v};
}
inline F3 refRgbFromYuv32f(float y, float u, float v) {
  float t = 1.4746193f * v;
  t += u;
  t *= -0.394f;
  t += y;
  return {1.14f * v + y, t, 2.032f * u + y};
}

// Float to 16-bit signed with rounding (ties to even) or truncation, saturated.
inline int round16s(float v) { return static_cast<int>(std::clamp(std::nearbyint(double(v)), -32768.0, 32767.0)); }
inline int trunc16s(float v) { return static_cast<int>(std::clamp(std::trunc(double(v)), -32768.0, 32767.0)); }

}  // namespace vptest
