// What the two filters driven by a core video object share: the effect that
// keeps the object's handle between renders and frees it when it goes, and
// the render adapter that forwards the algorithm's accessors to a callback
// render adapter of the framework.
//
//   class FCDI5fRender final : public FCCallbackAdapter<BaseDI5fRender> { ... flags, filter accessors ... };
//   class FCDI5f final : public FCCallbackEffect { ... renderFrame: runCallbackAdapter<FCDI5fRender>(...) ... };
#pragma once

#include <string>

#include "BaseFCCallbackRender.h"
#include "fx_effect.h"
#include "vidproc.h"

// The text shown outside Final Cut Pro for a clip not marked progressive.
inline constexpr const char* kFieldDominanceMessage =
    "Please change \u201cField Dominance\u201d\nof the clip to \u201cNone\u201d,\nsee User\u2019s Guide for details\u201d";

class FCCallbackEffect : public FCFilterEffect {
 protected:
  ~FCCallbackEffect() override { deallocProcessingData(); }

  // Frees the core object (kxObjFree, when the library has it) and forgets it.
  void deallocProcessingData();

  // One render through the adapter; the effect takes the adapter's handle
  // back whatever the render answers, since the render may have freed the
  // object and made another.
  template <class Adapter>
  RenderResult runCallbackAdapter(FxBitmap* output, FxRenderInfo& info) {
    Adapter adapter(output, &info, _apiManager, _dllLib, this, nullptr, _processingData);
    bool done = false;
    try {
      done = adapter.render();
    } catch (...) {
      _processingData = adapter.getProcessingData();
      throw;
    }
    _processingData = adapter.getProcessingData();
    return renderResultOf(adapter, done);
  }

  void* _processingData = nullptr;
};

// The render adapter of a video-object algorithm: every accessor forwarded to
// the framework's callback adapter, which holds the effect's handle from the
// start. Algorithm derives from CallbackAlgorithmHost; the filter's adapter
// sets the framework flags and answers what is its own.
template <class Algorithm>
class FCCallbackAdapter : public FCForwardingAdapter<Algorithm, BaseFCCallbackRender> {
 public:
  FCCallbackAdapter(FxBitmap* output, FxRenderInfo* info, FxHostAPIManager* apiManager, void* dllLib,
                    FxObject* effect, FxImage* source, void* processingData)
      : FCForwardingAdapter<Algorithm, BaseFCCallbackRender>(output, info, apiManager, dllLib, effect, source) {
    this->fc_.setProcessingData(processingData);
  }

  int getOutputHeight() override { return this->fc_.getOutputImageHeight(); }
  int getOutputWidth() override { return this->fc_.getOutputImageWidth(); }
  int deallocKX() override { return this->fc_.deallocKX(); }
  void* getProcessingData() override { return this->fc_.getProcessingData(); }
  void setProcessingData(void* handle) override { this->fc_.setProcessingData(handle); }
  void* getInData() override { return this->fc_.getInData(); }
  int getFrameType() override { return this->fc_.getFrameType(); }
  int getCurrentTime() override { return this->fc_.getCurrentTime(); }
  int getTimeStep() override { return this->fc_.getTimeStep(); }
  double getFPS() override { return this->fc_.fps(); }
  int getTimeChange() override { return this->fc_.getTimeChange(); }
  FrameGetCallback getAFrameProcPtr() override { return &BaseFCCallbackRender::sMyCBGetAFrame; }
  ProgressCallback getProgressProcPtr() override { return &BaseFCCallbackRender::sMyCBProgress; }
  void complete() override { this->fc_.transferAlphaValues(); }
};
