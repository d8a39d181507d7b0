// What every filter bundle shares: the effect class's protocol methods (core
// library handle, properties, parameters, frame store, the render entry),
// the render adapter that forwards a filter algorithm's accessors to the
// framework, and the bundle's C exports.
//
//   class FCRGBEdge final : public FCSingleCallEffect<FCRGBEdgeRender, kParams> {};
//   FX_PLUG_BUNDLE(FCRGBEdge, "RGB Edge")
//
// No protocol method lets an exception out: a failure answers NO and is
// logged.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>

#include "BaseFCRender.h"
#include "fx_filter.h"
#include "fx_log.h"
#include "fx_parameters.h"

class FCFilterEffect : public FxFilter {
 public:
  bool variesOverTime() override { return false; }
  FxProperties properties() override;
  bool addParameters() override;
  bool parameterChanged(unsigned parmId) override;
  bool getOutputWidth_height_withInput_withInfo(unsigned* width, unsigned* height, FxImage* input,
                                                const FxRenderInfo& info) override;
  bool frameSetup_inputInfo_hardware_software(const FxRenderInfo& info, const FxImageInfo& inputInfo, bool* hardware,
                                              bool* software) override;
  bool renderOutput_withInput_withInfo(FxImage* output, FxImage* input, const FxRenderInfo& info) override;
  bool frameCleanup() override { return true; }

  // Nobody calls these; kept for bundles that expect them.
  void* getDllFunction(const char*) { return nullptr; }
  void* allocatePointer(unsigned long size);
  void freePointer(void* p);

  // Opens the core library; false (the initializer's nil) when it cannot.
  [[nodiscard]] bool initWithAPIManager(FxHostAPIManager* apiManager);

 protected:
  ~FCFilterEffect() override;

 public:
  struct RenderResult {
    bool done = false;                       // the output or the own buffer holds the frame
    std::optional<std::string> message;      // on failure: the text to show, or none
    FCImageDataStore* store = nullptr;       // the own buffer, one reference
    bool wholeFrame = false;                 // the store holds a frame of both fields
  };

 protected:
  virtual std::span<const FxParamSpec> parameterSpecs() const = 0;
  virtual RenderResult renderFrame(FxBitmap* output, FxImage* input, FxRenderInfo& info) = 0;
  virtual bool hasPixelIndependentKey() const { return true; }
  // A text drawn instead of a render when the filter cannot take the clip as
  // it comes (its field order); none by default.
  virtual std::optional<std::string> clipMessage(FxImage* /*input*/) { return std::nullopt; }

  FxHostAPIManager* _apiManager = nullptr;
  void* _dllLib = nullptr;
  FCImageDataStore* _dataStore = nullptr;

 private:
  void dropStore();
};

// The framework adapter's result is a whole frame (not one field of it) or
// was woven from both fields.
inline bool holdsWholeFrame(const BaseFCRender& fc) {
  return fc.output() == nullptr || fc.output()->field() == 0 || (fc.input() != nullptr && fc.input()->woven());
}

// The accessors every algorithm has (RenderAccessors), forwarded to the
// framework adapter held by value (built from the constructor's arguments),
// with one scratch buffer freed with the adapter.
template <class Algorithm, class Framework>
class FCForwardingAdapter : public Algorithm {
 public:
  template <class... Args>
  explicit FCForwardingAdapter(Args&&... args) : fc_(std::forward<Args>(args)...) {}
  ~FCForwardingAdapter() override { BaseFCRender::releasePtrData(buffer_); }

  float getFloatValue(int id) override { return fc_.getFloatValue(id); }
  int getIntValue(int id) override { return fc_.getIntValue(id); }
  bool isDeep() override { return fc_.isDeep(); }
  bool conditionsValid() override { return fc_.conditionsValid(); }
  unsigned char* allocatePtrData(unsigned long size) override {
    BaseFCRender::releasePtrData(buffer_);
    return buffer_ = fc_.allocatePtrData(size);
  }
  void releasePtrData() override {
    BaseFCRender::releasePtrData(buffer_);
    buffer_ = nullptr;
  }
  int getInputImageWidth() override { return fc_.getInputImageWidth(); }
  int getInputImageHeight() override { return fc_.getInputImageHeight(); }
  unsigned char* getInputImagePtr() override { return fc_.getInputImagePtrARGB(); }
  int getInputImageRowBytes() override { return fc_.getInputImageRowBytes(); }
  unsigned char* getOutputImagePtr() override { return fc_.getOutputImagePtrARGB(); }
  int getOutputRowBytes() override { return fc_.getOutputRowBytes(); }
  void* getDLLFunctionPtr(const char* name) override { return fc_.getDLLFunctionPtr(name); }
  void setErrorMessage(const char* text) override { fc_.setErrorMessage(text); }
  bool progress(int done, int total) override { return fc_.progress(done, total); }
  void checkForChanges() override { fc_.checkForChanges(); }

  FCImageDataStore* createDataStore() { return fc_.createDataStore(); }
  const std::optional<std::string>& errorMessage() const { return fc_.errorMessage(); }
  bool wholeFrame() const { return holdsWholeFrame(fc_); }

 protected:
  Framework fc_;
  unsigned char* buffer_ = nullptr;
};

// The render adapter of a single-call filter algorithm: built with the
// render's input image, copying the whole input and not gathering fields.
// Algorithm derives from AlgorithmHost (algorithm_host.h).
template <class Algorithm>
class FCSingleCallAdapter : public FCForwardingAdapter<Algorithm, BaseFCRender> {
 public:
  FCSingleCallAdapter(FxBitmap* output, FxRenderInfo* info, FxHostAPIManager* apiManager, void* dllLib,
                      FxImage* input)
      : FCForwardingAdapter<Algorithm, BaseFCRender>(output, info, apiManager, dllLib, input) {
    this->fc_.copyWholeInput = true;
    this->fc_.gathersFields = false;
  }

  int getExtentWidth() override { return this->fc_.getExtentWidth(); }
  int getExtentHeight() override { return this->fc_.getExtentHeight(); }
  int getExtentLeft() override { return this->fc_.getExtentLeft(); }
  int getExtentTop() override { return this->fc_.getExtentTop(); }
  bool isHighQuality() override { return this->fc_.isHighQuality(); }
  bool interlaced() override { return this->fc_.interlaced(); }
};

// What a render adapter leaves after its render answered `done`: the message
// of a failure, or the own output buffer as a store.
template <class Adapter>
FCFilterEffect::RenderResult renderResultOf(Adapter& adapter, bool done) {
  FCFilterEffect::RenderResult r;
  r.done = done;
  if (!done) {
    r.message = adapter.errorMessage();
    return r;
  }
  r.store = adapter.createDataStore();
  r.wholeFrame = adapter.wholeFrame();
  return r;
}

// Runs one render of a single-call filter through its adapter.
template <class Adapter>
FCFilterEffect::RenderResult runSingleCallAdapter(FxBitmap* output, FxImage* input, FxRenderInfo& info,
                                                  FxHostAPIManager* apiManager, void* dllLib) {
  Adapter adapter(output, &info, apiManager, dllLib, input);
  return renderResultOf(adapter, adapter.render());
}

// The effect class of a filter rendered by one call of its adapter over the
// frame, with the bundle's own parameter table.
template <class Adapter, const auto& kParams>
class FCSingleCallEffect : public FCFilterEffect {
 protected:
  std::span<const FxParamSpec> parameterSpecs() const override { return kParams; }
  RenderResult renderFrame(FxBitmap* output, FxImage* input, FxRenderInfo& info) override {
    return runSingleCallAdapter<Adapter>(output, input, info, _apiManager, _dllLib);
  }
};

// Creates an effect object for the host: NULL when its initializer fails.
template <class Effect>
FxFilter* createEffect(FxHostAPIManager* apiManager) noexcept {
  try {
    Effect* e = new Effect();
    if (e->initWithAPIManager(apiManager)) return e;
    e->release();
  } catch (...) {
    FxLogLine("Could not create the filter");
  }
  return nullptr;
}

#define FX_PLUG_BUNDLE(EffectClass, DisplayName)                                                        \
  extern "C" __attribute__((visibility("default"))) FxFilter* FxPlugCreateFilter(FxHostAPIManager* m) { \
    return createEffect<EffectClass>(m);                                                                \
  }                                                                                                     \
  extern "C" __attribute__((visibility("default"))) const FxBundleInfo* FxPlugBundleInfo() {            \
    static constexpr FxBundleInfo kInfo{#EffectClass, DisplayName};                                     \
    return &kInfo;                                                                                      \
  }
