// The render both cleaning effects share: the input layer and up to four
// neighbouring frames cut into the same overlapping tiles, the tiles of all
// of them handed to the core library's multi-frame cleaner, which cleans the
// current frame's tile in place, and that tile's interior written into the
// output.
#pragma once

#include "ae_effect.h"
#include "clean_settings.h"
#include "effect_shell.h"

// The parameters both cleaners have, alike in both.
inline constexpr ParamSpec kCleanThreshold = slider("Threshold", 4, 0.5, 30, 1);
inline constexpr ParamSpec kCleanUseFrames = popup("Use frames", "1 frame|2 frames|3 frames|5 frames", 4, 3, 0, 0);
inline constexpr ParamSpec kCleanIterations = popup("Iterations", "1|2|3|5", 4, 1, 0, 0);
inline constexpr ParamSpec kCleanDespeckles = checkbox("De-speckles", "Enabled", false, PF_ParamFlag_CANNOT_INTERP);

// What sets one cleaning effect apart: its colour space, its description (the
// message of library failures) and where its parameters are.
struct CleanEffect {
  CleanSpace space;
  const char* description;
  int threshold, radius, useFrames, iterations, despeckle;
  int adjust1, adjust2;  // RGB: G and B threshold adj.; YC: C threshold and C radius adj.
  int preview;           // YC: "Preview Mode"; RGB: none (0)
  // "Clean (YC)*" takes the frame step (and its footage query) before it
  // binds the core library and reads its parameters; "Clean (RGB)*" after.
  bool stepFirst;
};

// The effect's render: status 0 with the input copied into the output when
// there is nothing to do (reduced resolution, all thresholds 0, an unknown
// "Use frames" choice, an extent too small for a tile), 9001 with the
// description for a missing library or export, 514 with the first-filter
// message when the outer frames of a window around the current one have
// another size than the input, 4 when the host gives no tile memory, the
// host's status for a refused check-out or a cancel (the tiles finished so
// far kept), else the status of the last check-in that failed, or 0.
PF_Err renderClean(const CleanEffect& effect, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                   PF_LayerDef* output);

// renderClean for one effect, in the shape of an EffectDefinition's render.
template <const CleanEffect& effect>
PF_Err renderCleanEffect(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output) {
  return renderClean(effect, in_data, out_data, params, output);
}
