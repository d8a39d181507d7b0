/*
 * The command handling shared by the video-object effects, and their render helpers.
 * videoEffectCommand takes parameter set-up and the four sequence commands, and marks every other
 * command unhandled so the shared dispatch runs. Set-up rebuilds the SequenceData record and
 * classifies the footage, re-set-up repairs a record loaded from a project, and flatten and
 * set-down free the core object. At render time, renderFrameRate, frameDuration, allocVideoObject
 * and dropStaleVideoObject keep the core object in step with the record's rate and token.
 */
#include "video_effect.h"

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <limits>

#include "ae_suite_handler.h"
#include "copy_msg.h"
#include "core_library.h"
#include "footage_info.h"
#include "frame_callbacks.h"
#include "vidproc.h"

namespace {

// Any rate below 0.1 frames per second, or one that is not finite, falls back to 30 when a frame
// duration is computed.
constexpr double kMinFrameRate = 0.1;
constexpr double kFallbackFrameRate = 30.0;
// Above any footage; a stored rate beyond it is damage, not a rate.
constexpr double kMaxStoredFrameRate = 1000.0;

PF_Err sequenceSetup(const VideoEffect& effect, PF_InData* in_data, PF_OutData* out_data) {
  // An earlier record is freed and disposed of first, so re-running set-up never leaks a handle or
  // a core object.
  if (in_data->sequence_data != nullptr) {
    // A record the host still passes may hold a live object: free it first
    // (a handle that holds no record of ours holds no object either).
    static_cast<void>(DeAllocKX(in_data, out_data, nullptr, nullptr));
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    suites.HandleSuite1()->host_dispose_handle(in_data->sequence_data);
    in_data->sequence_data = nullptr;
    out_data->sequence_data = nullptr;
  }
  if (const PF_Err err = newSequenceData(in_data, out_data, effect.progressMax, 0, effect.frameRate);
      err != PF_Err_NONE)
    return err;
  // Outside After Effects the record keeps the effect's default rate and video type 0, and set-up
  // succeeds with a hint.
  if (!inAfterEffects(in_data)) {
    copyMsg(out_data->return_msg, effect.otherHostHint);
    return PF_Err_NONE;
  }
  SequenceData* seq = lockSequenceData(in_data);
  // A record that cannot be locked right after creation is reported as out of memory.
  if (seq == nullptr) return PF_Err_OUT_OF_MEMORY;
  AEGP_SuiteHandler suites(in_data->pica_basicP);
  long kind = kFootageUnknown;
  double compRate = 0.0, footageRate = 0.0;
  // This call can throw an int status; videoEffectCommand catches it.
  AE_checkCompFootageInfo(in_data, &suites, &kind, &compRate, &footageRate);
  // Footage with no native rate leaves footageRate at 0.0. That rate is stored, and frameDuration
  // later falls back to 30 for it.
  seq->frameRate = footageRate;
  switch (kind) {
    case kFootageProgressive:
    case kFootageComposition:
      seq->videoType = static_cast<int32_t>(kind);
      break;
    case kFootageLowerFirst:
    case kFootageUpperFirst:
      seq->videoType = static_cast<int32_t>(kind);
      // Whether the host took the new interpretation changes nothing here.
      static_cast<void>(AE_changeFootageType(in_data, &suites, 1));
      copyMsg(out_data->return_msg, effect.interlacedNote);
      break;
    case kFootagePulldown:
      seq->videoType = static_cast<int32_t>(kind);
      copyMsg(out_data->return_msg, effect.pulldownMessage);
      // Pulldown footage keeps its kind in the record, but set-up answers the pulldown status and
      // skips the UI refresh.
      return kStatusPulldown;
    default:
      copyMsg(out_data->return_msg, effect.unknownMessage);
      // For unknown footage the video type stays 0 from creation.
      return kStatusUnknownFootage;
  }
  out_data->out_flags |= PF_OutFlag_REFRESH_UI;
  seq->object = 0;
  return PF_Err_NONE;
}

// The record comes back from a project file: the object token (meaningless
// now) is emptied, and what later arithmetic uses is made sane. A handle of
// another size stays refused: every later command answers 512 and set-down
// disposes of it.
PF_Err sequenceResetup(const VideoEffect& effect, PF_InData* in_data, PF_OutData* out_data) noexcept {
  try {
    PF_Handle h = in_data->sequence_data;
    SequenceData* seq = lockSequenceData(in_data);
    if (seq == nullptr) return kStatusSequenceFailed;
    seq->object = 0;
    seq->progressCount = 0;
    // A NaN, negative or above-1000 rate takes the effect's default. A stored 0 is kept, and
    // frameDuration then falls back to 30.
    if (!std::isfinite(seq->frameRate) || seq->frameRate < 0.0 || seq->frameRate > kMaxStoredFrameRate)
      seq->frameRate = effect.frameRate;
    // A total below 1 is reset to the effect's default.
    if (seq->progressMax < 1) seq->progressMax = effect.progressMax;
    // The host is handed back the same handle it passed in.
    out_data->sequence_data = h;
    return PF_Err_NONE;
  } catch (...) {
    return kStatusSequenceFailed;
  }
}

PF_Err sequenceSetdown(PF_InData* in_data, PF_OutData* out_data) {
  // The handle is disposed of whatever DeAllocKX answered, and that answer, such as 512 for a
  // foreign record, is still returned.
  const PF_Err err = DeAllocKX(in_data, out_data, nullptr, nullptr);
  if (in_data->sequence_data != nullptr) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    suites.HandleSuite1()->host_dispose_handle(in_data->sequence_data);
    in_data->sequence_data = nullptr;
    out_data->sequence_data = nullptr;
  }
  return err;
}

}  // namespace

int32_t frameDuration(uint32_t timeScale, double rate) {
  // The first test is written so that a NaN fails it as well as a small rate.
  if (!(rate >= kMinFrameRate) || !std::isfinite(rate)) rate = kFallbackFrameRate;
  // Rounds to the nearest whole tick. With a time scale of 30000 and a rate of 29.97, the duration
  // is 1001; with 600 and 24, it is 25.
  const double d = std::trunc(static_cast<double>(timeScale) / rate + 0.49999999999);
  // Very long durations are capped at the int32 maximum rather than overflowing the cast: a time
  // scale of 4e9 at 0.1 frames per second caps.
  return d >= static_cast<double>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                        : static_cast<int32_t>(d);
}

PF_Err videoEffectCommand(const VideoEffect& effect, PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                          bool* handled) {
  *handled = true;
  switch (cmd) {
    case PF_Cmd_PARAMS_SETUP:
      // Inside After Effects the first spec is left out. Outside it, renderFrameRate reads that
      // parameter, at position 1, as the frame rate.
      return addParams(in_data, out_data, inAfterEffects(in_data) ? effect.params.subspan(1) : effect.params);
    case PF_Cmd_SEQUENCE_SETUP:
      try {
        return sequenceSetup(effect, in_data, out_data);
      } catch (int status) {
        return status;
      }
    case PF_Cmd_SEQUENCE_RESETUP:
      return sequenceResetup(effect, in_data, out_data);
    case PF_Cmd_SEQUENCE_FLATTEN:
      // Flattening frees the core object, so the record stored with the project holds token 0.
      return DeAllocKX(in_data, out_data, nullptr, nullptr);
    case PF_Cmd_SEQUENCE_SETDOWN:
      return sequenceSetdown(in_data, out_data);
    default:
      *handled = false;
      return PF_Err_NONE;
  }
}

// Inside After Effects the stored rate is used as it is. Outside, the slider's rate replaces the
// stored one when they differ by more than 0.1 or the stored one is not finite, and moved is set:
// a stored 25 with a slider at 29.97 sets moved.
double renderFrameRate(PF_InData* in_data, PF_ParamDef* params[], SequenceData* seq, bool* moved) {
  *moved = false;
  if (inAfterEffects(in_data)) return seq->frameRate;
  const double rate = fixedToDouble(fixedParam(params, 1));
  if (std::fabs(rate - seq->frameRate) > 0.1 || !std::isfinite(seq->frameRate)) {
    seq->frameRate = rate;
    *moved = true;
  }
  return rate;
}

PF_Err allocVideoObject(PF_InData* in_data, PF_OutData* out_data, SequenceData* seq, const char* initName,
                        int sampleMode) {
  // The three video-object families' Init exports share one signature.
  static_assert(std::is_same_v<decltype(&kxRezDI2XInit), decltype(&kxRez2XInit)> &&
                std::is_same_v<decltype(&kxDeInterlaceInit), decltype(&kxRez2XInit)>);
  const int32_t duration = frameDuration(in_data->time_scale, seq->frameRate);
  const auto init = bindKX<decltype(&kxRez2XInit)>(in_data, initName);
  if (init == nullptr) return coreFunctionMissing(out_data, thisEffect().description);
  // The frame callbacks receive in_data as their context. A null result leaves token 0.
  ObjHandle* h = init(cb_getFrame, cb_Prog, in_data, duration, duration / 8, in_data->width, in_data->height,
                      sampleMode);
  seq->object = objectToken(h);
  // A handle that cannot be stored as a token is released at once, and the record stays empty.
  if (seq->object == 0 && h != nullptr) {
    // A handle that is no 32-bit token cannot be stored: give it back.
    if (const auto release = bindKX<decltype(&kxObjFree)>(in_data, "kxObjFree"); release != nullptr)
      static_cast<void>(release(h));
  }
  // Every path that reaches this line succeeds, even when init gave no object; callers must check
  // seq->object.
  return PF_Err_NONE;
}

PF_Err dropStaleVideoObject(PF_InData* in_data, PF_OutData* out_data, SequenceData* seq, int typeId, bool recreate) {
  if (seq->object == 0) return PF_Err_NONE;
  const auto isValid = bindKX<decltype(&kxObjIsValid)>(in_data, "kxObjIsValid");
  if (isValid == nullptr) return coreFunctionMissing(out_data, thisEffect().description);
  // An object is kept only when recreate is false and kxObjIsValid answers non-zero for typeId.
  // Otherwise it is freed.
  if (!recreate && isValid(objectHandle(seq->object), typeId) != 0) return PF_Err_NONE;
  return DeAllocKX(in_data, out_data, nullptr, nullptr);
}
