// Helpers shared by the 2x kernel and driver tests: sample kinds, seven-frame
// sequences, parameter sets and window comparisons.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "engines/estimates/phase_images.h"
#include "engines/estimates/prefilter.h"
#include "engines/sr2x/sr2x_frames.h"
#include "engines/sr2x/sr2x_kernel.h"
#include "image/core/image.h"
#include "image/core/parallel.h"
#include "support/test_images.h"

namespace sr2xtest {

constexpr int kFrames = 7;

// The sample ranges of the 8-bit and the 16-bit members, for typed tests.
template <class T>
struct Kind {
  static constexpr int kMax = sizeof(T) == 1 ? 255 : 32767;
  static constexpr float kThresholdScale = sizeof(T) == 1 ? 1.0f : 128.0f;
};

// The kernel's settings with the pipeline's defaults (thresholds in 8-bit
// units), and the changes the tests make to them.
struct Params : Sr2xParams {
  Params& thresholds(float t0, float t1, float t2, float t3) {
    threshold[0] = t0, threshold[1] = t1, threshold[2] = t2, threshold[3] = t3;
    return *this;
  }
  Params& allBalance(float b) {
    for (float& v : balance) v = b;
    return *this;
  }
  // The thresholds in the sample units of T.
  template <class T>
  Params scaled() const {
    Params p = *this;
    for (float& t : p.threshold) t *= Kind<T>::kThresholdScale;
    return p;
  }
};

// A frame prefiltered as the kernel does it.
template <class T>
void prefilterAsTheKernel(Image<T>& f, float strength) {
  PrefilterWork<T> w;
  prefilterFrame(w, f, strength, 0);
}

// Seven frames of one size, frame k from gen(k, x, y).
template <class T>
struct Sequence {
  Image<T> frames[kFrames];
  Sequence(int w, int h, const std::function<int(int, int, int)>& gen) {
    for (int k = 0; k < kFrames; ++k) {
      frames[k].allocate(w, h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) frames[k].at(x, y) = static_cast<T>(gen(k, x, y));
    }
  }
  const Image<T>* pointers(int k) const { return &frames[k]; }
  void pointers(const Image<T>* out[kFrames]) const {
    for (int k = 0; k < kFrames; ++k) out[k] = &frames[k];
  }
};

template <class T>
void copyInto(const Image<T>& src, Image<T>& dst) {
  dst.allocate(src.width, src.height);
  for (int y = 0; y < src.height; ++y)
    for (int x = 0; x < src.width; ++x) dst.at(x, y) = src.at(x, y);
}

template <class T>
void fill(Image<T>& img, int w, int h, int v) {
  img.allocate(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.at(x, y) = static_cast<T>(v);
}

// The first position in the rectangle where a and b differ, or "" when none.
template <class T>
std::string firstDifference(const Image<T>& a, const Image<T>& b, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (a.at(x, y) != b.at(x, y)) {
        std::ostringstream s;
        s << "(" << x << ", " << y << "): " << int(a.at(x, y)) << " vs " << int(b.at(x, y));
        return s.str();
      }
  return "";
}

// The first position in the rectangle whose sample is not v, or "".
template <class T>
std::string firstNotEqual(const Image<T>& a, int v, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (int(a.at(x, y)) != v) {
        std::ostringstream s;
        s << "(" << x << ", " << y << "): " << int(a.at(x, y));
        return s.str();
      }
  return "";
}

// The frame pipeline's tile grid over a W x H frame.
using TileGrid = Sr2xTileGrid;

// The whole 2x frame from seven frames, tile by tile on `threads` threads
// (0: all). dst is allocated here at twice the size, filled with `fill`
// first; its last column and row are left as filled.
template <class T>
void enlargeFrame(const Image<T>* const frames[kFrames], const Params& p, Image<T>& dst, int threads = 1,
                  int fillValue = 0) {
  const int W = frames[0]->width, H = frames[0]->height;
  fill(dst, 2 * W, 2 * H, fillValue);
  const TileGrid g(W, H);
  const Image<T>* f[kFrames];
  for (int k = 0; k < kFrames; ++k) f[k] = frames[k];
  parallelFor(
      g.count(),
      [&](int t) {
        const int x = (t % g.nx) * g.tileW, y = (t / g.nx) * g.tileH;
        if (x >= W || y >= H) return;
        EXPECT_EQ(sr2xFrames<T>(f, kFrames, x, y, g.tileW, g.tileH, &dst, p), 1);
      },
      threads);
}

// Real footage: seven luma frames of a slow camera pan (the truth), and the
// same lightly blurred ([1 2 1] / 4 both ways) and decimated by 2.
struct Footage {
  Image<uint8_t> truth[kFrames];
  Image<uint8_t> low[kFrames];
  const Image<uint8_t>* lowFrames[kFrames];
};
const Footage& cityFootage();

// PSNR of a against b over the rectangle [x0, x1) x [y0, y1).
double psnrIn(const Image<uint8_t>& a, const Image<uint8_t>& b, int x0, int y0, int x1, int y1);

}  // namespace sr2xtest
