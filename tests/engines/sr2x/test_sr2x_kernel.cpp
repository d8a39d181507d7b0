// The 2x luma kernels: argument checks and fallbacks, the unrefined paths,
// the in-place prefilter, exact results on uniform frames (against a scalar
// model of the candidate lists and the fusion), exact enlargement of linear
// ramps, the written regions, and reads that stay inside the frames.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engines/candidates/candidate_lists.h"
#include "engines/candidates/cost_maps.h"
#include "engines/estimates/pair_refine.h"
#include "engines/sr2x/sr2x_pair_rows.h"
#include "engines/candidates/weight_curve.h"
#include "sr2x_reference.h"
#include "sr2x_test_support.h"
#include "vpp/core.h"
#include "vpp/cpu.h"

namespace {

using namespace sr2xtest;

template <class T>
class Sr2xKernel : public ::testing::Test {};
using SampleTypes = ::testing::Types<uint8_t, int16_t>;
TYPED_TEST_SUITE(Sr2xKernel, SampleTypes);

constexpr int kB = kSr2xBorder;

// Runs the kernel on a sequence into four outputs.
template <class T>
struct KernelRun {
  Image<T> out[4];
  int result = -1;
  int operator()(Image<T> frames[], int centre, const Params& p) {
    result = sr2xKernel<T>(frames, centre, out[0], out[1], out[2], out[3], p);
    return result;
  }
};

// Seeded noise over the whole byte range.
int picture8(int k, int x, int y) {
  uint32_t h = uint32_t(k) * 73856093u ^ uint32_t(x) * 19349663u ^ uint32_t(y) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return int((h ^ (h >> 15)) & 255u);
}

// A smooth, textured picture (no two neighbours equal far apart).
int texture(int x, int y) {
  return 40 + int(std::lround(30 * std::sin(0.37 * x + 0.11 * y) + 20 * std::cos(0.23 * y - 0.05 * x * x / 10.0)));
}

template <class T>
int scaled(int v8) {
  return std::is_same_v<T, uint8_t> ? v8 : v8 * 128;
}

// ---- argument checks ---------------------------------------------------------------

struct RejectCase {
  const char* name;
  int width, height, centre;
  int counts[2];
  bool oddFrameSize;
  int result;
};

const RejectCase kRejectCases[] = {
    {"centre 2 (five frames)", 64, 64, 2, {3, 3}, false, 0},
    {"tile 53 wide", 53, 64, 3, {3, 3}, false, 0},
    {"tile 53 high", 64, 53, 3, {3, 3}, false, 0},
    {"counts 0, 5", 64, 64, 3, {0, 5}, false, 0},
    {"counts 5, 0", 64, 64, 3, {5, 0}, false, 0},
    {"counts 6, 7", 64, 64, 3, {6, 7}, false, 0},
    {"counts at the int limit", 64, 64, 3, {std::numeric_limits<int>::max(), 1}, false, 0},
    {"a neighbour of another size", 64, 64, 3, {3, 3}, true, 0},
    {"54 x 54 (window 2 x 2)", 54, 54, 3, {3, 3}, false, 1},
    {"counts 1, 11", 64, 64, 3, {1, 11}, false, 1},
};

TYPED_TEST(Sr2xKernel, RejectedArgumentsCopyTheCentreIntoEveryOutput) {
  using T = TypeParam;
  for (const RejectCase& c : kRejectCases) {
    SCOPED_TRACE(c.name);
    Sequence<T> s(c.width, c.height, [](int k, int x, int y) { return scaled<T>(texture(x + 3 * k, y)); });
    if (c.oddFrameSize) s.frames[5].allocate(c.width, c.height - 2);
    Image<T> centre;
    copyInto(s.frames[c.centre], centre);
    Params p;
    p.counts[0] = c.counts[0], p.counts[1] = c.counts[1];
    KernelRun<T> run;  // outputs start empty: the fallback gives them the centre's size
    ASSERT_EQ(run(s.frames, c.centre, p.scaled<T>()), c.result);
    if (c.result != 0) continue;
    for (int q = 0; q < 4; ++q) {
      ASSERT_EQ(run.out[q].width, c.width);
      ASSERT_EQ(run.out[q].height, c.height);
      EXPECT_EQ(firstDifference(run.out[q], centre, 0, 0, c.width, c.height), "") << "phase " << q;
    }
  }
}

TYPED_TEST(Sr2xKernel, NegativeCentreNamesNoFrameAndWritesNothing) {
  using T = TypeParam;
  Sequence<T> s(64, 64, [](int, int x, int y) { return x + y; });
  KernelRun<T> run;
  EXPECT_EQ(run(s.frames, -1, Params{}.scaled<T>()), 0);
  for (const Image<T>& o : run.out) EXPECT_TRUE(o.empty());
}

// ---- unrefined paths ------------------------------------------------------------------

TYPED_TEST(Sr2xKernel, ThresholdsBelowTheGateGiveThePlainEstimatesOfTheUnsharpenedCentre) {
  using T = TypeParam;
  const int W = 80, H = 70;
  Sequence<T> s(W, H, [](int k, int x, int y) { return scaled<T>(texture(x + k, y - k)); });
  Sequence<T> original(W, H, [](int k, int x, int y) { return scaled<T>(texture(x + k, y - k)); });
  Params p;
  p.thresholds(0.5f, 0.5f, 0.5f, std::nextafter(0.51f, 0.0f));
  p.sharpness = 2.0f;  // the prefilter does not run on this path
  KernelRun<T> run;
  const int sentinel = Kind<T>::kMax;
  for (Image<T>& o : run.out) fill(o, W, H, sentinel);
  ASSERT_EQ(run(s.frames, 3, p), 1);
  EXPECT_EQ(firstDifference(run.out[0], original.frames[3], 0, 0, W, H), "");
  for (int q = 1; q < 4; ++q) {
    SCOPED_TRACE(q);
    Image<T> estimate;
    fill(estimate, W, H, sentinel);
    EXPECT_EQ(makePhaseImage(original.frames[3], estimate, q & 1, q >> 1), 1);
    // The estimate's three-sample rim is not written: the sentinel stays.
    EXPECT_EQ(firstDifference(run.out[q], estimate, 0, 0, W, H), "");
    EXPECT_EQ(firstNotEqual(run.out[q], sentinel, 0, 0, W, 3), "");
  }
  for (int k = 0; k < kFrames; ++k) EXPECT_EQ(firstDifference(s.frames[k], original.frames[k], 0, 0, W, H), "");
}

TYPED_TEST(Sr2xKernel, UnrefinedCentrePhaseIsTheSharpenedCentreAndFramesComeBackSharpened) {
  using T = TypeParam;
  const int W = 72, H = 64;
  auto gen = [](int k, int x, int y) { return scaled<T>(texture(x - k, y + 2 * k)); };
  Sequence<T> s(W, H, gen);
  Sequence<T> sharpened(W, H, gen);
  for (Image<T>& f : sharpened.frames) prefilterAsTheKernel(f, 2.0f);
  Params p = Params{}.thresholds(0.0f, 1.0f, 1.0f, 1.0f).scaled<T>();
  p.threshold[0] = 0.5f;
  p.sharpness = 2.0f;
  KernelRun<T> run;
  ASSERT_EQ(run(s.frames, 3, p), 1);
  EXPECT_EQ(firstDifference(run.out[0], sharpened.frames[3], 0, 0, W, H), "");
  for (int k = 0; k < kFrames; ++k) EXPECT_EQ(firstDifference(s.frames[k], sharpened.frames[k], 0, 0, W, H), "") << k;
  // The refined phases start from the estimates of the sharpened centre: the
  // ring between the estimate's rim and the window keeps them.
  for (int q = 1; q < 4; ++q) {
    Image<T> estimate;
    fill(estimate, W, H, 0);
    EXPECT_EQ(makePhaseImage(sharpened.frames[3], estimate, q & 1, q >> 1), 1);
    EXPECT_EQ(firstDifference(run.out[q], estimate, 3, 3, W - 3, kB), "") << q;
    EXPECT_EQ(firstDifference(run.out[q], estimate, 3, H - kB, W - 3, H - 3), "") << q;
  }
}

// ---- a scalar model of uniform frames ------------------------------------------------------
//
// When every frame is one level, every map is uniform: the estimate is the
// centre level, a spatial candidate costs 0 and is worth the centre level, a
// temporal candidate at distance d is worth mean(L[3-d], L[3+d]) and costs
// mean(mean(|c - L[3-d]|, |c - L[3+d]|), |L[3-d] - L[3+d]|), times wT/64 when
// wT exceeds 64. The model replays the sorted insertions and the fusion of one
// pixel in the kernel's order.

struct Use {
  bool spatial, temporal;
  int wT;
};

template <class T>
struct UniformModel {
  static constexpr int kFill = std::numeric_limits<T>::max();
  int cost[12], key[12], value[12];
  int window[4] = {};
  int weights[4] = {};
  bool refined[4] = {};

  static int halve(int v) { return int(vpp::scaleRound<T>(v, 1)); }
  static int mean(int a, int b) { return halve(a + b); }

  void insert(int i0, int i1, int c, int v) {
    for (int i = i1; i >= i0; --i) {
      if (!(c < cost[i])) continue;
      if (i < i1) cost[i + 1] = cost[i], key[i + 1] = key[i], value[i + 1] = value[i];
      cost[i] = key[i] = c;
      value[i] = v;
    }
  }

  float weightOf(int k, int offset, float sigma) const {
    if constexpr (std::is_same_v<T, uint8_t>) {
      const int j = k > offset ? k - offset : 0;
      if (j >= 255) return 0.0f;
      const double q = double(j) / double(sigma);
      return float(uint8_t(int64_t(255.0 * std::exp(-(q * q)))));
    } else {
      int j = std::clamp(k - offset, -32768, 32767);
      j = std::max(j, 1);
      float knots[kGaussLevels];
      gaussKnots(sigma, 131072.0f, knots);
      return WeightCurve(knots, kFusionLevels).at(float(j));
    }
  }

  UniformModel(const int L[7], const Params& p, const Use use[4], bool searched) {
    for (int i = 0; i < 12; ++i) cost[i] = key[i] = kFill, value[i] = 0;
    const int c = L[3];
    const int c0 = p.counts[0], K = p.counts[0] + p.counts[1];
    // Uniform frames score every shift alike: the search keeps its first
    // coarse shift, which is not (0, 0).
    const bool still = !searched;
    for (int q = 0; q < 4; ++q) {
      const int px = q & 1, py = q >> 1;
      refined[q] = p.threshold[q] >= 0.51f;
      window[q] = c;
      if (!refined[q]) continue;
      for (int i = 0; i < K; ++i) cost[i] = key[i] = kFill;
      if (use[q].spatial)
        for (int j = 0; j < pairOffsets[q].count; ++j) insert(0, c0 - 1, 0, c);
      if (use[q].temporal) {
        for (int d = 1; d <= 3; ++d) {
          const int a = L[3 - d], b = L[3 + d];
          int cd = mean(mean(std::abs(c - a), std::abs(c - b)), std::abs(a - b));
          if (use[q].wT > 64) cd = int(vpp::scaleRound<T>(int64_t(cd) * use[q].wT, 6));
          static const int kCounts[3][2] = {{5, 6}, {4, 4}, {4, 4}};  // integer axis, half-pixel axis
          int nx = kCounts[d - 1][px], ny = kCounts[d - 1][py];
          if (d == 3 && !still) nx = ny = 2;
          for (int n = 0; n < nx * ny; ++n) insert(c0, K - 1, cd, mean(a, b));
        }
      }
      int offset = 0;
      if (q != 0) {
        const int t1 = int(T(int64_t(p.threshold[q])));
        const int t2 = int(T(int64_t(2.0f * p.threshold[q])));
        offset = std::min(int(vpp::scaleRound<T>(0 - t1, 2)), t2);
      }
      const float w0 = std::is_same_v<T, uint8_t> ? p.estimateWeight[q] * 255.0f : p.estimateWeight[q];
      float acc = float(c) * w0, ws = w0, candidates = 0.0f;
      for (int i = 0; i < K; ++i) {
        const float w = q == 0 ? weightOf(key[i], 0, p.threshold[q]) : weightOf(key[i], offset, p.threshold[q]);
        ws += w;
        candidates += w;
        acc += w * float(value[i]);
      }
      const float scale = std::is_same_v<T, uint8_t> ? 1.0f / float(K) : 32767.0f / float(K);
      weights[q] = std::max<int>(vpp::saturate<T>(candidates * scale), 0);
      const float r = 1.0f / ws;
      window[q] = vpp::saturate<T>(acc * r);
    }
  }
};

struct UniformCase {
  const char* name;
  int levels[7];  // 8-bit units; 16-bit runs use 128 times them
  Params params;
  Use use[4];
};

Params withBalance(float b) { return Params{}.allBalance(b).thresholds(4.0f, 4.0f, 4.0f, 4.0f); }

const int kMixed[7] = {40, 90, 110, 100, 130, 90, 160};
const int kFlat[7] = {77, 77, 77, 77, 77, 77, 77};

std::vector<UniformCase> uniformCases() {
  std::vector<UniformCase> v;
  auto add = [&](const char* name, const int* L, Params p, Use u) {
    UniformCase c{name, {}, p, {u, u, u, u}};
    std::copy(L, L + 7, c.levels);
    v.push_back(c);
  };
  add("one grey level", kFlat, Params{}, {true, true, 64});
  add("balance 0.5: both kinds at 64", kMixed, withBalance(0.5f), {true, true, 64});
  add("balance 0.05f still uses temporal candidates", kMixed, withBalance(0.05f), {true, true, 121});
  add("balance 0.05 in double uses none", kMixed, withBalance(std::nextafter(0.05f, 0.0f)), {true, false, 121});
  add("balance 0.95f still uses spatial candidates", kMixed, withBalance(0.95f), {true, true, 64});
  add("balance 1: temporal only", kMixed, withBalance(1.0f), {false, true, 64});
  add("balance 0: spatial only", kMixed, withBalance(0.0f), {true, false, 128});
  add("balance 0.25: temporal costs weigh 96/64", kMixed, withBalance(0.25f), {true, true, 96});
  add("balance 0.1: temporal costs weigh 115/64", kMixed, withBalance(0.1f), {true, true, 115});
  {
    Params p = withBalance(0.75f);
    p.thresholds(30.0f, 12.0f, 0.5f, 60.0f).counts[0] = 1, p.counts[1] = 11;
    p.sharpness = 3.0f;
    add("counts 1, 11, one phase unrefined, wide thresholds", kMixed, p, {true, true, 64});
  }
  {
    Params p = withBalance(0.4f);
    p.thresholds(0.6f, 8.0f, 20.0f, 2.0f);
    p.estimateWeight[0] = 0.5f, p.estimateWeight[1] = 0.0f, p.estimateWeight[2] = 3.0f;
    p.counts[0] = 4, p.counts[1] = 2;
    add("per-phase estimate weights", kMixed, p, {true, true, 76});
  }
  {
    // Distance 3 (cost 3, weighted 4) beats distance 2 (26, weighted 36) and
    // distance 1 (98, weighted 136); with a global shift it offers 2 x 2
    // candidates, so five of the nine slots go to distance 2.
    const int L[7] = {58, 10, 200, 60, 90, 15, 62};
    Params p = withBalance(0.3f).thresholds(100.0f, 100.0f, 100.0f, 100.0f);
    p.counts[1] = 9;
    add("distance 3 cheapest, slots past its candidates", L, p, {true, true, 89});
  }
  {
    Params p = withBalance(0.6f).thresholds(9.0f, 9.0f, 9.0f, 9.0f);
    p.showWeights = 1;
    add("weight map in every refined phase", kMixed, p, {true, true, 64});
  }
  return v;
}

TYPED_TEST(Sr2xKernel, UniformFramesMatchTheScalarModel) {
  using T = TypeParam;
  const int W = 64, H = 60;
  for (const UniformCase& c : uniformCases()) {
    SCOPED_TRACE(c.name);
    int L[7];
    for (int k = 0; k < 7; ++k) L[k] = scaled<T>(c.levels[k]);
    Sequence<T> s(W, H, [&](int k, int, int) { return L[k]; });
    const Params p = c.params.scaled<T>();
    bool searched = false;
    for (const Use& u : c.use) searched = searched || u.temporal;
    const UniformModel<T> model(L, p, c.use, searched);
    KernelRun<T> run;
    ASSERT_EQ(run(s.frames, 3, p), 1);
    for (int q = 0; q < 4; ++q) {
      SCOPED_TRACE(q);
      const int expected = p.showWeights != 0 && model.refined[q] ? model.weights[q] : model.window[q];
      EXPECT_EQ(firstNotEqual(run.out[q], expected, kB, kB, W - kB, H - kB), "");
      // Outside the window the estimate (the centre level) stays.
      EXPECT_EQ(firstNotEqual(run.out[q], L[3], 3, 3, W - 3, kB), "");
    }
  }
}

TYPED_TEST(Sr2xKernel, TheGateOpensAtExactly051) {
  using T = TypeParam;
  const int W = 60, H = 60, level = scaled<T>(100);
  for (const float t : {0.51f, std::nextafter(0.51f, 0.0f)}) {
    Sequence<T> s(W, H, [&](int, int, int) { return level; });
    Params p;
    p.thresholds(t, t, t, t).showWeights = 1;
    const bool refined = t >= 0.51f;
    KernelRun<T> run;
    ASSERT_EQ(run(s.frames, 3, p), 1);
    // A refined phase shows its weight map, which is not the grey level.
    for (int q = 0; q < 4; ++q)
      EXPECT_EQ(firstNotEqual(run.out[q], level, kB, kB, W - kB, H - kB).empty(), !refined) << t << " " << q;
  }
}

TEST(Sr2xKernel16s, FlatGroundRaisesTheWeightingCostsByAQuarterOfTheThreshold) {
  // Threshold 8: the detail offset is (0 - 8) / 4 = -2, so a spatial
  // candidate of cost 0 weighs at cost 2 in the half-pixel phases and at
  // cost 1 (the floor) in phase (0,0); the weight map shows it.
  const int W = 60, H = 60;
  Sequence<int16_t> s(W, H, [](int, int, int) { return 5000; });
  Params p = Params{}.thresholds(8.0f, 8.0f, 8.0f, 8.0f).allBalance(0.0f);
  p.showWeights = 1;
  KernelRun<int16_t> run;
  ASSERT_EQ(run(s.frames, 3, p), 1);
  float knots[kGaussLevels];
  gaussKnots(8.0f, 131072.0f, knots);
  const WeightCurve curve(knots, kFusionLevels);
  // Three spatial slots of one weight, three empty temporal slots.
  auto map = [&](float key) {
    const float wEmpty = curve.at(32767.0f);  // an empty slot's key, saturated
    float ws = 1.0f / 255;
    for (int i = 0; i < 3; ++i) ws += curve.at(key);
    for (int i = 0; i < 3; ++i) ws += wEmpty;
    return int(vpp::saturate<int16_t>((ws - 1.0f / 255) * (32767.0f / 6)));
  };
  EXPECT_EQ(firstNotEqual(run.out[0], map(1.0f), kB, kB, W - kB, H - kB), "");
  for (int q = 1; q < 4; ++q) EXPECT_EQ(firstNotEqual(run.out[q], map(2.0f), kB, kB, W - kB, H - kB), "") << q;
}

// ---- linear ramps ------------------------------------------------------------------------------
//
// On a linear ramp every symmetric pair, in one frame or across frames moving
// by a constant shift, averages to the exact value at the sample point, and so
// do the phase estimates: any fusion of them returns the exact enlargement.

struct RampCase {
  const char* name;
  int sx, sy;  // even slopes per pixel (8-bit units; 16-bit uses 16 times them)
  int vx, vy;  // motion per frame
  int base;
};

const RampCase kRamps[] = {
    {"static, along x", 2, 0, 0, 0, 20},         {"static, along x and y", 2, 2, 0, 0, 4},
    {"static, falling", -2, 2, 0, 0, 130},       {"moving 1, 1 per frame", 2, 2, 1, 1, 24},
    {"moving -3, 2 per frame", 2, 0, -3, 2, 40}, {"moving 4, -4 per frame", 0, 2, 4, -4, 40},
};

TYPED_TEST(Sr2xKernel, LinearRampsComeBackExactlyEnlarged) {
  using T = TypeParam;
  const int W = 58, H = 58, m = std::is_same_v<T, uint8_t> ? 1 : 16;
  for (const RampCase& r : kRamps) {
    SCOPED_TRACE(r.name);
    auto f = [&](int k, int x2, int y2) {  // twice the position, so half-pixel values are exact
      return m * (r.base + r.sx / 2 * (x2 - 2 * k * r.vx) + r.sy / 2 * (y2 - 2 * k * r.vy));
    };
    Sequence<T> s(W, H, [&](int k, int x, int y) { return f(k, 2 * x, 2 * y); });
    for (const Image<T>& fr : s.frames)
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) ASSERT_TRUE(fr.at(x, y) >= 0 && fr.at(x, y) <= Kind<T>::kMax);
    Params p = Params{}.thresholds(6.0f, 6.0f, 6.0f, 6.0f).scaled<T>();
    KernelRun<T> run;
    ASSERT_EQ(run(s.frames, 3, p), 1);
    for (int q = 0; q < 4; ++q)
      for (int y = kB; y < H - kB; ++y)
        for (int x = kB; x < W - kB; ++x)
          ASSERT_EQ(int(run.out[q].at(x, y)), f(3, 2 * x + (q & 1), 2 * y + (q >> 1))) << q << " " << x << " " << y;
  }
}

// ---- against the per-pixel reference ------------------------------------------------------------

// A smooth picture sampled at real positions, so that a motion of a fraction
// of a pixel per frame brings new samples.
int smoothScene(double x, double y) {
  return 60 + int(std::lround(40 * std::sin(0.41 * x + 0.13 * y) * std::cos(0.17 * y - 0.09 * x) +
                              25 * std::sin(0.05 * x * y / 7.0 + 0.3 * y)));
}

struct SceneCase {
  const char* name;
  double vx, vy;  // motion per frame
};
// A motion along one axis gives a shift with one component 0, which is not
// still: the distance-3 offsets are the narrow ones.
const SceneCase kScenes[] = {{"still", 0, 0},
                             {"moving 2, -1", 2, -1},
                             {"moving 0.6, 0.35", 0.6, 0.35},
                             {"moving -3.5, 2.5", -3.5, 2.5},
                             {"moving 2, 0", 2, 0}};

struct ParamCase {
  const char* name;
  Params params;
};
std::vector<ParamCase> paramCases() {
  std::vector<ParamCase> v;
  v.push_back({"pipeline defaults", Params{}});
  Params p = Params{}.thresholds(3.0f, 6.0f, 2.5f, 9.0f).allBalance(0.8f);
  p.sharpness = 2.0f;
  p.counts[0] = 1, p.counts[1] = 11;
  v.push_back({"spatial costs weighted up, sharpened", p});
  p = Params{}.thresholds(5.0f, 0.5f, 7.0f, 1.5f).allBalance(0.2f);
  p.estimateWeight[0] = 0.3f, p.estimateWeight[3] = 2.0f;
  p.counts[0] = 4, p.counts[1] = 2;
  v.push_back({"temporal costs weighted up, one phase unrefined", p});
  p = Params{}.thresholds(4.0f, 4.0f, 4.0f, 4.0f);
  p.balance[0] = 0.0f, p.balance[1] = 1.0f, p.balance[2] = 0.05f, p.balance[3] = 0.95f;
  v.push_back({"one kind only, and the balance limits", p});
  p = Params{}.thresholds(2.0f, 4.0f, 4.0f, 4.0f);
  p.showWeights = 1;
  v.push_back({"weight maps", p});
  return v;
}

TYPED_TEST(Sr2xKernel, MatchesThePerPixelReference) {
  using T = TypeParam;
  const int W = 84, H = 76;
  for (const SceneCase& sc : kScenes)
    for (const ParamCase& pc : paramCases()) {
      SCOPED_TRACE(std::string(sc.name) + ", " + pc.name);
      auto gen = [&](int k, int x, int y) { return scaled<T>(smoothScene(x - k * sc.vx, y - k * sc.vy)); };
      Sequence<T> s(W, H, gen), r(W, H, gen);
      const Params p = pc.params.scaled<T>();
      KernelRun<T> run;
      ASSERT_EQ(run(s.frames, 3, p), 1);
      Image<T> expected[4];
      Sr2xReference<T>(r.frames, p, expected);
      for (int q = 0; q < 4; ++q) EXPECT_EQ(firstDifference(run.out[q], expected[q], 3, 3, W - 3, H - 3), "") << q;
      for (int k = 0; k < kFrames; ++k) EXPECT_EQ(firstDifference(s.frames[k], r.frames[k], 0, 0, W, H), "") << k;
    }
}

TEST(Sr2xKernel8u, RealFootageMatchesThePerPixelReference) {
  const Footage& footage = cityFootage();
  const int W = 96, H = 80, x0 = 40, y0 = 20;
  auto gen = [&](int k, int x, int y) { return int(footage.low[k].at(x0 + x, y0 + y)); };
  Sequence<uint8_t> s(W, H, gen), r(W, H, gen);
  KernelRun<uint8_t> run;
  ASSERT_EQ(run(s.frames, 3, Params{}.thresholds(2.0f, 4.0f, 4.0f, 4.0f)), 1);
  Image<uint8_t> expected[4];
  Sr2xReference<uint8_t>(r.frames, Params{}.thresholds(2.0f, 4.0f, 4.0f, 4.0f), expected);
  for (int q = 0; q < 4; ++q) EXPECT_EQ(firstDifference(run.out[q], expected[q], 3, 3, W - 3, H - 3), "") << q;
}

// ---- thresholds past the sample range -------------------------------------------------------------
//
// The detail offset's trunc(threshold) and cap trunc(2 threshold) are held to
// the sample range, and a threshold past every cost weighs each candidate 1:
// results follow the threshold across the ends of the range, where kept low
// bits would wrap the cap to 0 or below, and +inf gives what 1e20 gives.

// Noise under a smooth scene, every other sample turned over: gradients over
// the whole range, so that offsets reach their caps.
template <class T>
int contrasted(int k, int x, int y) {
  const int v = (picture8(k, x, y) + 3 * smoothScene(x - 0.6 * k, y + 0.35 * k)) / 4;
  return scaled<T>(((x + y) & 1) != 0 ? 255 - v : v);
}

template <class T>
int maxDifference(const std::array<Image<T>, 4>& a, const std::array<Image<T>, 4>& b, int W, int H) {
  int d = 0;
  for (int q = 0; q < 4; ++q)
    for (int y = 3; y < H - 3; ++y)
      for (int x = 3; x < W - 3; ++x) d = std::max(d, std::abs(int(a[q].at(x, y)) - int(b[q].at(x, y))));
  return d;
}

TYPED_TEST(Sr2xKernel, ThresholdsPastTheSampleRangeHoldTheirSettings) {
  using T = TypeParam;
  const int W = 84, H = 76;
  const float inf = std::numeric_limits<float>::infinity();
  // Either side of each end (8-bit: the cap's at 128, the offset's at 256;
  // 16-bit: 16384 and 32768), a threshold past both, and a huge one.
  const std::vector<float> thresholds =
      std::is_same_v<T, uint8_t> ? std::vector<float>{127.9f, 128.1f, 255.9f, 256.1f, 300.0f, 1e20f}
                                 : std::vector<float>{16383.9f, 16384.1f, 32767.4f, 32768.6f, 40000.0f, 1e20f};
  std::vector<std::array<Image<T>, 4>> out(thresholds.size() + 1);
  for (size_t i = 0; i <= thresholds.size(); ++i) {
    const float t = i < thresholds.size() ? thresholds[i] : inf;
    SCOPED_TRACE(t);
    const Params p = Params{}.thresholds(t, t, t, t);
    Sequence<T> s(W, H, contrasted<T>), r(W, H, contrasted<T>);
    KernelRun<T> run;
    ASSERT_EQ(run(s.frames, 3, p), 1);
    if (t != inf) {
      Image<T> expected[4];
      Sr2xReference<T>(r.frames, p, expected);
      for (int q = 0; q < 4; ++q) EXPECT_EQ(firstDifference(run.out[q], expected[q], 3, 3, W - 3, H - 3), "") << q;
    }
    for (int q = 0; q < 4; ++q) copyInto(run.out[q], out[i][q]);
  }
  // Across an end the settings step by one level at most, and so do the
  // results; +inf is the limit 1e20 has already reached.
  for (const size_t i : {size_t(0), size_t(2)})
    EXPECT_LE(maxDifference(out[i], out[i + 1], W, H), 1) << thresholds[i] << " against " << thresholds[i + 1];
  EXPECT_EQ(maxDifference(out[5], out[6], W, H), 0) << "1e20 against +inf";
}

// ---- the one-pass candidate rows against the whole-image cost maps -------------------------------


TYPED_TEST(Sr2xKernel, CandidateRowsEqualTheWholeImageCostMaps) {
  using T = TypeParam;
  const int maxV = Kind<T>::kMax;
  const int sizes[][2] = {{1, 1}, {2, 2}, {3, 3}, {1, 6}, {7, 2}, {4, 7}, {5, 5}, {6, 5}, {33, 17}, {70, 48}};
  const int weights[] = {64, 0, 65, 96, 128, std::is_same_v<T, uint8_t> ? 255 : 3000};
  std::mt19937 rng(11);
  PairRowsScratch<T> scratch;  // reused across map sizes, as the kernel does
  for (const auto& sz : sizes)
    for (const int w : weights)
      for (int dist = 0; dist < 3; ++dist) {
        SCOPED_TRACE(std::to_string(sz[0]) + "x" + std::to_string(sz[1]) + " w" + std::to_string(w) + " d" +
                     std::to_string(dist));
        // Full-range noise, two-level noise (saturating weights), a smooth field.
        auto sample = [&](int x, int y, int k) {
          if (dist == 0) return int(rng() % (maxV + 1));
          if (dist == 1) return (rng() & 1) ? maxV : 0;
          return std::clamp(maxV / 2 + int((maxV / 3) * std::sin(0.3 * x + 0.2 * y + k)), 0, maxV);
        };
        const int fw = sz[0] + 8, fh = sz[1] + 8;
        Image<T> ref(fw, fh), a(fw, fh), b(fw, fh);
        for (int y = 0; y < fh; ++y)
          for (int x = 0; x < fw; ++x) {
            ref.at(x, y) = T(sample(x, y, 0));
            a.at(x, y) = T(sample(x, y, 1));
            b.at(x, y) = T(sample(x, y, 2));
          }
        Image<T> c1(sz[0], sz[1]), v1(sz[0], sz[1]), s1(sz[0], sz[1]), s2(sz[0], sz[1]);
        Image<T> c2(sz[0], sz[1]), v2(sz[0], sz[1]), m2(sz[0], sz[1]);
        for (bool spatial : {true, false}) {
          if (spatial)
            EXPECT_EQ(pairCostSpatial(ref, a, T(w), 4, 4, 2, 5, 7, 3, c1, v1, s1, s2), vpp::kOk);
          else
            EXPECT_EQ(pairCostTemporal(ref, a, b, T(w), 4, 4, 2, 5, 7, 3, c1, v1, s1, s2), vpp::kOk);
          pairCandidateRows(ref, a, spatial ? a : b, T(w), 4, 4, 2, 5, 7, 3, c2, v2, m2, scratch);
          ASSERT_EQ(firstDifference(c2, c1, 0, 0, sz[0], sz[1]), "") << "cost";
          ASSERT_EQ(firstDifference(v2, v1, 0, 0, sz[0], sz[1]), "") << "value";
          ASSERT_EQ(firstDifference(m2, s1, 0, 0, sz[0], sz[1]), "") << "median cost";
        }
      }
}

// The AVX2 candidate rows against the portable ones at the widths around
// whole vectors (the last vector of a row overlaps the one before) and the
// kernels' own tile widths, bit for bit, with the median's and the box's
// rings, weights that weigh and saturate, and samples at the extremes.
TYPED_TEST(Sr2xKernel, VectorCandidateRowsEqualThePortableRowsAtEveryWidth) {
  using T = TypeParam;
  if (!vpp::cpu::hasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  const int maxV = Kind<T>::kMax;
  const int sizes[][2] = {{33, 5}, {34, 5}, {35, 9}, {36, 6}, {47, 7}, {63, 12}, {64, 8}, {65, 11}, {100, 6}, {196, 9}};
  std::mt19937 rng(23);
  PairRowsScratch<T> scratch;
  for (const auto& sz : sizes)
    for (const int w : {64, 40, 77, std::is_same_v<T, uint8_t> ? 255 : 3000}) {
      SCOPED_TRACE(std::to_string(sz[0]) + "x" + std::to_string(sz[1]) + " w" + std::to_string(w));
      const int fw = sz[0] + 8, fh = sz[1] + 8;
      Image<T> ref(fw, fh), a(fw, fh), b(fw, fh);
      for (Image<T>* img : {&ref, &a, &b})
        for (int y = 0; y < fh; ++y)
          for (int x = 0; x < fw; ++x) {
            const int k = int(rng() % 8);
            img->at(x, y) = T(k == 0 ? maxV : (k == 1 ? 0 : int(rng() % (maxV + 1))));
          }
      Image<T> cost[2], value[2], median[2];
      for (int v = 0; v < 2; ++v) {
        cost[v].allocate(sz[0], sz[1]), value[v].allocate(sz[0], sz[1]), median[v].allocate(sz[0], sz[1]);
        vpp::cpu::allowAvx2(v == 1);
        pairCandidateRows(ref, a, b, T(w), 4, 4, 2, 5, 7, 3, cost[v], value[v], median[v], scratch);
      }
      vpp::cpu::allowAvx2(true);
      EXPECT_EQ(firstDifference(cost[1], cost[0], 0, 0, sz[0], sz[1]), "") << "cost";
      EXPECT_EQ(firstDifference(value[1], value[0], 0, 0, sz[0], sz[1]), "") << "value";
      EXPECT_EQ(firstDifference(median[1], median[0], 0, 0, sz[0], sz[1]), "") << "median cost";
    }
}

TYPED_TEST(Sr2xKernel, FastKernelEqualsTheStepwiseKernel) {
  using T = TypeParam;
  const int W = 120, H = 100;
  auto stepwise = [](Image<T> f[], Image<T> o[4], const Params& p) {
    return sr2xKernelStepwise<T>(f, 3, o[0], o[1], o[2], o[3], p);
  };
  const Footage& footage = cityFootage();
  for (int scene = 0; scene < 3; ++scene)
    for (const ParamCase& pc : paramCases()) {
      SCOPED_TRACE(std::to_string(scene) + ", " + pc.name);
      auto gen = [&](int k, int x, int y) {
        if (scene == 0) return scaled<T>(footage.low[k].at(30 + x, 8 + y));
        if (scene == 1) return scaled<T>(smoothScene(x - 1.3 * k, y + 0.6 * k));
        return scaled<T>(picture8(k, x, y));
      };
      Sequence<T> s(W, H, gen), r(W, H, gen);
      const Params p = pc.params.scaled<T>();
      KernelRun<T> fast;
      ASSERT_EQ(fast(s.frames, 3, p), 1);
      Image<T> slow[4];
      ASSERT_EQ(stepwise(r.frames, slow, p), 1);
      for (int q = 0; q < 4; ++q) EXPECT_EQ(firstDifference(fast.out[q], slow[q], 3, 3, W - 3, H - 3), "") << q;
    }
}

// The four phases of the stepped kernel, refined concurrently and in reverse
// order, give the one-call kernel's outputs: they share nothing but what
// prepare() made.
TYPED_TEST(Sr2xKernel, PhasesRefinedConcurrentlyEqualTheOneCallKernel) {
  using T = TypeParam;
  const int W = 120, H = 100;
  const Footage& footage = cityFootage();
  for (const ParamCase& pc : paramCases()) {
    SCOPED_TRACE(pc.name);
    auto gen = [&](int k, int x, int y) { return scaled<T>(footage.low[k].at(30 + x, 8 + y)); };
    Sequence<T> s(W, H, gen), r(W, H, gen);
    const Params p = pc.params.scaled<T>();
    KernelRun<T> whole;
    const int rc = whole(s.frames, 3, p);
    Image<T> out[4];
    Image<T>* const outs[4] = {&out[0], &out[1], &out[2], &out[3]};
    Sr2xKernelSteps<T> steps(r.frames, 3, outs, p);
    ASSERT_EQ(steps.prepare(), rc);
    if (steps.phasesLeft()) parallelFor(4, [&](int i) { steps.refinePhase(3 - i); }, 4);
    for (int q = 0; q < 4; ++q) EXPECT_EQ(firstDifference(out[q], whole.out[q], 0, 0, W, H), "") << q;
  }
}

// ---- memory ------------------------------------------------------------------------------------------

TYPED_TEST(Sr2xKernel, RowPaddingIsNeverRead) {
  // 90 samples a row leave padding up to the 32-byte step; reads past a row's
  // end would land there. Garbage in the padding changes nothing.
  using T = TypeParam;
  const int W = 90, H = 62;
  auto gen = [](int k, int x, int y) { return scaled<T>(texture(x + 2 * k, y + k)); };
  Params p = Params{}.thresholds(3.0f, 5.0f, 5.0f, 5.0f).scaled<T>();
  KernelRun<T> outs[2];
  for (int variant = 0; variant < 2; ++variant) {
    Sequence<T> s(W, H, gen);
    for (Image<T>& f : s.frames) {
      const int padded = f.step / int(sizeof(T));
      ASSERT_GT(padded, W);
      for (int y = 0; y < H; ++y)
        for (int x = W; x < padded; ++x) f.rowPtr(y)[x] = static_cast<T>(variant == 0 ? 0 : Kind<T>::kMax);
    }
    ASSERT_EQ(outs[variant](s.frames, 3, p), 1);
  }
  for (int q = 0; q < 4; ++q) EXPECT_EQ(firstDifference(outs[0].out[q], outs[1].out[q], 0, 0, W, H), "") << q;
}

TYPED_TEST(Sr2xKernel, OutputsOfAnotherSizeAreGivenTheFramesSize) {
  using T = TypeParam;
  const int W = 60, H = 56;
  Sequence<T> s(W, H, [](int k, int x, int y) { return scaled<T>(texture(x, y + k)); });
  KernelRun<T> run;
  run.out[1].allocate(10, 10);
  run.out[3].allocate(W + 8, H);
  ASSERT_EQ(run(s.frames, 3, Params{}.scaled<T>()), 1);
  for (const Image<T>& o : run.out) {
    EXPECT_EQ(o.width, W);
    EXPECT_EQ(o.height, H);
  }
}

}  // namespace
