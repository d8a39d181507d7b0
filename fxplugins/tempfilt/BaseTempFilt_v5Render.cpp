#include "BaseTempFilt_v5Render.h"

#include <cstdlib>

#include "tiled_algorithm.h"

bool BaseTempFilt_v5Render::render() {
  if (!conditionsValid()) return false;
  const bool deep = isDeep();
  const auto filter = bind<decltype(&kxSRFilt_NFrames_YC)>("kxSRFilt_NFrames_YC");
  if (filter == nullptr) return false;  // the framework's message names the export
  // The core filter takes 8-bit frames only: a 16-bit frame keeps the input
  // the output was filled with.
  if (deep) return true;

  const float originalWeight = getFloatValue(kTempFiltOriginalWeight);
  const float balance = getFloatValue(kTempFiltBalance);
  const int t = getCurrentTime();
  const bool spatialOnly =
      denoiseEnhanceSpatialOnly(t, getTimeStep(), getTotalTime(), balanceBelowTemporalMinimum(balance));

  const int W = std::abs(getExtentWidth()), H = std::abs(getExtentHeight());
  const DenoiseEnhanceTiles tiles = denoiseEnhanceTiles(W, H);
  TempFiltFrames frames;
  if (!getDataPtrsAndRowBytes(frames, spatialOnly)) return false;
  // Every neighbour must be the rendered frame's size and the outer ones its
  // pitch; anything else refuses the render without a message.
  if (!nineFramesFit(frames.shapes)) {
    deallocateImagesAndData();
    return false;
  }
  DenoiseEnhanceParams p;
  p.threshold = getFloatValue(kTempFiltThreshold);
  p.sharpness = getFloatValue(kTempFiltSharpness);
  p.strength = getFloatValue(kTempFiltStrength);
  p.balance = getFloatValue(kTempFiltBalance);
  p.pixelWeight = originalWeight;
  p.chromaWeight = getFloatValue(kTempFiltChromaWeight);
  p.deep = deep;
  DenoiseEnhanceValues v = denoiseEnhanceValues(p, spatialOnly);
  unsigned char* out = getOutputImagePtr();
  const int outPitch = getOutputRowBytes();
  // Tiles from the extent's corner while they start inside it; the core
  // filter clips those that reach past the frame. Progress counts against
  // the rule's cols x rows.
  GridSpec grid = gridCovering(getExtentLeft(), getExtentTop(), getExtentRight() - getExtentLeft(),
                               getExtentBottom() - getExtentTop(), tiles.blockW, tiles.blockH);
  grid.progressTotal = tiles.cols * tiles.rows;
  // The result is not examined: a refused tile keeps the input.
  const WalkResult r = walkGrid(
      grid,
      [&](const GridTile& t) {
        static_cast<void>(filter(v.mode, frames.ptrs, frames.rowBytes, getInputImageWidth(), getInputImageHeight(),
                                 kNineFrames, t.x, t.y, t.width, t.height, out, outPitch, v.threshold, v.sharpness,
                                 v.pixelWeight, v.chromaWeight, v.strength, v.balance, 0));
      },
      hostProgress(*this));
  deallocateImagesAndData();
  return r.end != WalkEnd::kStopped;
}
