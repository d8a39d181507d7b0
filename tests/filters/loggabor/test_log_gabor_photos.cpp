// The log-Gabor denoiser on noisy photos (Gaussian noise of sigma 10): the
// statistics come from the noisy picture itself, the fractions and gain were
// chosen on bliznaca and are verified on both pictures; each result must beat
// the noisy input and its 3x3 Gaussian.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "filters/loggabor/log_gabor_denoiser.h"
#include "support/denoise_photos.h"

namespace {

constexpr int kMargin = 8;

class LogGaborPhotos : public ::testing::TestWithParam<const char*> {};

TEST_P(LogGaborPhotos, BeatNoiseAndGaussian) {
  const denoise::Plane clean = denoise::photoLuma(GetParam());
  const denoise::Plane noisy = denoise::withNoise(clean, 10.0, 2024);
  const int w = clean.width, h = clean.height;
  Image<uint8_t> picture(w, h);
  for (int y = 0; y < h; ++y) std::copy(&noisy.px[size_t(y) * w], &noisy.px[size_t(y) * w] + w, picture.rowPtr(y));

  LogGaborDenoiser d(8);
  ASSERT_EQ(d.loadAndAnalyse(picture), 1);
  EXPECT_GT(d.blocksAnalysed, 0);
  DenoiserState state{};
  ASSERT_EQ(d.getState(state), 1);
  const float fractions[4] = {0.95f, 0.6f, 0.2f, 0.0f};
  for (int b = 0; b < 4; ++b) {
    state.fraction[b] = fractions[b];
    state.gain[b] = 1.25f;
    state.lowClamp[b] = 0.0f;
  }
  ASSERT_EQ(d.setState(state), 1);
  ASSERT_EQ(d.loadAndFilter(picture), 1);

  denoise::Plane filtered = noisy;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      filtered.px[size_t(y) * w + x] = uint8_t(std::clamp(std::lround(d.output.rowPtr(y)[x]), 0L, 255L));

  const double pNoisy = denoise::psnr(noisy, clean, kMargin);
  const double pGauss = denoise::psnr(denoise::gauss3x3(noisy), clean, kMargin);
  const double pFilter = denoise::psnr(filtered, clean, kMargin);
  std::printf("%s: noisy %.2f dB, 3x3 Gaussian %.2f, log-Gabor %.2f\n", GetParam(), pNoisy, pGauss, pFilter);
  EXPECT_GT(pFilter, pNoisy);
  EXPECT_GT(pFilter, pGauss);
}

INSTANTIATE_TEST_SUITE_P(Photos, LogGaborPhotos, ::testing::Values("bliznaca.png", "riaphotographs.png"));

}  // namespace
