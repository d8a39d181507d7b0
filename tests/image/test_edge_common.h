// Shared helpers of the edge-sharpening tests: seeded planes, the photograph
// blurred by a known Gaussian, quality and overshoot measures.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <omp.h>

#include "image/image.h"
#include "image/wzgauss11.h"
#include "test_wzgauss11_common.h"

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
  gauss7_32f(img, 1.0f, 1.0f);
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

// Runs fn() with the OpenMP team limited to `threads`, then restores it.
template <class Fn>
void withThreads(int threads, Fn&& fn) {
  const int before = omp_get_max_threads();
  omp_set_num_threads(threads);
  fn();
  omp_set_num_threads(before);
}

}  // namespace edt
