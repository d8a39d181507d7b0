// "Deinterlace*": interlaced video made into whole frames by the core
// library's deinterlacing video object, which rebuilds each frame from five
// neighbouring ones. The output has the input's size; one object per
// sequence lives in the sequence data and is told the footage's frame
// duration, so a render at every field time doubles the frame rate.
#include <cstdint>
#include <iterator>

#include "copy_msg.h"
#include "core_library.h"
#include "effect_shell.h"
#include "sequence_data.h"
#include "video_effect.h"
#include "vidproc.h"

namespace {

constexpr const char* kDescription = "Deinterlace*\n\nDeinterlace video and optionally double frame rate";

// Ids in After Effects; one higher elsewhere (paramIndex).
enum Param { kFieldOrder = 1, kThreshold, kAdvanced, kMotionCandidates, kBalance, kAdvancedEnd };

constexpr A_long kFixedSetting = PF_ParamFlag_CANNOT_TIME_VARY | PF_ParamFlag_CANNOT_INTERP;

constexpr ParamSpec kParams[] = {
    slider("!!! Footage Frame Rate", 0x1DF851 / 65536.0, 8, 120, 3, kFixedSetting),
    checkbox("!!! Field Order", "Lower field first", true, kFixedSetting),
    slider("Threshold", 5, 0.5, 15),
    groupStart("ADVANCED"),
    slider("Motion Candidates", 3, 1, 4, 0),
    slider("Spatial-Temporal Balance", 0xA666 / 65536.0, 0, 1),
    groupEnd(),
};
static_assert(std::size(kParams) + 1 == 8 && kAdvancedEnd + 1 == 7);

constexpr VideoEffect kVideoEffect{
    kParams,
    2,
    29.97,
    "To use this effect properly, make sure:\n *Separate Fields=Off,\n *Enter the correct footage frame rate in the "
    "effect.\n\nSee Users Guide for more information",
    "Nuvra DeInterlace/FPS2x: To achieve best result, the effect has changed Interpret Footage setting to:\n    "
    "*Separate Fields=Off\n    *Remove Pulldown=Off",
    "\nNuvra DeInterlace/FPS2x: this effect cannot be used for de-interlacing film pull down\n",
    "\nNuvra DeInterlace/FPS2x: unknown footage",
};

PF_Err missing(PF_OutData* out_data, PF_Err status) {
  copyMsg(out_data->return_msg, kDescription);
  return status;
}

PF_Err render(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output) {
  const bool deep = isDeep(output);
  static_cast<void>(copyInputToOutput(in_data, params, output));
  if (!fullResolution(in_data) || in_data->quality != PF_Quality_HI) return PF_Err_NONE;
  if (in_data->global_data == nullptr || in_data->sequence_data == nullptr)
    return missing(out_data, kStatusSequenceFailed);
  SequenceData* seq = lockSequenceData(in_data);
  if (seq == nullptr) return missing(out_data, kStatusSequenceFailed);
  // Outside After Effects a moved rate is stored, but the object keeps the
  // duration it was made with; Param tells it the new one.
  bool moved = false;
  const double rate = renderFrameRate(in_data, params, seq, &moved);

  if (bindKX(in_data, "kxObjIsValid") == nullptr) return missing(out_data, kStatusNoCoreFunction);
  const int typeId = deep ? KX_ID_DEINTERLACE_16U : KX_ID_DEINTERLACE_8U;
  if (dropStaleVideoObject(in_data, out_data, seq, typeId, false) != PF_Err_NONE) return kStatusNoCoreFunction;
  if (seq->object == 0 && allocVideoObject(in_data, out_data, seq, "kxDeInterlaceInit", deep ? 2 : 1) != PF_Err_NONE)
    return kStatusNoCoreFunction;
  // An object the library refused to create is never handed on.
  if (seq->object == 0) return kStatusParamFailed;

  const auto proc = bindKX<decltype(&kxDeInterlaceProc)>(in_data, "kxDeInterlaceProc");
  const auto param = proc != nullptr ? bindKX<decltype(&kxDeInterlaceParam)>(in_data, "kxDeInterlaceParam") : nullptr;
  if (param == nullptr) return missing(out_data, kStatusNoCoreFunction);

  ObjHandle* object = objectHandle(seq->object);
  const int lowerFirst = checkboxParam(params, paramIndex(in_data, kFieldOrder)) ? 1 : 0;
  const int candidates = static_cast<int>(fixedToFloat(fixedParam(params, paramIndex(in_data, kMotionCandidates))));
  const float threshold = fixedToFloat(fixedParam(params, paramIndex(in_data, kThreshold)));
  const float balance = fixedToFloat(fixedParam(params, paramIndex(in_data, kBalance)));
  if (param(object, lowerFirst, candidates, threshold, 0.025f, balance, frameDuration(in_data->time_scale, rate)) != 0)
    return kStatusParamFailed;
  seq->progressCount = 0;
  return proc(object, in_data, in_data->current_time, output->data, output->rowbytes, output->width, output->height);
}

PF_Err command(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef**, PF_LayerDef*, void*,
               bool* handled) {
  return videoEffectCommand(kVideoEffect, cmd, in_data, out_data, handled);
}

constexpr EffectDefinition kEffect{"Deinterlace*",
                                   "vidproc Deinterlace",
                                   kDescription,
                                   PF_OutFlag_WIDE_TIME_INPUT | PF_OutFlag_SEQUENCE_DATA_NEEDS_FLATTENING |
                                       PF_OutFlag_DEEP_COLOR_AWARE,
                                   AboutText::kDescription,
                                   kParams,
                                   render,
                                   command};
static_assert(kEffect.outFlags == 0x2000012);

}  // namespace

VP_AE_EFFECT(kEffect)
