// The line-accent sharpener's settings, tiles and call, shared by both
// plug-in families.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "line_accent_settings.h"

namespace {

// Through the tests below, these controls give luma radius 1.25, noise threshold 1, chroma radius
// 2, chroma threshold 1, no line suppression and preview 1.
LineAccentControls defaults() { return {1.25f, 1.0f, 1.25f, 1.0f, 0.0f, 0.0f, 2.0f, 1.0f, 1.0f, 1}; }

TEST(LineAccentSettings, ThresholdsOfTheDefaults) {
  struct Case {
    bool is16;
    float luma, chroma;
  };
  // The unit factor is 0.0625 for 8 bits and 16 for 16 bits: 1.25 * 1 * 0.0625 = 0.078125 for
  // luma, and 2 * 1 * 16 = 32 for 16-bit chroma.
  for (const Case c : {Case{false, 0.078125f, 0.125f}, Case{true, 20.0f, 32.0f}}) {
    const LineAccentSettings s = lineAccentSettings(defaults(), c.is16);
    EXPECT_EQ(s.yThreshold, c.luma);
    EXPECT_EQ(s.cThreshold, c.chroma);
    // Both luma radii are the luma radius. The chroma pair is the chroma radius followed by the
    // luma radius, as the next test shows with 1.37 and 3.17.
    EXPECT_EQ(s.yRadius, (std::array<float, 2>{1.25f, 1.25f}));
    EXPECT_EQ(s.cRadius, (std::array<float, 2>{2.0f, 1.25f}));
    EXPECT_EQ(s.ySharpness, 1.25f);
    EXPECT_EQ(s.lineAccent, 1.0f);
    EXPECT_EQ(s.cSharpness, 1.0f);
    // Preview 1 gives mode 5.
    EXPECT_EQ(s.mode, 5);
    // With no suppression, all eight band weights stay at 1.
    for (const float w : s.bandWeights) EXPECT_EQ(w, 1.0f);
  }
}

// Exact equality pins the order: noise times radius first, then the unit factor.
TEST(LineAccentSettings, ThresholdsAreNoiseTimesRadiusInSharpenerUnits) {
  LineAccentControls c = defaults();
  c.radius = 3.17f;
  c.noiseThreshold = 13.3f;
  c.cRadius = 1.37f;
  c.cThreshold = 0.71f;
  for (const bool is16 : {false, true}) {
    const float k = is16 ? 16.0f : 0.0625f;
    const LineAccentSettings s = lineAccentSettings(c, is16);
    EXPECT_EQ(s.yThreshold, (13.3f * 3.17f) * k);
    EXPECT_EQ(s.cThreshold, (0.71f * 1.37f) * k);
    EXPECT_EQ(s.cRadius, (std::array<float, 2>{1.37f, 3.17f}));
  }
}

// Vertical suppression lowers weight 0 and horizontal suppression lowers weight 4, each to 1 minus
// the control; the other bands stay at 1.
TEST(LineAccentSettings, LineSuppressionWeightsOneBandEach) {
  LineAccentControls c = defaults();
  c.verSuppress = 1.0f;
  EXPECT_EQ(lineAccentSettings(c, false).bandWeights, (std::array<float, 8>{0, 1, 1, 1, 1, 1, 1, 1}));
  c.verSuppress = 0.0f;
  c.horSuppress = 0.3f;
  EXPECT_EQ(lineAccentSettings(c, false).bandWeights, (std::array<float, 8>{1, 1, 1, 1, 1.0f - 0.3f, 1, 1, 1}));
}

// Previews 1, 2 and 3 have their own modes. The tested 0, 4 and -1 all give 1, and the settings
// carry the same mode that lineAccentMode gives.
TEST(LineAccentSettings, PreviewModes) {
  struct Case {
    int preview, mode;
  };
  for (const Case c : {Case{1, 5}, Case{2, 7}, Case{3, 3}, Case{0, 1}, Case{4, 1}, Case{-1, 1}}) {
    EXPECT_EQ(lineAccentMode(c.preview), c.mode) << c.preview;
    LineAccentControls controls = defaults();
    controls.preview = c.preview;
    EXPECT_EQ(lineAccentSettings(controls, false).mode, c.mode) << c.preview;
  }
}

// Overlap is 8 on both axes. The counts fit ceil(extent / (block - 16)), and the last interior is
// the remainder: 720 wide steps by 122, so there are six columns and the last is 720 - 5 * 122 =
// 110 wide.
TEST(LineAccentTiles, FollowTheRegion) {
  struct Case {
    int width, height, blockW, blockH;
    int cols, rows, lastW, lastH;  // of the walk
  };
  for (const Case c : {Case{720, 486, 138, 138, 6, 4, 110, 120}, Case{720, 480, 138, 138, 6, 4, 110, 114},
                       Case{720, 576, 138, 132, 6, 5, 110, 112}, Case{351, 223, 134, 224, 3, 2, 115, 15},
                       Case{112, 112, 112, 112, 2, 2, 16, 16}}) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    // Left 3 and top 9 pass through, while the walk below starts at 0, 0, so its counts depend
    // only on the sizes.
    const TileSpec t = lineAccentTiles(3, 9, c.width, c.height);
    EXPECT_EQ(t.overlapX, 8);
    EXPECT_EQ(t.overlapY, 8);
    EXPECT_EQ(t.blockW, c.blockW);
    EXPECT_EQ(t.blockH, c.blockH);
    EXPECT_EQ(t.left, 3);
    EXPECT_EQ(t.top, 9);
    blockIterator it;
    ASSERT_EQ(blockIterator_init(&it, t.blockW, t.blockH, 8, 8, 0, 0, c.width, c.height), 1);
    EXPECT_EQ(it.cols, c.cols);
    EXPECT_EQ(it.rows, c.rows);
    EXPECT_EQ(it.lastW, c.lastW);
    EXPECT_EQ(it.lastH, c.lastH);
  }
}

// 16 is twice the 8-pixel margin, so no width here leaves a tile interior and init answers 0 even
// though the height of 200 would allow tiles.
TEST(LineAccentTiles, RegionsNoLargerThanTwoMarginsGiveNoTile) {
  for (const int side : {1, 10, 16}) {
    const TileSpec t = lineAccentTiles(0, 0, side, 200);
    blockIterator it;
    EXPECT_EQ(blockIterator_init(&it, t.blockW, t.blockH, 8, 8, 0, 0, side, 200), 0) << side;
  }
}

// The arguments of the last call of the stand-in sharpener.
struct Call {
  int is16;
  void* tile;
  int width, height, roiX, roiY, roiW, roiH, medianMode;
  std::vector<float> yRadius;
  float yThreshold, ySharpness, lineAccent, yFloor;
  int orientations, ycMode;
  std::vector<float> cRadius;
  float cSharpness, cThreshold, cFloor, chromaGain, edgeGain;
  int interlaced, directional;
  std::vector<float> bandWeights;
};
// recordCall is a plain function without captures, so its arguments reach the test through this
// global.
Call g_call;

// Copies two, two and eight floats from the pointers and answers 77, so the test can see that
// answer passed back unchanged.
int recordCall(int is16, void* tile, int width, int height, int roiX, int roiY, int roiW, int roiH, int medianMode,
               float* yRadius, float yThreshold, float ySharpness, float lineAccent, float yFloor, int orientations,
               int ycMode, float* cRadius, float cSharpness, float cThreshold, float cFloor, float chromaGain,
               float edgeGain, int interlaced, int directional, float* bandWeights) {
  g_call = {is16,        tile,         width,       height,       roiX,       roiY,
            roiW,        roiH,         medianMode,  {yRadius, yRadius + 2},    yThreshold,
            ySharpness,  lineAccent,   yFloor,      orientations, ycMode,     {cRadius, cRadius + 2},
            cSharpness,  cThreshold,   cFloor,      chromaGain,   edgeGain,   interlaced,
            directional, {bandWeights, bandWeights + 8}};
  return 77;
}

TEST(LineAccentTile, CallsTheSharpenerWithTheTwentyFiveArguments) {
  LineAccentControls c = defaults();
  c.horSuppress = 0.5f;
  c.preview = 2;
  LineAccentSettings s = lineAccentSettings(c, true);
  blockIterator it;
  // 720 x 486 with block 138 and margin 8 walks six columns; the loop below advances to the last
  // of them, whose interior is 110 wide.
  ASSERT_EQ(blockIterator_init(&it, 138, 138, 8, 8, 0, 0, 720, 486), 1);
  while (it.col < it.cols - 1) ASSERT_EQ(blockIterator_next(&it), 1);
  unsigned char tile[4];
  ASSERT_EQ(sharpenLineAccentTile(recordCall, true, tile, 138, 138, it, s), 77);
  EXPECT_EQ(g_call.is16, 1);
  EXPECT_EQ(g_call.tile, tile);
  EXPECT_EQ(g_call.width, 138);
  EXPECT_EQ(g_call.height, 138);
  // The region of interest starts at the margins. In this first row it spans 138 - 16 = 122 lines,
  // and the last column gives it 110 columns.
  EXPECT_EQ(g_call.roiX, 8);
  EXPECT_EQ(g_call.roiY, 8);
  EXPECT_EQ(g_call.roiW, 110);
  EXPECT_EQ(g_call.roiH, 122);
  EXPECT_EQ(g_call.medianMode, 0);
  EXPECT_EQ(g_call.yRadius, (std::vector<float>{1.25f, 1.25f}));
  // These are the 16-bit thresholds of the defaults, 20 and 32.
  EXPECT_EQ(g_call.yThreshold, 20.0f);
  EXPECT_EQ(g_call.ySharpness, 1.25f);
  EXPECT_EQ(g_call.lineAccent, 1.0f);
  EXPECT_EQ(g_call.yFloor, 0.125f);
  EXPECT_EQ(g_call.orientations, 8);
  // Preview 2 becomes ycMode 7, as lineAccentMode gives.
  EXPECT_EQ(g_call.ycMode, 7);
  EXPECT_EQ(g_call.cRadius, (std::vector<float>{2.0f, 1.25f}));
  EXPECT_EQ(g_call.cSharpness, 1.0f);
  EXPECT_EQ(g_call.cThreshold, 32.0f);
  EXPECT_EQ(g_call.cFloor, 0.125f);
  EXPECT_EQ(g_call.chromaGain, 1.0f);
  EXPECT_EQ(g_call.edgeGain, 0.0f);
  EXPECT_EQ(g_call.interlaced, 0);
  EXPECT_EQ(g_call.directional, 1);
  // Horizontal suppression 0.5 leaves weight 4 at 0.5.
  EXPECT_EQ(g_call.bandWeights, (std::vector<float>{1, 1, 1, 1, 0.5f, 1, 1, 1}));
  // This call uses the same settings with the 8-bit flag. Only is16 is checked, and the thresholds
  // stay those computed for 16 bits.
  ASSERT_EQ(sharpenLineAccentTile(recordCall, false, tile, 138, 138, it, s), 77);
  EXPECT_EQ(g_call.is16, 0);
}

}  // namespace
