// The multi-frame FxPlug filters computed by calling the core library's
// exports directly on the clip's frames as the FxPlug host holds them (ARGB,
// 8 or 16 bits): the cleaners' frame window, tiles and values, and the
// temporal filter's nine-frame table and tiles, each written down here from
// the filters' rules. A render can stop after a number of tiles, as a
// cancel does; the output starts as a copy of the input.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bitmap_frames.h"
#include "fx_video_reference.h"
#include "image/core/block_iterator.h"
#include "image/frames/tile_copy.h"
#include "support/loaded_library.h"
#include "vidproc.h"

namespace fxtest {

// What the cleaners hand the core cleaner besides the tiles.
struct CleanerSettings {
  int useFrames = 2;  // "Use frames" entry: 1, 2, 3, 5 frames
  float thresholds[3] = {4, 4, 4};
  float radii[3] = {2.5f, 2.5f, 2.5f};
  int iteration = 0;
  int mode = 20;
};

// The RGB cleaner's values: T, R, G and B adjustments (thresholds x 128 for
// 16-bit frames), mode 4 or 20 with de-speckling.
inline CleanerSettings cleanerRGB(int useFrames, float t, float r, float g, float b, int iteration, bool despeckle,
                                  bool deep) {
  const float s = deep ? 128.0f : 1.0f;
  return {useFrames, {t * s, t * s * g, t * s * b}, {r, r, r}, iteration, despeckle ? 20 : 4};
}

// The YUV cleaner's: chroma with its own threshold and radius adjustments,
// mode 5, 7 or 3 by the preview entry (+16 de-speckling).
inline CleanerSettings cleanerYUV(int useFrames, float t, float r, float ct, float cr, int preview, int iteration,
                                  bool despeckle, bool deep) {
  const float s = deep ? 128.0f : 1.0f;
  const int modes[] = {5, 7, 3};
  return {useFrames, {t * s, t * s * ct, t * s * ct}, {r, r * cr, r * cr}, iteration,
          modes[preview] + (despeckle ? 16 : 0)};
}

struct Window {
  int count, current;
};

// The frames of a clip of d frames around frame t: "Use frames" gives the
// window, frames before 0 leave its front, frames from d on its back.
inline Window cleanerWindowAt(int useFrames, int t, int d) {
  const Window chosen[] = {{1, 0}, {2, 1}, {3, 1}, {5, 2}};
  Window w = chosen[useFrames];
  if (w.current > t) {
    const int m = w.current - t;
    w.count -= m;
    w.current -= m;
  }
  if (w.count + t - w.current > d) w.count = w.current + d - t;
  return w;
}

inline FxRef<FrameBuffer> copyOf(const FrameBuffer& f) {
  FxRef<FrameBuffer> c = FxRef<FrameBuffer>::adopt(FrameBuffer::create(f.width(), f.height(), f.format()));
  std::memcpy(c->row(0), f.row(0), f.rowBytes() * static_cast<size_t>(f.height()));
  return c;
}

inline int evenUp(int v) { return v + (v & 1); }

class MultiFrameReference {
 public:
  bool loaded() const { return lib_.loaded(); }

  // Frame t of the clip cleaned; at most `maxTiles` tiles (negative: all).
  FxRef<FrameBuffer> clean(const HostClip& clip, int t, const CleanerSettings& s, int maxTiles = -1) const {
    const FrameBuffer& in = *clip.frames.at(static_cast<size_t>(t));
    FxRef<FrameBuffer> out = copyOf(in);
    const int W = in.width(), H = in.height();
    const int cols = std::max(1, W / 244), rows = H / 116;
    const int blockW = evenUp(std::min(W, W / cols + 13));
    const int blockH = evenUp(std::min(H, H / std::max(1, rows) + 13));
    if (blockW <= 12 || blockH <= 12) return out;  // no tile fits: the input
    const Window w = cleanerWindowAt(s.useFrames, t, static_cast<int>(clip.frames.size()));
    if (clip.deep)
      walk<uint16_t>(clip, t, w, s, blockW, blockH, *out, maxTiles);
    else
      walk<uint8_t>(clip, t, w, s, blockW, blockH, *out, maxTiles);
    return out;
  }

  // Frame t of the clip through the nine-frame filter (spatial at the clip's
  // ends and below a balance of 0.05); 16-bit frames are the input.
  FxRef<FrameBuffer> tempFilt(const HostClip& clip, int t, float threshold, float sharpness, float strength,
                              float balance, float originalWeight, float chromaWeight, int maxTiles = -1) const {
    const FrameBuffer& in = *clip.frames.at(static_cast<size_t>(t));
    FxRef<FrameBuffer> out = copyOf(in);
    if (clip.deep) return out;
    const int total = static_cast<int>(clip.frames.size());
    const bool spatial = t - 4 < 0 || t + 4 > total - 1 || balance < 0.05f;
    void* ptrs[9];
    int pitches[9];
    for (int i = 0; i < 9; ++i) {
      const FrameBuffer& f = *clip.frames.at(static_cast<size_t>(spatial ? t : t - 4 + i));
      ptrs[i] = const_cast<uint8_t*>(f.row(0));
      pitches[i] = static_cast<int>(f.rowBytes());
    }
    const int W = in.width(), H = in.height();
    const int cols = std::max(1, W / 96), rows = std::max(1, H / 96);
    const int blockW = evenUp(std::min(W, W / cols + 1)), blockH = evenUp(std::min(H, H / rows + 1));
    const int n = static_cast<int>(strength);
    int pair[2] = {n, n};
    const auto filter = lib_.bind<decltype(&kxSRFilt_NFrames_YC)>("kxSRFilt_NFrames_YC");
    int done = 0;
    for (int y = 0; y < H; y += blockH)
      for (int x = 0; x < W; x += blockW) {
        if (maxTiles >= 0 && done >= maxTiles) return out;
        EXPECT_EQ(filter(0, ptrs, pitches, W, H, 9, x, y, blockW, blockH, out->row(0), static_cast<int>(out->rowBytes()),
                         threshold, sharpness, originalWeight / static_cast<float>(n + 1), chromaWeight, pair,
                         spatial ? 0.0f : balance, 0),
                  1);
        ++done;
      }
    return out;
  }

 private:
  template <class S>
  void walk(const HostClip& clip, int t, const Window& w, const CleanerSettings& s, int blockW, int blockH,
            FrameBuffer& out, int maxTiles) const {
    std::vector<std::vector<S>> tiles(static_cast<size_t>(w.count),
                                      std::vector<S>(static_cast<size_t>(blockW) * blockH * 3));
    std::vector<void*> ptrs;
    for (auto& tile : tiles) ptrs.push_back(tile.data());
    const std::ptrdiff_t tileStep = std::ptrdiff_t(blockW) * 3 * sizeof(S);
    float thresholds[3] = {s.thresholds[0], s.thresholds[1], s.thresholds[2]};
    float radii[3] = {s.radii[0], s.radii[1], s.radii[2]};
    blockIterator it;
    if (blockIterator_init(&it, blockW, blockH, 6, 6, 0, 0, out.width(), out.height()) == 0) return;
    int done = 0;
    do {
      if (maxTiles >= 0 && done >= maxTiles) return;
      for (int i = 0; i < w.count; ++i) {
        const FrameBuffer& f = *clip.frames.at(static_cast<size_t>(t - w.current + i));
        EXPECT_EQ((tile_copy::toBlock<S, S, 1>(tiles[static_cast<size_t>(i)].data(), tileStep, blockW, blockH,
                                              reinterpret_cast<const S*>(f.row(0)),
                                              static_cast<std::ptrdiff_t>(f.rowBytes()), f.width(), f.height(), it.x,
                                              it.y)),
                  1);
      }
      if (sizeof(S) == 2)
        static_cast<void>(lib_.bind<decltype(&kxsndn_RGBFn)>("kxsndn_RGBFn")(
            1, ptrs.data(), w.count, w.current, blockW, blockH, it.overlapX, it.overlapY, it.curW, it.curH, thresholds,
            radii, s.iteration, s.mode));
      else
        static_cast<void>(lib_.bind<decltype(&kxsndn_8uRGBFn)>("kxsndn_8uRGBFn")(
            ptrs.data(), w.count, w.current, blockW, blockH, it.overlapX, it.overlapY, it.curW, it.curH, thresholds,
            radii, s.iteration, s.mode));
      EXPECT_EQ((tile_copy::fromBlock<S, S, 1>(reinterpret_cast<S*>(out.row(0)),
                                              static_cast<std::ptrdiff_t>(out.rowBytes()), it.x + it.overlapX,
                                              it.y + it.overlapY, it.curW, it.curH,
                                              tiles[static_cast<size_t>(w.current)].data(), tileStep, it.overlapX,
                                              it.overlapY)),
                1);
      ++done;
    } while (blockIterator_next(&it));
  }

  vptest::LoadedLibrary lib_;
};

}  // namespace fxtest
