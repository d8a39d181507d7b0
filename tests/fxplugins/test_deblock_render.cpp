// The deblocking filter's algorithm: the tiles it walks, the quality,
// subsampling and shift step it hands the artefact remover, and what it
// reports, answers and shows.
#include <gtest/gtest.h>

#include "deblock/BaseDeblockRender.h"
#include "deblock_settings.h"
#include "mock_single_call_host.h"

namespace {

using fxtest::g_single;
using fxtest::MockSingleCallHost;

class DeblockHost : public MockSingleCallHost<BaseDeblockRender> {
 public:
  DeblockHost(int w, int h, bool is16) : MockSingleCallHost(w, h, is16) {
    values = {{kDeblockSuppression, 30}, {kDeblockSubsample, 1}, {kDeblockBestQuality, 1}};
  }
  bool getBoolValue(int id) override { return getFloatValue(id) != 0; }
  int alphaTransfers = 0;
  void transferAlphaValues() override { ++alphaTransfers; }
};

TEST(DeblockTiles, BlockSizesOfTheWalk) {
  const struct {
    int w, h, blockW, blockH;
  } cases[] = {
      {720, 480, 266, 146},  // 3 columns, 4 rows: 265 and 145 rounded up
      {720, 576, 266, 140},
      {1920, 1080, 266, 134},
      {351, 223, 352, 136},  // one column: the frame's width made even
      {24, 24, 24, 24},      // no interior left: no tile
      {25, 25, 26, 26},      // a two-pixel interior
      {20, 10, 20, 10},
  };
  for (const auto& c : cases) {
    const TileSpec t = deblockTiles(0, 0, c.w, c.h, false);
    EXPECT_EQ(t.overlapX, 12);
    EXPECT_EQ(t.overlapY, 12);
    EXPECT_EQ(t.blockW, c.blockW) << c.w << "x" << c.h;
    EXPECT_EQ(t.blockH, c.blockH) << c.w << "x" << c.h;
  }
}

// "Supression %" in single precision: 30 gives 69, not 70.
TEST(DeblockSettings, QualityFromTheSuppressionPercentage) {
  const std::pair<float, int> cases[] = {{30, 69}, {10, 89}, {50, 50}, {99, 0}, {100, 0}, {1, 99}, {75, 25}};
  for (const auto& [percent, quality] : cases) EXPECT_EQ(dejpegQualityFromPercent(percent), quality) << percent;
}

// Each tile goes to the remover whole, as packed R, G, B rows of blockW x 3
// samples, with the quality, the subsampling entry and the shift step.
TEST(DeblockRender, HandsTheRemoverTheFiltersValues) {
  const struct {
    float suppression, subsample, best;
    bool is16;
    unsigned quality;
    int subsampling, shiftStep;
  } cases[] = {
      {30, 1, 1, false, 69, 1, 1}, {30, 1, 1, true, 69, 1, 1},  {10, 0, 0, false, 89, 0, 2},
      {50, 2, 1, true, 50, 2, 1},  {99, 2, 0, false, 0, 2, 2},  {100, 1, 1, false, 0, 1, 1},
      {1, 1.9f, 1, false, 99, 1, 1},  // the entry read as a float, toward zero
  };
  for (const auto& c : cases) {
    DeblockHost host(300, 200, c.is16);
    host.values = {{kDeblockSuppression, c.suppression}, {kDeblockSubsample, c.subsample}, {kDeblockBestQuality, c.best}};
    ASSERT_TRUE(host.render()) << c.suppression;
    ASSERT_FALSE(g_single.deJpeg.empty());
    for (const auto& a : g_single.deJpeg) {
      EXPECT_EQ(a.is16, c.is16 ? 1 : 0);
      EXPECT_EQ(a.pixelStride, 3);
      EXPECT_EQ(a.width, 300);  // one column: the block is the frame's width
      EXPECT_EQ(a.rowStep, 3 * 300);
      EXPECT_EQ(a.height, 200);  // one row: the block is the frame's height
      EXPECT_EQ(a.quality, c.quality) << c.suppression;
      EXPECT_EQ(a.subsampling, c.subsampling) << c.subsample;
      EXPECT_EQ(a.shiftStep, c.shiftStep) << c.best;
      EXPECT_EQ(a.last, 0);
    }
    EXPECT_EQ(host.bufferBytes, 300u * 200u * 3u * (c.is16 ? 2u : 1u));
  }
}

// 720 x 480: a 3 x 4 walk of 266 x 146 blocks with 12-pixel margins whose
// interiors cover the frame exactly once; progress (blockNo, blockTotal).
TEST(DeblockRender, WalksOverlappingTilesCoveringTheFrameOnce) {
  for (const bool is16 : {false, true}) {
    DeblockHost host(720, 480, is16);
    ASSERT_TRUE(host.render());
    EXPECT_EQ(g_single.deJpeg.size(), 12u);
    for (const auto& a : g_single.deJpeg) {
      EXPECT_EQ(a.width, 266);
      EXPECT_EQ(a.height, 146);
    }
    ASSERT_EQ(host.progressCalls.size(), 12u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(host.progressCalls[static_cast<size_t>(i)], std::make_pair(i + 1, 13));
    EXPECT_TRUE(fxtest::sameFrame(host.output, host.input.invertedIn(0, 0, 720, 480)));
    EXPECT_EQ(host.buffersHeld, 0);
    EXPECT_FALSE(host.message);
  }
}

// "Supression %" 0 leaves the frame as the input, with no tile and no
// progress.
TEST(DeblockRender, NoSuppressionLeavesTheInput) {
  DeblockHost host(720, 480, false);
  host.values[kDeblockSuppression] = 0;
  ASSERT_TRUE(host.render());
  EXPECT_TRUE(g_single.deJpeg.empty());
  EXPECT_TRUE(host.progressCalls.empty());
  EXPECT_TRUE(fxtest::sameFrame(host.output, host.input));
  EXPECT_EQ(host.buffersHeld, 0);
}

TEST(DeblockRender, OddFramesAreCoveredOnceAndTinyOnesKeepTheInput) {
  const struct {
    int w, h;
    bool tiles;
  } cases[] = {{351, 223, true}, {25, 25, true}, {20, 10, false}, {24, 300, false}, {300, 24, false}, {1, 1, false}};
  for (const auto& c : cases)
    for (const bool is16 : {false, true}) {
      DeblockHost host(c.w, c.h, is16);
      ASSERT_TRUE(host.render()) << c.w << "x" << c.h;
      EXPECT_EQ(!g_single.deJpeg.empty(), c.tiles) << c.w << "x" << c.h;
      EXPECT_EQ(!host.progressCalls.empty(), c.tiles) << c.w << "x" << c.h;
      EXPECT_TRUE(fxtest::sameFrame(host.output, c.tiles ? host.input.invertedIn(0, 0, c.w, c.h) : host.input))
          << c.w << "x" << c.h;
      EXPECT_FALSE(host.message);
      EXPECT_TRUE(fxtest::paddingIntact(host.output)) << c.w << "x" << c.h;
    }
}

TEST(DeblockRender, CancelKeepsTheFinishedTiles) {
  DeblockHost host(720, 480, true);
  host.cancelAtProgress = 4;  // the first row's three tiles and one of the second
  EXPECT_FALSE(host.render());
  EXPECT_EQ(host.message, "User Cancelled");
  EXPECT_EQ(g_single.deJpeg.size(), 4u);
  EXPECT_EQ(host.buffersHeld, 0);
  EXPECT_TRUE(fxtest::sameFrame(host.output, host.input.invertedIn(0, 0, 720, 122).invertedIn(0, 122, 242, 244)));
}

TEST(DeblockRender, MissingExportBufferAndLowQuality) {
  DeblockHost missing(64, 48, false);
  missing.missing.insert("kxDeJpeg");
  EXPECT_FALSE(missing.render());
  EXPECT_EQ(missing.message, "Cannot get lib function kxDeJpeg");
  EXPECT_TRUE(g_single.deJpeg.empty());

  DeblockHost noBuffer(64, 48, false);
  noBuffer.refuseBuffer = true;
  EXPECT_FALSE(noBuffer.render());
  EXPECT_FALSE(noBuffer.message);
  EXPECT_TRUE(g_single.deJpeg.empty());

  DeblockHost low(64, 48, false);
  low.highQuality = false;
  EXPECT_FALSE(low.render());
  EXPECT_FALSE(low.message);
  EXPECT_TRUE(g_single.deJpeg.empty());
  EXPECT_TRUE(fxtest::sameFrame(low.output, low.input));
}

}  // namespace
