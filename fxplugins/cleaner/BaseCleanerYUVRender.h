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

// From "Threshold" T, "Radius" R, "C Threshold Adj.", "C Radius Adj.", the
// "Preview Mode" entry (0 final RGB, 1 processed YC, 2 original YC), the
// "Iterations" entry and "De-speckles", for 8-bit or 16-bit samples.
CleanerValues cleanerYUVValues(float threshold, float radius, float chromaThresholdAdj, float chromaRadiusAdj,
                               int preview, int iterations, bool despeckle, bool deep);

class BaseCleanerYUVRender : public BaseCleanerRender {
 protected:
  std::optional<CleanerValues> readValues(bool deep) override;
  bool cancelShowsMessage() const override { return true; }
};
