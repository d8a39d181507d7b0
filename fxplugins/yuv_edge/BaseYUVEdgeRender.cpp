/*
 * Sharpens the output frame in place: it is converted to AYCbCr, the core's luma edge and
 * colour-bleed pass runs on it, and it is converted back, with progress reported between the
 * steps.
 */
#include "BaseYUVEdgeRender.h"

// A missing export leaves the framework's message.
bool BaseYUVEdgeRender::render() {
  if (!conditionsValid()) return false;
  // The core's depth flag: 1 for deep samples, 0 otherwise.
  const int mode = isDeep() ? 1 : 0;
  const auto toYcc = bind<decltype(&ekARGB2AYCbCr)>("ekARGB2AYCbCr");
  if (toYcc == nullptr) return false;
  const auto toRgb = bind<decltype(&ekAYCbCr2ARGB)>("ekAYCbCr2ARGB");
  if (toRgb == nullptr) return false;
  const auto edge = bind<decltype(&ekAYCbCrEdge)>("ekAYCbCrEdge");
  if (edge == nullptr) return false;

  const int preview = getIntValue(kYUVEdgePreviewMode);
  const int shiftX = getIntValue(kYUVEdgeShiftX);
  const int shiftY = getIntValue(kYUVEdgeShiftY);
  const ColourBleedSettings s = colourBleedSettings(
      {getFloatValue(kYUVEdgeYRadius), getFloatValue(kYUVEdgeCrispness), getFloatValue(kYUVEdgeSharpness),
       getFloatValue(kYUVEdgeDetails), getFloatValue(kYUVEdgePrefilterRadius), getFloatValue(kYUVEdgeBleedRadius),
       getFloatValue(kYUVEdgeBleedThreshold)},
      SettingsArithmetic::kFilter);

  // Only the output is read and written; the adapter has already filled it with the input.
  unsigned char* data = getOutputImagePtr();
  if (data == nullptr) return false;
  const int rowBytes = getOutputRowBytes(), width = getOutputImageWidth(), height = getOutputImageHeight();
  static_cast<void>(toYcc(mode, data, rowBytes, width, height));
  // A true answer means the user cancelled; the render then answers NO with the frame left in
  // AYCbCr.
  if (progress(2, 10)) return false;
  // The Original YC preview stops here with the unsharpened AYCbCr frame.
  if (preview == kYUVEdgeOriginalYC) return true;
  static_cast<void>(edge(mode, data, rowBytes, width, height, s.sharp, s.details, s.radius, s.radius, s.crisp,
                         s.prefilter, s.prefilter, shiftX, shiftY, s.bleedRadius, s.bleedRadius, s.bleedThreshold,
                         1));
  if (progress(8, 10)) return false;
  if (preview == kYUVEdgeProcessedYC) return true;
  static_cast<void>(toRgb(mode, data, rowBytes, width, height));
  return true;
}
