#include "BaseCleanerRGBRender.h"

#include "cleaner_values.h"

CleanerValues cleanerRGBValues(float threshold, float radius, float greenAdj, float blueAdj, int iterations,
                               bool despeckle, bool deep) {
  const float t = cleanerThreshold(threshold, deep);
  CleanerValues v;
  v.thresholds[0] = t;
  v.thresholds[1] = t * greenAdj;
  v.thresholds[2] = t * blueAdj;
  v.radii[0] = v.radii[1] = v.radii[2] = radius;
  v.iteration = iterations;
  // Filter in RGB.
  v.mode = kCleanerFilter | (despeckle ? kCleanerDespeckle : 0);
  return v;
}

std::optional<CleanerValues> BaseCleanerRGBRender::readValues(bool deep) {
  const float threshold = getFloatValue(kCleanerThreshold);
  const float greenAdj = getFloatValue(kCleanerRGBGreenAdj);
  const float blueAdj = getFloatValue(kCleanerRGBBlueAdj);
  if (threshold == 0.0f && greenAdj == 0.0f && blueAdj == 0.0f) return std::nullopt;
  return cleanerRGBValues(threshold, getFloatValue(kCleanerRadius), greenAdj, blueAdj,
                          getIntValue(kCleanerIterations), getBoolValue(kCleanerDespeckles), deep);
}
