/*
 * Turns the preview menu entry into a preview mode, then reads the YUV cleaner's parameters: the
 * shared ones, the chroma threshold and radius adjustments, and the preview mode.
 */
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
  CleanParams p = readSharedParams(CleanSpace::kYc, kCleanerYUVChromaThresholdAdj, kCleanerYUVChromaRadiusAdj, deep);
  p.preview = cleanerPreview(getIntValue(kCleanerYUVPreviewMode));
  return p;
}
