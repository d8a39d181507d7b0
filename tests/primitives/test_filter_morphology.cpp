/*
 * Checks the rectangular min and max filters with half-widths rx and ry for 8-bit, 16-bit signed
 * and float samples. expectAgrees runs each fast filter and its reference on the same random
 * source, then compares every destination byte. A single bright sample checks that dilation covers
 * exactly the window. Invalid radius, pointer or size arguments must return their error codes
 * without writing.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "test_filter_common.h"
#include "vpp/morphology.h"

namespace {

using vptest::Field;

template <class T>
void expectAgrees(double lo, double hi) {
  struct R { int rx, ry; };
  // The radii include zero on each axis, unequal pairs, and rx = 40, which is wider than the 1-
  // and 9-sample rows.
  for (const R r : {R{0, 0}, R{1, 1}, R{2, 1}, R{0, 3}, R{4, 0}, R{40, 2}})
    for (const int w : {1, 9, 130, 2100}) {
      // The source's third argument is the larger of the two radii, so it grows with the widest
      // reach of the window.
      Field<T> src(w, 5, r.rx > r.ry ? r.rx : r.ry);
      // Each width and radius pair gets its own seed. For example, w = 9, rx = 2, ry = 1 gives 9 +
      // 20 + 1 = 30.
      src.fillRandom(uint32_t(w + 10 * r.rx + r.ry), lo, hi);
      for (const bool isMax : {false, true}) {
        Field<T> fast(w, 5, 1, T(3)), ref(w, 5, 1, T(3));
        const vpp::Roi roi{w, 5};
        if (isMax) {
          ASSERT_EQ(vpp::filterMax<T>(src.origin(), src.step, fast.origin(), fast.step, roi, r.rx, r.ry), vpp::kOk);
          ASSERT_EQ(vpp::filterMaxRef<T>(src.origin(), src.step, ref.origin(), ref.step, roi, r.rx, r.ry), vpp::kOk);
        } else {
          ASSERT_EQ(vpp::filterMin<T>(src.origin(), src.step, fast.origin(), fast.step, roi, r.rx, r.ry), vpp::kOk);
          ASSERT_EQ(vpp::filterMinRef<T>(src.origin(), src.step, ref.origin(), ref.step, roi, r.rx, r.ry), vpp::kOk);
        }
        // Comparing whole byte vectors makes the fast and reference results agree outside the
        // region too, not only inside it.
        EXPECT_EQ(fast.bytes, ref.bytes) << w << " " << r.rx << "," << r.ry << " max " << isMax;
        EXPECT_TRUE(vptest::untouchedOutside(fast, 0, 0, w, 5, T(3)));
      }
    }
}

TEST(Morphology, FastPathEqualsWindowScan) {
  expectAgrees<uint8_t>(0, 255);
  expectAgrees<int16_t>(-32768, 32767);
  expectAgrees<float>(-100, 100);
}

TEST(Morphology, WindowIsTheRectangleAroundThePixel) {
  // One bright sample spreads over exactly the window when dilated.
  Field<uint8_t> src(9, 7, 3, 0), dst(9, 7, 0);
  src.at(4, 3) = 200;
  // With rx = 2 and ry = 1, the value 200 at (4,3) must fill x from 2 to 6 and y from 2 to 4, a
  // 5x3 block. Every other sample stays 0.
  ASSERT_EQ(vpp::filterMax_8u_C1(src.origin(), src.step, dst.origin(), dst.step, {9, 7}, 2, 1), vpp::kOk);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(dst.at(x, y), (std::abs(x - 4) <= 2 && std::abs(y - 3) <= 1) ? 200 : 0);
}

TEST(Morphology, RejectedCallsWriteNothing) {
  Field<uint8_t> src(4, 4, 2), dst(4, 4, 0, 1);
  const auto before = dst.bytes;
  EXPECT_EQ(vpp::filterMin_8u_C1(src.origin(), src.step, dst.origin(), dst.step, {4, 4}, -1, 0), vpp::kMaskSizeErr);
  EXPECT_EQ(vpp::filterMax_8u_C1(nullptr, src.step, dst.origin(), dst.step, {4, 4}, 1, 1), vpp::kNullPtrErr);
  EXPECT_EQ(vpp::filterMax_8u_C1(src.origin(), src.step, dst.origin(), dst.step, {-1, 4}, 1, 1), vpp::kSizeErr);
  // None of the three rejected calls may change any byte of dst, including its prefilled samples.
  EXPECT_EQ(dst.bytes, before);
}

}  // namespace
