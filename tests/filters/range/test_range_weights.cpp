// The weights of the range-weighted filters: tables, scaling, the float
// curve, the visited offsets and the cleaning frame weights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "filters/range/range_rows.h"
#include "filters/range/range_rows_32f.h"
#include "filters/range/range_weights.h"
#include "filters/range/sndn.h"
#include "range_reference.h"

namespace {

using namespace range_weights;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(RangeWeights, EightBitTableAsTabled) {
  uint8_t t[256];
  rangeTable_8u(10.0f, t);
  const std::pair<int, int> expected[] = {{0, 250}, {10, 91}, {20, 4}, {23, 1}, {24, 0}, {255, 0}};
  for (auto [i, v] : expected) EXPECT_EQ(t[i], v) << i;
  EXPECT_EQ(tableSpan(t), 24);
  EXPECT_TRUE(tableNonIncreasing(t));
  // Vanishing widths keep the centre: 250, then zeros (not an undefined NaN
  // conversion, nor an all-zero table that paints black).
  for (float h : {0.0f, -1.0f, kNaN}) {
    rangeTable_8u(h, t);
    EXPECT_EQ(t[0], 250) << h;
    EXPECT_EQ(tableSpan(t), 1) << h;
  }
  rangeTable_8u(kInf, t);
  EXPECT_EQ(*std::min_element(t, t + 256), 250);
}

TEST(RangeWeights, ScaleOfASpatialWeight) {
  const std::pair<float, int> expected[] = {
      {1.0f, 128}, {0.9f, 115}, {0.80999994f, 103}, {0.5f, 64}, {0.0500001f, 6}, {2.0f, 0}, {1.5f, 192}, {kInf, 0}, {1e30f, 0}};
  for (auto [w, k] : expected) EXPECT_EQ(weightScale(w), k) << w;
}

TEST(RangeWeights, ScaledWeightRoundsHalfToEven) {
  struct Case {
    int t, k, g;
  };
  const Case cases[] = {{1, 64, 0}, {3, 64, 2}, {250, 128, 250}, {5, 64, 2}, {7, 64, 4}, {250, 115, 225},
                        {1, 65, 1}, {0, 128, 0}, {250, 255, 255}, {200, 200, 255}};
  for (const Case& c : cases) EXPECT_EQ(scaledWeight(c.t, c.k), c.g) << c.t << " " << c.k;
  // Against the exact rational rounding over the whole range.
  for (int t = 0; t <= 250; ++t)
    for (int k = 0; k < 256; ++k) {
      const double q = t * k / 128.0;
      const double r = std::nearbyint(q);  // ties to even in the default mode
      ASSERT_EQ(scaledWeight(t, k), std::min(255.0, r)) << t << " " << k;
    }
}

TEST(RangeWeights, FloatCurveAtItsKnotsAndBetween) {
  const RangeCurve G(8.0f);
  struct Case {
    float d, g;
  };
  const Case cases[] = {{0, 1.0f},         {8, 0.36788f},     {6, 0.57334f},     {16, 0.018316f},
                        {32, 6.1705e-5f},  {40, 1.3888e-11f}, {1.2f, 0.97775f},  {2e20f, 1e-20f},
                        {kInf, 1e-20f}};
  for (const Case& c : cases) EXPECT_NEAR(G(c.d), c.g, 2e-5 * c.g + 1e-12f * (c.g < 1e-10f)) << c.d;
  EXPECT_EQ(G(kNaN), 0.0f);
  EXPECT_GT(G(1e19f), 0.0f);  // never 0 for a finite difference
  const float knots[13] = {0, 1.2f, 2, 4, 8, 10, 12, 14, 16, 18, 24, 40, 1e20f};
  for (int k = 0; k < 13; ++k) EXPECT_EQ(G.knot(k), knots[k]) << k;
  // Vanishing widths: only a difference of 0 weighs fully.
  for (float h : {0.0f, -2.0f, kNaN}) {
    const RangeCurve V(h);
    EXPECT_EQ(V(0.0f), 1.0f);
    EXPECT_EQ(V(0.5f), RangeCurve::kFloor);
    EXPECT_EQ(V(1e30f), RangeCurve::kFloor);
    EXPECT_EQ(V(kNaN), 0.0f);
  }
  // An infinite width weighs everything fully.
  EXPECT_EQ(RangeCurve(kInf)(1000.0f), 1.0f);
}

// The curve against the interval-by-interval search of the reference, over
// widths from tiny to huge and differences around every knot.
TEST(RangeWeights, FloatCurveMatchesTheIntervalSearch) {
  std::mt19937 rng(3);
  for (float h : {1e-30f, 1e-3f, 0.7f, 3.0f, 384.0f, 4096.0f, 1e19f, 3e19f, 1e37f, kInf}) {
    const RangeCurve G(h);
    std::vector<float> ds = {0.0f, 1e-30f, 1e20f, 2e20f, kInf};
    for (int k = 0; k < 13; ++k)
      for (float f : {0.999f, 1.0f, 1.001f}) ds.push_back(G.knot(k) * f);
    std::uniform_real_distribution<float> u(0.0f, 6.0f);
    for (int i = 0; i < 200; ++i) ds.push_back(u(rng) * (std::isfinite(h) ? h : 1.0f));
    for (float d : ds) {
      const float a = G(d), b = rangeref::curve(h, d);
      ASSERT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << h << " " << d << " " << a << " " << b;
    }
  }
}

// Sigma 2: radius 4; (3, 1) weighs 0.082 and is visited, (3, 2) (0.039) and
// (4, 0) (0.018) are not. A frame of weight 1 loses its centre in despeckle
// mode; one of weight 0.9 keeps it.
TEST(RangeWeights, VisitedOffsetsOfSigmaTwo) {
  const float sigma = 2.0f;
  const float fw[2] = {1.0f, 0.9f};
  auto weights = [&](int d2, float f, float* w) { w[0] = spatialWeight(d2, sigma, f); };
  const auto all = visitedOffsets(2, 4, fw, 1, 1, weights);
  const auto despeckle = visitedOffsets(2, 4, fw, 0, 1, weights);
  auto has = [](const std::vector<Offset>& v, int f, int dx, int dy) {
    return std::any_of(v.begin(), v.end(), [&](const Offset& o) { return o.frame == f && o.dx == dx && o.dy == dy; });
  };
  EXPECT_TRUE(has(all, 0, 3, 1));
  EXPECT_TRUE(has(all, 0, -1, -3));
  EXPECT_FALSE(has(all, 0, 3, 2));
  EXPECT_FALSE(has(all, 0, 4, 0));
  EXPECT_NEAR(spatialWeight(10, sigma, 1.0f), 0.082, 5e-4);
  EXPECT_NEAR(spatialWeight(13, sigma, 1.0f), 0.039, 5e-4);
  EXPECT_TRUE(has(all, 0, 0, 0));
  EXPECT_FALSE(has(despeckle, 0, 0, 0));
  EXPECT_TRUE(has(despeckle, 1, 0, 0));
  EXPECT_EQ(all.size(), despeckle.size() + 1);
  // Frame, then dy, then dx.
  for (size_t i = 1; i < all.size(); ++i) {
    const Offset &a = all[i - 1], &b = all[i];
    EXPECT_LT(std::tie(a.frame, a.dy, a.dx), std::tie(b.frame, b.dy, b.dx));
  }
  // A frame weight that is not a number is not below 1: its centre goes too.
  const float nanWeight[1] = {kNaN};
  EXPECT_TRUE(visitedOffsets(1, 4, nanWeight, 0, 1, weights).empty());
  // A sigma of 0 keeps the centre (weight fw) and nothing else.
  const float one[1] = {1.0f};
  const auto point = visitedOffsets(1, 1, one, 1, 1, [](int d2, float f, float* w) { w[0] = spatialWeight(d2, 0.0f, f); });
  ASSERT_EQ(point.size(), 1u);
  EXPECT_EQ(point[0].w[0], 1.0f);
}

TEST(RangeWeights, ThreePlaneWeightsMixPrecisions) {
  // Channel 0 in double, the others in float, the product with fw in double.
  const float s = 1.7f, fw = 0.9f;
  for (int d2 : {1, 2, 5, 8}) {
    const float q = static_cast<float>(-d2) / (s * s);
    EXPECT_EQ(spatialWeightP3(0, d2, s, fw), static_cast<float>(double(fw) * std::exp(double(q))));
    EXPECT_EQ(spatialWeightP3(1, d2, s, fw), static_cast<float>(double(fw) * double(std::exp(q))));
    EXPECT_EQ(spatialWeight(d2, s, fw), std::exp(q) * fw);
  }
}

TEST(RangeWeights, CleaningFrameWeightsByPosition) {
  const float n = 0.9f, f = 0.80999994f;
  EXPECT_EQ(0.9f * 0.9f, f);
  struct Case {
    int current;
    float w[7];
  };
  const Case cases[] = {
      {0, {1, n, f, 1, 1, 1, 1}}, {1, {n, 1, n, f, 1, 1, 1}}, {2, {f, n, 1, n, f, 1, 1}},
      {3, {1, f, n, 1, n, f, 1}}, {6, {1, 1, 1, 1, f, n, 1}},
  };
  for (const Case& c : cases) {
    float w[7];
    cleaningFrameWeights(c.current, w);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(w[i], c.w[i]) << c.current << " " << i;
  }
}

// The vector row against the scalar definition, for every shape, narrow and
// wide tables, shared and separate tables, and row lengths around the vector
// width.
TEST(RangeRows, VectorRowMatchesScalarRow) {
  using namespace range_rows;
  if (rangeRowVector(kLuma) == nullptr) GTEST_SKIP() << "no vector row on this processor";
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> byte(0, 255), small(-20, 20);
  for (float h : {0.0f, 2.0f, 3.0f, 7.0f, 30.0f, 120.0f, 1000.0f})
    for (int k : {128, 115, 103, 7, 255})
      for (int n : {1, 31, 32, 33, 95, 200})
        for (int sharedTables : {0, 1})
          for (Shape shape : {kLuma, kJoint, kChroma}) {
            uint8_t base[256], tab[3][256];
            rangeTable_8u(h, base);
            scaleTable_8u(base, k, tab[0]);
            uint8_t other[256];
            rangeTable_8u(h * 1.7f + 1, other);
            scaleTable_8u(other, k, tab[1]);
            scaleTable_8u(other, std::max(1, k / 2), tab[2]);
            std::vector<uint8_t> f[3], c[3];
            for (int p = 0; p < 3; ++p) {
              f[p].resize(n);
              c[p].resize(n);
              for (int x = 0; x < n; ++x) {
                c[p][x] = static_cast<uint8_t>(byte(rng));
                f[p][x] = static_cast<uint8_t>(x % 3 ? std::clamp(c[p][x] + small(rng), 0, 255) : byte(rng));
              }
            }
            std::vector<float> acc[2][4];
            for (auto& set : acc)
              for (auto& v : set) {
                v.resize(n);
                for (int x = 0; x < n; ++x) v[x] = static_cast<float>(x) * 0.37f + 1e-7f;
              }
            for (int run = 0; run < 2; ++run) {
              Row8 a{};
              a.n = n;
              for (int p = 0; p < 3; ++p) {
                a.f[p] = f[p].data();
                a.c[p] = c[p].data();
                a.table[p] = sharedTables ? tab[0] : tab[p];
                a.span[p] = tableSpan(a.table[p]);
                a.A[p] = acc[run][p + 1].data();
              }
              a.shared = sharedTables && tableNonIncreasing(tab[0]);
              a.W = acc[run][0].data();
              (run == 0 ? rangeRowScalar(shape) : rangeRowVector(shape))(a);
            }
            for (int i = 0; i < 4; ++i)
              ASSERT_EQ(acc[0][i], acc[1][i]) << "h " << h << " k " << k << " n " << n << " shape " << shape
                                              << " shared " << sharedTables << " sum " << i;
          }
}

// The float vector row against the scalar definition: ordered and unordered
// curves, differences past the last knot and not-a-number samples.
TEST(RangeRows, FloatVectorRowMatchesScalarRow) {
  using namespace range_rows;
  if (rangeRowVector32(kLuma) == nullptr) GTEST_SKIP() << "no vector row on this processor";
  std::mt19937 rng(9);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  for (float h : {0.0f, 0.5f, 3.0f, 384.0f, 1e30f, kNaN})
    for (float spread : {1.0f, 30.0f, 3000.0f})
      for (int n : {1, 7, 8, 9, 40, 77})
        for (Shape shape : {kLuma, kJoint, kChroma}) {
          const RangeCurve G[3] = {RangeCurve(h), RangeCurve(h * 1.5f + 1.0f), RangeCurve(h * 0.5f)};
          std::vector<float> f[3], c[3];
          for (int p = 0; p < 3; ++p) {
            f[p].resize(n);
            c[p].resize(n);
            for (int x = 0; x < n; ++x) {
              c[p][x] = 100.0f + spread * noise(rng);
              f[p][x] = x % 5 == 0 ? c[p][x] : c[p][x] + spread * noise(rng);
            }
          }
          if (n > 20) f[1][13] = kNaN, f[2][17] = 3e38f, c[0][19] = -3e38f;
          std::vector<float> acc[2][4];
          for (auto& set : acc)
            for (auto& v : set) v.assign(n, 1e-11f);
          for (int run = 0; run < 2; ++run) {
            Row32 a{};
            a.n = n;
            for (int p = 0; p < 3; ++p) {
              a.f[p] = f[p].data();
              a.c[p] = c[p].data();
              a.G[p] = &G[p];
              a.w[p] = 0.9f - 0.2f * p;
              a.A[p] = acc[run][p + 1].data();
            }
            a.W = acc[run][0].data();
            (run == 0 ? rangeRowScalar32(shape) : rangeRowVector32(shape))(a);
          }
          for (int i = 0; i < 4; ++i)
            for (int x = 0; x < n; ++x) {
              const float u = acc[0][i][x], v = acc[1][i][x];
              ASSERT_TRUE(std::memcmp(&u, &v, sizeof u) == 0)
                  << "h " << h << " spread " << spread << " n " << n << " shape " << shape << " sum " << i << " x " << x
                  << ": " << u << " vs " << v;
            }
        }
}

}  // namespace
