/*
 * Reads the sliders into the line-accent values. It then walks overlapping tiles of the extent
 * through one tile buffer, sharpening each tile in place with the wavelet export. The walk's
 * outcome is left to endTileWalk.
 */
#include "BaseSharpenYUVRender.h"

#include "line_accent_settings.h"
#include "tiled_algorithm.h"

bool BaseSharpenYUVRender::render() {
  if (!conditionsValid()) return false;
  const bool is16 = isDeep();
  // A missing export ends the render as failed before any buffer is allocated.
  const auto sharpen = bind<decltype(&mrwldnRGB_1s)>("mrwldnRGB_1s");
  if (sharpen == nullptr) return false;
  // Required with the sharpener, though this filter never calls it.
  if (bind<decltype(&ekAYCbCrEdge)>("ekAYCbCrEdge") == nullptr) return false;

  LineAccentControls c{};
  c.radius = getFloatValue(kSharpenYUVRadius);
  c.lineAccent = getFloatValue(kSharpenYUVLineAccent);
  c.sharpness = getFloatValue(kSharpenYUVSharpness);
  c.noiseThreshold = getFloatValue(kSharpenYUVNoiseThreshold);
  c.horSuppress = getFloatValue(kSharpenYUVHorLineSuppress);
  c.verSuppress = getFloatValue(kSharpenYUVVerLineSuppress);
  c.cRadius = getFloatValue(kSharpenYUVCRadius);
  c.cSharpness = getFloatValue(kSharpenYUVCSharpness);
  c.cThreshold = getFloatValue(kSharpenYUVCThreshold);
  // For example, "Processed YC", entry 1 of the popup, is handed on as 2.
  c.preview = getIntValue(kSharpenYUVPreviewMode) + 1;  // the choices counted from 1
  LineAccentSettings s = lineAccentSettings(c, is16);

  const TileSpec spec = lineAccentTiles(getExtentLeft(), getExtentTop(), getExtentWidth(), getExtentHeight());
  // Sized for 16-bit samples whatever the depth.
  unsigned char* tile = allocatePtrData(spec.tileBytes(true));
  if (tile == nullptr) return false;
  const WalkResult r = walkTiles(
      spec, inputFrame(*this), outputFrame(*this), tile,
      [&](const TileStep& t) {
        // The sharpener's result is discarded, so the walk goes on after a refused tile.
        static_cast<void>(sharpenLineAccentTile(sharpen, is16, t.tiles[0], spec.blockW, spec.blockH, t.at, s));
      },
      hostProgress(*this));
  return endTileWalk(*this, r);
}
