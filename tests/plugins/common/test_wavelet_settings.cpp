// The joint wavelet denoiser's arrays and grid, shared by both plug-in
// families.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "wavelet_settings.h"

namespace {

// The first test's expectations follow from these values: a noise threshold of 2 gives a base
// threshold of 2 * 0.0625 = 0.125, a sharpness of 1 with zero scale sharpness gives unit gains,
// and a hardness of 0.5 gives (1.000001 - 0.5) * 6.
WaveletControls defaults() {
  return {2.0f, 1.0f, static_cast<float>(0xE666) / 65536.0f, 0.5f, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}};
}

TEST(WaveletArrays, DefaultsOfAnEightBitFrame) {
  // The thresholds are laid out three per scale, one for each channel, and each scale doubles the
  // previous one: 0.125, 0.25 and 0.5. The last three entries stay zero.
  const WaveletArrays a = waveletArrays(defaults(), false);
  const std::array<float, 12> thresholds = {0.125f, 0.125f, 0.125f, 0.25f, 0.25f, 0.25f,
                                            0.5f,   0.5f,   0.5f,   0,     0,     0};
  EXPECT_EQ(a.thresholds, thresholds);
  // (1.000001 - 0.5) * 6 is 3.000006 in exact arithmetic, and the float result is 3.0000057.
  for (const float h : a.hardness) EXPECT_EQ(h, 3.0000057f);
  EXPECT_EQ(a.gains, (std::array<float, 4>{1, 1, 1, 0}));
  // The exact float expression is compared first; the near check then ties it to its decimal size.
  EXPECT_EQ(a.suppression, 1.0f - static_cast<float>(0xE666) / 65536.0f);
  EXPECT_NEAR(a.suppression, 0.100006, 1e-6);
}

TEST(WaveletArrays, SixteenBitsScaleOnlyTheThresholds) {
  WaveletControls c = defaults();
  c.noiseThreshold = 7.3f;
  c.scaleThreshold = {0.5f, 1.7f, 3.9f};
  c.channelThreshold = {0.25f, 2.2f, 1.1f};
  c.scaleSharpness = {0.4f, -1.2f, 1.9f};
  // The 16-bit arrays are compared against the 8-bit arrays of the same controls, which include a
  // negative scale sharpness.
  const WaveletArrays a8 = waveletArrays(c, false);
  const WaveletArrays a16 = waveletArrays(c, true);
  // Multiplying by 128, a power of two, is exact in float, so equality holds sample by sample.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(a16.thresholds[i], a8.thresholds[i] * 128.0f) << i;
  EXPECT_EQ(a16.hardness, a8.hardness);
  EXPECT_EQ(a16.gains, a8.gains);
  EXPECT_EQ(a16.suppression, a8.suppression);
}

// The arrays from their formulas, with each rounding order written out.
TEST(WaveletArrays, EqualTheirFormulasUnderEitherRounding) {
  WaveletControls c = defaults();
  c.noiseThreshold = 2.37f;
  c.sharpness = 0.33f;
  c.hardness = 0.8f;
  c.maxSuppression = 0.35f;
  c.scaleThreshold = {0.33f, 1.37f, 2.13f};
  c.channelThreshold = {0.29f, 1.19f, 3.33f};
  c.scaleSharpness = {1.6f, -0.2f, 0.0f};
  // This becomes true if at least one cell's two multiplication orders give different float
  // products, which proves the rounding option is really exercised.
  bool ordersDiffer = false;
  for (const bool channelFirst : {true, false})
    for (const bool throughOffset : {true, false}) {
      // The third argument picks the rounding order. channelFirst multiplies the channel factor
      // into the base before the scale factor, and throughOffset computes the last gain as
      // (sharpness - 1) + 1 rather than taking sharpness as it is.
      const WaveletArrays a = waveletArrays(c, false, {channelFirst, throughOffset});
      // The base is the noise threshold divided by 16, which is exact because 0.0625 is a power of
      // two.
      const float v = c.noiseThreshold * 0.0625f;
      for (int s = 0; s < 3; ++s)
        for (int ch = 0; ch < 3; ++ch) {
          const float t = channelFirst ? c.scaleThreshold[s] * (c.channelThreshold[ch] * v)
                                       : (c.scaleThreshold[s] * c.channelThreshold[ch]) * v;
          // Each entry sits at index 3 * s + ch and is multiplied by 2^s. For example, scale 2 and
          // channel 1 land at index 7 and are multiplied by 4.
          EXPECT_EQ(a.thresholds[3 * s + ch], t * static_cast<float>(1 << s)) << s << " " << ch;
          ordersDiffer |= c.scaleThreshold[s] * (c.channelThreshold[ch] * v) !=
                          (c.scaleThreshold[s] * c.channelThreshold[ch]) * v;
        }
      for (int i = 9; i < 12; ++i) EXPECT_EQ(a.thresholds[i], 0.0f);
      for (const float h : a.hardness) EXPECT_EQ(h, (1.000001f - 0.8f) * 6.0f);
      // A gain is (sharpness + scale sharpness - 1) times the scale's weight, plus 1. The weights
      // are 0.25, 0.5 and 1 for scales 0, 1 and 2.
      EXPECT_EQ(a.gains[0], (c.sharpness + 1.6f - 1.0f) * 0.25f + 1.0f);
      EXPECT_EQ(a.gains[1], (c.sharpness - 0.2f - 1.0f) * 0.5f + 1.0f);
      // Scale 2 has weight 1 and zero scale sharpness, so its gain reduces to (sharpness - 1) + 1
      // when it goes through the offset, and to sharpness itself otherwise.
      EXPECT_EQ(a.gains[2], throughOffset ? (c.sharpness - 1.0f) + 1.0f : c.sharpness);
      EXPECT_EQ(a.gains[3], 0.0f);
      EXPECT_EQ(a.suppression, 1.0f - 0.35f);
    }
  // The values are chosen so that the two orders are told apart.
  EXPECT_TRUE(ordersDiffer);
  // With a sharpness of 0.33, (0.33 - 1) + 1 rounds to a different float, so the throughOffset
  // branch is observable.
  EXPECT_NE((c.sharpness - 1.0f) + 1.0f, c.sharpness);
}

TEST(WaveletArrays, NegativeGainsBecomeZero) {
  WaveletControls c = defaults();
  c.scaleSharpness = {-2, -2, -2};
  // With sharpness 1 and scale sharpness -2, the raw gains are (-2) * 0.25 + 1 = 0.5, (-2) * 0.5 +
  // 1 = 0 and (-2) * 1 + 1 = -1; the last is clamped to 0.
  EXPECT_EQ(waveletArrays(c, false).gains, (std::array<float, 4>{0.5f, 0, 0, 0}));
  c.sharpness = 0.25f;
  // (0.25 - 2 - 1) * 0.25 + 1 = 0.3125, while scale 1 gives -0.375 and scale 2 gives -1.75, and
  // both are clamped to 0.
  EXPECT_EQ(waveletArrays(c, false).gains, (std::array<float, 4>{0.3125f, 0, 0, 0}));
}

TEST(WaveletGrid, FollowsTheRegion) {
  struct Case {
    int width, height;
    int cols, rows, tileW, tileH;
  };
  // The expected columns, rows and tile sizes are listed per region. A 1 x 1 region still yields a
  // 2 x 1 grid of 2 x 2 tiles.
  for (const Case c : {Case{720, 486, 2, 2, 362, 244}, Case{720, 480, 2, 2, 362, 242}, Case{200, 100, 2, 1, 102, 100},
                       Case{300, 300, 2, 1, 152, 300}, Case{1920, 1080, 6, 4, 322, 272}, Case{720, 576, 2, 2, 362, 290},
                       Case{351, 223, 2, 1, 176, 224}, Case{20, 10, 2, 1, 12, 10}, Case{1, 1, 2, 1, 2, 2}}) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    // The region origin is passed through to the grid unchanged, and the progress total starts at
    // zero.
    const GridSpec g = waveletGrid(40, 30, c.width, c.height);
    EXPECT_EQ(g.left, 40);
    EXPECT_EQ(g.top, 30);
    EXPECT_EQ(g.cols, c.cols);
    EXPECT_EQ(g.rows, c.rows);
    EXPECT_EQ(g.tileW, c.tileW);
    EXPECT_EQ(g.tileH, c.tileH);
    EXPECT_EQ(g.progressTotal, 0);
    // The grid covers the region.
    EXPECT_GE(g.cols * g.tileW, c.width);
    EXPECT_GE(g.rows * g.tileH, c.height);
  }
}

// Tiles at the extent's corner and one step apart, progress counting the
// tiles finished before each one: 0, 1, 2, 3 of 4 for a 2 x 2 grid.
TEST(WaveletGrid, WalksFromTheCornerWithProgressBeforeEachTile) {
  struct Tile {
    int x, y, done, total;
    // The done and total slots are reused for the tile's width and height in the second walk.
    bool operator==(const Tile&) const = default;
  };
  std::vector<Tile> seen;
  int last = -1;
  // The tile callback records each tile. The progress callback then fills in that same entry, so
  // it must run after the tile callback, and each progress call returns 0.
  const WalkResult r = walkGrid(
      waveletGrid(0, 0, 720, 486), [&](const GridTile& t) { seen.push_back({t.x, t.y, -1, -1}); },
      [&](int done, int total) {
        seen.back().done = done;
        seen.back().total = total;
        last = done;
        return 0;
      },
      ProgressAt::kAfterTileCountingBefore);
  EXPECT_EQ(r.end, WalkEnd::kFinished);
  // Tiles advance along x first and then down, stepping by the tile width of 362 and the tile
  // height of 244.
  EXPECT_EQ(seen, (std::vector<Tile>{{0, 0, 0, 4}, {362, 0, 1, 4}, {0, 244, 2, 4}, {362, 244, 3, 4}}));
  EXPECT_EQ(last, 3);
  seen.clear();
  // With no progress callback, each tile's width and height are recorded in place of progress; the
  // origin offset of (40, 30) moves every tile.
  static_cast<void>(walkGrid(waveletGrid(40, 30, 200, 100), [&](const GridTile& t) {
    seen.push_back({t.x, t.y, t.width, t.height});
  }));
  EXPECT_EQ(seen, (std::vector<Tile>{{40, 30, 102, 100}, {142, 30, 102, 100}}));
}

}  // namespace
