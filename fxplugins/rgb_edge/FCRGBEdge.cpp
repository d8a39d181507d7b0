// The RGB edge filter bundle (fx-rgb-edge): the effect class and its render
// adapter around BaseRGBEdgeRender.
#include <iterator>

#include "BaseRGBEdgeRender.h"
#include "fx_effect.h"

namespace {

// The sliders with their defaults and ranges. Details and the four green and blue adjustments sit
// under ADVANCED, and the adjustments default to 1, which leaves those channels like red.
constexpr FxParamSpec kParams[] = {
    floatSlider(kRGBEdgeRadius, "Radius", 1.25, 0.5, 3),
    floatSlider(kRGBEdgeCrispness, "Crispness", 2, 0.5, 16),
    floatSlider(kRGBEdgeSharpness, "Sharpness", 1.25, 1, 4),
    subGroup(kRGBEdgeAdvanced, "ADVANCED"),
    floatSlider(kRGBEdgeDetails, "Details", 10, 0, 10),
    floatSlider(kRGBEdgeGreenCrispAdj, "G ch. Crispness Adj.", 1, 0.25, 4),
    floatSlider(kRGBEdgeGreenSharpAdj, "G ch. Sharpness Adj.", 1, 0.25, 4),
    floatSlider(kRGBEdgeBlueCrispAdj, "B ch. Crispness Adj.", 1, 0.25, 4),
    floatSlider(kRGBEdgeBlueSharpAdj, "B ch. Sharpness Adj.", 1, 0.25, 4),
    endSubGroup(),
};

}  // namespace

// Takes the adapter's constructors unchanged; the adapter answers the algorithm's accessors.
class FCRGBEdgeRender final : public FCSingleCallAdapter<BaseRGBEdgeRender> {
 public:
  using FCSingleCallAdapter::FCSingleCallAdapter;
};

// The effect ties this adapter to kParams.
class FCRGBEdge final : public FCSingleCallEffect<FCRGBEdgeRender, kParams> {};

FX_PLUG_BUNDLE(FCRGBEdge, "RGB Edge")
