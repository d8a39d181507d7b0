// Shared helpers of the edge-sharpening tests: seeded planes, the photograph
// blurred by a known Gaussian, quality and overshoot measures.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <omp.h>

#include "image/core/image.h"
#include "support/test_images.h"
#include "image/smoothing/wzgauss11.h"
#include "image/smoothing/test_wzgauss11_common.h"

namespace edt {

// Seeded uniform samples in [lo, hi]; levels > 0 quantises them to that many
// steps (so that equal values, and ties between them, are common).
inline Image<float> randomPlane(int w, int h, uint32_t seed, float lo = 0.0f, float hi = 1.0f, int levels = 0) {
  Image<float> img(w, h);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(lo, hi);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float v = d(rng);
      if (levels > 0) v = lo + (hi - lo) * std::round((v - lo) / (hi - lo) * levels) / levels;
      img.at(x, y) = v;
    }
  return img;
}

// The grey photograph in 0..1, and the same smoothed by the 7-tap Gaussian of
// sigma 1.0 in both directions (the blur the sharpeners should undo).
inline Image<float> sharpPhoto(int w = 0, int h = 0) { return wzt::photo32f(w, h, 1.0f / 255.0f); }
inline Image<float> blurredPhoto(int w = 0, int h = 0) {
  Image<float> img = sharpPhoto(w, h);
  EXPECT_EQ(gauss7_32f(img, 1.0f, 1.0f), 1);
  return img;
}

// PSNR (peak 1.0) of two float planes over the region inset by `margin`.
inline double psnr(const Image<float>& a, const Image<float>& b, int margin) {
  double se = 0;
  long n = 0;
  for (int y = margin; y < a.height - margin; ++y)
    for (int x = margin; x < a.width - margin; ++x) {
      const double d = double(a.at(x, y)) - double(b.at(x, y));
      se += d * d;
      ++n;
    }
  return 10.0 * std::log10(double(n) / se);
}

// Mean amount by which img leaves the range of `ref` over the 5x5 window
// around each pixel (overshoot and undershoot at edges), inset by `margin`.
inline double overshoot(const Image<float>& img, const Image<float>& ref, int margin) {
  double sum = 0;
  long n = 0;
  for (int y = margin; y < img.height - margin; ++y)
    for (int x = margin; x < img.width - margin; ++x) {
      float lo = ref.at(x, y), hi = lo;
      for (int j = -2; j <= 2; ++j)
        for (int i = -2; i <= 2; ++i) {
          lo = std::min(lo, ref.at(x + i, y + j));
          hi = std::max(hi, ref.at(x + i, y + j));
        }
      const float v = img.at(x, y);
      sum += v > hi ? v - hi : (v < lo ? lo - v : 0.0f);
      ++n;
    }
  return sum / double(n);
}

template <class T>
bool allFinite(const Image<T>& img) {
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (!std::isfinite(img.at(x, y))) return false;
  return true;
}

// A host frame: 4-sample pixels, alpha first, rows `pad` bytes longer than the
// pixels, as the plug-ins pass them.
template <class T>
struct HostFrame {
  int w = 0, h = 0, rowBytes = 0;
  std::vector<T> data;
  HostFrame(int w_, int h_, int pad) : w(w_), h(h_), rowBytes(4 * w_ * int(sizeof(T)) + pad) {
    data.assign(size_t(rowBytes) / sizeof(T) * h + 1, T(0x5A));
  }
  T& at(int x, int y, int c) { return data[size_t(y) * (rowBytes / sizeof(T)) + 4 * size_t(x) + c]; }
  T at(int x, int y, int c) const { return data[size_t(y) * (rowBytes / sizeof(T)) + 4 * size_t(x) + c]; }
  T* ptr() { return data.data(); }
  bool operator==(const HostFrame& o) const { return data == o.data; }
};

// The colour photograph (optionally smoothed by the 7-tap Gaussian of sigma
// 1 per channel) as a host frame: 8-bit samples, or 16-bit ones holding 128
// times the 8-bit value; alpha coded by position; the padding keeps its fill.
template <class T>
HostFrame<T> photoFrame(bool blurred, int w = 0, int h = 0, int pad = 12) {
  static const vptest::Picture pic = vptest::loadPng(vptest::dataPath("bliznaca.png"), 3);
  if (w <= 0) w = pic.width, h = pic.height;
  HostFrame<T> f(w, h, pad);
  const int unit = sizeof(T) == 1 ? 1 : 128;
  for (int c = 0; c < 3; ++c) {
    Image<float> plane(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) plane.at(x, y) = pic.rowPtr(y % pic.height)[3 * (x % pic.width) + c];
    if (blurred) {
      EXPECT_EQ(gauss7_32f(plane, 1.0f, 1.0f), 1);
    }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) f.at(x, y, c + 1) = T(std::lround(plane.at(x, y)) * unit);
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f.at(x, y, 0) = T((x * 7 + y * 3) & 0xFF);
  return f;
}

// PSNR of the colour samples (channels first .. last) over the region inset
// by `margin`, with the given peak.
template <class T>
double psnrFrame(const HostFrame<T>& a, const HostFrame<T>& b, int margin, double peak, int first = 1, int last = 3) {
  double se = 0;
  long n = 0;
  for (int y = margin; y < a.h - margin; ++y)
    for (int x = margin; x < a.w - margin; ++x)
      for (int c = first; c <= last; ++c) {
        const double d = double(a.at(x, y, c)) - double(b.at(x, y, c));
        se += d * d;
        ++n;
      }
  return 10.0 * std::log10(peak * peak * double(n) / se);
}

// Runs fn() with the OpenMP team limited to `threads`, then restores it.
template <class Fn>
void withThreads(int threads, Fn&& fn) {
  const int before = omp_get_max_threads();
  omp_set_num_threads(threads);
  fn();
  omp_set_num_threads(before);
}

}  // namespace edt
