// "Sharpen Edges (RGB)": the core library's edge sharpener run on the red,
// green and blue samples of the output world in turn, green and blue with
// their own adjustments of crispness and sharpness. Works at every quality
// and on 8-bit and deep worlds; keeps nothing between renders.
#include <algorithm>
#include <cstdint>

#include "copy_msg.h"
#include "core_library.h"
#include "edge_settings.h"
#include "effect_shell.h"

namespace {

// Also the text put into return_msg when ekEdgeC1 cannot be bound.
constexpr const char* kDescription = "Sharpen Edges (RGB)\n\nAdvanced edges sharpening without overshooting, in RGB.";

// Indices into params start at 1 because 0 is the input layer; kAdvanced and kAdvancedEnd are the
// group start and end entries of kParams.
enum Param {
  kRadius = 1,
  kCrispness,
  kSharpness,
  kAdvanced,
  kDetails,
  kGreenCrispAdj,
  kGreenSharpAdj,
  kBlueCrispAdj,
  kBlueSharpAdj,
  kAdvancedEnd
};

// One entry per Param, in order; the static_assert below ties its length plus the input layer to
// 11.
constexpr ParamSpec kParams[] = {
    slider("Radius", 1.25, 0.5, 3),
    slider("Crispness", 2, 0.5, 16),
    slider("Sharpness", 1.25, 1, 4),
    groupStart("ADVANCED"),
    slider("Details", 10, 0, 10),
    slider("G ch. Crispness Adj.", 1, 0.25, 4),
    slider("G ch. Sharpness Adj.", 1, 0.25, 4),
    slider("B ch. Crispness Adj.", 1, 0.25, 4),
    slider("B ch. Sharpness Adj.", 1, 0.25, 4),
    groupEnd(),
};

PF_Err render(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output) {
  const bool deep = isDeep(output);
  // The output starts as a copy of the input, so every early return below leaves the frame
  // unchanged.
  if (const PF_Err err = copyInputToOutput(in_data, params, output); err != PF_Err_NONE) return err;
  if (!fullResolution(in_data)) return PF_Err_NONE;
  const auto ekEdgeC1 = bindKX<decltype(&::ekEdgeC1)>(in_data, "ekEdgeC1");
  if (ekEdgeC1 == nullptr) return coreFunctionMissing(out_data, kDescription);
  // Zero crispness, tested on the raw fixed value, means no sharpening; the export is checked
  // first, so a missing one is reported even then.
  if (fixedParam(params, kCrispness) == 0) return PF_Err_NONE;

  auto value = [&](int index) { return fixedToFloat(fixedParam(params, index)); };
  const RGBEdgeSettings s = rgbEdgeSettings(
      {value(kRadius), value(kCrispness), value(kSharpness), value(kDetails), value(kGreenCrispAdj),
       value(kGreenSharpAdj), value(kBlueCrispAdj), value(kBlueSharpAdj)},
      SettingsArithmetic::kEffect);

  // The input's size, kept within the output world.
  const PF_LayerDef& input = params[0]->u.ld;
  // Clipped to both worlds, so the sharpener never reaches past the rows or columns of either.
  const int width = std::min(input.width, output->width);
  const int height = std::min(input.height, output->height);
  const int sampleBytes = deep ? 2 : 1;
  for (int c = 0; c < 3; ++c) {
    // Progress 0, 1 and 2 of 3 before each channel; a non-zero answer stops here and leaves the
    // channels already done sharpened.
    if (const PF_Err err = in_data->inter.progress(in_data->effect_ref, c, 3); err != PF_Err_NONE) return err;
    // Pixels hold four samples with alpha first, so (c+1)*sampleBytes reaches red, green, then
    // blue, and 4 steps from pixel to pixel; e.g. deep blue starts 6 bytes in. The one radius
    // serves both directions.
    static_cast<void>(ekEdgeC1(deep ? 1 : 0, static_cast<uint8_t*>(output->data) + (c + 1) * sampleBytes, 4,
                               output->rowbytes, width, height, s.channels[c].sharp, s.details, s.radius, s.radius,
                               s.channels[c].crisp));
  }
  // The final report, whose status is the render's answer.
  return in_data->inter.progress(in_data->effect_ref, 3, 3);
}

constexpr EffectDefinition kEffect{"Sharpen Edges (RGB)",
                                   "vidproc Sharpen Edges (RGB)",
                                   kDescription,
                                   PF_OutFlag_DEEP_COLOR_AWARE | PF_OutFlag_USE_OUTPUT_EXTENT,
                                   AboutText::kDescription,
                                   kParams,
                                   render};
static_assert(std::size(kParams) + 1 == 11);

}  // namespace

VP_AE_EFFECT(kEffect)
