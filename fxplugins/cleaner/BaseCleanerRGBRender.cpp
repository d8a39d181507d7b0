/*
 * Reads the RGB cleaner's parameters, adjusting the green and blue thresholds.
 */
#include "BaseCleanerRGBRender.h"

CleanParams BaseCleanerRGBRender::readParams(bool deep) {
  return readSharedParams(CleanSpace::kRgb, kCleanerRGBGreenAdj, kCleanerRGBBlueAdj, deep);
}
