// The nine-frame filter's settings: spatial-only rules, the frame table and
// its fit, the tiles and the values the core is given.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "denoise_enhance_settings.h"

namespace {

TEST(DenoiseEnhanceSettings, NeighboursAreFetchedNearestFirstIntoTheirEntries) {
  const int entries[8] = {3, 5, 2, 6, 1, 7, 0, 8};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(nineFrameIndex(kNeighbourOrder[i]), entries[i]) << i;
  EXPECT_EQ(nineFrameIndex(0), kNineFrameCentre);
  EXPECT_EQ(neighbourTime(8000, -4, 1000), 4000);
  EXPECT_EQ(neighbourTime(INT32_MAX, 4, INT32_MAX), int64_t{INT32_MAX} * 5);
}

TEST(DenoiseEnhanceSettings, SpatialOnlyNearTheClipsEnds) {
  // A clip of 20 frames, 1000 host units a frame (After Effects), and the
  // same clip in frames (FxPlug): a frame is filtered with its neighbours
  // when all eight lie inside the clip.
  constexpr int frames = 20;
  for (const int64_t s : {int64_t{1000}, int64_t{1}})
    for (int n = 0; n < frames; ++n) {
      const bool spatial = n < 4 || n > frames - 5;
      EXPECT_EQ(denoiseEnhanceSpatialOnly(n * s, s, frames * s, false), spatial) << "frame " << n << " step " << s;
      EXPECT_TRUE(denoiseEnhanceSpatialOnly(n * s, s, frames * s, true)) << n;
    }
  // Nine frames: only the middle one has all its neighbours.
  for (int n = 0; n < 9; ++n) EXPECT_EQ(denoiseEnhanceSpatialOnly(n * 1000, 1000, 9000, false), n != 4) << n;
  // Shorter clips are spatial throughout.
  for (int n = 0; n < 8; ++n) EXPECT_TRUE(denoiseEnhanceSpatialOnly(n, 1, 8, false)) << n;
}

TEST(DenoiseEnhanceSettings, SpatialOnlyTimesDoNotWrap) {
  // t + 4s past INT32_MAX is past any 32-bit clip end, not a negative time.
  EXPECT_TRUE(denoiseEnhanceSpatialOnly(INT32_MAX - 100, 1'000'000'000, INT32_MAX, false));
  EXPECT_FALSE(denoiseEnhanceSpatialOnly(int64_t{4} * 500'000'000, 500'000'000, int64_t{9} * 500'000'000, false));
}

TEST(DenoiseEnhanceSettings, TheBalanceLimit) {
  EXPECT_TRUE(balanceBelowTemporalMinimum(0.04));
  EXPECT_TRUE(balanceBelowTemporalMinimum(0.0));
  EXPECT_FALSE(balanceBelowTemporalMinimum(0.05));
  EXPECT_FALSE(balanceBelowTemporalMinimum(0.625));
  // 16.16 values: 0.04 (2621), and 0.05 stored toward zero (3276) or to
  // nearest (3277).
  struct Case {
    int32_t fixed;
    bool below;
  };
  for (const Case c : {Case{0, true}, Case{2621, true}, Case{3275, true}, Case{3276, false}, Case{3277, false},
                       Case{40960, false}, Case{65536, false}})
    EXPECT_EQ(fixedBalanceBelowTemporalMinimum(c.fixed), c.below) << c.fixed;
}

TEST(DenoiseEnhanceSettings, TilesOfAnExtent) {
  struct Case {
    int w, h;
    DenoiseEnhanceTiles tiles;
  };
  const Case cases[] = {
      {1920, 1080, {20, 11, 98, 100}},  // 97 and 99 rounded up to even
      {720, 480, {7, 5, 104, 98}},
      {720, 576, {7, 6, 104, 98}},
      {720, 486, {7, 5, 104, 98}},
      {351, 223, {3, 2, 118, 112}},
      {20, 10, {1, 1, 20, 10}},
      {21, 11, {1, 1, 22, 12}},
      {96, 96, {1, 1, 96, 96}},
      {191, 97, {1, 1, 192, 98}},
      {192, 192, {2, 2, 98, 98}},
  };
  for (const Case& c : cases) EXPECT_EQ(denoiseEnhanceTiles(c.w, c.h), c.tiles) << c.w << "x" << c.h;
}

// Property: the tiles the walk visits (from the extent's corner, stepping by
// the block while inside it) number cols x rows and cover the extent.
TEST(DenoiseEnhanceSettings, TheTilesCoverTheExtentInColsTimesRows) {
  for (int w = 1; w <= 2000; w += 13)
    for (const int h : {1, 2, 95, 96, 97, 191, 480, 1080}) {
      const DenoiseEnhanceTiles t = denoiseEnhanceTiles(w, h);
      int cols = 0, rows = 0;
      for (int x = 0; x < w; x += t.blockW) ++cols;
      for (int y = 0; y < h; y += t.blockH) ++rows;
      EXPECT_EQ(cols, t.cols) << w << "x" << h;
      EXPECT_EQ(rows, t.rows) << w << "x" << h;
      EXPECT_LE(t.blockW, w + 1);
      EXPECT_LE(t.blockH, h + 1);
    }
}

TEST(DenoiseEnhanceSettings, ValuesForTheCore) {
  struct Case {
    DenoiseEnhanceParams p;
    bool spatial;
    DenoiseEnhanceValues v;
  };
  const Case cases[] = {
      {{}, false, {0, 6, 1.5f, 0.08f / 3, 1, {2, 2}, 0.625f}},
      {{}, true, {0, 6, 1.5f, 0.08f / 3, 1, {2, 2}, 0}},
      // 16-bit frames: threshold and sharpness on their scale, mode 1.
      {{6, 1.5f, 2, 0.625f, 0.08f, 1, true}, false, {1, 768, 192, 0.08f / 3, 1, {2, 2}, 0.625f}},
      // The strength toward zero.
      {{6, 1.5f, 2.99f, 0.5f, 0.08f, 1, false}, false, {0, 6, 1.5f, 0.08f / 3, 1, {2, 2}, 0.5f}},
      {{0.5f, 5, 1, 1, 1, 0, false}, false, {0, 0.5f, 5, 0.5f, 0, {1, 1}, 1}},
      {{20, 1, 4, 0.05f, 0.01f, 4, false}, false, {0, 20, 1, 0.01f / 5, 4, {4, 4}, 0.05f}},
  };
  for (const Case& c : cases) {
    const DenoiseEnhanceValues v = denoiseEnhanceValues(c.p, c.spatial);
    EXPECT_EQ(v.mode, c.v.mode);
    EXPECT_EQ(v.threshold, c.v.threshold);
    EXPECT_EQ(v.sharpness, c.v.sharpness);
    EXPECT_EQ(v.pixelWeight, c.v.pixelWeight);
    EXPECT_EQ(v.chromaWeight, c.v.chromaWeight);
    EXPECT_EQ(v.strength[0], c.v.strength[0]);
    EXPECT_EQ(v.strength[1], c.v.strength[1]);
    EXPECT_EQ(v.balance, c.v.balance);
  }
}

TEST(DenoiseEnhanceSettings, TheNineFramesFitTheCore) {
  auto shapes = [](NineFrameShape all) {
    struct Table {
      NineFrameShape f[kNineFrames];
    } t;
    for (NineFrameShape& s : t.f) s = all;
    return t;
  };
  const NineFrameShape same{720, 576, 2880};
  {
    auto t = shapes(same);
    EXPECT_TRUE(nineFramesFit(t.f));
  }
  // Any neighbour of another width or height.
  for (int i = 0; i < kNineFrames; ++i) {
    if (i == kNineFrameCentre) continue;
    auto narrow = shapes(same);
    narrow.f[i].width = 719;
    EXPECT_FALSE(nineFramesFit(narrow.f)) << i;
    auto low = shapes(same);
    low.f[i].height = 577;
    EXPECT_FALSE(nineFramesFit(low.f)) << i;
    // Another pitch matters at the outer two entries only.
    auto pitch = shapes(same);
    pitch.f[i].rowBytes = 2944;
    EXPECT_EQ(nineFramesFit(pitch.f), i != 0 && i != kNineFrames - 1) << i;
  }
}

static_assert(denoiseEnhanceTiles(1920, 1080) == DenoiseEnhanceTiles{20, 11, 98, 100});

}  // namespace
