// The tile walk of the tiled plug-ins: a host frame cut into overlapping
// tiles, each tile of every source frame copied with edge replication into a
// packed R, G, B buffer, one function run on the buffers, and the interior of
// one buffer written back into the output; or, for the filters that read and
// write host frames themselves, a plain grid of tiles. Progress is reported
// once a tile, and an answer that stops the walk keeps the tiles finished so
// far.
//
// An effect of either family that cleans one frame in place (sketch):
//
//   const BlockSpan cols = blockSpan(W, 112, 8), rows = blockSpan(H, 112, 8);
//   const TileSpec spec{cols.block, rows.block, 8, 8, left, top, W, H};
//   ... one tile buffer of spec.tileBytes(deep) bytes, kept for the walk ...
//   const WalkResult r = walkTiles(spec, input, output, tile,
//       [&](const TileStep& t) { sharpen(t.tiles[0], t.spec.blockW, t.spec.blockH, t.at.overlapX, ...); },
//       progress);
//   if (r.end == WalkEnd::kStopped) return r.status;   // cancelled: finished tiles stay
//
// Contract of walkTiles:
// - The walk is the tile functions' (tile_functions.h): blockIterator_init
//   over spec, tiles row by row with the columns first; the first tile's
//   interior starts at the region's top-left corner (left, top), and the
//   interiors cover the region exactly once.
// - Every source frame is copied into its own tile buffer (tiles[i] for
//   sources[i]) around the tile's (x, y) with the full block size; each copy is
//   bounded by that frame's own width and height (parts outside it repeat its
//   nearest edge), so sources may differ in size from each other and from the
//   output. 8-bit frames use the 8-bit copies, deep frames the 16-bit ones
//   (pitches in samples); alpha is dropped.
// - onTile(const TileStep&) then runs; it may return void, or an int whose
//   non-zero value stops the walk like a progress answer (the tile is then not
//   written back).
// - The curW x curH interior of tiles[current], from (overlapX, overlapY), is
//   written into the output at (x + overlapX, y + overlapY), clipped to the
//   output; the output's alpha is never touched.
// - progress(done, total) follows each tile (or precedes it, as `when` asks),
//   with total = blockTotal of the walk (tiles + 1); a non-zero answer stops
//   the walk: WalkEnd::kStopped with that answer as status, the tiles written
//   so far kept.
// - A block not larger than twice its overlap, an empty region, or a region
//   whose tiles, margins included, would reach outside int coordinates (see
//   blockIterator_init) walks no tile: WalkEnd::kNothingToDo, nothing copied,
//   no progress (the callers then leave the output as it stands and succeed).
// - Refused before any copy (WalkEnd::kRejected, nothing written): an
//   unusable output or source (HostFrameView::usable), sources of another
//   sample size than the output, no sources, fewer tile buffers than sources
//   or a NULL one, `current` outside the sources.
// - The walk allocates nothing: the caller hands it the tile buffers, each at
//   least spec.tileBytes(deep) bytes (host handles, the adapter's buffers, or
//   TileBuffers below), which it may keep across frames.
// - One walk runs on the caller's thread; tile buffers belong to one walk at a
//   time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <vector>

#include "host_frame_view.h"
#include "tile_functions.h"

// Rounds up to an even number: the tiled filters work on even tile sizes.
[[nodiscard]] constexpr int evenUp(int v) { return v + (v & 1); }

// How a tiled filter cuts one axis of its extent: `count` tiles of about
// extent / count pixels, each with `overlap` pixels of margin on both sides.
struct BlockSpan {
  int count;  // max(minCount, extent / target)
  int block;  // min(extent, extent / count + 2 * overlap + 1), rounded up to even
};

// The + 1 (and the rounding up) gives each interior a pixel or two to spare,
// so `count` interiors cover the extent and the walk's last tile is a thin
// one only when the block is clamped to the extent. target >= 1.
[[nodiscard]] constexpr BlockSpan blockSpan(int extent, int target, int overlap, int minCount = 1) {
  const int count = std::max(minCount, extent / target);
  return {count, evenUp(std::min(extent, extent / count + 2 * overlap + 1))};
}

// What walkTiles walks: tiles of blockW x blockH pixels, margins included,
// whose interiors cover width x height pixels at (left, top).
struct TileSpec {
  int blockW = 0, blockH = 0;      // every tile's size, margins included
  int overlapX = 0, overlapY = 0;  // margin on each side of an interior
  int left = 0, top = 0;           // the region's top-left corner
  int width = 0, height = 0;       // the region's size

  // Samples from one tile row to the next: packed R, G, B.
  [[nodiscard]] int rowSamples() const { return 3 * blockW; }
  // Bytes of one tile buffer (0 for a negative size).
  [[nodiscard]] std::size_t tileBytes(bool deep) const {
    if (blockW < 1 || blockH < 1) return 0;
    return std::size_t(blockW) * std::size_t(blockH) * 3 * (deep ? 2 : 1);
  }
};

// What the tile function sees of the current tile.
struct TileStep {
  const blockIterator& at;  // x, y (margin included), overlapX/Y, curW, curH, blockNo, blockTotal, col, row
  const TileSpec& spec;     // blockW, blockH: the size of every tile buffer
  std::span<void*> tiles;   // the tiles of the sources, in their order; tiles.data() is the void** of
                            // the core's multi-frame calls
};

enum class ProgressAt {
  kAfterTile,                // after each tile: (tiles finished, this one included; total)
  kAfterTileCountingBefore,  // after each tile: (tiles finished before this one; total)
  kBeforeTile,               // before each tile: (tiles finished before it; total)
};

enum class WalkEnd {
  kFinished,     // every tile done
  kNothingToDo,  // no tile to walk (block not larger than twice its overlap, empty region or grid, or tiles
                 // outside int coordinates)
  kStopped,      // a progress answer (or the tile function) stopped the walk; finished tiles kept
  kRejected,     // the frames or buffers handed over cannot be walked; nothing written
};

struct WalkResult {
  WalkEnd end = WalkEnd::kFinished;
  int status = 0;     // the non-zero answer that stopped the walk, else 0
  int tilesDone = 0;  // tiles finished (and, for walkTiles, written back)
};

// The progress function of a walk that reports none.
struct NoProgress {
  int operator()(int, int) const { return 0; }
};

namespace tile_walk_detail {

template <class Fn, class Arg>
int runTile(Fn& fn, const Arg& arg) {
  if constexpr (std::is_void_v<std::invoke_result_t<Fn&, const Arg&>>) {
    fn(arg);
    return 0;
  } else {
    return static_cast<int>(fn(arg));
  }
}

template <class Progress>
int report(Progress& progress, int done, int total) {
  if constexpr (std::is_same_v<std::remove_cvref_t<Progress>, NoProgress>) {
    return 0;
  } else {
    return static_cast<int>(progress(done, total));
  }
}

inline bool copyIn(void* tile, const TileSpec& spec, const HostFrameView& f, int x, int y) {
  if (f.deep)
    return copyToBlock_16uC4_16uC3(static_cast<uint16_t*>(tile), spec.rowSamples(), spec.blockW, spec.blockH,
                                   static_cast<const uint16_t*>(f.data), f.rowBytes / 2, f.width, f.height, x, y) == 1;
  return copyToBlock_8uC48uC3(static_cast<unsigned char*>(tile), spec.rowSamples(), spec.blockW, spec.blockH,
                              static_cast<const unsigned char*>(f.data), f.rowBytes, f.width, f.height, x, y) == 1;
}

// The interior of the current tile, clipped to the output. Its corner lies in
// the region, whose tiles blockIterator_init keeps within int coordinates.
inline void copyOut(const HostFrameView& out, const TileSpec& spec, const void* tile, const blockIterator& at) {
  const int ix = at.x + at.overlapX, iy = at.y + at.overlapY;
  const int x0 = std::max(ix, 0), y0 = std::max(iy, 0);
  const int x1 = static_cast<int>(std::min<int64_t>(int64_t(ix) + at.curW, out.width));
  const int y1 = static_cast<int>(std::min<int64_t>(int64_t(iy) + at.curH, out.height));
  if (x1 <= x0 || y1 <= y0) return;
  const int sx = at.overlapX + (x0 - ix), sy = at.overlapY + (y0 - iy);
  if (out.deep)
    static_cast<void>(copyFromBlock_16uC4_16uC3(static_cast<uint16_t*>(out.data), out.rowBytes / 2, x0, y0, x1 - x0,
                                                y1 - y0, static_cast<const uint16_t*>(tile), spec.rowSamples(), sx, sy));
  else
    static_cast<void>(copyFromBlock_8uC48uC3(static_cast<unsigned char*>(out.data), out.rowBytes, x0, y0, x1 - x0,
                                             y1 - y0, static_cast<const unsigned char*>(tile), spec.rowSamples(), sx,
                                             sy));
}

}  // namespace tile_walk_detail

template <class OnTile, class OnProgress = NoProgress>
[[nodiscard]] WalkResult walkTiles(const TileSpec& spec, std::span<const HostFrameView> sources, int current,
                                   const HostFrameView& output, std::span<void*> tiles, OnTile&& onTile,
                                   OnProgress&& progress = {}, ProgressAt when = ProgressAt::kAfterTile) {
  if (sources.empty() || current < 0 || current >= static_cast<int>(sources.size()) || tiles.size() < sources.size() ||
      !output.usable())
    return {WalkEnd::kRejected};
  for (std::size_t i = 0; i < sources.size(); ++i)
    if (!sources[i].usable() || sources[i].deep != output.deep || tiles[i] == nullptr) return {WalkEnd::kRejected};

  blockIterator it;
  if (blockIterator_init(&it, spec.blockW, spec.blockH, spec.overlapX, spec.overlapY, spec.left, spec.top, spec.width,
                         spec.height) != 1)
    return {WalkEnd::kNothingToDo};
  const std::span<void*> used = tiles.first(sources.size());
  WalkResult r;
  do {
    if (when == ProgressAt::kBeforeTile)
      if (const int s = tile_walk_detail::report(progress, it.blockNo - 1, it.blockTotal); s != 0)
        return {WalkEnd::kStopped, s, r.tilesDone};
    for (std::size_t i = 0; i < sources.size(); ++i)
      if (!tile_walk_detail::copyIn(used[i], spec, sources[i], it.x, it.y)) return {WalkEnd::kRejected, 0, r.tilesDone};
    if (const int s = tile_walk_detail::runTile(onTile, TileStep{it, spec, used}); s != 0)
      return {WalkEnd::kStopped, s, r.tilesDone};
    tile_walk_detail::copyOut(output, spec, used[current], it);
    ++r.tilesDone;
    if (when != ProgressAt::kBeforeTile) {
      const int done = when == ProgressAt::kAfterTile ? it.blockNo : it.blockNo - 1;
      if (const int s = tile_walk_detail::report(progress, done, it.blockTotal); s != 0)
        return {WalkEnd::kStopped, s, r.tilesDone};
    }
  } while (blockIterator_next(&it) == 1);
  return r;
}

// One source frame, cleaned in one tile buffer.
template <class OnTile, class OnProgress = NoProgress>
[[nodiscard]] WalkResult walkTiles(const TileSpec& spec, const HostFrameView& input, const HostFrameView& output,
                                   void* tile, OnTile&& onTile, OnProgress&& progress = {},
                                   ProgressAt when = ProgressAt::kAfterTile) {
  void* one[1] = {tile};
  return walkTiles(spec, std::span<const HostFrameView>(&input, 1), 0, output, std::span<void*>(one),
                   std::forward<OnTile>(onTile), std::forward<OnProgress>(progress), when);
}

// Tile buffers a caller can own across walks and frames: `count` buffers of
// spec.tileBytes(deep) bytes, 16-bit aligned, reallocated only when a walk
// needs more.
class TileBuffers {
 public:
  // False when memory is exhausted (then no buffer is held).
  [[nodiscard]] bool prepare(int count, const TileSpec& spec, bool deep) {
    const std::size_t samples = (spec.tileBytes(deep) + 1) / 2;
    if (count < 1 || samples == 0) return false;
    try {
      if (static_cast<int>(store_.size()) < count) store_.resize(static_cast<std::size_t>(count));
      for (auto& s : store_)
        if (s.size() < samples) s.assign(samples, 0);
      pointers_.assign(static_cast<std::size_t>(count), nullptr);
      for (int i = 0; i < count; ++i) pointers_[static_cast<std::size_t>(i)] = store_[static_cast<std::size_t>(i)].data();
    } catch (const std::bad_alloc&) {
      store_.clear();
      pointers_.clear();
      return false;
    }
    return true;
  }
  // The buffers of the last prepare, in order.
  [[nodiscard]] std::span<void*> tiles() { return pointers_; }

 private:
  std::vector<std::vector<uint16_t>> store_;
  std::vector<void*> pointers_;
};

// A grid of tiles without margins, for the filters whose core function reads
// the input frame and writes the output frame itself: cols x rows tiles of
// tileW x tileH, tile (col, row) at (left + col * tileW, top + row * tileH),
// row by row with the columns first. The last column and row may reach past
// the region; GridTile::clippedTo gives the part inside a frame.
struct GridSpec {
  int left = 0, top = 0;   // the first tile's corner
  int tileW = 0, tileH = 0;
  int cols = 0, rows = 0;  // tiles per row, rows of tiles
  int progressTotal = 0;   // the total progress is reported against; 0: cols * rows
};

// The grid whose tiles of tileW x tileH cover width x height at (left, top):
// as many columns and rows as it takes (none for an empty region or tile).
[[nodiscard]] constexpr GridSpec gridCovering(int left, int top, int width, int height, int tileW, int tileH) {
  GridSpec g{left, top, tileW, tileH, 0, 0, 0};
  if (tileW < 1 || tileH < 1 || width < 1 || height < 1) return g;
  g.cols = static_cast<int>((int64_t(width) + tileW - 1) / tileW);
  g.rows = static_cast<int>((int64_t(height) + tileH - 1) / tileH);
  return g;
}

struct GridTile {
  int x, y;           // top-left corner
  int width, height;  // the full tile
  int col, row;
  int index;  // row * cols + col: the tiles finished before this one

  // The part of the tile inside a frame of frameW x frameH at (0, 0); empty
  // (width or height 0) when none is.
  [[nodiscard]] GridTile clippedTo(int frameW, int frameH) const {
    GridTile t = *this;
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = static_cast<int>(std::min<int64_t>(int64_t(x) + width, frameW));
    const int y1 = static_cast<int>(std::min<int64_t>(int64_t(y) + height, frameH));
    t.x = x0;
    t.y = y0;
    t.width = std::max(0, x1 - x0);
    t.height = std::max(0, y1 - y0);
    return t;
  }
};

// Runs onTile(const GridTile&) on every tile of the grid, reporting progress
// as `when` asks against progressTotal (or cols * rows); a non-zero progress
// answer (or tile function result) stops the walk with the tiles finished so
// far kept. A grid without tiles is WalkEnd::kNothingToDo, and so is one of
// more tiles than an int counts or whose last column or row would end past
// INT_MAX: every tile's index, corner and end (x + width) is an int.
template <class OnTile, class OnProgress = NoProgress>
[[nodiscard]] WalkResult walkGrid(const GridSpec& grid, OnTile&& onTile, OnProgress&& progress = {},
                                  ProgressAt when = ProgressAt::kAfterTile) {
  if (grid.tileW < 1 || grid.tileH < 1 || grid.cols < 1 || grid.rows < 1) return {WalkEnd::kNothingToDo};
  if (int64_t(grid.cols) * grid.rows > INT32_MAX || grid.left + int64_t(grid.cols) * grid.tileW > INT32_MAX ||
      grid.top + int64_t(grid.rows) * grid.tileH > INT32_MAX)
    return {WalkEnd::kNothingToDo};
  const int total = grid.progressTotal > 0 ? grid.progressTotal : grid.cols * grid.rows;
  WalkResult r;
  for (int row = 0; row < grid.rows; ++row) {
    for (int col = 0; col < grid.cols; ++col) {
      const GridTile t{static_cast<int>(grid.left + int64_t(col) * grid.tileW),
                       static_cast<int>(grid.top + int64_t(row) * grid.tileH),
                       grid.tileW,
                       grid.tileH,
                       col,
                       row,
                       row * grid.cols + col};
      if (when == ProgressAt::kBeforeTile)
        if (const int s = tile_walk_detail::report(progress, t.index, total); s != 0)
          return {WalkEnd::kStopped, s, r.tilesDone};
      if (const int s = tile_walk_detail::runTile(onTile, t); s != 0) return {WalkEnd::kStopped, s, r.tilesDone};
      ++r.tilesDone;
      if (when != ProgressAt::kBeforeTile) {
        const int done = when == ProgressAt::kAfterTile ? t.index + 1 : t.index;
        if (const int s = tile_walk_detail::report(progress, done, total); s != 0)
          return {WalkEnd::kStopped, s, r.tilesDone};
      }
    }
  }
  return r;
}
