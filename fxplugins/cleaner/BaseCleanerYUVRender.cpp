#include "BaseCleanerYUVRender.h"

CleanPreview cleanerPreview(int entry) {
  switch (entry) {
    case 0: return CleanPreview::kFinalRgb;
    case 1: return CleanPreview::kProcessedYc;
    case 2: return CleanPreview::kOriginalYc;
    default: return CleanPreview::kNone;
  }
}

CleanParams BaseCleanerYUVRender::readParams(bool deep) {
  CleanParams p;
  p.space = CleanSpace::kYc;
  p.threshold = getFloatValue(kCleanerThreshold);
  p.radius = getFloatValue(kCleanerRadius);
  p.adjust1 = getFloatValue(kCleanerYUVChromaThresholdAdj);
  p.adjust2 = getFloatValue(kCleanerYUVChromaRadiusAdj);
  p.iterationIndex = getIntValue(kCleanerIterations);
  p.preview = cleanerPreview(getIntValue(kCleanerYUVPreviewMode));
  p.despeckle = getBoolValue(kCleanerDespeckles);
  p.deep = deep;
  return p;
}
