// SUSAN smoothing on noisy photos (Gaussian noise of sigma 10): the settings
// were chosen on bliznaca and are verified on both pictures; each result must
// beat the noisy input and its 3x3 Gaussian.
#include <gtest/gtest.h>

#include "support/denoise_photos.h"
#include "filters/susan/kxsnfilter.h"

namespace {

constexpr int kMargin = 8;

class SusanPhotos : public ::testing::TestWithParam<const char*> {};

TEST_P(SusanPhotos, BeatNoiseAndGaussian) {
  const denoise::Plane clean = denoise::photoLuma(GetParam());
  const denoise::Plane noisy = denoise::withNoise(clean, 10.0, 2024);
  const double pNoisy = denoise::psnr(noisy, clean, kMargin);
  const double pGauss = denoise::psnr(denoise::gauss3x3(noisy), clean, kMargin);

  denoise::Plane filtered = noisy;
  const int w = clean.width, h = clean.height;
  ASSERT_EQ(susan_filter_8uC1(filtered.px.data(), w, h, kMargin, kMargin, w - 2 * kMargin, h - 2 * kMargin, 40, 2.0f,
                              1, 0),
            1);
  const double pFilter = denoise::psnr(filtered, clean, kMargin);

  denoise::Plane classic = noisy;
  ASSERT_EQ(kxsn_8u(classic.px.data(), w, h, 0, 0, 0, 0, 30, 2.0f, 0, 0, 0, 0), 1);
  const double pClassic = denoise::psnr(classic, clean, kMargin);

  std::printf("%s: noisy %.2f dB, 3x3 Gaussian %.2f, susan_filter_8uC1 %.2f, kxsn_8u mode 0 %.2f\n", GetParam(),
              pNoisy, pGauss, pFilter, pClassic);
  EXPECT_GT(pFilter, pNoisy);
  EXPECT_GT(pFilter, pGauss);
  EXPECT_GT(pClassic, pNoisy);
  EXPECT_GT(pClassic, pGauss);
}

INSTANTIATE_TEST_SUITE_P(Photos, SusanPhotos, ::testing::Values("bliznaca.png", "riaphotographs.png"));

}  // namespace
