// The point-symmetric float filter: the fast path against the scalar
// definition bit for bit over sizes that exercise every vector tail, the
// convolution it stands for, the written region, and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "test_filter_common.h"
#include "vpp/vpp.h"

namespace {

using vpp::KernelParity;
using vptest::Field;

constexpr float kSentinel = -555.0f;

// A seeded n x n kernel with the symmetry of `parity` (an odd one has a zero
// centre).
std::vector<float> symmetricKernel(int n, KernelParity parity, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-0.2f, 0.2f);
  std::vector<float> k(size_t(n) * n);
  const float s = parity == KernelParity::Odd ? -1.0f : 1.0f;
  for (int t = 0; t <= n * n / 2; ++t) {
    const float v = (t == n * n / 2 && parity == KernelParity::Odd) ? 0.0f : d(rng);
    k[t] = v;
    k[n * n - 1 - t] = s * v;
  }
  return k;
}

TEST(FilterPointSymmetric, FastPathEqualsTheDefinitionBitForBit) {
  for (int n : {1, 3, 7, 9}) {
    for (KernelParity parity : {KernelParity::Even, KernelParity::Odd}) {
      for (int w : {1, 3, 4, 7, 8, 9, 13, 16, 17, 24, 33, 41}) {
        SCOPED_TRACE(::testing::Message() << "n " << n << " odd " << (parity == KernelParity::Odd) << " w " << w);
        const int h = 5, a = n / 2;
        Field<float> src(w, h, a);
        src.fillRandom(uint32_t(11 * n + w), -300.0, 300.0);
        const std::vector<float> k = symmetricKernel(n, parity, uint32_t(n + w));
        Field<float> fast(w, h, 0, kSentinel), ref(w, h, 0, kSentinel);
        ASSERT_EQ(vpp::filterPointSymmetric_32f(src.origin(), src.step, fast.origin(), fast.step, {w, h}, k.data(), n,
                                                parity),
                  vpp::kOk);
        ASSERT_EQ(vpp::filterPointSymmetricRef_32f(src.origin(), src.step, ref.origin(), ref.step, {w, h}, k.data(),
                                                   n, parity),
                  vpp::kOk);
        ASSERT_EQ(std::memcmp(fast.bytes.data(), ref.bytes.data(), fast.bytes.size()), 0);
        Field<float> sse2(w, h, 0, kSentinel);
        ASSERT_EQ(vpp::filterPointSymmetricSse2_32f(src.origin(), src.step, sse2.origin(), sse2.step, {w, h}, k.data(),
                                                    n, parity),
                  vpp::kOk);
        ASSERT_EQ(std::memcmp(sse2.bytes.data(), ref.bytes.data(), sse2.bytes.size()), 0);
        EXPECT_TRUE(vptest::untouchedOutside(fast, 0, 0, w, h, kSentinel));
      }
    }
  }
}

// The filter is the convolution of its header: compared with the plain
// double-precision sum over all n x n taps.
TEST(FilterPointSymmetric, IsTheConvolutionWithTheWholeKernel) {
  const int n = 9, a = 4, w = 21, h = 6;
  for (KernelParity parity : {KernelParity::Even, KernelParity::Odd}) {
    Field<float> src(w, h, a);
    src.fillRandom(7, -100.0, 100.0);
    const std::vector<float> k = symmetricKernel(n, parity, 3);
    Field<float> dst(w, h, 0);
    ASSERT_EQ(vpp::filterPointSymmetric_32f(src.origin(), src.step, dst.origin(), dst.step, {w, h}, k.data(), n,
                                            parity),
              vpp::kOk);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double sum = 0.0;
        for (int j = 0; j < n; ++j)
          for (int i = 0; i < n; ++i) sum += double(k[j * n + i]) * src.at(x + a - i, y + a - j);
        ASSERT_NEAR(dst.at(x, y), sum, 1e-3) << x << "," << y;
      }
  }
}

// A horizontal step through an odd kernel that changes sign across the
// columns: the convolution mirrors the kernel, so the response is the
// negated correlation.
TEST(FilterPointSymmetric, OddKernelGivesTheNegatedCorrelation) {
  const int n = 3;
  const float k[9] = {0, 0, 0, -1, 0, 1, 0, 0, 0};  // correlation: right minus left
  Field<float> src(4, 1, 1);
  src.fillAll([](int x, int) { return float(10 * x); });
  Field<float> dst(4, 1, 0);
  ASSERT_EQ(vpp::filterPointSymmetric_32f(src.origin(), src.step, dst.origin(), dst.step, {4, 1}, k, n,
                                          KernelParity::Odd),
            vpp::kOk);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.at(x, 0), -20.0f);
}

TEST(FilterPointSymmetric, RefusesBadArgumentsWithoutWriting) {
  const float k[81] = {};
  Field<float> src(8, 8, 4), dst(8, 8, 0, kSentinel);
  const auto run = [&](const float* s, float* d, vpp::Roi r, const float* kern, int n) {
    return vpp::filterPointSymmetric_32f(s, src.step, d, dst.step, r, kern, n, KernelParity::Even);
  };
  EXPECT_EQ(run(nullptr, dst.origin(), {8, 8}, k, 3), vpp::kNullPtrErr);
  EXPECT_EQ(run(src.origin(), nullptr, {8, 8}, k, 3), vpp::kNullPtrErr);
  EXPECT_EQ(run(src.origin(), dst.origin(), {8, 8}, nullptr, 3), vpp::kNullPtrErr);
  EXPECT_EQ(run(src.origin(), dst.origin(), {0, 8}, k, 3), vpp::kSizeErr);
  for (int n : {0, -3, 2, 8, 19}) EXPECT_EQ(run(src.origin(), dst.origin(), {8, 8}, k, n), vpp::kMaskSizeErr) << n;
  EXPECT_TRUE(vptest::untouchedOutside(dst, 0, 0, 0, 0, kSentinel));
}

}  // namespace
