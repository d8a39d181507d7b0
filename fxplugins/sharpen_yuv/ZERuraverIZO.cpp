// The YUV sharpening filter bundle (fx-sharpen-yuv): the effect class and its
// render adapter around BaseSharpenYUVRender.
#include "BaseSharpenYUVRender.h"
#include "fx_effect.h"

namespace {

// The render adds 1 to the chosen index, so this order fixes the mode handed on: "Final RGB" gives
// 1 and "Original YC" gives 3.
constexpr const char* kPreviewModes[] = {"Final RGB", "Processed YC", "Original YC"};

// Line Accent steps by 0.1. Line suppression, which defaults to 0 for both directions, and the
// chroma values sit under ADVANCED with the preview popup.
constexpr FxParamSpec kParams[] = {
    floatSlider(kSharpenYUVRadius, "Radius", 1.25, 0.5, 4),
    floatSlider(kSharpenYUVLineAccent, "Line Accent", 1, 0, 1, 0.1),
    floatSlider(kSharpenYUVSharpness, "Sharpness", 1.25, 0.5, 8),
    floatSlider(kSharpenYUVNoiseThreshold, "Noise Threshold", 1, 0, 20),
    subGroup(kSharpenYUVAdvanced, "ADVANCED"),
    floatSlider(kSharpenYUVHorLineSuppress, "Hor. Line Suppress", 0, 0, 1),
    floatSlider(kSharpenYUVVerLineSuppress, "Ver. Line Suppress", 0, 0, 1),
    floatSlider(kSharpenYUVCRadius, "C Radius", 2, 1, 4),
    floatSlider(kSharpenYUVCSharpness, "C Sharpness", 1, 0.5, 8),
    floatSlider(kSharpenYUVCThreshold, "C Threshold", 1, 0, 20),
    popupMenu(kSharpenYUVPreviewMode, "Preview Mode", 0, kPreviewModes),
    endSubGroup(),
};

}  // namespace

// Takes the adapter's constructors unchanged; the adapter answers the algorithm's accessors.
class ZERuraverIZORender final : public FCSingleCallAdapter<BaseSharpenYUVRender> {
 public:
  using FCSingleCallAdapter::FCSingleCallAdapter;
};

// The effect ties this adapter to kParams.
class ZERuraverIZO final : public FCSingleCallEffect<ZERuraverIZORender, kParams> {};

FX_PLUG_BUNDLE(ZERuraverIZO, "Sharpen YUV")
