/*
 * Tests the separable column and row filters for 8-bit, 16-bit signed and float samples. runBoth
 * sends one int32 kernel to the fast function and to its reference. Integer types pass the divisor
 * through unchanged; float gets weights already divided by it. expectFastEqualsReference then
 * compares every byte over the kernelCases table and a spread of widths. Further tests pin the
 * path without AVX, the direction of the taps, the rounding rules for 8-bit and 16-bit output, and
 * the error codes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "test_filter_common.h"
#include "vpp/filter_separable.h"

namespace {

using vptest::Field;

// Column filters run along y and row filters along x. The value is also printed as an int in
// failure messages.
enum class Dir { Column, Row };

// Runs the fast path and the reference over the same source; both results.
template <class T>
void runBoth(Dir dir, const Field<T>& src, Field<T>& fast, Field<T>& ref, const std::vector<int32_t>& kernel,
             int anchor, int divisor) {
  const vpp::Roi roi{src.width, src.height};
  const int len = int(kernel.size());
  int a, b;
  // The float functions take no divisor, so the weights are divided here. For example, {1, 2, 1}
  // with divisor 4 becomes 0.25, 0.5, 0.25.
  if constexpr (std::is_same_v<T, float>) {
    std::vector<float> k(kernel.begin(), kernel.end());
    for (float& v : k) v /= float(divisor);
    if (dir == Dir::Column) {
      a = vpp::filterColumn<T>(src.origin(), src.step, fast.origin(), fast.step, roi, k.data(), len, anchor);
      b = vpp::filterColumnRef<T>(src.origin(), src.step, ref.origin(), ref.step, roi, k.data(), len, anchor);
    } else {
      a = vpp::filterRow<T>(src.origin(), src.step, fast.origin(), fast.step, roi, k.data(), len, anchor);
      b = vpp::filterRowRef<T>(src.origin(), src.step, ref.origin(), ref.step, roi, k.data(), len, anchor);
    }
  } else if (dir == Dir::Column) {
    a = vpp::filterColumnDiv<T>(src.origin(), src.step, fast.origin(), fast.step, roi, kernel.data(), len, anchor,
                                divisor);
    b = vpp::filterColumnDivRef<T>(src.origin(), src.step, ref.origin(), ref.step, roi, kernel.data(), len, anchor,
                                   divisor);
  } else {
    a = vpp::filterRowDiv<T>(src.origin(), src.step, fast.origin(), fast.step, roi, kernel.data(), len, anchor,
                             divisor);
    b = vpp::filterRowDivRef<T>(src.origin(), src.step, ref.origin(), ref.step, roi, kernel.data(), len, anchor,
                                divisor);
  }
  // An ASSERT failure inside this void helper only returns from runBoth. The caller still goes on
  // to compare the bytes.
  ASSERT_EQ(a, vpp::kOk);
  ASSERT_EQ(b, vpp::kOk);
}

// One table row holds the taps, the index of the tap aligned with the output sample, and the
// divisor that integer types apply to the weighted sum.
struct KernelCase {
  std::vector<int32_t> kernel;
  int anchor;
  int divisor;
};

const std::vector<KernelCase>& kernelCases() {
  // The function-local static is built on first use, and every test shares that one table.
  static const std::vector<KernelCase> cases = {
      {{1}, 0, 1},
      {{1, 2, 1}, 1, 4},                                   // power of two: exact shift
      {{0, 5, 69, 310, 512, 310, 69, 5, 0}, 4, 1280},      // 9-tap Gaussian of sigma 1
      {{69, 166, 310, 451, 512, 451, 310, 166, 69}, 4, 2504},
      {{0, 0, 0, 22, 512, 22, 0, 0, 0}, 4, 556},           // zero taps are skipped
      {{3, -7, 11, 2}, 1, 9},                              // asymmetric, negative, off-centre anchor
      {{-1, 4, -1}, 0, 1},                                 // saturates both ways
      {{40000, 30000, 40000}, 2, 3},                       // too wide for the exact float sum: reference path
      {std::vector<int32_t>(33, 1), 16, 33},               // longer than a tap group
      {std::vector<int32_t>(40, 3), 7, 128},
  };
  return cases;
}

template <class T>
void expectFastEqualsReference() {
  // Widths 511, 512 and 513 straddle 512. Width 1 and width 2100 give the extremes.
  for (const Dir dir : {Dir::Column, Dir::Row})
    for (const KernelCase& kc : kernelCases())
      for (const int w : {1, 7, 511, 512, 513, 2100}) {
        // Only width 2100 exceeds 600, so it uses 3 rows and every other width uses 5.
        const int h = w > 600 ? 3 : 5;
        const int len = int(kc.kernel.size());
        // The source's third argument is the kernel length. The taps reach offsets from anchor -
        // (len - 1) to anchor, which are never more than len - 1 from the sample.
        Field<T> src(w, h, len);
        // The data spans the whole range of the type, so integer sums saturate at both ends for
        // kernels such as {-1, 4, -1}.
        src.fillRandom(uint32_t(w * 31 + len), vptest::lowest<T>(), vptest::highest<T>());
        // Both destinations start as 99 everywhere. Any sample that differs after the call was
        // written.
        Field<T> fast(w, h, 2, T(99)), ref(w, h, 2, T(99));
        runBoth(dir, src, fast, ref, kc.kernel, kc.anchor, kc.divisor);
        EXPECT_EQ(fast.bytes, ref.bytes) << "len " << len << " width " << w << " dir " << int(dir);
        EXPECT_TRUE(vptest::untouchedOutside(fast, 0, 0, w, h, T(99)));
      }
}

TEST(FilterSeparable, FastPathEqualsReferenceBitForBit8u) { expectFastEqualsReference<uint8_t>(); }
TEST(FilterSeparable, FastPathEqualsReferenceBitForBit16s) { expectFastEqualsReference<int16_t>(); }
TEST(FilterSeparable, FastPathEqualsReferenceBitForBit32f) { expectFastEqualsReference<float>(); }

// The float path taken on processors without AVX, on any processor.
TEST(FilterSeparable, PathWithoutAvxEqualsReferenceBitForBit32f) {
  // The same kernel table is used with four widths and 4 rows. This checks filterColumnNoAvx_32f
  // and filterRowNoAvx_32f against the reference result that runBoth leaves in ref.
  for (const Dir dir : {Dir::Column, Dir::Row})
    for (const KernelCase& kc : kernelCases())
      for (const int w : {1, 7, 511, 513}) {
        const int len = int(kc.kernel.size());
        Field<float> src(w, 4, len);
        src.fillRandom(uint32_t(w * 17 + len), -1000.0, 1000.0);
        Field<float> plain(w, 4, 2, 99.0f), fast(w, 4, 2, 99.0f), ref(w, 4, 2, 99.0f);
        runBoth(dir, src, fast, ref, kc.kernel, kc.anchor, kc.divisor);
        std::vector<float> k(kc.kernel.begin(), kc.kernel.end());
        // This is the same division runBoth applies, so the weights match the reference's bit for
        // bit.
        for (float& v : k) v /= float(kc.divisor);
        // Both functions share one signature, so the conditional yields a single function pointer.
        const auto run = dir == Dir::Column ? vpp::filterColumnNoAvx_32f : vpp::filterRowNoAvx_32f;
        ASSERT_EQ(run(src.origin(), src.step, plain.origin(), plain.step, {w, 4}, k.data(), len, kc.anchor), vpp::kOk);
        EXPECT_EQ(plain.bytes, ref.bytes) << "len " << len << " width " << w << " dir " << int(dir);
      }
}

TEST(FilterSeparable, TapOrderIsAConvolution) {
  // dst(x) = sum_j k[j] * src(x + anchor - j): an off-centre kernel shows the direction.
  Field<float> src(5, 1, 3), dst(5, 1, 3);
  // The source holds x*x from -3 to 7, so the taps read squares that fall outside the 5-sample
  // region.
  for (int x = -3; x < 8; ++x) src.at(x, 0) = float(x * x);
  const float k[3] = {1.0f, 10.0f, 100.0f};
  // With anchor 0, dst(x) = src(x) + 10*src(x-1) + 100*src(x-2). At x = 0 this gives 0 + 10*1 +
  // 100*4 = 410.
  ASSERT_EQ(vpp::filterRow_32f_C1(src.origin(), src.step, dst.origin(), dst.step, {5, 1}, k, 3, 0), vpp::kOk);
  for (int x = 0; x < 5; ++x)
    EXPECT_EQ(dst.at(x, 0), float(x * x) + 10.0f * float((x - 1) * (x - 1)) + 100.0f * float((x - 2) * (x - 2)));
  Field<float> col(1, 5, 3), cdst(1, 5, 3);
  for (int y = -3; y < 8; ++y) col.at(0, y) = float(y * y);
  // With anchor 2, dst(y) = src(y+2) + 10*src(y+1) + 100*src(y). At y = 0 this gives 4 + 10 + 0 =
  // 14.
  ASSERT_EQ(vpp::filterColumn_32f_C1(col.origin(), col.step, cdst.origin(), cdst.step, {1, 5}, k, 3, 2), vpp::kOk);
  for (int y = 0; y < 5; ++y)
    EXPECT_EQ(cdst.at(0, y),
              float((y + 2) * (y + 2)) + 10.0f * float((y + 1) * (y + 1)) + 100.0f * float(y * y));
}

TEST(FilterSeparable, EightBitRoundingTiesToEvenAndReciprocalRule) {
  // Power of two: 1 2 1 / 4 of (a, b, c); the sums 2, 6, 10 are exact halves.
  struct Case { uint8_t a, b, c; int expect; };
  // The sums are 2, 6, 10, 10 and 1020, so the quotients are 0.5, 1.5, 2.5, 2.5 and 255. Rounding
  // ties to even makes these 0, 2, 2, 2 and 255.
  for (const Case c : {Case{2, 0, 0, 0}, Case{0, 1, 4, 2}, Case{0, 3, 4, 2}, Case{10, 0, 0, 2},
                       Case{255, 255, 255, 255}}) {
    const uint8_t s[3] = {c.a, c.b, c.c};
    uint8_t d = 77;
    const int32_t k[3] = {1, 2, 1};
    // Pointing at s + 1 with anchor 1 puts a, b and c under taps 2, 1 and 0. Step 0 is fine
    // because there is only one row.
    ASSERT_EQ(vpp::filterRowDiv_8u_C1(s + 1, 0, &d, 0, {1, 1}, k, 3, 1, 4), vpp::kOk);
    EXPECT_EQ(d, c.expect) << int(c.a) << " " << int(c.b) << " " << int(c.c);
  }
  // Other divisors: the sum times the single-precision reciprocal, then rounded.
  const int32_t k3[1] = {1};
  for (const int v : {0, 1, 2, 3, 4, 5, 254, 255}) {
    const uint8_t s = uint8_t(v);
    uint8_t d = 0;
    ASSERT_EQ(vpp::filterRowDiv_8u_C1(&s, 0, &d, 0, {1, 1}, k3, 1, 0, 3), vpp::kOk);
    // nearbyint in the default rounding mode rounds ties to even. The expected value is therefore
    // the float sum times 1/3f, rounded that way.
    EXPECT_EQ(d, uint8_t(std::nearbyint(float(v) * (1.0f / 3.0f))));
  }
}

TEST(FilterSeparable, SixteenBitScalesTheWeightsFirst) {
  // Weights 1/3 each in single precision: 3 * (1/3f) * v differs from v for some v.
  const int32_t k[3] = {1, 1, 1};
  for (const int v : {1, 3, 32767, -32768, 12345}) {
    const int16_t s[3] = {int16_t(v), int16_t(v), int16_t(v)};
    int16_t d = 0;
    ASSERT_EQ(vpp::filterRowDiv_16s_C1(s + 1, 0, &d, 0, {1, 1}, k, 3, 1, 3), vpp::kOk);
    // Each weight is 1 times the reciprocal of the divisor 3. The test builds the sum from the
    // three products as the filter is expected to, rather than from v itself.
    const float w = 1.0f * (1.0f / 3.0f);
    float acc = 0.0f;
    for (int j = 0; j < 3; ++j) acc += w * float(v);
    EXPECT_EQ(d, int16_t(std::nearbyint(acc))) << v;
  }
}

TEST(FilterSeparable, RejectedCallsWriteNothing) {
  Field<uint8_t> src(8, 8, 4), dst(8, 8, 4, 9);
  const auto before = dst.bytes;
  const int32_t k[3] = {1, 2, 1};
  const float kf[3] = {0.25f, 0.5f, 0.25f};
  struct Case { const int32_t* kernel; int len, anchor, divisor, w, h; int expect; };
  // These are: null kernel, zero width, negative height, zero length, anchors 3 and -1 (both
  // outside 0 to len-1), and divisor 0.
  for (const Case c : {Case{nullptr, 3, 1, 4, 8, 8, vpp::kNullPtrErr},
                       Case{k, 3, 1, 4, 0, 8, vpp::kSizeErr}, Case{k, 3, 1, 4, 8, -1, vpp::kSizeErr},
                       Case{k, 0, 0, 4, 8, 8, vpp::kMaskSizeErr}, Case{k, 3, 3, 4, 8, 8, vpp::kAnchorErr},
                       Case{k, 3, -1, 4, 8, 8, vpp::kAnchorErr}, Case{k, 3, 1, 0, 8, 8, vpp::kDivisorErr}}) {
    // The column and row variants must reject each case with the same code.
    EXPECT_EQ(vpp::filterColumnDiv_8u_C1(src.origin(), src.step, dst.origin(), dst.step, {c.w, c.h}, c.kernel, c.len,
                                         c.anchor, c.divisor),
              c.expect);
    EXPECT_EQ(vpp::filterRowDiv_8u_C1(src.origin(), src.step, dst.origin(), dst.step, {c.w, c.h}, c.kernel, c.len,
                                      c.anchor, c.divisor),
              c.expect);
  }
  // A null source is tested only for the row variant, with otherwise valid arguments.
  EXPECT_EQ(vpp::filterRowDiv_8u_C1(nullptr, src.step, dst.origin(), dst.step, {8, 8}, k, 3, 1, 4), vpp::kNullPtrErr);
  Field<float> fs(8, 8, 4), fd(8, 8, 4, 9.0f);
  const auto fbefore = fd.bytes;
  EXPECT_EQ(vpp::filterRow_32f_C1(fs.origin(), fs.step, fd.origin(), fd.step, {8, 8}, kf, 3, 5), vpp::kAnchorErr);
  EXPECT_EQ(vpp::filterColumn_32f_C1(fs.origin(), fs.step, nullptr, fd.step, {8, 8}, kf, 3, 1), vpp::kNullPtrErr);
  // Neither the 8-bit nor the float destination may change, despite the rejected calls.
  EXPECT_EQ(dst.bytes, before);
  EXPECT_EQ(fd.bytes, fbefore);
}

}  // namespace
