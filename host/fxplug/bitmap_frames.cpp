/*
 * Holds a frame's samples in one of the FxPlug bitmap formats. It hands out bitmaps over all the
 * rows or over one field's rows, and a PixelView of the same storage for converting to and from
 * file frames. It also compares two bitmaps' samples.
 */
#include "bitmap_frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vphost {
FrameBuffer* FrameBuffer::create(int width, int height, BitmapFormat format) {
  if (width < 1 || height < 1 || (format.depth != 8 && format.depth != 16 && format.depth != 32)) return nullptr;
  FrameBuffer* b = new (std::nothrow) FrameBuffer();
  if (b == nullptr) return nullptr;
  b->width_ = width;
  b->height_ = height;
  b->format_ = format;
  b->rowBytes_ = static_cast<size_t>(width) * 4 * (format.depth / 8);
  // Storage is counted in 8-byte elements, rounded up and zeroed: 3x3 pixels at depth 8 make 36
  // bytes, held in 5 elements.
  b->store_.assign((b->rowBytes_ * static_cast<size_t>(height) + 7) / 8, 0);
  return b;
}

FxBitmap* FrameBuffer::bitmap(unsigned fieldOrder, unsigned field) {
  FxImageInfo info;
  info.width = static_cast<unsigned>(width_);
  info.depth = format_.depth;
  info.pixelFormat = format_.pixelFormat;
  info.fieldOrder = fieldOrder;
  info.field = field;
  if (field == kFxFieldNone) {
    info.height = static_cast<unsigned>(height_);
    return FxBitmap::wrap(info, row(0), rowBytes_, this);
  }
  const bool lower = field == kFxFieldLower;
  // The upper field takes the odd extra row: a height of 5 gives the upper field rows 0, 2 and 4,
  // and the lower field rows 1 and 3.
  info.height = static_cast<unsigned>(lower ? height_ / 2 : (height_ + 1) / 2);
  // A one-row frame has no lower field.
  if (info.height == 0) return nullptr;
  // A stride of two rows skips the other field's rows.
  return FxBitmap::wrap(info, row(lower ? 1 : 0), 2 * rowBytes_, this);
}

PixelView FrameBuffer::view() const {
  PixelView v;
  v.data = const_cast<uint8_t*>(row(0));
  v.rowBytes = static_cast<ptrdiff_t>(rowBytes_);
  v.width = width_;
  v.height = height_;
  v.type = format_.depth == 8 ? SampleType::kU8 : format_.depth == 16 ? SampleType::kU16 : SampleType::kF32;
  // Float samples get a full scale of 1, so conversions treat 1.0 as the brightest value.
  v.max = format_.depth == 8 ? 255u : format_.depth == 16 ? kFx16Max : 1u;
  v.at = format_.pixelFormat == kFxPixelFormatRGBA ? kOrderRGBA : kOrderARGB;
  return v;
}

void frameToBuffer(const Frame& frame, FrameBuffer& buffer) { convertPixelsInStrips(viewOf(frame), buffer.view()); }

void bufferToFrame(const FrameBuffer& buffer, Frame& frame, int bits) {
  frame.resize(buffer.width(), buffer.height(), bits);
  convertPixelsInStrips(buffer.view(), viewOf(frame));
}

bool sameSamples(const FxBitmap& a, const FxBitmap& b) {
  if (a.width() != b.width() || a.height() != b.height() || a.depth() != b.depth() ||
      a.imageInfo().pixelFormat != b.imageInfo().pixelFormat)
    return false;
  // Only the width's four samples a pixel are compared, not any bytes past them in a row.
  const size_t samples = size_t{a.width()} * 4;
  // trunc(v * 32767) / 32767 lies less than a step below v; the slack covers
  // the float arithmetic of the way there and back.
  constexpr float kStep = 1.0001f / kFx16Max;
  for (unsigned y = 0; y < a.height(); ++y) {
    const auto* ra = static_cast<const uint8_t*>(a.dataPtrForPositionX_Y(0, y));
    const auto* rb = static_cast<const uint8_t*>(b.dataPtrForPositionX_Y(0, y));
    if (a.depth() != 32) {
      if (std::memcmp(ra, rb, samples * (a.depth() / 8)) != 0) return false;
      continue;
    }
    const auto* fa = reinterpret_cast<const float*>(ra);
    const auto* fb = reinterpret_cast<const float*>(rb);
    // Because the test is written as not less-or-equal, a NaN in either sample makes the bitmaps
    // differ.
    for (size_t i = 0; i < samples; ++i)
      if (!(std::fabs(fa[i] - fb[i]) <= kStep)) return false;
  }
  return true;
}

}  // namespace vphost
