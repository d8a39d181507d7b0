// The input layer at other times, as the multi-frame effects fetch it: the
// frame step of the layer's footage, and the frames checked out of the host
// within one render.
#pragma once

#include <array>
#include <cstdint>

#include "ae_effect.h"

// One frame of the layer's footage in host time units: time_step (or
// local_time_step when that is not positive); in After Effects, where the
// composition may run at another rate than the footage, time_scale over the
// footage's frame rate, rounded, whenever the footage tells its rate. 64 bits:
// a very low rate gives a step past any 32-bit time. Throws the footage
// query's int status (After Effects only).
[[nodiscard]] int64_t layerFrameStep(PF_InData* in_data);

// Checked-out frames of the input layer (parameter 0). Whatever is still
// checked out when the object goes is checked in.
class LayerCheckouts {
 public:
  static constexpr int kMaxFrames = 8;

  explicit LayerCheckouts(PF_InData* in_data) : in_data_(in_data) {}
  ~LayerCheckouts() { static_cast<void>(checkInAll()); }
  LayerCheckouts(const LayerCheckouts&) = delete;
  LayerCheckouts& operator=(const LayerCheckouts&) = delete;

  // The layer at `time`, the host told that a frame lasts `step`: the host's
  // world in *world and 0, or the host's status (nothing then stays checked
  // out). A time or step beyond the host's 32-bit times, or more than
  // kMaxFrames frames, is refused with PF_Err_BAD_CALLBACK_PARAM without
  // asking the host.
  [[nodiscard]] PF_Err checkout(int64_t time, int64_t step, const PF_LayerDef** world);
  // Checks every frame in: 0, or the status of the last check-in that failed.
  [[nodiscard]] PF_Err checkInAll();

 private:
  PF_InData* in_data_;
  std::array<PF_ParamDef, kMaxFrames> frames_{};
  int count_ = 0;
};
