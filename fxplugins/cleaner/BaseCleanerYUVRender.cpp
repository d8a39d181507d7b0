#include "BaseCleanerYUVRender.h"

#include "cleaner_values.h"

namespace {

// "Preview Mode" entries: the final RGB filters in YC and converts back; the
// processed YC keeps the filtered YC; the original YC only converts.
constexpr int kPreviewModes[] = {kCleanerYC | kCleanerFilter, kCleanerYC | kCleanerKeepYC | kCleanerFilter,
                                 kCleanerYC | kCleanerKeepYC};

}  // namespace

CleanerValues cleanerYUVValues(float threshold, float radius, float chromaThresholdAdj, float chromaRadiusAdj,
                               int preview, int iterations, bool despeckle, bool deep) {
  const float t = cleanerThreshold(threshold, deep);
  CleanerValues v;
  v.thresholds[0] = t;
  v.thresholds[1] = v.thresholds[2] = t * chromaThresholdAdj;
  v.radii[0] = radius;
  v.radii[1] = v.radii[2] = radius * chromaRadiusAdj;
  v.iteration = iterations;
  // An entry the menu does not have works in YC and does nothing more.
  v.mode = (preview >= 0 && preview <= 2 ? kPreviewModes[preview] : kCleanerYC) | (despeckle ? kCleanerDespeckle : 0);
  return v;
}

std::optional<CleanerValues> BaseCleanerYUVRender::readValues(bool deep) {
  const float threshold = getFloatValue(kCleanerThreshold);
  const float chromaAdj = getFloatValue(kCleanerYUVChromaThresholdAdj);
  if (threshold == 0.0f && chromaAdj == 0.0f) return std::nullopt;
  return cleanerYUVValues(threshold, getFloatValue(kCleanerRadius), chromaAdj,
                          getFloatValue(kCleanerYUVChromaRadiusAdj), getIntValue(kCleanerYUVPreviewMode),
                          getIntValue(kCleanerIterations), getBoolValue(kCleanerDespeckles), deep);
}
