// The cleaners' parameter tables: the six both have, then the flavour's own,
// all but "Threshold" in the subgroup "ADVANCED".
#pragma once

#include <array>
#include <cstddef>

#include "BaseCleanerRender.h"
#include "fx_parameters.h"

inline constexpr const char* kCleanerFrameEntries[] = {"1 frame", "2 frames", "3 frames", "5 frames"};
inline constexpr const char* kCleanerIterationEntries[] = {"1", "2", "3", "5"};

// The radius moves in steps of `radiusStep`: finer for the RGB cleaner.
template <std::size_t N>
constexpr std::array<FxParamSpec, N + 7> cleanerParameters(double radiusStep, const std::array<FxParamSpec, N>& own) {
  std::array<FxParamSpec, N + 7> p{floatSlider(kCleanerThreshold, "Threshold", 4, 0.5, 30, 0.1),
                                   subGroup(kCleanerAdvanced, "ADVANCED"),
                                   floatSlider(kCleanerRadius, "Radius", 2.5, 0.5, 4, radiusStep),
                                   popupMenu(kCleanerUseFrames, "Use frames", 2, kCleanerFrameEntries),
                                   popupMenu(kCleanerIterations, "Iterations", 0, kCleanerIterationEntries),
                                   toggle(kCleanerDespeckles, "De-speckles", true)};
  for (std::size_t i = 0; i < N; ++i) p[6 + i] = own[i];
  p[N + 6] = endSubGroup();
  return p;
}
