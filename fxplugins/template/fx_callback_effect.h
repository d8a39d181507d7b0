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
class FCCallbackAdapter : public Algorithm {
 public:
  FCCallbackAdapter(FxBitmap* output, FxRenderInfo* info, FxHostAPIManager* apiManager, void* dllLib,
                    FxObject* effect, FxImage* source, void* processingData)
      : fc_(output, info, apiManager, dllLib, effect, source) {
    fc_.setProcessingData(processingData);
  }
  ~FCCallbackAdapter() override { BaseFCRender::releasePtrData(buffer_); }

  float getFloatValue(int id) override { return fc_.getFloatValue(id); }
  int getIntValue(int id) override { return fc_.getIntValue(id); }
  bool isDeep() override { return fc_.isDeep(); }
  bool conditionsValid() override { return fc_.conditionsValid(); }
  int getInputImageWidth() override { return fc_.getExtentWidth(); }
  int getInputImageHeight() override { return fc_.getExtentHeight(); }
  unsigned char* getOutputImagePtr() override { return fc_.getOutputImagePtrARGB(); }
  int getOutputRowBytes() override { return fc_.getOutputRowBytes(); }
  int getOutputHeight() override { return fc_.getOutputImageHeight(); }
  int getOutputWidth() override { return fc_.getOutputImageWidth(); }
  void* getDLLFunctionPtr(const char* name) override { return fc_.getDLLFunctionPtr(name); }
  void setErrorMessage(const char* text) override { fc_.setErrorMessage(text); }
  void checkForChanges() override { fc_.checkForChanges(); }
  int deallocKX() override { return fc_.deallocKX(); }
  void* getProcessingData() override { return fc_.getProcessingData(); }
  void setProcessingData(void* handle) override { fc_.setProcessingData(handle); }
  void* getInData() override { return fc_.getInData(); }
  int getFrameType() override { return fc_.getFrameType(); }
  int getCurrentTime() override { return fc_.getCurrentTime(); }
  int getTimeStep() override { return fc_.getTimeStep(); }
  double getFPS() override { return fc_.fps(); }
  int getTimeChange() override { return fc_.getTimeChange(); }
  FrameGetCallback getAFrameProcPtr() override { return &BaseFCCallbackRender::sMyCBGetAFrame; }
  ProgressCallback getProgressProcPtr() override { return &BaseFCCallbackRender::sMyCBProgress; }
  void complete() override { fc_.transferAlphaValues(); }
  unsigned char* allocatePtrData(unsigned long size) override {
    BaseFCRender::releasePtrData(buffer_);
    return buffer_ = fc_.allocatePtrData(size);
  }
  void releasePtrData() override {
    BaseFCRender::releasePtrData(buffer_);
    buffer_ = nullptr;
  }
  unsigned char* getInputImagePtr() override { return fc_.getInputImagePtrARGB(); }
  int getInputImageRowBytes() override { return fc_.getInputImageRowBytes(); }
  bool progress(int done, int total) override { return fc_.progress(done, total); }

  FCImageDataStore* createDataStore() { return fc_.createDataStore(); }
  const std::optional<std::string>& errorMessage() const { return fc_.errorMessage(); }
  bool wholeFrame() const { return holdsWholeFrame(fc_); }

 protected:
  BaseFCCallbackRender fc_;
  unsigned char* buffer_ = nullptr;
};
