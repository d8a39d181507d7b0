// The host's frames as effects see them: ARGB worlds of 8 bits a channel, or
// deep worlds of 16 bits holding 0..32768, and the conversions to and from
// the RGBA frames of files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ae_effect.h"
#include "frame.h"
#include "pixels.h"

namespace vphost {

inline constexpr uint32_t kDeepMax = 32768;

// What a world's pixels hold when it is allocated: cleared, or whatever its
// storage held, for a world written whole at once (a frame read into it).
enum class WorldPixels { kCleared, kUnset };

class World {
 public:
  // A world of width x height whose rows are padded to a multiple of 16 bytes
  // plus `extraRowBytes`. The storage of an earlier allocation is taken again
  // when it is large enough. Throws std::bad_alloc.
  void allocate(int width, int height, bool deep, int extraRowBytes = 0, WorldPixels pixels = WorldPixels::kCleared);
  // The row pitch allocate() gives such a world.
  static int64_t rowBytesFor(int width, bool deep, int extraRowBytes) {
    return (int64_t{width} * 4 * (deep ? 2 : 1) + 15) / 16 * 16 + extraRowBytes;
  }
  PF_LayerDef& def() { return def_; }
  const PF_LayerDef& def() const { return def_; }

 private:
  PF_LayerDef def_{};
  std::unique_ptr<uint64_t[]> store_;  // 8-byte aligned rows
  size_t capacity_ = 0;                // of store_, in 8-byte words
};

inline bool deepWorld(const PF_LayerDef& w) { return (w.world_flags & PF_WorldFlag_DEEP) != 0; }
inline uint32_t worldMax(const PF_LayerDef& w) { return deepWorld(w) ? kDeepMax : 255u; }

// The world's pixels as a view: ARGB, full scale 255 or kDeepMax.
PixelView viewOf(const PF_LayerDef& world);

// The frame's samples into an allocated world of the same size, rescaled to
// the world's range.
void frameToWorld(const Frame& frame, PF_LayerDef& world);
// The world into a frame of `bits` (8 or 16) a sample.
void worldToFrame(const PF_LayerDef& world, Frame& frame, int bits);

// Copies src into dst, rescaling the samples when their depths differ; NULL
// rectangles are the whole worlds, others are clipped to their worlds. Two
// regions of different sizes are scaled, each destination pixel taking the
// source pixel under its centre (a 2x larger output shows the input
// enlarged). Answers PF_Err_BAD_CALLBACK_PARAM for a world without pixels.
PF_Err copyWorld(const PF_LayerDef& src, PF_LayerDef& dst, const PF_Rect* srcRect, const PF_Rect* dstRect);

}  // namespace vphost
