// Frames as an FxPlug host hands them to filters. A bitmap holds 4 channels
// a pixel, 8 or 16 bits a channel (16-bit samples run 0..32767) or 32-bit
// floats (0.0..1.0), in the channel order of its pixel format. A field bitmap
// is one field of an interlaced frame: its rows are the frame's rows of that
// field, so its row pitch is twice the frame's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

#include "fx_object.h"

enum FxPixelFormat : unsigned { kFxPixelFormatRGBA = 0, kFxPixelFormatARGB = 2, kFxPixelFormatR408 = 4,
                                kFxPixelFormatR4FL = 5 };
enum FxImageType : unsigned { kFxImageTypeBitmap = 1, kFxImageTypeTexture = 2 };
enum FxFieldOrder : unsigned { kFxFieldOrderProgressive = 0, kFxFieldOrderUpperFirst = 1, kFxFieldOrderLowerFirst = 2 };
enum FxField : unsigned { kFxFieldNone = 0, kFxFieldUpper = 1, kFxFieldLower = 2 };

struct FxImageInfo {
  unsigned width = 0;
  unsigned height = 0;
  unsigned depth = 8;  // bits per channel: 8, 16 or 32 (float)
  unsigned imageType = kFxImageTypeBitmap;
  unsigned fieldOrder = kFxFieldOrderProgressive;
  unsigned field = kFxFieldNone;
  unsigned pixelFormat = kFxPixelFormatARGB;
  char premultiplied = 0;
  double pixelAspect = 1.0;
};

// The host's render request, passed by pointer and never changed by filters.
struct FxRenderInfo {
  double time = 0;  // in frames; the second field of frame n is n + 0.5
  unsigned qualityLevel = 2;  // 2: the highest
  unsigned fieldOrder = kFxFieldOrderProgressive;
  double scaleX = 1.0;
  double scaleY = 1.0;
  void* sharedContext = nullptr;
  unsigned depth = 1;  // the render depth: 1 8-bit, 2 16-bit, 3 float
};
inline constexpr unsigned kFxRenderDepthFloat = 3;

class FxImage : public FxObject {
 public:
  const FxImageInfo& imageInfo() const { return info_; }
  unsigned width() const { return info_.width; }
  unsigned height() const { return info_.height; }
  unsigned depth() const { return info_.depth; }
  unsigned imageType() const { return info_.imageType; }
  unsigned fieldOrder() const { return info_.fieldOrder; }
  void setFieldOrder(unsigned order) { info_.fieldOrder = order; }
  unsigned field() const { return info_.field; }
  bool isPremultiplied() const { return info_.premultiplied != 0; }

 protected:
  explicit FxImage(const FxImageInfo& info) : info_(info) {}

 private:
  FxImageInfo info_;
};

class FxBitmap final : public FxImage {
 public:
  // A bitmap with rows of its own (width x 4 channels, no padding), cleared;
  // NULL for a depth other than 8, 16 or 32, an empty or oversized frame, or
  // exhausted memory.
  static FxBitmap* initWithInfo(const FxImageInfo& info) {
    const size_t bpc = info.depth == 8 ? 1 : info.depth == 16 ? 2 : info.depth == 32 ? 4 : 0;
    if (bpc == 0 || info.width == 0 || info.height == 0) return nullptr;
    const uint64_t rowBytes = uint64_t{info.width} * 4 * bpc;
    if (rowBytes > uint64_t{std::numeric_limits<int32_t>::max()} / 2 ||
        rowBytes * info.height > uint64_t{std::numeric_limits<int32_t>::max()} * 4)
      return nullptr;
    std::unique_ptr<uint64_t[]> store(new (std::nothrow) uint64_t[(rowBytes * info.height + 7) / 8]());
    if (store == nullptr) return nullptr;
    FxBitmap* b = new (std::nothrow) FxBitmap(info, store.get(), static_cast<size_t>(rowBytes), nullptr);
    if (b != nullptr) b->store_ = std::move(store);
    return b;
  }
  // A bitmap over rows someone else holds; `owner` (retained, may be NULL)
  // keeps them alive as long as the bitmap.
  static FxBitmap* wrap(const FxImageInfo& info, void* data, size_t rowBytes, FxObject* owner) {
    return new (std::nothrow) FxBitmap(info, data, rowBytes, owner);
  }

  void* dataPtr() const { return data_; }
  size_t rowBytes() const { return rowBytes_; }
  void* dataPtrForPositionX_Y(unsigned x, unsigned y) const {
    const size_t bpc = depth() == 8 ? 1 : depth() == 16 ? 2 : 4;
    return static_cast<uint8_t*>(data_) + size_t{y} * rowBytes_ + size_t{x} * 4 * bpc;
  }

 private:
  FxBitmap(const FxImageInfo& info, void* data, size_t rowBytes, FxObject* owner)
      : FxImage(info), data_(data), rowBytes_(rowBytes), owner_(owner) {
    if (owner_ != nullptr) owner_->retain();
  }
  ~FxBitmap() override {
    if (owner_ != nullptr) owner_->release();
  }

  void* data_;
  size_t rowBytes_;
  FxObject* owner_;
  std::unique_ptr<uint64_t[]> store_;
};
