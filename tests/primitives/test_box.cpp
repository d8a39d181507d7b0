// 3x3 and 5x5 box averages.
#include <gtest/gtest.h>

#include <cmath>

#include "support/test_images.h"
#include "vpp/vpp.h"

namespace {

// The neighbourhood mean rounded to nearest with ties to even, in double.
template <class T>
T boxExpect(const Image<T>& src, int cx, int cy, int k) {
  // The window reaches k / 2 samples past the centre, so the caller must leave that much margin
  // around the region.
  double sum = 0;
  for (int j = -k / 2; j <= k / 2; ++j)
    for (int i = -k / 2; i <= k / 2; ++i) sum += src.at(cx + i, cy + j);
  // k * k is odd (9 or 25), so an integer sum divided by it is never exactly a half, and the tie
  // rule never decides.
  return T(std::nearbyint(sum / (k * k)));
}

template <class T, int K>
void checkBox(int w, int h, double lo, double hi, uint32_t seed) {
  // The region starts at (3, 2) and leaves a margin beyond the filter's reach.
  Image<T> src(w + 7, h + 6), fast(w + 7, h + 6), ref(w + 7, h + 6);
  vptest::fillRandom(src, seed, lo, hi);
  // Both outputs start as the sentinel, so any write outside the region shows up in the full-image
  // scan.
  const T sentinel = T(77);
  vpp::set<T>(sentinel, fast.data, fast.step, {fast.width, fast.height});
  vpp::set<T>(sentinel, ref.data, ref.step, {ref.width, ref.height});
  // Both the fast rows and the reference must equal the double-precision mean.
  ASSERT_EQ((vpp::boxAverage<T, K>(&src.at(3, 2), src.step, &fast.at(3, 2), fast.step, {w, h})), vpp::kOk);
  ASSERT_EQ((vpp::boxAverageRef<T, K>(&src.at(3, 2), src.step, &ref.at(3, 2), ref.step, {w, h})), vpp::kOk);
  for (int y = 0; y < fast.height; ++y)
    for (int x = 0; x < fast.width; ++x) {
      const bool inside = x >= 3 && x < 3 + w && y >= 2 && y < 2 + h;
      const T e = inside ? boxExpect(src, x, y, K) : sentinel;
      ASSERT_EQ(fast.at(x, y), e) << K << "x" << K << " at " << x << "," << y << " width " << w;
      ASSERT_EQ(ref.at(x, y), e) << "reference " << K << "x" << K << " at " << x << "," << y;
    }
}

TEST(Box, AgreesWithTheRoundedMeanOnRandomImages) {
  // Widths around the column chunk of the fast rows, and full-range samples.
  for (int w : {1, 2, 17, 1023, 1024, 1025, 2100}) {
    checkBox<uint8_t, 3>(w, 4, 0, 255, 1 + w);
    checkBox<uint8_t, 5>(w, 4, 0, 255, 2 + w);
    checkBox<int16_t, 3>(w, 3, -32768, 32767, 3 + w);
    checkBox<int16_t, 5>(w, 3, -32768, 32767, 4 + w);
  }
  // Small ranges make many sums land near a half.
  checkBox<uint8_t, 5>(300, 20, 0, 3, 9);
  checkBox<int16_t, 5>(300, 20, -2, 2, 10);
  checkBox<int16_t, 3>(300, 20, -2, 2, 11);
}

TEST(Box, RoundsToTheNearestMean) {
  Image<uint8_t> src(5, 5), dst(5, 5);
  // Sums 12, 13 of 25: 0.48 -> 0, 0.52 -> 1; 4 and 5 of 9: 0.44 -> 0, 0.56 -> 1.
  struct Case { int ones; int k; int expect; };
  for (const Case c : {Case{12, 5, 0}, Case{13, 5, 1}, Case{4, 3, 0}, Case{5, 3, 1}}) {
    vpp::set_8u_C1(0, src.data, src.step, {5, 5});
    for (int i = 0; i < c.ones; ++i) {
      // off places the ones at the top-left of the centred k x k window, filling it row by row.
      // off is 0 for 5x5 and 1 for 3x3.
      const int off = (5 - c.k) / 2;
      src.at(off + i % c.k, off + i / c.k) = 1;
    }
    // The region is the single sample at (2, 2), whose window is exactly the prepared one.
    if (c.k == 5) vpp::box5x5_8u_C1(&src.at(2, 2), src.step, &dst.at(2, 2), dst.step, {1, 1});
    else vpp::box3x3_8u_C1(&src.at(2, 2), src.step, &dst.at(2, 2), dst.step, {1, 1});
    EXPECT_EQ(dst.at(2, 2), c.expect) << c.ones << " of " << c.k * c.k;
  }
  // Negative sums: -12/25 -> 0, -13/25 -> -1.
  Image<int16_t> s16(5, 5), d16(5, 5);
  for (const Case c : {Case{12, 5, 0}, Case{13, 5, -1}}) {
    vpp::set_16s_C1(0, s16.data, s16.step, {5, 5});
    // The -1 values fill the 5 x 5 image row by row from (0, 0), which is exactly the window of
    // (2, 2).
    for (int i = 0; i < c.ones; ++i) s16.at(i % 5, i / 5) = -1;
    vpp::box5x5_16s_C1(&s16.at(2, 2), s16.step, &d16.at(2, 2), d16.step, {1, 1});
    EXPECT_EQ(d16.at(2, 2), c.expect);
  }
}

TEST(Box, UniformImagesAreFixedAndRejectionsWriteNothing) {
  Image<int16_t> src(40, 9), dst(40, 9);
  vpp::set_16s_C1(-32768, src.data, src.step, {40, 9});
  vpp::set_16s_C1(5, dst.data, dst.step, {40, 9});
  // The 36 x 5 region at (2, 2) ends at (37, 6). Its first and last samples must keep the minimum
  // value, because the mean of equal samples is that value.
  ASSERT_EQ(vpp::box5x5_16s_C1(&src.at(2, 2), src.step, &dst.at(2, 2), dst.step, {36, 5}), vpp::kOk);
  EXPECT_EQ(dst.at(2, 2), -32768);
  EXPECT_EQ(dst.at(37, 6), -32768);
  // The snapshot is taken after the valid call, so the rejected calls below must leave it
  // unchanged.
  const auto before = vptest::samples(dst);
  EXPECT_EQ(vpp::box5x5_16s_C1(nullptr, src.step, &dst.at(2, 2), dst.step, {3, 3}), vpp::kNullPtrErr);
  EXPECT_EQ(vpp::box3x3_16s_C1(&src.at(2, 2), src.step, &dst.at(2, 2), dst.step, {0, 3}), vpp::kSizeErr);
  EXPECT_EQ(vpp::box3x3_16s_C1(&src.at(2, 2), src.step, &dst.at(2, 2), dst.step, {3, -4}), vpp::kSizeErr);
  EXPECT_EQ(vptest::samples(dst), before);
}

}  // namespace
