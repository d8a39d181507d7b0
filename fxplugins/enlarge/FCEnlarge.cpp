// The enlarging filter bundle (fx-enlarge): the effect class, which keeps the
// core object between renders and rebuilds it when the region's size
// changes, and its render adapter around BaseEnlargeRender.
#include "BaseEnlargeRender.h"
#include "fx_callback_effect.h"

namespace {

constexpr const char* kVideoTypes[] = {"Progressive", "Lower Field 1st", "Upper Field 1st"};

// The video type comes first: Final Cut Pro knows the clip's field order and
// is not asked.
constexpr FxParamSpec kParams[] = {
    popupMenu(kEnlargeVideoType, "!!! Video Type", 0, kVideoTypes),
    floatSlider(kEnlargeZoom, "Zoom in", 2.0, 1.2, 4.0),
    floatSlider(kEnlargeThreshold, "Threshold", 4.0, 0.5, 15.0),
    floatSlider(kEnlargeSharpness, "Sharpness", 1.25, 1.0, 5.0),
    subGroup(kEnlargeAdvanced, "ADVANCED"),
    floatSlider(kEnlargeLumaNoiseReduction, "Luma Noise Reduction", 0.5, 0, 1),
    floatSlider(kEnlargeTemporal, "Temporal Processing", 0.625, 0, 1, 0.005),
    floatSlider(kEnlargeColorNoise, "Color Noise Filtering", 0, 0, 3, 1),
    floatSlider(kEnlargeHeightAdjustment, "Height Adjustment", 1.0, 0.5, 2.0),
    floatSlider(kEnlargeGrain, "Add Grain", 2.0, 0, 10, 1),
    endSubGroup(),
    subGroup(kEnlargeDeinterlace, "DEINTERLACE"),
    floatSlider(kEnlargeDIThreshold, "Threshold", 4.0, 0.5, 15.0),
    floatSlider(kEnlargeDITemporal, "Temporal Processing", 0.625, 0, 1),
    endSubGroup(),
};

}  // namespace

class FCEnlargeRender final : public FCCallbackAdapter<BaseEnlargeRender> {
 public:
  FCEnlargeRender(FxBitmap* output, FxRenderInfo* info, FxHostAPIManager* apiManager, void* dllLib, FxObject* effect,
                  FxImage* source, void* processingData)
      : FCCallbackAdapter(output, info, apiManager, dllLib, effect, source, processingData) {
    fc_.prefillOutput = false;
    fc_.copyWholeInput = false;
    fc_.gathersFields = true;
    fc_.useSourceBitmap = false;
  }

  bool updateFrameType() override { return fc_.updateFrameType(); }
  // Outside Final Cut Pro the popup says what the clip is.
  int getFrameType() override {
    if (fc_.isFinalCutPro()) return fc_.getFrameType();
    return getIntValue(getParameterDiff() + kEnlargeVideoType) + 1;
  }
  void updateOutputSize() override {
    const int d = getParameterDiff();
    const EnlargeRegion r = enlargeRegion(getOutputWidth(), getOutputHeight(), getFloatValue(d + kEnlargeZoom),
                                          getFloatValue(d + kEnlargeHeightAdjustment));
    fc_.extentX = static_cast<float>(r.x);
    fc_.extentY = static_cast<float>(r.y);
    fc_.extentWidth = static_cast<float>(r.width);
    fc_.extentHeight = static_cast<float>(r.height);
  }
};

class FCEnlarge final : public FCCallbackEffect {
 public:
  // A new zoom or height adjustment changes the region's size: the core
  // object is rebuilt at the next render.
  bool parameterChanged(unsigned parmId) override {
    if (parmId == kEnlargeZoom || parmId == kEnlargeHeightAdjustment) deallocProcessingData();
    return FCCallbackEffect::parameterChanged(parmId);
  }

 protected:
  std::span<const FxParamSpec> parameterSpecs() const override {
    return std::span<const FxParamSpec>(kParams).subspan(BaseFCRender::hostIsFinalCutPro(_apiManager) ? 1 : 0);
  }
  std::optional<std::string> clipMessage(FxImage* input) override {
    if (input != nullptr && input->fieldOrder() != kFxFieldOrderProgressive &&
        !BaseFCRender::hostIsFinalCutPro(_apiManager))
      return std::string(kFieldDominanceMessage);
    return std::nullopt;
  }
  RenderResult renderFrame(FxBitmap* output, FxImage*, FxRenderInfo& info) override {
    return runCallbackAdapter<FCEnlargeRender>(output, info);
  }
};

FX_PLUG_BUNDLE(FCEnlarge, "Enlarge")
