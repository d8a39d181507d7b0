// The YUV cleaner bundle (fx-cleaner-yuv): the effect class and its render
// adapter around BaseCleanerYUVRender.
#include "BaseCleanerYUVRender.h"
#include "cleaner_adapter.h"
#include "cleaner_parameters.h"

namespace {

// The order follows cleanerPreview's cases: entry 0 gives the final RGB result, and entries 1 and
// 2 give the YC images.
constexpr const char* kPreviewEntries[] = {"Final RGB", "Processed YC", "Original YC"};

// The radius moves in steps of 0.1, coarser than the RGB cleaner's. Both chroma adjustments
// default to 1.5 within 0.25 to 4, and the preview menu starts at entry 0.
constexpr auto kParams = cleanerParameters(
    0.1, std::array{floatSlider(kCleanerYUVChromaThresholdAdj, "C Threshold Adj.", 1.5, 0.25, 4),
                    floatSlider(kCleanerYUVChromaRadiusAdj, "C Radius Adj.", 1.5, 0.25, 4),
                    popupMenu(kCleanerYUVPreviewMode, "Preview Mode", 0, kPreviewEntries)});

}  // namespace

class FCCleanerYUVRender final : public FCCleanerRender<BaseCleanerYUVRender> {
 public:
  using FCCleanerRender::FCCleanerRender;
};

class FCCleanerYUV final : public FCMultiFrameEffect<FCCleanerYUVRender> {
 protected:
  std::span<const FxParamSpec> parameterSpecs() const override { return kParams; }
};

FX_PLUG_BUNDLE(FCCleanerYUV, "Cleaner (YUV)")
