// The cleaners' settings: the values the core cleaner is given, the frame
// windows and the tiles, against the figures both plug-in families are built
// to.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>

#include "clean_settings.h"
#include "image/core/block_iterator.h"

namespace {

TEST(CleanSettings, ModeBitsByPreviewAndDespeckle) {
  struct Case {
    CleanSpace space;
    CleanPreview preview;
    bool despeckle;
    int mode;
  };
  const Case cases[] = {
      {CleanSpace::kYc, CleanPreview::kFinalRgb, false, 5},     {CleanSpace::kYc, CleanPreview::kProcessedYc, false, 7},
      {CleanSpace::kYc, CleanPreview::kOriginalYc, false, 3},   {CleanSpace::kYc, CleanPreview::kNone, false, 1},
      {CleanSpace::kYc, CleanPreview::kFinalRgb, true, 21},     {CleanSpace::kYc, CleanPreview::kProcessedYc, true, 23},
      {CleanSpace::kYc, CleanPreview::kOriginalYc, true, 19},   {CleanSpace::kYc, CleanPreview::kNone, true, 17},
      {CleanSpace::kRgb, CleanPreview::kFinalRgb, false, 4},    {CleanSpace::kRgb, CleanPreview::kFinalRgb, true, 20},
      {CleanSpace::kRgb, CleanPreview::kOriginalYc, false, 4},  {CleanSpace::kRgb, CleanPreview::kNone, true, 20},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cleanModeBits(c.space, c.preview, c.despeckle), c.mode)
        << static_cast<int>(c.space) << " " << static_cast<int>(c.preview) << " " << c.despeckle;
}

TEST(CleanSettings, ThresholdsAndRadiiPerChannel) {
  struct Case {
    CleanParams p;
    float thresholds[3];
    float radii[3];
  };
  const Case cases[] = {
      // "Clean (YC)*" defaults: chroma threshold and radius times 1.5.
      {{CleanSpace::kYc, 4, 2.5f, 1.5f, 1.5f, 0, CleanPreview::kFinalRgb, false, false}, {4, 6, 6}, {2.5f, 3.75f, 3.75f}},
      // 16-bit samples: the threshold 128 times larger, radii unchanged.
      {{CleanSpace::kYc, 4, 2.5f, 1.5f, 1.5f, 0, CleanPreview::kFinalRgb, false, true},
       {512, 768, 768},
       {2.5f, 3.75f, 3.75f}},
      {{CleanSpace::kRgb, 4, 2.5f, 1, 1, 0, CleanPreview::kFinalRgb, false, false}, {4, 4, 4}, {2.5f, 2.5f, 2.5f}},
      {{CleanSpace::kRgb, 4, 2.5f, 1, 1, 0, CleanPreview::kFinalRgb, false, true}, {512, 512, 512}, {2.5f, 2.5f, 2.5f}},
      // The smallest settings the sliders allow still filter.
      {{CleanSpace::kRgb, 0.5f, 0.5f, 0.25f, 0.25f, 0, CleanPreview::kFinalRgb, false, false},
       {0.5f, 0.125f, 0.125f},
       {0.5f, 0.5f, 0.5f}},
      {{CleanSpace::kRgb, 30, 4, 4, 0.25f, 3, CleanPreview::kFinalRgb, true, false}, {30, 120, 7.5f}, {4, 4, 4}},
  };
  for (const Case& c : cases) {
    const CleanValues v = cleanValues(c.p);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(v.thresholds[i], c.thresholds[i]) << i;
      EXPECT_EQ(v.radii[i], c.radii[i]) << i;
    }
    EXPECT_EQ(v.iteration, c.p.iterationIndex);
    EXPECT_EQ(v.mode, cleanModeBits(c.p.space, c.p.preview, c.p.despeckle));
    EXPECT_FALSE(cleanNothingToFilter(c.p));
  }
}

TEST(CleanSettings, TheDeepThresholdIsTheSixteenSixteenValueOverFiveHundredTwelve) {
  // 16.16 values of "Threshold" across its range: T x 128 is the fixed value
  // times 2^-9, exactly.
  for (int32_t fixed = 32768; fixed <= 30 * 65536; fixed += 4099) {
    CleanParams p;
    p.threshold = static_cast<float>(fixed) / 65536.0f;
    p.deep = true;
    EXPECT_EQ(cleanValues(p).thresholds[0], static_cast<float>(fixed) / 512.0f) << fixed;
  }
}

TEST(CleanSettings, OnlyAllZeroThresholdsSkipTheWork) {
  struct Case {
    CleanSpace space;
    float t, a1, a2;
    bool nothing;
  };
  const Case cases[] = {
      {CleanSpace::kRgb, 0, 0, 0, true},   {CleanSpace::kRgb, 0, 0, 0.25f, false}, {CleanSpace::kRgb, 0, 0.25f, 0, false},
      {CleanSpace::kRgb, 0.5f, 0, 0, false}, {CleanSpace::kYc, 0, 0, 4, true},     {CleanSpace::kYc, 0, 0.25f, 0, false},
      {CleanSpace::kYc, 0.5f, 0, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cleanNothingToFilter({.space = c.space, .threshold = c.t, .adjust1 = c.a1, .adjust2 = c.a2}), c.nothing)
        << c.t << " " << c.a1 << " " << c.a2;
}

TEST(CleanSettings, WindowForEachUseFramesChoice) {
  EXPECT_EQ(cleanWindowForChoice(0), (FrameWindow{1, 0}));
  EXPECT_EQ(cleanWindowForChoice(1), (FrameWindow{2, 1}));
  EXPECT_EQ(cleanWindowForChoice(2), (FrameWindow{3, 1}));
  EXPECT_EQ(cleanWindowForChoice(3), (FrameWindow{5, 2}));
  EXPECT_EQ(cleanWindowForChoice(-1), std::nullopt);
  EXPECT_EQ(cleanWindowForChoice(4), std::nullopt);
}

TEST(CleanSettings, WindowsClippedAtTheClipsEnds) {
  // Host time of a nine-frame clip, 1000 units a frame, as After Effects
  // counts it (the last frame's time is 8000, the clip ends at 9000), and
  // FxPlug frames (step 1, last time 8).
  constexpr int64_t s = 1000;
  constexpr int64_t total = 9 * s;
  struct Case {
    const char* what;
    FrameWindow window;
    int64_t time, step, lastTime;
    FrameWindow clipped;
  };
  const Case cases[] = {
      {"5 frames at time 0", {5, 2}, 0, s, total, {3, 0}},
      {"5 frames at the second frame", {5, 2}, s, s, total, {4, 1}},
      {"3 frames at time 0", {3, 1}, 0, s, total, {2, 0}},
      {"2 frames at time 0", {2, 1}, 0, s, total, {1, 0}},
      {"3 frames inside", {3, 1}, 4 * s, s, total, {3, 1}},
      {"5 frames inside", {5, 2}, 4 * s, s, total, {5, 2}},
      // The next frame at exactly the clip's end is kept (the host shows
      // the last frame there); one beyond it is dropped.
      {"3 frames, next frame at the end", {3, 1}, 8 * s, s, total, {3, 1}},
      {"3 frames, next frame past the end", {3, 1}, 8 * s, s, total - 1, {2, 1}},
      {"5 frames at the last frame", {5, 2}, 8 * s, s, total, {4, 2}},
      {"5 frames at the last frame, no frame at the end", {5, 2}, 8 * s, s, total - 1, {3, 2}},
      {"one-frame clip, 5 frames", {5, 2}, 0, s, s, {2, 0}},
      {"one frame chosen", {1, 0}, 0, s, total, {1, 0}},
      // FxPlug: frames, step 1, the last frame's number as the limit.
      {"Fx 3 frames at frame 0", {3, 1}, 0, 1, 8, {2, 0}},
      {"Fx 5 frames at frame 1", {5, 2}, 1, 1, 8, {4, 1}},
      {"Fx 5 frames at the last frame", {5, 2}, 8, 1, 8, {3, 2}},
      {"Fx one-frame clip", {5, 2}, 0, 1, 0, {1, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(clipFrameWindow(c.window, c.time, c.step, c.lastTime), c.clipped) << c.what;
}

TEST(CleanSettings, WindowTimesDoNotWrapNearTheThirtyTwoBitLimit) {
  // A step and time whose sums pass INT32_MAX: the frames past the end are
  // dropped, not wrapped round to negative times and kept.
  constexpr int64_t step = 1'000'000'000;
  constexpr int64_t time = INT32_MAX - 10;
  const FrameWindow w = clipFrameWindow({5, 2}, time, step, INT32_MAX);
  EXPECT_EQ(w, (FrameWindow{3, 2}));
  EXPECT_EQ(windowFrameTime(w, 0, time, step), time - 2 * step);
  EXPECT_EQ(windowFrameTime({5, 2}, 4, time, step), time + 2 * step);
  EXPECT_GT(windowFrameTime({5, 2}, 4, time, step), int64_t{INT32_MAX});
}

// The walk the tiles give, as the plug-ins run it.
struct Walk {
  int cols, rows, stepX, stepY, lastW, lastH;
};
Walk walkOf(const CleanTiles& t, int width, int height) {
  blockIterator it{};
  if (blockIterator_init(&it, t.blockW, t.blockH, t.overlapX, t.overlapY, 0, 0, width, height) == 0) return {};
  return {it.cols, it.rows, it.stepX, it.stepY, it.lastW, it.lastH};
}

TEST(CleanSettings, TilesOfAnExtent) {
  struct Case {
    int w, h;
    bool interlaced;
    CleanTiles tiles;
    int cols, rows, lastW, lastH;
  };
  const Case cases[] = {
      // Two columns of interior 362 (the last 358), four rows of 122 (the last 120).
      {720, 486, false, {374, 134, 6, 6}, 2, 4, 358, 120},
      // A narrow extent: one block as wide as the extent plus the odd
      // column, so two columns with interiors 90 and 11.
      {101, 486, false, {102, 134, 6, 6}, 2, 4, 11, 120},
      {487, 231, false, {488, 232, 6, 6}, 2, 2, 11, 11},
      {486, 230, false, {486, 230, 6, 6}, 2, 2, 12, 12},
      {25, 25, false, {26, 26, 6, 6}, 2, 2, 11, 11},
      {488, 232, false, {258, 130, 6, 6}, 2, 2, 242, 114},
      {1920, 1080, false, {288, 134, 6, 6}, 7, 9, 264, 104},
      {351, 223, false, {352, 224, 6, 6}, 2, 2, 11, 11},
      // FxPlug interlaced frames: 12 rows of margin, tiles twice as high.
      {720, 480, true, {374, 266, 6, 12}, 2, 2, 358, 238},
      {720, 200, true, {374, 200, 6, 12}, 2, 2, 358, 24},
  };
  for (const Case& c : cases) {
    const CleanTiles t = cleanTiles(c.w, c.h, c.interlaced);
    EXPECT_EQ(t, c.tiles) << c.w << "x" << c.h;
    EXPECT_TRUE(t.walkable());
    const Walk walk = walkOf(t, c.w, c.h);
    EXPECT_EQ(walk.cols, c.cols) << c.w << "x" << c.h;
    EXPECT_EQ(walk.rows, c.rows) << c.w << "x" << c.h;
    EXPECT_EQ(walk.lastW, c.lastW) << c.w << "x" << c.h;
    EXPECT_EQ(walk.lastH, c.lastH) << c.w << "x" << c.h;
  }
}

TEST(CleanSettings, ExtentsOfTwelveOrFewerPixelsHaveNoInterior) {
  for (int w = 1; w <= 40; ++w) {
    const CleanTiles wide = cleanTiles(w, 486);
    const CleanTiles high = cleanTiles(720, w);
    EXPECT_EQ(wide.walkable(), w > 12) << w;
    EXPECT_EQ(high.walkable(), w > 12) << w;
    EXPECT_LE(wide.blockW, w + 1) << w;
    EXPECT_LE(high.blockH, w + 1) << w;
  }
}

// Property: for every extent the walk's interiors cover it exactly and every
// block is at most one pixel wider than the extent (the odd column).
TEST(CleanSettings, TheWalkCoversEveryExtent) {
  for (int w = 13; w <= 1300; w += 7)
    for (const int h : {13, 116, 117, 233, 576, 1081}) {
      const CleanTiles t = cleanTiles(w, h);
      ASSERT_TRUE(t.walkable());
      EXPECT_EQ(t.blockW % 2, 0);
      EXPECT_EQ(t.blockH % 2, 0);
      EXPECT_LE(t.blockW, w + 1);
      EXPECT_LE(t.blockH, h + 1);
      const Walk walk = walkOf(t, w, h);
      EXPECT_EQ((walk.cols - 1) * walk.stepX + walk.lastW, w) << w << "x" << h;
      EXPECT_EQ((walk.rows - 1) * walk.stepY + walk.lastH, h) << w << "x" << h;
      EXPECT_GT(walk.lastW, 0);
      EXPECT_LE(walk.lastW, walk.stepX);
    }
}

static_assert(cleanTiles(720, 486) == CleanTiles{374, 134, 6, 6});
static_assert(clipFrameWindow({5, 2}, 0, 1000, 9000) == FrameWindow{3, 0});

}  // namespace
