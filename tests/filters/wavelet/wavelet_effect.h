// What the wavelet effect hands the tile driver: its tile grid over a frame
// and its sliders turned into the driver's arguments.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

namespace wavelettest {

// Columns max(2, W / 320), rows max(1, H / 240); tile sizes W / columns + 1
// and H / rows + 1, at most the frame, rounded up to even; no overlap.
struct TileGrid {
  int cols, rows, tileW, tileH;
  TileGrid(int W, int H) {
    cols = std::max(2, W / 320);
    rows = std::max(1, H / 240);
    tileW = std::min(W, W / cols + 1);
    tileH = std::min(H, H / rows + 1);
    tileW += tileW & 1;
    tileH += tileH & 1;
  }
  template <class Fn>
  void forEach(Fn&& fn) const {
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) fn(c * tileW, r * tileH);
  }
};

// The effect's sliders (defaults as the effect sets them up).
struct Sliders {
  float noiseThreshold = 2.0f;
  float sharpness = 1.0f;
  float maxSuppression = 0.9f;
  float hardness = 0.5f;
  float scaleThreshold[3] = {1.0f, 1.0f, 1.0f};
  float scaleSharp[3] = {0.0f, 0.0f, 0.0f};
  float channelThreshold[3] = {1.0f, 1.0f, 1.0f};
};

// The driver's arguments, single precision as the effect forms them; k is 1
// for 8-bit and 128 for 16-bit frames.
struct DriverArgs {
  float thr[12];
  float gain[12];
  float gHi[4];
  float gLo;
  DriverArgs(const Sliders& s, float k) {
    const float v = s.noiseThreshold / 16.0f * k;
    for (int sc = 0; sc < 3; ++sc)
      for (int c = 0; c < 3; ++c) thr[3 * sc + c] = s.scaleThreshold[sc] * (s.channelThreshold[c] * v) * float(1 << sc);
    thr[9] = thr[10] = thr[11] = 0.0f;
    for (float& g : gain) g = (1.000001f - s.hardness) * 6.0f;
    const float weight[3] = {0.25f, 0.5f, 1.0f};
    for (int sc = 0; sc < 3; ++sc) gHi[sc] = std::max(0.0f, ((s.sharpness + s.scaleSharp[sc]) - 1.0f) * weight[sc] + 1.0f);
    gHi[3] = 0.0f;
    gLo = 1.0f - s.maxSuppression;
  }
};

}  // namespace wavelettest
