// The line-accent sharpening export: bound by name, a packed tile changed in
// place exactly as its body changes it, and its trace record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <random>
#include <cstdio>
#include <string>
#include <vector>

#include "filters/wavelet/wldn_rgb.h"
#include "support/loaded_library.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_images.h"
#include "vidproc.h"

namespace {

using Fn = decltype(&mrwldnRGB_1s);
using TraceSwitch = int (*)(int, const char*);

// Copies the w x h window whose top-left is column 100, row 60 of the packed RGB photo. The photo
// must be at least w+100 wide and h+60 tall.
std::vector<uint8_t> photoTile(int w, int h) {
  const vptest::Picture pic = vptest::loadPng(vptest::dataPath("city_032.png"), 3);
  std::vector<uint8_t> t(3 * w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) t[3 * (y * w + x) + c] = pic.pixels[3 * ((y + 60) * pic.width + x + 100) + c];
  return t;
}

TEST(LineAccentExport, MatchesItsBodyAndTraces) {
  vptest::LoadedLibrary lib;
  ASSERT_TRUE(lib.loaded()) << lib.error();
  const Fn fn = lib.bind<Fn>("mrwldnRGB_1s");
  const TraceSwitch trace = lib.bind<TraceSwitch>("setDebugTrace");
  ASSERT_NE(fn, nullptr);
  ASSERT_NE(trace, nullptr);
  float yr[2] = {1.5f, 1.5f}, cr[2] = {1.0f, 1.5f}, bw[8] = {0.5f, 1, 1, 1, 1, 1, 1, 1};
  // Both copies start from the same tile, so any difference comes from the call path, not the
  // input.
  auto viaExport = photoTile(96, 64), direct = viaExport;
  vptest::TempDir dir;
  ASSERT_EQ(trace(1, dir.path().c_str()), 1);
  // The region is 80x48 at (8,8) in a 96x64 tile, which leaves an 8-pixel margin on every side.
  EXPECT_EQ(fn(0, viaExport.data(), 96, 64, 8, 8, 80, 48, 0, yr, 2.5f, 1.6f, 0.5f, 0.125f, 8, 5, cr, 1.5f, 0.1f,
               0.125f, 1.0f, 0.0f, 0, 1, bw),
            1);
  EXPECT_EQ(wldnRGB_1s(0, direct.data(), 96, 64, 8, 8, 80, 48, 0, yr, 2.5f, 1.6f, 0.5f, 0.125f, 8, 5, cr, 1.5f,
                       0.1f, 0.125f, 1.0f, 0.0f, 0, 1, bw),
            1);
  EXPECT_EQ(viaExport, direct);
  EXPECT_EQ(fn(0, nullptr, 96, 64, 8, 8, 80, 48, 0, yr, 2.5f, 1.6f, 0.5f, 0.125f, 8, 5, cr, 1.5f, 0.1f, 0.125f, 1.0f,
               0.0f, 0, 1, bw),
            0);
  ASSERT_EQ(trace(0, nullptr), 0);
  const std::string log = vptest::readFile(dir.file("kxtrace_log.txt"));
  char address[32];
  // The buffer address is formatted as plain lowercase hex, the form searched for in the trace
  // record.
  std::snprintf(address, sizeof address, "%" PRIxPTR, reinterpret_cast<uintptr_t>(viaExport.data()));
  // Floats are traced with six decimals, and some argument groups are separated by two spaces.
  // This checks the record up to the cr values.
  EXPECT_NE(log.find("F: mrwldnRGB_1s\n -- 0 " + std::string(address) + " 96 64 8 8 80 48  0 1.500000 1.500000 "
                     "2.500000 1.600000 0.500000 0.125000  8 5  1.000000 1.500000"),
            std::string::npos)
      << log;
  // The record ends with the eight bw weights followed by the return code.
  EXPECT_NE(log.find("0.500000 1.000000 1.000000 1.000000 1.000000 1.000000 1.000000 1.000000  rc=1"),
            std::string::npos);
  EXPECT_NE(log.find("F: mrwldnRGB_1s\n -- 0 0 96"), std::string::npos);
}

// Through the export, every sample outside the region keeps its value in
// every mode and at both depths (each pixel there unlike any other and not
// 0), and the region is what the body gives.
TEST(LineAccentExport, WritesOnlyTheRegion) {
  vptest::LoadedLibrary lib;
  ASSERT_TRUE(lib.loaded()) << lib.error();
  const Fn fn = lib.bind<Fn>("mrwldnRGB_1s");
  ASSERT_NE(fn, nullptr);
  // A 24x20 region at (8,8) in a 40x36 tile, giving 8 pixels of margin on each side.
  constexpr int W = 40, H = 36, RX = 8, RY = 8, RW = 24, RH = 20;
  float yr[2] = {1.5f, 1.5f}, cr[2] = {1.0f, 1.5f}, bw[8] = {0.5f, 1, 1, 1, 1, 1, 1, 1};
  // A generic lambda, so one call drives both the export pointer and `&wldnRGB_1s` on either
  // `uint8_t` or `uint16_t` tiles.
  const auto run = [&](auto f, auto& t, int is16, int ycMode) {
    // With 16-bit samples, the two arguments given in sample units (2.5 and 0.1) are scaled by
    // 256.
    const float unit = is16 != 0 ? 256.0f : 1.0f;
    return f(is16, t.data(), W, H, RX, RY, RW, RH, 0, yr, 2.5f * unit, 1.6f, 0.5f, 0.125f, 8, ycMode, cr, 1.5f,
             0.1f * unit, 0.125f, 1.0f, 0.0f, 0, 1, bw);
  };
  const auto check = [&](auto tile, int is16) {
    for (int ycMode = 0; ycMode < 8; ++ycMode) {
      auto viaExport = tile, direct = tile;
      // Returns 1 only when bit 4 of ycMode is set. For example, mode 5 gives 1 and mode 3 gives
      // 0. In both cases the tile is compared below.
      EXPECT_EQ(run(fn, viaExport, is16, ycMode), (ycMode & 4) != 0 ? 1 : 0) << ycMode;
      EXPECT_EQ(run(&wldnRGB_1s, direct, is16, ycMode), (ycMode & 4) != 0 ? 1 : 0) << ycMode;
      EXPECT_EQ(viaExport, direct) << is16 << " " << ycMode;
      int changed = 0;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
          if (x < RX || x >= RX + RW || y < RY || y >= RY + RH)
            for (int k = 0; k < 3; ++k) changed += viaExport[3 * (y * W + x) + k] != tile[3 * (y * W + x) + k];
      EXPECT_EQ(changed, 0) << is16 << " " << ycMode;
    }
  };
  const auto photo = photoTile(W, H);
  // Outside the region, each sample comes from x and y plus k. For example, pixel (0,0) becomes
  // 3,4,4. The largest values are 237, 249 and 254, so they fit in 8 bits at scale 1 and in 16
  // bits at scale 128.
  auto marked = [&](auto tile, int scale) {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (x < RX || x >= RX + RW || y < RY || y >= RY + RH) {
          const int v[3] = {3 + 6 * x, 3 + 7 * y, 2 + (29 * x + 47 * y + x * y % 13) % 251};
          for (int k = 0; k < 3; ++k) tile[3 * (y * W + x) + k] = v[k] * scale + k;
        } else {
          // Inside the region the photo is used, with 255 scaled to 32640 for 16-bit, so the
          // filter has real content there.
          for (int k = 0; k < 3; ++k) tile[3 * (y * W + x) + k] = photo[3 * (y * W + x) + k] * scale;
        }
    return tile;
  };
  check(marked(std::vector<uint8_t>(3 * W * H), 1), 0);
  check(marked(std::vector<uint16_t>(3 * W * H), 128), 1);
}

// A photo with seeded noise of sigma 10 through the export in YUV mode, the
// effect's sliders ("Radius" 1.25, "Noise Threshold" 20, "Sharpness" 1,
// "C Radius" 2, "C Sharpness" 0.5, "C Threshold" 20, "Line Accent" 0.5)
// turned into arguments as the effect does for 8-bit output, the picture
// padded by 8 replicated pixels a side. The settings were chosen on
// bliznaca, where they beat the 3x3 Gaussian; on riaphotographs, a smoother
// picture, they stay above the noisy input but below the Gaussian: the
// filter is mainly a sharpener.
TEST(LineAccentExport, DenoisesANoisyPhoto) {
  vptest::LoadedLibrary lib;
  ASSERT_TRUE(lib.loaded()) << lib.error();
  const Fn fn = lib.bind<Fn>("mrwldnRGB_1s");
  ASSERT_NE(fn, nullptr);
  struct Case {
    const char* name;
    bool beatsGaussian;
  };
  for (const Case cs : {Case{"bliznaca.png", true}, Case{"riaphotographs.png", false}}) {
    SCOPED_TRACE(cs.name);
    const vptest::Picture pic = vptest::loadPng(vptest::dataPath(cs.name), 3);
    const int W = pic.width, H = pic.height, PW = W + 16, PH = H + 16;
    const std::vector<uint8_t> clean(pic.pixels.begin(), pic.pixels.begin() + 3 * W * H);
    std::vector<uint8_t> noisy(clean.size());
    // The fixed seed keeps the noise, and so the PSNR figures, the same on every run.
    std::mt19937 rng(7);
    std::normal_distribution<float> n(0.0f, 10.0f);
    for (size_t i = 0; i < clean.size(); ++i)
      noisy[i] = uint8_t(std::clamp<long>(std::lround(clean[i] + n(rng)), 0, 255));
    const auto psnr = [&](const std::vector<uint8_t>& a) {
      double s = 0;
      for (size_t i = 0; i < a.size(); ++i) s += (double(a[i]) - clean[i]) * (double(a[i]) - clean[i]);
      // PSNR = 10·log10(255²/MSE). For example, an MSE of 100 gives about 28.1 dB.
      return 10.0 * std::log10(255.0 * 255.0 / (s / double(a.size())));
    };
    const auto at = [&](const std::vector<uint8_t>& img, int x, int y, int c) {
      // Coordinates are clamped to the picture, which replicates the edge pixels for both the blur
      // and the padding.
      return int(img[3 * (size_t(std::clamp(y, 0, H - 1)) * W + std::clamp(x, 0, W - 1)) + c]);
    };
    std::vector<uint8_t> gauss(clean.size());
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        for (int c = 0; c < 3; ++c) {
          int s = 0;
          for (int v = -1; v <= 1; ++v)
            for (int u = -1; u <= 1; ++u) s += (2 - std::abs(u)) * (2 - std::abs(v)) * at(noisy, x + u, y + v, c);
          gauss[3 * (size_t(y) * W + x) + c] = uint8_t((s + 8) / 16);
        }
    std::vector<uint8_t> tile(3 * size_t(PW) * PH);
    for (int y = 0; y < PH; ++y)
      for (int x = 0; x < PW; ++x)
        for (int c = 0; c < 3; ++c) tile[3 * (size_t(y) * PW + x) + c] = uint8_t(at(noisy, x - 8, y - 8, c));
    // k is 1/16. The threshold arguments become 20·1.25/16 = 1.5625 and 20·2/16 = 2.5.
    const float R = 1.25f, NT = 20.0f, S = 1.0f, CR = 2.0f, CS = 0.5f, CT = 20.0f, k = 0.0625f;
    float yr[2] = {R, R}, cr[2] = {CR, R}, bw[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    // The region is the unpadded picture at offset (8,8), so the filter can read 8 replicated
    // pixels beyond each edge.
    ASSERT_EQ(fn(0, tile.data(), PW, PH, 8, 8, W, H, 0, yr, NT * R * k, S, 0.5f, 0.125f, 8, 5, cr, CS, CT * CR * k,
                 0.125f, 1.0f, 0.0f, 0, 1, bw),
              1);
    std::vector<uint8_t> out(clean.size());
    for (int y = 0; y < H; ++y)
      std::copy_n(&tile[3 * (size_t(y + 8) * PW + 8)], 3 * size_t(W), &out[3 * size_t(y) * W]);
    const double pOut = psnr(out), pNoisy = psnr(noisy), pGauss = psnr(gauss);
    // RecordProperty puts each picture's output PSNR into the test report.
    RecordProperty(std::string(cs.name) + "_psnr", std::to_string(pOut));
    std::printf("%s: noisy %.2f dB, 3x3 Gaussian %.2f dB, sharpener %.2f dB\n", cs.name, pNoisy, pGauss, pOut);
    // Both pictures must gain at least 4 dB over the noisy input. Only the first must also beat
    // the Gaussian.
    EXPECT_GT(pOut, pNoisy + 4.0);
    if (cs.beatsGaussian) {
      EXPECT_GT(pOut, pGauss);
    }
  }
}

}  // namespace
