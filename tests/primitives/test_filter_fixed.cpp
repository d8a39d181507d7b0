/*
 * Checks the fixed Gaussian filters (3x3 for 8u and 16s, 5x5 for 8u) against reference direct sums
 * on Field planes, whose margins supply the neighbours read around the region. Fast and reference
 * outputs must match byte for byte across the whole buffer, padding included, and samples outside
 * the region must keep their fill. Further tests pin the rounding: halves to even for 3x3, and
 * nearest for 5x5 and for roundDivOdd. They also check that a constant plane stays constant and
 * that refused calls write nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "test_filter_common.h"
#include "vpp/filter_fixed.h"

namespace {

using vptest::Field;

template <class T>
void expectGauss3x3Agrees(double lo, double hi) {
  // Widths from a single sample up to 1100, over 6 rows, with a 2-sample margin for the 1-sample
  // reach.
  for (const int w : {1, 2, 17, 1100}) {
    Field<T> src(w, 6, 2);
    src.fillRandom(uint32_t(w), lo, hi);
    Field<T> fast(w, 6, 2, T(5)), ref(w, 6, 2, T(5));
    ASSERT_EQ(vpp::filterGauss3x3<T>(src.origin(), src.step, fast.origin(), fast.step, {w, 6}), vpp::kOk);
    ASSERT_EQ(vpp::filterGauss3x3Ref<T>(src.origin(), src.step, ref.origin(), ref.step, {w, 6}), vpp::kOk);
    // Compares the whole buffers, margins and spare row bytes included, not just the region.
    EXPECT_EQ(fast.bytes, ref.bytes) << w;
    EXPECT_TRUE(vptest::untouchedOutside(fast, 0, 0, w, 6, T(5)));
  }
}

TEST(FilterFixed, Gauss3x3FastPathEqualsDirectSum) {
  expectGauss3x3Agrees<uint8_t>(0, 255);
  expectGauss3x3Agrees<int16_t>(-32768, 32767);
  expectGauss3x3Agrees<int16_t>(-3, 3);  // negative halves
}

TEST(FilterFixed, Gauss5x5FastPathEqualsDirectSum) {
  for (const int w : {1, 3, 64, 1100}) {
    Field<uint8_t> src(w, 7, 2);
    src.fillRandom(uint32_t(w + 5), 0, 255);
    Field<uint8_t> fast(w, 7, 2, 5), ref(w, 7, 2, 5);
    ASSERT_EQ(vpp::filterGauss5x5_8u_C1(src.origin(), src.step, fast.origin(), fast.step, {w, 7}), vpp::kOk);
    ASSERT_EQ(vpp::filterGauss5x5Ref<uint8_t>(src.origin(), src.step, ref.origin(), ref.step, {w, 7}), vpp::kOk);
    EXPECT_EQ(fast.bytes, ref.bytes) << w;
    EXPECT_TRUE(vptest::untouchedOutside(fast, 0, 0, w, 7, uint8_t(5)));
  }
}

TEST(FilterFixed, Gauss3x3RoundsHalvesToEven) {
  // Only the centre set: sum = 4v, so v = 2 gives 8/16 (0.5 -> 0), v = 6
  // gives 24/16 (1.5 -> 2), v = 10 gives 40/16 (2.5 -> 2).
  struct Case { int v, expect; };
  for (const Case c : {Case{2, 0}, Case{6, 2}, Case{10, 2}, Case{14, 4}, Case{-2, 0}, Case{-6, -2}}) {
    Field<int16_t> s(1, 1, 1, 0), d(1, 1, 0);
    s.at(0, 0) = int16_t(c.v);
    ASSERT_EQ(vpp::filterGauss3x3_16s_C1(s.origin(), s.step, d.origin(), d.step, {1, 1}), vpp::kOk);
    EXPECT_EQ(d.at(0, 0), c.expect) << c.v;
    if (c.v >= 0) {
      Field<uint8_t> s8(1, 1, 1, 0), d8(1, 1, 0);
      s8.at(0, 0) = uint8_t(c.v);
      ASSERT_EQ(vpp::filterGauss3x3_8u_C1(s8.origin(), s8.step, d8.origin(), d8.step, {1, 1}), vpp::kOk);
      EXPECT_EQ(d8.at(0, 0), c.expect) << c.v;
    }
  }
}

TEST(FilterFixed, Gauss5x5RoundsToNearestAndKeepsConstants) {
  // A single sample v at the centre: v * 127 / 571.
  for (int v = 0; v < 256; ++v) {
    Field<uint8_t> s(1, 1, 2, 0), d(1, 1, 0);
    s.at(0, 0) = uint8_t(v);
    ASSERT_EQ(vpp::filterGauss5x5_8u_C1(s.origin(), s.step, d.origin(), d.step, {1, 1}), vpp::kOk);
    EXPECT_EQ(d.at(0, 0), (2 * 127 * v + 571) / 1142) << v;
  }
  int sum = 0;
  // The weights sum to the divisor, which is why a constant plane, margins included, must come out
  // unchanged.
  for (const auto& r : vpp::kGauss5x5)
    for (int k : r) sum += k;
  EXPECT_EQ(sum, vpp::kGauss5x5Divisor);
  for (const int v : {0, 1, 128, 255}) {
    Field<uint8_t> s(9, 9, 2, uint8_t(v)), d(9, 9, 0);
    ASSERT_EQ(vpp::filterGauss5x5_8u_C1(s.origin(), s.step, d.origin(), d.step, {9, 9}), vpp::kOk);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 9; ++x) ASSERT_EQ(d.at(x, y), v);
  }
}

TEST(FilterFixed, RoundDivOddIsNearestForBothSigns) {
  // 571 is odd, so s / 571 is never exactly halfway. For example, s = -286 gives q = -0.5009,
  // which rounds to -1.
  for (int64_t s = -3000; s <= 3000; ++s) {
    const double q = double(s) / 571.0;
    EXPECT_EQ(vpp::roundDivOdd(s, 571), int64_t(std::floor(q + 0.5))) << s;
  }
}

TEST(FilterFixed, RejectedCallsWriteNothing) {
  Field<uint8_t> src(4, 4, 2), dst(4, 4, 0, 1);
  const auto before = dst.bytes;
  EXPECT_EQ(vpp::filterGauss3x3_8u_C1(nullptr, src.step, dst.origin(), dst.step, {4, 4}), vpp::kNullPtrErr);
  EXPECT_EQ(vpp::filterGauss5x5_8u_C1(src.origin(), src.step, dst.origin(), dst.step, {4, 0}), vpp::kSizeErr);
  EXPECT_EQ(dst.bytes, before);
}

}  // namespace
