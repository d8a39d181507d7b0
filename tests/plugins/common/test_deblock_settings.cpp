// The artefact remover's tiles and settings, shared by both plug-in families.
#include <gtest/gtest.h>

#include <cstdint>

#include "deblock_settings.h"

namespace {

// One region's expected tile spec and the column and row counts of the walk over it; with fields
// set, the table raises overlapY from 12 to 24 and makes blockH larger.
struct BlocksCase {
  int width, height;
  bool fields;
  int overlapX, overlapY, blockW, blockH;
  int cols, rows;  // of the walk over the region
};

// The counts fit ceil(extent / (block - 2 * overlap)). For example, 1080 lines with block 134 step
// by 134 - 24 = 110, which gives ten rows, and in fields they step by 266 - 48 = 218, which gives
// five.
const BlocksCase kBlocks[] = {
    {1920, 1080, false, 12, 12, 266, 134, 8, 10},
    {1920, 1080, true, 12, 24, 266, 266, 8, 5},
    {720, 480, false, 12, 12, 266, 146, 3, 4},
    {720, 576, false, 12, 12, 266, 140, 3, 5},
    {200, 100, false, 12, 12, 200, 100, 2, 2},    // narrower than a column: the region's own width
    {351, 223, false, 12, 12, 352, 136, 2, 2},    // an odd width rounds up past the region
    {351, 223, true, 12, 24, 352, 224, 2, 2},
};

TEST(DeblockTiles, FollowTheRegion) {
  for (const BlocksCase& c : kBlocks) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << (c.fields ? " fields" : ""));
    const TileSpec t = deblockTiles(7, 5, c.width, c.height, c.fields);
    EXPECT_EQ(t.overlapX, c.overlapX);
    EXPECT_EQ(t.overlapY, c.overlapY);
    EXPECT_EQ(t.blockW, c.blockW);
    EXPECT_EQ(t.blockH, c.blockH);
    EXPECT_EQ(t.left, 7);
    EXPECT_EQ(t.top, 5);
    EXPECT_EQ(t.width, c.width);
    EXPECT_EQ(t.height, c.height);
    blockIterator it;
    // The walk starts at 0, 0 with the region's size, so the counts depend only on the spec's
    // sizes and not on its left and top; init answers 1 when there is at least one tile.
    ASSERT_EQ(blockIterator_init(&it, t.blockW, t.blockH, t.overlapX, t.overlapY, 0, 0, c.width, c.height), 1);
    EXPECT_EQ(it.cols, c.cols);
    EXPECT_EQ(it.rows, c.rows);
  }
}

TEST(DeblockTiles, FieldTilesSplitIntoEqualFields) {
  // 266 / 2 = 133 lines for each field of a 1080-line region.
  EXPECT_EQ(deblockTiles(0, 0, 1920, 1080, true).blockH / 2, 133);  // each field call's height
  // Every two-field block is even, so both fields have the same rows.
  for (int h = 50; h < 1200; h += 37) EXPECT_EQ(deblockTiles(0, 0, 720, h, true).blockH % 2, 0) << h;
}

// Every side here is at most 24, twice the 12-pixel margin, so no block steps past its margins and
// init refuses the walk by answering 0.
TEST(DeblockTiles, RegionsNoLargerThanTwoMarginsGiveNoTile) {
  for (const int side : {1, 10, 20, 24}) {
    const TileSpec t = deblockTiles(0, 0, side, side, false);
    blockIterator it;
    EXPECT_EQ(blockIterator_init(&it, t.blockW, t.blockH, t.overlapX, t.overlapY, 0, 0, side, side), 0) << side;
  }
}

// The table fits rounding 100 * (65536 - suppression) / 65536 up. 0x4CCC is 19660, which leaves
// 70.0006 and so 71; 0xFFFF leaves 0.0015 and so 1.
TEST(DeblockQuality, FromAFixedFraction) {
  struct Case {
    int32_t suppression;
    int quality;
  };
  for (const Case c : {Case{0x4CCC, 71}, Case{0x10000, 0}, Case{0x8000, 50}, Case{0x1999, 91}, Case{0, 100},
                       Case{1, 100}, Case{0xFFFF, 1}})
    EXPECT_EQ(dejpegQualityFromFixed(c.suppression), c.quality) << c.suppression;
}

// The table fits truncating 100 times one minus the percent as a float fraction. 30 becomes a
// little over 0.3, so 69.99... truncates to 69, while 25 and 50 are exact.
TEST(DeblockQuality, FromAPercentRoundedToSinglePrecisionFirst) {
  struct Case {
    float percent;
    int quality;
  };
  for (const Case c : {Case{30, 69}, Case{10, 89}, Case{50, 50}, Case{99, 0}, Case{100, 0}, Case{0, 100},
                       Case{1, 99}, Case{25, 75}})
    EXPECT_EQ(dejpegQualityFromPercent(c.percent), c.quality) << c.percent;
}

// Render quality gives step 4 whatever the mode; otherwise the mode flag chooses between 1 and 2.
TEST(DeblockShiftStep, ByModeAndRenderQuality) {
  EXPECT_EQ(dejpegShiftStep(true, false), 1);
  EXPECT_EQ(dejpegShiftStep(false, false), 2);
  EXPECT_EQ(dejpegShiftStep(true, true), 4);
  EXPECT_EQ(dejpegShiftStep(false, true), 4);
}

TEST(DeblockSubsampling, ChoicesAreTheLowNibble) {
  EXPECT_EQ(dejpegSubsampling(0), 0);
  EXPECT_EQ(dejpegSubsampling(1), 1);
  EXPECT_EQ(dejpegSubsampling(2), 2);
}

}  // namespace
