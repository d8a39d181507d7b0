// L1 norms of images and of differences.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/test_images.h"
#include "vpp/vpp.h"

namespace {

// Fills two w x h images from neighbouring seeds and requires the fast difference norm, its
// reference form and the plain L1 norm to equal a directly computed sum exactly, not within a
// tolerance.
template <class T>
void checkNorms(int w, int h, double lo, double hi, uint32_t seed) {
  Image<T> a(w, h), b(w, h);
  vptest::fillRandom(a, seed, lo, hi);
  vptest::fillRandom(b, seed + 1, lo, hi);
  // The sums are kept in long double so the expected value carries no rounding; at most 640 × 5 ×
  // 65535 ≈ 2.1e8, well inside the integers a double holds exactly.
  long double diff = 0, plain = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      diff += std::fabs(double(a.at(x, y)) - double(b.at(x, y)));
      plain += std::fabs(double(a.at(x, y)));
    }
  double d = -1, dr = -1, p = -1;
  ASSERT_EQ(vpp::normDiffL1<T>(a.data, a.step, b.data, b.step, {w, h}, &d), vpp::kOk);
  ASSERT_EQ(vpp::normDiffL1Ref<T>(a.data, a.step, b.data, b.step, {w, h}, &dr), vpp::kOk);
  ASSERT_EQ(vpp::normL1<T>(a.data, a.step, {w, h}, &p), vpp::kOk);
  EXPECT_EQ(d, double(diff)) << w << "x" << h;
  EXPECT_EQ(dr, double(diff)) << w << "x" << h;
  EXPECT_EQ(p, double(plain)) << w << "x" << h;
}

TEST(Norm, ExactSumsOnRandomImages) {
  for (int w : {1, 3, 16, 31, 640}) {
    checkNorms<uint8_t>(w, 5, 0, 255, 1 + w);
    checkNorms<int16_t>(w, 5, -32768, 32767, 2 + w);
  }
}

TEST(Norm, LongRowsOfExtremesDoNotWrap) {
  // 70000 differences of 65535 pass 2^32 within one row.
  const int n = 70000;
  std::vector<int16_t> lo(n, -32768), hi(n, 32767);
  double d = 0, p = 0;
  // A step of 0 makes every row of the region read the same vector, so three rows of 70000 samples
  // need only one row of memory; the expected total is 3 × 70000 × 65535.
  ASSERT_EQ(vpp::normDiffL1_16s_C1(lo.data(), 0, hi.data(), 0, {n, 3}, &d), vpp::kOk);
  EXPECT_EQ(d, 3.0 * n * 65535.0);
  ASSERT_EQ(vpp::normL1_16s_C1(lo.data(), 0, {n, 2}, &p), vpp::kOk);
  // Each sample of -32768 adds 32768, so two rows give 2 × 70000 × 32768.
  EXPECT_EQ(p, 2.0 * n * 32768.0);
}

TEST(Norm, SubWindowsAndRejections) {
  Image<uint8_t> a(9, 7), b(9, 7);
  vpp::set_8u_C1(10, a.data, a.step, {9, 7});
  vpp::set_8u_C1(13, b.data, b.step, {9, 7});
  a.at(0, 0) = 200;  // outside the window below
  double v = -1;
  // The window starts at (1,1) in a and (2,2) in b: 4 × 3 = 12 samples, each |10 − 13| = 3, giving
  // 36; the 200 at (0,0) must not count.
  ASSERT_EQ(vpp::normDiffL1_8u_C1(&a.at(1, 1), a.step, &b.at(2, 2), b.step, {4, 3}, &v), vpp::kOk);
  EXPECT_EQ(v, 12 * 3.0);
  v = -1;
  EXPECT_EQ(vpp::normDiffL1_8u_C1(nullptr, a.step, b.data, b.step, {4, 3}, &v), vpp::kNullPtrErr);
  EXPECT_EQ(vpp::normDiffL1_8u_C1(a.data, a.step, b.data, b.step, {4, 3}, nullptr), vpp::kNullPtrErr);
  EXPECT_EQ(vpp::normDiffL1_8u_C1(a.data, a.step, b.data, b.step, {0, 3}, &v), vpp::kSizeErr);
  EXPECT_EQ(vpp::normL1_8u_C1(a.data, a.step, {4, 0}, &v), vpp::kSizeErr);
  // None of the four rejected calls may write the result, so v still holds the -1 set before them.
  EXPECT_EQ(v, -1);
}

}  // namespace
