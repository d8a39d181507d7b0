// The frames of a clip as a host reads them, and how the clip is interlaced.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frame.h"
#include "pixels.h"

namespace vphost {

// The frames of the footage, read on demand.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual int count() const = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  [[nodiscard]] virtual bool load(int index, Frame& frame, std::string& error) = 0;
  // The frame's pixels converted into `dst` (of the clip's size): through
  // load() unless a source can do better.
  [[nodiscard]] virtual bool loadInto(int index, const PixelView& dst, std::string& error) {
    Frame frame;
    if (!load(index, frame, error)) return false;
    if (frame.width < dst.width || frame.height < dst.height) clearPixels(dst);
    convertPixelsInStrips(viewOf(frame), dst);
    return true;
  }
  // Changes whenever a frame read before may read otherwise now: a host that
  // keeps frames it has read drops them then.
  virtual uint64_t revision() const { return 0; }
};

// Frames held in memory.
class MemorySource : public FrameSource {
 public:
  explicit MemorySource(std::vector<Frame> frames) : frames_(std::move(frames)) {}
  int count() const override { return static_cast<int>(frames_.size()); }
  int width() const override { return frames_.empty() ? 0 : frames_[0].width; }
  int height() const override { return frames_.empty() ? 0 : frames_[0].height; }
  bool load(int index, Frame& frame, std::string&) override {
    frame = frames_.at(static_cast<size_t>(index));
    return true;
  }
  // Straight from the frame held, without a copy of it.
  bool loadInto(int index, const PixelView& dst, std::string&) override {
    const Frame& frame = frames_.at(static_cast<size_t>(index));
    if (frame.width < dst.width || frame.height < dst.height) clearPixels(dst);
    convertPixelsInStrips(viewOf(frame), dst);
    return true;
  }
  uint64_t revision() const override { return revision_; }
  // Frame `index` (of the clip's size) in place of the one held, as footage
  // edited while a host shows it.
  void replace(int index, Frame frame) {
    frames_.at(static_cast<size_t>(index)) = std::move(frame);
    ++revision_;
  }

 private:
  std::vector<Frame> frames_;
  uint64_t revision_ = 0;
};

enum class FieldOrder { kProgressive, kUpperFirst, kLowerFirst };

}  // namespace vphost
