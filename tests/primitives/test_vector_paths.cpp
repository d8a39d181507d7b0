// The AVX2 rows of the primitives against the portable rows they are
// compiled from, bit for bit: every operation the engines run many passes of,
// over both sample types, every scale-factor class, widths that leave every
// possible tail, and rows holding the extremes of the type.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "vpp/vpp.h"

namespace {

// Turns the AVX2 rows on or off for one scope.
class Avx2Rows {
 public:
  explicit Avx2Rows(bool on) { vpp::cpu::allowAvx2(on); }
  ~Avx2Rows() { vpp::cpu::allowAvx2(true); }
};

// A w x h image (rows 64 bytes apart beyond the width) of random samples,
// the type's extremes mixed in.
template <class T>
struct Picture {
  int w, h, step;
  std::vector<T> samples;
  Picture(int width, int height, uint32_t seed)
      : w(width), h(height), step(int(sizeof(T)) * (width + 64 / int(sizeof(T)))), samples(size_t(step) * h) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    const T special[] = {std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), T(0), T(1), T(64)};
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = i % 7 == 0 ? special[(i / 7) % 5] : T(d(rng));
  }
  T* at(int x, int y) { return vpp::row(samples.data(), step, y) + x; }
};

// run(dst) on both paths into copies of one destination; the results and
// the statuses must agree (the margins of dst included).
template <class T, class Run>
void expectSamePaths(Picture<T> dst, Run&& run) {
  if (!vpp::cpu::hasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  Picture<T> portable = dst, vector = dst;
  int a = 0, b = 0;
  {
    Avx2Rows off(false);
    a = run(portable);
  }
  b = run(vector);
  EXPECT_EQ(a, b);
  EXPECT_TRUE(portable.samples == vector.samples);
}

template <class T>
class VectorPaths : public ::testing::Test {};
using SampleTypes = ::testing::Types<uint8_t, int16_t>;
TYPED_TEST_SUITE(VectorPaths, SampleTypes);

constexpr int kWidths[] = {1, 7, 31, 33, 64, 97, 218};

TYPED_TEST(VectorPaths, ArithmeticRowsAgree) {
  using T = TypeParam;
  const int maxSf = sizeof(T) == 1 ? 16 : 32;
  for (const int w : kWidths)
    for (int sf : {0, 1, 2, 6, maxSf - 2, maxSf + 1}) {
      SCOPED_TRACE(testing::Message() << "width " << w << ", sf " << sf);
      Picture<T> a(w, 5, 1 + w), b(w, 5, 2 + w), dst(w, 5, 3 + w);
      for (const T c : {T(0), T(3), T(64), T(200), std::numeric_limits<T>::max(), std::numeric_limits<T>::min()}) {
        expectSamePaths(dst, [&](Picture<T>& d) {
          return vpp::add<T>(a.at(0, 0), a.step, b.at(0, 0), b.step, d.at(0, 0), d.step, {w, 5}, sf);
        });
        expectSamePaths(dst, [&](Picture<T>& d) {
          return vpp::addC<T>(a.at(0, 0), a.step, c, d.at(0, 0), d.step, {w, 5}, sf);
        });
        expectSamePaths(dst, [&](Picture<T>& d) {
          return vpp::mulC<T>(a.at(0, 0), a.step, c, d.at(0, 0), d.step, {w, 5}, sf);
        });
      }
      expectSamePaths(dst, [&](Picture<T>& d) {
        return vpp::absDiff<T>(a.at(0, 0), a.step, b.at(0, 0), b.step, d.at(0, 0), d.step, {w, 5});
      });
      // In place, as the cost maps weigh and offset their costs.
      expectSamePaths(a, [&](Picture<T>& d) {
        return vpp::mulC<T>(d.at(0, 0), d.step, T(96), d.at(0, 0), d.step, {w, 5}, 6);
      });
    }
}

TYPED_TEST(VectorPaths, BoxRowsAgree) {
  using T = TypeParam;
  for (const int w : kWidths) {
    SCOPED_TRACE(testing::Message() << "width " << w);
    Picture<T> src(w + 4, 12, 7 + w), dst(w, 8, 8 + w);
    expectSamePaths(dst, [&](Picture<T>& d) {
      return vpp::boxAverage<T, 3>(src.at(1, 1), src.step, d.at(0, 0), d.step, {w, 8});
    });
    expectSamePaths(dst, [&](Picture<T>& d) {
      return vpp::boxAverage<T, 5>(src.at(2, 2), src.step, d.at(0, 0), d.step, {w, 8});
    });
  }
}

// The 5 x 5 box on both paths against its per-pixel definition at the
// widths around whole vectors (the last vector of a row overlaps the one
// before), the engines' tile widths and one wider than a strip of columns.
TYPED_TEST(VectorPaths, BoxRowsFollowTheDefinitionAtEveryWidth) {
  using T = TypeParam;
  for (const int w : {30, 31, 32, 33, 47, 63, 64, 65, 150, 1030})
    for (const bool avx2 : {false, true}) {
      SCOPED_TRACE(testing::Message() << "width " << w << (avx2 ? ", AVX2" : ", portable"));
      Picture<T> src(w + 4, 10, 21 + w), expected(w, 6, 22 + w);
      Picture<T> got = expected;
      ASSERT_EQ((vpp::boxAverageRef<T, 5>(src.at(2, 2), src.step, expected.at(0, 0), expected.step, {w, 6})),
                vpp::kOk);
      Avx2Rows rows(avx2);
      ASSERT_EQ((vpp::boxAverage<T, 5>(src.at(2, 2), src.step, got.at(0, 0), got.step, {w, 6})), vpp::kOk);
      EXPECT_TRUE(got.samples == expected.samples);
    }
}

// The 3x3 Gaussian and the L1 distance on both paths at the widths around
// whole vectors (the last vector of a row overlaps the one before, and the
// distance must not count its lanes twice), the engines' tile widths and
// one wider than a strip of columns.
TYPED_TEST(VectorPaths, GaussianAndDistanceAgreeAtEveryWidth) {
  using T = TypeParam;
  for (const int w : {31, 32, 33, 47, 63, 64, 65, 154, 178, 1030}) {
    SCOPED_TRACE(testing::Message() << "width " << w);
    Picture<T> src(w + 2, 9, 31 + w), dst(w, 7, 32 + w), other(w, 9, 33 + w);
    expectSamePaths(dst, [&](Picture<T>& d) {
      return vpp::filterGauss3x3<T>(src.at(1, 1), src.step, d.at(0, 0), d.step, {w, 7});
    });
    if (!vpp::cpu::hasAvx2()) continue;
    double portable = -1, vector = -2;
    {
      Avx2Rows off(false);
      ASSERT_EQ(vpp::normDiffL1<T>(src.at(0, 0), src.step, other.at(0, 0), other.step, {w, 9}, &portable), vpp::kOk);
    }
    ASSERT_EQ(vpp::normDiffL1<T>(src.at(0, 0), src.step, other.at(0, 0), other.step, {w, 9}, &vector), vpp::kOk);
    EXPECT_EQ(portable, vector);
  }
}

// The single-precision kernel rows on both paths against the per-pixel
// definition: the prefilter's 5 x 5 Gaussian (a divisor that is no power of
// two, so the rounding goes through the reciprocal) and a 3 x 1 kernel with
// negative taps and a power-of-two divisor, at widths that leave every tail.
TYPED_TEST(VectorPaths, FloatKernelRowsFollowTheDefinition) {
  using T = TypeParam;
  const int32_t sharpen[3] = {-1, 6, -1};
  for (const int w : {1, 7, 9, 31, 33, 64, 97, 218, 300})
    for (const bool avx2 : {false, true}) {
      SCOPED_TRACE(testing::Message() << "width " << w << (avx2 ? ", AVX2" : ", portable"));
      Picture<T> src(w + 4, 10, 41 + w), expected(w, 6, 42 + w);
      Picture<T> got = expected;
      Avx2Rows rows(avx2);
      ASSERT_EQ(vpp::filterKernelRef<T>(src.at(2, 2), src.step, expected.at(0, 0), expected.step, {w, 6},
                                        &vpp::kGauss5x5[0][0], 5, 5, 2, 2, vpp::kGauss5x5Divisor),
                vpp::kOk);
      ASSERT_EQ(vpp::filterKernel<T>(src.at(2, 2), src.step, got.at(0, 0), got.step, {w, 6}, &vpp::kGauss5x5[0][0], 5,
                                     5, 2, 2, vpp::kGauss5x5Divisor),
                vpp::kOk);
      EXPECT_TRUE(got.samples == expected.samples) << "5 x 5 Gaussian";
      ASSERT_EQ(vpp::filterKernelRef<T>(src.at(2, 2), src.step, expected.at(0, 0), expected.step, {w, 6}, sharpen, 3,
                                        1, 1, 0, 4),
                vpp::kOk);
      ASSERT_EQ(vpp::filterKernel<T>(src.at(2, 2), src.step, got.at(0, 0), got.step, {w, 6}, sharpen, 3, 1, 1, 0, 4),
                vpp::kOk);
      EXPECT_TRUE(got.samples == expected.samples) << "3 x 1 kernel";
    }
}

TYPED_TEST(VectorPaths, DistanceSumsAgree) {
  using T = TypeParam;
  if (!vpp::cpu::hasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  for (const int w : kWidths) {
    Picture<T> a(w, 6, 11 + w), b(w, 6, 12 + w);
    double portable = -1, vector = -2;
    {
      Avx2Rows off(false);
      ASSERT_EQ(vpp::normDiffL1<T>(a.at(0, 0), a.step, b.at(0, 0), b.step, {w, 6}, &portable), vpp::kOk);
    }
    ASSERT_EQ(vpp::normDiffL1<T>(a.at(0, 0), a.step, b.at(0, 0), b.step, {w, 6}, &vector), vpp::kOk);
    EXPECT_EQ(portable, vector) << "width " << w;
  }
}

TEST(VectorPaths, RejectedCallsAnswerAlikeOnBothPaths) {
  uint8_t a[4] = {}, d[4] = {};
  for (const bool on : {false, true}) {
    Avx2Rows rows(on);
    EXPECT_EQ(vpp::add<uint8_t>(nullptr, 4, a, 4, d, 4, {4, 1}, 0), vpp::kNullPtrErr);
    EXPECT_EQ(vpp::mulC<uint8_t>(a, 4, 2, d, 4, {0, 1}, 0), vpp::kSizeErr);
    EXPECT_EQ((vpp::boxAverage<uint8_t, 3>(a, 4, nullptr, 4, {1, 1})), vpp::kNullPtrErr);
  }
}

}  // namespace
