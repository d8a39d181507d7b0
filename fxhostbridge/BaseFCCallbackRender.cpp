/*
 * Lets the core library's video object pull source frames from the host while it renders.
 * conditionsValid runs the base checks, then fetches and retains the timing and temporal
 * interfaces once and reads the timeline frame rate; the destructor releases what was retained.
 * The static callbacks receive the adapter as their user pointer, forward to myCBGetAFrame or
 * progress, and turn exceptions into status codes. myCBGetAFrame turns a time in eighths of a
 * frame into a frame index, checks it against the effect's timeline range, fetches that frame and
 * copies the working region row by row, repeating edge pixels past the frame.
 */
#include "BaseFCCallbackRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core_binding.h"
#include "fx_message.h"

namespace {

// A host's double as an int: truncated, NaN 0, clamped to the int range.
int64_t truncated(double v) {
  // v == v is false only for NaN. Clamping before trunc keeps the cast defined for infinities and
  // huge values, so 3e10 becomes 2147483647.
  if (!(v == v)) return 0;
  const double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  return static_cast<int64_t>(std::trunc(std::clamp(v, lo, hi)));
}

// One destination row of `width` pixels from a source row of `have` pixels
// (1 <= have): the pixels past `have` repeat the last one. 16-bit colour
// samples with the top bit set arrive as 32767; the 16-bit alpha sample of
// the destination is not written.
void copyRow8(const uint8_t* src, uint8_t* dst, int width, int have) {
  // Copies the pixels the source has, then duplicates its last one: width 5 with have 3 copies
  // pixels 0..2 and writes pixel 2 again at 3 and 4.
  const int n = std::min(width, have);
  std::memcpy(dst, src, static_cast<size_t>(n) * 4);
  for (int x = n; x < width; ++x) std::memcpy(dst + 4 * static_cast<size_t>(x), src + 4 * static_cast<size_t>(n - 1), 4);
}

void copyRow16(const uint16_t* src, uint16_t* dst, int width, int have) {
  for (int x = 0; x < width; ++x) {
    // min(x, have - 1) gives each output pixel the same edge repeat as copyRow8, but per pixel and
    // per sample.
    const uint16_t* s = src + 4 * static_cast<size_t>(std::min(x, have - 1));
    uint16_t* d = dst + 4 * static_cast<size_t>(x);
    for (int c = 1; c < 4; ++c) d[c] = (s[c] & 0x8000u) != 0 ? uint16_t{32767} : s[c];
  }
}

}  // namespace

BaseFCCallbackRender::BaseFCCallbackRender(FxBitmap* output, FxRenderInfo* info, FxHostAPIManager* api, void* lib,
                                           FxObject* effectObject)
    : BaseFCCallbackRender(output, info, api, lib, effectObject, nullptr) {}

BaseFCCallbackRender::BaseFCCallbackRender(FxBitmap* output, FxRenderInfo* info, FxHostAPIManager* api, void* lib,
                                           FxObject* effectObject, FxImage* source)
    : BaseFCRender(output, info, api, lib, source), effect(effectObject) {
  // The effect is retained only when given, and the destructor's release uses the same null test.
  if (effect != nullptr) effect->retain();
}

BaseFCCallbackRender::~BaseFCCallbackRender() {
  if (effect != nullptr) effect->release();
  // The interfaces are non-null only when conditionsValid fetched and retained them, so each
  // release matches one retain.
  if (_timingAPI != nullptr) _timingAPI->release();
  if (_temporalAPI != nullptr) _temporalAPI->release();
}

bool BaseFCCallbackRender::conditionsValid() {
  if (!BaseFCRender::conditionsValid()) return false;
  // Each interface is fetched once; a second conditionsValid call keeps the retained one instead
  // of retaining it again.
  if (_timingAPI == nullptr) {
    _timingAPI = apiForProtocol<FxTimingAPI>(apiManager);
    if (_timingAPI == nullptr) {
      setErrorMessage("Could not load 'FxTimingAPI'");
      return false;
    }
    _timingAPI->retain();
  }
  if (_temporalAPI == nullptr) {
    _temporalAPI = apiForProtocol<FxTemporalImageAPI>(apiManager);
    if (_temporalAPI == nullptr) {
      setErrorMessage("Could not load 'FxTemporalImageAPI'");
      return false;
    }
    _temporalAPI->retain();
  }
  const double num = _timingAPI->timelineFpsNumeratorForEffect(effect);
  const double den = _timingAPI->timelineFpsDenominatorForEffect(effect);
  // The rate is numerator over denominator as doubles, so 30000 and 1001 give about 29.97.
  fps_ = num / den;
  return true;
}

int BaseFCCallbackRender::getCurrentTime() const {
  // A render time of 12.5 gives 100; without render info the time is 0.
  return renderInfo != nullptr ? static_cast<int>(truncated(8.0 * renderInfo->time)) : 0;
}

int BaseFCCallbackRender::frameTypeOfFieldOrder(int fieldOrder) {
  switch (fieldOrder) {
    case kFxFieldOrderProgressive: return 1;
    case kFxFieldOrderUpperFirst: return 3;
    case kFxFieldOrderLowerFirst: return 2;
    default: return 0;
  }
}

int BaseFCCallbackRender::getFrameType() const {
  return inputBitmap != nullptr ? frameTypeOfFieldOrder(inputBitmap->fieldOrder()) : 0;
}

void BaseFCCallbackRender::setProcessingData(void* p) {
  // Replacing the handle frees the old object first. Passing the held pointer again frees nothing,
  // so the object is not freed while it is still held. The free's result is discarded.
  if (p != processingData) static_cast<void>(deallocKX());
  processingData = p;
}

int BaseFCCallbackRender::deallocKX() {
  if (processingData == nullptr) return 0;
  fxLog("BaseFCCallbackRender::deallocKX called");
  // The free routine is looked up by name at each call. When it is missing, getDLLFunctionPtr has
  // already recorded a message, and this one replaces it.
  const auto objFree = exportAs<decltype(&kxObjFree)>(getDLLFunctionPtr("kxObjFree"));
  if (objFree == nullptr) {
    setErrorMessage("(!FUNC_kxObjFree)");
    return 0;
  }
  const int rc = objFree(static_cast<ObjHandle*>(processingData));
  // The handle is cleared whatever kxObjFree returns, so a second call answers 0 without freeing
  // again.
  processingData = nullptr;
  return rc;
}

int BaseFCCallbackRender::sMyCBGetAFrame(void* user, int32_t time, void* dst, int dstRowBytes, int width, int height,
                                         int* bytesPerChannel) noexcept {
  if (user == nullptr) return kFxFetchFailed;
  try {
    return static_cast<BaseFCCallbackRender*>(user)->myCBGetAFrame(time, dst, dstRowBytes, width, height,
                                                                   bytesPerChannel);
  } catch (...) {
    return kFxFetchFailed;
  }
}

int BaseFCCallbackRender::sMyCBProgress(void* user) noexcept {
  if (user == nullptr) return 0;
  try {
    // Progress is always reported as 1 of 20. A result of 1 means the user cancelled, and an
    // exception also answers 1.
    return static_cast<BaseFCCallbackRender*>(user)->progress(1, 20) ? 1 : 0;
  } catch (...) {
    return 1;
  }
}

int BaseFCCallbackRender::myCBGetAFrame(int32_t time, void* dst, int dstRowBytes, int width, int height,
                                        int* bytesPerChannel) {
  const bool deep = isDeep();
  // The sample size is reported before any check, so the caller learns it even when the fetch
  // fails.
  if (bytesPerChannel != nullptr) *bytesPerChannel = deep ? 2 : 1;
  if (_timingAPI == nullptr) {
    setErrorMessage("(_timingAPI == NULL)");
    return kFxFetchFailed;
  }
  // Integer division truncates toward zero: time 20 is frame 2 (its second field), and time -3 is
  // frame 0.
  const int64_t frame = time / 8;  // toward zero
  const int64_t inPoint = truncated(_timingAPI->inPointOfTimelineForEffect(effect));
  const int64_t duration = truncated(_timingAPI->durationForEffect(effect));
  // The frame must lie in [inPoint, inPoint + duration). With in point 10 and duration 5, frames
  // 10..14 are fetched and frame 15 answers kFxFetchNoFrame.
  if (frame < inPoint || frame >= inPoint + duration) return kFxFetchNoFrame;
  if (_temporalAPI == nullptr) {
    setErrorMessage("(_temporalAPI == NULL)");
    return kFxFetchFailed;
  }
  const size_t sample = deep ? 2 : 1;
  // Each row needs width times 4 samples of 1 or 2 bytes, so 100 deep pixels need at least 800
  // bytes. Row size is not checked when height is 0.
  if (dst == nullptr || width < 0 || height < 0 ||
      (height > 0 && static_cast<int64_t>(dstRowBytes) < int64_t{width} * 4 * static_cast<int64_t>(sample)))
    return kFxFetchFailed;
  // An empty region answers success without fetching a frame.
  if (width == 0 || height == 0) return 0;

  FxRef<NonInterlaceBitmap> bitmap = FxRef<NonInterlaceBitmap>::adopt(
      NonInterlaceBitmap::initWithTemporalAPI_withInfo_atTime_gathersFields_renderInputBitmap_useSourceBitmap(
          _temporalAPI, *renderInfo, static_cast<double>(frame), gathersFields, nullptr, useSourceBitmap));
  if (!bitmap) return kFxFetchFailed;
  // A frame of another sample size than the render's cannot be read as one.
  if (bitmap->depth() != (deep ? 16 : 8)) return kFxFetchFailed;
  // A negative extent origin counts as 0.
  const int64_t x0 = extentX > 0 ? static_cast<int64_t>(extentX) : 0;
  const int64_t y0 = extentY > 0 ? static_cast<int64_t>(extentY) : 0;
  const int64_t frameW = bitmap->width(), frameH = bitmap->height();
  if (x0 >= frameW || y0 >= frameH) return kFxFetchFailed;
  // have counts the real pixels from x0 to the frame's right edge, capped at width. A frame 720
  // wide with x0 700 and width 40 gives have 20, and the copy repeats pixel 19 for the rest.
  const int have = static_cast<int>(std::min<int64_t>(frameW - x0, width));
  for (int y = 0; y < height; ++y) {
    // Rows below the frame reread its last row: frame height 480, y0 470 and y 15 read row 479.
    const int64_t sy = std::min<int64_t>(y0 + y, frameH - 1);
    const uint8_t* s = bitmap->dataPtrARGBForPositionX_Y(static_cast<unsigned>(x0), static_cast<unsigned>(sy));
    if (s == nullptr) return kFxFetchFailed;
    // Destination rows are dstRowBytes apart, which may be more than the bytes written per row.
    uint8_t* d = static_cast<uint8_t*>(dst) + static_cast<size_t>(y) * static_cast<size_t>(dstRowBytes);
    if (deep)
      copyRow16(reinterpret_cast<const uint16_t*>(s), reinterpret_cast<uint16_t*>(d), width, have);
    else
      copyRow8(s, d, width, have);
  }
  return 0;
}
