// "Sharpen, Fix Color Bleeding": the whole output world converted to AYCbCr
// in place, its luma sharpened and its chroma repaired by the core library,
// and converted back; the preview modes stop before the way back ("Processed
// YC") or before the repair ("Original YC") and show the YC data itself.
#include <cstdint>
#include <iterator>

#include "core_library.h"
#include "effect_shell.h"
#include "copy_msg.h"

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

using ColourFn = int (*)(int mode, void* data, int rowBytes, int width, int height);
using YccEdgeFn = int (*)(int is16, void* data, int rowBytes, int width, int height, double sharp, double details,
                          double radiusX, double radiusY, double crisp, double prefilterX, double prefilterY,
                          int shiftX, int shiftY, double bleedRadiusX, double bleedRadiusY, double bleedThreshold,
                          int lastFlag);

PF_Err render(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output) {
  const int mode = isDeep(output) ? 1 : 0;
  const PF_Err copied = copyInputToOutput(in_data, params, output);
  if (!fullResolution(in_data)) return copied;
  if (void** library = getKXDLL(in_data); library == nullptr || *library == nullptr) {
    copyMsg(out_data->return_msg, kDescription);
    return kStatusNoCoreFunction;
  }
  const ColourFn toYcc = bindKX<ColourFn>(in_data, "ekARGB2AYCbCr");
  const ColourFn toRgb = toYcc != nullptr ? bindKX<ColourFn>(in_data, "ekAYCbCr2ARGB") : nullptr;
  const YccEdgeFn edge = toRgb != nullptr ? bindKX<YccEdgeFn>(in_data, "ekAYCbCrEdge") : nullptr;
  if (edge == nullptr) {
    copyMsg(out_data->return_msg, kMissingFunction);
    return kStatusNoCoreFunction;
  }

  const float r = fixedToFloat(fixedParam(params, kYRadius));
  const float perRadius = 1.0f / r;
  const float sharp = (fixedToFloat(fixedParam(params, kSharpness)) - 1.0f) * perRadius + 1.0f;
  const int wholeDetails = fixedParam(params, kDetails) / 65536;
  const float details = perRadius * ((10.001f - static_cast<float>(wholeDetails)) * 0.01f);
  const float crisp = fixedToFloat(fixedParam(params, kCrispness)) * perRadius;
  const float prefilter = fixedToFloat(fixedParam(params, kPrefilterRadius));
  const int shiftX = fixedParam(params, kShiftX) / 65536;
  const int shiftY = fixedParam(params, kShiftY) / 65536;
  const float bleedRadius = fixedToFloat(fixedParam(params, kBleedRadius));
  const float bleedThreshold =
      (1.0f / bleedRadius) * (static_cast<float>(fixedParam(params, kBleedThreshold)) * 3.90625e-7f);
  const A_long preview = popupParam(params, kPreviewMode);

  void* data = output->data;
  const int rowBytes = output->rowbytes;
  const int width = output->width;
  const int height = output->height;
  static_cast<void>(toYcc(mode, data, rowBytes, width, height));
  if (const PF_Err err = in_data->inter.progress(in_data->effect_ref, 2, 10); err != PF_Err_NONE) return err;
  if (preview == kOriginalYc) return PF_Err_NONE;
  static_cast<void>(edge(mode, data, rowBytes, width, height, sharp, details, r, r, crisp, prefilter, prefilter, shiftX,
                         shiftY, bleedRadius, bleedRadius, bleedThreshold, 1));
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
