// The settings of the multi-frame cleaners, one set of rules for both plug-in
// families: the After Effects "Clean (YC)*" and "Clean (RGB)*" effects and
// the FxPlug FCCleanerYUV and FCCleanerRGB filters. Each plug-in reads its
// own parameters (16.16 values, 1-based or 0-based popups) and hands plain
// numbers to these pure functions; what they answer goes to the core cleaner
// (kxsndn_8uRGBFn / kxsndn_RGBFn) unchanged.
//
//   CleanParams p{CleanSpace::kYc, t, r, ct, cr, iterationIndex, preview, despeckle, deep};
//   if (cleanNothingToFilter(p)) return;
//   const CleanValues v = cleanValues(p);
//   FrameWindow w = *cleanWindowForChoice(useFramesEntry);
//   w = clipFrameWindow(w, time, step, lastTime);
//   const CleanTiles tiles = cleanTiles(extentW, extentH, interlaced);
#pragma once

#include <cstdint>
#include <optional>

// Which colour space the cleaner works in.
enum class CleanSpace {
  kRgb,  // R, G, B each with its own threshold
  kYc,   // luma and chroma, chroma with its own threshold and radius
};

// What the YC cleaner shows.
enum class CleanPreview {
  kFinalRgb,     // the cleaned frame
  kProcessedYc,  // the cleaned Y, U, V themselves
  kOriginalYc,   // the unfiltered Y, U, V (conversion only)
  kNone,         // a choice the filter does not know: convert and back, nothing else
};

// The mode bits of the core cleaner.
enum : int {
  kCleanModeYc = 1,         // work in Y, U, V
  kCleanModeKeepYc = 2,     // write Y, U, V instead of converting back to R, G, B
  kCleanModeFilter = 4,     // filter (without it the YC path only converts)
  kCleanModeDespeckle = 16  // leave the centre pixel out of its own average: isolated specks go
};

constexpr int cleanModeBits(CleanSpace space, CleanPreview preview, bool despeckle) {
  int mode = kCleanModeFilter;  // RGB always filters
  if (space == CleanSpace::kYc) {
    switch (preview) {
      case CleanPreview::kFinalRgb: mode = kCleanModeYc | kCleanModeFilter; break;
      case CleanPreview::kProcessedYc: mode = kCleanModeYc | kCleanModeKeepYc | kCleanModeFilter; break;
      case CleanPreview::kOriginalYc: mode = kCleanModeYc | kCleanModeKeepYc; break;
      case CleanPreview::kNone: mode = kCleanModeYc; break;
    }
  }
  return despeckle ? mode | kCleanModeDespeckle : mode;
}

// The parameters as real numbers.
struct CleanParams {
  CleanSpace space = CleanSpace::kRgb;
  float threshold = 4;  // T
  float radius = 2.5f;  // R
  // RGB: the G and B threshold adjustments; YC: the chroma threshold and the
  // chroma radius adjustments.
  float adjust1 = 1;
  float adjust2 = 1;
  int iterationIndex = 0;  // the "Iterations" entry from 0 (1, 2, 3 or 5 further passes)
  CleanPreview preview = CleanPreview::kFinalRgb;
  bool despeckle = false;
  bool deep = false;  // 16-bit samples 0..32767
};

// What the core cleaner is given.
struct CleanValues {
  float thresholds[3];  // range widths in the samples' unit: R, G, B, or Y, chroma, chroma
  float radii[3];       // spatial sigmas in pixels, the same order
  int iteration;        // the "Iterations" entry from 0
  int mode;             // the mode bits above
};

// The thresholds are set on the 8-bit scale; 16-bit samples run to 32767,
// 128 times as far, and the core compares them at their own scale.
inline constexpr float kCleanDeepScale = 128.0f;

constexpr CleanValues cleanValues(const CleanParams& p) {
  const float t = p.deep ? p.threshold * kCleanDeepScale : p.threshold;
  CleanValues v{};
  if (p.space == CleanSpace::kYc) {
    // Both chroma channels share the chroma adjustments.
    const float ct = t * p.adjust1;
    const float cr = p.radius * p.adjust2;
    v = {{t, ct, ct}, {p.radius, cr, cr}, 0, 0};
  } else {
    // One radius for all three channels; only the thresholds differ.
    v = {{t, t * p.adjust1, t * p.adjust2}, {p.radius, p.radius, p.radius}, 0, 0};
  }
  v.iteration = p.iterationIndex;
  v.mode = cleanModeBits(p.space, p.preview, p.despeckle);
  return v;
}

// All thresholds exactly 0 (which the slider ranges never give): the core
// would filter nothing, so the plug-in skips the work.
constexpr bool cleanNothingToFilter(const CleanParams& p) {
  if (p.space == CleanSpace::kYc) return p.threshold == 0 && p.adjust1 == 0;
  return p.threshold == 0 && p.adjust1 == 0 && p.adjust2 == 0;
}

// The frames around the rendered one that go to the core together: `count`
// frames, the rendered one at index `current` (from 0).
struct FrameWindow {
  int count;
  int current;
  friend constexpr bool operator==(const FrameWindow&, const FrameWindow&) = default;
};

// "Use frames" by its entry from 0 ("1 frame", "2 frames", "3 frames",
// "5 frames"); no window for any other entry. Two frames are the previous
// one and the current one.
constexpr std::optional<FrameWindow> cleanWindowForChoice(int entry) {
  switch (entry) {
    case 0: return FrameWindow{1, 0};
    case 1: return FrameWindow{2, 1};
    case 2: return FrameWindow{3, 1};
    case 3: return FrameWindow{5, 2};
    default: return std::nullopt;
  }
}

// The time of window frame i when the current one is at `time`, in 64 bits
// so that no step or time near the 32-bit limits wraps round.
constexpr int64_t windowFrameTime(FrameWindow w, int i, int64_t time, int64_t step) {
  return time + (int64_t{i} - w.current) * step;
}

// The window cut to the clip: frames before time 0 and frames after
// `lastTime` are dropped from its ends; the current frame always stays.
// After Effects passes its total_time as lastTime (a frame at exactly the
// clip's end is kept: the host shows the last frame there); FxPlug counts in
// frames, step 1, lastTime the duration less one.
constexpr FrameWindow clipFrameWindow(FrameWindow w, int64_t time, int64_t step, int64_t lastTime) {
  while (w.current > 0 && windowFrameTime(w, 0, time, step) < 0) {
    --w.count;
    --w.current;
  }
  while (w.count - 1 > w.current && windowFrameTime(w, w.count - 1, time, step) > lastTime) --w.count;
  return w;
}

// The tiles of a cleaner render: block sizes with their margins, and the
// margins themselves.
struct CleanTiles {
  int blockW;
  int blockH;
  int overlapX;
  int overlapY;
  // A block no larger than both its margins has no interior: the tile walk
  // cannot step, and the copied input stays the result.
  constexpr bool walkable() const { return blockW > 2 * overlapX && blockH > 2 * overlapY; }
  friend constexpr bool operator==(const CleanTiles&, const CleanTiles&) = default;
};

// The cleaner reaches 6 pixels around a pixel (12 rows on an interlaced
// frame, whose fields are cleaned apart); tile interiors of about 244 x 116
// (232 rows interlaced) keep the tiles of five frames in the caches.
inline constexpr int kCleanOverlap = 6;
inline constexpr int kCleanTileWidth = 244;
inline constexpr int kCleanTileHeight = 116;

// For an extent of W x H pixels. The interior of a full tile is one pixel
// wider than the extent's share per column (W / cols + 1), so cols x rows
// tiles cover it; a block is never wider than the extent itself, and the
// sizes are rounded up to even numbers (the tiling every render of these
// plug-ins has used; the core takes any size). All divisions are integer
// divisions.
constexpr CleanTiles cleanTiles(int width, int height, bool interlaced = false) {
  const int overlapY = interlaced ? 2 * kCleanOverlap : kCleanOverlap;
  const int cols = width / kCleanTileWidth > 1 ? width / kCleanTileWidth : 1;
  const int tileH = interlaced ? 2 * kCleanTileHeight : kCleanTileHeight;
  const int rows = height / tileH > 1 ? height / tileH : 1;
  int blockW = width / cols + 2 * kCleanOverlap + 1;
  int blockH = height / rows + 2 * overlapY + 1;
  if (blockW > width) blockW = width;
  if (blockH > height) blockH = height;
  blockW += blockW & 1;
  blockH += blockH & 1;
  return {blockW, blockH, kCleanOverlap, overlapY};
}
