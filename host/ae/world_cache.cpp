/*
 * Keeps frames' worlds in a vector ordered from least to most recently asked for. Every public
 * call first adopts the layout it is given, dropping all kept worlds when that layout differs.
 */
#include "world_cache.h"

#include <algorithm>

namespace vphost {

size_t WorldCache::capacity(const Layout& layout) {
  const int64_t bytes =
      std::max<int64_t>(World::rowBytesFor(layout.width, layout.deep, layout.extraRowBytes) * layout.height, 1);
  return std::clamp<size_t>(kBudgetBytes / static_cast<size_t>(bytes), 1, kMaxFrames);
}

void WorldCache::adopt(const Layout& layout) {
  if (layout == layout_) return;
  frames_.clear();
  layout_ = layout;
}

std::shared_ptr<World> WorldCache::find(int index, const Layout& layout) {
  adopt(layout);
  const auto hit = std::find_if(frames_.begin(), frames_.end(), [&](const Kept& k) { return k.index == index; });
  if (hit == frames_.end()) return nullptr;
  // Moves the hit to the back, the most recent place, without reordering the rest.
  std::rotate(hit, hit + 1, frames_.end());
  return frames_.back().world;
}

std::shared_ptr<World> WorldCache::vacancy(const Layout& layout) {
  adopt(layout);
  std::shared_ptr<World> freed;
  if (!frames_.empty() && frames_.size() >= capacity(layout)) {
    freed = std::move(frames_.front().world);
    frames_.erase(frames_.begin());
  }
  // A world still held elsewhere keeps its pixels for its holder.
  if (freed != nullptr && freed.use_count() == 1) return freed;
  return std::make_shared<World>();
}

void WorldCache::keep(int index, const Layout& layout, std::shared_ptr<World> world) {
  adopt(layout);
  // Any older world under the same index is removed first; trimming then keeps the size within
  // capacity after the push.
  frames_.erase(std::remove_if(frames_.begin(), frames_.end(), [&](const Kept& k) { return k.index == index; }),
                frames_.end());
  while (!frames_.empty() && frames_.size() >= capacity(layout)) frames_.erase(frames_.begin());
  frames_.push_back({index, std::move(world)});
}

}  // namespace vphost
