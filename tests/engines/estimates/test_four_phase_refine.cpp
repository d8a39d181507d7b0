/*
 * Typed tests check the four-phase fusion, reached through refine::Family<T>::fuse4, against the
 * single steps it is built from. Each test builds the expected phase images from makePhaseImage,
 * pairInterpolatePhase and clampPhaseToNeighbours on a fresh Work record and compares whole images
 * sample by sample. Phase index p stands for the offset (p & 1, p >> 1): 0 is (0,0), 1 is (1,0), 2
 * is (0,1), 3 is (1,1). Further tests cover the unwritten outer frame, constant inputs, images too
 * small for a refinement window, and edge quality measured by PSNR. The last test checks that
 * concurrent calls on separate tiles give the serial results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engines/candidates/candidate_test_support.h"
#include "refine_test_support.h"
#include "image/core/parallel.h"

namespace {

using cand::fillWith;
using cand::px;
using cand::randomize;
using refine::same;

// Four phase images prefilled with a sentinel value, so a sample that no step writes still shows
// the sentinel; ptr is the pointer array that fuse4 takes.
template <class T>
struct Phases {
  PlanarImage<T> img[4];
  // These pointers aim into this object's own img, so a copy of a Phases would keep pointing at
  // the original's images.
  PlanarImage<T>* ptr[4];
  Phases(int w, int h, int sentinel) {
    for (int p = 0; p < 4; ++p) {
      img[p].allocate(w, h);
      fillWith(img[p], sentinel);
      ptr[p] = &img[p];
    }
  }
};

template <class T>
class FourPhaseTest : public ::testing::Test {};
using SampleTypes = ::testing::Types<uint8_t, int16_t>;
TYPED_TEST_SUITE(FourPhaseTest, SampleTypes);

// A sigma of 0.1 is not above the 0.1 limit that the sequence test uses to skip refinement, so
// fuse4 must return exactly the spatial estimate of every phase.
TYPED_TEST(FourPhaseTest, SmallSigmasKeepTheSpatialEstimates) {
  using T = TypeParam;
  using F = refine::Family<T>;
  PlanarImage<T> src(37, 29);
  std::mt19937 rng(3);
  randomize(src, rng, 0, F::kMax);
  // out and want both start from sentinel 9, so a sample left unwritten by one path must also be
  // left unwritten by the other for same() to hold.
  Phases<T> out(37, 29, 9), want(37, 29, 9);
  const float sigma[4] = {0.1f, 0.1f, 0.1f, 0.1f}, weight[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  EXPECT_EQ(F::fuse4(src, out.ptr, sigma, weight, 1), 1);
  for (int p = 0; p < 4; ++p) {
    // p & 1 is the horizontal and p >> 1 the vertical half-pixel offset of phase p.
    F::phase(src, want.img[p], p & 1, p >> 1);
    EXPECT_TRUE(same(out.img[p], want.img[p])) << "phase " << p;
  }
  const float nan = std::nanf("");
  // Zero, negative, NaN and 0.09 all fail the sigma > 0.1 test (any comparison with NaN is false),
  // so every one of them must also keep the spatial estimate.
  const float odd[4] = {0.0f, -3.0f, nan, 0.09f};
  Phases<T> out2(37, 29, 9);
  F::fuse4(src, out2.ptr, odd, weight, 1);
  for (int p = 0; p < 4; ++p) EXPECT_TRUE(same(out2.img[p], want.img[p])) << "phase " << p;
}

// The steps in their order: phase (0,0) first (unclamped), then each
// half-pixel phase from its spatial estimate, refined, clamped against the
// refined phase (0,0), refined again with sigma x 0.75, clamped again on request.
TYPED_TEST(FourPhaseTest, FollowsTheRefinementSequence) {
  using T = TypeParam;
  using F = refine::Family<T>;
  PlanarImage<T> src(44, 35);
  std::mt19937 rng(8);
  // Values up to a third of kMax keep many costs below saturation, so the weights actually vary.
  randomize(src, rng, 0, F::kMax / 3);
  // Phase 1 has sigma 0.05 and is skipped; phase 2 has weight 0 but is still refined, since only
  // sigma decides.
  const float sigma[4] = {12.0f, 0.05f, 30.0f, 7.0f}, weight[4] = {0.3f, 0.6f, 0.0f, 1.0f};
  for (int again : {0, 1}) {
    Phases<T> out(44, 35, 1), want(44, 35, 1);
    F::fuse4(src, out.ptr, sigma, weight, again);
    // One record for all phases: the image minus a 6-pixel frame on each side, i.e. 32 x 23 at
    // origin (6,6); it is reloaded before every pass.
    typename F::Work w(44 - 12, 35 - 12, 6, 6);
    for (int p = 0; p < 4; ++p) {
      F::phase(src, want.img[p], p & 1, p >> 1);
      // Written as a negation so that a NaN sigma is skipped as well.
      if (!(sigma[p] > 0.1f)) continue;
      // Median mode 0 for phase (0,0) and mode 3 for the half-pixel phases.
      const int mode = p == 0 ? 0 : 3;
      F::load(w, weight[p], sigma[p], mode);
      F::interpolate(w, src, want.img[p], p & 1, p >> 1);
      // Phase 0 is handled first in this loop, so the clamp reference want.img[0] is already
      // refined; phase 0 itself is never clamped.
      if (p) F::clamp(want.img[p], p & 1, p >> 1, 6, want.img[0]);
      F::load(w, weight[p], 0.75f * sigma[p], mode);
      F::interpolate(w, src, want.img[p], p & 1, p >> 1);
      // The second clamp runs only when again is non-zero, mirroring the last argument of fuse4.
      if (p && again) F::clamp(want.img[p], p & 1, p >> 1, 6, want.img[0]);
    }
    for (int p = 0; p < 4; ++p) EXPECT_TRUE(same(out.img[p], want.img[p])) << "phase " << p << " again " << again;
  }
}

TYPED_TEST(FourPhaseTest, BordersConstantsAndClamps) {
  using T = TypeParam;
  using F = refine::Family<T>;
  const float sigma[4] = {15.0f, 15.0f, 15.0f, 15.0f}, weight[4] = {0.2f, 0.2f, 0.2f, 0.2f};
  // A constant image gives constant phases inside the reach of the kernels;
  // the outer 3 pixels are not written.
  PlanarImage<T> flat(30, 26);
  // With every sample equal to 120, every pair mean and every spatial estimate is 120, whatever
  // the weights.
  fillWith(flat, 120);
  Phases<T> out(30, 26, 7);
  F::fuse4(flat, out.ptr, sigma, weight, 1);
  for (int p = 0; p < 4; ++p)
    for (int k = 0; k < 3; ++k)
      for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 30; ++x) {
          // For 30 x 26 this is x in 3..26 and y in 3..22; the rest must still hold sentinel 7.
          const bool written = x >= 3 && y >= 3 && x < 27 && y < 23;
          ASSERT_EQ(px(out.img[p], k, x, y), written ? 120 : 7) << p << " " << x << "," << y;
        }
  // With clampAgain every half-pixel sample of the window lies within its
  // full-pixel neighbours; the 6-pixel frame keeps the spatial estimate.
  PlanarImage<T> src(40, 33);
  std::mt19937 rng(13);
  randomize(src, rng, 0, F::kMax);
  // ref holds the plain spatial estimates that the 6-pixel frame must match; res holds the fusion
  // result.
  Phases<T> ref(40, 33, 0), res(40, 33, 0);
  F::fuse4(src, res.ptr, sigma, weight, 1);
  for (int p = 0; p < 4; ++p) F::phase(src, ref.img[p], p & 1, p >> 1);
  for (int p = 1; p < 4; ++p) {
    const int px_ = p & 1, py_ = p >> 1;
    for (int y = 0; y < 33; ++y)
      for (int x = 0; x < 40; ++x) {
        // The frame: x below 6 or at least 40 - 6 = 34, y below 6 or at least 33 - 6 = 27.
        if (x < 6 || y < 6 || x >= 34 || y >= 27) {
          for (int k = 0; k < 3; ++k) ASSERT_EQ(px(res.img[p], k, x, y), px(ref.img[p], k, x, y));
          continue;
        }
        // The loops visit (x,y) and (x+1,y) for phase 1, (x,y) and (x,y+1) for phase 2 and all
        // four for phase 3; lo and hi start past every possible sample so the first neighbour sets
        // both.
        int lo = F::kMax, hi = -32768;
        for (int j = 0; j <= py_; ++j)
          for (int i = 0; i <= px_; ++i) {
            // Only plane 0 is range-checked; the clamp compares plane 0 and copies whole
            // neighbours.
            lo = std::min<int>(lo, px(res.img[0], 0, x + i, y + j));
            hi = std::max<int>(hi, px(res.img[0], 0, x + i, y + j));
          }
        const int v = px(res.img[p], 0, x, y);
        ASSERT_TRUE(v >= lo && v <= hi) << "phase " << p << " at " << x << "," << y;
      }
  }
}

TYPED_TEST(FourPhaseTest, SmallImagesGetSpatialEstimatesOnly) {
  using T = TypeParam;
  using F = refine::Family<T>;
  const float sigma[4] = {5.0f, 5.0f, 5.0f, 5.0f}, weight[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  // Each size has a side of at most 12, so no window is left inside the 6-pixel frame.
  for (auto wh : {std::array<int, 2>{12, 12}, {10, 30}, {30, 11}, {5, 5}}) {
    PlanarImage<T> src(wh[0], wh[1]);
    std::mt19937 rng(wh[0] * 100 + wh[1]);
    randomize(src, rng, 0, F::kMax);
    Phases<T> out(wh[0], wh[1], 4), want(wh[0], wh[1], 4);
    // Even then the call succeeds and writes the spatial estimates.
    EXPECT_EQ(F::fuse4(src, out.ptr, sigma, weight, 1), 1);
    for (int p = 0; p < 4; ++p) {
      F::phase(src, want.img[p], p & 1, p >> 1);
      EXPECT_TRUE(same(out.img[p], want.img[p])) << wh[0] << "x" << wh[1] << " phase " << p;
    }
  }
}

// Curved and slanted edges (an anti-aliased disc and a bar, rendered with
// 8 x 8 samples a pixel, then smoothed with a 3x3 binomial so that dropping
// every second pixel does not alias) halved in both directions: the
// edge-directed refinement restores the dropped pixels better than the plain
// phase kernels, and both better than averaging neighbours.
TEST(FourPhase, RefinementFollowsEdges) {
  // W = 175 and H = 111: the largest source column read by the smoothing is 2(W-1) + 2 + 1 = 351 =
  // FW - 1, so the 3x3 reach stays inside the full image.
  const int FW = 352, FH = 224, W = FW / 2 - 1, H = FH / 2 - 1;
  Image<uint8_t> full(FW, FH);
  for (int Y = 0; Y < FH; ++Y)
    for (int X = 0; X < FW; ++X) {
      int in = 0;
      for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
          // Sample centres sit at (i + 0.5)/8 inside each pixel, measured from the image centre; a
          // sample counts when it lies in a disc of radius 0.4 x FH (89.6) or in a bar around the
          // line y = 0.4x + 3.
          const double x = X + (i + 0.5) / 8 - FW / 2.0, y = Y + (j + 0.5) / 8 - FH / 2.0;
          in += (x * x + y * y < 0.16 * FH * FH) || (std::fabs(0.4 * x - y + 3) < 2.5) ? 1 : 0;
        }
      // in counts 0..64 covered samples, so the value runs from 30 (none) to 30 + 190 = 220 (all).
      full.at(X, Y) = uint8_t(30 + in * 190 / 64);
    }
  auto smooth = [&](int X, int Y) {
    int s = 0;
    // Binomial weights (2-|i|)(2-|j|): 4 at the centre, 2 at the sides, 1 at the corners, 16 in
    // all; adding 8 rounds the division.
    for (int j = -1; j <= 1; ++j)
      for (int i = -1; i <= 1; ++i) s += (2 - std::abs(i)) * (2 - std::abs(j)) * full.at(X + i, Y + j);
    return uint8_t((s + 8) / 16);
  };
  PlanarImage<uint8_t> src(W, H), truth[4];
  for (int p = 0; p < 4; ++p) truth[p].allocate(W, H);
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        // truth[p] at (x,y) is the smoothed full image at (2x+1+dx, 2y+1+dy), and src is truth[0],
        // so phase 0 is known exactly and the other three are the dropped pixels; all three planes
        // are identical.
        for (int p = 0; p < 4; ++p) px(truth[p], k, x, y) = smooth(2 * x + 1 + (p & 1), 2 * y + 1 + (p >> 1));
        px(src, k, x, y) = px(truth[0], k, x, y);
      }
  const float sigma[4] = {6.0f, 6.0f, 6.0f, 6.0f}, weight[4] = {0.3f, 0.3f, 0.3f, 0.3f};
  Phases<uint8_t> refined(W, H, 0);
  EXPECT_EQ(srFuse4_8u(src, *refined.ptr[0], *refined.ptr[1], *refined.ptr[2], *refined.ptr[3], sigma, weight, 1, 0),
            1);
  auto psnr = [&](const PlanarImage<uint8_t>& a, const PlanarImage<uint8_t>& b) {
    double se = 0;
    int n = 0;
    // Only plane 0 is scored, leaving an 8-pixel margin out; max(se, 1e-9) keeps an exact match
    // from dividing by zero.
    for (int y = 8; y < H - 8; ++y)
      for (int x = 8; x < W - 8; ++x, ++n) se += std::pow(double(px(a, 0, x, y)) - px(b, 0, x, y), 2);
    return 10 * std::log10(255.0 * 255.0 * n / std::max(se, 1e-9));
  };
  for (int p = 1; p < 4; ++p) {
    PlanarImage<uint8_t> kernel(W, H), plain(W, H);
    refine::Family<uint8_t>::phase(src, kernel, p & 1, p >> 1);
    refine::Family<uint8_t>::bilinear(src, plain, p & 1, p >> 1);
    const double r = psnr(refined.img[p], truth[p]), k = psnr(kernel, truth[p]), b = psnr(plain, truth[p]);
    // The refinement must beat the plain phase kernel by more than 0.5 dB, and the kernel must
    // beat bilinear.
    EXPECT_GT(r, k + 0.5) << "phase " << p << ": refined " << r << " dB, kernel " << k << " dB";
    EXPECT_GT(k, b) << "phase " << p << ": kernel " << k << " dB, bilinear " << b << " dB";
  }
}

TYPED_TEST(FourPhaseTest, ParallelTilesMatchSerial) {
  using T = TypeParam;
  using F = refine::Family<T>;
  // Tiles of widths 36, 39, ... 51, so every call sees a different size.
  constexpr int kTiles = 6;
  std::vector<std::unique_ptr<PlanarImage<T>>> src;
  std::vector<std::unique_ptr<Phases<T>>> serial, parallel;
  std::mt19937 rng(21);
  for (int t = 0; t < kTiles; ++t) {
    // Held through unique_ptr, so vector growth never moves a Phases whose ptr array points into
    // itself.
    src.push_back(std::make_unique<PlanarImage<T>>(36 + 3 * t, 30));
    randomize(*src.back(), rng, 0, F::kMax / 2);
    serial.push_back(std::make_unique<Phases<T>>(36 + 3 * t, 30, 0));
    parallel.push_back(std::make_unique<Phases<T>>(36 + 3 * t, 30, 0));
  }
  const float sigma[4] = {9.0f, 14.0f, 14.0f, 20.0f}, weight[4] = {0.4f, 0.4f, 0.4f, 0.4f};
  // again alternates between 0 and 1 across tiles.
  for (int t = 0; t < kTiles; ++t) F::fuse4(*src[t], serial[t]->ptr, sigma, weight, t % 2);
  // Each task writes only its own tile's Phases, so any difference from the serial run comes from
  // state shared between calls.
  parallelFor(kTiles, [&](int t) { F::fuse4(*src[t], parallel[t]->ptr, sigma, weight, t % 2); }, 4);
  for (int t = 0; t < kTiles; ++t)
    for (int p = 0; p < 4; ++p) EXPECT_TRUE(same(serial[t]->img[p], parallel[t]->img[p])) << t << " " << p;
}

}  // namespace
