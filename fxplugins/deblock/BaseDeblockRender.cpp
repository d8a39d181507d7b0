#include "BaseDeblockRender.h"

#include "deblock_settings.h"
#include "tiled_algorithm.h"

bool BaseDeblockRender::render() {
  if (!conditionsValid()) return false;
  const bool is16 = isDeep();
  const bool bestQuality = getBoolValue(kDeblockBestQuality);
  const float suppression = getFloatValue(kDeblockSuppression);
  // The popup's entry, as the host hands out a float, toward zero.
  const int subsample = static_cast<int>(getFloatValue(kDeblockSubsample));
  const auto deJpeg = bind<decltype(&kxDeJpeg)>("kxDeJpeg", "Cannot get lib function kxDeJpeg");
  if (deJpeg == nullptr) return false;

  // Field images come one at a time: each is tiled as a frame of its own.
  const TileSpec spec =
      deblockTiles(getExtentLeft(), getExtentTop(), getExtentWidth(), getExtentHeight(), false);
  unsigned char* tile = allocatePtrData(spec.tileBytes(is16));
  if (tile == nullptr) return false;
  // Nothing to suppress: the output keeps the input, no tile is walked.
  if (!(suppression / 100.0f > 0.0f)) {
    releasePtrData();
    return true;
  }
  const unsigned char quality = dejpegQualityFromPercent(suppression);
  const int subsampling = dejpegSubsampling(subsample);
  // Below high quality the framework stopped the render before this point:
  // never a draft's step.
  const int shiftStep = dejpegShiftStep(bestQuality, false);
  const WalkResult r = walkTiles(
      spec, inputFrame(*this), outputFrame(*this), tile,
      [&](const TileStep& t) {
        static_cast<void>(deJpeg(is16 ? 1 : 0, t.tiles[0], 3, spec.rowSamples(), spec.blockW, spec.blockH, quality,
                                 subsampling, shiftStep, 0));
      },
      hostProgress(*this));
  return endTileWalk(*this, r);
}
