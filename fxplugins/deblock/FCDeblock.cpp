// The deblocking filter bundle (fx-deblock): the effect class and its render
// adapter around BaseDeblockRender.
#include "BaseDeblockRender.h"
#include "fx_effect.h"

namespace {

// Indexed by the subsample popup's entry, which BaseDeblockRender reads as a float and truncates
// toward zero.
constexpr const char* kSubsamplings[] = {"4:4:4", "4:2:2", "4:1:1"};

// A suppression of 0 leaves the output as the input. The subsample default is entry 1, which is
// 4:2:2.
constexpr FxParamSpec kParams[] = {
    floatSlider(kDeblockSuppression, "Supression %", 30, 0, 100, 1),
    subGroup(kDeblockAdvanced, "ADVANCED"),
    popupMenu(kDeblockSubsample, "YCbCr Subsample", 1, kSubsamplings),
    toggle(kDeblockBestQuality, "slow/best quality - Processing mode", true),
    endSubGroup(),
};

}  // namespace

class FCDeblockRender final : public FCSingleCallAdapter<BaseDeblockRender> {
 public:
  using FCSingleCallAdapter::FCSingleCallAdapter;
  // Both accessors forward to the framework render object fc_.
  bool getBoolValue(int id) override { return fc_.getBoolValue(id); }
  void transferAlphaValues() override { fc_.transferAlphaValues(); }
};

class FCDeblock final : public FCSingleCallEffect<FCDeblockRender, kParams> {};

FX_PLUG_BUNDLE(FCDeblock, "Deblock")
