// The YUV cleaner bundle (fx-cleaner-yuv): the effect class and its render
// adapter around BaseCleanerYUVRender.
#include "BaseCleanerYUVRender.h"
#include "cleaner_adapter.h"
#include "cleaner_parameters.h"

namespace {

constexpr const char* kPreviewEntries[] = {"Final RGB", "Processed YC", "Original YC"};

constexpr FxParamSpec kParams[] = {
    floatSlider(kCleanerThreshold, "Threshold", 4, 0.5, 30, 0.1),
    subGroup(kCleanerAdvanced, "ADVANCED"),
    floatSlider(kCleanerRadius, "Radius", 2.5, 0.5, 4, 0.1),
    popupMenu(kCleanerUseFrames, "Use frames", 2, kCleanerFrameEntries),
    popupMenu(kCleanerIterations, "Iterations", 0, kCleanerIterationEntries),
    toggle(kCleanerDespeckles, "De-speckles", true),
    floatSlider(kCleanerYUVChromaThresholdAdj, "C Threshold Adj.", 1.5, 0.25, 4),
    floatSlider(kCleanerYUVChromaRadiusAdj, "C Radius Adj.", 1.5, 0.25, 4),
    popupMenu(kCleanerYUVPreviewMode, "Preview Mode", 0, kPreviewEntries),
    endSubGroup(),
};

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
