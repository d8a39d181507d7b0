// The joint wavelet denoiser on real photographs with seeded Gaussian noise
// of sigma 10 (8-bit units), run as the wavelet effect runs it: its tile
// grid, 4 orientations, 3 scales, and its sliders turned into arguments.
// The sliders were chosen on bliznaca.png (8-bit); riaphotographs.png
// verifies them, in 8-bit and in 16-bit samples (values x 128). The result
// must beat both the noisy picture and its 3 x 3 (1-2-1) Gaussian by a clear
// margin of PSNR.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "filters/wavelet/wldn4scale_argb.h"
#include "support/test_images.h"
#include "wavelet_effect.h"

namespace {

using namespace wavelettest;

// An ARGB frame, rows without padding.
template <class T>
struct Argb {
  int w = 0, h = 0;
  std::vector<T> d;
  T& at(int x, int y, int c) { return d[(size_t(y) * w + x) * 4 + 1 + c]; }
  T at(int x, int y, int c) const { return d[(size_t(y) * w + x) * 4 + 1 + c]; }
};

// The photograph scaled by `scale` and its copy with seeded noise of
// sigma 10 x scale, rounded and clamped to the sample range.
template <class T>
void makeFrames(const std::string& name, int scale, Argb<T>& clean, Argb<T>& noisy) {
  const vptest::Picture pic = vptest::loadPng(vptest::dataPath(name), 3);
  clean.w = noisy.w = pic.width;
  clean.h = noisy.h = pic.height;
  clean.d.assign(size_t(pic.width) * pic.height * 4, T(0));
  noisy.d = clean.d;
  std::mt19937 rng(2026);
  std::normal_distribution<double> noise(0.0, 10.0 * scale);
  const double top = sizeof(T) == 1 ? 255.0 : 32768.0;
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x)
      for (int c = 0; c < 3; ++c) {
        const double v = double(pic.rowPtr(y)[3 * x + c]) * scale;
        clean.at(x, y, c) = T(v);
        noisy.at(x, y, c) = T(std::clamp(std::nearbyint(v + noise(rng)), 0.0, top));
      }
}

template <class T>
double psnr(const Argb<T>& a, const Argb<T>& b, double peak) {
  double se = 0.0;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x)
      for (int c = 0; c < 3; ++c) {
        const double e = double(a.at(x, y, c)) - double(b.at(x, y, c));
        se += e * e;
      }
  return 10.0 * std::log10(peak * peak / (se / (3.0 * a.w * a.h)));
}

// The 3 x 3 Gaussian with weights 1-2-1 in each direction, edges repeated,
// rounded to nearest.
template <class T>
Argb<T> gauss3x3(const Argb<T>& in) {
  Argb<T> out = in;
  const int k[3] = {1, 2, 1};
  for (int y = 0; y < in.h; ++y)
    for (int x = 0; x < in.w; ++x)
      for (int c = 0; c < 3; ++c) {
        int64_t s = 0;
        for (int j = -1; j <= 1; ++j)
          for (int i = -1; i <= 1; ++i)
            s += k[j + 1] * k[i + 1] * int64_t(in.at(std::clamp(x + i, 0, in.w - 1), std::clamp(y + j, 0, in.h - 1), c));
        out.at(x, y, c) = T((s + 8) / 16);
      }
  return out;
}

template <class T>
Argb<T> denoise(const Argb<T>& noisy, const Sliders& s) {
  const int depth = sizeof(T) == 1 ? 0 : 1;
  const DriverArgs a(s, depth == 1 ? 128.0f : 1.0f);
  Argb<T> out = noisy;
  const int rowBytes = int(sizeof(T)) * 4 * noisy.w;
  const TileGrid grid(noisy.w, noisy.h);
  grid.forEach([&](int x, int y) {
    EXPECT_EQ(wldn4scale_ARGBJointly(depth, noisy.d.data(), rowBytes, noisy.w, noisy.h, x, y, grid.tileW, grid.tileH,
                                     out.d.data(), rowBytes, a.thr, a.gain, a.gHi, a.gLo, 4, 3),
              1);
  });
  return out;
}

// "Noise Threshold" 16, "Threshold Hardness" 0.8, every other slider at its
// default: the best of a sweep over threshold, hardness, suppression and
// sharpness on bliznaca.png at sigma 10.
Sliders chosenSliders() {
  Sliders s;
  s.noiseThreshold = 16.0f;
  s.hardness = 0.8f;
  return s;
}

template <class T>
void checkQuality(const std::string& name, int scale, double minGainOverGauss) {
  Argb<T> clean, noisy;
  makeFrames(name, scale, clean, noisy);
  const double peak = 255.0 * scale;
  const double pNoisy = psnr(noisy, clean, peak);
  const double pGauss = psnr(gauss3x3(noisy), clean, peak);
  const double pOut = psnr(denoise(noisy, chosenSliders()), clean, peak);
  std::printf("%s %d-bit: noisy %.2f dB, 3x3 Gaussian %.2f dB, wavelet %.2f dB\n", name.c_str(),
              int(8 * sizeof(T)), pNoisy, pGauss, pOut);
  EXPECT_GT(pOut, pNoisy + 5.0);
  EXPECT_GT(pOut, pGauss + minGainOverGauss);
}

TEST(WaveletQuality, ChosenOnBliznaca8u) { checkQuality<uint8_t>("bliznaca.png", 1, 2.0); }
TEST(WaveletQuality, VerifiedOnRiaphotographs8u) { checkQuality<uint8_t>("riaphotographs.png", 1, 1.0); }
TEST(WaveletQuality, VerifiedOnRiaphotographs16u) { checkQuality<uint16_t>("riaphotographs.png", 128, 1.0); }
TEST(WaveletQuality, VerifiedOnBliznaca16u) { checkQuality<uint16_t>("bliznaca.png", 128, 2.0); }

}  // namespace
