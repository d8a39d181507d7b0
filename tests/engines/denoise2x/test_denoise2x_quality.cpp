// Quality of the denoising 2x driver on real footage: seven frames blurred
// lightly and halved, with seeded noise of sigma 10, enlarged with the
// pipeline's settings for that noise level, come closer to the clean
// originals than the purely spatial enlargement and Lanczos-3.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engines/denoise2x/denoise2x_frames.h"
#include "engines/denoise2x/denoise2x_kernel.h"
#include "image/core/parallel.h"
#include "support/lanczos.h"
#include "support/test_images.h"

namespace {

using vptest::Picture;

// An ARGB frame (alpha first) with its pitch.
struct Argb {
  int w = 0, h = 0, pitch = 0;
  std::vector<uint8_t> data;
  Argb(int w_, int h_) : w(w_), h(h_), pitch(4 * w_), data(size_t(4) * w_ * h_, 0) {}
  uint8_t* at(int x, int y) { return &data[size_t(y) * pitch + 4 * x]; }
  const uint8_t* at(int x, int y) const { return &data[size_t(y) * pitch + 4 * x]; }
};

// [1 2 1] x [1 2 1] then every other sample, edges repeated, plus seeded
// Gaussian noise on every colour sample.
Argb degrade(const Picture& pic, std::mt19937& rng, double sigma) {
  const int W = pic.width / 2, H = pic.height / 2;
  Argb out(W, H);
  std::normal_distribution<double> noise(0.0, sigma);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      for (int c = 0; c < 3; ++c) {
        int s = 0;
        for (int j = -1; j <= 1; ++j)
          for (int i = -1; i <= 1; ++i) {
            const int X = std::clamp(2 * x + i, 0, pic.width - 1), Y = std::clamp(2 * y + j, 0, pic.height - 1);
            s += (2 - std::abs(i)) * (2 - std::abs(j)) * pic.rowPtr(Y)[3 * X + c];
          }
        out.at(x, y)[1 + c] = uint8_t(std::clamp(std::lround(s / 16.0 + noise(rng)), 0L, 255L));
      }
  return out;
}

// PSNR of the colour samples of a 2x ARGB frame against the picture, the
// last column and row left out (the drivers never write them).
double psnr(const Argb& big, const Picture& pic) {
  double se = 0;
  long n = 0;
  for (int y = 0; y < big.h - 1; ++y)
    for (int x = 0; x < big.w - 1; ++x)
      for (int c = 0; c < 3; ++c) {
        const double d = double(big.at(x, y)[1 + c]) - double(pic.rowPtr(y)[3 * x + c]);
        se += d * d;
        ++n;
      }
  return 10.0 * std::log10(255.0 * 255.0 / (se / double(n)));
}

TEST(Denoise2xQuality, BeatsTheSpatialEnlargementAndLanczosOnNoisyFootage) {
  std::mt19937 rng(2027);
  std::vector<Picture> clean;
  std::vector<Argb> noisy;
  for (int t = 0; t < 7; ++t) {
    clean.push_back(vptest::loadPng(vptest::dataPath("city_03" + std::to_string(t) + ".png"), 3));
    noisy.push_back(degrade(clean.back(), rng, 10.0));
  }
  const int W = noisy[3].w, H = noisy[3].h;
  const void* frames[7];
  int pitch[7];
  for (int t = 0; t < 7; ++t) frames[t] = noisy[t].data.data(), pitch[t] = noisy[t].pitch;

  // Noise level N = 10, strength 1: thresholds {L, T, T, T} = 10, counts
  // {3, 3}; the tile grid of the denoise-and-enlarge driver.
  const auto enlarge = [&](float threshold) {
    Argb big(2 * W, 2 * H);
    Denoise2xParams p;
    std::fill(p.sigma, p.sigma + 4, threshold);
    const int nx = std::max(W / 192, 2), ny = std::max(H / 128, 2);
    int tw = std::min(W, W / nx + 2), tht = std::min(H, H / ny + 2);
    tw += tw & 1, tht += tht & 1;
    parallelFor(nx * ny, [&](int i) {
      const int x = (i % nx) * tw, y = (i / nx) * tht;
      if (x < W && y < H) {
        EXPECT_EQ(denoise2xFrames_8uARGB(frames, pitch, W, H, 7, x, y, tw, tht, big.data.data(), big.pitch, p.sigma,
                                         p.sharpness, p.estimateWeight, p.chromaWeight, p.counts, p.balance, 0),
                  1);
      }
    });
    return big;
  };
  const double denoised = psnr(enlarge(10.0f), clean[3]);
  const double spatial = psnr(enlarge(0.0f), clean[3]);

  Argb lanczos(2 * W, 2 * H);
  for (int c = 0; c < 3; ++c) {
    Image<uint8_t> plane(W, H), big;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) plane.at(x, y) = noisy[3].at(x, y)[1 + c];
    vptest::lanczos3Enlarge2x(plane, big);
    for (int y = 0; y < 2 * H; ++y)
      for (int x = 0; x < 2 * W; ++x) lanczos.at(x, y)[1 + c] = big.at(x, y);
  }
  const double lanczosDb = psnr(lanczos, clean[3]);
  std::printf("denoise2x on city (noise 10): denoised %.2f dB, spatial %.2f dB, Lanczos-3 %.2f dB\n", denoised,
              spatial, lanczosDb);
  EXPECT_GT(denoised, spatial);
  EXPECT_GT(denoised, lanczosDb);
}

}  // namespace
