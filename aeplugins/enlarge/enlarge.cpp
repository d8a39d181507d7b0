// "Enlarge": a layer enlarged 1.2 to 4 times by the core library's 2x video
// object, or by its deinterlacing 2x object for interlaced footage. The
// output buffer is asked for at frame set-up; one object per sequence lives
// in the sequence data and is fed the host's frames through cb_getFrame, so
// neighbouring renders reuse the frames it has computed.
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <iterator>

#include "ae_suite_handler.h"
#include "copy_msg.h"
#include "core_library.h"
#include "effect_shell.h"
#include "enlarge_settings.h"
#include "sequence_data.h"
#include "video_effect.h"
#include "vidproc.h"

namespace {

constexpr const char* kDescription =
    "Enlarge\n\nUp scaling video. Make sure:\n (1)Interpret Footage: Separate Fields=OFF,\n (2)No other filter "
    "applied in front.";

// Ids in After Effects; one higher elsewhere (paramIndex).
enum Param {
  kVideoType = 1,
  kZoom,
  kThreshold,
  kSharpness,
  kAdvanced,
  kLumaNoise,
  kTemporal,
  kColorNoise,
  kHeightAdjust,
  kGrain,
  kAdvancedEnd,
  kDeinterlace,
  kDiThreshold,
  kDiBalance,
  kDeinterlaceEnd
};

enum VideoType { kProgressive = 1, kLowerFieldFirst = 2, kUpperFieldFirst = 3 };

constexpr A_long kFixedSetting = PF_ParamFlag_CANNOT_TIME_VARY | PF_ParamFlag_CANNOT_INTERP;

constexpr ParamSpec kParams[] = {
    slider("!!! Footage Frame Rate", 0x1DF851 / 65536.0, 4, 120, 3, kFixedSetting),
    popup("!!! Video Type", "Progressive|Lower Field 1st|Upper Field 1st", 3, kProgressive,
          kFixedSetting | PF_ParamFlag_SUPERVISE, 0),
    slider("Zoom in", 2, 1.2, 4),
    slider("Threshold", 4, 0.5, 15),
    slider("Sharpness", 1.25, 1, 5),
    groupStart("ADVANCED"),
    slider("Luma Noise Reduction", 0.5, 0, 1),
    slider("Temporal Processing", 0.625, 0, 1),
    slider("Color Noise Filtering", 0, 0, 3, 0),
    slider("Height Adjustment", 1, 0.5, 2),
    slider("Add Grain", 2, 0, 10),
    groupEnd(),
    groupStart("DEINTERLACE", PF_PUI_DISABLED),
    slider("Threshold", 4, 0.5, 15, 2, 0, PF_PUI_DISABLED),
    slider("Temporal Processing", 0.625, 0, 1, 2, 0, PF_PUI_DISABLED),
    groupEnd(PF_PUI_DISABLED),
};
static_assert(std::size(kParams) + 1 == 17 && kDeinterlaceEnd + 1 == 16);

constexpr VideoEffect kVideoEffect{
    kParams,
    5,
    30.0,
    "For best result, make sure:\n *Composition and footage has same frame rate.\n\nSee User's Guide for more "
    "information",
    "Enlarge: the effect has changed Interpret Footage setting to \"Separate Fields=Off\"\n\nPlease make sure to "
    "CHANGE parameter \"!!!Video Type\" to \"lower/upper field first\" ",
    "\nEnlarge: this effect cannot be used for de-interlacing film pull down\n",
    "\nEnlarge: unknown footage",
};

bool interlaced(int32_t videoType) { return videoType == kLowerFieldFirst || videoType == kUpperFieldFirst; }

// The enlarged size of a w x h layer.
struct EnlargedSize {
  A_long width, height;
};
EnlargedSize enlargedSize(A_long w, A_long h, PF_ParamDef* params[], const PF_InData* in_data) {
  const double zoom = fixedToDouble(fixedParam(params, paramIndex(in_data, kZoom)));
  const double heightAdjust = fixedToDouble(fixedParam(params, paramIndex(in_data, kHeightAdjust)));
  return {static_cast<A_long>(std::trunc(w * zoom)), static_cast<A_long>(std::trunc(zoom * heightAdjust * h))};
}

PF_Err frameSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[]) {
  if (params == nullptr || params[0] == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  const PF_LayerDef& input = params[0]->u.ld;
  const EnlargedSize size = enlargedSize(input.width, input.height, params, in_data);
  out_data->width = size.width;
  out_data->height = size.height;
  // The origin as 16-bit arithmetic gives it, halved toward zero.
  out_data->origin.h = static_cast<A_short>(static_cast<A_short>(size.width - input.width) / 2);
  out_data->origin.v = static_cast<A_short>(static_cast<A_short>(size.height - input.height) / 2);
  return PF_Err_NONE;
}

// The "DEINTERLACE" group takes part only when a field order is chosen.
PF_Err HandleUpdateUI(PF_InData* in_data, PF_OutData*, PF_ParamDef* params[], PF_LayerDef*) {
  if (lockSequenceData(in_data) == nullptr) return noRecordStatus(in_data, kStatusNoSequenceData);
  if (params == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  AEGP_SuiteHandler suites(in_data->pica_basicP);
  const PF_ParamUtilsSuite1* utils = suites.ParamUtilsSuite1();
  const bool progressive = popupParam(params, paramIndex(in_data, kVideoType)) == kProgressive;
  for (int id = paramIndex(in_data, kDeinterlace); id <= paramIndex(in_data, kDeinterlaceEnd); ++id) {
    PF_ParamDef def = *params[id];
    def.ui_flags = progressive ? PF_PUI_DISABLED : 0;
    if (const PF_Err err = utils->PF_UpdateParamUI(in_data->effect_ref, id, &def); err != PF_Err_NONE) return err;
  }
  return PF_Err_NONE;
}

PF_Err AllocKX(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef**, PF_LayerDef*, int sampleMode) {
  SequenceData* seq = lockSequenceData(in_data);
  if (seq == nullptr) return PF_Err_NONE;
  return allocVideoObject(in_data, out_data, seq, interlaced(seq->videoType) ? "kxRezDI2XInit" : "kxRez2XInit",
                          sampleMode);
}

// The 2x object's values, derived from the sliders.
Rez2XSettings rez2XValues(PF_InData* in_data, PF_ParamDef* params[]) {
  auto value = [&](int aeId) { return fixedToFloat(fixedParam(params, paramIndex(in_data, aeId))); };
  // The whole-step sliders count toward zero.
  return rez2XSettings({value(kThreshold), value(kLumaNoise), value(kTemporal), value(kSharpness),
                        static_cast<int>(value(kColorNoise)), static_cast<int>(value(kGrain))});
}

PF_Err missing(PF_OutData* out_data) { return coreFunctionMissing(out_data, kDescription); }

PF_Err render(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output) {
  const bool deep = isDeep(output);
  SequenceData* seq = lockSequenceData(in_data);
  if (seq == nullptr) return noRecordStatus(in_data, kStatusNoSequenceData);
  bool moved = false;
  const double rate = renderFrameRate(in_data, params, seq, &moved);
  // An object made for another rate goes at once: a mark kept until the
  // object is checked would be lost by a render that stops at the gates
  // below, and the rate it came from is stored already.
  const PF_Err released = moved ? DeAllocKX(in_data, out_data, params, output) : PF_Err_NONE;

  // The output is rendered at the world's own size and row bytes, whatever
  // frame set-up asked for: a world smaller than the enlarged size is never
  // written beyond.
  static_cast<void>(copyInputToOutput(in_data, params, output));
  if (!fullResolution(in_data) || in_data->quality != PF_Quality_HI) return PF_Err_NONE;
  if (void** library = getKXDLL(in_data); library == nullptr || *library == nullptr) return missing(out_data);
  if (released != PF_Err_NONE) return released;

  if (const A_long type = popupParam(params, paramIndex(in_data, kVideoType)); type >= kProgressive &&
                                                                                type <= kUpperFieldFirst)
    seq->videoType = type;
  const bool di = interlaced(seq->videoType);
  const int32_t duration = frameDuration(in_data->time_scale, rate);
  seq->progressCount = 0;
  const Rez2XSettings v = rez2XValues(in_data, params);

  const auto rez2XParam = di ? nullptr : bindKX<decltype(&kxRez2XParam)>(in_data, "kxRez2XParam");
  const auto rezDI2XParam = di ? bindKX<decltype(&kxRezDI2XParam)>(in_data, "kxRezDI2XParam") : nullptr;
  if ((rez2XParam == nullptr && rezDI2XParam == nullptr) || bindKX(in_data, "kxObjIsValid") == nullptr)
    return missing(out_data);

  const int typeId = di ? (deep ? KX_ID_REZDI2X_16U : KX_ID_REZDI2X_8U) : (deep ? KX_ID_REZ2X_16U : KX_ID_REZ2X_8U);
  if (const PF_Err err = dropStaleVideoObject(in_data, out_data, seq, typeId, false); err != PF_Err_NONE)
    return kStatusNoCoreFunction;
  if (seq->object == 0 && AllocKX(in_data, out_data, params, output, deep ? 2 : 1) != PF_Err_NONE)
    return kStatusNoCoreFunction;
  // An object the library refused to create is never handed on.
  if (seq->object == 0) return kStatusParamFailed;

  ObjHandle* object = objectHandle(seq->object);
  int rc = 0;
  if (di) {
    const float diThreshold = fixedToFloat(fixedParam(params, paramIndex(in_data, kDiThreshold)));
    const float diBalance = fixedToFloat(fixedParam(params, paramIndex(in_data, kDiBalance)));
    rc = rezDI2XParam(object, duration, seq->videoType == kLowerFieldFirst ? 1 : 0, 2, diThreshold, 0.025f, diBalance,
                      v.threshold, v.lumaThreshold, v.temporal, v.sharp, v.sharp, v.nrLevel, v.chroma.spatial,
                      v.chroma.temporal, v.grain);
  } else {
    rc = rez2XParam(object, duration, v.threshold, v.lumaThreshold, v.temporal, v.sharp, v.sharp, v.nrLevel,
                    v.chroma.spatial, v.chroma.temporal, v.grain);
  }
  if (rc != 0) return kStatusParamFailed;

  // The two families' Proc exports share one signature.
  static_assert(std::is_same_v<decltype(&kxRezDI2XProc), decltype(&kxRez2XProc)>);
  const auto proc = bindKX<decltype(&kxRez2XProc)>(in_data, di ? "kxRezDI2XProc" : "kxRez2XProc");
  if (proc == nullptr) return missing(out_data);
  return proc(object, in_data, in_data->current_time, output->data, output->rowbytes, output->width, output->height);
}

PF_Err command(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
               void*, bool* handled) {
  if (const PF_Err err = videoEffectCommand(kVideoEffect, cmd, in_data, out_data, handled); *handled) return err;
  *handled = true;
  switch (cmd) {
    case PF_Cmd_FRAME_SETUP:
      return frameSetup(in_data, out_data, params);
    case PF_Cmd_UPDATE_PARAMS_UI:
      return HandleUpdateUI(in_data, out_data, params, output);
    default:
      *handled = false;
      return PF_Err_NONE;
  }
}

constexpr EffectDefinition kEffect{"Enlarge",
                                   "vidproc Enlarge",
                                   kDescription,
                                   PF_OutFlag_WIDE_TIME_INPUT | PF_OutFlag_SEQUENCE_DATA_NEEDS_FLATTENING |
                                       PF_OutFlag_I_EXPAND_BUFFER | PF_OutFlag_DEEP_COLOR_AWARE |
                                       PF_OutFlag_SEND_UPDATE_PARAMS_UI,
                                   AboutText::kDescription,
                                   kParams,
                                   render,
                                   command};
static_assert(kEffect.outFlags == 0x6000212);

}  // namespace

VP_AE_EFFECT(kEffect)
