// The wavelet, YUV sharpening and deblocking filters computed by calling the
// core library's exports directly over the filters' tiles, with the values
// the filters derive from their parameters, on ARGB host buffers of 8 or 16
// bits: the input is read, the output (holding the input) written.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "image/core/block_iterator.h"
#include "support/loaded_library.h"

namespace fxtest {

// Reproduces three tile-based filters by binding the core library's exports by name and deriving
// their arguments from the parameter structs. The wavelet path calls its export once per cell of a
// fixed grid, passing the whole frame's buffers and the cell's origin and size. Sharpening and
// deblocking go through walk, which copies each margin-padded tile into a packed three-sample
// buffer, lets the export work on it in place, then copies the tile's interior back. walk writes
// channels 1 to 3 only, so the output's alpha is never changed.
struct WaveletParams {
  float noiseThreshold = 2, sharpness = 1, maxSuppression = 0.9f, hardness = 0.5f;
  float thresholdAdj[3] = {1, 1, 1};  // R = 4.5, 2.2, 1.0
  float sharpAdj[3] = {0, 0, 0};
  float channelAdj[3] = {1, 1, 1};  // R, G, B
};

struct SharpenYUVParams {
  float radius = 1.25f, lineAccent = 1, sharpness = 1.25f, noiseThreshold = 1;
  float horSuppress = 0, verSuppress = 0, cRadius = 2, cSharpness = 1, cThreshold = 1;
  int preview = 0;  // entries from 0: final RGB, processed YC, original YC
};

struct DeblockParams {
  float suppression = 30;
  int subsample = 1;  // 4:2:2
  bool best = true;
};

// An ARGB frame of 8 or 16-bit samples, rows rowBytes apart.
struct ArgbView {
  uint8_t* data;
  int rowBytes, width, height;
  bool is16;
  // The 16-bit path reads through memcpy, so a row may start at any byte alignment.
  int sample(int x, int y, int c) const {
    const uint8_t* p = data + static_cast<ptrdiff_t>(y) * rowBytes;
    if (!is16) return p[4 * x + c];
    uint16_t v;
    std::memcpy(&v, p + 2 * (4 * x + c), 2);
    return v;
  }
  // v is truncated to the sample width without clamping.
  void set(int x, int y, int c, int v) const {
    uint8_t* p = data + static_cast<ptrdiff_t>(y) * rowBytes;
    if (!is16) {
      p[4 * x + c] = static_cast<uint8_t>(v);
      return;
    }
    const uint16_t s = static_cast<uint16_t>(v);
    std::memcpy(p + 2 * (4 * x + c), &s, 2);
  }
};

class FxTileFilterReference {
 public:
  bool loaded() const { return lib_.loaded(); }

  void wavelet(const ArgbView& in, const ArgbView& out, const WaveletParams& p) const {
    const auto denoise = lib_.bind<decltype(&mrwldn4scale_ARGBJointly)>("mrwldn4scale_ARGBJointly");
    // The base threshold is the noise threshold divided by 16, and also multiplied by 128 for
    // 16-bit frames. The default of 2 gives 0.125 at 8 bits and 16 at 16 bits.
    const float v = p.noiseThreshold * 0.25f * 0.25f * (in.is16 ? 128.0f : 1.0f);
    float thr[12] = {}, hardness[12], gains[4];
    // Each scale doubles the threshold. With defaults at 8 bits, scale 2 gives 0.125 * 4 = 0.5.
    // Entries 9 to 11 stay zero.
    for (int s = 0; s < 3; ++s)
      for (int c = 0; c < 3; ++c)
        thr[3 * s + c] = p.thresholdAdj[s] * p.channelAdj[c] * v * static_cast<float>(1 << s);
    // The 0.000001 keeps the value above zero when hardness is 1. The default of 0.5 gives about
    // 3.
    std::fill(hardness, hardness + 12, (1.000001f - p.hardness) * 6.0f);
    // Scale 0 takes a quarter of the sharpness above 1, scale 1 takes half, and scale 2 takes all
    // of it. Each gain is floored at zero, and defaults give 1, 1, 1, 0.
    gains[0] = std::max(0.25f * (p.sharpness + p.sharpAdj[0] - 1.0f) + 1.0f, 0.0f);
    gains[1] = std::max(0.5f * (p.sharpness + p.sharpAdj[1] - 1.0f) + 1.0f, 0.0f);
    gains[2] = std::max(p.sharpness + p.sharpAdj[2], 0.0f);
    gains[3] = 0;
    const int W = in.width, H = in.height;
    // For 1920x1080 this gives 6 columns and 4 rows. Tiles are even(321) = 322 by even(271) = 272,
    // and the +1 makes the grid reach past the frame's extent.
    const int cols = std::max(2, W / 320), rows = std::max(1, H / 240);
    const int tileW = even(std::min(W, W / cols + 1)), tileH = even(std::min(H, H / rows + 1));
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j)
        static_cast<void>(denoise(in.is16, in.data, in.rowBytes, W, H, tileW * j, tileH * i, tileW, tileH, out.data, out.rowBytes, thr,
                                  hardness, gains, 1.0f - p.maxSuppression, 4, 3));
  }

  void sharpenYUV(const ArgbView& in, const ArgbView& out, const SharpenYUVParams& p) const {
    const auto sharpen = lib_.bind<decltype(&mrwldnRGB_1s)>("mrwldnRGB_1s");
    // k scales the thresholds by depth. With defaults at 8 bits, the luma threshold is 1 * 1.25 *
    // 0.5 * 0.125 = 0.078125.
    const float k = in.is16 ? 128.0f : 0.5f;
    float yRadius[2] = {p.radius, p.radius};
    float cRadius[2] = {p.cRadius, p.radius};
    float bands[8] = {1 - p.verSuppress, 1, 1, 1, 1 - p.horSuppress, 1, 1, 1};
    // Preview 0, 1 and 2 map to modes 5, 7 and 3; any other value maps to 1.
    const int mode = p.preview == 0 ? 5 : p.preview == 1 ? 7 : p.preview == 2 ? 3 : 1;
    const float yThreshold = p.noiseThreshold * p.radius * k * 0.125f;
    const float cThreshold = p.cThreshold * p.cRadius * k * 0.125f;
    walk(in, out, 112, 112, 8, [&](void* tile, int blockW, int blockH, const blockIterator& it) {
      static_cast<void>(sharpen(in.is16, tile, blockW, blockH, 8, 8, it.curW, it.curH, 0, yRadius, yThreshold, p.sharpness,
                                p.lineAccent, 0.125f, 8, mode, cRadius, p.cSharpness, cThreshold, 0.125f, 1.0f, 0, 0,
                                1, bands));
    });
  }

  void deblock(const ArgbView& in, const ArgbView& out, const DeblockParams& p) const {
    const auto deJpeg = lib_.bind<decltype(&kxDeJpeg)>("kxDeJpeg");
    const float s = p.suppression / 100.0f;
    // A suppression of zero, below zero or NaN returns without writing.
    if (!(s > 0)) return;
    // The default suppression of 30 gives s = 0.3 and a quality of 70.
    const auto quality = static_cast<unsigned char>(static_cast<int>(100.0 - 100.0 * static_cast<double>(s)));
    walk(in, out, 232, 104, 12, [&](void* tile, int blockW, int blockH, const blockIterator&) {
      // The sample stride is 3 and the row stride is 3 * blockW samples, matching walk's packed
      // tile.
      static_cast<void>(deJpeg(in.is16, tile, 3, 3 * blockW, blockW, blockH, quality, p.subsample, p.best ? 1 : 2, 0));
    });
  }

 private:
  // Rounds odd values up, so 321 becomes 322.
  static int even(int v) { return v + (v & 1); }

  // Tiles of about spanX x spanY interior pixels with `overlap` margins: each
  // copied from the input with the frame's edges repeated, filtered, and its
  // interior written into the output's colour samples. A frame too small
  // for the margins is left alone.
  template <class F>
  static void walk(const ArgbView& in, const ArgbView& out, int spanX, int spanY, int overlap, F&& filter) {
    // The extent is split into at least one piece of about span. Each piece gets a margin on both
    // sides plus one, is capped at the extent, and made even. For a width of 1920 with span 112:
    // 1920 / 17 = 112, plus 17 is 129, so the block is 130.
    const auto block = [&](int extent, int span) {
      return even(std::min(extent, extent / std::max(1, extent / span) + 2 * overlap + 1));
    };
    const int blockW = block(in.width, spanX), blockH = block(in.height, spanY);
    blockIterator it;
    if (blockIterator_init(&it, blockW, blockH, overlap, overlap, 0, 0, in.width, in.height) == 0) return;
    // The buffer holds uint16 samples. 8-bit tiles reuse its bytes through t8 and fill only the
    // first half.
    std::vector<uint16_t> tile(static_cast<size_t>(blockW) * static_cast<size_t>(blockH) * 3);
    auto* t8 = reinterpret_cast<uint8_t*>(tile.data());
    const auto at = [&](int x, int y, int c) -> int {
      const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(blockW) + static_cast<size_t>(x)) * 3 + c;
      return in.is16 ? tile[i] : t8[i];
    };
    do {
      for (int y = 0; y < blockH; ++y)
        for (int x = 0; x < blockW; ++x)
          for (int c = 0; c < 3; ++c) {
            // The +1 on c skips the alpha sample at index 0.
            const int sx = std::clamp(it.x + x, 0, in.width - 1), sy = std::clamp(it.y + y, 0, in.height - 1);
            const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(blockW) + static_cast<size_t>(x)) * 3 + c;
            if (in.is16)
              tile[i] = static_cast<uint16_t>(in.sample(sx, sy, c + 1));
            else
              t8[i] = static_cast<uint8_t>(in.sample(sx, sy, c + 1));
          }
      filter(static_cast<void*>(tile.data()), blockW, blockH, it);
      // Only the curW by curH interior is written back. The margins are dropped, so neighbouring
      // tiles write disjoint areas.
      for (int y = 0; y < it.curH; ++y)
        for (int x = 0; x < it.curW; ++x)
          for (int c = 0; c < 3; ++c)
            out.set(it.x + overlap + x, it.y + overlap + y, c + 1, at(overlap + x, overlap + y, c));
    } while (blockIterator_next(&it) != 0);
  }

  vptest::LoadedLibrary lib_;
};

}  // namespace fxtest
