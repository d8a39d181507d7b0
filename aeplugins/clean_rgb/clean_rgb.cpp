// "Clean (RGB)*": noise removed from red, green and blue, each with its own
// threshold, by comparing every pixel with its surroundings in up to five
// neighbouring frames of the layer.
#include <iterator>

#include "clean_render.h"
#include "effect_shell.h"

namespace {

constexpr const char* kDescription = "Clean (RGB)*\n\nClean up noise(in RGB). May be used to produce flat-looking effect.";

enum Param {
  kThreshold = 1,
  kAdvanced,
  kRadius,
  kUseFrames,
  kIterations,
  kDespeckles,
  kGreenThresholdAdj,
  kBlueThresholdAdj,
  kAdvancedEnd
};

// "Iterations" has always been stored under the id of "Use frames" (4); no
// parameter has id 5.
constexpr A_long kIterationsId = 4;

constexpr ParamSpec kParams[] = {
    kCleanThreshold,
    groupStart("ADVANCED"),
    slider("Radius", 2.5, 0.5, 4, 2),
    kCleanUseFrames,
    withId(kCleanIterations, kIterationsId),
    kCleanDespeckles,
    slider("G ch. Threshold Adj.", 1, 0.25, 4, 2),
    slider("B ch. Threshold Adj.", 1, 0.25, 4, 2),
    groupEnd(),
};

constexpr CleanEffect kClean{CleanSpace::kRgb, kDescription, kThreshold,        kRadius,           kUseFrames,
                             kIterations,      kDespeckles,  kGreenThresholdAdj, kBlueThresholdAdj, 0,
                             false};

constexpr EffectDefinition kEffect{"Clean (RGB)*",
                                   "vidproc Clean (RGB)",
                                   kDescription,
                                   // The flattening flag has always been set, though the
                                   // effect keeps no sequence data.
                                   PF_OutFlag_DEEP_COLOR_AWARE | PF_OutFlag_SEQUENCE_DATA_NEEDS_FLATTENING |
                                       PF_OutFlag_USE_OUTPUT_EXTENT | PF_OutFlag_WIDE_TIME_INPUT,
                                   AboutText::kNameAndVersion,
                                   kParams,
                                   renderCleanEffect<kClean>};
static_assert(std::size(kParams) + 1 == 10);
static_assert(kEffect.outFlags == 0x2000052);

}  // namespace

VP_AE_EFFECT(kEffect)
