/*
 * Tests the Gaussian smoothing routines against references built in the test: the 7-tap table rows
 * against their formula and printed values, the 17-tap kernel of each mode, the sigma lookup and
 * the sampled kernel builder, then each filter. floatReference gives the separable two-pass result
 * sample by sample, leaving rows and columns the kernel cannot reach as the source or as the prior
 * output. The 7-tap, 5-tap and three-plane filters are compared with it bit for bit. gauss17_32f
 * is checked against a nested 17 x 17 float sum, and the threaded filter against the serial one
 * with one thread and with several.
 */
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <limits>
#include <vector>

#include "image/smoothing/wzgauss11.h"
#include "test_wzgauss11_common.h"

namespace {

using wzt::clone;
using wzt::firstDifference;

// ---- the kernel tables ----------------------------------------------------------------

TEST(GaussTables, SevenTapRowsAreThePrintedValues) {
  const float row0[7] = {0, 0.0003f, 0.1065f, 0.7866f, 0.1065f, 0.0003f, 0};
  const float row10[7] = {0.0366f, 0.1113f, 0.2167f, 0.2707f, 0.2167f, 0.1113f, 0.0366f};
  const float row19[7] = {0.0887f, 0.1369f, 0.1776f, 0.1937f, 0.1776f, 0.1369f, 0.0887f};
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(gaussKernelTable7[0][k], row0[k]);
    EXPECT_EQ(gaussKernelTable7[10][k], row10[k]);
    EXPECT_EQ(gaussKernelTable7[19][k], row19[k]);
  }
}

// Row i stands for sigma 0.5 + 0.1 i, so row 10 is sigma 1.5. Each tap is rounded to four decimals
// after normalising, so a row's sum can miss 1; the two bounds show the row is not scaled back to
// 1 afterwards.
TEST(GaussTables, SevenTapRowsFollowTheirFormulaAndAreNotRenormalised) {
  for (int i = 0; i < 20; ++i) {
    const double s = 0.5 + 0.1 * i;
    double v[7], sum = 0;
    // v keeps each raw weight while sum collects them all, so every tap is divided by the same
    // total.
    for (int k = -3; k <= 3; ++k) sum += v[k + 3] = std::exp(-k * k / (2 * s * s));
    double rowSum = 0;
    for (int k = 0; k < 7; ++k) {
      EXPECT_EQ(gaussKernelTable7[i][k], float(std::round(v[k] / sum * 1e4) / 1e4)) << i << " " << k;
      rowSum += gaussKernelTable7[i][k];
    }
    EXPECT_GE(rowSum, 0.99975) << i;
    EXPECT_LE(rowSum, 1.00025) << i;
  }
}

// Mode m (1..5) is checked against sigmas[m - 1], an order that is not ascending, so the table
// must be indexed by mode and not by sorted sigma.
TEST(GaussTables, SeventeenTapModesInTheirOrderOfSigmas) {
  const double sigmas[5] = {1.0, 2.5, 4.0, 2.0, 5.0};
  const float centres[5] = {0.398942292f, 0.159675941f, 0.103152618f, 0.199474648f, 0.0875447392f};
  for (int m = 0; m < 5; ++m) {
    EXPECT_EQ(gaussKernels17[m][8], centres[m]) << m + 1;
    double v[17], sum = 0;
    for (int k = -8; k <= 8; ++k) sum += v[k + 8] = std::exp(-k * k / (2 * sigmas[m] * sigmas[m]));
    for (int k = 0; k < 17; ++k) {
      // Taps are rounded to 14 decimals, which keeps the sigma 1 tails tiny but nonzero, as the
      // last two checks pin; EXPECT_FLOAT_EQ allows a few ulps of difference.
      EXPECT_FLOAT_EQ(gaussKernels17[m][k], float(std::round(v[k] / sum * 1e14) / 1e14)) << m + 1 << " " << k;
      EXPECT_EQ(gaussKernels17[m][k], gaussKernels17[m][16 - k]);
    }
  }
  EXPECT_EQ(gaussKernels17[0][1], 9.13e-12f);
  EXPECT_EQ(gaussKernels17[0][0], 1e-14f);
}

// The lookup must return the table row's own address. The cases fix the boundaries: 0.64 stays on
// row 0 and 0.65 moves to row 1, 2.43 still gives 18 and 2.44 gives 19; values below 0.5, zero,
// negatives and NaN give row 0, large values and infinity row 19.
TEST(GaussTables, LookupPicksTheRowBelowTheAskedSigma) {
  struct Case { float sigma; int row; };
  for (const Case c : {Case{1.0f, 4}, Case{1.5f, 9}, Case{2.0f, 14}, Case{0.64f, 0}, Case{0.65f, 1},
                       Case{2.43f, 18}, Case{2.44f, 19}, Case{40.0f, 19}, Case{0.5f, 0}, Case{0.0f, 0},
                       Case{-3.0f, 0}, Case{std::numeric_limits<float>::quiet_NaN(), 0},
                       Case{std::numeric_limits<float>::infinity(), 19}}) {
    EXPECT_EQ(getGaussKernel7(c.sigma), gaussKernelTable7[c.row]) << c.sigma;
  }
}

// Lengths are odd, never below 5 (even at 0.1) and capped at 17; the step from 5 to 7 falls
// between 1.33 and 1.34.
TEST(GaussTables, SampledLengthsAndWeights) {
  struct Case { float sigma; int len; };
  for (const Case c : {Case{0.41f, 5}, Case{1.0f, 5}, Case{1.33f, 5}, Case{1.34f, 7}, Case{2.0f, 9}, Case{2.5f, 9},
                       Case{3.0f, 11}, Case{4.0f, 15}, Case{5.0f, 17}, Case{80.0f, 17}, Case{0.1f, 5}}) {
    EXPECT_EQ(gaussKernelLength_32f(c.sigma), c.len) << c.sigma;
  }
  // Filled with 9 so that the check on k[5] shows a length-5 build writes only the first five
  // taps.
  float k[7] = {9, 9, 9, 9, 9, 9, 9};
  makeGaussKernel_32f(k, 5, 1.0f);
  const float expect[5] = {0.0544887f, 0.244201f, 0.40262f, 0.244201f, 0.0544887f};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(k[i], expect[i], 1e-6) << i;
  EXPECT_EQ(k[5], 9.0f);
  // Bit for bit: weights in double with sigma squared in single precision,
  // stored as floats, each divided by their single-precision sum.
  for (const float sigma : {0.45f, 0.7f, 1.0f, 1.34f, 2.0f, 2.7f, 3.3f, 4.0f, 5.5f})
    for (const int n : {5, 9, 17, gaussKernelLength_32f(sigma)}) {
      // The loop repeats the stated arithmetic step for step so ASSERT_EQ can demand identical
      // bits; i - n / 2 is the signed offset, -2..2 for n = 5. Seventeen slots hold the longest
      // length the builder returns.
      float got[17], w[17], sum = 0.0f;
      makeGaussKernel_32f(got, n, sigma);
      const float s2 = sigma * sigma;
      for (int i = 0; i < n; ++i) {
        w[i] = float(std::exp(-0.5 * double((i - n / 2) * (i - n / 2)) / double(s2)));
        sum += w[i];
      }
      for (int i = 0; i < n; ++i) ASSERT_EQ(got[i], w[i] / sum) << sigma << " length " << n << " tap " << i;
    }
  // Length 0 must write nothing: k still holds the sigma 1 kernel built above, whose end taps are
  // equal.
  makeGaussKernel_32f(k, 0, 1.0f);
  EXPECT_EQ(k[0], k[4]);
  // Length 3 at sigma 0 must put 1 on the middle tap k[1] and 0 on both sides.
  makeGaussKernel_32f(k, 3, 0.0f);  // no 0/0: the limit, a unit impulse
  EXPECT_EQ(k[0], 0.0f);
  EXPECT_EQ(k[1], 1.0f);
  EXPECT_EQ(k[2], 0.0f);
}

// ---- references -------------------------------------------------------------------------

// The separable float filter as the rules state it, sample by sample: the
// vertical pass over the rows its kernel reaches (other rows: the source),
// the horizontal pass over the columns its kernel reaches into `out`
// (other columns keep out's values). A null kernel is a copy.
Image<float> floatReference(const Image<float>& in, const Image<float>& outBefore, const float* ky, const float* kx,
                            int len) {
  // a is the half length: with len 7, a = 3, so the vertical pass writes rows 3..h-4 and the
  // horizontal pass columns 3..w-4.
  const int w = in.width, h = in.height, a = len / 2;
  Image<float> s = clone(in), out = clone(outBefore);
  // An image shorter than the kernel gets no vertical pass, just as one narrower than it gets no
  // horizontal pass.
  if (ky != nullptr && h >= len)
    for (int y = a; y < h - a; ++y)
      for (int x = 0; x < w; ++x) {
        float acc = 0.0f;
        // Tap j weights the sample a - j rows below, accumulated in float in this order; the
        // bit-for-bit comparisons depend on the filters adding in the same order.
        for (int j = 0; j < len; ++j) acc += ky[j] * in.at(x, y + a - j);
        s.at(x, y) = acc;
      }
  // With no horizontal kernel the vertical result is returned whole, so outBefore plays no part.
  if (kx == nullptr) return s;
  if (w >= len)
    for (int y = 0; y < h; ++y)
      for (int x = a; x < w - a; ++x) {
        float acc = 0.0f;
        // The horizontal pass reads s, including its unfiltered edge rows, so those rows come out
        // blurred horizontally only.
        for (int j = 0; j < len; ++j) acc += kx[j] * s.at(x + a - j, y);
        out.at(x, y) = acc;
      }
  return out;
}

// ---- gauss7_32f ---------------------------------------------------------------------------

TEST(Gauss7, MatchesTheTwoPassesSampleBySample) {
  const Image<float> photo = wzt::photo32f(97, 61);
  struct Case { float sx, sy; };
  for (const Case c : {Case{1.0f, 1.0f}, Case{2.4f, 0.7f}, Case{0.3f, 1.5f}, Case{1.2f, 0.2f}, Case{0.4f, 0.4f}}) {
    Image<float> img = clone(photo);
    EXPECT_EQ(gauss7_32f(img, c.sx, c.sy), 1);
    // gaussSigmaFilters decides per axis whether a pass runs; a skipped axis gives the reference a
    // null kernel.
    const float* ky = gaussSigmaFilters(c.sy) ? getGaussKernel7(c.sy) : nullptr;
    const float* kx = gaussSigmaFilters(c.sx) ? getGaussKernel7(c.sx) : nullptr;
    EXPECT_EQ(firstDifference(img, floatReference(photo, photo, ky, kx, 7)), -1) << c.sx << " " << c.sy;
    // With a horizontal pass, columns 0..2 and 94..96 must keep the photo's values; without one
    // the call compares img with itself.
    EXPECT_TRUE(wzt::sameOutside(img, kx ? photo : img, 3, 0, 91, 61));  // outer columns kept
  }
}

// Zero and negative sigmas disable an axis just as small positive ones do; with 0.2 vertically as
// well, neither pass runs.
TEST(Gauss7, SigmasAtOrBelowTheThresholdLeaveTheImage) {
  const Image<float> photo = wzt::photo32f(40, 30);
  for (const float s : {0.39999f, 0.3f, 0.0f, -2.0f}) {
    Image<float> img = clone(photo);
    EXPECT_EQ(gauss7_32f(img, s, 0.2f), 1);
    EXPECT_EQ(firstDifference(img, photo), -1) << s;
  }
  // 0.4 in single precision lies above the threshold: row 0 vertically.
  Image<float> img = clone(photo);
  EXPECT_EQ(gauss7_32f(img, 0.0f, 0.4f), 1);
  EXPECT_EQ(firstDifference(img, floatReference(photo, photo, gaussKernelTable7[0], nullptr, 7)), -1);
}

TEST(Gauss7, SeparableResultEqualsTheDirectTwoDimensionalSum) {
  const Image<float> photo = wzt::photo32f(60, 50);
  Image<float> img = clone(photo);
  EXPECT_EQ(gauss7_32f(img, 1.7f, 1.1f), 1);
  const float* kx = getGaussKernel7(1.7f);
  const float* ky = getGaussKernel7(1.1f);
  // Only samples 3 or more from every edge are compared, since the edge bands get one pass at
  // most; the tolerance absorbs the double sum's different rounding.
  for (int y = 3; y < 47; ++y)
    for (int x = 3; x < 57; ++x) {
      double sum = 0;
      for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 7; ++i) sum += double(ky[j]) * kx[i] * photo.at(x + 3 - i, y + 3 - j);
      ASSERT_NEAR(img.at(x, y), sum, 2e-4) << x << "," << y;
    }
}

TEST(Gauss7, ConstantStaysWithinTheRowSumsAndSmallImagesAreNotFiltered) {
  Image<float> flat = wzt::filled<float>(20, 20, 100.0f);
  EXPECT_EQ(gauss7_32f(flat, 1.5f, 1.5f), 1);  // row 9: sum 0.9999
  // The expected centre repeats both passes in float, so a flat 100 becomes 100 scaled twice by
  // row 9's sum, and equality can be exact.
  const float expect = [] {
    float acc = 0.0f;
    for (int j = 0; j < 7; ++j) acc += gaussKernelTable7[9][j] * 100.0f;
    float acc2 = 0.0f;
    for (int j = 0; j < 7; ++j) acc2 += gaussKernelTable7[9][j] * acc;
    return acc2;
  }();
  EXPECT_EQ(flat.at(10, 10), expect);
  // (1, 1) lies in both edge bands, so neither pass reaches it.
  EXPECT_EQ(flat.at(1, 1), 100.0f);
  Image<float> thin = wzt::photo32f(6, 40);
  const Image<float> before = clone(thin);
  // Width 6 is under the 7 taps and sigma 0.2 disables the vertical pass, so the call must still
  // return 1 with nothing changed.
  EXPECT_EQ(gauss7_32f(thin, 1.0f, 0.2f), 1);  // narrower than the kernel: nothing filtered
  EXPECT_EQ(firstDifference(thin, before), -1);
}

// ---- gauss17_32f --------------------------------------------------------------------------

TEST(Gauss17, RegionEqualsTheTwoDimensionalFilterAndNothingElseIsWritten) {
  // With half length 8 on 70 x 45, only x 8..61 and y 8..36 may be written; the -1 sentinel must
  // survive everywhere else.
  const Image<float> photo = wzt::photo32f(70, 45);
  for (int mode = 1; mode <= 5; ++mode) {
    const Image<float> sentinel = wzt::filled<float>(70, 45, -1.0f);
    Image<float> dst = clone(sentinel), tmp = wzt::filled<float>(70, 45, 12345.0f);
    gauss17_32f(photo, dst, mode, tmp);
    const float* k = gaussKernels17[mode - 1];
    for (int y = 0; y < 45; ++y)
      for (int x = 0; x < 70; ++x) {
        if (x < 8 || x >= 62 || y < 8 || y >= 37) {
          ASSERT_EQ(dst.at(x, y), -1.0f);
          continue;
        }
        // Column sums are formed first and then weighted by k[i], and ASSERT_EQ requires the
        // filter to produce the same float result.
        float acc = 0.0f;
        for (int i = 0; i < 17; ++i) {
          float col = 0.0f;
          for (int j = 0; j < 17; ++j) col += k[j] * photo.at(x + 8 - i, y + 8 - j);
          acc += k[i] * col;
        }
        ASSERT_EQ(dst.at(x, y), acc) << mode << " " << x << "," << y;
      }
  }
}

TEST(Gauss17, OtherModesAndSmallImagesTouchNothing) {
  const Image<float> photo = wzt::photo32f(40, 40);
  // Modes outside 1..5 must touch neither dst nor tmp.
  for (const int mode : {0, 6, -1}) {
    Image<float> dst = wzt::filled<float>(40, 40, 2.0f), tmp = wzt::filled<float>(40, 40, 3.0f);
    gauss17_32f(photo, dst, mode, tmp);
    EXPECT_EQ(firstDifference(dst, wzt::filled<float>(40, 40, 2.0f)), -1);
    EXPECT_EQ(firstDifference(tmp, wzt::filled<float>(40, 40, 3.0f)), -1);
  }
  // Width 16 is one short of 17 taps, so dst keeps its fill even with an empty scratch.
  const Image<float> small = wzt::photo32f(16, 40);
  Image<float> dst = wzt::filled<float>(16, 40, 2.0f), tmp;
  gauss17_32f(small, dst, 3, tmp);
  EXPECT_EQ(firstDifference(dst, wzt::filled<float>(16, 40, 2.0f)), -1);
}

// ---- the sampled kernel over three planes -----------------------------------------------

PlanarImage<float> photoPlanes(int w, int h) {
  // Each plane is a different third of a crop three times as tall, scaled by k + 1, so a mix-up
  // between planes shows in the results.
  PlanarImage<float> p(w, h);
  for (int k = 0; k < 3; ++k) {
    Image<float> part(w, h);
    const Image<float> src = wzt::photo32f(w, 3 * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) part.at(x, y) = src.at(x, k * h + y) * (k + 1);
    wzt::setPlane(p, k, part);
  }
  return p;
}

TEST(GaussN32fP3, FiveTapKernelOnEveryPlaneWithItsColumnsLeftUnwritten) {
  const PlanarImage<float> src = photoPlanes(53, 37);
  PlanarImage<float> dst(53, 37);
  const Image<float> sentinel = wzt::filled<float>(53, 37, -5.0f);
  for (int k = 0; k < 3; ++k) wzt::setPlane(dst, k, sentinel);
  Image<float> tmp = wzt::filled<float>(53, 37, 999.0f);
  // Sigma 1 gives a length-5 kernel, so columns 0, 1, 51 and 52 are out of horizontal reach and
  // must keep -5 on every plane.
  EXPECT_EQ(gaussN_32fP3(src, dst, 1.0f, tmp), 1);
  float k5[5];
  makeGaussKernel_32f(k5, 5, 1.0f);
  for (int k = 0; k < 3; ++k) {
    const Image<float> got = wzt::planeCopy(dst, k);
    EXPECT_EQ(firstDifference(got, floatReference(wzt::planeCopy(src, k), sentinel, k5, k5, 5)), -1) << k;
    for (int y = 0; y < 37; ++y)
      for (const int x : {0, 1, 51, 52}) ASSERT_EQ(got.at(x, y), -5.0f);
  }
}

TEST(GaussN32fP3, ThresholdSigmaTouchesNothingAndInPlaceWorks) {
  const PlanarImage<float> src = photoPlanes(30, 20);
  PlanarImage<float> dst(30, 20);
  for (int k = 0; k < 3; ++k) wzt::setPlane(dst, k, wzt::filled<float>(30, 20, 8.0f));
  Image<float> tmp = wzt::filled<float>(30, 20, 1.0f);
  // Sigma 0.3 is at or below the threshold: both calls return 0 and write neither dst nor tmp.
  EXPECT_EQ(gaussN_32fP3(src, dst, 0.3f, tmp), 0);
  EXPECT_EQ(guassFilter(src, dst, 0.25f), 0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(firstDifference(wzt::planeCopy(dst, k), wzt::filled<float>(30, 20, 8.0f)), -1);
  EXPECT_EQ(firstDifference(tmp, wzt::filled<float>(30, 20, 1.0f)), -1);

  // same is filtered in place and other out of place from an identical copy; their planes must
  // agree exactly.
  PlanarImage<float> same = photoPlanes(30, 20), other(30, 20);
  for (int k = 0; k < 3; ++k) wzt::setPlane(other, k, wzt::planeCopy(same, k));
  EXPECT_EQ(gaussN_32fP3(same, same, 2.0f, tmp), 1);
  EXPECT_EQ(gaussN_32fP3(src, other, 2.0f, tmp), 1);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(firstDifference(wzt::planeCopy(same, k), wzt::planeCopy(other, k)), -1);
}

// guassFilter takes no scratch; with one thread and with at least three it must match the serial
// gaussN_32fP3 sample for sample.
TEST(GuassFilter, EqualsTheSerialFilterWithOneThreadOrMany) {
  const PlanarImage<float> src = photoPlanes(211, 97);
  PlanarImage<float> serial(211, 97), one(211, 97), many(211, 97);
  const Image<float> zero = wzt::filled<float>(211, 97, 0.0f);
  for (int k = 0; k < 3; ++k) {
    wzt::setPlane(serial, k, zero);
    wzt::setPlane(one, k, zero);
    wzt::setPlane(many, k, zero);
  }
  Image<float> tmp;
  ASSERT_EQ(gaussN_32fP3(src, serial, 3.0f, tmp), 1);
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  ASSERT_EQ(guassFilter(src, one, 3.0f), 1);
  omp_set_num_threads(std::max(threads, 3));
  ASSERT_EQ(guassFilter(src, many, 3.0f), 1);
  omp_set_num_threads(threads);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(firstDifference(wzt::planeCopy(one, k), wzt::planeCopy(serial, k)), -1) << k;
    EXPECT_EQ(firstDifference(wzt::planeCopy(many, k), wzt::planeCopy(serial, k)), -1) << k;
  }
  EXPECT_EQ(guassFilter(src, many, 0.4f), 1);  // the float nearest 0.4 filters
}

// Scratch buffers filled with 1e30 and -7 must not leak into any result.
TEST(GaussScratch, ResultsDoNotDependOnWhatTheScratchHeld) {
  const PlanarImage<float> src = photoPlanes(40, 30);
  PlanarImage<float> a(40, 30), b(40, 30);
  for (int k = 0; k < 3; ++k) {
    wzt::setPlane(a, k, wzt::filled<float>(40, 30, 0.0f));
    wzt::setPlane(b, k, wzt::filled<float>(40, 30, 0.0f));
  }
  Image<float> t1 = wzt::filled<float>(40, 30, 1e30f), t2 = wzt::filled<float>(40, 30, -7.0f);
  EXPECT_EQ(gaussN_32fP3(src, a, 1.5f, t1), 1);
  EXPECT_EQ(gaussN_32fP3(src, b, 1.5f, t2), 1);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(firstDifference(wzt::planeCopy(a, k), wzt::planeCopy(b, k)), -1);
  const Image<float> photo = wzt::photo32f(40, 30);
  Image<float> d1(40, 30), d2(40, 30);
  t1 = wzt::filled<float>(40, 30, 1e30f);
  t2 = wzt::filled<float>(40, 30, -7.0f);
  gauss17_32f(photo, d1, 2, t1);
  gauss17_32f(photo, d2, 2, t2);
  // The loop covers exactly the interior gauss17_32f writes for 40 x 30; the rest of d1 and d2 is
  // never written by it.
  for (int y = 8; y < 22; ++y)
    for (int x = 8; x < 32; ++x) ASSERT_EQ(d1.at(x, y), d2.at(x, y));
  Image<float> small(10, 10);  // a scratch that cannot hold the vertical pass is replaced
  gauss17_32f(photo, d1, 2, small);
  // The replacement scratch must be at least as wide as the 40-column image.
  EXPECT_GE(small.width, 40);
}

}  // namespace
