/*
 * Allocates the host's ARGB worlds and moves pixels between worlds and frames. World::allocate
 * reuses storage that is large enough and clears only what may later be read. viewOf describes any
 * world as a PixelView, so the shared converters handle depth and channel order. copyWorld clips
 * both rectangles, then does one of three things: it takes the nearest source pixel when the
 * regions differ in size, moves rows whole when the depths match, and otherwise converts the
 * samples. The work is split into row strips across all cores unless the two worlds' memory may
 * overlap.
 */
#include "world.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "row_strips.h"

namespace vphost {
namespace {

template <class T>
T* pixelAt(const PF_LayerDef& w, int x, int y) {
  // T is the sample type, so the step of 4 * x samples is 4 * x bytes for 8-bit worlds and 8 * x
  // bytes for deep ones. The row offset is computed in 64 bits so large worlds do not overflow
  // int.
  return reinterpret_cast<T*>(static_cast<uint8_t*>(w.data) + static_cast<int64_t>(y) * w.rowbytes) + 4 * x;
}

// Channel c counts 0 to 3 in the pixel's ARGB order.
uint32_t sampleAt(const PF_LayerDef& w, int x, int y, int c) {
  return deepWorld(w) ? pixelAt<uint16_t>(w, x, y)[c] : pixelAt<uint8_t>(w, x, y)[c];
}

void setSample(PF_LayerDef& w, int x, int y, int c, uint32_t v) {
  if (deepWorld(w))
    pixelAt<uint16_t>(w, x, y)[c] = static_cast<uint16_t>(v);
  else
    pixelAt<uint8_t>(w, x, y)[c] = static_cast<uint8_t>(v);
}

// A clipped rectangle as origin and size; a zero w or h means there is nothing to do.
struct Span {
  int x, y, w, h;
};

// A row of whole pixels, each taken from the source column given.
void pickPixels(const uint8_t* srcRow, uint8_t* dstRow, const std::vector<int>& column) {
  // Moves 4 bytes a pixel, so both rows must be 8-bit.
  for (size_t x = 0; x < column.size(); ++x) std::memcpy(dstRow + 4 * x, srcRow + 4 * column[x], 4);
}

// The pixels of a clipped region as a view.
PixelView regionOf(const PF_LayerDef& world, const Span& r) {
  PixelView v = viewOf(world);
  // Advances to the region's first pixel (4 or 8 bytes a pixel) but keeps the world's rowBytes, so
  // the view's rows step over whole world rows.
  v.data += static_cast<int64_t>(r.y) * world.rowbytes + static_cast<int64_t>(r.x) * 4 * (deepWorld(world) ? 2 : 1);
  v.width = r.w;
  v.height = r.h;
  return v;
}

// Whether two worlds' rows may lie in the same memory.
bool sharesBytes(const PF_LayerDef& a, const PF_LayerDef& b) {
  // The bytes from data over height rows. A negative rowbytes, with rows running upward, puts that
  // range below data.
  const auto span = [](const PF_LayerDef& w) {
    const auto at = reinterpret_cast<uintptr_t>(w.data);
    const int64_t bytes = int64_t{w.rowbytes} * w.height;
    return std::pair<uintptr_t, uintptr_t>{bytes < 0 ? at + bytes : at, bytes < 0 ? at : at + bytes};
  };
  const auto [a0, a1] = span(a);
  const auto [b0, b1] = span(b);
  // Half-open ranges overlap only when each starts before the other ends.
  return a0 < b1 && b0 < a1;
}

Span clip(const PF_LayerDef& world, const PF_Rect* r) {
  if (r == nullptr) return {0, 0, world.width, world.height};
  // Each edge is clamped to the world, and right and bottom are kept no smaller than left and top.
  // For example, left -5 and right 20 on a width of 10 give l 0, rr 10, w 10; an inverted
  // rectangle comes out empty rather than negative.
  const int l = std::clamp<int>(r->left, 0, world.width), t = std::clamp<int>(r->top, 0, world.height);
  const int rr = std::clamp<int>(r->right, l, world.width), b = std::clamp<int>(r->bottom, t, world.height);
  return {l, t, rr - l, b - t};
}

}  // namespace

void World::allocate(int width, int height, bool deep, int extraRowBytes, WorldPixels pixels) {
  // Bytes of pixels in a row. A width of 10 gives 40 bytes at 8 bits, padded to a rowBytes of 48,
  // or 80 bytes deep, which is already a multiple of 16.
  const int64_t content = static_cast<int64_t>(width) * 4 * (deep ? 2 : 1);
  const int64_t rowBytes = rowBytesFor(width, deep, extraRowBytes);
  const size_t words = static_cast<size_t>((rowBytes * height + 7) / 8);
  // Storage only grows. The old block is freed before the new one is made, and capacity_ is zeroed
  // so that a bad_alloc leaves no stale size. At least one word is made, so even an empty world
  // has data.
  if (words > capacity_) {
    store_.reset();
    capacity_ = 0;
    store_ = std::make_unique_for_overwrite<uint64_t[]>(std::max<size_t>(words, 1));
    capacity_ = words;
  }
  // Rows are cleared whole, or, for a world about to be written, only past
  // their pixels (the padding, which a copy of whole rows reads too).
  const int64_t kept = pixels == WorldPixels::kCleared ? 0 : std::min(content, rowBytes);
  auto* base = reinterpret_cast<uint8_t*>(store_.get());
  if (kept == 0)
    forRowStrips(height, static_cast<size_t>(rowBytes), [&](int first, int end) {
      std::memset(base + first * rowBytes, 0, static_cast<size_t>((end - first) * rowBytes));
    });
  else if (kept < rowBytes)
    for (int y = 0; y < height; ++y) std::memset(base + y * rowBytes + kept, 0, static_cast<size_t>(rowBytes - kept));
  // Reset so that no field from an earlier allocation survives.
  def_ = PF_LayerDef{};
  def_.world_flags = deep ? PF_WorldFlag_DEEP : 0;
  def_.data = store_.get();
  def_.rowbytes = static_cast<A_long>(rowBytes);
  def_.width = width;
  def_.height = height;
  // The hint covers the whole world. Its fields are A_short, so larger sizes are capped at 32767.
  def_.extent_hint = {0, 0, static_cast<A_short>(std::min(height, 32767)), static_cast<A_short>(std::min(width, 32767))};
}

PixelView viewOf(const PF_LayerDef& world) {
  PixelView v;
  v.data = static_cast<uint8_t*>(world.data);
  v.rowBytes = world.rowbytes;
  v.width = world.width;
  v.height = world.height;
  v.type = deepWorld(world) ? SampleType::kU16 : SampleType::kU8;
  // The full scale (255 or kDeepMax) is what lets the converters rescale between depths.
  v.max = worldMax(world);
  v.at = kOrderARGB;
  return v;
}

// Nothing is resized here, so the world must already have the frame's size.
void frameToWorld(const Frame& frame, PF_LayerDef& world) { convertPixelsInStrips(viewOf(frame), viewOf(world)); }

void worldToFrame(const PF_LayerDef& world, Frame& frame, int bits) {
  frame.resize(world.width, world.height, bits);
  convertPixelsInStrips(viewOf(world), viewOf(frame));
}

PF_Err copyWorld(const PF_LayerDef& src, PF_LayerDef& dst, const PF_Rect* srcRect, const PF_Rect* dstRect) {
  if (src.data == nullptr || dst.data == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  const Span s = clip(src, srcRect), d = clip(dst, dstRect);
  // Null pixels are an error, but a region clipped to nothing is a success that copies nothing.
  if (s.w == 0 || s.h == 0 || d.w == 0 || d.h == 0) return PF_Err_NONE;
  const uint32_t from = worldMax(src), to = worldMax(dst);
  // Rows of two worlds are written on all cores (an effect's copy of its
  // input); within one world, where regions may overlap, in order.
  const bool apart = !sharesBytes(src, dst);
  // Split into strips only when the worlds are apart; otherwise a single call covers every row in
  // order.
  const auto forRows = [&](int rows, size_t rowBytes, const std::function<void(int, int)>& body) {
    if (apart)
      forRowStrips(rows, rowBytes, body);
    else
      body(0, rows);
  };
  if (s.w != d.w || s.h != d.h) {
    // Regions of other sizes: each destination pixel takes the source pixel
    // under its centre.
    std::vector<int> column(static_cast<size_t>(d.w));
    for (int x = 0; x < d.w; ++x)
      column[static_cast<size_t>(x)] = s.x + static_cast<int>((int64_t{2} * x + 1) * s.w / (int64_t{2} * d.w));
    const auto sourceRow = [&](int y) {
      return s.y + static_cast<int>((int64_t{2} * y + 1) * s.h / (int64_t{2} * d.h));
    };
    const bool deep = deepWorld(src) || deepWorld(dst);
    forRows(d.h, static_cast<size_t>(d.w) * 4 * (deep ? 2 : 1), [&](int first, int end) {
      for (int y = first; y < end; ++y) {
        const int sy = sourceRow(y);
        if (!deep) {
          // 8-bit pixels move whole (a deep world's samples are clamped).
          pickPixels(pixelAt<uint8_t>(src, 0, sy), pixelAt<uint8_t>(dst, d.x, d.y + y), column);
          continue;
        }
        for (int x = 0; x < d.w; ++x) {
          const int sx = column[static_cast<size_t>(x)];
          for (int c = 0; c < 4; ++c)
            setSample(dst, d.x + x, d.y + y, c, rescale(std::min(sampleAt(src, sx, sy, c), from), from, to));
        }
      }
    });
    return PF_Err_NONE;
  }
  const int w = s.w, h = s.h;
  if (deepWorld(src) == deepWorld(dst)) {
    // Same depth and same size: each row is one memmove, which tolerates a source and destination
    // that overlap.
    const size_t bytes = static_cast<size_t>(w) * 4 * (deepWorld(src) ? 2 : 1);
    const auto copyRows = [&](int first, int end) {
      for (int y = first; y < end; ++y) {
        if (deepWorld(src))
          std::memmove(pixelAt<uint16_t>(dst, d.x, d.y + y), pixelAt<uint16_t>(src, s.x, s.y + y), bytes);
        else
          std::memmove(pixelAt<uint8_t>(dst, d.x, d.y + y), pixelAt<uint8_t>(src, s.x, s.y + y), bytes);
      }
    };
    forRows(h, bytes, copyRows);
    return PF_Err_NONE;
  }
  // Same size but different depths: the converters rescale the samples.
  if (apart)
    convertPixelsInStrips(regionOf(src, s), regionOf(dst, d));
  else
    convertPixels(regionOf(src, s), regionOf(dst, d));
  return PF_Err_NONE;
}

}  // namespace vphost
