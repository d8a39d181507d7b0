#include "fx_effect.h"

#include <dlfcn.h>

#include <cstdlib>
#include <exception>

#include "fx_log.h"

namespace {

// A protocol method's body: an exception answers NO, logged.
template <class F>
bool guarded(const char* method, F&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& e) {
    std::string line = std::string(method) + " failed: " + e.what();
    FxLogLine(line.c_str());
  } catch (...) {
    std::string line = std::string(method) + " failed";
    FxLogLine(line.c_str());
  }
  return false;
}

}  // namespace

bool FCFilterEffect::initWithAPIManager(FxHostAPIManager* apiManager) {
  _apiManager = apiManager;
  _dllLib = loadKXDLL();
  return _dllLib != nullptr;
}

FCFilterEffect::~FCFilterEffect() {
  if (_dllLib != nullptr) {
    ::dlclose(_dllLib);
    _dllLib = nullptr;
  }
  dropStore();
}

void FCFilterEffect::dropStore() {
  if (_dataStore != nullptr) _dataStore->release();
  _dataStore = nullptr;
}

FxProperties FCFilterEffect::properties() {
  FxProperties p{{"SupportsRowBytes", 1}, {"SupportsR408", 0}, {"SupportsR4fl", 0},
                 {"MayRemapTime", 1},     {"PreservesAlpha", 1}, {"EquivalentSMPTEWipeCode", 0}};
  if (hasPixelIndependentKey()) p["PixelIndependent"] = 0;
  return p;
}

bool FCFilterEffect::addParameters() {
  return guarded("addParameters", [&] { return declareParameters(_apiManager, parameterSpecs()); });
}

bool FCFilterEffect::parameterChanged(unsigned) {
  dropStore();
  return true;
}

bool FCFilterEffect::getOutputWidth_height_withInput_withInfo(unsigned* width, unsigned* height, FxImage* input,
                                                              const FxRenderInfo&) {
  if (width == nullptr || height == nullptr || input == nullptr) return false;
  *width = input->width();
  *height = input->height();
  return true;
}

bool FCFilterEffect::frameSetup_inputInfo_hardware_software(const FxRenderInfo& info, const FxImageInfo&,
                                                            bool* hardware, bool* software) {
  if (software != nullptr) *software = true;
  if (hardware != nullptr) *hardware = false;
  if (_dataStore != nullptr && !_dataStore->isInterLaceOfImage(info.time)) dropStore();
  return true;
}

bool FCFilterEffect::renderOutput_withInput_withInfo(FxImage* output, FxImage* input, const FxRenderInfo& info) {
  return guarded("renderOutput", [&] {
    if (_dllLib == nullptr || output == nullptr || output->imageType() != kFxImageTypeBitmap) return false;
    FxBitmap* out = static_cast<FxBitmap*>(output);
    if (const std::optional<std::string> text = clipMessage(input)) {
      // The box stands in for the picture; the log line lets a host that
      // renders unattended tell the user, as the framework's recorded errors do.
      FxLogLine(("Error message - " + *text).c_str());
      FCImageDataStore::textBoxMessage_bitmap(*text, out);
      return true;
    }
    if (_dataStore != nullptr) {
      if (_dataStore->fitsBitmap(out)) {
        _dataStore->transferToImage(out);
        return true;
      }
      // The host changed the depth or the pixel format since the frame was
      // made: that bitmap is rendered as if there were no store.
      dropStore();
    }
    FxRenderInfo renderInfo = info;
    RenderResult r = renderFrame(out, input, renderInfo);
    if (!r.done) {
      if (!r.message) return false;
      FCImageDataStore::textBoxMessage_bitmap("Render Error:\n" + *r.message, out);
      return true;
    }
    _dataStore = r.store;
    if (_dataStore == nullptr) return true;
    if (!_dataStore->fitsBitmap(out)) {
      // An input of another kind than the output: the frame was made in a
      // layout this output cannot take.
      dropStore();
      return false;
    }
    if (r.wholeFrame) {
      _dataStore->transferToImage(out);
      return true;
    }
    // The buffer holds the one field image the host handed over: it goes
    // into the field bitmap row for row, and it is no frame whose second
    // field could be served later.
    FxImageInfo asImage = out->imageInfo();
    asImage.field = kFxFieldNone;
    FxRef<FxBitmap> view = FxRef<FxBitmap>::adopt(FxBitmap::wrap(asImage, out->dataPtr(), out->rowBytes(), out));
    if (view) _dataStore->transferToImage(view.get());
    dropStore();
    return view.get() != nullptr;
  });
}

void* FCFilterEffect::allocatePointer(unsigned long size) { return std::malloc(size); }

void FCFilterEffect::freePointer(void* p) {
  if (p != nullptr) std::free(p);
}
