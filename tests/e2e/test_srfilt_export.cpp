// kxSRFilt_NFrames_YC as the plug-ins bind it: by name from the library
// opened by file name. Its refusals and modes, the body's pixels, constant
// frames, and denoising real footage over the effect's tile grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engines/srfilt/srfilt_argb.h"
#include "image/frames/frame_conversions.h"
#include "support/loaded_library.h"
#include "support/test_images.h"
#include "vidproc.h"

namespace {

using SrFiltFn = decltype(&kxSRFilt_NFrames_YC);

// Fixture binding the export by name from the loaded library, so every test calls the exported
// symbol rather than the linked body; SetUp stops the test before any call when loading or binding
// fails.
class SrFiltExport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib_.loaded()) << lib_.error();
    fn_ = lib_.bind<SrFiltFn>("kxSRFilt_NFrames_YC");
    ASSERT_NE(fn_, nullptr);
  }
  vptest::LoadedLibrary lib_;
  SrFiltFn fn_ = nullptr;
};

// Nine ARGB frames of one size and a destination, with the effect's default
// settings (strength 2).
struct Buffers {
  // Pitch is 4 * w + 8, so each row ends in 8 padding bytes; for w = 64 that gives 264 bytes a
  // row.
  int w, h, pitch;
  std::vector<uint8_t> frame[9], dst;
  void* frames[9];
  int pitches[9];
  // Weight 0.08 / 3 and balance 0.625 match the settings passed in the footage test, and strength
  // holds two values of 2.
  float threshold = 6.0f, sharpness = 1.5f, weight = 0.08f / 3.0f, chroma = 1.0f, balance = 0.625f;
  int strength[2] = {2, 2};
  Buffers(int w_, int h_) : w(w_), h(h_), pitch(4 * w_ + 8) {
    for (int k = 0; k < 9; ++k) {
      frame[k].resize(size_t(pitch) * h);
      // The byte value depends on its index, its row and the frame number k, so no two frames are
      // equal. The modulo 251 keeps each value below 251; for example, frame 0, byte 1 of row 0 is
      // 7.
      for (size_t i = 0; i < frame[k].size(); ++i) frame[k][i] = uint8_t((i * 7 + i / pitch * 5 + k * 3) % 251);
      frames[k] = frame[k].data();
      pitches[k] = pitch;
    }
    // 0x77 fills the destination so that a call which writes nothing can be told from one that
    // does.
    dst.assign(size_t(pitch) * h, 0x77);
  }
  // Only the mode, frame count and tile vary between calls; the buffers and filter settings come
  // from the struct.
  int call(SrFiltFn fn, int mode, int count, int x, int y, int tw, int th) {
    return fn(mode, frames, pitches, w, h, count, x, y, tw, th, dst.data(), pitch, threshold, sharpness, weight,
              chroma, strength, balance, 0);
  }
};

// Each call here must leave the destination untouched, including modes 1 and 2, which answer 1.
TEST_F(SrFiltExport, FrameCountsAndModes) {
  Buffers b(64, 48);
  const std::vector<uint8_t> before = b.dst;
  // With mode 0, counts 1, 2, 4 and 11 are refused; the other tests pass 3 and 9.
  for (int count : {1, 2, 4, 11}) EXPECT_EQ(b.call(fn_, 0, count, 0, 0, 32, 32), 0) << count;
  for (int mode : {1, 2}) EXPECT_EQ(b.call(fn_, mode, 9, 0, 0, 32, 32), 1) << mode;
  EXPECT_EQ(b.call(fn_, 3, 9, 0, 0, 32, 32), 0);
  // A negative tile origin and a tile height of 0 are both refused.
  EXPECT_EQ(b.call(fn_, 0, 9, -1, 0, 32, 32), 0);
  EXPECT_EQ(b.call(fn_, 0, 9, 0, 0, 32, 0), 0);
  EXPECT_TRUE(b.dst == before);
}

// The export and the body must give the same answer and the same bytes for identical buffers.
TEST_F(SrFiltExport, GivesTheBodysResultAndPixels) {
  Buffers viaExport(80, 60), direct(80, 60);
  // Frame 2 is null in both runs, and the call still answers 1. The tile spans rows 10 to 79 of a
  // 60-row frame, yet it is accepted.
  viaExport.frames[2] = nullptr;
  direct.frames[2] = nullptr;
  ASSERT_EQ(viaExport.call(fn_, 0, 9, 20, 10, 50, 70), 1);
  ASSERT_EQ(srFilt_NFrames_YC(0, direct.frames, direct.pitches, direct.w, direct.h, 9, 20, 10, 50, 70,
                              direct.dst.data(), direct.pitch, direct.threshold, direct.sharpness, direct.weight,
                              direct.chroma, direct.strength, direct.balance, 0),
            1);
  EXPECT_TRUE(viaExport.dst == direct.dst);
  EXPECT_FALSE(viaExport.dst == std::vector<uint8_t>(viaExport.dst.size(), 0x77));
}

TEST_F(SrFiltExport, ConstantFramesReturnAsTheirColourRoundTrip) {
  for (const int count : {3, 9}) {
    for (const auto& rgb : std::vector<std::vector<uint8_t>>{{200, 30, 90}, {0, 0, 0}, {255, 255, 255}, {17, 160, 240}}) {
      SCOPED_TRACE(std::to_string(count) + " frames, " + std::to_string(rgb[0]) + " " + std::to_string(rgb[1]) + " " +
                   std::to_string(rgb[2]));
      Buffers b(56, 40);
      for (auto& f : b.frame)
        for (size_t i = 0; i < f.size(); i += 4)
          for (int c = 0; c < 3; ++c) f[i + 1 + c] = rgb[c];
      // The round trip of one such pixel.
      PlanarImage<uint8_t> p(1, 1), tmp(1, 1);
      // The expected colour is this pixel after an ARGB-to-planar-to-ARGB round trip, not the
      // input colour itself.
      ASSERT_EQ(argbToPlanar_8u(b.frame[0].data(), b.pitch, b.w, b.h, 0, 0, &p, &tmp), 1);
      std::vector<uint8_t> one(4, 0);
      ASSERT_EQ(planarToARGB_8u(&p, 0, 0, one.data(), 4, 1, 1, 0, 0, 1, 1, 1, &tmp), 1);
      // The tile at (3, 5), 44 x 40 in size, is cut off at the bottom of the 56 x 40 frame, so the
      // check covers x 3..46 and y 5..39.
      ASSERT_EQ(b.call(fn_, 0, count, 3, 5, 44, 40), 1);
      for (int y = 5; y < b.h; ++y)
        for (int x = 3; x < 47; ++x)
          for (int c = 1; c < 4; ++c) ASSERT_EQ(b.dst[size_t(y) * b.pitch + 4 * x + c], one[c]) << x << ", " << y;
    }
  }
}

// ---- real footage -------------------------------------------------------------------------------

// PSNR over the colour samples of two ARGB frames.
double psnrArgb(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int w, int h, int pitch) {
  double se = 0.0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 1; c < 4; ++c) {
        // Starting at c = 1 skips the alpha byte at offset 0 of each pixel.
        const double d = double(a[size_t(y) * pitch + 4 * x + c]) - b[size_t(y) * pitch + 4 * x + c];
        se += d * d;
      }
  // Three samples per pixel form the mean. Identical frames give se = 0, and the quotient becomes
  // infinite.
  return 10.0 * std::log10(255.0 * 255.0 / (se / (3.0 * w * h)));
}

// The plain 3x3 Gaussian ([1 2 1] / 4 both ways, rounded, edges replicated)
// of every colour channel.
std::vector<uint8_t> gauss3x3(const std::vector<uint8_t>& f, int w, int h, int pitch) {
  // Copying the input keeps its alpha and row padding unchanged in the output.
  std::vector<uint8_t> out = f;
  static const int k[3] = {1, 2, 1};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 1; c < 4; ++c) {
        int s = 0;
        for (int j = -1; j <= 1; ++j)
          for (int i = -1; i <= 1; ++i) {
            // Clamping repeats the edge pixel, so at x = 0 the left tap reads column 0 again.
            const int X = std::clamp(x + i, 0, w - 1), Y = std::clamp(y + j, 0, h - 1);
            s += k[i + 1] * k[j + 1] * f[size_t(Y) * pitch + 4 * X + c];
          }
        // The weights sum to 16, and adding 8 rounds to nearest; for example, s = 24 gives 2.
        out[size_t(y) * pitch + 4 * x + c] = uint8_t((s + 8) / 16);
      }
  return out;
}

// city_030..038 with seeded Gaussian noise of sigma 10 on every colour
// sample; the middle frame filtered through the export over the effect's
// tile grid with its defaults, sharpness 1.0 and threshold 12.
TEST_F(SrFiltExport, DenoisedFootageBeatsTheNoisyFrameAndItsGaussian) {
  constexpr int kW = 352, kH = 224;
  const int pitch = 4 * kW;
  std::vector<uint8_t> clean, noisy[9];
  void* frames[9];
  int pitches[9];
  // A fixed seed makes the same noise appear on every run.
  std::mt19937 rng(20261214);
  std::normal_distribution<double> noise(0.0, 10.0);
  for (int k = 0; k < 9; ++k) {
    const vptest::Picture pic = vptest::loadPng(vptest::dataPath("city_03" + std::to_string(k) + ".png"), 3);
    ASSERT_EQ(pic.width, kW);
    ASSERT_EQ(pic.height, kH);
    // Alpha is 255. Only the middle frame, k = 4, becomes the clean reference.
    noisy[k].assign(size_t(pitch) * kH, 255);
    if (k == 4) clean = noisy[k];
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        for (int c = 0; c < 3; ++c) {
          const uint8_t v = pic.rowPtr(y)[3 * x + c];
          if (k == 4) clean[size_t(y) * pitch + 4 * x + 1 + c] = v;
          noisy[k][size_t(y) * pitch + 4 * x + 1 + c] =
              uint8_t(std::clamp(std::lround(v + noise(rng)), long(0), long(255)));
        }
    frames[k] = noisy[k].data();
    pitches[k] = pitch;
  }

  // The effect's grid: W / 96 columns, H / 96 rows, tiles of W / columns + 1
  // made even, called one after another.
  const int nx = std::max(kW / 96, 1), ny = std::max(kH / 96, 1);
  // At 352 x 224 this gives nx = 3, tw = 118, ny = 2 and th = 113, which is made 114. The loops
  // then make six calls, and the last column and last row of tiles run past the frame edge.
  int tw = std::min(kW, kW / nx + 1), th = std::min(kH, kH / ny + 1);
  tw += tw & 1, th += th & 1;
  // Any pixel the tiles leave unwritten keeps its noisy value.
  std::vector<uint8_t> out = noisy[4];
  int strength[2] = {2, 2};
  for (int y = 0; y < kH; y += th)
    for (int x = 0; x < kW; x += tw)
      ASSERT_EQ(fn_(0, frames, pitches, kW, kH, 9, x, y, tw, th, out.data(), pitch, 12.0f, 1.0f, 0.08f / 3.0f, 1.0f,
                    strength, 0.625f, 0),
                1);

  const double pNoisy = psnrArgb(noisy[4], clean, kW, kH, pitch);
  const double pGauss = psnrArgb(gauss3x3(noisy[4], kW, kH, pitch), clean, kW, kH, pitch);
  const double pFiltered = psnrArgb(out, clean, kW, kH, pitch);
  RecordProperty("psnr_noisy", std::to_string(pNoisy));
  RecordProperty("psnr_gauss3x3", std::to_string(pGauss));
  RecordProperty("psnr_filtered", std::to_string(pFiltered));
  std::printf("PSNR against city_034: noisy %.2f dB, 3x3 Gaussian %.2f dB, filtered %.2f dB\n", pNoisy, pGauss,
              pFiltered);
  // The filtered frame must beat both the noisy frame and the plain 3x3 Gaussian blur.
  EXPECT_GT(pFiltered, pNoisy);
  EXPECT_GT(pFiltered, pGauss);
}

}  // namespace
