// Helpers shared by the same-size N-frame filter tests: parameter sets, runs
// of planar frames and their comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engines/srfilt/srfilt_kernel.h"
#include "image/core/image.h"

namespace srfilttest {

using Planar = PlanarImage<uint8_t>;

// The kernel's parameters; the defaults are the effect's (strength 2).
struct Params {
  float threshold = 6.0f;
  float sharpness = 1.5f;
  float centreWeight = 0.08f / 3.0f;
  float chromaWeight = 1.0f;
  int counts[2] = {2, 2};
  float balance = 0.625f;
  int shiftRange[2] = {4, 4};
  int showWeights = 0;
  // Set: the Gaussian-ranked variant with these sigmas.
  bool gaussRanking = false;
  float sigmas[2] = {4.5f, 4.5f};

  int run(Planar frames[], int centre, Planar& out) const {
    if (gaussRanking)
      return srFiltKernelB_8u(frames, centre, out, threshold, sharpness, centreWeight, chromaWeight, counts, balance,
                              sigmas, shiftRange, showWeights);
    return srFiltKernel_8u(frames, centre, out, threshold, sharpness, centreWeight, chromaWeight, counts, balance,
                           shiftRange, showWeights);
  }
};

// 2 * centre + 1 planar frames of one size, plane k of frame i from
// gen(i, k, x, y).
struct FrameSet {
  std::vector<Planar> frames;
  FrameSet(int count, int w, int h, const std::function<int(int, int, int, int)>& gen) : frames(count) {
    for (int i = 0; i < count; ++i) {
      frames[i].allocate(w, h);
      for (int k = 0; k < 3; ++k)
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) at(frames[i], k, x, y) = static_cast<uint8_t>(gen(i, k, x, y));
    }
  }
  FrameSet(const FrameSet& o) : frames(o.frames.size()) {
    for (size_t i = 0; i < frames.size(); ++i) copy(o.frames[i], frames[i]);
  }
  int centre() const { return int(frames.size()) / 2; }

  static uint8_t& at(Planar& p, int k, int x, int y) { return p.plane(k)[size_t(y) * p.step + x]; }
  static uint8_t at(const Planar& p, int k, int x, int y) { return p.plane(k)[size_t(y) * p.step + x]; }
  static void copy(const Planar& s, Planar& d) {
    d.allocate(s.width, s.height);
    for (int k = 0; k < 3; ++k)
      for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) at(d, k, x, y) = at(s, k, x, y);
  }
};

// The first sample in [x0, x1) x [y0, y1) of any plane where a and b differ,
// or "" when none.
inline std::string firstDifference(const Planar& a, const Planar& b, int x0, int y0, int x1, int y1) {
  if (a.width != b.width || a.height != b.height) return "sizes differ";
  for (int k = 0; k < 3; ++k)
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (FrameSet::at(a, k, x, y) != FrameSet::at(b, k, x, y)) {
          std::ostringstream s;
          s << "plane " << k << " (" << x << ", " << y << "): " << int(FrameSet::at(a, k, x, y)) << " vs "
            << int(FrameSet::at(b, k, x, y));
          return s.str();
        }
  return "";
}
inline std::string firstDifference(const Planar& a, const Planar& b) {
  return firstDifference(a, b, 0, 0, a.width, a.height);
}

}  // namespace srfilttest
