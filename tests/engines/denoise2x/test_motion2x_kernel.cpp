// The motion-hypothesis 2x kernel of planar frames: rejections, gates,
// fixed points, the window, the weight view and tiles on many threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "engines/candidates/candidate_test_support.h"
#include "engines/denoise2x/motion2x_kernel.h"
#include "engines/estimates/motion_maps.h"
#include "engines/estimates/phase_images.h"
#include "engines/estimates/shift_search.h"
#include "image/smoothing/wzgauss11.h"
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
  EXPECT_EQ(makePhaseImage_8u(c, e, p & 1, p >> 1), 1);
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

// The kernel's definition with per-pixel candidate lists: the maps, median
// and phase estimates from the library (tested on their own), the hypotheses
// written from their motions, and the fusion from its formula. Pins the
// candidate order, the tables and the ties.
void referenceMotion2x(const std::vector<Planar>& f, Planar out[4], const float sigma[4], const float ew[4],
                       int slots) {
  const Planar& c = f[3];
  const int W = c.width, H = c.height, w = W - 2 * kBx, h = H - 2 * kBy;
  for (int p = 0; p < 4; ++p) {
    out[p].allocate(W, H);
    fillWith(out[p], kSentinel);
    EXPECT_EQ(makePhaseImage_8u(c, out[p], p & 1, p >> 1), 1);
  }
  int gx = 0, gy = 0;
  EXPECT_EQ(globalShiftB_8u(f.data(), 3, kBx, kBy, {w, h}, 4, 3, &gx, &gy), 1);
  Image<uint8_t> cost(w, h), scratch(w, h), A(w, h), D(w, h);
  Planar cand(w, h);
  // Earlier / later displacement on one axis: a symmetric pair at distance d
  // about the integer grid (shift s) or about the half position.
  struct Four { int p1, n1, p2, n2; };
  // Rows: motion per frame (in halves for rows 0..3, thirds/quarters 4..7).
  const int d1s[8] = {2, 2, 2, 2, 3, 3, 3, 3};
  const int us[8] = {-3, -1, 1, 3, -2, -1, 1, 2};
  const int as[8] = {2, 1, 0, -1, 2, 1, 0, -1};
  const auto half = [&](int k, int g) {
    const int d1 = d1s[k], d2 = d1 - 1, n1 = g * d1 + us[k];
    return Four{-n1, n1, as[k] - g * d2, g * d2 + (1 - as[k])};
  };
  const auto whole = [&](int k, int g, int m) {
    const int d1 = d1s[k], d2 = d1 - 1;
    return Four{-(g + m) * d1, (g + m) * d1, -(g + m) * d2, (g + m) * d2};
  };
  for (int ph = 0; ph < 4; ++ph) {
    Planar& e = out[ph];
    std::vector<std::vector<std::pair<int, std::array<int, 3>>>> lists(size_t(w) * h);
    const auto keep = [&]() {
      EXPECT_EQ(medianSep3x3_8u(cost, scratch), 1);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          auto& l = lists[size_t(y) * w + x];
          const int co = cost.at(x, y);
          auto pos = std::find_if(l.begin(), l.end(), [&](const auto& o) { return co < o.first; });
          if (pos == l.end() && int(l.size()) >= slots) continue;
          if (co >= 255) continue;  // never below an empty slot
          l.insert(pos, {co, {px(cand, 0, x, y), px(cand, 1, x, y), px(cand, 2, x, y)}});
          if (int(l.size()) > slots) l.pop_back();
        }
    };
    const auto halfCandidate = [&](int d1, const Four& hx, const Four& vy) {
      const int d2 = d1 - 1;
      EXPECT_EQ(motionCost2_8u(c, f[3 - d1], f[3 + d1], kBx, kBy, hx.p1, vy.p1, hx.n1, vy.n1, cost, scratch), vpp::kOk);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) cost.at(x, y) = uint8_t(std::max(cost.at(x, y) - D.at(x, y), 0));
      EXPECT_EQ(motionCost3_8u(e, f[3 - d2], f[3 + d2], kBx, kBy, hx.p2, vy.p2, hx.n2, vy.n2, cost, A, cand), vpp::kOk);
      keep();
    };
    if (ph == 0) {
      for (int d = 1; d <= 2; ++d)
        for (int dy = -2; dy <= 2; ++dy)
          for (int dx = -2; dx <= 2; ++dx) {
            const int sx = gx * d + dx, sy = gy * d + dy;
            EXPECT_EQ(motionAverage_8uP3(e, f[3 - d], f[3 + d], kBx, kBy, -sx, -sy, sx, sy, cost, cand), vpp::kOk);
            keep();
          }
    } else {
      // Detail maps from their table.
      const auto E = [&](int x, int y) { return int(px(e, 0, kBx + x, kBy + y)); };
      const auto C = [&](int x, int y) { return int(px(c, 0, kBx + x, kBy + y)); };
      const auto O = [&](int x, int y) { return int(px(out[3], 0, kBx + x, kBy + y)); };
      const auto m = [](int a, int b) { return (a + b + (((a + b) >> 1) & 1)) >> 1; };
      const int t = int(sigma[ph] + 0.4f);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const int e0 = E(x, y);
          int s1, s2;
          if (ph == 1) {
            s1 = std::abs(C(x, y) - e0) + std::abs(C(x + 1, y) - e0);
            s2 = std::abs(O(x, y) - e0) + std::abs(O(x, y - 1) - e0);
          } else if (ph == 2) {
            s1 = std::abs(C(x, y) - e0) + std::abs(C(x, y + 1) - e0);
            s2 = std::abs(O(x, y) - e0) + std::abs(O(x - 1, y) - e0);
          } else {
            s1 = std::abs(C(x, y) - e0) + std::abs(C(x + 1, y) - e0);
            s2 = std::abs(C(x, y + 1) - e0) + std::abs(C(x + 1, y + 1) - e0);
          }
          A.at(x, y) = uint8_t(std::max(m(std::min(s1, 255), std::min(s2, 255)) - t, 0));
        }
      EXPECT_EQ(copyImage_8u(&A, &D), vpp::kOk);
      EXPECT_EQ(gauss9_8u_tmp(D, 2.5f, 2.5f, scratch), 1);
      if (ph == 1 || ph == 2) {
        for (int mm = -2; mm <= 2; ++mm)
          for (int k = 0; k < 8; ++k)
            halfCandidate(d1s[k], ph == 1 ? half(k, gx) : whole(k, gx, mm), ph == 1 ? whole(k, gy, mm) : half(k, gy));
      } else {
        for (int k0 : {0, 4})
          for (int kx = k0; kx < k0 + 4; ++kx)
            for (int ky = k0; ky < k0 + 4; ++ky) halfCandidate(d1s[kx], half(kx, gx), half(ky, gy));
      }
    }
    // Held at 1e-6 from below; NaN is held there too.
    const float scaled = 255.0f * ew[ph];
    const float w0 = scaled > 1e-6f ? scaled : 1e-6f;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float acc[3], total = w0;
        for (int p = 0; p < 3; ++p) acc[p] = float(px(e, p, kBx + x, kBy + y)) * w0;
        for (const auto& [co, v] : lists[size_t(y) * w + x]) {
          const double q = co / double(sigma[ph]);
          const float wt = float(int(255.0 * std::exp(-q * q)));
          total += wt;
          for (int p = 0; p < 3; ++p) acc[p] += wt * float(v[p]);
        }
        for (int p = 0; p < 3; ++p)
          px(e, p, kBx + x, kBy + y) = uint8_t(std::clamp(std::nearbyint(acc[p] * (1.0f / total)), 0.0f, 255.0f));
      }
  }
}

TEST(Motion2xKernel, MatchesThePerPixelDefinition) {
  constexpr int W = 64, H = 50;
  struct Case {
    int slots;
    float sigma[4];
  };
  // Each phase its own sigma; 9.7 and 7.6 are where the detail offset
  // trunc(sigma + 0.4) is not trunc(sigma), 5.55 where it is not
  // trunc(sigma + 0.5); 300 and 255.7 take it past the sample range, where
  // it stays at the top.
  const Case cases[] = {{1, {6.0f, 9.7f, 5.55f, 7.6f}}, {3, {6.0f, 9.7f, 5.55f, 7.6f}}, {3, {6.0f, 300.0f, 255.7f, 7.6f}}};
  for (const Case& c : cases) {
    const int slots = c.slots;
    // Luma of few levels and a pan, so that many costs tie; chroma noise, so
    // that tied candidates differ in what they bring.
    const auto chroma = noise(21);
    Motion2xRun r(W, H, [&](int t, int p, int x, int y) {
      return p > 0 ? chroma(t, p, x, y) : 50 + 40 * (((x - 2 * t) / 3 + (y + t) / 2) % 4);
    });
    r.slots = slots;
    r.sigmas(c.sigma[0], c.sigma[1], c.sigma[2], c.sigma[3]);
    const float weights[4] = {1.0f / 255, 0.5f, std::numeric_limits<float>::quiet_NaN(), 3.0f / 255};
    std::copy(weights, weights + 4, r.estimateWeight);
    Planar expected[4];
    referenceMotion2x(r.frames, expected, r.sigma, r.estimateWeight, slots);
    ASSERT_EQ(r(), 1);
    for (int p = 0; p < 4; ++p)
      EXPECT_TRUE(sameSamples(r.out[p], expected[p], W, H)) << slots << " sigma " << c.sigma[p] << " phase " << p;
  }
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
          EXPECT_EQ(motion2xKernel_8uP3(f.data(), 3, outs[i][0], outs[i][1], outs[i][2], outs[i][3], src.sigma,
                                        src.estimateWeight, 4, 1),
                    1);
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
