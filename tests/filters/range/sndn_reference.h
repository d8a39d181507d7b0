// References of the tile cleaners, written from their definition over the
// per-pixel kernel references: the integer Y, U, V of the 8-bit path with
// floor divisions, the float path's analog YUV from the colour references,
// and the pass sequence spelled out.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "range_reference.h"
#include "support/colour_reference.h"

namespace sndnref {

// Rounds toward negative infinity for a positive divisor. Example: -1/65536 gives -1, where plain
// division gives 0.
inline int floorDiv(int64_t a, int64_t b) { return static_cast<int>(a >= 0 ? a / b : -((-a + b - 1) / b)); }
inline int clamp8(int v) { return std::clamp(v, 0, 255); }

inline void toYuv8(int R, int G, int B, int& Y, int& U, int& V) {
  // Y in 16.16 fixed point. The coefficients add up to 65536, so grey 255, 255, 255 gives Y = 255.
  const int64_t Yf = 19595LL * R + 38470LL * G + 7471LL * B;
  Y = floorDiv(Yf, 65536);
  // The chroma differences are rounded by adding 32767 before the floor, scaled and offset by 128;
  // only V is limited to 0..255. Example: R = G = B = 100 gives Y = 100, U = V = 128.
  U = floorDiv(int64_t(floorDiv(B * 65536LL - Yf + 32767, 65536)) * 32244, 65536) + 128;
  V = clamp8(floorDiv(int64_t(floorDiv(R * 65536LL - Yf + 32767, 65536)) * 57475, 65536) + 128);
}
inline void toRgb8(int Y, int U, int V, int& R, int& G, int& B) {
  const int64_t u = U - 128, v = V - 128, y = int64_t(Y) * 65536;
  // Fixed-point inverse of toYuv8; each result is limited to 0..255.
  R = clamp8(floorDiv(y + 74710 * v, 65536));
  G = clamp8(floorDiv(y - 25820 * u - 38075 * v, 65536));
  B = clamp8(floorDiv(y + 133168 * u, 65536));
}

// roi holds x, y, width, height. current indexes the tile to be written. mode's bits are read as 1
// YUV, 2 keep YUV output, 4 filter and 16 non-incremental.
struct Args {
  int n, current, width, height, roi[4];
  float thresholds[3], radii[3];
  int iterations, mode;
};

// Planes of one tile: R, G, B or Y, U, V, in float or 8-bit samples.
template <class T>
PlanarImage<T> load(const void* tile, int w, int h, bool yuv, bool is16) {
  PlanarImage<T> p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int s[3];
      for (int c = 0; c < 3; ++c) {
        const size_t i = (size_t(y) * w + x) * 3 + c;
        s[c] = is16 ? static_cast<const uint16_t*>(tile)[i] : static_cast<const uint8_t*>(tile)[i];
      }
      float v[3];
      if constexpr (std::is_same_v<T, uint8_t>) {
        int a = s[0], b = s[1], c = s[2];
        if (yuv) toYuv8(s[0], s[1], s[2], a, b, c);
        v[0] = float(a), v[1] = float(b), v[2] = float(c);
      } else if (yuv) {
        const vptest::F3 q = vptest::refYuv32f(float(s[0]), float(s[1]), float(s[2]));
        v[0] = q.a, v[1] = q.b, v[2] = q.c;
      } else {
        v[0] = float(s[0]), v[1] = float(s[1]), v[2] = float(s[2]);
      }
      for (int c = 0; c < 3; ++c) planeOf(p, c).rowPtr(y)[x] = static_cast<T>(v[c]);
    }
  return p;
}

template <class T>
int kernel(rangeref::Kind k, PlanarImage<T>* f[], int n, PlanarImage<T>* c, const int* roi, const float* h,
           const float* s, const float* fw, int inc) {
  if constexpr (std::is_same_v<T, uint8_t>)
    return rangeref::filter8u(k, f, n, c, roi, h, s, fw, inc);
  else
    return rangeref::filter32f(k, f, n, c, roi, h, s, fw, inc);
}

template <class T>
void passes(std::vector<PlanarImage<T>>& planes, PlanarImage<T>& res, const Args& a, bool yuv) {
  // Bit 16 selects inc = 0, where the kernel skips centres and falls back to the median.
  const int inc = (a.mode & 16) ? 0 : 1;
  const int w = a.width, h = a.height;
  // res starts as a copy of the current frame's planes.
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) planeOf(res, c).rowPtr(y)[x] = planeOf(planes[a.current], c).rowPtr(y)[x];
  float ones[7] = {1, 1, 1, 1, 1, 1, 1};
  // First pass: one frame, unit weights and full thresholds. RGB filters all three planes
  // together; YUV filters only the luma, via two copies of plane 0, one as the frame and one as
  // the target.
  if (!yuv) {
    PlanarImage<T>* one[1] = {&planes[a.current]};
    kernel(rangeref::Kind::kP3, one, 1, &res, a.roi, a.thresholds, a.radii, ones, inc);
  } else {
    Image<T> ref(w, h), luma(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ref.rowPtr(y)[x] = luma.rowPtr(y)[x] = planeOf(res, 0).rowPtr(y)[x];
    Image<T>* one[1] = {&ref};
    if constexpr (std::is_same_v<T, uint8_t>)
      rangeref::filter8u(rangeref::Kind::kC1, one, 1, &luma, a.roi, a.thresholds, a.radii, ones, inc);
    else
      rangeref::filter32f(rangeref::Kind::kC1, one, 1, &luma, a.roi, a.thresholds, a.radii, ones, inc);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) planeOf(res, 0).rowPtr(y)[x] = luma.rowPtr(y)[x];
  }
  float fw[7];
  // Frame weights: 1 for the current frame, 0.9 one step away, 0.81 two steps away and 1 farther.
  // Example: current = 3 gives {1, 0.81, 0.9, 1, 0.9, 0.81, 1}.
  for (int i = 0; i < 7; ++i) {
    const int d = std::abs(i - a.current);
    fw[i] = d == 1 ? 0.9f : (d == 2 ? 0.9f * 0.9f : 1.0f);
  }
  // Later passes use three quarters of each threshold.
  const float t[3] = {a.thresholds[0] * 0.75f, a.thresholds[1] * 0.75f, a.thresholds[2] * 0.75f};
  const rangeref::Kind k = yuv ? rangeref::Kind::kYC : rangeref::Kind::kP3;
  std::vector<PlanarImage<T>*> all;
  for (auto& p : planes) all.push_back(&p);
  // Second pass: res is filtered against all n unfiltered frames, each weighted by its distance.
  kernel(k, all.data(), a.n, &res, a.roi, t, a.radii, fw, inc);
  // The passes below use a single frame, so only fw[0] is read; it is set to 1.
  fw[0] = 1.0f;
  for (int i = 0; i < a.iterations; ++i) {
    // Each iteration filters res against a snapshot of itself in incremental mode.
    PlanarImage<T> scratch(w, h);
    for (int c = 0; c < 3; ++c)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) planeOf(scratch, c).rowPtr(y)[x] = planeOf(res, c).rowPtr(y)[x];
    PlanarImage<T>* one[1] = {&scratch};
    kernel(k, one, 1, &res, a.roi, t, a.radii, fw, 1);
  }
}

// 8-bit cleaner; arguments already accepted.
inline void sndn8(std::vector<void*>& tiles, const Args& a) {
  if (a.mode == 0) return;
  const bool yuv = a.mode & 1, filter = a.mode & 4;
  // With neither the YUV bit nor the filter bit set, the 8-bit tile is left untouched.
  if (!yuv && !filter) return;
  const int w = a.width, h = a.height;
  PlanarImage<uint8_t> res(w, h);
  // YUV without filtering only converts the tile, then converts back unless bit 2 keeps the YUV.
  if (!filter) {
    res = load<uint8_t>(tiles[a.current], w, h, true, false);
  } else {
    std::vector<PlanarImage<uint8_t>> planes;
    for (int i = 0; i < a.n; ++i) planes.push_back(load<uint8_t>(tiles[i], w, h, yuv, false));
    passes(planes, res, a, yuv);
  }
  auto* out = static_cast<uint8_t*>(tiles[a.current]);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int v[3] = {planeOf(res, 0).rowPtr(y)[x], planeOf(res, 1).rowPtr(y)[x], planeOf(res, 2).rowPtr(y)[x]};
      if (yuv && !(a.mode & 2)) toRgb8(v[0], v[1], v[2], v[0], v[1], v[2]);
      for (int c = 0; c < 3; ++c) out[(size_t(y) * w + x) * 3 + c] = uint8_t(v[c]);
    }
}

inline double roundSat(float v, double hi) {
  if (!(v == v)) return 0;
  return std::clamp(std::nearbyint(double(v)), 0.0, hi);
}

// Float cleaner for 8-bit or 16-bit tiles; arguments already accepted.
inline void sndn32f(bool is16, std::vector<void*>& tiles, const Args& a) {
  if (a.mode == 0) return;
  // The float path filters whenever YUV is off; with YUV on it filters only when bit 4 is set.
  const bool yuv = a.mode & 1, filter = !yuv || (a.mode & 4);
  const int w = a.width, h = a.height;
  PlanarImage<float> res(w, h);
  if (!filter) {
    res = load<float>(tiles[a.current], w, h, true, is16);
  } else {
    std::vector<PlanarImage<float>> planes;
    for (int i = 0; i < a.n; ++i) planes.push_back(load<float>(tiles[i], w, h, yuv, is16));
    passes(planes, res, a, yuv);
  }
  const bool writeYuv = yuv && (a.mode & 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float v[3] = {planeOf(res, 0).rowPtr(y)[x], planeOf(res, 1).rowPtr(y)[x], planeOf(res, 2).rowPtr(y)[x]};
      const bool inRoi = x >= a.roi[0] && x < a.roi[0] + a.roi[2] && y >= a.roi[1] && y < a.roi[1] + a.roi[3];
      // With YUV output, chroma gets an offset of 128, or 16384 for 16-bit tiles, only for pixels
      // inside the rectangle.
      if (writeYuv && inRoi) v[1] += is16 ? 16384.0f : 128.0f, v[2] += is16 ? 16384.0f : 128.0f;
      if (yuv && !writeYuv) {
        const vptest::F3 q = vptest::refRgbFromYuv32f(v[0], v[1], v[2]);
        v[0] = q.a, v[1] = q.b, v[2] = q.c;
      }
      for (int c = 0; c < 3; ++c) {
        // For 16-bit tiles or YUV output, values are limited to 32766 before rounding.
        if ((is16 || writeYuv) && v[c] > 32766.0f) v[c] = 32766.0f;
        const size_t i = (size_t(y) * w + x) * 3 + c;
        if (is16)
          static_cast<uint16_t*>(tiles[a.current])[i] = uint16_t(roundSat(v[c], 65535));
        else
          static_cast<uint8_t*>(tiles[a.current])[i] = uint8_t(roundSat(v[c], 255));
      }
    }
}

}  // namespace sndnref
