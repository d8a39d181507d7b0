/*
 * Converts host samples between float and 16-bit, and builds 8-bit ARGB proxies of float bitmaps
 * with the way back. It also answers layout questions. rowAt finds rows by byte pitch in sample
 * units, and channelIndex maps ARGB channels into RGBA pixels so one loop serves both orders.
 */
#include "pixel_functions.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "fx_message.h"

namespace {

template <class T>
T* rowAt(T* base, int rowBytes, unsigned y) {
  // The byte pitch is divided down to whole samples: a 10-byte pitch of shorts gives 5 samples, so
  // row 3 starts 15 shorts in. A pitch of 0 keeps every row at base.
  return base + static_cast<ptrdiff_t>(y) * (rowBytes / static_cast<int>(sizeof(T)));
}

// Where channel c of ARGB order sits in a pixel of the given format.
int channelIndex(unsigned pixelFormat, int argbChannel) {
  // ARGB channel c sits at (c + 3) % 4 in RGBA: alpha 0 goes to 3, red 1 to 0, green 2 to 1, blue
  // 3 to 2.
  return pixelFormat == kFxPixelFormatRGBA ? (argbChannel + 3) % 4 : argbChannel;
}

int byteOf(float v) {
  // The negated test sends NaN as well as values ≤ 0 to 0. 0.5 gives 127.5, truncated to 127; 2.0
  // gives 510, clamped to 255.
  if (!(v > 0.0f)) return 0;
  return std::min(255, static_cast<int>(v * 255.0f));
}

}  // namespace

int bytesPerChannelInFxImage(int depth) {
  // Depth 10 gives 2 and 24 gives 4; 64 falls through to the log line and 1.
  if (depth <= 8) return 1;
  if (depth <= 16) return 2;
  if (depth <= 32) return 4;
  fxLog(fxFormat("Strange Depth for image!!! - '%d'", depth));
  return 1;
}

void BitmapFloat32ToInt16(const float* src, int srcRowBytes, short* dst, int dstRowBytes, unsigned width,
                          unsigned height) {
  if (src == nullptr || dst == nullptr) return;
  for (unsigned y = 0; y < height; ++y) {
    const float* s = rowAt(src, srcRowBytes, y);
    short* d = rowAt(dst, dstRowBytes, y);
    for (size_t i = 0; i < size_t{width} * 4; ++i) {
      const double v = s[i];
      // 0.5 gives 16383.5, truncated to 16383; 1.2 gives 32767.
      d[i] = v >= 1.0 ? short{32767} : !(v > 0.0) ? short{0} : static_cast<short>(v * 32767.0);
    }
  }
}

void BitmapInt16ToFloat32(const unsigned short* src, int srcRowBytes, float* dst, int dstRowBytes, unsigned width,
                          unsigned height) {
  if (src == nullptr || dst == nullptr) return;
  for (unsigned y = 0; y < height; ++y) {
    const unsigned short* s = rowAt(src, srcRowBytes, y);
    float* d = rowAt(dst, dstRowBytes, y);
    // Unsigned input above 32767 would give more than 1.0, so it is capped: 40000 and 32767 both
    // give 1.0.
    for (size_t i = 0; i < size_t{width} * 4; ++i) d[i] = std::min(1.0f, static_cast<float>(s[i] / 32767.0));
  }
}

bool isRGBA(FxImage* image) { return image != nullptr && image->imageInfo().pixelFormat == kFxPixelFormatRGBA; }

bool isHalfImage(FxBitmap* bitmap) {
  if (bitmap == nullptr) return false;
  const size_t b = static_cast<size_t>(bytesPerChannelInFxImage(static_cast<int>(bitmap->depth())));
  // At 1920 pixels and 8 bits a channel, a pitch of 15360 passes and the plain 7680 does not.
  return bitmap->rowBytes() >= 8 * b * bitmap->width();
}

unsigned char* adjustPtrForRGBA(unsigned char* ptr, int depth) { return ptr + bytesPerChannelInFxImage(depth); }

FxBitmap* Bitmap8ForBitmap32(FxBitmap* floatBitmap) {
  if (floatBitmap == nullptr || floatBitmap->dataPtr() == nullptr ||
      bytesPerChannelInFxImage(static_cast<int>(floatBitmap->depth())) != 4)
    return nullptr;
  FxImageInfo info = floatBitmap->imageInfo();
  info.depth = 8;
  info.pixelFormat = kFxPixelFormatARGB;
  info.pixelAspect = 0.8888888;
  // A new bitmap with the float bitmap's size, at 8 bits in ARGB order; the caller owns its
  // reference.
  FxBitmap* proxy = FxBitmap::initWithInfo(info);
  if (proxy == nullptr) return nullptr;
  proxy->setFieldOrder(floatBitmap->fieldOrder());
  const unsigned format = floatBitmap->imageInfo().pixelFormat;
  for (unsigned y = 0; y < info.height; ++y) {
    const float* s = static_cast<const float*>(floatBitmap->dataPtrForPositionX_Y(0, y));
    uint8_t* d = static_cast<uint8_t*>(proxy->dataPtrForPositionX_Y(0, y));
    for (unsigned x = 0; x < info.width; ++x, s += 4, d += 4)
      for (int c = 0; c < 4; ++c) d[c] = static_cast<uint8_t>(byteOf(s[channelIndex(format, c)]));
  }
  return proxy;
}

void WriteBitmap8ToBitmap32(FxBitmap* proxy, FxBitmap* floatBitmap) {
  if (proxy == nullptr || floatBitmap == nullptr || proxy->dataPtr() == nullptr ||
      floatBitmap->dataPtr() == nullptr || proxy->depth() != 8 ||
      bytesPerChannelInFxImage(static_cast<int>(floatBitmap->depth())) != 4)
    return;
  const unsigned format = floatBitmap->imageInfo().pixelFormat;
  // Only the overlap of the two sizes is written, so differing sizes stay within both bitmaps.
  const unsigned w = std::min(proxy->width(), floatBitmap->width());
  const unsigned h = std::min(proxy->height(), floatBitmap->height());
  for (unsigned y = 0; y < h; ++y) {
    const uint8_t* s = static_cast<const uint8_t*>(proxy->dataPtrForPositionX_Y(0, y));
    float* d = static_cast<float*>(floatBitmap->dataPtrForPositionX_Y(0, y));
    for (unsigned x = 0; x < w; ++x, s += 4, d += 4)
      for (int c = 0; c < 4; ++c) d[channelIndex(format, c)] = static_cast<float>(s[c]) / 255.0f;
  }
}
