#include "BaseCleanerRGBRender.h"

CleanParams BaseCleanerRGBRender::readParams(bool deep) {
  CleanParams p;
  p.space = CleanSpace::kRgb;
  p.threshold = getFloatValue(kCleanerThreshold);
  p.radius = getFloatValue(kCleanerRadius);
  p.adjust1 = getFloatValue(kCleanerRGBGreenAdj);
  p.adjust2 = getFloatValue(kCleanerRGBBlueAdj);
  p.iterationIndex = getIntValue(kCleanerIterations);
  p.despeckle = getBoolValue(kCleanerDespeckles);
  p.deep = deep;
  return p;
}
