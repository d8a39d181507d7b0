// One render request between an FxPlug host and a filter algorithm: fetches
// and checks the input frame, prepares the output (the host's bitmap, or a
// buffer of the framework's own when the host's cannot take the filter's
// writes), reads parameters at the render time, reports progress, binds core
// library functions by name and records the error message to show. Pointers
// handed out address the first pixel in ARGB order or in the host's own order
// (plugin format), as their names say; an RGBA frame's ARGB view starts one
// channel before its first pixel, inside the buffer (filters never write
// channel 0).
//
//   BaseFCRender r(output, &info, apiManager, dllLib, input);
//   r.copyWholeInput = true;
//   if (r.conditionsValid()) { ... filter ... store = r.createDataStore(); }
#pragma once

#include <optional>
#include <string>

#include "FCImageDataStore.h"
#include "NonInterlaceBitmap.h"
#include "fx_host_api.h"
#include "fx_image.h"
#include "pixel_functions.h"

// The core library, opened by its file name (beside this framework when it is
// there); NULL when it cannot be opened.
FXHB_API void* loadKXDLL();
// "RGBA", "ARGB", "R408", "R4FL" or "Unknown".
FXHB_API std::string getPixelFormatString(unsigned long format);
FXHB_API int debugAbsInt(int v);

class FXHB_API BaseFCRender {
 public:
  BaseFCRender(FxBitmap* output, FxRenderInfo* info, FxHostAPIManager* apiManager, void* dllLib);
  BaseFCRender(FxBitmap* output, FxRenderInfo* info, FxHostAPIManager* apiManager, void* dllLib, FxImage* source);
  virtual ~BaseFCRender();
  BaseFCRender(const BaseFCRender&) = delete;
  BaseFCRender& operator=(const BaseFCRender&) = delete;

  int init(FxBitmap* output, FxRenderInfo* info, FxHostAPIManager* apiManager, void* dllLib, FxImage* source);
  // Prepares the render; true when the filter may run. Below the highest
  // quality the input is copied to the output and the answer is false
  // without a message.
  virtual bool conditionsValid();

  float getFloatValue(int id) const;
  int getIntValue(int id) const;
  bool getBoolValue(int id) const;
  bool isHighQuality() const;
  bool isDeep() const;
  static bool isDeep(int bits) { return bits >= 9 && bits <= 16; }
  bool isRGBA() const;
  bool interlaced() const;
  static bool interlaced(FxRenderInfo*, int value) { return value != 0; }
  bool isFieldLowerFirst() const;
  static bool hostIsFinalCutPro(FxHostAPIManager* apiManager);
  bool isFinalCutPro() const { return hostIsFinalCutPro(apiManager); }
  // True when the user cancelled; otherwise reports done / total (total > 0).
  bool progress(int done, int total) const;

  int getInputImageWidth() const { return static_cast<int>(extentWidth); }
  int getInputImageHeight() const { return static_cast<int>(extentHeight); }
  int getExtentWidth() const { return static_cast<int>(extentWidth); }
  int getExtentHeight() const { return static_cast<int>(extentHeight); }
  int getExtentLeft() const { return 0; }
  int getExtentTop() const { return 0; }
  unsigned char* getInputImagePtrARGB() const;
  unsigned char* getInputImagePtrPlatformFormat() const;
  int getInputImageRowBytes() const;
  int getOutputImageWidth() const { return static_cast<int>(outputWidth); }
  int getOutputImageHeight() const { return static_cast<int>(outputHeight); }
  int getOutputField() const { return 0; }

  bool useOutDataPtr() const;
  int getOutputRowBytes() const;
  unsigned char* createOutputDataPtr();
  unsigned char* getOutputImagePtrPluginFormat();
  unsigned char* getOutputImagePtrARGB();
  void setOutputSize(float width, float height);

  unsigned char* allocatePtrData(unsigned long size) const;
  static void releasePtrData(unsigned char* p);
  void copyInputToOutput();
  void transferAlphaValues();
  // A processed frame (host channel order; 16-bit samples for a float bitmap)
  // into a host bitmap: the field the bitmap is, centred.
  static void transferDataToFXBitmap(unsigned char* buffer, int rowBytes, int width, int height, FxBitmap* bitmap);
  // The own output buffer handed to a new store (one reference for the
  // caller), or NULL when the filter wrote straight into the host bitmap.
  FCImageDataStore* createDataStore();
  void checkForChanges();
  void checkIfOutputChanged();

  void setErrorMessageWithNSString(const std::string& message);
  void setErrorMessage(const char* message);
  const std::optional<std::string>& errorMessage() const { return errorMessage_; }
  void* getDLLFunctionPtr(const char* name);

  NonInterlaceBitmap* input() const { return inputBitmap; }
  FxBitmap* output() const { return outputBitmap; }

  // Flags the render adapters set before conditionsValid.
  bool prefillOutput = true;
  bool copyWholeInput = false;
  bool gathersFields = false;
  bool useSourceBitmap = false;
  float extentX = 0, extentY = 0, extentWidth = 0, extentHeight = 0;

 protected:
  FxRenderInfo* renderInfo = nullptr;
  FxHostAPIManager* apiManager = nullptr;
  FxParameterRetrievalAPI* parameterAPI = nullptr;
  FxProgressAPI* progressAPI = nullptr;
  void* dllLib = nullptr;
  NonInterlaceBitmap* inputBitmap = nullptr;
  FxBitmap* outputBitmap = nullptr;
  unsigned char* outDataPtr = nullptr;
  float outputWidth = 0, outputHeight = 0;
  FxImage* sourceBitmap = nullptr;

 private:
  std::optional<std::string> errorMessage_;
  void copyOrAlpha(bool alphaOnly);
  int inputChannelBytes() const;
};
