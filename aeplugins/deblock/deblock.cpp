// "Remove compression artifacts": the blocks and fringes of block-based
// compression removed by the core library's kxDeJpeg, which averages shifted
// JPEG re-encodings, run tile by overlapping tile over the output's extent;
// interlaced footage is cleaned field by field. Works on 8-bit worlds only
// and keeps nothing between renders.
#include <cstdint>
#include <iterator>

#include "core_library.h"
#include "deblock_settings.h"
#include "tiled_render.h"
#include "effect_shell.h"

namespace {

constexpr const char* kDescription =
    "Remove compression artifacts\n\nRemove blocks and frings caused by block-based video compression.";
constexpr const char* kMissingFunction = "Cannot get lib function kxDeJpeg";

enum Param { kVideoType = 1, kSuppression, kAdvanced, kSubsample, kProcessingMode, kAdvancedEnd };

constexpr ParamSpec percentSlider(ParamSpec p) {
  p.displayFlags = 1;  // shown as a percentage
  return p;
}

// Stored projects know the mode check box by its flags 5: bit 0 with "cannot
// interpolate".
constexpr A_long kModeFlags = 1 | PF_ParamFlag_CANNOT_INTERP;

constexpr ParamSpec kParams[] = {
    checkbox("!!! Video type", "Interlaced", false, PF_ParamFlag_CANNOT_INTERP),
    percentSlider(slider("Suppression", 0x4CCC / 65536.0, 0, 1, 1)),
    groupStart("ADVANCED"),
    popup("YCbCr Subsample", "4:4:4|4:2:2|4:1:1", 3, 3, 0, 0),
    checkbox("Processing mode", "slow/best quality", true, kModeFlags),
    groupEnd(),
};

PF_Err render(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output) {
  const bool best = checkboxParam(params, kProcessingMode);
  const bool fields = checkboxParam(params, kVideoType);
  const PF_Fixed suppression = fixedParam(params, kSuppression);
  const A_long subsample = popupParam(params, kSubsample);
  const PF_Err copied = copyInputToOutput(in_data, params, output);
  if (!fullResolution(in_data)) return copied;
  // Global data whose library did not open at set-up reaches the lookup and
  // fails there, with the lookup's own text.
  if (in_data->global_data == nullptr) return coreFunctionMissing(out_data, kDescription);
  const auto deJpeg = bindKX<decltype(&kxDeJpeg)>(in_data, "kxDeJpeg");
  if (deJpeg == nullptr)
    return coreFunctionMissing(out_data, kMissingFunction);
  // The filter takes 8-bit tiles; a deep world, which this effect never asks
  // for, keeps the copy.
  if (isDeep(output)) return copied;

  const Extent e = outputExtent(*output);
  if (suppression == 0 || e.width < 1 || e.height < 1) return copied;
  const TileSpec spec = deblockTiles(e.left, e.top, e.width, e.height, fields);
  const uint8_t quality = dejpegQualityFromFixed(suppression);
  const int subsampling = dejpegSubsampling(subsample - 1);
  const int shiftStep = dejpegShiftStep(best, in_data->quality != PF_Quality_HI);

  HostTileBuffer tile(in_data, spec.tileBytes(false));
  if (tile.buffer() == nullptr) return PF_Err_OUT_OF_MEMORY;
  const auto clean = [&](const TileStep& t) {
    auto* rgb = static_cast<unsigned char*>(t.tiles[0]);
    const int w = t.spec.blockW, h = t.spec.blockH;
    if (!fields) {
      static_cast<void>(deJpeg(0, rgb, 3, 3 * w, w, h, quality, subsampling, shiftStep, 0));
      return;
    }
    // Each field on its own: every other row, starting at row 0 and row 1.
    static_cast<void>(deJpeg(0, rgb, 3, 6 * w, w, h / 2, quality, subsampling, shiftStep, 0));
    static_cast<void>(deJpeg(0, rgb + 3 * w, 3, 6 * w, w, h / 2, quality, subsampling, shiftStep, 0));
  };
  const WalkResult r =
      walkTiles(spec, frameView(params[0]->u.ld), frameView(*output), tile.buffer(), clean, hostProgress(in_data));
  switch (r.end) {
    case WalkEnd::kStopped:
      return r.status;
    case WalkEnd::kFinished:
      return PF_Err_NONE;
    default:
      return copied;  // no tile to walk, or frames the walk cannot take: the copy stays
  }
}

constexpr EffectDefinition kEffect{"Remove compression artifacts",
                                   "vidproc Remove compression artifacts",
                                   kDescription,
                                   PF_OutFlag_PIX_INDEPENDENT | PF_OutFlag_USE_OUTPUT_EXTENT,
                                   AboutText::kNameAndVersion,
                                   kParams,
                                   render};
static_assert(std::size(kParams) + 1 == 7);

}  // namespace

VP_AE_EFFECT(kEffect)
