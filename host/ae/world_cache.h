// The layer's frames read into worlds, kept across renders. A host renders a
// clip frame after frame, and an effect that reads the layer at other times
// asks for each frame again and again (a nine-frame window asks for every
// frame nine times), so each frame is read and converted once while it stays
// near the frames asked for.
//
// Kept worlds are shared, never written again while kept: an effect sees
// them as its input and its checked-out frames, which it only reads. A world
// dropped while someone still holds it (a frame checked out and not yet
// checked in) stays valid with its pixels until the last holder lets go; a
// dropped world nobody holds is the storage of the next frame read.
//
// All kept worlds share one layout; asking for another (another depth or
// size, or a source whose frames changed) drops them all. The cache keeps at
// most kMaxFrames frames and, beyond one frame, at most kBudgetBytes, the
// least recently asked for going first. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "world.h"

namespace vphost {

class WorldCache {
 public:
  static constexpr size_t kMaxFrames = 12;
  static constexpr size_t kBudgetBytes = size_t{1} << 30;

  struct Layout {
    int width = 0;
    int height = 0;
    bool deep = false;
    int extraRowBytes = 0;
    uint64_t revision = 0;  // of the source the frames were read from
    friend bool operator==(const Layout&, const Layout&) = default;
  };

  // The world of frame `index` in `layout`, now the most recently asked for,
  // or null.
  std::shared_ptr<World> find(int index, const Layout& layout);
  // A world to read a frame missing from the cache into (its pixels stale):
  // a kept one that must make room and that no one else holds, else a new
  // one. Throws std::bad_alloc.
  std::shared_ptr<World> vacancy(const Layout& layout);
  // Keeps `world`, read as frame `index` in `layout`.
  void keep(int index, const Layout& layout, std::shared_ptr<World> world);
  void clear() { frames_.clear(); }
  size_t size() const { return frames_.size(); }
  // Frames kept at most for worlds of `layout`.
  static size_t capacity(const Layout& layout);

 private:
  void adopt(const Layout& layout);

  struct Kept {
    int index;
    std::shared_ptr<World> world;
  };
  Layout layout_;
  std::vector<Kept> frames_;  // the least recently asked for first
};

}  // namespace vphost
