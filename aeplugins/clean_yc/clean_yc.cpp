// "Clean (YC)*": noise removed from luma and chroma, each with its own
// strength, by comparing every pixel with its surroundings in up to five
// neighbouring frames of the layer; the preview modes show the cleaned or the
// unfiltered Y, U, V themselves.
#include <iterator>

#include "clean_render.h"
#include "effect_shell.h"

namespace {

constexpr const char* kDescription = "Clean (YC)*\n\nClean up noise and enhance Luma(Y) and Color(CbCr) details";

enum Param {
  kThreshold = 1,
  kAdvanced,
  kRadius,
  kUseFrames,
  kIterations,
  kDespeckles,
  kChromaThresholdAdj,
  kChromaRadiusAdj,
  kPreviewMode,
  kAdvancedEnd
};

constexpr ParamSpec kParams[] = {
    kCleanThreshold,
    groupStart("ADVANCED"),
    slider("Radius", 2.5, 0.5, 4, 1),
    kCleanUseFrames,
    kCleanIterations,
    kCleanDespeckles,
    slider("C Threshold Adj.", 1.5, 0.25, 4, 1),
    slider("C Radius Adj.", 1.5, 0.25, 4, 1),
    popup("Preview Mode", "Final RGB|Processed YC|Original YC", 3, 1, 0, 0),
    groupEnd(),
};

constexpr CleanEffect kClean{CleanSpace::kYc, kDescription, kThreshold,         kRadius,          kUseFrames,
                             kIterations,     kDespeckles,  kChromaThresholdAdj, kChromaRadiusAdj, kPreviewMode,
                             true};

constexpr EffectDefinition kEffect{"Clean (YC)*",
                                   "vidproc Clean (YC)",
                                   kDescription,
                                   PF_OutFlag_DEEP_COLOR_AWARE | PF_OutFlag_USE_OUTPUT_EXTENT |
                                       PF_OutFlag_WIDE_TIME_INPUT,
                                   AboutText::kDescription,
                                   kParams,
                                   renderCleanEffect<kClean>};
static_assert(std::size(kParams) + 1 == 11);
static_assert(kEffect.outFlags == 0x2000042);

}  // namespace

VP_AE_EFFECT(kEffect)
