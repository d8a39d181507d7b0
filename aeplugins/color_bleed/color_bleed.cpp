// "Sharpen, Fix Color Bleeding": the whole output world converted to AYCbCr
// in place, its luma sharpened and its chroma repaired by the core library,
// and converted back; the preview modes stop before the way back ("Processed
// YC") or before the repair ("Original YC") and show the YC data itself.
#include <cstdint>
#include <iterator>

#include "copy_msg.h"
#include "core_library.h"
#include "edge_settings.h"
#include "effect_shell.h"

namespace {

constexpr const char* kDescription = "Sharpen, Fix Color Bleeding\n\nEnhance edge and correct color bleeding.";
constexpr const char* kMissingFunction = "Cannot get a Nuvra Enhance function from library";

enum Param {
  kYRadius = 1,
  kCrispness,
  kSharpness,
  kBleedRadius,
  kAdvanced,
  kDetails,
  kBleedThreshold,
  kPrefilterRadius,
  kShiftX,
  kShiftY,
  kPreviewMode,
  kAdvancedEnd
};

enum Preview { kFinalRgb = 1, kProcessedYc = 2, kOriginalYc = 3 };

constexpr ParamSpec kParams[] = {
    slider("Y Radius", 1.25, 0.5, 3),
    slider("Crispness", 2, 0, 16),
    slider("Sharpness", 1.25, 1, 4),
    slider("Color Bleeding Radius", 2, 1, 4),
    groupStart("ADVANCED"),
    slider("Details", 10, 0, 10),
    slider("Color Bleeding Threshold", 1, 0, 10),
    slider("Color Prefilter Radius", 0.75, 0, 3),
    slider("Color Shift X", 0, -4, 4),
    slider("Color Shift Y", 0, -4, 4),
    popup("Preview Mode", "Final RGB|Processed YC|Original YC", 3, kFinalRgb, PF_ParamFlag_CANNOT_TIME_VARY,
          PF_PUI_STD_CONTROL_ONLY),
    groupEnd(),
};

PF_Err render(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output) {
  const int mode = isDeep(output) ? 1 : 0;
  // The core calls work on the output in place: without the input there,
  // nothing is left to work on.
  if (const PF_Err err = copyInputToOutput(in_data, params, output); err != PF_Err_NONE) return err;
  if (!fullResolution(in_data)) return PF_Err_NONE;
  if (void** library = getKXDLL(in_data); library == nullptr || *library == nullptr)
    return coreFunctionMissing(out_data, kDescription);
  const auto toYcc = bindKX<decltype(&ekARGB2AYCbCr)>(in_data, "ekARGB2AYCbCr");
  const auto toRgb = toYcc != nullptr ? bindKX<decltype(&ekAYCbCr2ARGB)>(in_data, "ekAYCbCr2ARGB") : nullptr;
  const auto edge = toRgb != nullptr ? bindKX<decltype(&ekAYCbCrEdge)>(in_data, "ekAYCbCrEdge") : nullptr;
  if (edge == nullptr) return coreFunctionMissing(out_data, kMissingFunction);

  auto value = [&](int index) { return fixedToFloat(fixedParam(params, index)); };
  const ColourBleedSettings s = colourBleedSettings(
      {value(kYRadius), value(kCrispness), value(kSharpness), value(kDetails), value(kPrefilterRadius),
       value(kBleedRadius), value(kBleedThreshold)},
      SettingsArithmetic::kEffect);
  // The shifts move whole pixels: the 16.16 values toward zero.
  const int shiftX = fixedParam(params, kShiftX) / 65536;
  const int shiftY = fixedParam(params, kShiftY) / 65536;
  const A_long preview = popupParam(params, kPreviewMode);

  void* data = output->data;
  const int rowBytes = output->rowbytes;
  const int width = output->width;
  const int height = output->height;
  static_cast<void>(toYcc(mode, data, rowBytes, width, height));
  if (const PF_Err err = in_data->inter.progress(in_data->effect_ref, 2, 10); err != PF_Err_NONE) return err;
  if (preview == kOriginalYc) return PF_Err_NONE;
  static_cast<void>(edge(mode, data, rowBytes, width, height, s.sharp, s.details, s.radius, s.radius, s.crisp,
                         s.prefilter, s.prefilter, shiftX, shiftY, s.bleedRadius, s.bleedRadius, s.bleedThreshold, 1));
  if (const PF_Err err = in_data->inter.progress(in_data->effect_ref, 8, 10); err != PF_Err_NONE) return err;
  if (preview == kFinalRgb) static_cast<void>(toRgb(mode, data, rowBytes, width, height));
  return PF_Err_NONE;
}

constexpr EffectDefinition kEffect{"Sharpen, Fix Color Bleeding",
                                   "vidproc Sharpen, Fix Color Bleeding",
                                   kDescription,
                                   PF_OutFlag_DEEP_COLOR_AWARE | PF_OutFlag_USE_OUTPUT_EXTENT,
                                   AboutText::kDescription,
                                   kParams,
                                   render};
static_assert(std::size(kParams) + 1 == 13);

}  // namespace

VP_AE_EFFECT(kEffect)
