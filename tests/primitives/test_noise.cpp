// Seeded Gaussian noise, C1 and AC4.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "test_filter_common.h"
#include "vpp/noise.h"

namespace {

using vptest::Field;

// Mean and standard deviation of the change, over a flat image far from the
// saturation bounds.
template <class T, int channels>
void expectMoments(T level, double sigma) {
  // The field is 256*channels samples wide, while the region is 256 pixels. For AC4, each pixel
  // spans four samples.
  Field<T> img(256 * channels, 256, 0, level);
  ASSERT_EQ((vpp::addNoiseGauss<T, channels>(img.origin(), img.step, {256, 256}, sigma, 12345u)), vpp::kOk);
  double sum = 0, sq = 0;
  int n = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256 * channels; ++x) {
      const double d = double(img.at(x, y)) - level;
      // For AC4, every fourth sample must keep the flat level. It is excluded from the statistics.
      if (channels == 4 && x % 4 == 3) {
        ASSERT_EQ(d, 0) << "the fourth sample is never touched";
        continue;
      }
      sum += d;
      sq += d * d;
      ++n;
    }
  const double mean = sum / n, sd = std::sqrt(sq / n - mean * mean);
  // The allowed error is four standard errors of the mean plus 0.01. For sigma 10 and n = 65536,
  // that is 4*10/256 + 0.01 ≈ 0.166.
  EXPECT_NEAR(mean, 0.0, 4 * sigma / std::sqrt(double(n)) + 0.01);
  // Rounding to whole values adds a variance of 1/12. For sigma 10, the expected deviation is
  // about 10.004, with a tolerance of 0.2.
  EXPECT_NEAR(sd, std::sqrt(sigma * sigma + 1.0 / 12), 0.02 * sigma);  // + the rounding's variance
}

TEST(NoiseGauss, MeanZeroAndTheGivenDeviation) {
  // Each level sits far from the type's bounds relative to sigma, so saturation does not bias the
  // moments.
  expectMoments<uint8_t, 1>(128, 10.0);
  expectMoments<uint8_t, 4>(128, 20.0);
  expectMoments<int16_t, 1>(0, 1000.0);
  expectMoments<int16_t, 4>(16000, 2560.0);
}

TEST(NoiseGauss, FixedBySeedAndSaturating) {
  Field<uint8_t> a(64, 16, 0, 250), b(64, 16, 0, 250), c(64, 16, 0, 250);
  ASSERT_EQ(vpp::addNoiseGauss_8u_C1(a.origin(), a.step, {64, 16}, 30.0, 7u), vpp::kOk);
  ASSERT_EQ(vpp::addNoiseGauss_8u_C1(b.origin(), b.step, {64, 16}, 30.0, 7u), vpp::kOk);
  ASSERT_EQ(vpp::addNoiseGauss_8u_C1(c.origin(), c.step, {64, 16}, 30.0, 8u), vpp::kOk);
  EXPECT_EQ(a.bytes, b.bytes);
  // Seed 8 must give different bytes from seed 7, while two runs with seed 7 must match exactly.
  EXPECT_NE(a.bytes, c.bytes);
  int atTop = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x) atTop += a.at(x, y) == 255;
  // Starting at 250, any noise above +5 clips to 255. With sigma 30, more than a quarter of the
  // samples should clip.
  EXPECT_GT(atTop, 64 * 16 / 4);  // saturated, not wrapped
  Field<int16_t> low(32, 8, 0, int16_t(-32760));
  // A 32-sample-wide field covers 8 AC4 pixels. Starting at -32760 with sigma 3000, negative draws
  // clip to -32768.
  ASSERT_EQ(vpp::addNoiseGauss_16s_AC4(low.origin(), low.step, {8, 8}, 3000.0, 1u), vpp::kOk);
  int atBottom = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 32; ++x) atBottom += low.at(x, y) == -32768;
  EXPECT_GT(atBottom, 8);
}

TEST(NoiseGauss, ZeroDeviationKeepsAndRejectionsWriteNothing) {
  Field<int16_t> img(40, 10, 1);
  img.fillRandom(3, -32768, 32767);
  const auto before = img.bytes;
  // A deviation of 0 returns kOk and must leave every sample as it was. The two rejected calls
  // that follow must not change anything either.
  ASSERT_EQ(vpp::addNoiseGauss_16s_C1(img.origin(), img.step, {40, 10}, 0.0, 99u), vpp::kOk);
  EXPECT_EQ(vpp::addNoiseGauss_16s_C1(nullptr, img.step, {40, 10}, 5.0, 99u), vpp::kNullPtrErr);
  EXPECT_EQ(vpp::addNoiseGauss_16s_C1(img.origin(), img.step, {0, 10}, 5.0, 99u), vpp::kSizeErr);
  EXPECT_EQ(img.bytes, before);
  // Only the region changes.
  Field<int16_t> flat(40, 10, 1, int16_t(1234));
  ASSERT_EQ(vpp::addNoiseGauss_16s_C1(flat.origin(), flat.step, {40, 10}, 50.0, 99u), vpp::kOk);
  // Only samples inside the 40x10 region may differ from 1234.
  EXPECT_TRUE(vptest::untouchedOutside(flat, 0, 0, 40, 10, int16_t(1234)));
}

}  // namespace
