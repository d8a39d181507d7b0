// The wavelet filter's algorithm: the arrays it hands the core, its grid of
// tiles, and what it reports, answers and shows.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "mock_single_call_host.h"
#include "wavelet/BaseWaveletRender.h"

namespace {

using fxtest::g_single;
using fxtest::MockSingleCallHost;

uint32_t bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

WaveletControls defaults() {
  return {2, 1, 0.9f, 0.5f, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}};
}

TEST(WaveletSettings, DefaultsFor8And16BitSamples) {
  const WaveletArrays s8 = waveletArrays(defaults(), false, kFxWaveletRounding);
  const float thr[12] = {0.125f, 0.125f, 0.125f, 0.25f, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f, 0, 0, 0};
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(s8.thresholds[i], thr[i]) << i;
    EXPECT_EQ(s8.hardness[i], 3.0000057f) << i;
  }
  const float gains[4] = {1, 1, 1, 0};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(s8.gains[i], gains[i]) << i;
  EXPECT_EQ(bits(s8.suppression), bits(1.0f - 0.9f));
  // 16-bit samples multiply every threshold by 128 and nothing else.
  const WaveletArrays s16 = waveletArrays(defaults(), true, kFxWaveletRounding);
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(s16.thresholds[i], 128.0f * thr[i]) << i;
    EXPECT_EQ(bits(s16.hardness[i]), bits(s8.hardness[i])) << i;
  }
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(s16.gains[i], s8.gains[i]) << i;
  EXPECT_EQ(bits(s16.suppression), bits(s8.suppression));
}

// Each entry is the scale's adjustment times the channel's times the noise
// threshold / 16, doubled per scale, rounded in that order.
TEST(WaveletSettings, ThresholdsByScaleAndChannelHardnessAndSuppression) {
  WaveletControls c = defaults();
  c.noiseThreshold = 3.3f;
  c.scaleThreshold = {0.7f, 1.9f, 3.1f};
  c.channelThreshold = {0.3f, 1.1f, 2.7f};
  c.hardness = 1.0f;
  c.maxSuppression = 0.25f;
  for (const bool is16 : {false, true}) {
    const WaveletArrays s = waveletArrays(c, is16, kFxWaveletRounding);
    const float v = 3.3f * 0.25f * 0.25f * (is16 ? 128.0f : 1.0f);
    for (size_t scale = 0; scale < 3; ++scale)
      for (size_t ch = 0; ch < 3; ++ch)
        EXPECT_EQ(bits(s.thresholds[3 * scale + ch]),
                  bits(c.scaleThreshold[scale] * c.channelThreshold[ch] * v * static_cast<float>(1 << scale)))
            << scale << " " << ch;
    for (size_t i = 9; i < 12; ++i) EXPECT_EQ(s.thresholds[i], 0.0f);
    // Hardness 1 keeps a small positive value.
    EXPECT_EQ(bits(s.hardness[0]), bits((1.000001f - 1.0f) * 6.0f));
    EXPECT_GT(s.hardness[11], 0.0f);
    EXPECT_EQ(s.suppression, 0.75f);
  }
}

// A quarter and a half of the sharpening on the coarse scales, all of it on
// the finest (sharpness + adjustment as it stands); a negative gain is 0.
TEST(WaveletSettings, GainsPerScale) {
  const struct {
    float sharpness;
    std::array<float, 3> adj;
    float gains[3];
  } cases[] = {
      {1, {0, 0, 0}, {1, 1, 1}},
      {1, {0, 0, -2}, {1, 1, 0}},  // -1 stored as 0
      {3, {1, -1, 0.5f}, {0.25f * 3 + 1, 0.5f * 1 + 1, 3.5f}},
      {0.25f, {-2, -2, -2}, {0.25f * (0.25f - 3) + 1, 0, 0}},
      {4, {2, 2, 2}, {0.25f * 5 + 1, 0.5f * 5 + 1, 6}},
      {0.3f, {0, 0, 0.01f}, {0.25f * (0.3f - 1) + 1, 0.5f * (0.3f - 1) + 1, 0.3f + 0.01f}},
  };
  for (const auto& t : cases) {
    WaveletControls c = defaults();
    c.sharpness = t.sharpness;
    c.scaleSharpness = t.adj;
    const WaveletArrays s = waveletArrays(c, false, kFxWaveletRounding);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(bits(s.gains[i]), bits(t.gains[i])) << t.sharpness << " " << i;
    EXPECT_EQ(s.gains[3], 0.0f);
  }
}

TEST(WaveletGrid, ColumnsRowsAndEvenTileSizes) {
  const struct {
    int w, h;
    int cols, rows, tileW, tileH;
  } cases[] = {
      {720, 480, 2, 2, 362, 242},  // 361 and 241 rounded up
      {720, 576, 2, 2, 362, 290},
      {300, 200, 2, 1, 152, 200},  // still two columns
      {1920, 1080, 6, 4, 322, 272},
      {351, 223, 2, 1, 176, 224},  // 223 made even: one row past the edge
      {20, 10, 2, 1, 12, 10},
      {1, 1, 2, 1, 2, 2},
  };
  for (const auto& c : cases) {
    const GridSpec g = waveletGrid(0, 0, c.w, c.h);
    EXPECT_EQ(g.left, 0);
    EXPECT_EQ(g.top, 0);
    EXPECT_EQ(g.cols, c.cols) << c.w << "x" << c.h;
    EXPECT_EQ(g.rows, c.rows) << c.w << "x" << c.h;
    EXPECT_EQ(g.tileW, c.tileW) << c.w << "x" << c.h;
    EXPECT_EQ(g.tileH, c.tileH) << c.w << "x" << c.h;
  }
}

class WaveletHost : public MockSingleCallHost<BaseWaveletRender> {
 public:
  WaveletHost(int w, int h, bool is16) : MockSingleCallHost(w, h, is16) {
    values = {{kWaveletNoiseThreshold, 2},      {kWaveletSharpness, 1},      {kWaveletMaxSuppression, 0.9f},
              {kWaveletThresholdHardness, 0.5f}, {kWaveletThresholdAdj45, 1}, {kWaveletThresholdAdj22, 1},
              {kWaveletThresholdAdj10, 1},       {kWaveletRThresholdAdj, 1},  {kWaveletGThresholdAdj, 1},
              {kWaveletBThresholdAdj, 1}};
  }
};

TEST(WaveletRender, WalksTheGridRowByRowFromTheFrameOrigin) {
  for (const bool is16 : {false, true}) {
    WaveletHost host(720, 480, is16);
    ASSERT_TRUE(host.render());
    ASSERT_EQ(g_single.wavelet.size(), 4u);
    const int xs[4] = {0, 362, 0, 362}, ys[4] = {0, 0, 242, 242};
    for (size_t i = 0; i < 4; ++i) {
      const auto& c = g_single.wavelet[i];
      EXPECT_EQ(c.depth, is16 ? 1 : 0);
      EXPECT_EQ(c.x, xs[i]);
      EXPECT_EQ(c.y, ys[i]);
      EXPECT_EQ(c.tileW, 362);
      EXPECT_EQ(c.tileH, 242);
      EXPECT_EQ(c.frameW, 720);
      EXPECT_EQ(c.frameH, 480);
      EXPECT_EQ(c.rowBytes, host.input.rowBytes);
      EXPECT_EQ(c.dstRowBytes, host.output.rowBytes);
      EXPECT_EQ(c.K, 4);
      EXPECT_EQ(c.L, 3);
      EXPECT_EQ(c.thr[0], is16 ? 16.0f : 0.125f);
      EXPECT_EQ(c.gHi[2], 1.0f);
    }
    // The tiles finished before each one, of all.
    const std::vector<std::pair<int, int>> progress = {{0, 4}, {1, 4}, {2, 4}, {3, 4}};
    EXPECT_EQ(host.progressCalls, progress);
    EXPECT_TRUE(fxtest::sameFrame(host.output, host.input.invertedIn(0, 0, 720, 480)));
    EXPECT_FALSE(host.message);
  }
}

TEST(WaveletRender, CancelKeepsTheFinishedTilesWithoutAMessage) {
  WaveletHost host(300, 500, false);  // two columns of 152, two rows of 252
  host.cancelAtProgress = 3;
  EXPECT_FALSE(host.render());
  EXPECT_EQ(g_single.wavelet.size(), 3u);
  EXPECT_FALSE(host.message);
  EXPECT_TRUE(fxtest::sameFrame(host.output, host.input.invertedIn(0, 0, 300, 252).invertedIn(0, 252, 152, 500)));
}

TEST(WaveletRender, MissingExportAndLowQuality) {
  WaveletHost missing(64, 48, false);
  missing.missing.insert("mrwldn4scale_ARGBJointly");
  EXPECT_FALSE(missing.render());
  EXPECT_EQ(missing.message, "Could not load DLL function 'mrwldn4scale_ARGBJointly'");
  EXPECT_TRUE(g_single.wavelet.empty());

  WaveletHost low(64, 48, false);
  low.highQuality = false;
  EXPECT_FALSE(low.render());
  EXPECT_FALSE(low.message);
  EXPECT_TRUE(g_single.wavelet.empty());
  EXPECT_TRUE(fxtest::sameFrame(low.output, low.input));
}

// Frames of any size are covered exactly once; tiles the grid puts past the
// frame's edge are bounded by the core.
TEST(WaveletRender, OddAndTinyFramesAreCoveredOnce) {
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{351, 223}, {20, 10}, {1, 1}, {3, 700}, {641, 1}}) {
    WaveletHost host(w, h, true);
    ASSERT_TRUE(host.render()) << w << "x" << h;
    EXPECT_TRUE(fxtest::sameFrame(host.output, host.input.invertedIn(0, 0, w, h))) << w << "x" << h;
    EXPECT_TRUE(fxtest::paddingIntact(host.output)) << w << "x" << h;
  }
}

}  // namespace
