/*
 * Builds the input frame for one render. A progressive bitmap render input is used as it is;
 * otherwise the frame is fetched from the temporal API. The host bitmap is kept when its rows can
 * be read directly. Otherwise makeOwnFrame copies it into a calloc'd buffer, weaving in the next
 * field, converting float to 16-bit, or starting RGBA data one channel in. Once that buffer
 * exists, the host bitmap is released and every accessor reads `_dataPtr`; before that they read
 * the host bitmap.
 */
#include "NonInterlaceBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "fx_message.h"

namespace {

// One log text serves both the first fetch and the half-frame-later fetch.
constexpr const char* kNoBitmap = "Could not load bitmap in NonInterlaceBitmap::initWithTemporalAPI";

// Within 1e-4 of an integer: 7.00005 counts as a whole frame, 7.5 does not.
bool wholeFrame(double t) { return std::fabs(t - std::rint(t)) < 1e-4; }

FxBitmap* fetch(FxTemporalImageAPI* api, const FxRenderInfo& info, double time, bool useSourceBitmap) {
  if (api == nullptr) return nullptr;
  FxBitmap* b = nullptr;
  const bool ok = useSourceBitmap ? api->getSourceBitmap_withInfo_atTime(&b, info, time)
                                  : api->getInputBitmap_withInfo_atTime(&b, info, time);
  // A bitmap the API hands back without pixel data is released here, so callers only ever get a
  // usable bitmap or NULL.
  if (!ok || b == nullptr || b->dataPtr() == nullptr) {
    if (b != nullptr) b->release();
    return nullptr;
  }
  return b;
}

// Copies the rows of `src` into every `step`-th row of the buffer from `dst`
// on, at most `slots` rows and never more than the source holds: its own rows
// and its own row length.
void copyRows(const FxBitmap& src, unsigned char* dst, size_t step, size_t slots, size_t dstRowBytes, int bytesDepth) {
  // Copies at most the source's own height. With 4 source rows and 5 slots, 4 rows are copied and
  // the fifth keeps its calloc'd zeros.
  const size_t rows = std::min<size_t>(src.height(), slots);
  const int srcBytes = bytesPerChannelInFxImage(static_cast<int>(src.depth()));
  // The pixel count comes from the destination pitch: 7680 bytes at 2 bytes a channel gives 960
  // pixels, capped at the source width.
  const size_t width = std::min<size_t>(src.width(), dstRowBytes / (4 * static_cast<size_t>(bytesDepth)));
  for (size_t y = 0; y < rows; ++y) {
    const void* s = src.dataPtrForPositionX_Y(0, static_cast<unsigned>(y));
    unsigned char* d = dst + y * step;
    // Float rows become 16-bit one row at a time, with height 1 so both row pitches go unused.
    // Rows of equal sample size are copied byte for byte.
    if (srcBytes == 4)
      BitmapFloat32ToInt16(static_cast<const float*>(s), 0, reinterpret_cast<short*>(d), 0,
                           static_cast<unsigned>(width), 1);
    else if (srcBytes == bytesDepth)
      std::memcpy(d, s, width * 4 * static_cast<size_t>(bytesDepth));
  }
}

}  // namespace

NonInterlaceBitmap*
NonInterlaceBitmap::initWithTemporalAPI_withInfo_atTime_gathersFields_renderInputBitmap_useSourceBitmap(
    FxTemporalImageAPI* temporalAPI, FxRenderInfo info, double time, bool gathersFields, FxImage* renderInput,
    bool useSourceBitmap) {
  NonInterlaceBitmap* self = new (std::nothrow) NonInterlaceBitmap();
  if (self == nullptr) return nullptr;
  // A progressive render input has no second field, so gathering is switched off and the input is
  // retained in place of a fetch.
  if (renderInput != nullptr && info.fieldOrder == kFxFieldOrderProgressive &&
      renderInput->imageType() == kFxImageTypeBitmap) {
    renderInput->retain();
    self->_bitmap = static_cast<FxBitmap*>(renderInput);
    gathersFields = false;
  } else {
    self->_bitmap = fetch(temporalAPI, info, time, useSourceBitmap);
  }
  if (self->_bitmap == nullptr) {
    fxLog(kNoBitmap);
    // `_dataPtr` is still NULL here, so the destructor only releases what was set.
    self->release();
    return nullptr;
  }
  const FxBitmap& b = *self->_bitmap;
  self->_isRGBA = b.imageInfo().pixelFormat == kFxPixelFormatRGBA;
  self->_width = b.width();
  self->_height = b.height();
  self->_rowBytes = static_cast<unsigned>(b.rowBytes());
  self->_fieldOrder = static_cast<int>(b.fieldOrder());
  self->_bytesDepth = bytesPerChannelInFxImage(static_cast<int>(b.depth()));
  const bool isFloat = self->_bytesDepth == 4;
  // Float samples end up 16-bit in the own buffer, so depth() reports 16. isFloat alone forces
  // that buffer.
  if (isFloat) self->_bytesDepth = 2;

  // Weaving needs a field bitmap and a request to gather fields. Non-float frames also need a
  // whole-frame time: at time 10.0 a field is woven with the one fetched at 10.5, and at 10.5 it
  // is not.
  const bool weave = isHalfImage(self->_bitmap) && gathersFields && (isFloat || wholeFrame(time));
  // An RGBA frame always gets a buffer of its own: the ARGB view of the host's
  // rows would start with red.
  if (!isFloat && !weave && !self->_isRGBA) return self;
  if (!self->makeOwnFrame(temporalAPI, info, time, weave, useSourceBitmap)) {
    self->release();
    return nullptr;
  }
  return self;
}

bool NonInterlaceBitmap::makeOwnFrame(FxTemporalImageAPI* temporalAPI, const FxRenderInfo& info, double time,
                                      bool weave, bool useSourceBitmap) {
  // `first` starts as the render's bitmap and `second` as empty; the weave decides which fetched
  // field fills which rows.
  FxRef<FxBitmap> first = FxRef<FxBitmap>::retain(_bitmap);
  FxRef<FxBitmap> second;
  if (weave) {
    FxRef<FxBitmap> later = FxRef<FxBitmap>::adopt(fetch(temporalAPI, info, time + 0.5, useSourceBitmap));
    if (!later) {
      fxLog(kNoBitmap);
      return false;
    }
    // When the later fetch is a whole frame, it alone is copied. With upper field first, the
    // earlier field takes the even rows; otherwise the later one does.
    if (!isHalfImage(later.get())) {
      first = later;
    } else if (_bitmap->fieldOrder() == kFxFieldOrderUpperFirst) {
      second = later;
    } else {
      second = first;
      first = later;
    }
    // Two fields of 270 rows make a 540-row frame.
    _height *= 2;
    _woven = true;
  }
  // The own buffer has tight rows: 1920 pixels at 2 bytes a channel give 15360 bytes, whereas a
  // field bitmap's host pitch is at least twice a row of pixels.
  _rowBytes = static_cast<unsigned>(_bytesDepth) * _bitmap->width() * 4;
  const size_t lead = _isRGBA ? static_cast<size_t>(_bytesDepth) : 0;
  // The RGBA lead adds one channel in front: 15360 × 540 + 2 bytes for that 16-bit frame.
  const size_t bytes = size_t{_rowBytes} * _height + lead;
  _dataPtr = static_cast<unsigned char*>(std::calloc(bytes, 1));
  if (_dataPtr == nullptr) {
    fxLog("Could not malloc _dataPtr in NonInterlaceBitmap::initWithTemporalAPI");
    return false;
  }
  unsigned char* target = _dataPtr + lead;
  if (second) {
    // With a doubled height, each field fills half the rows, for example 270 each of 540. The step
    // of two rows interleaves them, and the second field starts one row down.
    const size_t slots = (_height + 1) / 2;
    copyRows(*first, target, 2 * size_t{_rowBytes}, slots, _rowBytes, _bytesDepth);
    copyRows(*second, target + _rowBytes, 2 * size_t{_rowBytes}, _height / 2, _rowBytes, _bytesDepth);
  } else {
    copyRows(*first, target, _rowBytes, _height, _rowBytes, _bytesDepth);
  }
  // The field order is read before the host bitmap goes, since fieldOrder() can no longer ask it
  // afterwards.
  _fieldOrder = static_cast<int>(_bitmap->fieldOrder());
  _bitmap->release();
  _bitmap = nullptr;
  return true;
}

NonInterlaceBitmap::~NonInterlaceBitmap() {
  std::free(_dataPtr);
  if (_bitmap != nullptr) _bitmap->release();
}

int NonInterlaceBitmap::fieldOrder() const {
  // Own buffer, or no bitmap: the stored order. Otherwise the host bitmap is asked each time.
  return _dataPtr != nullptr || _bitmap == nullptr ? _fieldOrder : static_cast<int>(_bitmap->fieldOrder());
}

unsigned char* NonInterlaceBitmap::dataPtrARGB() const {
  if (_dataPtr != nullptr) return _dataPtr;
  // Without an own buffer, an RGBA frame or a missing bitmap gives NULL after a log line.
  if (_isRGBA || _bitmap == nullptr) {
    fxLog("!_dataPtr dataPtrARGB");
    return nullptr;
  }
  return static_cast<unsigned char*>(_bitmap->dataPtr());
}

unsigned char* NonInterlaceBitmap::dataPtrPluginFormat() const {
  // For RGBA the data itself starts one channel past the buffer's start, after the lead bytes.
  if (_dataPtr != nullptr) return _dataPtr + (_isRGBA ? _bytesDepth : 0);
  return dataPtrARGB();
}

unsigned char* NonInterlaceBitmap::dataPtrARGBForPositionX_Y(unsigned x, unsigned y) const {
  // For y 2 and x 3 with 15360-byte rows at 2 bytes a channel, the offset is 30720 + 24.
  if (_dataPtr != nullptr) return _dataPtr + size_t{y} * _rowBytes + size_t{x} * 4 * static_cast<size_t>(_bytesDepth);
  if (_isRGBA || _bitmap == nullptr) {
    fxLog("!_dataPtr dataPtrARGB");
    return nullptr;
  }
  return static_cast<unsigned char*>(_bitmap->dataPtrForPositionX_Y(x, y));
}

unsigned char* NonInterlaceBitmap::dataPtrPluginFormatForPositionX_Y(unsigned x, unsigned y) const {
  if (_dataPtr != nullptr) return dataPtrARGBForPositionX_Y(x, y) + (_isRGBA ? _bytesDepth : 0);
  return dataPtrARGBForPositionX_Y(x, y);
}
