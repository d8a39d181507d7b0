// The three tiled After Effects effects (artefact removal, the joint wavelet
// denoiser, line accent) computed by calling the core library's exports
// directly, tile by tile, with the tiles and values worked out here from the
// effects' own rules, on a host world that holds the copied input.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ae_effect.h"
#include "ae_effect_reference.h"
#include "support/loaded_library.h"
#include "tile_functions.h"
#include "vidproc.h"

namespace aetest {

// Suppression goes through fixed() to the quality and the early exit, subsample less one is the
// subsampling code, interlaced picks field-wise passes with taller overlaps, and best with
// highQuality choose the shift step.
struct DeblockParams {
  bool interlaced = false;
  double suppression = 0x4CCC / 65536.0;
  int subsample = 3;  // 1 4:4:4, 2 4:2:2, 3 4:1:1
  bool best = true;
  bool highQuality = true;
};

// thresholdAdj and sharpAdj are indexed by scale, channelAdj by colour channel, so each threshold
// combines thresholdAdj[scale] with channelAdj[channel].
struct WaveletParams {
  double noise = 2, sharpness = 1, maxSuppression = 0xE666 / 65536.0, hardness = 0.5;
  double thresholdAdj[3] = {1, 1, 1};  // R=4.5, 2.2, 1.0
  double sharpAdj[3] = {0, 0, 0};
  double channelAdj[3] = {1, 1, 1};  // R, G, B
};

// horSuppress and verSuppress become band weights; preview 1, 2 and 3 select modes 5, 7 and 3, and
// any other value gives mode 1.
struct LineAccentParams {
  double radius = 1.25, lineAccent = 1, sharpness = 1.25, noise = 1, horSuppress = 0, verSuppress = 0;
  double cRadius = 2, cSharpness = 1, cThreshold = 1;
  int preview = 1;
};

// The part of the output world an effect renders.
struct Region {
  int left, top, width, height;
};
inline Region wholeWorld(const PF_LayerDef& w) { return {0, 0, w.width, w.height}; }

// Rounds an odd size up by one, so 265 becomes 266 and 266 stays; even tile heights let an
// interlaced tile split into two equal fields.
inline int evenUp(int v) { return v + (v & 1); }
inline bool deepWorld(const PF_LayerDef& w) { return (w.world_flags & PF_WorldFlag_DEEP) != 0; }

class TileEffectReference {
 public:
  bool loaded() const { return lib_.loaded(); }

  // `tiles`: how many tiles are done before the walk stops (a cancel), -1
  // for all. Answers the number of tiles done.
  int deblock(const PF_LayerDef& in, PF_LayerDef& out, const DeblockParams& p, Region r, int tiles = -1) const {
    const auto dejpeg = lib_.bind<decltype(&kxDeJpeg)>("kxDeJpeg");
    const int32_t suppression = fixed(p.suppression);
    // A suppression of zero leaves the output world untouched and reports no tiles.
    if (suppression == 0) return 0;
    // The 64-bit product keeps 100 times the fixed value from overflowing; a suppression of 32768
    // gives quality 100 - 50 = 50.
    const auto quality = static_cast<unsigned char>(100 - (int64_t{100} * suppression) / 65536);
    const int subsampling = p.subsample - 1;
    const int shiftStep = !p.highQuality ? 4 : p.best ? 1 : 2;
    const int i = p.interlaced ? 1 : 0;
    // Interlaced tiles double the height and the vertical overlap. For a 720 x 480 progressive
    // region: overlapY 12, rowStep 104, 3 columns, 4 rows, block 266 x 146; interlaced: overlapY
    // 24, rowStep 208, 2 rows, block height 290.
    const int overlapY = 12 + 12 * i;
    const int rowStep = 128 + 128 * i - 2 * overlapY;
    const int cols = std::max(1, r.width / 232);
    const int rows = std::max(1, r.height / rowStep);
    const int blockW = evenUp(std::min(r.width, r.width / cols + 25));
    const int blockH = evenUp(std::min(r.height, r.height / rows + 2 * overlapY + 1));
    blockIterator it;
    // A failed iterator init renders nothing and reports zero tiles.
    if (blockIterator_init(&it, blockW, blockH, 12, overlapY, r.left, r.top, r.width, r.height) == 0) return 0;
    std::vector<unsigned char> tile(size_t(blockW) * blockH * 3);
    int done = 0;
    do {
      copyToBlock_8uC48uC3(tile.data(), 3 * blockW, blockW, blockH, static_cast<const unsigned char*>(in.data),
                           in.rowbytes, in.width, in.height, it.x, it.y);
      if (p.interlaced) {
        // Each field is filtered as its own image: it starts at row 0 or one row (3 * blockW
        // bytes) in, steps two rows and has blockH / 2 rows.
        dejpeg(0, tile.data(), 3, 6 * blockW, blockW, blockH / 2, quality, subsampling, shiftStep, 0);
        dejpeg(0, tile.data() + 3 * blockW, 3, 6 * blockW, blockW, blockH / 2, quality, subsampling, shiftStep, 0);
      } else {
        dejpeg(0, tile.data(), 3, 3 * blockW, blockW, blockH, quality, subsampling, shiftStep, 0);
      }
      // Only the curW x curH interior past the 12 and overlapY margins is written back, so the
      // overlaps are filtered but discarded.
      copyFromBlock_8uC48uC3(static_cast<unsigned char*>(out.data), out.rowbytes, it.x + 12, it.y + overlapY, it.curW,
                             it.curH, tile.data(), 3 * blockW, 12, overlapY);
      // done is incremented before the compare, so a count of 0 or less never matches and the walk
      // runs to the iterator's end.
      if (++done == tiles) break;
    } while (blockIterator_next(&it) != 0);
    return done;
  }

  int wavelet(const PF_LayerDef& in, PF_LayerDef& out, const WaveletParams& p, Region r, int tiles = -1) const {
    const auto denoise = lib_.bind<decltype(&mrwldn4scale_ARGBJointly)>("mrwldn4scale_ARGBJointly");
    const bool deep = deepWorld(out);
    const float v = static_cast<float>(fixed(p.noise)) * 9.5367431640625e-07f * (deep ? 128.0f : 1.0f);
    float thresholds[12] = {}, hardness[12], gains[4];
    // Nine of the twelve thresholds are filled; scale 1 doubles and scale 2 quadruples the scale-0
    // value, and the last three stay zero.
    for (int s = 0; s < 3; ++s)
      for (int c = 0; c < 3; ++c) {
        float t = fixedFloat(p.thresholdAdj[s]) * (fixedFloat(p.channelAdj[c]) * v);
        if (s == 1) t = t + t;
        if (s == 2) t = t * 4.0f;
        thresholds[3 * s + c] = t;
      }
    std::fill(hardness, hardness + 12, (1.000001f - fixedFloat(p.hardness)) * 6.0f);
    const float S = fixedFloat(p.sharpness);
    // Each scale takes a share of the sharpening above 1: a quarter, a half and all, so S plus
    // adjustment of 2 gives 1.25, 1.5 and 2; negatives clamp to zero.
    gains[0] = ((S + fixedFloat(p.sharpAdj[0])) - 1.0f) * 0.25f + 1.0f;
    gains[1] = ((S + fixedFloat(p.sharpAdj[1])) - 1.0f) * 0.5f + 1.0f;
    gains[2] = ((S + fixedFloat(p.sharpAdj[2])) - 1.0f) + 1.0f;
    gains[3] = 0.0f;
    for (float& g : gains) g = g < 0.0f ? 0.0f : g;
    const float suppression = 1.0f - fixedFloat(p.maxSuppression);
    // A 720 x 480 region gives 2 x 2 tiles of 362 x 242, laid edge to edge from the region's
    // corner with no overlap margins.
    const int cols = std::max(2, r.width / 320);
    const int rows = std::max(1, r.height / 240);
    const int tileW = evenUp(std::min(r.width, r.width / cols + 1));
    const int tileH = evenUp(std::min(r.height, r.height / rows + 1));
    int done = 0;
    for (int row = 0; row < rows; ++row)
      for (int col = 0; col < cols; ++col) {
        // The library reads the tile from the whole input world and writes the output world
        // directly, so no tile buffer is needed.
        denoise(deep ? 1 : 0, in.data, in.rowbytes, in.width, in.height, r.left + col * tileW, r.top + row * tileH,
                tileW, tileH, out.data, out.rowbytes, thresholds, hardness, gains, suppression, 4, 3);
        if (++done == tiles) return done;
      }
    return done;
  }

  int lineAccent(const PF_LayerDef& in, PF_LayerDef& out, const LineAccentParams& p, Region r, int tiles = -1) const {
    const auto sharpen = lib_.bind<decltype(&mrwldnRGB_1s)>("mrwldnRGB_1s");
    const bool deep = deepWorld(out);
    const float k = deep ? 16.0f : 0.0625f;
    const float R = fixedFloat(p.radius), CR = fixedFloat(p.cRadius);
    float yRadius[2] = {R, R};
    float cRadius[2] = {CR, R};
    // Both thresholds scale with their radius, luma by noise and chroma by its own threshold, then
    // by k.
    const float yThreshold = (fixedFloat(p.noise) * R) * k;
    const float cThreshold = (fixedFloat(p.cThreshold) * CR) * k;
    // Entries 0 and 4 weaken by the vertical and horizontal suppression; zero suppression leaves
    // every band at 1.
    float bands[8] = {static_cast<float>(fixed(p.verSuppress)) * (-1.0f / 65536.0f) + 1.0f, 1, 1, 1,
                      static_cast<float>(fixed(p.horSuppress)) * (-1.0f / 65536.0f) + 1.0f, 1, 1, 1};
    const int mode = p.preview == 1 ? 5 : p.preview == 2 ? 7 : p.preview == 3 ? 3 : 1;
    // A 720 x 480 region gives 6 x 4 tiles of 138 x 138, with 8-pixel overlaps on every side.
    const int cols = std::max(1, r.width / 112);
    const int rows = std::max(1, r.height / 112);
    const int blockW = evenUp(std::min(r.width, r.width / cols + 17));
    const int blockH = evenUp(std::min(r.height, r.height / rows + 17));
    blockIterator it;
    if (blockIterator_init(&it, blockW, blockH, 8, 8, r.left, r.top, r.width, r.height) == 0) return 0;
    // Sized for 16-bit samples; 8-bit worlds reuse it as bytes, filling only the first half.
    std::vector<uint16_t> tile(size_t(blockW) * blockH * 3);
    int done = 0;
    do {
      if (deep)
        copyToBlock_16uC4_16uC3(tile.data(), 3 * blockW, blockW, blockH, static_cast<const uint16_t*>(in.data),
                                in.rowbytes / 2, in.width, in.height, it.x, it.y);
      else
        copyToBlock_8uC48uC3(reinterpret_cast<unsigned char*>(tile.data()), 3 * blockW, blockW, blockH,
                             static_cast<const unsigned char*>(in.data), in.rowbytes, in.width, in.height, it.x, it.y);
      sharpen(deep ? 1 : 0, tile.data(), blockW, blockH, 8, 8, it.curW, it.curH, 0, yRadius, yThreshold,
              fixedFloat(p.sharpness), fixedFloat(p.lineAccent), 0.125f, 8, mode, cRadius, fixedFloat(p.cSharpness),
              cThreshold, 0.125f, 1.0f, 0.0f, 0, 1, bands);
      if (deep)
        copyFromBlock_16uC4_16uC3(static_cast<uint16_t*>(out.data), out.rowbytes / 2, it.x + 8, it.y + 8, it.curW,
                                  it.curH, tile.data(), 3 * blockW, 8, 8);
      else
        copyFromBlock_8uC48uC3(static_cast<unsigned char*>(out.data), out.rowbytes, it.x + 8, it.y + 8, it.curW,
                               it.curH, reinterpret_cast<const unsigned char*>(tile.data()), 3 * blockW, 8, 8);
      // The same stopping rule as deblock: a count of 0 or less never stops the walk.
      if (++done == tiles) break;
    } while (blockIterator_next(&it) != 0);
    return done;
  }

 private:
  vptest::LoadedLibrary lib_;
};

}  // namespace aetest
