/*
 * Carries out one render request. Construction stores the host pointers and resets the extent.
 * conditionsValid fetches the input as a NonInterlaceBitmap, checks the output pixel format and
 * the quality, may prefill the output, and acquires the parameter and progress interfaces. The
 * output is either the host bitmap or a zeroed buffer held in outDataPtr, as useOutDataPtr
 * decides. createDataStore hands that buffer to a store and gives up ownership, and the destructor
 * frees whatever buffer is still held. copyOrAlpha copies or rescales the input extent into the
 * output, transferDataToFXBitmap centres a processed buffer into a host bitmap or one field of it,
 * and errors are recorded as a message and logged.
 */
#include "BaseFCRender.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core_binding.h"
#include "fx_message.h"

namespace {

// Makes the version line appear once per process even when renders start on several threads at
// once: exchange returns true to every caller after the first.
std::atomic<bool> gLibraryLogged{false};
constexpr const char* kFxPlugFrameworkVersion = "1.2.4";

// Negative values and NaN fail v > 0 and become 0; positive values truncate, so 3.9 becomes 3.
unsigned truncUnsigned(float v) { return v > 0 ? static_cast<unsigned>(v) : 0u; }

// Samples of one pixel: a run of 4 samples of T.
// Source columns past `lastCol` (the input's last column from the extent's
// left) read that column.
template <class T>
void copyPixels(const unsigned char* srcRow, unsigned char* dstRow, unsigned ow, float colScale, bool scaled,
                int alpha, unsigned lastCol) {
  const T* s = reinterpret_cast<const T*>(srcRow);
  T* d = reinterpret_cast<T*>(dstRow);
  for (unsigned x = 0; x < ow; ++x) {
    // With scaling, the source column is x * colScale truncated: output width 4 from extent width
    // 8 reads columns 0, 2, 4 and 6. The min keeps every read inside the input.
    const unsigned sx = std::min(scaled ? static_cast<unsigned>(static_cast<float>(x) * colScale) : x, lastCol);
    // A negative alpha copies all four samples; otherwise only the sample at that index is
    // written, and the colour samples keep what they held.
    if (alpha < 0)
      std::memcpy(d + 4 * size_t{x}, s + 4 * size_t{sx}, 4 * sizeof(T));
    else
      d[4 * size_t{x} + alpha] = s[4 * size_t{sx} + alpha];
  }
}

}  // namespace

void* loadKXDLL() { return openCoreLibrary(); }

std::string getPixelFormatString(unsigned long format) {
  switch (format) {
    case 0: return "RGBA";
    case 2: return "ARGB";
    case 4: return "R408";
    case 5: return "R4FL";
    default: return "Unknown";
  }
}

int debugAbsInt(int v) { return v < 0 ? -v : v; }

BaseFCRender::BaseFCRender(FxBitmap* output, FxRenderInfo* info, FxHostAPIManager* api, void* lib) {
  // init always returns 0, so its result is dropped.
  static_cast<void>(init(output, info, api, lib, nullptr));
}

BaseFCRender::BaseFCRender(FxBitmap* output, FxRenderInfo* info, FxHostAPIManager* api, void* lib, FxImage* source) {
  static_cast<void>(init(output, info, api, lib, source));
}

int BaseFCRender::init(FxBitmap* output, FxRenderInfo* info, FxHostAPIManager* api, void* lib, FxImage* source) {
  outputBitmap = output;
  apiManager = api;
  renderInfo = info;
  dllLib = lib;
  sourceBitmap = source;
  // The parameter interface is fetched here so that parameter reads work before conditionsValid,
  // which fetches it again.
  parameterAPI = apiForProtocol<FxParameterRetrievalAPI>(apiManager);
  if (!gLibraryLogged.exchange(true)) fxLog(fxFormat("FXPlug version '%s'", kFxPlugFrameworkVersion));
  // The extent starts empty. conditionsValid sets its size from the input, and the origin stays 0
  // unless a caller sets it.
  extentX = extentY = extentWidth = extentHeight = 0;
  return 0;
}

BaseFCRender::~BaseFCRender() {
  std::free(outDataPtr);
  if (inputBitmap != nullptr) inputBitmap->release();
}

bool BaseFCRender::conditionsValid() {
  FxTemporalImageAPI* temporal = apiForProtocol<FxTemporalImageAPI>(apiManager);
  if (temporal == nullptr) {
    setErrorMessage("Could not load 'FxTemporalImageAPI'");
    return false;
  }
  if (renderInfo == nullptr || outputBitmap == nullptr) {
    setErrorMessage("Unable to create NonInterlaceBitmap");
    return false;
  }
  // A repeated call releases the previous input before fetching a new one, so only one input is
  // held at a time.
  if (inputBitmap != nullptr) inputBitmap->release();
  inputBitmap =
      NonInterlaceBitmap::initWithTemporalAPI_withInfo_atTime_gathersFields_renderInputBitmap_useSourceBitmap(
          temporal, *renderInfo, renderInfo->time, gathersFields, sourceBitmap, useSourceBitmap);
  if (inputBitmap == nullptr) {
    setErrorMessage("Unable to create NonInterlaceBitmap");
    return false;
  }
  // The output size and the extent both start as the input's size; setOutputSize can change the
  // output afterwards.
  outputWidth = extentWidth = static_cast<float>(inputBitmap->width());
  outputHeight = extentHeight = static_cast<float>(inputBitmap->height());
  // Nothing is written into an output whose layout is not known.
  const unsigned format = outputBitmap->imageInfo().pixelFormat;
  if (format != kFxPixelFormatARGB && format != kFxPixelFormatRGBA) {
    setErrorMessageWithNSString(
        fxFormat("Wrong output Pixel Format '%s'", getPixelFormatString(format).c_str()));
    return false;
  }
  // Below high quality the frame passes through unchanged. This happens before prefilling and
  // before the parameter and progress interfaces are acquired, so those stay as they were.
  if (!isHighQuality()) {
    copyInputToOutput();
    return false;
  }
  // With copyWholeInput the output starts as a copy of the input. Without it only alpha is carried
  // over, and colour keeps what the output held (zeros in the framework's own buffer).
  if (prefillOutput) {
    if (copyWholeInput)
      copyInputToOutput();
    else
      transferAlphaValues();
  }
  parameterAPI = apiForProtocol<FxParameterRetrievalAPI>(apiManager);
  if (parameterAPI == nullptr) {
    setErrorMessage("Could not retrieve 'FxParameterRetrievalAPI'");
    return false;
  }
  progressAPI = apiForProtocol<FxProgressAPI>(apiManager);
  if (progressAPI == nullptr) {
    setErrorMessage("Could not retrieve 'FxProgressAPI'");
    return false;
  }
  return true;
}

float BaseFCRender::getFloatValue(int id) const {
  // Each of the three readers answers its type's zero when the interface or render info is absent
  // or the host reports failure, so a zero result can mean either a failed read or a stored zero.
  double v = 0;
  if (parameterAPI == nullptr || renderInfo == nullptr ||
      !parameterAPI->getFloatValue_fromParm_atTime(&v, static_cast<unsigned>(id), renderInfo->time))
    return 0.0f;
  return static_cast<float>(v);
}

int BaseFCRender::getIntValue(int id) const {
  int v = 0;
  if (parameterAPI == nullptr || renderInfo == nullptr ||
      !parameterAPI->getIntValue_fromParm_atTime(&v, static_cast<unsigned>(id), renderInfo->time))
    return 0;
  return v;
}

bool BaseFCRender::getBoolValue(int id) const {
  bool v = false;
  if (parameterAPI == nullptr || renderInfo == nullptr ||
      !parameterAPI->getBoolValue_fromParm_atTime(&v, static_cast<unsigned>(id), renderInfo->time))
    return false;
  return v;
}

// Quality level 2 is the only level treated as high quality.
bool BaseFCRender::isHighQuality() const { return renderInfo != nullptr && renderInfo->qualityLevel == 2; }
// Depths of 9 to 16 bits count as deep, so 16-bit input is deep while 8-bit and 32-bit input are
// not.
bool BaseFCRender::isDeep() const { return inputBitmap != nullptr && isDeep(inputBitmap->depth()); }
bool BaseFCRender::isRGBA() const { return inputBitmap != nullptr && inputBitmap->isRGBA(); }
// The input counts as interlaced only when the adapter gathers fields and the input reports a
// field order other than 0.
bool BaseFCRender::interlaced() const { return gathersFields && inputBitmap != nullptr && inputBitmap->fieldOrder() != 0; }
bool BaseFCRender::isFieldLowerFirst() const { return inputBitmap != nullptr && inputBitmap->fieldOrder() == 2; }

bool BaseFCRender::hostIsFinalCutPro(FxHostAPIManager* api) {
  FxRef<FxHostCapabilities> caps = FxRef<FxHostCapabilities>::adopt(FxHostCapabilities::initWithAPIManager(api));
  return caps && caps->hostIsFCP();
}

bool BaseFCRender::progress(int done, int total) const {
  if (progressAPI == nullptr) return false;
  // A cancel is answered before any update, so the progress display does not move after a cancel.
  // A total of 0 or less updates nothing.
  if (progressAPI->userHasCancelled()) return true;
  if (total > 0) progressAPI->updateProgress(static_cast<float>(done) / static_cast<float>(total));
  return false;
}

unsigned char* BaseFCRender::getInputImagePtrARGB() const {
  // Points at the extent's origin inside the input, with a negative origin treated as 0.
  return inputBitmap != nullptr ? inputBitmap->dataPtrARGBForPositionX_Y(truncUnsigned(extentX), truncUnsigned(extentY))
                                : nullptr;
}

unsigned char* BaseFCRender::getInputImagePtrPlatformFormat() const {
  return inputBitmap != nullptr
             ? inputBitmap->dataPtrPluginFormatForPositionX_Y(truncUnsigned(extentX), truncUnsigned(extentY))
             : nullptr;
}

int BaseFCRender::getInputImageRowBytes() const {
  return inputBitmap != nullptr ? static_cast<int>(inputBitmap->rowBytes()) : 0;
}

// Bytes per sample come from the input depth: 8-bit gives 1 and 16-bit gives 2. With no input, 1
// is assumed.
int BaseFCRender::inputChannelBytes() const { return inputBitmap != nullptr ? inputBitmap->depth() / 8 : 1; }

bool BaseFCRender::useOutDataPtr() const {
  // The filter writes into the framework's own buffer instead of the host bitmap in any of these
  // cases: float rendering, a single output field while fields are gathered, an output size unlike
  // the host bitmap's, a sample size unlike the input's, or RGBA order.
  if (renderInfo != nullptr && renderInfo->depth == kFxRenderDepthFloat) return true;
  if (gathersFields && outputBitmap != nullptr && outputBitmap->field() != 0) return true;
  if (outputBitmap == nullptr || outputWidth != static_cast<float>(outputBitmap->width()) ||
      outputHeight != static_cast<float>(outputBitmap->height()))
    return true;
  // Writes of one sample size never go into a bitmap of another.
  if (bytesPerChannelInFxImage(static_cast<int>(outputBitmap->depth())) != inputChannelBytes()) return true;
  return isRGBA();
}

int BaseFCRender::getOutputRowBytes() const {
  // The own buffer packs its rows tightly, at 4 samples of 1 or 2 bytes each, so 1920 deep pixels
  // take 15360 bytes.
  if (useOutDataPtr()) return static_cast<int>(outputWidth) * (isDeep() ? 8 : 4);
  return static_cast<int>(outputBitmap->rowBytes());
}

unsigned char* BaseFCRender::createOutputDataPtr() {
  // The buffer is allocated once and reused until setOutputSize changes the size or
  // createDataStore takes it.
  if (outDataPtr == nullptr) {
    // One extra sample is added for RGBA because the ARGB view starts one sample before the first
    // pixel. The size is at least 1 byte, so calloc never gets a zero size.
    const size_t bytes = static_cast<size_t>(getOutputRowBytes()) * truncUnsigned(outputHeight) +
                         (isRGBA() ? static_cast<size_t>(inputChannelBytes()) : 0);
    // Cleared: rows a filter leaves alone never show old memory.
    outDataPtr = static_cast<unsigned char*>(std::calloc(std::max<size_t>(bytes, 1), 1));
  }
  return outDataPtr;
}

unsigned char* BaseFCRender::getOutputImagePtrPluginFormat() {
  if (!useOutDataPtr()) return static_cast<unsigned char*>(outputBitmap->dataPtr());
  unsigned char* p = createOutputDataPtr();
  if (p == nullptr) return nullptr;
  // The plugin-format pointer skips the leading extra sample of an RGBA buffer, and
  // getOutputImagePtrARGB takes that offset back.
  return isRGBA() ? p + inputChannelBytes() : p;
}

unsigned char* BaseFCRender::getOutputImagePtrARGB() {
  unsigned char* p = getOutputImagePtrPluginFormat();
  if (p == nullptr) return nullptr;
  return isRGBA() ? p - inputChannelBytes() : p;
}

void BaseFCRender::setOutputSize(float width, float height) {
  // The buffer is dropped only when the size really changes, so the next createOutputDataPtr
  // allocates for the new size.
  if (outDataPtr != nullptr && (width != outputWidth || height != outputHeight)) {
    std::free(outDataPtr);
    outDataPtr = nullptr;
  }
  outputWidth = width;
  outputHeight = height;
}

unsigned char* BaseFCRender::allocatePtrData(unsigned long size) const {
  return static_cast<unsigned char*>(std::malloc(size));
}

void BaseFCRender::releasePtrData(unsigned char* p) { std::free(p); }

void BaseFCRender::copyInputToOutput() { copyOrAlpha(false); }
void BaseFCRender::transferAlphaValues() { copyOrAlpha(true); }

void BaseFCRender::copyOrAlpha(bool alphaOnly) {
  if (inputBitmap == nullptr || outputBitmap == nullptr) return;
  const unsigned char* src = getInputImagePtrPlatformFormat();
  unsigned char* dst = getOutputImagePtrPluginFormat();
  if (src == nullptr || dst == nullptr) return;
  // In alpha-only mode, alpha is sample 3 in RGBA order and sample 0 in ARGB order; -1 means whole
  // pixels are copied.
  const int alpha = alphaOnly ? (isRGBA() ? 3 : 0) : -1;
  const size_t srcRow = inputBitmap->rowBytes(), dstRow = static_cast<size_t>(getOutputRowBytes());
  const unsigned ow = truncUnsigned(outputWidth), oh = truncUnsigned(outputHeight);
  const unsigned ew = truncUnsigned(extentWidth), eh = truncUnsigned(extentHeight);
  // An extent reaching past the input (an enlarging filter's region taller
  // than the frame) reads the input's last row and column there.
  const unsigned ex = truncUnsigned(extentX), ey = truncUnsigned(extentY);
  // An empty output, or an extent origin outside the input, copies nothing.
  if (ow == 0 || oh == 0 || ex >= inputBitmap->width() || ey >= inputBitmap->height()) return;
  // lastRow and lastCol are counted from the extent's origin: input height 480 with ey 100 gives
  // lastRow 379.
  const unsigned lastRow = inputBitmap->height() - ey - 1, lastCol = inputBitmap->width() - ex - 1;
  const bool scaled = ow != ew || oh != eh;
  // The scale factors map output coordinates back into the extent. They are used only when scaled
  // is true, and ow and oh are non-zero here.
  const float rowScale = static_cast<float>(eh) / static_cast<float>(oh);
  const float colScale = static_cast<float>(ew) / static_cast<float>(ow);
  const bool deep = inputChannelBytes() == 2;
  for (unsigned y = 0; y < oh; ++y) {
    const unsigned sy = std::min(scaled ? static_cast<unsigned>(static_cast<float>(y) * rowScale) : y, lastRow);
    if (deep)
      copyPixels<uint16_t>(src + sy * srcRow, dst + y * dstRow, ow, colScale, scaled, alpha, lastCol);
    else
      copyPixels<uint8_t>(src + sy * srcRow, dst + y * dstRow, ow, colScale, scaled, alpha, lastCol);
  }
}

void BaseFCRender::transferDataToFXBitmap(unsigned char* buffer, int rowBytes, int width, int height,
                                          FxBitmap* bitmap) {
  if (buffer == nullptr || bitmap == nullptr || bitmap->dataPtr() == nullptr || width <= 0 || height <= 0) return;
  const bool field = bitmap->field() != 0;
  // A field bitmap takes every other row: half the buffer's height, read two rows apart, starting
  // one row down for the lower field.
  if (field) height /= 2;
  const int bw = static_cast<int>(bitmap->width()), bh = static_cast<int>(bitmap->height());
  const int cw = std::min(width, bw), ch = std::min(height, bh);
  const int bpc = bytesPerChannelInFxImage(static_cast<int>(bitmap->depth()));
  const unsigned char* src = buffer + (bitmap->field() == kFxFieldLower ? rowBytes : 0);
  const ptrdiff_t srcStep = field ? 2 * ptrdiff_t{rowBytes} : rowBytes;
  // A float bitmap (4 bytes per sample) is filled from 16-bit samples, so source offsets use 2
  // bytes per sample.
  const int sampleBytes = bpc == 4 ? 2 : bpc;
  int dstX = 0, dstY = 0;
  // A wider buffer is cropped evenly by skipping half the extra columns, and a narrower one is
  // centred. A 1930-pixel buffer into a 1920-pixel bitmap skips 5 pixels; a 1900-pixel buffer
  // starts at x 10.
  if (width > bw)
    src += ptrdiff_t{(width - bw) / 2} * 4 * sampleBytes;
  else
    dstX = (bw - width) / 2;
  // Rows are handled the same way, but for fields the offset is kept even so the rows keep their
  // parity. Progressively, 1090 rows into 1080 skip 5 rows.
  if (height > bh)
    src += (field ? 2 * ((height - bh) / 4) : (height - bh) / 2) * srcStep;
  else
    dstY = field ? 2 * ((bh - height) / 4) : (bh - height) / 2;
  for (int y = 0; y < ch; ++y) {
    const unsigned char* s = src + y * srcStep;
    void* d = bitmap->dataPtrForPositionX_Y(static_cast<unsigned>(dstX), static_cast<unsigned>(dstY + y));
    // Float bitmaps get each 16-bit row converted to 32-bit floats; other depths get the raw
    // bytes.
    if (bpc == 4)
      BitmapInt16ToFloat32(reinterpret_cast<const unsigned short*>(s), 0, static_cast<float*>(d), 0,
                           static_cast<unsigned>(cw), 1);
    else
      std::memcpy(d, s, static_cast<size_t>(cw) * 4 * static_cast<size_t>(bpc));
  }
}

FCImageDataStore* BaseFCRender::createDataStore() {
  // Only the own buffer can be handed over; when the filter wrote into the host bitmap, there is
  // nothing to store.
  if (outDataPtr == nullptr) return nullptr;
  unsigned char* base = getOutputImagePtrPluginFormat();
  // The buffer holds the input's sample size and channel order: the output's
  // kind when the host handed both of one kind (a float bitmap is written
  // from 16-bit samples), the input's own when not.
  const unsigned outDepth = outputBitmap != nullptr ? outputBitmap->depth() : 0;
  // The output's sample size is capped at 2, so a float output matches a 16-bit input and keeps
  // its float depth. An 8-bit output with 16-bit input is labelled 16.
  const int outSampleBytes = std::min(bytesPerChannelInFxImage(static_cast<int>(outDepth)), 2);
  const unsigned depth =
      outSampleBytes == inputChannelBytes() ? outDepth : 8u * static_cast<unsigned>(inputChannelBytes());
  FCImageDataStore* store = FCImageDataStore::initWithData_imageBase_width_height_rowBytes_frame_depth_pixelFormat(
      reinterpret_cast<char*>(outDataPtr), reinterpret_cast<char*>(base), getOutputImageWidth(),
      getOutputImageHeight(), getOutputRowBytes(), renderInfo != nullptr ? renderInfo->time : 0.0, depth,
      isRGBA() ? kFxPixelFormatRGBA : kFxPixelFormatARGB);
  // The store now owns the buffer. Clearing the pointer keeps the destructor and setOutputSize
  // from freeing it.
  outDataPtr = nullptr;
  return store;
}

void BaseFCRender::checkIfOutputChanged() {
  if (outDataPtr == nullptr) return;
  long count = 0;
  // Only 8-bit output is scanned; for deep output the logged count stays 0.
  if (!isDeep()) {
    const unsigned char* p = getOutputImagePtrPluginFormat();
    const size_t pixels = static_cast<size_t>(getOutputImageWidth()) * static_cast<size_t>(getOutputImageHeight());
    for (size_t i = 0; i < pixels; ++i, p += 4) {
      count += p[0] != 0x80;
      for (int c = 1; c < 4; ++c) count += p[c] == i % 255;
    }
  }
  fxLog(fxFormat("Output changes %ld", count));
}

void BaseFCRender::checkForChanges() {
  // Only 8-bit frames are compared, over the area that both input and output cover. For each
  // channel it logs how many samples differ and their mean difference.
  if (inputBitmap == nullptr || isDeep()) return;
  checkIfOutputChanged();
  const unsigned char* out = getOutputImagePtrPluginFormat();
  const unsigned char* in = inputBitmap->dataPtrARGB();
  if (out == nullptr || in == nullptr) return;
  long n[4] = {0, 0, 0, 0};
  double sum[4] = {0, 0, 0, 0};
  const size_t inRow = inputBitmap->rowBytes(), outRow = static_cast<size_t>(getOutputRowBytes());
  for (unsigned y = 0; y < inputBitmap->height() && y < static_cast<unsigned>(getOutputImageHeight()); ++y)
    for (unsigned x = 0; x < inputBitmap->width() && x < static_cast<unsigned>(getOutputImageWidth()); ++x)
      for (int c = 0; c < 4; ++c) {
        const int d = std::abs(out[y * outRow + 4 * x + c] - in[y * inRow + 4 * x + c]);
        if (d != 0) {
          ++n[c];
          sum[c] += d;
        }
      }
  // A channel with no differing samples reports a mean of 0 instead of dividing by zero.
  auto mean = [&](int c) { return n[c] != 0 ? sum[c] / static_cast<double>(n[c]) : 0.0; };
  fxLog(fxFormat("Filter changesd a - %ld, aDelta - %f, r - %ld, rDelta - %f,g - %ld, gDelta - %f,b - %ld, bDelta - "
                 "%f,",
                 n[0], mean(0), n[1], mean(1), n[2], mean(2), n[3], mean(3)));
}

void BaseFCRender::setErrorMessageWithNSString(const std::string& message) {
  errorMessage_ = message;
  fxLog(fxFormat("Error message - %s", message.c_str()));
}

// A null message records an empty string, so an error is still marked as set.
void BaseFCRender::setErrorMessage(const char* message) { setErrorMessageWithNSString(message != nullptr ? message : ""); }

void* BaseFCRender::getDLLFunctionPtr(const char* name) {
  // A missing library, a null name or a missing symbol all return null and record a message that
  // names the function.
  void* f = dllLib != nullptr && name != nullptr ? ::dlsym(dllLib, name) : nullptr;
  if (f == nullptr) setErrorMessageWithNSString(fxFormat("Could not load DLL function '%s'", name != nullptr ? name : ""));
  return f;
}
