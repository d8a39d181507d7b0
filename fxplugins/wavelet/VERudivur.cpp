// The wavelet filter bundle (fx-wavelet): the effect class and its render
// adapter around BaseWaveletRender.
#include "BaseWaveletRender.h"
#include "fx_effect.h"

namespace {

// Declared to the host in this order: the two main sliders, then the collapsed ADVANCED subgroup
// holding the rest, closed by endSubGroup(). The render reads ids 6 to 14 as a base id plus a step
// of 0 to 2, so each trio of scale or channel ids must stay consecutive.
constexpr FxParamSpec kParams[] = {
    floatSlider(kWaveletNoiseThreshold, "Noise Threshold", 2, 0, 20),
    floatSlider(kWaveletSharpness, "Sharpness", 1, 0.25, 4),
    subGroup(kWaveletAdvanced, "ADVANCED"),
    floatSlider(kWaveletMaxSuppression, "Max Suppression", 0.9, 0, 1),
    floatSlider(kWaveletThresholdHardness, "Threshold Hardness", 0.5, 0, 1),
    floatSlider(kWaveletThresholdAdj45, "Threshold Adj.(R=4.5)", 1, 0.25, 4),
    floatSlider(kWaveletThresholdAdj22, "Threshold Adj.(R=2.2)", 1, 0.25, 4),
    floatSlider(kWaveletThresholdAdj10, "Threshold Adj.(R=1.0)", 1, 0.25, 4),
    floatSlider(kWaveletSharpAdj45, "Sharp Adj.(R=4.5)", 0, -2, 2),
    floatSlider(kWaveletSharpAdj22, "Sharp Adj.(R=2.2)", 0, -2, 2),
    floatSlider(kWaveletSharpAdj10, "Sharp Adj.(R=1.0)", 0, -2, 2),
    floatSlider(kWaveletRThresholdAdj, "R Threshold Adj.", 1, 0.25, 4),
    floatSlider(kWaveletGThresholdAdj, "G Threshold Adj.", 1, 0.25, 4),
    floatSlider(kWaveletBThresholdAdj, "B Threshold Adj.", 1, 0.25, 4),
    endSubGroup(),
};

}  // namespace

// Takes the single-call adapter's constructor as it is, so the whole input is copied and no fields
// are gathered.
class VERudivurRender final : public FCSingleCallAdapter<BaseWaveletRender> {
 public:
  using FCSingleCallAdapter::FCSingleCallAdapter;
};

// Each render builds one VERudivurRender and turns its answer into a RenderResult.
class VERudivur final : public FCSingleCallEffect<VERudivurRender, kParams> {};

FX_PLUG_BUNDLE(VERudivur, "Wavelet Filter")
