/*
 * Tests the integer Gaussian kernels, the 9-tap separable smoothing members and gaussN_32f against
 * references computed sample by sample in this file. integerReference runs an optional vertical
 * pass from the input into a copy. It then runs an optional horizontal pass that reads that copy
 * and writes into a copy of the prior destination, so pixels a pass cannot reach keep their
 * earlier values. gauss9Reference and gaussNReference build the kernels and use gaussSigmaFilters
 * to decide which passes run. firstDifference returning -1 is taken as a whole-image match.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "image/smoothing/wzgauss11.h"
#include "test_wzgauss11_common.h"

namespace {

using wzt::clone;
using wzt::firstDifference;

// ---- kernels ------------------------------------------------------------------------------

TEST(IntegerKernels, NineTapExamples) {
  // In every case the divisor is the sum of the taps and the centre tap is 512; for example, 69 +
  // 512 + 69 = 650 at sigma 0.5, and 5 + 69 + 310 + 512 + 310 + 69 + 5 = 1280 at sigma 1.
  struct Case { float sigma; std::vector<int> taps; int divisor; };
  for (const Case& c : {Case{0.5f, {0, 0, 0, 69, 512, 69, 0, 0, 0}, 650},
                        Case{1.0f, {0, 5, 69, 310, 512, 310, 69, 5, 0}, 1280},
                        Case{2.0f, {69, 166, 310, 451, 512, 451, 310, 166, 69}, 2504},
                        Case{0.4f, {0, 0, 0, 22, 512, 22, 0, 0, 0}, 556}}) {
    int k[9];
    // The return value is the divisor that makes the taps sum to one.
    EXPECT_EQ(makeGaussKernel9_32s(k, c.sigma), c.divisor) << c.sigma;
    EXPECT_EQ(std::vector<int>(k, k + 9), c.taps) << c.sigma;
  }
}

// Length 0 writes nothing and returns 0, since k[0] keeps its -1. Length 5 at sigma 1 yields the
// middle five taps of the 9-tap kernel, and the return is their sum, 1270.
TEST(IntegerKernels, SampledKernelAndItsSum) {
  int k[7] = {-1, -1, -1, -1, -1, -1, -1};
  EXPECT_EQ(makeGaussKernel_32s(k, 0, 1.0f), 0);
  EXPECT_EQ(k[0], -1);
  EXPECT_EQ(makeGaussKernel_32s(k, 5, 1.0f), 69 + 310 + 512 + 310 + 69);
  EXPECT_EQ(std::vector<int>(k, k + 5), (std::vector<int>{69, 310, 512, 310, 69}));
  EXPECT_EQ(makeGaussKernel_32s(k, 7, 2.0f), 166 + 310 + 451 + 512 + 451 + 310 + 166);
}

// ---- references -----------------------------------------------------------------------------

uint8_t round8u(long sum, int divisor) {
  // A power-of-two divisor is divided exactly in double. Any other divisor, such as 650 or 1280,
  // is multiplied by a float reciprocal, so the reference rounds as the float path does. Ties go
  // to even: 24/16 = 1.5 gives 2.
  if ((divisor & (divisor - 1)) == 0) {
    const double q = double(sum) / divisor;
    return uint8_t(std::clamp(std::nearbyint(q), 0.0, 255.0));  // exact quotient, ties to even
  }
  return uint8_t(std::clamp(double(std::nearbyint(float(sum) * (1.0f / float(divisor)))), 0.0, 255.0));
}

// One sample of an integer pass: taps read through at(j), j = 0..len-1.
template <class T, class At>
T integerTap(const int* k, int len, int divisor, At at) {
  // For 8-bit the weighted sum is exact in long and is rounded once. For 16-bit each tap is first
  // scaled by the reciprocal and then accumulated in float in the order j = 0..len-1, so the float
  // rounding of that order is reproduced.
  if constexpr (std::is_same_v<T, uint8_t>) {
    long sum = 0;
    for (int j = 0; j < len; ++j) sum += long(k[j]) * at(j);
    return round8u(sum, divisor);
  } else {
    float acc = 0.0f;
    for (int j = 0; j < len; ++j) acc += (float(k[j]) * (1.0f / float(divisor))) * float(at(j));
    // The result saturates to the int16 range.
    return T(std::clamp(double(std::nearbyint(acc)), -32768.0, 32767.0));
  }
}

// The integer separable filter sample by sample; null kernels copy. The
// vertical pass leaves the rows it cannot reach as the source; the result's
// columns outside the horizontal pass keep out's values.
template <class T>
Image<T> integerReference(const Image<T>& in, const Image<T>& outBefore, const int* ky, int ly, const int* kx, int lx) {
  // The vertical pass reads in, never s, so every filtered row uses unfiltered input. Tap j reads
  // offset ly/2 - j.
  const int w = in.width, h = in.height;
  Image<T> s = clone(in), out = clone(outBefore);
  // When the image is shorter than the kernel (h < ly), the vertical pass is skipped and the rows
  // stay as the source.
  if (ky != nullptr && h >= ly) {
    int div = 0;
    for (int j = 0; j < ly; ++j) div += ky[j];
    for (int y = ly / 2; y < h - ly / 2; ++y)
      for (int x = 0; x < w; ++x)
        s.at(x, y) = integerTap<T>(ky, ly, div, [&](int j) { return in.at(x, y + ly / 2 - j); });
  }
  // Without a horizontal kernel, the vertical result is returned whole and outBefore is not used.
  if (kx == nullptr) return s;
  int div = 0;
  for (int j = 0; j < lx; ++j) div += kx[j];
  // When the image is narrower than the kernel, out is returned unchanged.
  if (w >= lx)
    for (int y = 0; y < h; ++y)
      for (int x = lx / 2; x < w - lx / 2; ++x)
        out.at(x, y) = integerTap<T>(kx, lx, div, [&](int j) { return s.at(x + lx / 2 - j, y); });
  return out;
}

template <class T>
Image<T> gauss9Reference(const Image<T>& in, float sx, float sy) {
  int kx[9], ky[9];
  makeGaussKernel9_32s(kx, sx);
  makeGaussKernel9_32s(ky, sy);
  // Passing the input as outBefore means the columns outside the horizontal pass keep the input. A
  // sigma that does not filter drops its pass entirely.
  return integerReference(in, in, gaussSigmaFilters(sy) ? ky : nullptr, 9, gaussSigmaFilters(sx) ? kx : nullptr, 9);
}

struct Sigmas {
  float sx, sy;
};
// Some pairs have one sigma at or below the threshold, so one pass is skipped, as with {0.3, 1.2}
// and {1.0, 0.3}.
const std::vector<Sigmas> kSigmas = {{1.0f, 1.0f}, {2.5f, 0.5f}, {0.3f, 1.2f}, {1.0f, 0.3f}, {0.4f, 3.0f}};

// ---- the 9-tap members ---------------------------------------------------------------------

TEST(Gauss9, SingleImageMembersMatchTheTwoPassesOnThePhotograph) {
  const Image<uint8_t> p8 = wzt::photo8u(83, 59);
  const Image<int16_t> p16 = wzt::photo16s(83, 59);
  for (const Sigmas& s : kSigmas) {
    const Image<uint8_t> e8 = gauss9Reference(p8, s.sx, s.sy);
    const Image<int16_t> e16 = gauss9Reference(p16, s.sx, s.sy);
    // The scratch images are prefilled with 201 and -999. A match then shows that their content
    // never reaches the result.
    Image<uint8_t> a = clone(p8), b = clone(p8), t8 = wzt::filled<uint8_t>(83, 59, 201);
    Image<int16_t> c = clone(p16), d = clone(p16), t16 = wzt::filled<int16_t>(83, 59, -999);
    EXPECT_EQ(gauss9_8u_tmp(a, s.sx, s.sy, t8), 1);
    EXPECT_EQ(gauss9_8u(b, s.sx, s.sy), 1);
    EXPECT_EQ(gauss9_16s_tmp(c, s.sx, s.sy, t16), 1);
    EXPECT_EQ(gauss9_16s(d, s.sx, s.sy), 1);
    EXPECT_EQ(firstDifference(a, e8), -1) << s.sx << " " << s.sy;
    EXPECT_EQ(firstDifference(b, e8), -1) << s.sx << " " << s.sy;
    EXPECT_EQ(firstDifference(c, e16), -1) << s.sx << " " << s.sy;
    EXPECT_EQ(firstDifference(d, e16), -1) << s.sx << " " << s.sy;
  }
}

TEST(Gauss9, BothSigmasAtTheThresholdTouchNothing) {
  const Image<uint8_t> photo = wzt::photo8u(40, 30);
  Image<uint8_t> img = clone(photo), tmp = wzt::filled<uint8_t>(40, 30, 77);
  EXPECT_EQ(gauss9_8u_tmp(img, 0.3f, 0.3f, tmp), 0);
  EXPECT_EQ(gauss9_8u(img, 0.39f, 0.1f), 0);
  EXPECT_EQ(firstDifference(img, photo), -1);
  EXPECT_EQ(firstDifference(tmp, wzt::filled<uint8_t>(40, 30, 77)), -1);
  Image<int16_t> i16 = wzt::photo16s(40, 30), t16;
  // t16 starts empty and stays empty, because when nothing is filtered the scratch is not sized.
  EXPECT_EQ(gauss9_16s_tmp(i16, -1.0f, 0.0f, t16), 0);
  EXPECT_EQ(gauss9_16s(i16, 0.2f, 0.2f), 0);
  EXPECT_TRUE(t16.empty());
}

TEST(Gauss9, RowsOnlyCopiesIntoTheScratchFirst) {
  const Image<uint8_t> photo = wzt::photo8u(40, 30);
  Image<uint8_t> img = clone(photo), tmp(40, 30);
  // With vertical sigma 0.3 only the rows are filtered, yet the scratch still ends as an exact
  // copy of the input.
  EXPECT_EQ(gauss9_8u_tmp(img, 1.0f, 0.3f, tmp), 1);
  EXPECT_EQ(firstDifference(tmp, photo), -1);
  EXPECT_EQ(firstDifference(img, gauss9Reference(photo, 1.0f, 0.3f)), -1);
  EXPECT_TRUE(wzt::sameOutside(img, photo, 4, 0, 32, 30));  // columns 0..3 and w-4.. keep their input
}

TEST(Gauss9, UniformRegionsKeepTheirValue) {
  // The extremes 0 and 255, and 32767 for 16-bit, stay put because the divisor equals the tap sum,
  // so a flat region maps onto itself without drift or saturation.
  for (const int v : {0, 1, 128, 254, 255}) {
    Image<uint8_t> img = wzt::filled<uint8_t>(30, 30, uint8_t(v));
    EXPECT_EQ(gauss9_8u(img, 2.0f, 0.7f), 1);
    EXPECT_EQ(firstDifference(img, wzt::filled<uint8_t>(30, 30, uint8_t(v))), -1) << v;
  }
  Image<int16_t> i16 = wzt::filled<int16_t>(30, 30, 32767);
  EXPECT_EQ(gauss9_16s(i16, 1.3f, 1.3f), 1);
  EXPECT_EQ(firstDifference(i16, wzt::filled<int16_t>(30, 30, 32767)), -1);
}

TEST(Gauss9, ScratchContentAndSizeDoNotMatter) {
  const Image<uint8_t> photo = wzt::photo8u(50, 40);
  Image<uint8_t> a = clone(photo), b = clone(photo), c = clone(photo);
  Image<uint8_t> t1 = wzt::filled<uint8_t>(50, 40, 0), t2 = wzt::filled<uint8_t>(50, 40, 255), small(5, 5);
  EXPECT_EQ(gauss9_8u_tmp(a, 1.5f, 2.0f, t1), 1);
  EXPECT_EQ(gauss9_8u_tmp(b, 1.5f, 2.0f, t2), 1);
  // A 5x5 scratch is still accepted and is regrown to at least the image width.
  EXPECT_EQ(gauss9_8u_tmp(c, 1.5f, 2.0f, small), 1);
  EXPECT_EQ(firstDifference(a, b), -1);
  EXPECT_EQ(firstDifference(a, c), -1);
  EXPECT_GE(small.width, 50);
  // the vertical pass that copies makes the scratch the image's size
  Image<uint8_t> big(80, 80);
  EXPECT_EQ(gauss9_8u_tmp(b, 1.0f, 0.2f, big), 1);
  // The 80x80 scratch is resized down to exactly 50x40.
  EXPECT_EQ(big.width, 50);
  EXPECT_EQ(big.height, 40);
}

TEST(Gauss9, ImagesSmallerThanTheKernel) {
  // Too short for the vertical pass: the rows are still filtered.
  const Image<uint8_t> flat = wzt::photo8u(30, 6);
  Image<uint8_t> img = clone(flat);
  // Height 6 is less than 9, so only the horizontal pass applies, and the reference is called with
  // a null vertical kernel.
  EXPECT_EQ(gauss9_8u(img, 1.0f, 1.0f), 1);
  int k[9];
  makeGaussKernel9_32s(k, 1.0f);
  EXPECT_EQ(firstDifference(img, integerReference(flat, flat, nullptr, 9, k, 9)), -1);
  // Too narrow for the horizontal pass: nothing is written.
  Image<int16_t> narrow = wzt::photo16s(8, 30);
  const Image<int16_t> before = clone(narrow);
  // Height 30 would allow the vertical pass, yet the image is unchanged, so the vertical result
  // does not reach the image either.
  EXPECT_EQ(gauss9_16s(narrow, 1.0f, 1.0f), 1);
  EXPECT_EQ(firstDifference(narrow, before), -1);
}

TEST(Gauss9, LumaMemberFiltersPlaneZeroIntoTheDestination) {
  PlanarImage<uint8_t> src(61, 45);
  const Image<uint8_t> p0 = wzt::photo8u(61, 45);
  wzt::setPlane(src, 0, p0);
  // Planes 1 and 2 hold constants, so reading them instead of plane 0 would show in the result.
  wzt::setPlane(src, 1, wzt::filled<uint8_t>(61, 45, 1));
  wzt::setPlane(src, 2, wzt::filled<uint8_t>(61, 45, 2));
  const Image<uint8_t> sentinel = wzt::filled<uint8_t>(61, 45, 9);
  Image<uint8_t> dst = clone(sentinel), tmp;
  EXPECT_EQ(gauss9Luma_8u_tmp(src, 0.3f, 1.0f, dst, tmp), 1);  // vertical only: the scratch copied into dst
  int k[9];
  makeGaussKernel9_32s(k, 1.0f);
  // With kx null, the reference returns the vertical result of p0 in full, rows near the edges
  // included, so the whole of dst is overwritten.
  EXPECT_EQ(firstDifference(dst, integerReference(p0, sentinel, k, 9, nullptr, 9)), -1);
  dst = clone(sentinel);
  EXPECT_EQ(gauss9Luma_8u_tmp(src, 1.0f, 1.0f, dst, tmp), 1);
  EXPECT_EQ(firstDifference(dst, integerReference(p0, sentinel, k, 9, k, 9)), -1);  // dst's outer columns unwritten
  dst = clone(sentinel);
  // Both sigmas are below the threshold, so the call answers 0, but dst still receives plane 0
  // unchanged.
  EXPECT_EQ(gauss9Luma_8u_tmp(src, 0.2f, 0.3f, dst, tmp), 0);
  EXPECT_EQ(firstDifference(dst, p0), -1);
}

TEST(Gauss9, PlanarMembersUseEachPlanesSigmas) {
  const Image<uint8_t> all8 = wzt::photo8u(47, 99);
  const Image<int16_t> all16 = wzt::photo16s(47, 99);
  PlanarImage<uint8_t> p8(47, 33);
  PlanarImage<int16_t> p16(47, 33), q16(47, 33);
  std::vector<Image<uint8_t>> in8;
  std::vector<Image<int16_t>> in16;
  // Each plane is a 47x33 band of rows 33k..33k+32 from one tall photograph.
  for (int k = 0; k < 3; ++k) {
    Image<uint8_t> a(47, 33);
    Image<int16_t> b(47, 33);
    for (int y = 0; y < 33; ++y)
      for (int x = 0; x < 47; ++x) {
        a.at(x, y) = all8.at(x, 33 * k + y);
        b.at(x, y) = all16.at(x, 33 * k + y);
      }
    wzt::setPlane(p8, k, a);
    wzt::setPlane(p16, k, b);
    wzt::setPlane(q16, k, b);
    in8.push_back(std::move(a));
    in16.push_back(std::move(b));
  }
  // Plane 1 has both sigmas below the threshold; plane 2 filters rows only.
  const float sx[3] = {1.0f, 0.3f, 2.0f}, sy[3] = {0.6f, 0.2f, 0.3f};
  Image<uint8_t> t8;
  Image<int16_t> t16;
  EXPECT_EQ(gauss9_8uP3_tmp(p8, sx, sy, t8), 1);
  EXPECT_EQ(gauss9_16sP3_tmp(p16, sx, sy, t16), 1);
  EXPECT_EQ(gauss9_16sP3(q16, sx, sy), 1);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(firstDifference(wzt::planeCopy(p8, k), gauss9Reference(in8[k], sx[k], sy[k])), -1) << k;
    EXPECT_EQ(firstDifference(wzt::planeCopy(p16, k), gauss9Reference(in16[k], sx[k], sy[k])), -1) << k;
    EXPECT_EQ(firstDifference(wzt::planeCopy(q16, k), gauss9Reference(in16[k], sx[k], sy[k])), -1) << k;
  }
  // every sigma at the threshold: the 8-bit member still answers 1, the others 0
  const float low[3] = {0.39f, 0.1f, 0.0f};
  // The planes already hold filtered results; this call answers 1 but changes nothing.
  EXPECT_EQ(gauss9_8uP3_tmp(p8, low, low, t8), 1);
  EXPECT_EQ(gauss9_16sP3_tmp(p16, low, low, t16), 0);
  EXPECT_EQ(gauss9_16sP3(p16, low, low), 0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(firstDifference(wzt::planeCopy(p8, k), gauss9Reference(in8[k], sx[k], sy[k])), -1);
  // One vertical sigma above the threshold and every horizontal one below it
  // still filters.
  const float rowsOff[3] = {0.3f, 0.2f, 0.1f}, oneColumn[3] = {0.2f, 0.9f, 0.3f};
  // The planes are restored to their inputs before each call.
  for (int k = 0; k < 3; ++k) wzt::setPlane(q16, k, in16[k]);
  EXPECT_EQ(gauss9_16sP3_tmp(q16, rowsOff, oneColumn, t16), 1);
  EXPECT_EQ(firstDifference(wzt::planeCopy(q16, 1), gauss9Reference(in16[1], 0.2f, 0.9f)), -1);
  for (int k = 0; k < 3; ++k) wzt::setPlane(q16, k, in16[k]);
  EXPECT_EQ(gauss9_16sP3(q16, rowsOff, oneColumn), 1);
  EXPECT_EQ(firstDifference(wzt::planeCopy(q16, 1), gauss9Reference(in16[1], 0.2f, 0.9f)), -1);
}

// ---- gaussN_32f -------------------------------------------------------------------------------

Image<float> gaussNReference(const Image<float>& in, float sx, float sy) {
  // Float input is rounded ties-to-even and saturated to int16, filtered as 16-bit, then converted
  // back, so every result is an integer.
  Image<int16_t> a(in.width, in.height);
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) a.at(x, y) = int16_t(std::clamp(double(std::nearbyint(in.at(x, y))), -32768.0, 32767.0));
  // A kernel length is int(4s) rounded down to even, plus 3 for vertical or 1 for horizontal,
  // clamped to 5..17. For example, sx 2 gives 8 + 1 = 9 taps, sy 1 gives 4 + 3 = 7, and sx 5 gives
  // 21, clamped to 17.
  auto length = [](float s, int add) { return std::clamp((int(4.0 * double(s)) & ~1) + add, 5, 17); };
  int kx[17], ky[17];
  const int ly = length(sy, 3), lx = length(sx, 1);
  makeGaussKernel_32s(ky, ly, sy);
  makeGaussKernel_32s(kx, lx, sx);
  const Image<int16_t> r =
      integerReference(a, a, gaussSigmaFilters(sy) ? ky : nullptr, ly, gaussSigmaFilters(sx) ? kx : nullptr, lx);
  Image<float> out(in.width, in.height);
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) out.at(x, y) = float(r.at(x, y));
  return out;
}

TEST(GaussN32f, MarginsOfTheExamplesAndTheResultThroughSixteenBits) {
  const Image<float> photo = wzt::photo32f(77, 53, 100.3f);
  struct Case { float sx, sy; int margin; };
  for (const Case c : {Case{0.3f, 1.0f, 3}, Case{2.0f, 0.3f, 4}, Case{1.0f, 1.0f, 3}, Case{2.0f, 2.0f, 5},
                       Case{5.0f, 0.5f, 8}, Case{0.41f, 0.41f, 2}}) {
    Image<float> img = clone(photo);
    // In each case the margin equals the larger of lx/2 and ly/2 from that rule; for example,
    // {5.0, 0.5} gives 17 and 5 taps, so the margin is 8.
    EXPECT_EQ(gaussN_32f(img, c.sx, c.sy), c.margin) << c.sx << " " << c.sy;
    EXPECT_EQ(firstDifference(img, gaussNReference(photo, c.sx, c.sy)), -1) << c.sx << " " << c.sy;
  }
}

TEST(GaussN32f, BothSigmasAtTheThresholdTouchNothingAndOthersRoundEverywhere) {
  Image<float> img = wzt::photo32f(30, 30, 1.37f);
  const Image<float> before = clone(img);
  // Neither sigma filters, so the image is left unrounded and the call answers 0.
  EXPECT_EQ(gaussN_32f(img, 0.39f, 0.2f), 0);
  EXPECT_EQ(firstDifference(img, before), -1);
  img.at(0, 10) = 2.5f;
  img.at(29, 3) = 70000.0f;
  // Sigma 1 with 0.2 gives 5-tap lengths, so the margin is 2.
  EXPECT_EQ(gaussN_32f(img, 1.0f, 0.2f), 2);
  EXPECT_EQ(img.at(0, 10), 2.0f);  // margin columns: the input rounded, ties to even
  EXPECT_EQ(img.at(29, 3), 32767.0f);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(img.at(x, y), std::nearbyint(img.at(x, y)));
}

}  // namespace
