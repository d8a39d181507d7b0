// The five-frame deinterlacing filter bundle (fx-di5f): the effect class,
// which keeps the core object between renders, and its render adapter around
// BaseDI5fRender.
#include "BaseDI5fRender.h"
#include "fx_callback_effect.h"

namespace {

// The field order toggle comes first: Final Cut Pro knows the clip's and is
// not asked.
constexpr FxParamSpec kParams[] = {
    toggle(kDI5fLowerFieldFirst, "!!! Field Order:Lower field first", true),
    floatSlider(kDI5fThreshold, "Threshold", 5.0, 0.5, 15.0),
    subGroup(kDI5fAdvanced, "ADVANCED"),
    floatSlider(kDI5fMotionCandidates, "Motion Candidates", 3.0, 1.0, 4.0, 1.0),
    floatSlider(kDI5fBalance, "Spatial-Temporal Balance", 0.65, 0, 1),
    endSubGroup(),
};

}  // namespace

class FCDI5fRender final : public FCCallbackAdapter<BaseDI5fRender> {
 public:
  FCDI5fRender(FxBitmap* output, FxRenderInfo* info, FxHostAPIManager* apiManager, void* dllLib, FxObject* effect,
               FxImage* source, void* processingData)
      : FCCallbackAdapter(output, info, apiManager, dllLib, effect, source, processingData) {
    fc_.copyWholeInput = true;
    fc_.gathersFields = true;
  }

  // Outside Final Cut Pro the toggle says which field comes first.
  bool isFieldLowerFirst() override {
    if (fc_.isFinalCutPro()) return fc_.isFieldLowerFirst();
    return fc_.getBoolValue(getParameterDiff() + kDI5fLowerFieldFirst);
  }
};

class FCDI5f final : public FCCallbackEffect {
 protected:
  std::span<const FxParamSpec> parameterSpecs() const override {
    return std::span<const FxParamSpec>(kParams).subspan(BaseFCRender::hostIsFinalCutPro(_apiManager) ? 1 : 0);
  }
  // Final Cut Pro says how the clip is interlaced; elsewhere the clip must be
  // marked progressive and the toggle gives the order.
  std::optional<std::string> clipMessage(FxImage* input) override {
    if (input == nullptr) return std::nullopt;
    const bool fcp = BaseFCRender::hostIsFinalCutPro(_apiManager);
    if (fcp && input->fieldOrder() == kFxFieldOrderProgressive)
      return std::string("Cannot deinterlace a progressive clip");
    if (!fcp && input->fieldOrder() != kFxFieldOrderProgressive) return std::string(kFieldDominanceMessage);
    return std::nullopt;
  }
  RenderResult renderFrame(FxBitmap* output, FxImage*, FxRenderInfo& info) override {
    return runCallbackAdapter<FCDI5fRender>(output, info);
  }
};

FX_PLUG_BUNDLE(FCDI5f, "Five-Frame Deinterlace")
