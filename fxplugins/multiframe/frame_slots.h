// Frames of the clip at other times than the render's, fetched through the
// host's temporal image interface as whole frames (fields woven, float
// samples as 16-bit) and held for one render. A slot is empty or holds one
// frame; the slots are released together, at the latest with the object.
#pragma once

#include <array>

#include "NonInterlaceBitmap.h"
#include "fx_host_api.h"
#include "fx_image.h"

class FrameSlots {
 public:
  static constexpr int kCapacity = 9;

  FrameSlots() = default;
  ~FrameSlots() { release(); }
  FrameSlots(const FrameSlots&) = delete;
  FrameSlots& operator=(const FrameSlots&) = delete;

  // Fetches the frame at `time` (in frames) into the next free slot; false
  // when the host has none then or every slot is taken.
  [[nodiscard]] bool load(FxTemporalImageAPI* temporalAPI, const FxRenderInfo& info, double time);
  // Empties every slot.
  void release();

  int count() const { return count_; }
  // The frame in slot i, or NULL for an empty slot or an index outside.
  NonInterlaceBitmap* at(int i) const { return i >= 0 && i < count_ ? slots_[static_cast<size_t>(i)] : nullptr; }

 private:
  std::array<NonInterlaceBitmap*, kCapacity> slots_{};
  int count_ = 0;
};
