// The five-field averaging deinterlace kernels and their pair routines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "engines/candidates/candidate_test_support.h"
#include "engines/estimates/phase_images.h"
#include "engines/rgbdi/di5_average_kernel.h"
#include "engines/rgbdi/line_pairs.h"
#include "image/smoothing/wzgauss11.h"

namespace {

using cand::fillWith;
using cand::px;

constexpr int kBx = kDi5AverageBorderX, kBy = kDi5AverageBorderY;
constexpr int kSentinel = 0x5A;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Five fields from a progressive picture V(t, plane, X, R): the field at
// time t holds frame rows 2y (t even) or 2y + 1 (t odd); the centre's
// missing line y is frame row 2y + 1.
template <class T>
struct AverageRun {
  std::vector<PlanarImage<T>> f = std::vector<PlanarImage<T>>(5);  // centre, prev1, prev2, next1, next2
  PlanarImage<T> own, missing;
  float sigmaOwn = 6.0f, sigmaMissing = 6.0f, centreWeight = 1.0f, estimateWeight = 0.05f;
  int show = 0;

  AverageRun(int w, int h, const std::function<int(int, int, int, int)>& v) {
    static constexpr int kTime[5] = {0, -1, -2, 1, 2};
    for (int i = 0; i < 5; ++i) {
      f[i].allocate(w, h);
      for (int p = 0; p < 3; ++p)
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) px(f[i], p, x, y) = T(v(kTime[i], p, x, 2 * y + (kTime[i] & 1)));
    }
    for (PlanarImage<T>* o : {&own, &missing}) {
      o->allocate(w, h);
      fillWith(*o, kSentinel);
    }
  }
  int operator()() {
    return di5AverageKernel<T>(f[0], f[1], f[2], f[3], f[4], own, missing, show, sigmaOwn, sigmaMissing,
                               centreWeight, estimateWeight);
  }
  const PlanarImage<T>& centre() const { return f[0]; }
};

int noise(int t, int p, int x, int r) {
  uint32_t h = uint32_t(t + 5) * 73856093u ^ uint32_t(p) * 19349663u ^ uint32_t(x) * 83492791u ^ uint32_t(r) * 2654435761u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return int((h ^ (h >> 15)) & 0xFF);
}

template <class T>
bool samePlanes(const PlanarImage<T>& a, const PlanarImage<T>& b, int p0 = 0, int p1 = 2) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int p = p0; p <= p1; ++p)
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x)
        if (px(a, p, x, y) != px(b, p, x, y)) return false;
  return true;
}

template <class T>
PlanarImage<T> interpolation(const PlanarImage<T>& c) {
  PlanarImage<T> m(c.width, c.height);
  fillWith(m, kSentinel);
  EXPECT_EQ(makePhaseImage<PlanarImage<T>>(c, m, 0, 1), 1);
  return m;
}

bool inRegion(int x, int y, int w, int h) { return x >= kBx && x < w - kBx && y >= kBy && y < h - kBy; }

// ---- pair routines against their per-pixel definition -------------------------------

template <class T>
void checkPairs(int lo, int hi) {
  const int w = 40, h = 30;
  std::mt19937 rng(17);
  PlanarImage<T> fc(w, h), p(w, h), q(w, h);
  Image<T> ref(w, h), bp(w, h), bq(w, h);
  for (PlanarImage<T>* i : {&fc, &p, &q}) cand::randomize(*i, rng, lo, hi);
  for (Image<T>* i : {&ref, &bp, &bq}) cand::randomize(*i, rng, lo, hi);
  using U = std::make_unsigned_t<T>;
  const int maxCost = sizeof(T) == 1 ? 255 : 32767;
  auto absU = [](T a, T b) { return std::abs(int(U(a)) - int(U(b))); };
  auto half = [](int s) { return int(std::nearbyint(s / 2.0)); };  // ties to even
  const struct {
    int dx, dyP, dyQ;
  } cases[] = {{0, 0, 0}, {3, -1, 2}, {-5, 2, -1}, {7, -3, 3}, {-8, 4, -4}};
  for (auto c : cases) {
    const Size s{w - 20, h - 12};
    Image<T> cost(s.width, s.height), diff(s.width, s.height), cost2(s.width, s.height);
    PlanarImage<T> pair(s.width, s.height), pair2(s.width, s.height);
    ownLinePair<T>(fc, p, q, 10, 6, c.dx, c.dyP, c.dyQ, cost, pair);
    missingLinePair<T>(p, q, ref, bp, bq, 10, 6, c.dx, c.dyP, c.dyQ, diff, cost2, pair2);
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        const int cx = 10 + x, cy = 6 + y, px_ = cx - c.dx, py = cy + c.dyP, qx = cx + c.dx, qy = cy + c.dyQ;
        const int own = std::min(maxCost, half(absU(px(q, 0, qx, qy), px(fc, 0, cx, cy)) +
                                               absU(px(p, 0, px_, py), px(fc, 0, cx, cy))));
        ASSERT_EQ(int(cost.at(x, y)), own) << c.dx << " " << x << ", " << y;
        const int mc = std::min(maxCost, absU(bq.at(qx, qy), ref.at(cx, cy)) + absU(bp.at(px_, py), ref.at(cx, cy)));
        ASSERT_EQ(int(cost2.at(x, y)), mc);
        ASSERT_EQ(int(diff.at(x, y)), std::min(maxCost, absU(px(q, 0, qx, qy), px(p, 0, px_, py))));
        for (int k = 0; k < 3; ++k) {
          const int m = half(int(px(q, k, qx, qy)) + int(px(p, k, px_, py)));
          ASSERT_EQ(int(px(pair, k, x, y)), m);
          ASSERT_EQ(int(px(pair2, k, x, y)), m);
        }
      }
  }
}

TEST(LinePairs, MatchTheirDefinition8u) { checkPairs<uint8_t>(0, 255); }
TEST(LinePairs, MatchTheirDefinition16s) { checkPairs<int16_t>(0, 32767); }
// Samples outside 0..32767 are compared as unsigned; costs stay in range.
TEST(LinePairs, MatchTheirDefinition16sOutOfRange) { checkPairs<int16_t>(-32768, 32767); }

// ---- weights ---------------------------------------------------------------------------

TEST(Di5AverageWeights, EightBitTableAndItsLimit) {
  std::vector<float> t(256);
  di5AverageWeights<uint8_t>(6.0f, t.data());
  for (int j = 0; j < 256; ++j) ASSERT_EQ(t[j], std::trunc(255.0 * std::exp(-(j / 6.0) * (j / 6.0)))) << j;
  for (float s : {0.0f, -0.0f, kNaN}) {
    di5AverageWeights<uint8_t>(s, t.data());
    ASSERT_EQ(t[0], 255.0f);
    for (int j = 1; j < 256; ++j) ASSERT_EQ(t[j], 0.0f) << s << " " << j;
  }
}

TEST(Di5AverageWeights, SixteenBitKnots) {
  std::vector<float> t(32768);
  // sigma 1: the levels 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 5, 255; a cost
  // takes the last knot at its level.
  di5AverageWeights<int16_t>(1.0f, t.data());
  const struct {
    int cost;
    float weight;
  } one[] = {{0, 25519}, {1, 1532}, {2, 207}, {3, 4}, {4, 2}, {5, 0}, {254, 0}, {255, 0}, {32767, 0}};
  for (auto c : one) EXPECT_EQ(t[c.cost], c.weight) << c.cost;
  // sigma 128: the levels are the knots themselves.
  di5AverageWeights<int16_t>(128.0f, t.data());
  const struct {
    int cost;
    float weight;
  } wide[] = {{0, 32767}, {10, 32383}, {19, 32038}, {128, 12054}, {200, 2974}, {640, 0}, {32766, 0}, {32767, 0}};
  for (auto c : wide) EXPECT_EQ(t[c.cost], c.weight) << c.cost;
  for (float s : {0.0f, -3.0f, kNaN}) {
    di5AverageWeights<int16_t>(s, t.data());
    for (int j = 0; j < 32768; j += 97) ASSERT_EQ(t[j], 0.0f) << s;
  }
}

// ---- the global shift -------------------------------------------------------------------

// A smooth seeded texture.
int texture(int x, int y, int seed) {
  return int(128 + 50 * std::sin(0.31 * x + 0.7 * seed) * std::cos(0.23 * y + seed) + 30 * std::sin(0.17 * (x + y)));
}

// The shift by its definition: G(M) against prev1 at -d and next1 at +d,
// G(Fc) against prev2 at -2d and next2 at +2d, each an L1 norm over the
// search window of the sample type; the odd coarse grid row by row, then the
// diagonals of its best, each taken only when strictly better.
template <class T>
Point shiftByDefinition(const Image<T>& fc, const Image<T>& m, const Image<T>& prev1, const Image<T>& prev2,
                        const Image<T>& next1, const Image<T>& next2) {
  const int w = fc.width, h = fc.height, ox = sizeof(T) == 1 ? 14 : 10, oy = sizeof(T) == 1 ? 8 : 6;
  const auto l1 = [&](const Image<T>& a, const Image<T>& b, int dx, int dy) {
    double sum = 0;
    for (int y = oy; y < h - oy; ++y)
      for (int x = ox; x < w - ox; ++x) sum += std::abs(int(a.at(x, y)) - int(b.at(x + dx, y + dy)));
    return sum;
  };
  const auto score = [&](int dx, int dy) {
    return l1(m, prev1, -dx, -dy) + l1(m, next1, dx, dy) + l1(fc, prev2, -2 * dx, -2 * dy) +
           l1(fc, next2, 2 * dx, 2 * dy);
  };
  double best = 1e50;
  Point s{0, 0};
  for (int dy : {-1, 1})
    for (int dx : {-3, -1, 1, 3})
      if (const double c = score(dx, dy); c < best) best = c, s = {dx, dy};
  const Point coarse = s;
  for (int dy : {coarse.y - 1, coarse.y + 1})
    for (int dx : {coarse.x - 1, coarse.x + 1})
      if (const double c = score(dx, dy); c < best) best = c, s = {dx, dy};
  return s;
}

TEST(Di5AverageShift, FindsTheMotionOfEqualParityAndKeepsTheFirstOfEqualCosts) {
  const int w = 90, h = 60;
  auto make = [&](int dx, int dy, int k, int seed) {
    Image<uint8_t> img(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) img.at(x, y) = uint8_t(texture(x + k * dx, y + k * dy, seed));
    return img;
  };
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -4; dx <= 4; ++dx) {
      // G(M) against prev1 moved by -d and next1 by +d; G(Fc) against prev2
      // and next2 moved by -2d, +2d.
      const Image<uint8_t> m = make(dx, dy, 0, 1), p1 = make(dx, dy, 1, 1), n1 = make(dx, dy, -1, 1);
      const Image<uint8_t> fc = make(dx, dy, 0, 2), p2 = make(dx, dy, 2, 2), n2 = make(dx, dy, -2, 2);
      const Point s = di5AverageShift<uint8_t>(fc, m, p1, p2, n1, n2);
      EXPECT_EQ((s.x + s.y) & 1, 0) << dx << ", " << dy;
      EXPECT_LE(std::abs(s.x), 4);
      EXPECT_LE(std::abs(s.y), 2);
      // Every shift of one parity is a coarse point or a diagonal neighbour
      // of the nearest one.
      if (((dx + dy) & 1) == 0) {
        EXPECT_EQ(s.x, dx) << dx << ", " << dy;
        EXPECT_EQ(s.y, dy) << dx << ", " << dy;
      }
    }
  // All costs equal: the first coarse point stays.
  Image<uint8_t> flat(w, h);
  fillWith(flat, 77);
  const Point s = di5AverageShift<uint8_t>(flat, flat, flat, flat, flat, flat);
  EXPECT_EQ(s.x, -3);
  EXPECT_EQ(s.y, -1);
}

// Six images of independent noise: every shift has a score of its own, so
// the result pins the four terms, the search window of each sample type and
// the scan order.
template <class T>
void checkShiftOnNoise(int top) {
  std::mt19937 rng(sizeof(T) * 7);
  for (int trial = 0; trial < 16; ++trial) {
    std::vector<Image<T>> g(6);  // fc, m, prev1, prev2, next1, next2
    for (Image<T>& i : g) {
      i.allocate(60, 40);
      cand::randomize(i, rng, 0, top);
    }
    const Point want = shiftByDefinition<T>(g[0], g[1], g[2], g[3], g[4], g[5]);
    const Point got = di5AverageShift<T>(g[0], g[1], g[2], g[3], g[4], g[5]);
    EXPECT_EQ(got.x, want.x) << trial;
    EXPECT_EQ(got.y, want.y) << trial;
  }
}
TEST(Di5AverageShift, FollowsTheSearchRuleOnNoise8u) { checkShiftOnNoise<uint8_t>(255); }
TEST(Di5AverageShift, FollowsTheSearchRuleOnNoise16s) { checkShiftOnNoise<int16_t>(32767); }

// ---- the kernels ----------------------------------------------------------------------------

TEST(Di5AverageKernel, SmallestSizesAndRefusals) {
  const struct {
    int w, h, result;
  } cases[] = {{42, 30, 1}, {41, 30, 0}, {42, 29, 0}, {41, 29, 0}};
  for (auto c : cases) {
    AverageRun<uint8_t> r(c.w, c.h, noise);
    r.own.allocate(10, 10);  // an output of another size is made the centre's
    EXPECT_EQ(r(), c.result) << c.w << "x" << c.h;
    ASSERT_EQ(r.own.width, c.w);
    ASSERT_EQ(r.own.height, c.h);
    for (int p = 0; p < 3; ++p)
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
          if (c.result == 0 || !inRegion(x, y, c.w, c.h)) {
            ASSERT_EQ(px(r.own, p, x, y), px(r.centre(), p, x, y)) << c.w << "x" << c.h;
          }
    if (c.result == 0) {
      EXPECT_TRUE(samePlanes(r.missing, r.centre()));
    }
  }
  // A neighbour of another size is refused the same way.
  AverageRun<int16_t> r(60, 40, noise);
  r.f[4].allocate(60, 39);
  EXPECT_EQ(r(), 0);
  EXPECT_TRUE(samePlanes(r.missing, r.centre()));
}

// The spatial-only exit compares in double precision: 0.6f lies above 0.6.
TEST(Di5AverageKernel, SpatialOnlyBelowSixTenths) {
  const float below = std::nextafter(0.6f, 0.0f);
  const struct {
    float own, missing;
    bool spatialOnly;
  } cases[] = {{below, below, true}, {0.6f, below, false}, {below, 0.6f, false}, {0.0f, 0.0f, true}};
  for (auto c : cases) {
    // Uniform fields: every pair matches, so a pass that runs shows a
    // saturated confidence in plane 2.
    AverageRun<uint8_t> r(60, 40, [](int, int p, int, int) { return 90 + 10 * p; });
    r.sigmaOwn = c.own;
    r.sigmaMissing = c.missing;
    r.show = 1;
    ASSERT_EQ(r(), 1);
    const PlanarImage<uint8_t> m = interpolation(r.centre());
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) {
        const bool k = !c.spatialOnly && inRegion(x, y, 60, 40);
        ASSERT_EQ(px(r.missing, 0, x, y), px(m, 0, x, y));
        ASSERT_EQ(px(r.missing, 2, x, y), k ? 255 : px(m, 2, x, y)) << c.own << " " << c.missing;
        ASSERT_EQ(px(r.own, 2, x, y), k ? 255 : 110);
      }
  }
}

// Own lines are filtered from sigmaOwn = 0.9f on: a centre of 128 between
// neighbours of 127 moves towards them; just below, the centre stays.
TEST(Di5AverageKernel, OwnLinesFromNineTenths) {
  for (float sigma : {0.9f, std::nextafter(0.9f, 0.0f)}) {
    AverageRun<uint8_t> r(60, 40, [](int t, int, int, int) { return t == 0 ? 128 : 127; });
    r.sigmaOwn = sigma;
    r.sigmaMissing = 0.6f;
    ASSERT_EQ(r(), 1);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x)
        for (int p = 0; p < 3; ++p)
          ASSERT_EQ(px(r.own, p, x, y), sigma >= 0.9f && inRegion(x, y, 60, 40) ? 127 : 128) << sigma;
  }
}

// Pairs weigh nothing (a neighbour far off, narrow weights), and the self
// weights of 0 and below still weigh 1e-5: the outputs are the estimate and
// the centre, and the confidence is 42 or 43.
TEST(Di5AverageKernel, NonPositiveSelfWeightsStillWeigh) {
  for (float selfWeight : {0.0f, -1.0f, kNaN}) {
    AverageRun<uint8_t> r(60, 40, [](int t, int p, int x, int y) { return t == 0 ? noise(0, p, x, y) / 4 + 100 : 0; });
    r.centreWeight = r.estimateWeight = selfWeight;
    r.sigmaOwn = 0.9f;
    r.sigmaMissing = 0.6f;
    r.show = 1;
    ASSERT_EQ(r(), 1);
    const PlanarImage<uint8_t> m = interpolation(r.centre());
    EXPECT_TRUE(samePlanes(r.missing, m, 0, 1));
    EXPECT_TRUE(samePlanes(r.own, r.centre(), 0, 1));
    for (int y = kBy; y < 40 - kBy; ++y)
      for (int x = kBx; x < 60 - kBx; ++x) {
        const int k = px(r.missing, 2, x, y);
        ASSERT_TRUE(k == 42 || k == 43) << k;
        ASSERT_EQ(px(r.own, 2, x, y), k);
      }
  }
}

// A sigma of 0 or NaN weighs only exact matches instead of making NaN
// weights: uniform fields come back unchanged.
TEST(Di5AverageKernel, ZeroOrNaNSigmaWeighsExactMatches) {
  for (float sigma : {0.0f, kNaN}) {
    AverageRun<uint8_t> r(60, 40, [](int, int p, int, int) { return 50 + 60 * p; });
    r.sigmaMissing = sigma;
    r.sigmaOwn = sigma == 0.0f ? 1.0f : sigma;  // 0 for both would take the spatial-only exit
    r.estimateWeight = 0.0f;
    r.centreWeight = 0.0f;
    ASSERT_EQ(r(), 1);
    for (int p = 0; p < 3; ++p)
      for (int y = 3; y < 37; ++y)
        for (int x = 3; x < 57; ++x) ASSERT_EQ(px(r.missing, p, x, y), 50 + 60 * p) << sigma;
    EXPECT_TRUE(samePlanes(r.own, r.centre()));
  }
}

TEST(Di5AverageKernel, ConfidenceViewTouchesPlane2OfTheRegionOnly) {
  AverageRun<uint8_t> plain(64, 44, noise), shown(64, 44, noise);
  shown.show = 1;
  for (auto* r : {&plain, &shown}) r->sigmaOwn = r->sigmaMissing = 20.0f;
  ASSERT_EQ(plain(), 1);
  ASSERT_EQ(shown(), 1);
  EXPECT_TRUE(samePlanes(plain.missing, shown.missing, 0, 1));
  EXPECT_TRUE(samePlanes(plain.own, shown.own, 0, 1));
  for (int y = 0; y < 44; ++y)
    for (int x = 0; x < 64; ++x)
      if (inRegion(x, y, 64, 44)) {
        ASSERT_EQ(px(shown.own, 2, x, y), px(shown.missing, 2, x, y));
      } else {
        ASSERT_EQ(px(shown.own, 2, x, y), px(plain.own, 2, x, y));
        ASSERT_EQ(px(shown.missing, 2, x, y), px(plain.missing, 2, x, y));
      }
}

// Outside the work region the own lines are the centre and the missing
// lines the interpolation, with the caller's rim.
template <class T>
void checkBorders(const std::function<int(int, int, int, int)>& v) {
  AverageRun<T> r(64, 44, v);
  r.sigmaOwn = r.sigmaMissing = 20.0f * (sizeof(T) == 1 ? 1 : 128);
  ASSERT_EQ(r(), 1);
  const PlanarImage<T> m = interpolation(r.centre());
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < 44; ++y)
      for (int x = 0; x < 64; ++x)
        if (!inRegion(x, y, 64, 44)) {
          ASSERT_EQ(px(r.own, p, x, y), px(r.centre(), p, x, y));
          ASSERT_EQ(px(r.missing, p, x, y), px(m, p, x, y));
        }
}
TEST(Di5AverageKernel, BordersKeepTheCentreAndTheEstimate8u) { checkBorders<uint8_t>(noise); }
TEST(Di5AverageKernel, BordersKeepTheCentreAndTheEstimate16s) {
  checkBorders<int16_t>([](int t, int p, int x, int r) { return noise(t, p, x, r) * 128; });
}

// Every pair lies point-symmetrically about its pixel in space and time, so
// linear ramps in X, frame row and time (even slopes per field row) come
// back exactly, whatever shift and weights the kernel picks.
template <class T>
void checkRamps(int scale) {
  const struct {
    int a, b, v;  // per column, per frame row, per field period
  } ramps[] = {{1, 1, 0}, {0, 1, 2}, {1, 0, -3}, {-1, 1, 1}};
  for (auto g : ramps) {
    auto ramp = [&](int t, int p, int x, int r) { return scale * (80 + p * 10 + g.a * x + g.b * r + g.v * t); };
    AverageRun<T> r(64, 44, ramp);
    r.sigmaOwn = r.sigmaMissing = 8.0f * float(scale);
    ASSERT_EQ(r(), 1);
    for (int p = 0; p < 3; ++p)
      for (int y = 3; y < 41; ++y)
        for (int x = 3; x < 61; ++x) {
          ASSERT_EQ(int(px(r.missing, p, x, y)), ramp(0, p, x, 2 * y + 1)) << g.a << g.b << g.v << " " << x << ", " << y;
          ASSERT_EQ(int(px(r.own, p, x, y)), ramp(0, p, x, 2 * y));
        }
  }
}
TEST(Di5AverageKernel, RampsComeBackExactly8u) { checkRamps<uint8_t>(1); }
TEST(Di5AverageKernel, RampsComeBackExactly16s) { checkRamps<int16_t>(100); }

// ---- the kernels against their per-pixel definition ---------------------------------------

// The kernel one pixel at a time: the interpolation, the 9-tap blur, the
// median and the 16-bit weight curve from the library (tested on their own),
// the shift search, the tables of pairs, the line activity, the costs and
// the float sums written from the definition.
template <class T>
void referenceAverage(const AverageRun<T>& r, PlanarImage<T>& own, PlanarImage<T>& missing) {
  const bool is8 = sizeof(T) == 1;
  const int top = is8 ? 255 : 32767;
  const float full = float(top);
  const PlanarImage<T>& fc = r.centre();
  const int w = fc.width, h = fc.height, W = w - 40, H = h - 28;
  // f: centre, prev1, prev2, next1, next2.
  const auto F = [&](int i) -> const PlanarImage<T>& { return r.f[i]; };
  const auto self = [&](float weight) {
    const float v = full * weight;
    return v > 1e-5f ? v : 1e-5f;
  };
  const float cOwn = self(r.centreWeight), cSp = self(r.estimateWeight);
  missing = interpolation(fc);
  own.allocate(w, h);
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px(own, p, x, y) = px(fc, p, x, y);

  // Blurred lumas of the centre, M, prev1, prev2, next1, next2.
  std::vector<Image<T>> G(6);
  const PlanarImage<T>* lumas[6] = {&fc, &missing, &F(1), &F(2), &F(3), &F(4)};
  for (int i = 0; i < 6; ++i) {
    G[i].allocate(w, h);
    Image<T> tmp(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) G[i].at(x, y) = px(*lumas[i], 0, x, y);
    EXPECT_EQ(gauss9_tmp<T>(G[i], 2.5f, 2.5f, tmp), 1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) G[i].at(x, y) = std::max<T>(G[i].at(x, y), 0);
  }
  const Point shift = shiftByDefinition<T>(G[0], G[1], G[2], G[3], G[4], G[5]);
  const int bx = shift.x, by = shift.y;

  // Weights: the byte table, or the 16-bit curve.
  const auto table = [&](float sigma) {
    std::vector<float> t(is8 ? 256 : 32768);
    if (is8)
      for (int j = 0; j < 256; ++j) t[j] = float(int(255.0 * std::exp(-(j / double(sigma)) * (j / double(sigma)))));
    else
      di5AverageWeights<T>(sigma, t.data());
    return t;
  };
  const auto half = [](int s) { return int(std::nearbyint(s / 2.0)); };
  struct Rule {
    int P, Q, k, dyPa, dyPb, dyQa, dyQb;  // fields, distance, dyP = dyPa by + dyPb, dyQ likewise
  };
  // A pass: sums from the estimate E at weight c0, then every pair of the
  // rules for v = -3..3, its total cost from `total`, into out's region.
  const auto pass = [&](const PlanarImage<T>& E, float c0, const std::vector<Rule>& rules, float sigma,
                        const std::function<void(Image<T>&, const Rule&, int, int, int)>& total,
                        PlanarImage<T>& out, std::vector<float>* sums) {
    const std::vector<float> wt = table(sigma);
    std::vector<float> acc(size_t(3) * W * H), S(size_t(W) * H, c0);
    for (int p = 0; p < 3; ++p)
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) acc[(size_t(p) * H + y) * W + x] = float(px(E, p, 20 + x, 14 + y)) * c0;
    for (int v = -3; v <= 3; ++v)
      for (const Rule& q : rules) {
        const int dx = q.k * (bx + v), dyP = q.dyPa * by + q.dyPb, dyQ = q.dyQa * by + q.dyQb;
        Image<T> cost(W, H), pair[3] = {Image<T>(W, H), Image<T>(W, H), Image<T>(W, H)};
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < W; ++x)
            for (int p = 0; p < 3; ++p)
              pair[p].at(x, y) = T(half(px(F(q.P), p, 20 + x - dx, 14 + y + dyP) + px(F(q.Q), p, 20 + x + dx, 14 + y + dyQ)));
        total(cost, q, dx, dyP, dyQ);
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < W; ++x) {
            const float weight = wt[cost.at(x, y)];
            S[size_t(y) * W + x] += weight;
            for (int p = 0; p < 3; ++p) acc[(size_t(p) * H + y) * W + x] += weight * float(pair[p].at(x, y));
          }
      }
    for (int p = 0; p < 3; ++p)
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          const float m = std::nearbyint(acc[(size_t(p) * H + y) * W + x] * (1.0f / S[size_t(y) * W + x]));
          px(out, p, 20 + x, 14 + y) = T(std::clamp(m, -32768.0f, float(top)));
        }
    if (sums) *sums = S;
  };
  const auto median = [&](Image<T>& img) {
    Image<T> tmp(img.width, img.height);
    if constexpr (std::is_same_v<T, uint8_t>)
      EXPECT_EQ(medianSep5x5_8u(img, tmp), 1);
    else
      EXPECT_EQ(medianSep5x5RowFirst_16s(img, tmp), 1);
  };

  // Missing lines: the line activity D, then the difference less D through
  // the median, plus the blurred cost against G(M). D reads 16-bit samples
  // as unsigned: an interpolation that overshoots below 0 is far from every
  // line.
  Image<T> D(W, H);
  const auto u = [](T v) { return int(std::make_unsigned_t<T>(v)); };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int m = u(px(missing, 0, 20 + x, 14 + y));
      const int s = std::abs(u(px(fc, 0, 20 + x, 14 + y)) - m) + std::abs(u(px(fc, 0, 20 + x, 15 + y)) - m);
      D.at(x, y) = T(std::min(int(std::nearbyint(s / 16.0)), is8 ? 6 : 768));
    }
  const std::vector<Rule> missingRules = {{1, 3, 1, -1, 1, 1, -1}, {2, 4, 2, -2, 1, 2, 0}, {1, 3, 1, -1, 0, 1, 0},
                                          {2, 4, 2, -2, 0, 2, 1},  {1, 3, 1, -1, -1, 1, 1}};
  std::vector<float> S;
  pass(missing, cSp, missingRules, r.sigmaMissing,
       [&](Image<T>& cost, const Rule& q, int dx, int dyP, int dyQ) {
         Image<T> e(W, H);
         for (int y = 0; y < H; ++y)
           for (int x = 0; x < W; ++x) {
             const int X = 20 + x, Y = 14 + y;
             const int d = std::abs(px(F(q.Q), 0, X + dx, Y + dyQ) - px(F(q.P), 0, X - dx, Y + dyP));
             e.at(x, y) = T(std::max(std::min(d, top) - int(D.at(x, y)), 0));
             const int g = G[1].at(X, Y);
             cost.at(x, y) = T(std::min(
                 std::abs(G[q.Q + 1].at(X + dx, Y + dyQ) - g) + std::abs(G[q.P + 1].at(X - dx, Y + dyP) - g), top));
           }
         median(e);
         for (int y = 0; y < H; ++y)
           for (int x = 0; x < W; ++x) cost.at(x, y) = T(std::min(int(e.at(x, y)) + int(cost.at(x, y)), top));
       },
       missing, &S);
  Image<T> K(W, H);
  const float factor = full / (6.0f * cSp);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      K.at(x, y) = T(std::clamp(std::nearbyint(S[size_t(y) * W + x] * factor), is8 ? 0.0f : -32768.0f, full));

  // Own lines from sigma 0.9 on: the median of the half cost against the
  // centre.
  if (!(r.sigmaOwn < 0.9f)) {
    const std::vector<Rule> ownRules = {{1, 3, 1, -1, 0, 1, -1}, {2, 4, 2, -2, 0, 2, 0}, {1, 3, 1, -1, -1, 1, 0}};
    pass(fc, cOwn, ownRules, r.sigmaOwn,
         [&](Image<T>& cost, const Rule& q, int dx, int dyP, int dyQ) {
           for (int y = 0; y < H; ++y)
             for (int x = 0; x < W; ++x) {
               const int X = 20 + x, Y = 14 + y, c = px(fc, 0, X, Y);
               cost.at(x, y) = T(std::min(
                   half(std::abs(px(F(q.Q), 0, X + dx, Y + dyQ) - c) + std::abs(px(F(q.P), 0, X - dx, Y + dyP) - c)),
                   top));
             }
           median(cost);
         },
         own, nullptr);
  }
  if (r.show != 0)
    for (PlanarImage<T>* o : {&missing, &own})
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) px(*o, 2, 20 + x, 14 + y) = K.at(x, y);
}

template <class T>
void checkDefinition(int scale) {
  // A texture moving by (2, 1) frame samples a field period with noise of
  // its own in every field; the settings differ per case, with the
  // confidence view, own lines below 0.9 and NaN self weights among them.
  // Strong noise makes lines so unlike the interpolation that the line
  // activity reaches its limit; noise alone, without the texture, gives
  // every shift a score of its own, so the shift search shows.
  struct Case {
    float sigmaOwn, sigmaMissing, centreWeight, estimateWeight;
    int show, noise;
    bool textured = true;
  } cases[] = {{6.0f, 8.0f, 1.0f, 0.05f, 0, 13},
               {0.9f, 20.0f, 0.3f, 0.5f, 1, 13},
               {12.0f, 0.6f, kNaN, 2.0f, 0, 13},
               {0.5f, 5.0f, 1.0f, kNaN, 1, 13},
               {30.0f, 60.0f, 1.0f, 0.05f, 0, 150},
               {60.0f, 90.0f, 1.0f, 0.05f, 0, 256, false}};
  for (const Case& c : cases) {
    AverageRun<T> r(80, 60, [&](int t, int p, int x, int row) {
      const int base = c.textured ? texture(x - 2 * t, row - t, p) / 2 + 40 : 0;
      return scale * std::min(255, base + noise(t, p, x, row) % c.noise);
    });
    r.sigmaOwn = c.sigmaOwn * float(scale);
    r.sigmaMissing = c.sigmaMissing * float(scale);
    r.centreWeight = c.centreWeight;
    r.estimateWeight = c.estimateWeight;
    r.show = c.show;
    PlanarImage<T> own, missing;
    referenceAverage(r, own, missing);
    ASSERT_EQ(r(), 1);
    for (int p = 0; p < 3; ++p)
      for (int y = 3; y < 57; ++y)
        for (int x = 3; x < 77; ++x) {
          ASSERT_EQ(int(px(r.missing, p, x, y)), int(px(missing, p, x, y)))
              << "missing, sigma " << c.sigmaMissing << " plane " << p << " at " << x << ", " << y;
          ASSERT_EQ(int(px(r.own, p, x, y)), int(px(own, p, x, y)))
              << "own, sigma " << c.sigmaOwn << " plane " << p << " at " << x << ", " << y;
        }
  }
}
TEST(Di5AverageKernel, MatchesThePerPixelDefinition8u) { checkDefinition<uint8_t>(1); }
TEST(Di5AverageKernel, MatchesThePerPixelDefinition16s) { checkDefinition<int16_t>(128); }

}  // namespace
