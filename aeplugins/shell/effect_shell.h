// What every effect shares: its fixed settings and parameter table, the
// command handling of its EntryPointFunc, the render gates and the readers of
// parameter values. An effect module describes itself in one EffectDefinition
// and names it with VP_AE_EFFECT, which defines the module's exports.
//
//   constexpr ParamSpec kParams[] = {slider("Radius", 1.25, 0.5, 3), ...};
//   PF_Err render(PF_InData*, PF_OutData*, PF_ParamDef* params[], PF_LayerDef* output);
//   constexpr EffectDefinition kEffect{"Name", "vidproc Name", "Name\n\nText", 0x2000040,
//                                      AboutText::kDescription, kParams, render};
//   VP_AE_EFFECT(kEffect)
#pragma once

#include <span>

#include "ae_effect.h"
#include "ae_registration.h"

// my_version of every effect: 2.3, development stage, build 0.
inline constexpr A_long kEffectVersion = 0x118000;

enum class AboutText {
  kDescription,     // the description as it stands
  kNameAndVersion,  // "name, v2.3\rdescription"
};

struct ParamSpec {
  PF_ParamType type = PF_Param_RESERVED;
  const char* name = "";
  double dephault = 0;  // a slider's value, or a popup's choice from 1
  double min = 0;
  double max = 0;
  A_long flags = 0;
  A_long uiFlags = 0;
  A_short precision = 2;
  A_short displayFlags = 0;
  const char* choices = nullptr;  // a popup's entries joined by '|', or a check box's label
  A_short numChoices = 0;
  A_long id = 0;  // 0: its position; otherwise the id stored projects know it by
};

// A parameter that stored projects know by another id than its position.
constexpr ParamSpec withId(ParamSpec p, A_long id) {
  p.id = id;
  return p;
}

// A fixed slider; a default that must be stored as an exact 16.16 value is
// given as that value over 65536.
constexpr ParamSpec slider(const char* name, double dephault, double min, double max, A_short precision = 2,
                           A_long flags = 0, A_long uiFlags = 0) {
  ParamSpec p{PF_Param_FIX_SLIDER, name, dephault, min, max};
  p.precision = precision;
  p.flags = flags;
  p.uiFlags = uiFlags;
  return p;
}
// A check box whose label is `label`.
constexpr ParamSpec checkbox(const char* name, const char* label, bool on, A_long flags) {
  ParamSpec p{PF_Param_CHECKBOX, name, on ? 1.0 : 0.0};
  p.flags = flags;
  p.choices = label;
  return p;
}
constexpr ParamSpec popup(const char* name, const char* choices, A_short numChoices, int dephault, A_long flags,
                          A_long uiFlags) {
  ParamSpec p{PF_Param_POPUP, name, static_cast<double>(dephault)};
  p.flags = flags;
  p.uiFlags = uiFlags;
  p.choices = choices;
  p.numChoices = numChoices;
  return p;
}
constexpr ParamSpec groupStart(const char* name, A_long uiFlags = 0) {
  ParamSpec p{PF_Param_GROUP_START, name};
  p.flags = PF_ParamFlag_START_COLLAPSED;
  p.uiFlags = uiFlags;
  return p;
}
constexpr ParamSpec groupEnd(A_long uiFlags = 0) {
  ParamSpec p{PF_Param_GROUP_END, ""};
  p.uiFlags = uiFlags;
  return p;
}

using RenderFn = PF_Err (*)(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output);
// A command the effect handles itself (sequence and frame set-up, user
// interface); sets *handled when it did. Runs before the shared handling.
using CommandFn = PF_Err (*)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                             PF_LayerDef* output, void* extra, bool* handled);

struct EffectDefinition {
  const char* name;        // the first line of the description
  const char* matchName;
  const char* description;  // the about text and the message of library failures
  A_long outFlags;
  AboutText about;
  std::span<const ParamSpec> params;  // after the input layer, in the order of their ids
  RenderFn render;
  CommandFn command = nullptr;
};

// The definition of the effect this module holds (defined by VP_AE_EFFECT).
const EffectDefinition& thisEffect();

// The whole of EntryPointFunc: the effect's own commands, then the shared
// handling. Nothing is thrown out of it: a thrown int becomes the status, an
// exhausted memory 4, anything else 512.
PF_Err runEffectCommand(const EffectDefinition& effect, PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                        PF_ParamDef* params[], PF_LayerDef* output, void* extra) noexcept;

// Adds the parameters after the input layer, each with its position as id
// unless it names its own, and sets num_params; the first refusal of the
// host ends it with the host's status.
PF_Err addParams(PF_InData* in_data, PF_OutData* out_data, std::span<const ParamSpec> params);

// The render gates: the input layer copied into the output with the host's
// copy callback (its status answered), and whether the render is at full
// resolution.
PF_Err copyInputToOutput(PF_InData* in_data, PF_ParamDef* params[], PF_LayerDef* output);
bool fullResolution(const PF_InData* in_data);
inline bool isDeep(const PF_LayerDef* world) { return (world->world_flags & PF_WorldFlag_DEEP) != 0; }

// Parameter values by position (the input layer is 0).
inline PF_Fixed fixedParam(PF_ParamDef* params[], int index) { return params[index]->u.fs_d.value; }
inline A_long popupParam(PF_ParamDef* params[], int index) { return params[index]->u.pd.value; }
inline bool checkboxParam(PF_ParamDef* params[], int index) { return params[index]->u.bd.value != 0; }
// A 16.16 value in single precision.
inline float fixedToFloat(PF_Fixed v) { return static_cast<float>(v) / 65536.0f; }

// Defines the module's thisEffect() and its two exports for the host.
#define VP_AE_EFFECT(definition)                                                                                   \
  const EffectDefinition& thisEffect() { return definition; }                                                      \
  extern "C" __attribute__((visibility("default"))) const PF_Registration EffectRegistration = {                 \
      PF_REGISTRATION_REVISION, definition.name, definition.matchName, "vidproc", kEffectVersion,                 \
      definition.outFlags};                                                                                        \
  extern "C" __attribute__((visibility("default"))) PF_Err EntryPointFunc(                                        \
      PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,           \
      void* extra) {                                                                                               \
    return runEffectCommand(definition, cmd, in_data, out_data, params, output, extra);                            \
  }
