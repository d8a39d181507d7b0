/*
 * Turns one EffectDefinition into the host's command handling. runEffectCommand rejects null
 * in/out records and turns any exception into a status. Under it, dispatch gives the effect's own
 * command function the first say, then handles about, global set-up and set-down, parameter
 * set-up, render and completely-general messages itself. addParams builds one PF_ParamDef per
 * ParamSpec through fillDefinition and registers each with the host in table order.
 * copyInputToOutput and fullResolution are the checks renders make before they filter.
 */
#include "effect_shell.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "ae_suite_handler.h"
#include "copy_msg.h"
#include "core_library.h"

namespace {

// Rounds to the nearest 16.16 value, halves away from zero: 1.25 becomes 81920 and 0.5 becomes
// 32768.
PF_Fixed toFixed(double v) { return static_cast<PF_Fixed>(std::lround(v * 65536.0)); }

// Only sliders, popups and check boxes get a type-specific part. Any other type gets its type and
// flags, and its union stays as the caller zeroed it.
void fillDefinition(const ParamSpec& spec, PF_ParamDef& def) {
  def.param_type = spec.type;
  def.flags = spec.flags;
  def.ui_flags = spec.uiFlags;
  switch (spec.type) {
    case PF_Param_FIX_SLIDER: {
      PF_FixedSliderDef& s = def.u.fs_d;
      s.value = s.dephault = toFixed(spec.dephault);
      // The valid range is the slider range, so a value can never be entered outside what the
      // slider shows.
      s.valid_min = s.slider_min = toFixed(spec.min);
      s.valid_max = s.slider_max = toFixed(spec.max);
      s.precision = spec.precision;
      s.display_flags = spec.displayFlags;
      break;
    }
    case PF_Param_POPUP: {
      PF_PopupDef& p = def.u.pd;
      // The popup's value and default are both the 1-based choice held in dephault.
      p.value = static_cast<A_long>(spec.dephault);
      p.dephault = static_cast<A_short>(spec.dephault);
      p.num_choices = spec.numChoices;
      p.names = spec.choices;
      break;
    }
    case PF_Param_CHECKBOX: {
      PF_CheckBoxDef& b = def.u.bd;
      // Any non-zero default counts as checked and is stored as exactly 1.
      b.value = b.dephault = spec.dephault != 0 ? 1 : 0;
      b.name = spec.choices;
      break;
    }
    default:
      break;
  }
}

PF_Err about(const EffectDefinition& effect, PF_InData* in_data, PF_OutData* out_data) {
  if (effect.about == AboutText::kDescription) {
    copyMsg(out_data->return_msg, effect.description);
    return PF_Err_NONE;
  }
  // The ANSI suite must be there as for any formatted message; the text is
  // formatted here, with the buffer's bound.
  AEGP_SuiteHandler suites(in_data->pica_basicP);
  // Only the presence of the suite matters here. A missing suite throws the handler's int, which
  // runEffectCommand returns as the status.
  static_cast<void>(suites.ANSICallbacksSuite1());
  // snprintf stops at the size of return_msg, so a long description is cut short rather than
  // written past the buffer.
  std::snprintf(out_data->return_msg, sizeof out_data->return_msg, "%s, v%d.%d\r%s", effect.name, 2, 3,
                effect.description);
  return PF_Err_NONE;
}

PF_Err completelyGeneral(PF_InData* in_data, PF_OutData* out_data, void* extra) {
  AEGP_SuiteHandler suites(in_data->pica_basicP);
  static_cast<void>(suites.ANSICallbacksSuite1());
  // extra is read as a NUL-terminated message and copied into return_msg.
  copyMsg(out_data->return_msg, static_cast<const char*>(extra));
  return PF_Err_NONE;
}

PF_Err dispatch(const EffectDefinition& effect, PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                PF_ParamDef* params[], PF_LayerDef* output, void* extra) {
  // When the effect's handler sets handled, its status is final and the shared switch below never
  // runs for that command.
  if (effect.command != nullptr) {
    bool handled = false;
    const PF_Err err = effect.command(cmd, in_data, out_data, params, output, extra, &handled);
    if (handled) return err;
  }
  switch (cmd) {
    case PF_Cmd_ABOUT:
      return about(effect, in_data, out_data);
    case PF_Cmd_GLOBAL_SETUP:
      out_data->my_version = kEffectVersion;
      // The effect's flags are added to any the host already set, not written over them.
      out_data->out_flags |= effect.outFlags;
      return loadKXDLL(in_data, out_data);
    case PF_Cmd_GLOBAL_SETDOWN:
      out_data->my_version = kEffectVersion;
      return freeKXDLL(in_data, out_data);
    case PF_Cmd_PARAMS_SETUP:
      return addParams(in_data, out_data, effect.params);
    case PF_Cmd_RENDER:
      return effect.render(in_data, out_data, params, output);
    case PF_Cmd_COMPLETELY_GENERAL:
      return completelyGeneral(in_data, out_data, extra);
    default:
      // Commands with no case here succeed without doing anything.
      return PF_Err_NONE;
  }
}

}  // namespace

PF_Err addParams(PF_InData* in_data, PF_OutData* out_data, std::span<const ParamSpec> params) {
  if (in_data->utils == nullptr) return PF_Err_INVALID_CALLBACK;
  A_long id = 0;
  for (const ParamSpec& spec : params) {
    PF_ParamDef def{};
    in_data->utils->ansi.strcpy(def.name, spec.name);
    fillDefinition(spec, def);
    // Ids run 1, 2, 3 in table order. The input layer is parameter 0, so three specs give
    // num_params 4.
    def.uu.id = ++id;
    const PF_Err err = in_data->inter.add_param(in_data->effect_ref, -1, &def);
    // Parameters registered before a refusal stay with the host, and num_params is left unset.
    if (err != PF_Err_NONE) return err;
  }
  out_data->num_params = id + 1;
  return PF_Err_NONE;
}

PF_Err copyInputToOutput(PF_InData* in_data, PF_ParamDef* params[], PF_LayerDef* output) {
  if (in_data->utils == nullptr || params == nullptr || params[0] == nullptr || output == nullptr)
    return PF_Err_INVALID_CALLBACK;
  // params[0] is the input layer. Both rectangles are passed as null.
  return in_data->utils->copy(in_data->effect_ref, &params[0]->u.ld, output, nullptr, nullptr);
}

bool fullResolution(const PF_InData* in_data) {
  // A negative numerator would wrap in the unsigned cast, so it is ruled out first: 1/2 is not
  // full resolution, 2/2 is.
  auto full = [](PF_RationalScale s) { return s.num >= 0 && static_cast<uint32_t>(s.num) == s.den; };
  return full(in_data->downsample_x) && full(in_data->downsample_y);
}

PF_Err runEffectCommand(const EffectDefinition& effect, PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                        PF_ParamDef* params[], PF_LayerDef* output, void* extra) noexcept {
  try {
    // This check sits inside the try, so everything the effect does afterwards is covered by the
    // handlers below.
    if (in_data == nullptr || out_data == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    return dispatch(effect, cmd, in_data, out_data, params, output, extra);
  } catch (int status) {
    return status;
  } catch (const std::bad_alloc&) {
    return PF_Err_OUT_OF_MEMORY;
  } catch (...) {
    return PF_Err_INTERNAL_STRUCT_DAMAGED;
  }
}
