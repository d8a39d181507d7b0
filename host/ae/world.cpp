#include "world.h"

#include <algorithm>
#include <cstring>

namespace vphost {
namespace {

template <class T>
T* pixelAt(const PF_LayerDef& w, int x, int y) {
  return reinterpret_cast<T*>(static_cast<uint8_t*>(w.data) + static_cast<int64_t>(y) * w.rowbytes) + 4 * x;
}

uint32_t sampleAt(const PF_LayerDef& w, int x, int y, int c) {
  return deepWorld(w) ? pixelAt<uint16_t>(w, x, y)[c] : pixelAt<uint8_t>(w, x, y)[c];
}

void setSample(PF_LayerDef& w, int x, int y, int c, uint32_t v) {
  if (deepWorld(w))
    pixelAt<uint16_t>(w, x, y)[c] = static_cast<uint16_t>(v);
  else
    pixelAt<uint8_t>(w, x, y)[c] = static_cast<uint8_t>(v);
}

// Frame channel of world channel c: the world is A, R, G, B, the frame R, G, B, A.
constexpr int kFrameChannel[4] = {3, 0, 1, 2};

struct Span {
  int x, y, w, h;
};

Span clip(const PF_LayerDef& world, const PF_Rect* r) {
  if (r == nullptr) return {0, 0, world.width, world.height};
  const int l = std::clamp<int>(r->left, 0, world.width), t = std::clamp<int>(r->top, 0, world.height);
  const int rr = std::clamp<int>(r->right, l, world.width), b = std::clamp<int>(r->bottom, t, world.height);
  return {l, t, rr - l, b - t};
}

}  // namespace

void World::allocate(int width, int height, bool deep, int extraRowBytes) {
  const int64_t content = static_cast<int64_t>(width) * 4 * (deep ? 2 : 1);
  const int64_t rowBytes = (content + 15) / 16 * 16 + extraRowBytes;
  store_.assign(static_cast<size_t>((rowBytes * height + 7) / 8), 0);
  def_ = PF_LayerDef{};
  def_.world_flags = deep ? PF_WorldFlag_DEEP : 0;
  def_.data = store_.data();
  def_.rowbytes = static_cast<A_long>(rowBytes);
  def_.width = width;
  def_.height = height;
  def_.extent_hint = {0, 0, static_cast<A_short>(std::min(height, 32767)), static_cast<A_short>(std::min(width, 32767))};
}

namespace {

// Frame rows into world rows of sample type T; samples of equal range are
// copied as they are (rescaling them would give them back unchanged), so the
// frames a multi-frame effect checks out cost a copy, not a division a sample.
template <class T>
void frameRowsToWorld(const Frame& frame, PF_LayerDef& world, int w, int h, uint32_t from, uint32_t to) {
  for (int y = 0; y < h; ++y) {
    const uint16_t* s = frame.rowPtr(y);
    T* d = pixelAt<T>(world, 0, y);
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        const uint32_t v = s[4 * x + kFrameChannel[c]];
        d[4 * x + c] = static_cast<T>(from == to ? v : rescale(v, from, to));
      }
  }
}

}  // namespace

void frameToWorld(const Frame& frame, PF_LayerDef& world) {
  const uint32_t from = frame.maxValue(), to = worldMax(world);
  const int w = std::min(frame.width, static_cast<int>(world.width));
  const int h = std::min(frame.height, static_cast<int>(world.height));
  if (deepWorld(world))
    frameRowsToWorld<uint16_t>(frame, world, w, h, from, to);
  else
    frameRowsToWorld<uint8_t>(frame, world, w, h, from, to);
}

void worldToFrame(const PF_LayerDef& world, Frame& frame, int bits) {
  frame.resize(world.width, world.height, bits);
  const uint32_t from = worldMax(world), to = frame.maxValue();
  for (int y = 0; y < frame.height; ++y) {
    uint16_t* d = frame.rowPtr(y);
    for (int x = 0; x < frame.width; ++x)
      for (int c = 0; c < 4; ++c) {
        // A deep world's samples above full scale count as full scale.
        const uint32_t v = std::min(sampleAt(world, x, y, c), from);
        d[4 * x + kFrameChannel[c]] = static_cast<uint16_t>(rescale(v, from, to));
      }
  }
}

PF_Err copyWorld(const PF_LayerDef& src, PF_LayerDef& dst, const PF_Rect* srcRect, const PF_Rect* dstRect) {
  if (src.data == nullptr || dst.data == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  const Span s = clip(src, srcRect), d = clip(dst, dstRect);
  if (s.w == 0 || s.h == 0 || d.w == 0 || d.h == 0) return PF_Err_NONE;
  const uint32_t from = worldMax(src), to = worldMax(dst);
  if (s.w != d.w || s.h != d.h) {
    // Regions of other sizes: each destination pixel takes the source pixel
    // under its centre.
    for (int y = 0; y < d.h; ++y) {
      const int sy = s.y + static_cast<int>((int64_t{2} * y + 1) * s.h / (int64_t{2} * d.h));
      for (int x = 0; x < d.w; ++x) {
        const int sx = s.x + static_cast<int>((int64_t{2} * x + 1) * s.w / (int64_t{2} * d.w));
        for (int c = 0; c < 4; ++c)
          setSample(dst, d.x + x, d.y + y, c, rescale(std::min(sampleAt(src, sx, sy, c), from), from, to));
      }
    }
    return PF_Err_NONE;
  }
  const int w = s.w, h = s.h;
  if (deepWorld(src) == deepWorld(dst)) {
    const size_t bytes = static_cast<size_t>(w) * 4 * (deepWorld(src) ? 2 : 1);
    for (int y = 0; y < h; ++y) {
      if (deepWorld(src))
        std::memmove(pixelAt<uint16_t>(dst, d.x, d.y + y), pixelAt<uint16_t>(src, s.x, s.y + y), bytes);
      else
        std::memmove(pixelAt<uint8_t>(dst, d.x, d.y + y), pixelAt<uint8_t>(src, s.x, s.y + y), bytes);
    }
    return PF_Err_NONE;
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c)
        setSample(dst, d.x + x, d.y + y, c, rescale(std::min(sampleAt(src, s.x + x, s.y + y, c), from), from, to));
  return PF_Err_NONE;
}

}  // namespace vphost
