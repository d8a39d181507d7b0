/*
 * Compares the fast path of the generic integer-kernel filter with its reference, for 8u and 16s
 * samples, across many kernel shapes, anchors, divisors and coefficient ranges, including sums
 * that need 64 bits. Planes are tightly packed, so a region with reach or a border is made by
 * pointing into a larger plane. Separate tests pin down the orientation of the convolution and the
 * rounding of the division (halves to even, including the reciprocal path). They also cover
 * saturation, and check that refused calls leave the destination untouched.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "vpp/filter_kernel.h"

namespace {

// A padded plane with a sentinel, so that reads of the reach and writes
// outside the region both stay inside and show.
template <class T>
struct Plane {
  int width, height, step;
  std::vector<T> px;
  // Rows are packed with no padding, so the byte step is width * sizeof(T).
  Plane(int w, int h, T fill) : width(w), height(h), step(w * int(sizeof(T))), px(size_t(w) * h, fill) {}
  T* at(int x, int y) { return px.data() + size_t(y) * width + x; }
};

template <class T>
void randomFill(Plane<T>& p, std::mt19937& rng, int lo, int hi) {
  std::uniform_int_distribution<int> d(lo, hi);
  for (T& v : p.px) v = T(d(rng));
}

// Kernel size, anchor, divisor, coefficient range and region width for one comparison; the row
// count is fixed at 9.
struct KernelCase {
  int kw, kh, ax, ay, divisor, coefLo, coefHi, width;
};

template <class T>
void compareWithReference(const KernelCase& c, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<int32_t> k(size_t(c.kw) * c.kh);
  std::uniform_int_distribution<int> cd(c.coefLo, c.coefHi);
  for (auto& v : k) v = cd(rng);
  // An 8-sample margin exceeds the farthest reach of any case, 6 columns for the 7x1 kernel
  // anchored at 6.
  const int margin = 8, h = 9;
  Plane<T> src(c.width + 2 * margin, h + 2 * margin, T(0));
  randomFill(src, rng, std::is_same_v<T, uint8_t> ? 0 : -32768, std::is_same_v<T, uint8_t> ? 255 : 32767);
  // The 1-sample border is filled with 7, so a write outside the region changes px.
  Plane<T> fast(c.width + 2, h + 2, T(7)), ref(c.width + 2, h + 2, T(7));
  const vpp::Roi roi{c.width, h};
  ASSERT_EQ(vpp::filterKernel<T>(src.at(margin, margin), src.step, fast.at(1, 1), fast.step, roi, k.data(), c.kw,
                                 c.kh, c.ax, c.ay, c.divisor),
            vpp::kOk);
  ASSERT_EQ(vpp::filterKernelRef<T>(src.at(margin, margin), src.step, ref.at(1, 1), ref.step, roi, k.data(), c.kw,
                                    c.kh, c.ax, c.ay, c.divisor),
            vpp::kOk);
  // Compares whole planes, border included; the row above the region must also still be 7.
  ASSERT_EQ(fast.px, ref.px) << c.kw << "x" << c.kh << " / " << c.divisor;
  for (int x = 0; x < fast.width; ++x) ASSERT_EQ(*fast.at(x, 0), T(7)) << "row above the region";
}

const KernelCase kCases[] = {
    {3, 3, 1, 1, 16, 0, 4, 40},        {5, 5, 2, 2, 571, 0, 127, 300},    {7, 7, 3, 3, 1024, -40, 200, 517},
    {6, 6, 3, 3, 1028, -50, 340, 64},  {6, 7, 3, 3, 1024, -50, 500, 257}, {1, 5, 0, 4, 3, -9, 9, 33},
    {4, 2, 0, 1, 1, -3, 3, 20},        {2, 2, 1, 1, 7, -100, 100, 31},    {7, 1, 6, 0, 64, -20, 80, 600},
    // Coefficients large enough to overflow 32-bit sums take the 64-bit path.
    {3, 3, 1, 1, 1 << 20, -100000, 100000, 50}, {5, 3, 2, 1, 999983, -2000000, 2000000, 45},
};

TEST(FilterKernel, FastPathMatchesReference8u) {
  uint32_t seed = 1;
  for (const KernelCase& c : kCases) compareWithReference<uint8_t>(c, seed++);
}

TEST(FilterKernel, FastPathMatchesReference16s) {
  uint32_t seed = 100;
  for (const KernelCase& c : kCases) compareWithReference<int16_t>(c, seed++);
}

TEST(FilterKernel, IsATrueConvolution) {
  // A one-row kernel {1, 2, 0} with anchor 0 reaches two columns to the left:
  // dst(x) = 1*src(x) + 2*src(x-1).
  Plane<int16_t> src(8, 1, 0), dst(8, 1, 0);
  for (int x = 0; x < 8; ++x) *src.at(x, 0) = int16_t(x * x);
  const int32_t k[3] = {1, 2, 0};
  // Starting at column 2 gives the kernel two real columns to its left. For x = 3 the expected
  // value is 9 + 2 * 4 = 17.
  vpp::filterKernel<int16_t>(src.at(2, 0), src.step, dst.at(2, 0), dst.step, {6, 1}, k, 3, 1, 0, 0, 1);
  for (int x = 2; x < 8; ++x) EXPECT_EQ(*dst.at(x, 0), x * x + 2 * (x - 1) * (x - 1));
}

TEST(FilterKernel, RoundingRules) {
  // dst = sum / divisor of a single tap of weight 1 on a chosen value.
  const int32_t one[1] = {1};
  // A single tap of weight 1 reduces the filter to v / divisor, with its rounding and saturation.
  auto run8 = [&](uint8_t v, int divisor) {
    uint8_t s = v, d = 0;
    vpp::filterKernel<uint8_t>(&s, 1, &d, 1, {1, 1}, one, 1, 1, 0, 0, divisor);
    return int(d);
  };
  auto run16 = [&](int16_t v, int divisor) {
    int16_t s = v, d = 0;
    vpp::filterKernel<int16_t>(&s, 2, &d, 2, {1, 1}, one, 1, 1, 0, 0, divisor);
    return int(d);
  };
  EXPECT_EQ(run8(2, 4), 0);    // 0.5
  EXPECT_EQ(run8(6, 4), 2);    // 1.5
  EXPECT_EQ(run8(10, 4), 2);   // 2.5
  EXPECT_EQ(run8(255, 1), 255);
  EXPECT_EQ(run8(5, 10), 0);   // 0.5 through the reciprocal
  EXPECT_EQ(run8(15, 10), 2);  // 1.5 (up to the float product)
  EXPECT_EQ(run16(-2, 4), 0);
  EXPECT_EQ(run16(-6, 4), -2);
  EXPECT_EQ(run16(-10, 4), -2);
  // -1.5 and -2.5 both go to -2, so negative halves also round to even.
  EXPECT_EQ(run16(-15, 10), -2);
  EXPECT_EQ(run16(-25, 10), -2);
  EXPECT_EQ(run16(-32768, 1), -32768);
  // Saturation of a large kernel sum.
  const int32_t big[1] = {300};
  uint8_t s8 = 255, d8 = 0;
  // 255 * 300 / 2 = 38250, which saturates to 255.
  vpp::filterKernel<uint8_t>(&s8, 1, &d8, 1, {1, 1}, big, 1, 1, 0, 0, 2);
  EXPECT_EQ(d8, 255);
  int16_t s16 = -32768, d16 = 0;
  // -32768 * 300 / 3 = -3276800, which saturates to -32768.
  vpp::filterKernel<int16_t>(&s16, 2, &d16, 2, {1, 1}, big, 1, 1, 0, 0, 3);
  EXPECT_EQ(d16, -32768);
}

TEST(FilterKernel, RejectedCallsWriteNothing) {
  Plane<uint8_t> src(10, 10, 1), dst(10, 10, 9);
  const int32_t k[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  // Every call keeps anchor (1, 1) and changes one argument from a valid 3x3 call.
  auto run = [&](const uint8_t* s, uint8_t* d, vpp::Roi roi, const int32_t* kk, int kw, int kh, int div) {
    return vpp::filterKernel<uint8_t>(s, src.step, d, dst.step, roi, kk, kw, kh, 1, 1, div);
  };
  EXPECT_EQ(run(nullptr, dst.at(1, 1), {3, 3}, k, 3, 3, 9), vpp::kNullPtrErr);
  EXPECT_EQ(run(src.at(1, 1), nullptr, {3, 3}, k, 3, 3, 9), vpp::kNullPtrErr);
  EXPECT_EQ(run(src.at(1, 1), dst.at(1, 1), {3, 3}, nullptr, 3, 3, 9), vpp::kNullPtrErr);
  EXPECT_EQ(run(src.at(1, 1), dst.at(1, 1), {0, 3}, k, 3, 3, 9), vpp::kSizeErr);
  EXPECT_EQ(run(src.at(1, 1), dst.at(1, 1), {3, -1}, k, 3, 3, 9), vpp::kSizeErr);
  // A zero kernel width, and then a zero and a negative divisor, are size errors.
  EXPECT_EQ(run(src.at(1, 1), dst.at(1, 1), {3, 3}, k, 0, 3, 9), vpp::kSizeErr);
  EXPECT_EQ(run(src.at(1, 1), dst.at(1, 1), {3, 3}, k, 3, 3, 0), vpp::kSizeErr);
  EXPECT_EQ(run(src.at(1, 1), dst.at(1, 1), {3, 3}, k, 3, 3, -4), vpp::kSizeErr);
  // None of the refused calls wrote into dst.
  for (uint8_t v : dst.px) ASSERT_EQ(v, 9);
}

}  // namespace
