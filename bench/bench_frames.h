// Shared sizes and seeded frames for the benchmarks.
#pragma once

#include <random>

#include "image/core/image.h"

namespace vpbench {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A fresh generator per call makes each seed give the same samples every run; rows go through
// rowPtr, width x n samples each, so any row padding is left untouched.
template <class T, int n>
void fillSeeded(Image<T, n>& img, double lo, double hi, unsigned seed = 1) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> d(lo, hi);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width * n; ++x) img.rowPtr(y)[x] = static_cast<T>(d(rng));
}

inline int64_t pixels() { return int64_t(kWidth) * kHeight; }

}  // namespace vpbench
