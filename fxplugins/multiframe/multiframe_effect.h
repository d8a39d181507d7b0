// What the filters that read neighbouring frames of the clip share: the
// effect, which refuses interlaced clips with a text of its own, and the
// render adapter, which forwards the algorithm's accessors to the framework
// and answers the clip's length and the neighbouring frames.
//
// The framework prefills the output with a copy of the whole input, so that
// whatever the algorithm leaves unwritten (a frame too small for its tiles,
// samples it cannot filter, the tiles after a cancel) shows the input.
//
//   class FCCleanerRGBRender final : public FCMultiFrameAdapter<BaseCleanerRGBRender> { ... };
//   class FCCleanerRGB final : public FCMultiFrameEffect<FCCleanerRGBRender> { ... parameterSpecs ... };
#pragma once

#include <optional>
#include <string>

#include "frame_slots.h"
#include "fx_effect.h"

// Interlaced clips are refused: the filters compare whole frames.
inline constexpr const char* kDeinterlaceFirstMessage = "Please de-interlace the clip\nto use this filter";

template <class Algorithm>
class FCMultiFrameAdapter : public FCSingleCallAdapter<Algorithm> {
 public:
  FCMultiFrameAdapter(FxBitmap* output, FxRenderInfo* info, FxHostAPIManager* apiManager, void* dllLib,
                      FxObject* effect)
      : FCSingleCallAdapter<Algorithm>(output, info, apiManager, dllLib, nullptr),
        apiManager_(apiManager),
        renderInfo_(info),
        effect_(effect) {
    this->fc_.gathersFields = true;
  }

 protected:
  // The host's interface for protocol P, or NULL.
  template <class P>
  P* hostAPI() const {
    return apiForProtocol<P>(apiManager_);
  }
  double renderTime() const { return renderInfo_ != nullptr ? renderInfo_->time : 0.0; }
  // The clip's length in frames; none without the host's timing interface.
  std::optional<double> inputDuration() const {
    FxTimingAPI* timing = hostAPI<FxTimingAPI>();
    if (timing == nullptr) return std::nullopt;
    return timing->durationOfInputToFilter(effect_);
  }
  // Fetches the frame at `time` into the next slot.
  [[nodiscard]] bool loadFrame(FxTemporalImageAPI* temporal, double time) {
    return renderInfo_ != nullptr && frames_.load(temporal, *renderInfo_, time);
  }

  FxHostAPIManager* apiManager_;
  FxRenderInfo* renderInfo_;
  FxObject* effect_;
  FrameSlots frames_;
};

template <class Adapter>
class FCMultiFrameEffect : public FCFilterEffect {
 protected:
  std::optional<std::string> clipMessage(FxImage* input) override {
    if (input != nullptr && input->fieldOrder() != kFxFieldOrderProgressive)
      return std::string(kDeinterlaceFirstMessage);
    return std::nullopt;
  }
  RenderResult renderFrame(FxBitmap* output, FxImage*, FxRenderInfo& info) override {
    Adapter adapter(output, &info, _apiManager, _dllLib, this);
    return renderResultOf(adapter, adapter.render());
  }
};
