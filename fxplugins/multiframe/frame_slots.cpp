/*
 * Fills the slots in order from the host's temporal interface and empties them all together,
 * releasing each held frame.
 */
#include "frame_slots.h"

bool FrameSlots::load(FxTemporalImageAPI* temporalAPI, const FxRenderInfo& info, double time) {
  if (temporalAPI == nullptr || count_ >= kCapacity) return false;
  NonInterlaceBitmap* frame =
      NonInterlaceBitmap::initWithTemporalAPI_withInfo_atTime_gathersFields_renderInputBitmap(temporalAPI, info, time,
                                                                                             true, nullptr);
  if (frame == nullptr) return false;
  // count_ grows only after a frame arrived, so every slot below count_ holds one.
  slots_[static_cast<size_t>(count_++)] = frame;
  return true;
}

void FrameSlots::release() {
  for (int i = 0; i < count_; ++i) {
    slots_[static_cast<size_t>(i)]->release();
    slots_[static_cast<size_t>(i)] = nullptr;
  }
  count_ = 0;
}
