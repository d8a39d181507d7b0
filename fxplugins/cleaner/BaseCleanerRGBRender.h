// The RGB cleaner: red, green and blue filtered with one radius, green and
// blue with thresholds of their own; a cancel stops without a message.
#pragma once

#include "BaseCleanerRender.h"

enum CleanerRGBParam : unsigned {
  kCleanerRGBGreenAdj = 7,
  kCleanerRGBBlueAdj = 8,
};

class BaseCleanerRGBRender : public BaseCleanerRender {
 protected:
  CleanParams readParams(bool deep) override;
  bool cancelShowsMessage() const override { return false; }
};
