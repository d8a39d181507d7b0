// The one-plane temporal field map, run as one pass over its rows on both
// compilations (portable and AVX2), against a per-pixel statement of its
// whole-image definition, bit for bit: both sample types, the sizes around
// the box's reach, weights below, at and above 64, and samples at the
// type's extremes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "engines/candidates/cost_maps.h"
#include "vpp/cpu.h"

namespace {

template <class T>
T clampSample(int64_t v) {
  const int64_t lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
  return T(v < lo ? lo : (v > hi ? hi : v));
}
// |a - b|, capped at the type's largest value.
template <class T>
T absDiffOf(T a, T b) {
  return clampSample<T>(std::llabs(int64_t(a) - int64_t(b)));
}
// (a + b) / 2, ties to even.
template <class T>
T meanOf(T a, T b) {
  return T(std::nearbyint((double(a) + double(b)) / 2.0));
}
// a * w / 64, ties to even, saturated.
template <class T>
T weighOf(T a, T w) {
  return clampSample<T>(int64_t(std::nearbyint(double(a) * double(w) / 64.0)));
}

template <class T>
struct Maps {
  Image<T> costA, costB, candidate, scratch;
  Maps(int w, int h) : costA(w, h), costB(w, h), candidate(w, h), scratch(w, h) {}
  bool operator==(const Maps& o) const {
    for (const auto& [a, b] : {std::pair{&costA, &o.costA}, std::pair{&costB, &o.costB},
                               std::pair{&candidate, &o.candidate}, std::pair{&scratch, &o.scratch}})
      for (int y = 0; y < a->height; ++y)
        for (int x = 0; x < a->width; ++x)
          if (a->at(x, y) != b->at(x, y)) return false;
    return true;
  }
};

template <class T>
class FieldTemporalRows : public ::testing::Test {};
using SampleTypes = ::testing::Types<uint8_t, int16_t>;
TYPED_TEST_SUITE(FieldTemporalRows, SampleTypes);

TYPED_TEST(FieldTemporalRows, BothCompilationsFollowTheDefinition) {
  using T = TypeParam;
  const T top = std::numeric_limits<T>::max();
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> any(0, top);
  const struct {
    int w, h;
  } sizes[] = {{5, 5}, {6, 9}, {33, 6}, {70, 12}};
  for (const auto& sz : sizes)
    for (const T weight : {T(64), T(40), T(96), T(top / 2), top}) {
      SCOPED_TRACE(testing::Message() << sz.w << " x " << sz.h << ", weight " << int(weight));
      const int w = sz.w, h = sz.h, W = w + 8, H = h + 8;
      // Fields with a margin, the windows at different offsets.
      Image<T> refA(W, H), refB(W, H), value(W, H), F(W, H), G(W, H), Hf(W, H), kept(W, H);
      for (Image<T>* img : {&refA, &refB, &value, &F, &G, &Hf, &kept})
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < W; ++x) img->at(x, y) = (x + y) % 11 == 0 ? top : T(any(rng));
      const int x0 = 2, y0 = 3, fx = 4, fy = 1, gx = 1, gy = 4, hx = 3, hy = 2;

      Maps<T> expected(w, h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          auto at = [&](const Image<T>& img, int ox, int oy, int dx = 0, int dy = 0) {
            return img.at(ox + x + dx, oy + y + dy);
          };
          expected.scratch.at(x, y) = absDiffOf(at(F, fx, fy), at(Hf, hx, hy));
          expected.candidate.at(x, y) = at(value, fx, fy);
          T a = absDiffOf(at(refA, x0, y0), at(F, fx, fy));
          if (x >= 2 && y >= 2 && x < w - 2 && y < h - 2) {
            int64_t total = 0;
            for (int dy = -2; dy <= 2; ++dy)
              for (int dx = -2; dx <= 2; ++dx)
                total += clampSample<T>(int64_t(absDiffOf(at(refA, x0, y0, dx, dy), at(F, fx, fy, dx, dy))) +
                                        int64_t(absDiffOf(at(refB, x0, y0, dx, dy), at(G, gx, gy, dx, dy))));
            a = T(std::nearbyint(double(total) / 25.0));
          }
          expected.costA.at(x, y) = weight == 64 ? a : weighOf(a, weight);
          T b = absDiffOf(at(refB, x0, y0), at(G, gx, gy));
          if (y < h - 1) b = meanOf(absDiffOf(at(refB, x0, y0, 0, 1), at(G, gx, gy, 0, 1)), b);
          b = meanOf(expected.scratch.at(x, y), b);
          expected.costB.at(x, y) = weight == 64 ? b : weighOf(b, weight);
        }

      for (const bool avx2 : {false, true}) {
        if (avx2 && !vpp::cpu::hasAvx2()) continue;
        vpp::cpu::allowAvx2(avx2);
        Maps<T> got(w, h);
        EXPECT_EQ(fieldCostTemporal<T>(kept, refB, refA, x0, y0, {w, h}, weight, value, F, fx, fy, kept, G, gx, gy,
                                       kept, Hf, hx, hy, got.costA, got.costB, got.candidate, got.scratch),
                  vpp::kOk);
        EXPECT_TRUE(got == expected) << (avx2 ? "AVX2 rows" : "portable rows");
      }
      vpp::cpu::allowAvx2(true);
    }
}

// The AVX2 rows against the portable ones at the widths around whole
// vectors (the last vector of a row overlaps the one before), the kernels'
// own widths and the heights around the box's reach, bit for bit, with
// samples at the type's extremes and weights below, at and above 64.
TYPED_TEST(FieldTemporalRows, VectorRowsMatchThePortableRowsAtEveryWidth) {
  using T = TypeParam;
  if (!vpp::cpu::hasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  const T top = std::numeric_limits<T>::max();
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> any(0, top), pick(0, 9);
  for (const int w : {20, 35, 36, 37, 47, 63, 64, 65, 100, 154})
    for (const int h : {5, 6, 7, 11})
      for (const T weight : {T(64), T(40), T(77), top}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h << ", weight " << int(weight));
        const int W = w + 8, H = h + 8;
        Image<T> refA(W, H), refB(W, H), value(W, H), F(W, H), G(W, H), Hf(W, H), kept(W, H);
        for (Image<T>* img : {&refA, &refB, &value, &F, &G, &Hf, &kept})
          for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
              const int k = pick(rng);
              img->at(x, y) = k == 0 ? top : (k == 1 ? T(0) : T(any(rng)));
            }
        Maps<T> portable(w, h), vector(w, h);
        for (const bool avx2 : {false, true}) {
          vpp::cpu::allowAvx2(avx2);
          Maps<T>& got = avx2 ? vector : portable;
          EXPECT_EQ(fieldCostTemporal<T>(kept, refB, refA, 3, 2, {w, h}, weight, value, F, 1, 4, kept, G, 4, 1, kept,
                                         Hf, 2, 3, got.costA, got.costB, got.candidate, got.scratch),
                    vpp::kOk);
        }
        vpp::cpu::allowAvx2(true);
        EXPECT_TRUE(vector == portable);
      }
}

// The 16-bit vector rows take the mean of a 5 x 5 box of non-negative
// samples as trunc(float(s + 12) / 25); that is floor((s + 12) / 25) for
// every sum the box can reach.
TEST(FieldTemporalRowsMean, SinglePrecisionQuotientIsExactForEveryBoxSum) {
  for (int32_t s = 0; s <= 25 * 32767; ++s) {
    const volatile float t = float(s + 12);
    ASSERT_EQ(int32_t(t / 25.0f), (s + 12) / 25) << s;
  }
}

}  // namespace
