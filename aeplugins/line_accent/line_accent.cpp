// "Revuvad, Edad Evezav": luma and chroma sharpened separately, lines
// accentuated and horizontal or vertical line structure suppressed by the
// core library's single-scale wavelet sharpener mrwldnRGB_1s, run tile by
// overlapping tile over the output's extent. The preview modes show the YC
// data, processed or not. Works at every quality, on 8-bit and deep worlds,
// on whole frames; keeps nothing between renders.
#include <iterator>

#include "core_library.h"
#include "tiled_render.h"
#include "effect_shell.h"
#include "line_accent_settings.h"

namespace {

constexpr const char* kDescription =
    "Revuvad, Edad Evezav\n\nSharpen video, accentuate lines, and suppress jagged edges";

enum Param {
  kRadius = 1,
  kLineAccent,
  kSharpness,
  kNoiseThreshold,
  kAdvanced,
  kHorSuppress,
  kVerSuppress,
  kCRadius,
  kCSharpness,
  kCThreshold,
  kPreviewMode,
  kAdvancedEnd
};

constexpr ParamSpec kParams[] = {
    slider("Radius", 1.25, 0.5, 4),
    slider("Line Accent", 1, 0, 1, 1),
    slider("Sharpness", 1.25, 0.5, 8),
    slider("Noise Threshold", 1, 0, 20),
    groupStart("ADVANCED"),
    slider("Hor. Line Suppress", 0, 0, 1, 1),
    slider("Ver. Line Suppress", 0, 0, 1, 1),
    slider("C Radius", 2, 1, 4),
    slider("C Sharpness", 1, 0.5, 8),
    slider("C Threshold", 1, 0, 20),
    popup("Preview Mode", "Final RGB|Processed YC|Original YC", 3, static_cast<int>(LineAccentPreview::kFinalRgb), 0,
          0),
    groupEnd(),
};

LineAccentControls controls(PF_ParamDef* params[]) {
  const auto value = [&](int index) { return fixedToFloat(fixedParam(params, index)); };
  return {value(kRadius),      value(kLineAccent),  value(kSharpness),   value(kNoiseThreshold),
          value(kHorSuppress), value(kVerSuppress), value(kCRadius),     value(kCSharpness),
          value(kCThreshold),  static_cast<int>(popupParam(params, kPreviewMode))};
}

PF_Err render(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output) {
  const bool deep = isDeep(output);
  static_cast<void>(copyInputToOutput(in_data, params, output));
  if (!fullResolution(in_data)) return PF_Err_NONE;
  const auto sharpen = bindKX<decltype(&mrwldnRGB_1s)>(in_data, "mrwldnRGB_1s");
  // The edge sharpener is not called, but a library without it is not one
  // this effect runs on.
  if (sharpen == nullptr || bindKX<decltype(&ekAYCbCrEdge)>(in_data, "ekAYCbCrEdge") == nullptr)
    return coreFunctionMissing(out_data, kDescription);
  LineAccentSettings settings = lineAccentSettings(controls(params), deep);

  const Extent e = outputExtent(*output);
  if (e.width < 1 || e.height < 1) return PF_Err_NONE;
  const TileSpec spec = lineAccentTiles(e.left, e.top, e.width, e.height);
  HostTileBuffer tile(in_data, spec.tileBytes(deep));
  if (tile.buffer() == nullptr) return PF_Err_OUT_OF_MEMORY;
  const auto sharpenTile = [&](const TileStep& t) {
    static_cast<void>(sharpenLineAccentTile(sharpen, deep, t.tiles[0], t.spec.blockW, t.spec.blockH, t.at, settings));
  };
  const WalkResult r =
      walkTiles(spec, frameView(params[0]->u.ld), frameView(*output), tile.buffer(), sharpenTile, hostProgress(in_data));
  return r.end == WalkEnd::kStopped ? r.status : PF_Err_NONE;
}

constexpr EffectDefinition kEffect{"Revuvad, Edad Evezav",
                                   "vidproc Revuvad, Edad Evezav",
                                   kDescription,
                                   PF_OutFlag_DEEP_COLOR_AWARE | PF_OutFlag_USE_OUTPUT_EXTENT,
                                   AboutText::kDescription,
                                   kParams,
                                   render};
static_assert(std::size(kParams) + 1 == 13);

}  // namespace

VP_AE_EFFECT(kEffect)
