// The host's frames as FxPlug bitmaps: ARGB or RGBA, 8 bits a channel, 16
// bits holding 0..32767, or floats 0.0..1.0; and back into file frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame.h"
#include "pixels.h"
#include "fx_image.h"

namespace vphost {

struct BitmapFormat {
  unsigned pixelFormat = kFxPixelFormatARGB;  // ARGB or RGBA
  unsigned depth = 8;                          // 8, 16 or 32 (float)
};

inline constexpr uint32_t kFx16Max = 32767;

// A whole frame's samples in a bitmap format, rows without padding, kept by
// reference count so that bitmaps over its rows (the frame, or one field)
// keep it alive.
class FrameBuffer : public FxObject {
 public:
  static FrameBuffer* create(int width, int height, BitmapFormat format);
  int width() const { return width_; }
  int height() const { return height_; }
  BitmapFormat format() const { return format_; }
  size_t rowBytes() const { return rowBytes_; }
  uint8_t* row(int y) { return reinterpret_cast<uint8_t*>(store_.data()) + static_cast<size_t>(y) * rowBytes_; }
  const uint8_t* row(int y) const {
    return reinterpret_cast<const uint8_t*>(store_.data()) + static_cast<size_t>(y) * rowBytes_;
  }
  // A bitmap of the whole frame (field kFxFieldNone) or of one field: the
  // upper field's rows are 0, 2, 4 ..., the lower field's 1, 3, 5 ...
  FxBitmap* bitmap(unsigned fieldOrder, unsigned field);
  // The samples as a view (float samples at full scale 1.0).
  PixelView view() const;

 private:
  FrameBuffer() = default;
  int width_ = 0, height_ = 0;
  BitmapFormat format_;
  size_t rowBytes_ = 0;
  std::vector<uint64_t> store_;
};

// True when `b` holds `a`'s pixels (the same size, depth and channel order):
// integer samples equal, float samples within one step of the 16-bit samples
// a filter may carry them through.
[[nodiscard]] bool sameSamples(const FxBitmap& a, const FxBitmap& b);

// The file frame's samples into the buffer (same size).
void frameToBuffer(const Frame& frame, FrameBuffer& buffer);
// The buffer into a frame of `bits` (8 or 16) a sample.
void bufferToFrame(const FrameBuffer& buffer, Frame& frame, int bits);

}  // namespace vphost
