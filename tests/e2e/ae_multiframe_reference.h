// The three multi-frame effects computed by calling the core library's
// exports directly: the frame windows, tiles and values written out here from
// the effects' rules, the tile copies done by hand, on host worlds of a clip.
// The clip is timed as vphost times it: 1000 host units a frame, the clip
// ending at frames x 1000, the last frame shown up to that end.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "ae_effect.h"
#include "ae_effect_reference.h"
#include "frame.h"
#include "image/core/block_iterator.h"
#include "support/loaded_library.h"
#include "vidproc.h"
#include "world.h"

namespace aetest {

constexpr int64_t kFrameTime = 1000;

// The frames of a clip as host worlds.
class ClipWorlds {
 public:
  ClipWorlds(const std::vector<vphost::Frame>& frames, bool deep) {
    for (const vphost::Frame& f : frames) {
      auto w = std::make_unique<vphost::World>();
      w->allocate(f.width, f.height, deep);
      vphost::frameToWorld(f, w->def());
      worlds_.push_back(std::move(w));
    }
  }
  int count() const { return static_cast<int>(worlds_.size()); }
  // The world shown at host time t (0 <= t <= count x 1000).
  PF_LayerDef& at(int64_t t) const {
    return worlds_[static_cast<size_t>(std::min<int64_t>(t / kFrameTime, count() - 1))]->def();
  }
  PF_LayerDef& frame(int i) const { return worlds_[static_cast<size_t>(i)]->def(); }

 private:
  std::vector<std::unique_ptr<vphost::World>> worlds_;
};

// A blockW x blockH tile of R, G, B around (x, y) of an ARGB world, each
// pixel outside it taking the nearest edge pixel.
template <class T>
void tileFrom(const PF_LayerDef& w, int x, int y, int blockW, int blockH, T* tile) {
  for (int r = 0; r < blockH; ++r) {
    const int sy = std::clamp(y + r, 0, w.height - 1);
    const T* row = reinterpret_cast<const T*>(static_cast<const uint8_t*>(w.data) + int64_t{sy} * w.rowbytes);
    for (int i = 0; i < blockW; ++i) {
      const int sx = std::clamp(x + i, 0, w.width - 1);
      for (int c = 0; c < 3; ++c) tile[(int64_t{r} * blockW + i) * 3 + c] = row[4 * sx + 1 + c];
    }
  }
}

// w x h pixels of the tile from (sx, sy) into R, G, B of the world at (dx, dy).
template <class T>
void tileInto(PF_LayerDef& w, int dx, int dy, int width, int height, const T* tile, int blockW, int sx, int sy) {
  for (int r = 0; r < height; ++r) {
    T* row = reinterpret_cast<T*>(static_cast<uint8_t*>(w.data) + int64_t{dy + r} * w.rowbytes);
    for (int i = 0; i < width; ++i)
      for (int c = 0; c < 3; ++c) row[4 * (dx + i) + 1 + c] = tile[(int64_t{sy + r} * blockW + sx + i) * 3 + c];
  }
}

// The region an effect works on: the whole world unless a test says otherwise.
struct RegionRef {
  int left = 0, top = 0, width = -1, height = -1;  // -1: to the world's edge
  RegionRef in(const PF_LayerDef& w) const {
    return {left, top, width < 0 ? w.width - left : width, height < 0 ? w.height - top : height};
  }
};

// A block of an axis `extent` long: extent / count + extra, count =
// max(1, extent / target), at most the extent, rounded up to even.
inline int blockRef(int extent, int target, int extra) {
  const int b = std::min(extent, extent / std::max(1, extent / target) + extra);
  return b + (b & 1);
}

struct CleanSettingsRef {
  bool yc = true;
  double threshold = 4, radius = 2.5;
  double adjust1 = 1.5, adjust2 = 1.5;  // YC: C threshold and C radius adj.; RGB: G and B threshold adj.
  int useFrames = 3;                    // popup value from 1
  int iterations = 1;                   // popup value from 1
  bool despeckle = false;
  int preview = 1;  // YC only, popup value from 1
  bool highQuality = true;

  static CleanSettingsRef rgb() {
    CleanSettingsRef s;
    s.yc = false;
    s.adjust1 = s.adjust2 = 1;
    return s;
  }
};

// The window of a cleaner at host time t of the clip: {count, current}.
inline std::pair<int, int> cleanWindowRef(const CleanSettingsRef& s, int64_t t, int frames) {
  int count = 1, current = 0;
  if (s.highQuality) {
    const int table[4][2] = {{1, 0}, {2, 1}, {3, 1}, {5, 2}};
    count = table[s.useFrames - 1][0];
    current = table[s.useFrames - 1][1];
  }
  const int64_t total = frames * kFrameTime;
  while (t - current * kFrameTime < 0) --count, --current;
  for (int k = count - current - 1; k >= 1; --k) {
    if (total >= t + k * kFrameTime) break;
    --count;
  }
  return {count, current};
}

// The cleaned frame at host time t of the clip in `out` (a copy of that
// frame beforehand), over `region` of it.
inline void cleanReference(const vptest::LoadedLibrary& lib, const ClipWorlds& clip, int64_t t, PF_LayerDef& out,
                           const CleanSettingsRef& s, RegionRef region = {}) {
  const bool deep = (out.world_flags & PF_WorldFlag_DEEP) != 0;
  const auto [count, current] = cleanWindowRef(s, t, clip.count());
  const float th = fixedFloat(s.threshold) * (deep ? 128.0f : 1.0f);
  const float radius = fixedFloat(s.radius);
  const float a1 = fixedFloat(s.adjust1), a2 = fixedFloat(s.adjust2);
  float thresholds[3] = {th, th * a1, th * a2};
  float radii[3] = {radius, radius, radius};
  int mode = 4;
  if (s.yc) {
    thresholds[2] = thresholds[1];
    radii[1] = radii[2] = radius * a2;
    mode = s.preview == 1 ? 5 : s.preview == 2 ? 7 : s.preview == 3 ? 3 : 1;
  }
  if (s.despeckle) mode += 16;

  const RegionRef r = region.in(out);
  const int W = r.width, H = r.height;
  const int blockW = blockRef(W, 244, 13), blockH = blockRef(H, 116, 13);
  blockIterator it{};
  if (blockW <= 12 || blockH <= 12 || blockIterator_init(&it, blockW, blockH, 6, 6, r.left, r.top, W, H) != 1) return;

  const size_t samples = size_t(blockW) * size_t(blockH) * 3;
  std::vector<std::vector<uint16_t>> buffers(static_cast<size_t>(count), std::vector<uint16_t>(samples));
  std::vector<void*> tiles;
  for (auto& b : buffers) tiles.push_back(b.data());
  const auto sndn8 = lib.bind<decltype(&kxsndn_8uRGBFn)>("kxsndn_8uRGBFn");
  const auto sndn16 = lib.bind<decltype(&kxsndn_RGBFn)>("kxsndn_RGBFn");
  do {
    for (int i = 0; i < count; ++i) {
      const PF_LayerDef& f = clip.at(t + (i - current) * kFrameTime);
      if (deep)
        tileFrom(f, it.x, it.y, blockW, blockH, static_cast<uint16_t*>(tiles[i]));
      else
        tileFrom(f, it.x, it.y, blockW, blockH, static_cast<uint8_t*>(tiles[i]));
    }
    if (deep) {
      static_cast<void>(sndn16(1, tiles.data(), count, current, blockW, blockH, it.overlapX, it.overlapY, it.curW,
                               it.curH, thresholds, radii, s.iterations - 1, mode));
      tileInto(out, it.x + it.overlapX, it.y + it.overlapY, it.curW, it.curH,
               static_cast<const uint16_t*>(tiles[current]), blockW, it.overlapX, it.overlapY);
    } else {
      static_cast<void>(sndn8(tiles.data(), count, current, blockW, blockH, it.overlapX, it.overlapY, it.curW,
                              it.curH, thresholds, radii, s.iterations - 1, mode));
      tileInto(out, it.x + it.overlapX, it.y + it.overlapY, it.curW, it.curH,
               static_cast<const uint8_t*>(tiles[current]), blockW, it.overlapX, it.overlapY);
    }
  } while (blockIterator_next(&it) == 1);
}

struct DenoiseEnhanceSettingsRef {
  double threshold = 6, sharpness = 1.5, strength = 2, balance = 0.625, pixelWeight = 0.08, chromaWeight = 1;
};

// Whether the frame at host time t of the clip is filtered without its
// neighbours, with neighbours `step` apart.
inline bool denoiseEnhanceSpatialRef(const DenoiseEnhanceSettingsRef& s, int64_t t, int frames,
                                     int64_t step = kFrameTime) {
  const int64_t total = frames * kFrameTime;
  return t - 4 * step < 0 || t + 4 * step > total - step || fixed(s.balance) < 3276;
}

// The frame at host time t of the clip filtered into `out` (a copy of that
// frame beforehand; 8-bit), over `region`, with neighbours `step` apart.
inline void denoiseEnhanceReference(const vptest::LoadedLibrary& lib, const ClipWorlds& clip, int64_t t,
                                    PF_LayerDef& out, const DenoiseEnhanceSettingsRef& s, RegionRef region = {},
                                    int64_t step = kFrameTime) {
  const bool spatial = denoiseEnhanceSpatialRef(s, t, clip.count(), step);
  const PF_LayerDef& in = clip.at(t);
  void* frames[9];
  int pitches[9];
  for (int k = -4; k <= 4; ++k) {
    const PF_LayerDef& f = spatial ? in : clip.at(t + k * step);
    frames[4 + k] = f.data;
    pitches[4 + k] = f.rowbytes;
  }
  const RegionRef r = region.in(out);
  const int W = r.width, H = r.height;
  const int blockW = blockRef(W, 96, 1), blockH = blockRef(H, 96, 1);
  const int strength = static_cast<int>(fixedFloat(s.strength));
  int pair[2] = {strength, strength};
  const float pixelWeight = fixedFloat(s.pixelWeight) / static_cast<float>(strength + 1);
  const auto filt = lib.bind<decltype(&kxSRFilt_NFrames_YC)>("kxSRFilt_NFrames_YC");
  for (int y = r.top; y < r.top + H; y += blockH)
    for (int x = r.left; x < r.left + W; x += blockW)
      static_cast<void>(filt(0, frames, pitches, in.width, in.height, 9, x, y, blockW, blockH, out.data, out.rowbytes,
                             fixedFloat(s.threshold), fixedFloat(s.sharpness), pixelWeight,
                             fixedFloat(s.chromaWeight), pair, spatial ? 0.0f : fixedFloat(s.balance), 0));
}

}  // namespace aetest
