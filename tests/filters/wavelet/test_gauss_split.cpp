// Gaussian low/high splits: what each member writes and subtracts, refused
// sigmas, sizes, and that the three-plane members and the plane split agree.
#include <gtest/gtest.h>

#include <cmath>

#include "filters/wavelet/gauss_split.h"
#include "image/core/image_ops.h"
#include "image/smoothing/wzgauss11.h"
#include "wavelet_test_support.h"

namespace {

using namespace wavelettest;

constexpr float kSentinel = -999.0f;

TEST(GaussSplit, ConstantSourceGoesToTheLowPassWhereItIsWritten) {
  const float sigma = 2.2f;  // 9 taps, half 4
  const int half = gaussKernelLength_32f(sigma) / 2;
  PlanarImage<float> src(40, 30), dst(40, 30);
  EXPECT_EQ(setPlanar_32f(77.0f, &src), vpp::kOk);
  EXPECT_EQ(setPlanar_32f(kSentinel, &dst), vpp::kOk);
  ASSERT_EQ(guassLPFHPF(src, dst, sigma), 1);
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool written = x >= half && x < 40 - half;
        if (written) {
          ASSERT_NEAR(dst.plane(c)[y * dst.step / 4 + x], 77.0f, 1e-4f) << x << "," << y;
          ASSERT_NEAR(src.plane(c)[y * src.step / 4 + x], 0.0f, 1e-4f);
        } else {
          ASSERT_EQ(dst.plane(c)[y * dst.step / 4 + x], kSentinel);
          ASSERT_EQ(src.plane(c)[y * src.step / 4 + x], 77.0f - kSentinel);
        }
      }
}

// The three-plane members and the plane split (in strips of rows) give the
// same bits; the source plus the low-pass is the input up to rounding. Sizes
// cover one strip, several, a last short strip, and planes smaller than the
// kernel in either direction.
TEST(GaussSplit, MembersAgreeAndTheSplitAddsUpToTheInput) {
  struct Size2 {
    int w, h;
  };
  for (const Size2 sz : {Size2{53, 41}, Size2{40, 100}, Size2{37, 32}, Size2{30, 7}, Size2{5, 70}}) {
    for (float sigma : {0.75f, 1.0f, 2.2f, 5.0f}) {
      SCOPED_TRACE(::testing::Message() << sz.w << "x" << sz.h << " sigma " << sigma);
      const int w = sz.w, h = sz.h;
      PlanarImage<float> in(w, h), a, b, c, lowA(w, h), lowB(w, h), lowC(w, h);
      fillTexture(in, 3);
      copyInto(in, a);
      copyInto(in, b);
      copyInto(in, c);
      for (PlanarImage<float>* l : {&lowA, &lowB, &lowC}) EXPECT_EQ(setPlanar_32f(0.0f, l), vpp::kOk);
      Image<float> tmp, strip(w, kSplitStrip);
      ASSERT_EQ(guassLPFHPF(a, lowA, sigma), 1);
      ASSERT_EQ(guassLPFHPF_tmp(b, lowB, sigma, tmp), 1);
      for (int p = 0; p < 3; ++p)
        splitPlane_32f(c.plane(p), c.step, lowC.plane(p), lowC.step, w, h, sigma, strip.data, strip.step);
      EXPECT_TRUE(same(a, b));
      EXPECT_TRUE(same(lowA, lowB));
      EXPECT_TRUE(same(a, c));
      EXPECT_TRUE(same(lowA, lowC));
      for (int p = 0; p < 3; ++p)
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const float sum = planeOf(a, p).rowPtr(y)[x] + planeOf(lowA, p).rowPtr(y)[x];
            ASSERT_NEAR(sum, planeOf(in, p).rowPtr(y)[x], 1e-4f);
          }
    }
  }
}

TEST(GaussSplit, RefusedSigmaStillSubtractsTheLowPassContent) {
  PlanarImage<float> src(30, 30), dst(30, 30), before;
  fillTexture(src, 1);
  fillTexture(dst, 2);
  copyInto(src, before);
  PlanarImage<float> dstBefore;
  copyInto(dst, dstBefore);
  Image<float> tmp;
  for (int member = 0; member < 2; ++member) {
    PlanarImage<float> s;
    copyInto(before, s);
    ASSERT_EQ(member == 0 ? guassLPFHPF(s, dst, 0.3f) : guassLPFHPF_tmp(s, dst, 0.3f, tmp), 1);
    EXPECT_TRUE(same(dst, dstBefore));
    for (int p = 0; p < 3; ++p)
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
          ASSERT_EQ(planeOf(s, p).rowPtr(y)[x], planeOf(before, p).rowPtr(y)[x] - planeOf(dst, p).rowPtr(y)[x]);
  }
}

TEST(GaussSplit, PlaneMemberCopiesThenSmoothsThroughSixteenBits) {
  Image<float> src(33, 27), dst(5, 5), in;
  fillTexture(src, 4);
  copyInto(src, in);
  // A refused sigma: dst = src, src = 0.
  ASSERT_EQ(guassLPFHPF_32f(src, dst, 0.3f), 1);
  EXPECT_TRUE(same(dst, in));
  for (int y = 0; y < 27; ++y)
    for (int x = 0; x < 33; ++x) ASSERT_EQ(src.at(x, y), 0.0f);
  // A real split: dst is gaussN_32f of the input; src + dst = input.
  copyInto(in, src);
  Image<float> expect;
  copyInto(in, expect);
  EXPECT_GT(gaussN_32f(expect, 1.5f, 1.5f), 0);
  ASSERT_EQ(guassLPFHPF_32f(src, dst, 1.5f), 1);
  EXPECT_TRUE(same(dst, expect));
  for (int y = 0; y < 27; ++y)
    for (int x = 0; x < 33; ++x) ASSERT_EQ(src.at(x, y), in.at(x, y) - expect.at(x, y));
}

// A larger low-pass record: only the source's width x height is subtracted,
// and the low-pass beyond it keeps its content.
TEST(GaussSplit, LargerLowPassOnlyTheSourceAreaCounts) {
  PlanarImage<float> src(30, 28), dst(40, 36);
  EXPECT_EQ(setPlanar_32f(10.0f, &src), vpp::kOk);
  EXPECT_EQ(setPlanar_32f(kSentinel, &dst), vpp::kOk);
  ASSERT_EQ(guassLPFHPF(src, dst, 1.0f), 1);
  for (int p = 0; p < 3; ++p) {
    for (int y = 0; y < 36; ++y)
      for (int x = 0; x < 40; ++x)
        if (x >= 30 || y >= 28) {
          ASSERT_EQ(planeOf(dst, p).rowPtr(y)[x], kSentinel);
        }
    EXPECT_NEAR(planeOf(src, p).rowPtr(10)[10], 0.0f, 1e-5f);
  }
}

}  // namespace
