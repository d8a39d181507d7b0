// The YUV sharpening filter's algorithm: the tiles it walks, the twenty-five
// arguments it hands the sharpener for each, and what it reports, answers
// and shows.
#include <gtest/gtest.h>

#include "line_accent_settings.h"
#include "mock_single_call_host.h"
#include "sharpen_yuv/BaseSharpenYUVRender.h"

namespace {

using fxtest::g_single;
using fxtest::MockSingleCallHost;

class SharpenHost : public MockSingleCallHost<BaseSharpenYUVRender> {
 public:
  SharpenHost(int w, int h, bool is16) : MockSingleCallHost(w, h, is16) {
    values = {{kSharpenYUVRadius, 1.25f},     {kSharpenYUVLineAccent, 1},      {kSharpenYUVSharpness, 1.25f},
              {kSharpenYUVNoiseThreshold, 1}, {kSharpenYUVHorLineSuppress, 0}, {kSharpenYUVVerLineSuppress, 0},
              {kSharpenYUVCRadius, 2},        {kSharpenYUVCSharpness, 1},      {kSharpenYUVCThreshold, 1},
              {kSharpenYUVPreviewMode, 0}};
  }
};

TEST(SharpenYUVTiles, BlockSizesOfTheWalk) {
  const struct {
    int w, h, blockW, blockH;
  } cases[] = {
      {720, 480, 138, 138},  // 6 columns, 4 rows: 137 rounded up
      {720, 576, 138, 132},
      {351, 223, 134, 224},  // one row: the block is the frame's height, made even
      {20, 10, 20, 10},      // no interior left: no tile
      {112, 111, 112, 112},
  };
  for (const auto& c : cases) {
    const TileSpec t = lineAccentTiles(0, 0, c.w, c.h);
    EXPECT_EQ(t.overlapX, 8);
    EXPECT_EQ(t.overlapY, 8);
    EXPECT_EQ(t.blockW, c.blockW) << c.w << "x" << c.h;
    EXPECT_EQ(t.blockH, c.blockH) << c.w << "x" << c.h;
  }
}

// The filter's values: thresholds of noise threshold x radius in 1/16 of a
// sample step (8-bit 0.078125, 16-bit 20 with the defaults), the chroma's
// second radius the luma's, the band weights, and the preview's mode bits.
TEST(SharpenYUVRender, HandsTheSharpenerTheFiltersValues) {
  const struct {
    const char* name;
    std::map<int, float> changes;
    bool is16;
    float yThreshold, cThreshold;
    float bands[8];
    int mode;
  } cases[] = {
      {"defaults 8-bit", {}, false, 0.078125f, 0.125f, {1, 1, 1, 1, 1, 1, 1, 1}, 5},
      {"defaults 16-bit", {}, true, 20.0f, 32.0f, {1, 1, 1, 1, 1, 1, 1, 1}, 5},
      {"ver. suppress 1", {{kSharpenYUVVerLineSuppress, 1}}, false, 0.078125f, 0.125f, {0, 1, 1, 1, 1, 1, 1, 1}, 5},
      {"hor. 0.25, ver. 0.5",
       {{kSharpenYUVHorLineSuppress, 0.25f}, {kSharpenYUVVerLineSuppress, 0.5f}},
       false,
       0.078125f,
       0.125f,
       {0.5f, 1, 1, 1, 0.75f, 1, 1, 1},
       5},
      {"processed YC", {{kSharpenYUVPreviewMode, 1}}, false, 0.078125f, 0.125f, {1, 1, 1, 1, 1, 1, 1, 1}, 7},
      {"original YC", {{kSharpenYUVPreviewMode, 2}}, true, 20.0f, 32.0f, {1, 1, 1, 1, 1, 1, 1, 1}, 3},
      {"unknown preview", {{kSharpenYUVPreviewMode, 7}}, false, 0.078125f, 0.125f, {1, 1, 1, 1, 1, 1, 1, 1}, 1},
      {"thresholds",
       {{kSharpenYUVNoiseThreshold, 3}, {kSharpenYUVRadius, 2}, {kSharpenYUVCThreshold, 0.5f},
        {kSharpenYUVCRadius, 4}},
       false,
       3 * 2 * 0.5f * 0.125f,
       0.5f * 4 * 0.5f * 0.125f,
       {1, 1, 1, 1, 1, 1, 1, 1},
       5},
  };
  for (const auto& c : cases) {
    SharpenHost host(240, 130, c.is16);
    for (const auto& [id, v] : c.changes) host.values[id] = v;
    ASSERT_TRUE(host.render()) << c.name;
    ASSERT_FALSE(g_single.sharpen.empty()) << c.name;
    const auto& a = g_single.sharpen.front();
    const float r = host.values[kSharpenYUVRadius];
    EXPECT_EQ(a.is16, c.is16 ? 1 : 0) << c.name;
    EXPECT_EQ(a.median, 0) << c.name;
    EXPECT_EQ(a.yRadius[0], r) << c.name;
    EXPECT_EQ(a.yRadius[1], r) << c.name;
    EXPECT_EQ(a.yThreshold, c.yThreshold) << c.name;
    EXPECT_EQ(a.ySharpness, host.values[kSharpenYUVSharpness]) << c.name;
    EXPECT_EQ(a.lineAccent, host.values[kSharpenYUVLineAccent]) << c.name;
    EXPECT_EQ(a.yFloor, 0.125f) << c.name;
    EXPECT_EQ(a.orientations, 8) << c.name;
    EXPECT_EQ(a.mode, c.mode) << c.name;
    EXPECT_EQ(a.cRadius[0], host.values[kSharpenYUVCRadius]) << c.name;
    EXPECT_EQ(a.cRadius[1], r) << c.name;
    EXPECT_EQ(a.cSharpness, host.values[kSharpenYUVCSharpness]) << c.name;
    EXPECT_EQ(a.cThreshold, c.cThreshold) << c.name;
    EXPECT_EQ(a.cFloor, 0.125f) << c.name;
    EXPECT_EQ(a.chromaGain, 1.0f) << c.name;
    EXPECT_EQ(a.edgeGain, 0.0f) << c.name;
    EXPECT_EQ(a.interlaced, 0) << c.name;
    EXPECT_EQ(a.directional, 1) << c.name;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(a.bands[i], c.bands[i]) << c.name << " band " << i;
  }
}

// 720 x 480: a 6 x 4 walk of 138 x 138 blocks with 8-pixel margins; each
// tile's interior is the region handed to the sharpener and the part written
// back, so the tiles cover the frame exactly once.
TEST(SharpenYUVRender, WalksOverlappingTilesCoveringTheFrameOnce) {
  for (const bool is16 : {false, true}) {
    SharpenHost host(720, 480, is16);
    ASSERT_TRUE(host.render());
    ASSERT_EQ(g_single.sharpen.size(), 24u);
    EXPECT_EQ(host.bufferBytes, 138u * 138u * 3u * 2u);  // 16-bit sized for both depths
    EXPECT_EQ(host.buffersHeld, 0);
    for (size_t i = 0; i < 24; ++i) {
      const auto& a = g_single.sharpen[i];
      EXPECT_EQ(a.width, 138);
      EXPECT_EQ(a.height, 138);
      EXPECT_EQ(a.roiX, 8);
      EXPECT_EQ(a.roiY, 8);
      EXPECT_EQ(a.roiW, i % 6 == 5 ? 720 - 5 * 122 : 122) << i;
      EXPECT_EQ(a.roiH, i / 6 == 3 ? 480 - 3 * 122 : 122) << i;
    }
    ASSERT_EQ(host.progressCalls.size(), 24u);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(host.progressCalls[static_cast<size_t>(i)], std::make_pair(i + 1, 25));
    EXPECT_TRUE(fxtest::sameFrame(host.output, host.input.invertedIn(0, 0, 720, 480)));
    EXPECT_FALSE(host.message);
  }
}

TEST(SharpenYUVRender, OddFramesAreCoveredOnceAndTinyOnesKeepTheInput) {
  const struct {
    int w, h;
    bool tiles;
  } cases[] = {{351, 223, true}, {17, 17, true}, {20, 10, false}, {16, 300, false}, {300, 16, false}, {1, 1, false}};
  for (const auto& c : cases)
    for (const bool is16 : {false, true}) {
      SharpenHost host(c.w, c.h, is16);
      ASSERT_TRUE(host.render()) << c.w << "x" << c.h;
      EXPECT_EQ(!g_single.sharpen.empty(), c.tiles) << c.w << "x" << c.h;
      EXPECT_EQ(!host.progressCalls.empty(), c.tiles) << c.w << "x" << c.h;
      EXPECT_TRUE(fxtest::sameFrame(host.output, c.tiles ? host.input.invertedIn(0, 0, c.w, c.h) : host.input))
          << c.w << "x" << c.h;
      EXPECT_FALSE(host.message);
      EXPECT_TRUE(fxtest::paddingIntact(host.output)) << c.w << "x" << c.h;
      EXPECT_EQ(host.buffersHeld, 0);
    }
}

// A cancel shows "User Cancelled" and keeps the tiles finished before it.
TEST(SharpenYUVRender, CancelKeepsTheFinishedTiles) {
  SharpenHost host(720, 480, false);
  host.cancelAtProgress = 8;  // the first row's six tiles and two of the second
  EXPECT_FALSE(host.render());
  EXPECT_EQ(host.message, "User Cancelled");
  EXPECT_EQ(g_single.sharpen.size(), 8u);
  EXPECT_EQ(host.buffersHeld, 0);
  EXPECT_TRUE(fxtest::sameFrame(host.output, host.input.invertedIn(0, 0, 720, 122).invertedIn(0, 122, 244, 244)));
}

TEST(SharpenYUVRender, MissingExportsBufferAndLowQuality) {
  for (const char* name : {"mrwldnRGB_1s", "ekAYCbCrEdge"}) {
    SharpenHost host(64, 48, false);
    host.missing.insert(name);
    EXPECT_FALSE(host.render()) << name;
    EXPECT_EQ(host.message, std::string("Could not load DLL function '") + name + "'");
    EXPECT_TRUE(g_single.sharpen.empty());
  }
  SharpenHost noBuffer(64, 48, false);
  noBuffer.refuseBuffer = true;
  EXPECT_FALSE(noBuffer.render());
  EXPECT_FALSE(noBuffer.message);
  EXPECT_TRUE(g_single.sharpen.empty());

  SharpenHost low(64, 48, true);
  low.highQuality = false;
  EXPECT_FALSE(low.render());
  EXPECT_FALSE(low.message);
  EXPECT_TRUE(g_single.sharpen.empty());
  EXPECT_TRUE(fxtest::sameFrame(low.output, low.input));
}

}  // namespace
