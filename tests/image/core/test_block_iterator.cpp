// The tile walk: the worked examples, exact single coverage of the region by
// the interiors over a table of shapes, and refused walks.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

#include "image/core/block_iterator.h"

namespace {

struct Tile {
  int x, y, curW, curH, blockNo;
};

// Every tile of a walk, the first one included.
std::vector<Tile> walk(blockIterator& it, int blockW, int blockH, int ovX, int ovY, int left, int top, int w, int h) {
  std::vector<Tile> tiles;
  if (!blockIterator_init(&it, blockW, blockH, ovX, ovY, left, top, w, h)) return tiles;
  do {
    tiles.push_back({it.x, it.y, it.curW, it.curH, it.blockNo});
  } while (blockIterator_next(&it) && tiles.size() < 100000);
  return tiles;
}

// The walk's constant fields, in record order from cols on.
struct Plan {
  int cols, rows, stepX, stepY, lastW, lastH, blockTotal;
  bool operator==(const Plan&) const = default;
};
Plan planOf(const blockIterator& it) {
  return {it.cols, it.rows, it.stepX, it.stepY, it.lastW, it.lastH, it.blockTotal};
}
std::ostream& operator<<(std::ostream& os, const Plan& p) {
  return os << "cols " << p.cols << " rows " << p.rows << " step " << p.stepX << "x" << p.stepY << " last "
            << p.lastW << "x" << p.lastH << " total " << p.blockTotal;
}
bool operator==(const Tile& a, const Tile& b) {
  return a.x == b.x && a.y == b.y && a.curW == b.curW && a.curH == b.curH && a.blockNo == b.blockNo;
}
std::ostream& operator<<(std::ostream& os, const Tile& t) {
  return os << "#" << t.blockNo << " at " << t.x << "," << t.y << " interior " << t.curW << "x" << t.curH;
}

TEST(BlockIterator, WideRegionInOneRow) {
  blockIterator it;
  const auto tiles = walk(it, 152, 152, 26, 26, 0, 0, 250, 100);
  EXPECT_EQ(planOf(it), (Plan{3, 1, 100, 100, 50, 100, 4}));
  EXPECT_EQ(tiles, (std::vector<Tile>{{-26, -26, 100, 100, 1}, {74, -26, 100, 100, 2}, {174, -26, 50, 100, 3}}));
  // Over: column 0 of the row past the last; position and number of the last tile.
  EXPECT_EQ(it.col, 0);
  EXPECT_EQ(it.row, 1);
  EXPECT_EQ(it.x, 174);
  EXPECT_EQ(it.blockNo, 3);
  EXPECT_EQ(blockIterator_next(&it), 0);  // and stays over
  EXPECT_EQ(it.row, 1);
}

TEST(BlockIterator, StandardDefinitionFrame) {
  blockIterator it;
  const auto tiles = walk(it, 256, 128, 6, 6, 0, 0, 720, 486);
  EXPECT_EQ(planOf(it), (Plan{3, 5, 244, 116, 232, 22, 16}));
  ASSERT_EQ(tiles.size(), 15u);
  EXPECT_EQ(tiles.front(), (Tile{-6, -6, 244, 116, 1}));
  EXPECT_EQ(tiles.back(), (Tile{482, 458, 232, 22, 15}));
}

TEST(BlockIterator, MultipleOfTheStepHasNoNarrowColumn) {
  blockIterator it;
  ASSERT_EQ(blockIterator_init(&it, 120, 120, 10, 10, 0, 0, 300, 200), 1);
  EXPECT_EQ(it.cols, 3);
  EXPECT_EQ(it.lastW, 100);
  EXPECT_EQ(it.rows, 2);
  EXPECT_EQ(it.lastH, 100);
}

// A region narrower or lower than one step is one column or row whose
// interior is the region's own size, not the step.
TEST(BlockIterator, SingleColumnAndSingleRowTakeTheRegionsSize) {
  blockIterator it;
  ASSERT_EQ(blockIterator_init(&it, 256, 128, 6, 6, 0, 0, 100, 300), 1);
  EXPECT_EQ(it.cols, 1);
  EXPECT_EQ(it.curW, 100);
  while (blockIterator_next(&it)) EXPECT_EQ(it.curW, 100);

  ASSERT_EQ(blockIterator_init(&it, 64, 64, 8, 8, 0, 0, 200, 30), 1);
  EXPECT_EQ(it.rows, 1);
  EXPECT_EQ(it.curH, 30);
  while (blockIterator_next(&it)) EXPECT_EQ(it.curH, 30);
}

struct Shape {
  int blockW, blockH, ovX, ovY, left, top, w, h;
};

// The interiors cover the region exactly once, the tiles are the interiors
// widened by the margins, and the numbers run 1..tiles.
TEST(BlockIterator, InteriorsCoverTheRegionExactlyOnce) {
  const Shape shapes[] = {
      {152, 152, 26, 26, 0, 0, 250, 100}, {256, 128, 6, 6, 0, 0, 720, 486}, {256, 128, 6, 6, 0, 0, 100, 300},
      {64, 64, 8, 8, 0, 0, 200, 30},      {64, 64, 8, 8, 0, 0, 30, 20},     {3, 3, 1, 1, 0, 0, 7, 5},
      {10, 12, 0, 0, 5, 7, 41, 37},       {40, 40, 19, 19, -3, 4, 9, 9},    {100, 50, 10, 5, 2, 3, 80, 40},
      {50, 50, 5, 5, 11, 13, 1, 1},       {33, 17, 4, 2, 0, 0, 1, 200},     {33, 17, 4, 2, 0, 0, 200, 1},
      {1, 1, 0, 0, 0, 0, 13, 11},         {77, 77, 1, 30, 1, 1, 154, 17},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(::testing::Message() << "block " << s.blockW << "x" << s.blockH << " overlap " << s.ovX << ","
                                      << s.ovY << " region " << s.left << "," << s.top << " " << s.w << "x" << s.h);
    blockIterator it;
    const auto tiles = walk(it, s.blockW, s.blockH, s.ovX, s.ovY, s.left, s.top, s.w, s.h);
    ASSERT_FALSE(tiles.empty());
    EXPECT_EQ(static_cast<int>(tiles.size()), it.cols * it.rows);
    EXPECT_EQ(it.blockTotal, it.cols * it.rows + 1);
    // A grid around the region catches interiors reaching outside it.
    const int gx = s.left - 2, gy = s.top - 2, gw = s.w + 4 + s.blockW, gh = s.h + 4 + s.blockH;
    std::vector<int> hits(static_cast<size_t>(gw) * gh, 0);
    for (size_t k = 0; k < tiles.size(); ++k) {
      const Tile& t = tiles[k];
      EXPECT_EQ(t.blockNo, static_cast<int>(k) + 1);
      ASSERT_GE(t.curW, 1);
      ASSERT_GE(t.curH, 1);
      ASSERT_LE(t.curW + 2 * s.ovX, s.blockW);  // the interior and its margins fit the block
      ASSERT_LE(t.curH + 2 * s.ovY, s.blockH);
      const int ix = t.x + s.ovX, iy = t.y + s.ovY;
      for (int y = iy; y < iy + t.curH; ++y)
        for (int x = ix; x < ix + t.curW; ++x) {
          ASSERT_TRUE(x >= gx && x < gx + gw && y >= gy && y < gy + gh);
          ++hits[static_cast<size_t>(y - gy) * gw + (x - gx)];
        }
    }
    for (int y = gy; y < gy + gh; ++y)
      for (int x = gx; x < gx + gw; ++x) {
        const bool inside = x >= s.left && x < s.left + s.w && y >= s.top && y < s.top + s.h;
        ASSERT_EQ(hits[static_cast<size_t>(y - gy) * gw + (x - gx)], inside ? 1 : 0) << "at " << x << "," << y;
      }
  }
}

// Columns first: the tiles of a row come before the next row's.
TEST(BlockIterator, WalksRowByRowColumnsFirst) {
  blockIterator it;
  const auto tiles = walk(it, 30, 30, 5, 5, 0, 0, 50, 50);
  ASSERT_EQ(tiles.size(), 9u);
  for (size_t k = 0; k < tiles.size(); ++k) {
    EXPECT_EQ(tiles[k].x, static_cast<int>(k % 3) * 20 - 5);
    EXPECT_EQ(tiles[k].y, static_cast<int>(k / 3) * 20 - 5);
  }
}

// A step of 0 or less (the block no wider than its margins), a negative
// margin or an empty region is refused: no tiles, and nothing to write back.
TEST(BlockIterator, RefusedWalksHaveNoTiles) {
  const Shape refused[] = {
      {52, 152, 26, 26, 0, 0, 250, 100},  // stepX 0
      {152, 40, 26, 26, 0, 0, 250, 100},  // stepY < 0
      {10, 10, -1, 0, 0, 0, 20, 20},      // negative margin
      {10, 10, 1, 1, 0, 0, 0, 20},        // empty region
      {10, 10, 1, 1, 0, 0, 20, -5},
      {3, 3, 1, 1, 0, 0, 100000, 100000},  // more tiles than an int32 counts
  };
  for (const Shape& s : refused) {
    blockIterator it;
    EXPECT_EQ(blockIterator_init(&it, s.blockW, s.blockH, s.ovX, s.ovY, s.left, s.top, s.w, s.h), 0);
    EXPECT_EQ(it.curW, 0);
    EXPECT_EQ(it.curH, 0);
    EXPECT_EQ(it.cols * it.rows, 0);
    EXPECT_EQ(it.blockTotal, 1);
    EXPECT_EQ(blockIterator_next(&it), 0);
    EXPECT_EQ(blockIterator_next(&it), 0);
  }
  EXPECT_EQ(blockIterator_init(nullptr, 10, 10, 1, 1, 0, 0, 20, 20), 0);
  EXPECT_EQ(blockIterator_next(nullptr), 0);
}

// At the int limits a walk is refused, or each of its tiles, margins
// included, lies within int coordinates where 64-bit arithmetic puts it: the
// record never holds a wrapped position.
TEST(BlockIterator, WalksOnlyTilesWithinIntCoordinates) {
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  struct Case {
    Shape s;
    bool walks;
  };
  const Case cases[] = {
      {{256, 128, 6, 6, kMin, 0, 720, 486}, false},  // the first tile's margin left of INT_MIN
      {{256, 128, 6, 6, kMin + 5, 0, 720, 486}, false},
      {{256, 128, 6, 6, kMin + 6, 0, 720, 486}, true},  // the first tile at INT_MIN
      {{256, 128, 6, 6, 0, kMin + 5, 720, 486}, false},
      {{256, 128, 6, 6, 0, kMin + 6, 720, 486}, true},
      {{256, 128, 6, 6, kMax - 100, 0, 1000, 100}, false},  // a region reaching past INT_MAX
      {{256, 128, 6, 6, 0, kMax - 100, 100, 1000}, false},
      {{256, 128, 6, 6, kMax - 493, 0, 488, 100}, false},  // the last block ends one past INT_MAX
      {{256, 128, 6, 6, kMax - 494, 0, 488, 100}, true},   // ... at INT_MAX
      {{256, 128, 6, 6, 0, kMax - 237, 100, 232}, false},
      {{256, 128, 6, 6, 0, kMax - 238, 100, 232}, true},
      {{(1 << 30) + 16, 64, 8, 0, kMin + 8, 0, kMax, 1}, true},  // two columns across the whole range
  };
  for (const Case& c : cases) {
    const Shape& s = c.s;
    SCOPED_TRACE(::testing::Message() << "block " << s.blockW << "x" << s.blockH << " overlap " << s.ovX << ","
                                      << s.ovY << " region " << s.left << "," << s.top << " " << s.w << "x" << s.h);
    blockIterator it;
    const auto tiles = walk(it, s.blockW, s.blockH, s.ovX, s.ovY, s.left, s.top, s.w, s.h);
    if (!c.walks) {
      EXPECT_TRUE(tiles.empty());
      EXPECT_EQ(it.blockTotal, 1);
      EXPECT_EQ(blockIterator_next(&it), 0);
      continue;
    }
    ASSERT_EQ(static_cast<int>(tiles.size()), it.cols * it.rows);
    const int64_t stepX = s.blockW - 2 * s.ovX, stepY = s.blockH - 2 * s.ovY;
    int64_t widths = 0, heights = 0;
    for (const Tile& t : tiles) {
      const int col = (t.blockNo - 1) % it.cols, row = (t.blockNo - 1) / it.cols;
      EXPECT_EQ(t.x, s.left + col * stepX - s.ovX) << t;
      EXPECT_EQ(t.y, s.top + row * stepY - s.ovY) << t;
      EXPECT_LE(int64_t{t.x} + s.blockW, kMax) << t;
      EXPECT_LE(int64_t{t.y} + s.blockH, kMax) << t;
      if (row == 0) widths += t.curW;
      if (col == 0) heights += t.curH;
    }
    EXPECT_EQ(widths, s.w);  // the interiors cover the region
    EXPECT_EQ(heights, s.h);
  }
}

TEST(BlockIterator, RecordHasEighteenInt32Fields) {
  static_assert(sizeof(blockIterator) == 18 * sizeof(int32_t));
  static_assert(offsetof(blockIterator, overlapX) == 2 * sizeof(int32_t));
  static_assert(offsetof(blockIterator, blockTotal) == 7 * sizeof(int32_t));
  static_assert(offsetof(blockIterator, lastH) == 17 * sizeof(int32_t));
  SUCCEED();
}

}  // namespace
