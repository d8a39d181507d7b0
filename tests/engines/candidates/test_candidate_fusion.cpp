#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "candidate_test_support.h"
#include "engines/candidates/weight_curve.h"
#include "image/core/parallel.h"

namespace {

using namespace cand;

template <class K>
class FusionTest : public ::testing::Test {};
using Kinds = ::testing::Types<Kind8u, Kind16s, Kind8uP3, Kind16sP3>;
TYPED_TEST_SUITE(FusionTest, Kinds);

template <class K>
constexpr bool k8bit = std::is_same_v<typename K::Sample, uint8_t>;

// ---- the reference, one pixel at a time from the stated steps

uint32_t tableEntry(int j, float sigma) {
  const double v = std::trunc(255.0 * std::exp(-std::pow(double(j) / double(sigma), 2.0)));
  return std::isnan(v) ? 0u : uint32_t(int64_t(v)) & 0xFFu;
}

float curveAt(float x, float sigma) {
  static const float K[12] = {0, 0.15f, 0.25f, 0.5f, 1, 1.25f, 1.5f, 1.75f, 2, 2.25f, 3, 5};
  static const float V[13] = {1,         0.97775f,   0.93941f,   0.7788f,  0.36788f, 0.20961f, 0.1054f,
                              0.046771f, 0.018316f, 0.0063297f, 0.00012341f, 1.3888e-11f, 1e-11f};
  float knot[13];
  for (int j = 0; j < 12; ++j) knot[j] = K[j] * sigma;
  knot[12] = 131072.0f;
  for (int j = 0; j < 12; ++j)
    if (knot[j] <= x && x < knot[j + 1]) {
      const double slope = (double(V[j + 1]) - double(V[j])) / (double(knot[j + 1]) - double(knot[j]));
      return float(double(V[j]) + (double(x) - double(knot[j])) * slope);
    }
  return x;
}

template <class T>
T toSample(float v) {
  if (std::isnan(v)) return 0;
  const float lo = std::is_same_v<T, uint8_t> ? 0.0f : -32768.0f;
  const float hi = std::is_same_v<T, uint8_t> ? 255.0f : 32767.0f;
  if (v <= lo) return T(lo);
  if (v >= hi) return T(hi);
  return T(std::nearbyint(v));
}

template <class K>
void referenceFuse(const typename K::Store& s, float sigma, float cw, typename K::Value& est,
                   const Image<typename K::Sample>* off, int i0, int i1, Image<typename K::Sample>* confidence) {
  using T = typename K::Sample;
  constexpr int P = K::kPlanes;
  i0 = std::clamp(i0, 0, s.count - 1);
  i1 = std::clamp(i1, 0, s.count - 1);
  const float w0 = k8bit<K> ? cw * 255.0f : cw;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      float acc[3];
      for (int p = 0; p < P; ++p) acc[p] = float(px(est, p, s.borderX + x, s.borderY + y)) * w0;
      float ws = w0, candidates = 0.0f;
      for (int i = i0; i <= i1; ++i) {
        int key = s.keepWeightCost ? s.weightCost[i].at(x, y) : s.cost[i].at(x, y);
        float w;
        if constexpr (k8bit<K>) {
          if (off) key = std::max(key - int(off->at(x, y)), 0);
          w = float(key == 255 ? 0u : tableEntry(key, sigma));
        } else {
          if (off) key = std::clamp(key - int(off->at(x, y)), -32768, 32767);
          key = std::max(key, P == 3 ? 0 : 1);
          w = curveAt(float(key), sigma);
        }
        if (s.cost[i].at(x, y) == K::Store::kFill) w = 0.0f;  // never reached: no weight
        ws += w;
        candidates += w;
        for (int p = 0; p < P; ++p) acc[p] += w * float(px(s.value[i], p, x, y));
      }
      if (confidence) {
        const float scale = k8bit<K> ? 1.0f / float(s.count) : 32767.0f / float(s.count);
        T c = toSample<T>(candidates * scale);
        confidence->at(x, y) = std::max<T>(c, 0);
      }
      const float r = 1.0f / ws;
      for (int p = 0; p < P; ++p) px(est, p, s.borderX + x, s.borderY + y) = toSample<T>(acc[p] * r);
    }
}

// A store of `n` slots over w x h, fed with random candidates (some pixels of
// the last slots never reached).
template <class K>
std::unique_ptr<typename K::Store> filledStore(int w, int h, int border, int n, bool keepWeightCost, bool keepConf,
                                               int inserts, uint32_t seed) {
  auto s = std::make_unique<typename K::Store>(w, h, border, border, n, keepWeightCost, keepConf);
  std::mt19937 rng(seed);
  Candidate<K> c(w, h);
  const int hi = k8bit<K> ? 255 : 32767;
  for (int k = 0; k < inserts; ++k) {
    randomCandidate(c, rng);
    randomize(c.cost, rng, 0, hi / 8);
    randomize(c.weightCost, rng, 0, hi / 4);
    s->keepBest(c.cost, c.value, c.weightCost, 0, n - 1);
  }
  return s;
}

template <class K>
void expectSameRecord(const typename K::Value& a, const typename K::Value& b, const char* what) {
  for (int p = 0; p < K::kPlanes; ++p)
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x)
        ASSERT_EQ(px(a, p, x, y), px(b, p, x, y)) << what << " plane " << p << " at " << x << "," << y;
}

TYPED_TEST(FusionTest, MatchesThePerPixelReference) {
  using K = TypeParam;
  using T = typename K::Sample;
  const int w = 33, h = 9, border = 4, n = 6;
  const int hi = k8bit<K> ? 255 : 32767;
  std::mt19937 rng(11);
  uint32_t seed = 1;
  const int ranges[][2] = {{0, 9999}, {-5, 2}, {3, 1}};
  for (bool keepWeightCost : {true, false})
    for (bool withOffset : {false, true})
      // 30000 and -3 put the 16-bit knots out of order: the curve is then searched.
      for (float sigma : {0.0f, 0.7f, 3.0f, 25.0f, 400.0f, 5000.0f, 30000.0f, -3.0f})
        // A centre weight of 0 leaves the candidates' weights alone to decide,
        // even where every key lies in the curve's far tail.
        for (float cw : {0.0f, 0.25f, 1.0f})
          for (const auto& r : ranges) {
            auto s = filledStore<K>(w, h, border, n, keepWeightCost, true, 4, seed++);
            typename K::Value est(w + 2 * border, h + 2 * border), want(w + 2 * border, h + 2 * border);
            randomize(est, rng, 0, hi);
            for (int p = 0; p < K::kPlanes; ++p)
              for (int y = 0; y < est.height; ++y)
                for (int x = 0; x < est.width; ++x) px(want, p, x, y) = px(est, p, x, y);
            Image<T> offset(w, h), confidence(w, h);
            randomize(offset, rng, 0, hi / 16);
            // The lowest 16-bit offset takes keys past 32767, where the
            // difference saturates.
            if constexpr (!k8bit<K>)
              for (int y = 0; y < h; ++y)
                for (int x = y % 5; x < w; x += 5) offset.at(x, y) = -32768;
            const Image<T>* off = withOffset ? &offset : nullptr;
            referenceFuse<K>(*s, sigma, cw, want, off, r[0], r[1], &confidence);
            s->fuseCandidates(sigma, cw, est, off, r[0], r[1]);
            ASSERT_NO_FATAL_FAILURE(expectSameRecord<K>(est, want, "estimate"))
                << "sigma " << sigma << " cw " << cw << " range " << r[0] << ".." << r[1];
            for (int y = 0; y < h; ++y)
              for (int x = 0; x < w; ++x) ASSERT_EQ(s->confidence.at(x, y), confidence.at(x, y)) << x << "," << y;
          }
}

// Large stores weigh 16-bit keys through a table of the curve: the same
// results as the curve itself.
TYPED_TEST(FusionTest, LargeStoresMatchThePerPixelReference) {
  using K = TypeParam;
  const int w = 230, h = 31, border = 3, n = 5;  // 35650 slot pixels exceed the 32768 keys
  std::mt19937 rng(12);
  for (float sigma : {0.0f, 2.5f, 900.0f, 30000.0f}) {
    auto s = filledStore<K>(w, h, border, n, true, true, 3, 50);
    typename K::Value est(w + 2 * border, h + 2 * border), want(w + 2 * border, h + 2 * border);
    randomize(est, rng, 0, k8bit<K> ? 255 : 32767);
    for (int p = 0; p < K::kPlanes; ++p)
      for (int y = 0; y < est.height; ++y)
        for (int x = 0; x < est.width; ++x) px(want, p, x, y) = px(est, p, x, y);
    Image<typename K::Sample> confidence(w, h), offset(w, h);
    randomize(offset, rng, k8bit<K> ? 0 : -50, k8bit<K> ? 40 : 3000);
    referenceFuse<K>(*s, sigma, 0.4f, want, &offset, 0, 9999, &confidence);
    s->fuseCandidates(sigma, 0.4f, est, &offset, 0, 9999);
    ASSERT_NO_FATAL_FAILURE(expectSameRecord<K>(est, want, "estimate")) << sigma;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(s->confidence.at(x, y), confidence.at(x, y));
  }
}

TEST(WeightCurveTable, TabulationEqualsTheCurve) {
  for (float sigma : {0.0f, 0.3f, 1.0f, 7.7f, 1234.5f, 26214.0f, 26215.0f, 40000.0f, -5.0f, 1e30f}) {
    float knots[kGaussLevels];
    gaussKnots(sigma, 131072.0f, knots);
    const WeightCurve curve(knots, kFusionLevels);
    std::vector<float> table(32768);
    curve.tabulate(table.data(), 32768);
    for (int k = 0; k < 32768; ++k) {
      ASSERT_EQ(table[k], curve.at(float(k))) << sigma << " " << k;
      if (curve.sorted()) {
        ASSERT_EQ(curve.atSorted(float(k)), curve.at(float(k)));
      }
    }
    ASSERT_EQ(curve.at(5.0f), curveAt(5.0f, sigma)) << "the stated definition";
  }
}

TEST(Fusion8u, WeightTableFollowsTheGaussianAndEndsAtZero) {
  CandidateLists_8u s(4, 4, 0, 0, 1, true, false);
  Image<uint8_t> est(4, 4);
  fillWith(est, 0);
  s.fuseCandidates(10.0f, 1.0f, est, nullptr, 0, 0);
  EXPECT_EQ(s.weightTable[0], 255u);
  EXPECT_EQ(s.weightTable[5], 198u);   // 255 exp(-0.25) = 198.6
  EXPECT_EQ(s.weightTable[10], 93u);   // 255 / e = 93.8
  EXPECT_EQ(s.weightTable[30], 0u);
  EXPECT_EQ(s.weightTable[255], 0u);
  s.fuseCandidates(1e6f, 1.0f, est, nullptr, 0, 0);
  EXPECT_EQ(s.weightTable[254], 254u);  // 255 exp(-6.5e-8) truncates to 254
  EXPECT_EQ(s.weightTable[255], 0u) << "whatever sigma";
  s.fuseCandidates(0.0f, 1.0f, est, nullptr, 0, 0);
  for (int j = 0; j < 256; ++j) ASSERT_EQ(s.weightTable[j], 0u) << "sigma 0 gives no weight, 0/0 included";
}

// An empty slot (key 255) adds nothing in 8-bit, whatever sigma, and still
// nothing when an offset of 10 would look its key up at 245: only slots that
// received a candidate weigh in.
TEST(Fusion8u, EmptySlotsWeighNothingEvenWithAnOffset) {
  CandidateLists_8u s(3, 3, 1, 1, 2, true, true);
  Image<uint8_t> c(3, 3), v(3, 3), wc(3, 3), est(5, 5), off(3, 3);
  fillWith(c, 1), fillWith(v, 200), fillWith(wc, 0);
  s.keepBest(c, v, wc, 0, 1);  // slot 0 filled with key 0, slot 1 empty
  fillWith(est, 100);
  s.fuseCandidates(1e4f, 1.0f, est, nullptr, 0, 1);
  // (255 * 100 + 255 * 200) / 510 = 150; the empty slot adds nothing.
  EXPECT_EQ(est.at(2, 2), 150);
  EXPECT_EQ(s.confidence.at(1, 1), 128) << "255 / 2 = 127.5, to even";
  ASSERT_GT(tableEntry(245, 1e4f), 0u) << "the key the offset would give carries a weight";
  fillWith(est, 100);
  fillWith(off, 10);
  s.fuseCandidates(1e4f, 1.0f, est, &off, 0, 1);
  EXPECT_EQ(est.at(2, 2), 150) << "the empty slot stays out of the blend";
  EXPECT_EQ(est.at(0, 0), 100) << "outside the region";
}

TEST(Fusion8u, ZeroWeightSumWritesZeroNeverGarbage) {
  CandidateLists_8u s(4, 2, 0, 0, 3, true, false);
  Image<uint8_t> c(4, 2), v(4, 2), wc(4, 2), est(4, 2);
  fillWith(c, 1), fillWith(v, 50), fillWith(wc, 200);
  s.keepBest(c, v, wc, 0, 2);
  fillWith(est, 77);
  s.fuseCandidates(5.0f, 0.0f, est, nullptr, 0, 2);  // every weight 0, centre weight 0
  for (int x = 0; x < 4; ++x) EXPECT_EQ(est.at(x, 1), 0);
  // sigma 0 with a positive centre weight returns the estimate.
  fillWith(est, 77);
  s.fuseCandidates(0.0f, 0.5f, est, nullptr, 0, 2);
  EXPECT_EQ(est.at(3, 0), 77);
}

TYPED_TEST(FusionTest, EmptyRangeReturnsTheEstimate) {
  using K = TypeParam;
  auto s = filledStore<K>(12, 5, 2, 12, true, false, 6, 3);
  typename K::Value est(16, 9), orig(16, 9);
  std::mt19937 rng(4);
  randomize(est, rng, 0, 255);
  for (int p = 0; p < K::kPlanes; ++p)
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 16; ++x) px(orig, p, x, y) = px(est, p, x, y);
  s->fuseCandidates(3.0f, 0.8f, est, nullptr, 7, 3);
  expectSameRecord<K>(est, orig, "estimate");
}

TYPED_TEST(FusionTest, ConfidenceOfFullWeights) {
  using K = TypeParam;
  using T = typename K::Sample;
  typename K::Store s(2, 2, 0, 0, 12, true, true);
  Image<T> c(2, 2), wc(2, 2);
  typename K::Value v(2, 2), est(2, 2);
  fillWith(c, 0), fillWith(v, 9), fillWith(est, 9);
  // Keys of 0 weigh 255 in 8-bit and exactly 1 in the 16-bit three-plane
  // store (the one-plane 16-bit store raises a key of 0 to 1).
  fillWith(wc, 0);
  for (int i = 0; i < 12; ++i) s.keepBest(c, v, wc, 0, 11);
  s.fuseCandidates(100.0f, 1.0f, est, nullptr, 0, 9999);
  if constexpr (k8bit<K>) {
    EXPECT_EQ(s.confidence.at(1, 1), 255);
    // Six of weight 255 and six of 0: 127.5, to even.
    Image<T> far(2, 2);
    fillWith(far, 255);
    typename K::Store half(2, 2, 0, 0, 12, true, true);
    for (int i = 0; i < 6; ++i) half.keepBest(c, v, wc, 0, 11);
    half.fuseCandidates(100.0f, 1.0f, est, nullptr, 0, 9999);
    EXPECT_EQ(half.confidence.at(0, 0), 128);
  } else if constexpr (K::kPlanes == 3) {
    EXPECT_EQ(s.confidence.at(1, 1), 32767);
  } else {
    EXPECT_LT(s.confidence.at(1, 1), 32767);
    EXPECT_GT(s.confidence.at(1, 1), 32700);
  }
  EXPECT_EQ(px(est, 0, 1, 0), 9) << "a constant stays constant";
}

// The weight map of a store of `slots` slots with one candidate of weight key
// `key` at every pixel, fused with centre weight cw at sigma 100.
template <class K>
int weightMapOf(int slots, int key, float cw) {
  using T = typename K::Sample;
  typename K::Store s(2, 2, 0, 0, slots, true, true);
  Image<T> c(2, 2), wc(2, 2);
  typename K::Value v(2, 2), est(2, 2);
  fillWith(c, 0), fillWith(wc, key), fillWith(v, 9), fillWith(est, 9);
  s.keepBest(c, v, wc, 0, slots - 1);
  s.fuseCandidates(100.0f, cw, est, nullptr, 0, 9999);
  return s.confidence.at(1, 1);
}

// The weight map is the candidates' mean weight rounded to nearest with ties
// to even: the estimate's weight, however it rounds in the blend's weight
// sum, leaves no trace in it.
TEST(FusionWeightMap, IsTheMeanCandidateWeightRoundedTiesToEven) {
  ASSERT_EQ(tableEntry(0, 100.0f), 255u);
  ASSERT_EQ(tableEntry(118, 100.0f), 63u);
  struct Case {
    int slots, key;
    float cw;
    int want;
    const char* what;
  };
  const Case cases[] = {{2, 0, 0.01f, 128, "255 / 2 = 127.5, to even"},
                        {6, 118, 0.01f, 10, "63 / 6 = 10.5, to even"},
                        {2, 0, 0.0f, 128, "no estimate weight"}};
  for (const Case& c : cases) {
    EXPECT_EQ(weightMapOf<Kind8u>(c.slots, c.key, c.cw), c.want) << c.what;
    EXPECT_EQ(weightMapOf<Kind8uP3>(c.slots, c.key, c.cw), c.want) << c.what << ", three planes";
  }
  // Key 0 weighs exactly 1 in the 16-bit three-plane store: 32767 / 2 =
  // 16383.5, to even.
  EXPECT_EQ(weightMapOf<Kind16sP3>(2, 0, 0.3f), 16384);
}

// Ties of the final rounding go to the even value: 16-bit weights of exactly 1
// make the sums and the reciprocal exact.
TEST(Fusion16s, FinalRoundingTiesToEven) {
  CandidateLists_16sP3 s(2, 1, 0, 0, 1, true, false);
  Image<int16_t> c(2, 1), wc(2, 1);
  PlanarImage<int16_t> v(2, 1), est(2, 1);
  fillWith(c, 0), fillWith(wc, 0);
  px(v, 0, 0, 0) = 3, px(v, 0, 1, 0) = 4, px(v, 1, 0, 0) = -3, px(v, 1, 1, 0) = -4;
  px(v, 2, 0, 0) = 0, px(v, 2, 1, 0) = 0;
  s.keepBest(c, v, wc, 0, 0);
  px(est, 0, 0, 0) = 2, px(est, 0, 1, 0) = 3, px(est, 1, 0, 0) = -2, px(est, 1, 1, 0) = -3;
  px(est, 2, 0, 0) = 0, px(est, 2, 1, 0) = 0;
  s.fuseCandidates(1.0f, 1.0f, est, nullptr, 0, 0);
  EXPECT_EQ(px(est, 0, 0, 0), 2);   // 2.5
  EXPECT_EQ(px(est, 0, 1, 0), 4);   // 3.5
  EXPECT_EQ(px(est, 1, 0, 0), -2);  // -2.5
  EXPECT_EQ(px(est, 1, 1, 0), -4);  // -3.5
}

TEST(Fusion16s, KeyZeroIsRaisedToOneInTheOnePlaneStore) {
  CandidateLists_16s one(1, 1, 0, 0, 1, true, true);
  CandidateLists_16sP3 three(1, 1, 0, 0, 1, true, true);
  Image<int16_t> c(1, 1), wc(1, 1), v(1, 1), est(1, 1);
  PlanarImage<int16_t> v3(1, 1), est3(1, 1);
  fillWith(c, 0), fillWith(wc, 0), fillWith(v, 0), fillWith(v3, 0), fillWith(est, 0), fillWith(est3, 0);
  one.keepBest(c, v, wc, 0, 0);
  three.keepBest(c, v3, wc, 0, 0);
  one.fuseCandidates(4.0f, 0.0f, est, nullptr, 0, 0);
  three.fuseCandidates(4.0f, 0.0f, est3, nullptr, 0, 0);
  EXPECT_EQ(three.confidence.at(0, 0), 32767) << "weight exactly 1";
  EXPECT_EQ(one.confidence.at(0, 0), toSample<int16_t>(curveAt(1.0f, 4.0f) * 32767.0f)) << "weight of cost 1";
  EXPECT_LT(one.confidence.at(0, 0), 32767);
}

// Every 16-bit weight is positive, so even far keys leave a positive weight
// sum: the result is a defined blend, never a NaN.
TEST(Fusion16s, FarKeysStillGiveADefinedBlend) {
  CandidateLists_16s s(3, 1, 0, 0, 2, true, false);
  Image<int16_t> c(3, 1), wc(3, 1), v(3, 1), est(3, 1);
  fillWith(c, 1), fillWith(wc, 32767), fillWith(v, 1000), fillWith(est, 0);
  s.keepBest(c, v, wc, 0, 1);
  s.fuseCandidates(0.5f, 0.0f, est, nullptr, 0, 1);
  // Weight ~1e-11 for the filled slot; the empty one (value 0) weighs nothing.
  EXPECT_EQ(est.at(1, 0), 1000);
}

// A sigma past every cost weighs each candidate 1, the limit of the curve,
// also at +inf, whose knots (0 x inf first) would otherwise hold no cost:
// the candidate (1000) and the estimate (0, weight 1) then fuse to 500,
// where a curve answering the cost itself gave 990.
TEST(Fusion16s, AnInfiniteSigmaWeighsAsAHugeFiniteOne) {
  for (const float sigma : {1e20f, 1e30f, 3e38f, std::numeric_limits<float>::infinity()}) {
    CandidateLists_16s s(2, 1, 0, 0, 2, true, true);
    Image<int16_t> c(2, 1), wc(2, 1), v(2, 1), est(2, 1);
    fillWith(c, 5), fillWith(v, 1000), fillWith(est, 0);
    wc.at(0, 0) = 100, wc.at(1, 0) = 32767;
    s.keepBest(c, v, wc, 0, 0);
    s.fuseCandidates(sigma, 1.0f, est, nullptr, 0, 1);
    EXPECT_EQ(est.at(0, 0), 500) << sigma;
    EXPECT_EQ(est.at(1, 0), 500) << sigma << " the largest cost";
    EXPECT_EQ(s.confidence.at(0, 0), 16384) << sigma << " one candidate of weight 1 in two slots";
  }
}

// Fusions of several stores on several threads at once give the single-thread
// result.
TYPED_TEST(FusionTest, ParallelStoresMatchSerial) {
  using K = TypeParam;
  constexpr int kTiles = 8;
  std::vector<std::unique_ptr<typename K::Store>> stores;
  std::vector<std::unique_ptr<typename K::Value>> serial, parallel;
  std::mt19937 rng(8);
  for (int t = 0; t < kTiles; ++t) {
    stores.push_back(filledStore<K>(48, 20, 3, 6, true, true, 5, 100 + t));
    serial.push_back(std::make_unique<typename K::Value>(54, 26));
    parallel.push_back(std::make_unique<typename K::Value>(54, 26));
    randomize(*serial.back(), rng, 0, 255);
    for (int p = 0; p < K::kPlanes; ++p)
      for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 54; ++x) px(*parallel.back(), p, x, y) = px(*serial.back(), p, x, y);
  }
  for (int t = 0; t < kTiles; ++t) stores[t]->fuseCandidates(3.0f + t, 0.5f, *serial[t], nullptr, 0, 9999);
  parallelFor(kTiles, [&](int t) { stores[t]->fuseCandidates(3.0f + t, 0.5f, *parallel[t], nullptr, 0, 9999); }, 4);
  for (int t = 0; t < kTiles; ++t) expectSameRecord<K>(*serial[t], *parallel[t], "estimate");
}

TYPED_TEST(FusionTest, EstimateOutsideItsImageIsRefused) {
  using K = TypeParam;
  auto s = filledStore<K>(10, 6, 4, 3, true, false, 3, 9);
  typename K::Value est(13, 10);  // the region at (4, 4) needs 14 x 10
  fillWith(est, 5);
  s->fuseCandidates(3.0f, 0.5f, est, nullptr, 0, 2);
  for (int p = 0; p < K::kPlanes; ++p)
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 13; ++x) ASSERT_EQ(px(est, p, x, y), 5);
  Image<typename K::Sample> offset(10, 5);  // one row short
  typename K::Value big(14, 10);
  fillWith(big, 5);
  s->fuseCandidates(3.0f, 0.5f, big, &offset, 0, 2);
  EXPECT_EQ(px(big, 0, 6, 6), 5);
}

}  // namespace
