// The motion-hypothesis 2x kernel of planar frames: rejections, gates,
// fixed points, the window, the weight view and tiles on many threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <functional>
#include <random>
#include <vector>

#include "engines/candidates/candidate_test_support.h"
#include "engines/denoise2x/motion2x_kernel.h"
#include "engines/estimates/phase_images.h"
#include "image/core/image_ops.h"
#include "image/core/parallel.h"
#include "engines/planar_pictures.h"

namespace {

using cand::fillWith;
using cand::px;
using cand::randomize;
using cand::sameSamples;
using Planar = PlanarImage<uint8_t>;

constexpr int kBx = kMotion2xBorderX, kBy = kMotion2xBorderY;
constexpr uint8_t kSentinel = 0xA5;

struct Motion2xRun {
  std::vector<Planar> frames = std::vector<Planar>(7);
  Planar out[4];
  float sigma[4] = {8.0f, 8.0f, 8.0f, 8.0f};
  float estimateWeight[4] = {1.0f / 255, 1.0f / 255, 1.0f / 255, 1.0f / 255};
  int slots = 3;
  int show = 0;

  Motion2xRun(int w, int h, const std::function<int(int t, int p, int x, int y)>& gen) {
    for (int t = 0; t < 7; ++t) {
      frames[t].allocate(w, h);
      for (int p = 0; p < 3; ++p)
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) px(frames[t], p, x, y) = uint8_t(gen(t - 3, p, x, y));
    }
    for (Planar& o : out) {
      o.allocate(w, h);
      fillWith(o, kSentinel);
    }
  }
  int operator()(int centre = 3) {
    return motion2xKernel_8uP3(frames.data(), centre, out[0], out[1], out[2], out[3], sigma, estimateWeight, slots,
                               show);
  }
  void sigmas(float s0, float s1, float s2, float s3) { sigma[0] = s0, sigma[1] = s1, sigma[2] = s2, sigma[3] = s3; }
};

std::function<int(int, int, int, int)> noise(uint32_t seed) {
  return [seed](int t, int p, int x, int y) {
    uint32_t h = seed ^ uint32_t(t) * 73856093u ^ uint32_t(p) * 19349663u ^ uint32_t(x) * 83492791u ^ uint32_t(y) * 2654435761u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return int((h ^ (h >> 15)) & 0xFF);
  };
}

// The spatial estimate of phase p of the centre frame, over a sentinel.
Planar estimate(const Planar& c, int p) {
  Planar e(c.width, c.height);
  fillWith(e, kSentinel);
  makePhaseImage_8u(c, e, p & 1, p >> 1);
  return e;
}

TEST(Motion2xKernel, RejectedSizesAndCountsCopyTheCentre) {
  struct Case { int w, h, slots, result; } cases[] = {
      {46, 38, 3, 1}, {45, 38, 3, 0}, {46, 37, 3, 0}, {46, 38, 0, 0}, {46, 38, 9, 0}, {46, 38, 8, 1}, {46, 38, 1, 1}};
  for (auto c : cases) {
    Motion2xRun r(c.w, c.h, noise(1));
    r.slots = c.slots;
    EXPECT_EQ(r(), c.result) << c.w << "x" << c.h << " slots " << c.slots;
    if (c.result == 0) {
      for (const Planar& o : r.out) EXPECT_TRUE(sameSamples(o, r.frames[3], c.w, c.h));
    }
  }
}

TEST(Motion2xKernel, ACentreOtherThanThreeWritesNothing) {
  for (int centre : {-1, 2, 4}) {
    Motion2xRun r(60, 50, noise(2));
    EXPECT_EQ(r(centre), 0);
    for (const Planar& o : r.out)
      for (int p = 0; p < 3; ++p) EXPECT_EQ(px(o, p, 30, 20), kSentinel);
  }
}

TEST(Motion2xKernel, SigmaGateAt051) {
  // Below 0.51f no phase is refined; 0.51f passes the first gate but not the
  // refinement's double comparison; the next float above refines.
  const float above = std::nextafter(0.51f, 1.0f);
  for (float s : {0.0f, 0.5f, 0.51f, NAN, above}) {
    Motion2xRun r(64, 48, noise(3));
    r.sigmas(s, s, s, s);
    EXPECT_EQ(r(), 1);
    bool allEstimates = true;
    for (int p = 0; p < 4; ++p) allEstimates = allEstimates && sameSamples(r.out[p], estimate(r.frames[3], p), 64, 48);
    EXPECT_EQ(allEstimates, s == above ? false : true) << s;
  }
}

TEST(Motion2xKernel, OnlyRefinedPhasesChangeAndOnlyInsideTheWindow) {
  constexpr int W = 70, H = 52;
  Motion2xRun r(W, H, noise(4));
  r.sigmas(0.3f, 12.0f, 0.3f, 12.0f);
  EXPECT_EQ(r(), 1);
  for (int p = 0; p < 4; ++p) {
    const Planar e = estimate(r.frames[3], p);
    bool changedInside = false, changedOutside = false;
    for (int k = 0; k < 3; ++k)
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          const bool inside = x >= kBx && x < W - kBx && y >= kBy && y < H - kBy;
          const bool diff = px(r.out[p], k, x, y) != px(e, k, x, y);
          (inside ? changedInside : changedOutside) |= diff;
        }
    EXPECT_FALSE(changedOutside) << p;
    EXPECT_EQ(changedInside, p == 1 || p == 3) << p;
  }
}

// Constant frames and linear ramps of even slopes, static or moving, are
// fixed points: every candidate is a symmetric pair about the sample point.
TEST(Motion2xKernel, ConstantsAndEvenRampsComeBackExact) {
  constexpr int W = 52, H = 42;
  struct Case { int a, b, vx, vy; } cases[] = {{0, 0, 0, 0}, {2, 2, 0, 0}, {2, -2, 1, 0}, {-2, 2, 2, -1}, {2, 0, -3, 2}};
  for (auto c : cases)
    for (int slots : {1, 8}) {
      const auto f = [&](int t, int p, double x, double y) {
        return 118 + 10 * p + c.a * (x - c.vx * t - W / 2.0) + c.b * (y - c.vy * t - H / 2.0);
      };
      Motion2xRun r(W, H, [&](int t, int p, int x, int y) { return int(std::lround(f(t, p, x, y))); });
      r.slots = slots;
      ASSERT_EQ(r(), 1);
      for (int ph = 0; ph < 4; ++ph)
        for (int k = 0; k < 3; ++k)
          for (int y = kBy; y < H - kBy; ++y)
            for (int x = kBx; x < W - kBx; ++x)
              ASSERT_EQ(px(r.out[ph], k, x, y), f(0, k, x + (ph & 1) / 2.0, y + (ph >> 1) / 2.0))
                  << "ramp " << c.a << "," << c.b << " motion " << c.vx << "," << c.vy << " phase " << ph;
    }
}

TEST(Motion2xKernel, WeightViewIsHalfThePhase11SumOrZeroWhenNotRefined) {
  constexpr int W = 60, H = 48;
  for (bool refine11 : {true, false}) {
    Motion2xRun r(W, H, [](int, int p, int, int) { return 90 + p; });
    r.show = 1;
    r.slots = 1;
    for (float& e : r.estimateWeight) e = 0.0f;  // the 1e-6 floor
    r.sigmas(5.0f, 5.0f, 5.0f, refine11 ? 5.0f : 0.0f);
    ASSERT_EQ(r(), 1);
    // Flat frames: the one kept candidate costs 0 and weighs 255; half of
    // 255 + 1e-6 rounds (127.5, ties to even) to 128.
    for (int p = 0; p < 4; ++p) {
      EXPECT_EQ(px(r.out[p], 2, kBx, kBy), refine11 ? 128 : 0) << p;
      EXPECT_EQ(px(r.out[p], 2, W - kBx - 1, H - kBy - 1), refine11 ? 128 : 0) << p;
      EXPECT_EQ(px(r.out[p], 2, kBx - 1, kBy), 92) << p;  // the margin keeps the estimate
      EXPECT_EQ(px(r.out[p], 1, kBx, kBy), 91) << p;
    }
  }
}

TEST(Motion2xKernel, ASlotNoCandidateReachedWeighsNothingAtSigma200) {
  // The neighbours differ from the centre by so much that every integer
  // candidate's cost saturates at 255 and enters no slot; T[255] is about 50
  // at sigma 200, yet the empty slots must not pull the result towards
  // whatever they hold.
  Motion2xRun r(60, 48, [](int t, int p, int, int) { return t == 0 ? 100 + p : 255; });
  r.sigmas(200.0f, 0.0f, 0.0f, 0.0f);
  r.slots = 8;
  ASSERT_EQ(r(), 1);
  EXPECT_TRUE(sameSamples(r.out[0], estimate(r.frames[3], 0), 60, 48));
}

TEST(Motion2xKernel, TilesOnOneAndManyThreadsAgree) {
  constexpr int W = 150, H = 110, tw = 70, th = 56, nx = 4, ny = 3;
  Motion2xRun src(W, H, [](int t, int p, int x, int y) {
    return int(128 + 60 * std::sin(0.21 * (x - 1.5 * t)) * std::cos(0.17 * (y + t)) + 9 * p + ((x * 7 + y * 3) % 5));
  });
  const auto runTiles = [&](int threads) {
    std::vector<std::vector<Planar>> outs(nx * ny);
    parallelFor(
        nx * ny,
        [&](int i) {
          const int x0 = (i % nx) * ((W - tw) / (nx - 1)), y0 = (i / nx) * ((H - th) / (ny - 1));
          std::vector<Planar> f(7);
          for (int t = 0; t < 7; ++t) {
            f[t].allocate(tw, th);
            for (int p = 0; p < 3; ++p)
              for (int y = 0; y < th; ++y)
                for (int x = 0; x < tw; ++x) px(f[t], p, x, y) = px(src.frames[t], p, x0 + x, y0 + y);
          }
          outs[i].resize(4);
          for (Planar& o : outs[i]) {
            o.allocate(tw, th);
            fillWith(o, kSentinel);  // the outer three samples are the caller's
          }
          motion2xKernel_8uP3(f.data(), 3, outs[i][0], outs[i][1], outs[i][2], outs[i][3], src.sigma,
                              src.estimateWeight, 4, 1);
        },
        threads);
    return outs;
  };
  const auto one = runTiles(1), many = runTiles(0);
  for (int i = 0; i < nx * ny; ++i)
    for (int p = 0; p < 4; ++p) EXPECT_TRUE(sameSamples(one[i][p], many[i][p], tw, th)) << i << " " << p;
}

}  // namespace

namespace {

// Seven real frames blurred lightly ([1 2 1] both ways) and decimated by 2:
// the kernel's 2x image is closer to the originals than its spatial phases.
TEST(Motion2xKernel, BeatsItsSpatialPhasesOnRealFootage) {
  std::vector<Planar> full(7), low(7);
  for (int t = 0; t < 7; ++t) {
    planartest::loadYCbCr("city_0" + std::to_string(30 + t) + ".png", full[t]);
    const int W = full[t].width / 2, H = full[t].height / 2;
    low[t].allocate(W, H);
    for (int p = 0; p < 3; ++p)
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          int s = 0;
          for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i) {
              const int X = std::clamp(2 * x + i, 0, full[t].width - 1), Y = std::clamp(2 * y + j, 0, full[t].height - 1);
              s += (2 - std::abs(i)) * (2 - std::abs(j)) * full[t].rowPtr(p, Y)[X];
            }
          px(low[t], p, x, y) = uint8_t((s + 8) / 16);
        }
  }
  const int W = low[3].width, H = low[3].height;
  const auto enlarge = [&](float sigma) {
    Planar out[4], big(2 * W, 2 * H);
    for (Planar& o : out) o.allocate(W, H);
    const float s[4] = {sigma, sigma, sigma, sigma}, ew[4] = {1.0f / 255, 1.0f / 255, 1.0f / 255, 1.0f / 255};
    EXPECT_EQ(motion2xKernel_8uP3(low.data(), 3, out[0], out[1], out[2], out[3], s, ew, 4, 0), 1);
    for (int p = 0; p < 4; ++p)
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) px(big, 0, 2 * x + (p & 1), 2 * y + (p >> 1)) = px(out[p], 0, x, y);
    return planartest::psnrLuma(big, 2 * kBx, 2 * kBy, full[3], 2 * kBx, 2 * kBy, 2 * (W - 2 * kBx),
                                2 * (H - 2 * kBy));
  };
  const double spatial = enlarge(0.0f), refined = enlarge(4.0f);
  std::printf("motion2x on city: spatial phases %.2f dB, refined %.2f dB\n", spatial, refined);
  EXPECT_GT(refined, spatial);
}

}  // namespace

namespace {

// A photograph panned by one sample per frame and decimated by 2 without a
// blur: the half-pixel samples are in the neighbouring frames, and the
// matching hypotheses find them.
TEST(Motion2xKernel, RecoversHalfPixelsOfAPan) {
  Planar photo;
  planartest::loadYCbCr("city_033.png", photo);
  constexpr int W = 120, H = 90;
  for (int vx : {1, -1, 3}) {
    std::vector<Planar> low(7);
    for (int t = -3; t <= 3; ++t) {
      low[t + 3].allocate(W, H);
      for (int p = 0; p < 3; ++p)
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < W; ++x) px(low[t + 3], p, x, y) = px(photo, p, 2 * x - vx * t + 40, 2 * y + 2);
    }
    const auto phase10 = [&](float sigma) {
      Planar out[4];
      for (Planar& o : out) o.allocate(W, H);
      const float s[4] = {0.0f, sigma, 0.0f, 0.0f}, ew[4] = {1.0f / 255, 1.0f / 255, 1.0f / 255, 1.0f / 255};
      EXPECT_EQ(motion2xKernel_8uP3(low.data(), 3, out[0], out[1], out[2], out[3], s, ew, 4, 0), 1);
      Planar truth(W, H);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) px(truth, 0, x, y) = px(photo, 0, 2 * x + 1 + 40, 2 * y + 2);
      return planartest::psnrLuma(out[1], kBx, kBy, truth, kBx, kBy, W - 2 * kBx, H - 2 * kBy);
    };
    const double spatial = phase10(0.0f), refined = phase10(6.0f);
    std::printf("pan %d: phase (1,0) spatial %.2f dB, refined %.2f dB\n", vx, spatial, refined);
    EXPECT_GT(refined, spatial + 3.0) << vx;
  }
}

}  // namespace
