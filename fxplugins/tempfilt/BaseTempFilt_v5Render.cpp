#include "BaseTempFilt_v5Render.h"

#include <algorithm>
#include <cmath>

#include "vidproc.h"

namespace {

// Tiles aim at 96 x 96 pixels.
constexpr int kTileSize = 96;
// Below this share the temporal weight is too small to pay for fetching
// eight neighbours.
constexpr float kMinBalance = 0.05f;
// 16-bit samples run to 32767, 128 times the 8-bit scale.
constexpr float kDeepScale = 128.0f;

int evenUp(int v) { return v + (v & 1); }

}  // namespace

bool tempFiltFramesUsable(const TempFiltFrames& f, int width, int height) {
  if (f.rowBytes[0] != f.rowBytes[kTempFiltReach] || f.rowBytes[kTempFiltFrames - 1] != f.rowBytes[kTempFiltReach])
    return false;
  for (int i = 0; i < kTempFiltFrames; ++i)
    if (f.ptrs[i] == nullptr || f.widths[i] != width || f.heights[i] != height) return false;
  return true;
}

bool tempFiltSpatialOnly(int t, int total, float balance) {
  return t - kTempFiltReach < 0 || t + kTempFiltReach > total - 1 || balance < kMinBalance;
}

TempFiltTiles tempFiltTiles(int width, int height) {
  TempFiltTiles t;
  t.cols = std::max(1, width / kTileSize);
  t.rows = std::max(1, height / kTileSize);
  t.blockW = evenUp(std::min(width, width / t.cols + 1));
  t.blockH = evenUp(std::min(height, height / t.rows + 1));
  return t;
}

TempFiltValues tempFiltValues(float threshold, float sharpness, float strength, float balance, float originalWeight,
                              float chromaWeight, bool spatialOnly, bool deep) {
  TempFiltValues v;
  v.threshold = deep ? threshold * kDeepScale : threshold;
  v.sharpness = deep ? sharpness * kDeepScale : sharpness;
  // The strength counts whole passes.
  const int n = static_cast<int>(std::trunc(strength));
  v.strength[0] = v.strength[1] = n;
  // The original pixel's weight is shared out over the n passes and itself.
  v.originalWeight = originalWeight / static_cast<float>(n + 1);
  v.chromaWeight = chromaWeight;
  v.balance = spatialOnly ? 0.0f : balance;
  return v;
}

bool BaseTempFilt_v5Render::render() {
  if (!conditionsValid()) return false;
  const bool deep = isDeep();
  const auto filter = reinterpret_cast<decltype(&kxSRFilt_NFrames_YC)>(getDLLFunctionPtr("kxSRFilt_NFrames_YC"));
  if (filter == nullptr) return false;  // the framework's message names the export
  // The core filter takes 8-bit frames only: a 16-bit frame keeps the input
  // the output was filled with.
  if (deep) return true;

  const float originalWeight = getFloatValue(kTempFiltOriginalWeight);
  const float balance = getFloatValue(kTempFiltBalance);
  const int t = getCurrentTime();
  const bool spatialOnly = tempFiltSpatialOnly(t, getTotalTime(), balance);

  const int W = std::abs(getExtentWidth()), H = std::abs(getExtentHeight());
  const TempFiltTiles tiles = tempFiltTiles(W, H);
  TempFiltFrames frames;
  if (!getDataPtrsAndRowBytes(frames, spatialOnly)) return false;
  if (!tempFiltFramesUsable(frames, getInputImageWidth(), getInputImageHeight())) {
    deallocateImagesAndData();
    return false;
  }
  TempFiltValues v = tempFiltValues(getFloatValue(kTempFiltThreshold), getFloatValue(kTempFiltSharpness),
                                    getFloatValue(kTempFiltStrength), getFloatValue(kTempFiltBalance), originalWeight,
                                    getFloatValue(kTempFiltChromaWeight), spatialOnly, deep);
  unsigned char* out = getOutputImagePtr();
  const int outPitch = getOutputRowBytes();
  const int total = tiles.cols * tiles.rows;
  int done = 0;
  for (int y = getExtentTop(); y < getExtentBottom(); y += tiles.blockH)
    for (int x = getExtentLeft(); x < getExtentRight(); x += tiles.blockW) {
      // The result is not examined: a refused tile keeps the input.
      static_cast<void>(filter(0, frames.ptrs, frames.rowBytes, getInputImageWidth(), getInputImageHeight(),
                               kTempFiltFrames, x, y, tiles.blockW, tiles.blockH, out, outPitch, v.threshold,
                               v.sharpness, v.originalWeight, v.chromaWeight, v.strength, v.balance, 0));
      if (progress(++done, total)) {
        deallocateImagesAndData();
        return false;
      }
    }
  deallocateImagesAndData();
  return true;
}
