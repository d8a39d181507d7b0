// The RGB cleaner: red, green and blue filtered with one radius, green and
// blue with thresholds of their own; a cancel stops without a message.
#pragma once

#include "BaseCleanerRender.h"

enum CleanerRGBParam : unsigned {
  kCleanerRGBGreenAdj = 7,
  kCleanerRGBBlueAdj = 8,
};

// From "Threshold" T, "Radius" R, the G and B threshold adjustments, the
// "Iterations" entry and "De-speckles", for 8-bit or 16-bit samples.
CleanerValues cleanerRGBValues(float threshold, float radius, float greenAdj, float blueAdj, int iterations,
                               bool despeckle, bool deep);

class BaseCleanerRGBRender : public BaseCleanerRender {
 protected:
  std::optional<CleanerValues> readValues(bool deep) override;
  bool cancelShowsMessage() const override { return false; }
};
