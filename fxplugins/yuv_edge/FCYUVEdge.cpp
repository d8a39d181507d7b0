// The YUV edge filter bundle (fx-yuv-edge): the effect class and its render
// adapter around BaseYUVEdgeRender.
#include "BaseYUVEdgeRender.h"
#include "fx_effect.h"

namespace {

// Popup labels in menu order; the preview-mode parameter's default kYUVEdgeFinalRGB chooses among
// them.
constexpr const char* kPreviewModes[] = {"Final RGB", "Processed YC", "Original YC"};

// Sliders give name, default, minimum and maximum. The entries from subGroup to endSubGroup form
// the "ADVANCED" group.
constexpr FxParamSpec kParams[] = {
    floatSlider(kYUVEdgeYRadius, "Y Radius", 1.25, 0.5, 3),
    floatSlider(kYUVEdgeCrispness, "Crispness", 2, 0, 16),
    floatSlider(kYUVEdgeSharpness, "Sharpness", 1.25, 1, 4),
    floatSlider(kYUVEdgeBleedRadius, "Color Bleeding Radius", 2, 1, 4),
    subGroup(kYUVEdgeAdvanced, "ADVANCED"),
    floatSlider(kYUVEdgeDetails, "Details", 10, 0, 10),
    floatSlider(kYUVEdgeBleedThreshold, "Color Bleeding Threshold", 1, 0, 10),
    floatSlider(kYUVEdgePrefilterRadius, "Color Prefilter Radius", 0.75, 0, 3),
    floatSlider(kYUVEdgeShiftX, "Color Shift X", 0, -4, 4, 1),
    floatSlider(kYUVEdgeShiftY, "Color Shift Y", 0, -4, 4, 1),
    popupMenu(kYUVEdgePreviewMode, "Preview Mode", kYUVEdgeFinalRGB, kPreviewModes),
    endSubGroup(),
};

}  // namespace

// Takes the output size from fc_ and not from BaseYUVEdgeRender.
class FCYUVEdgeRender final : public FCSingleCallAdapter<BaseYUVEdgeRender> {
 public:
  using FCSingleCallAdapter::FCSingleCallAdapter;
  int getOutputImageHeight() override { return fc_.getOutputImageHeight(); }
  int getOutputImageWidth() override { return fc_.getOutputImageWidth(); }
};

// Binds the render adapter to the kParams table; FX_PLUG_BUNDLE below registers it as "YUV Edge".
class FCYUVEdge final : public FCSingleCallEffect<FCYUVEdgeRender, kParams> {};

FX_PLUG_BUNDLE(FCYUVEdge, "YUV Edge")
