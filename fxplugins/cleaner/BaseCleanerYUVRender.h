// The YUV cleaner: luma and chroma filtered with strengths of their own,
// and the intermediate YC images shown on request; a cancel shows "User
// Cancelled".
#pragma once

#include "BaseCleanerRender.h"

enum CleanerYUVParam : unsigned {
  kCleanerYUVChromaThresholdAdj = 7,
  kCleanerYUVChromaRadiusAdj = 8,
  kCleanerYUVPreviewMode = 9,
};

// The "Preview Mode" entry (0 "Final RGB", 1 "Processed YC", 2 "Original
// YC"); an entry the menu does not have only converts.
CleanPreview cleanerPreview(int entry);

class BaseCleanerYUVRender : public BaseCleanerRender {
 protected:
  CleanParams readParams(bool deep) override;
  bool cancelShowsMessage() const override { return true; }
};
