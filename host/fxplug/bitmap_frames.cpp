#include "bitmap_frames.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vphost {
namespace {

// Buffer channel of file channel c (R, G, B, A).
int bufferChannel(unsigned pixelFormat, int c) { return pixelFormat == kFxPixelFormatRGBA ? c : (c + 1) % 4; }

}  // namespace

FrameBuffer* FrameBuffer::create(int width, int height, BitmapFormat format) {
  if (width < 1 || height < 1 || (format.depth != 8 && format.depth != 16 && format.depth != 32)) return nullptr;
  FrameBuffer* b = new (std::nothrow) FrameBuffer();
  if (b == nullptr) return nullptr;
  b->width_ = width;
  b->height_ = height;
  b->format_ = format;
  b->rowBytes_ = static_cast<size_t>(width) * 4 * (format.depth / 8);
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
  info.height = static_cast<unsigned>(lower ? height_ / 2 : (height_ + 1) / 2);
  if (info.height == 0) return nullptr;
  return FxBitmap::wrap(info, row(lower ? 1 : 0), 2 * rowBytes_, this);
}

void frameToBuffer(const Frame& frame, FrameBuffer& buffer) {
  const BitmapFormat f = buffer.format();
  const uint32_t from = frame.maxValue();
  const int w = std::min(frame.width, buffer.width()), h = std::min(frame.height, buffer.height());
  for (int y = 0; y < h; ++y) {
    const uint16_t* s = frame.rowPtr(y);
    uint8_t* d = buffer.row(y);
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        const uint32_t v = s[4 * x + c];
        const size_t i = 4 * static_cast<size_t>(x) + static_cast<size_t>(bufferChannel(f.pixelFormat, c));
        if (f.depth == 8)
          d[i] = static_cast<uint8_t>(rescale(v, from, 255));
        else if (f.depth == 16)
          reinterpret_cast<uint16_t*>(d)[i] = static_cast<uint16_t>(rescale(v, from, kFx16Max));
        else
          reinterpret_cast<float*>(d)[i] = static_cast<float>(v) / static_cast<float>(from);
      }
  }
}

void bufferToFrame(const FrameBuffer& buffer, Frame& frame, int bits) {
  frame.resize(buffer.width(), buffer.height(), bits);
  const BitmapFormat f = buffer.format();
  const uint32_t to = frame.maxValue();
  for (int y = 0; y < frame.height; ++y) {
    const uint8_t* s = buffer.row(y);
    uint16_t* d = frame.rowPtr(y);
    for (int x = 0; x < frame.width; ++x)
      for (int c = 0; c < 4; ++c) {
        const size_t i = 4 * static_cast<size_t>(x) + static_cast<size_t>(bufferChannel(f.pixelFormat, c));
        uint32_t v = 0;
        if (f.depth == 8) {
          v = rescale(s[i], 255, to);
        } else if (f.depth == 16) {
          // Samples above full scale count as full scale.
          v = rescale(std::min<uint32_t>(reinterpret_cast<const uint16_t*>(s)[i], kFx16Max), kFx16Max, to);
        } else {
          const float fv = reinterpret_cast<const float*>(s)[i];
          v = !(fv > 0.0f) ? 0u : fv >= 1.0f ? to : static_cast<uint32_t>(std::lround(static_cast<double>(fv) * to));
        }
        d[4 * x + c] = static_cast<uint16_t>(v);
      }
  }
}

}  // namespace vphost
