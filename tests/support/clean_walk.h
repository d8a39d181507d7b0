// The cleaning effects' tile walk, for tests and benchmarks of the cleaning
// exports: the frame cut into overlapping tiles (interior about W / cols by
// H / rows, a margin of 6), each tile of every frame copied with edge
// replication into a packed RGB buffer, the cleaner called on the buffers,
// and the interior of the current buffer written back.
//
// Frames hold 4 samples a pixel with the colour in samples 0..2 (8-bit or
// 16-bit), rows `pitch` samples apart. The cleaner is called as
// clean(tiles, count, current, blockW, blockH, overlapX, overlapY, curW, curH).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "image/core/block_iterator.h"
#include "image/core/parallel.h"
#include "image/frames/tile_copy.h"

namespace vptest {

struct CleanTile {
  int x, y, curW, curH, overlapX, overlapY;
};

struct CleanWalk {
  int blockW = 0, blockH = 0;
  std::vector<CleanTile> tiles;
};

inline int evenUp(int v) { return v + (v & 1); }

inline CleanWalk cleanWalk(int W, int H) {
  CleanWalk w;
  const int cols = std::max(1, W / 244), rows = std::max(1, H / 116);
  w.blockW = evenUp(std::min(W, W / cols + 13));
  w.blockH = evenUp(std::min(H, H / rows + 13));
  blockIterator it;
  if (blockIterator_init(&it, w.blockW, w.blockH, 6, 6, 0, 0, W, H)) do {
      w.tiles.push_back({it.x, it.y, it.curW, it.curH, it.overlapX, it.overlapY});
    } while (blockIterator_next(&it));
  return w;
}

// Cleans frame `current` of `frames` into out (same layout); tiles one after
// another (threads 1) or in parallel. Returns the number of cleaner calls that
// did not answer 1.
template <class S, class Clean>
int cleanByTiles(const std::vector<const S*>& frames, int pitch, int W, int H, int current, S* out, Clean&& clean,
                 int threads) {
  const CleanWalk walk = cleanWalk(W, H);
  const int n = static_cast<int>(frames.size());
  const std::ptrdiff_t tileStep = std::ptrdiff_t(walk.blockW) * 3 * sizeof(S);
  const std::ptrdiff_t frameStep = std::ptrdiff_t(pitch) * sizeof(S);
  std::vector<int> failed(walk.tiles.size(), 0);
  parallelForScratch(
      static_cast<int>(walk.tiles.size()),
      [&] { return std::vector<std::vector<S>>(n, std::vector<S>(size_t(walk.blockW) * walk.blockH * 3)); },
      [&](std::vector<std::vector<S>>& buf, int i) {
        const CleanTile& t = walk.tiles[i];
        std::vector<void*> ptrs(n);
        for (int f = 0; f < n; ++f) {
          (void)tile_copy::toBlock<S, S, 0>(buf[f].data(), tileStep, walk.blockW, walk.blockH, frames[f], frameStep, W,
                                            H, t.x, t.y);
          ptrs[f] = buf[f].data();
        }
        failed[i] = clean(ptrs.data(), n, current, walk.blockW, walk.blockH, t.overlapX, t.overlapY, t.curW, t.curH) != 1;
        (void)tile_copy::fromBlock<S, S, 0>(out, frameStep, t.x + t.overlapX, t.y + t.overlapY, t.curW, t.curH,
                                            buf[current].data(), tileStep, t.overlapX, t.overlapY);
      },
      ParallelOptions(threads));
  int bad = 0;
  for (int f : failed) bad += f;
  return bad;
}

}  // namespace vptest
