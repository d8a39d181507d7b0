/*
 * Works out the input layer's frame step and checks frames of that layer out of the host and back
 * in. layerFrameStep starts from the host's time step and, in After Effects, replaces it with
 * time_scale over the footage's frame rate when that rate is known. LayerCheckouts keeps the
 * checked-out parameter records in a fixed array with a count, so checkInAll releases them last
 * first and the destructor releases whatever is left.
 */
#include "layer_frames.h"

#include <cmath>
#include <limits>

#include "ae_suite_handler.h"
#include "footage_info.h"

namespace {

// Rates at or below this are no rate at all (an unknown rate reads as 0).
constexpr double kMinFootageRate = 0.0001;
// time_scale / rate to the nearest whole host unit (an exact half rounds down).
constexpr double kStepRounding = 0.499999999999;

bool fitsHostTime(int64_t v) {
  return v >= std::numeric_limits<A_long>::min() && v <= std::numeric_limits<A_long>::max();
}

}  // namespace

int64_t layerFrameStep(PF_InData* in_data) {
  // A time_step that is not positive falls back to local_time_step, and outside After Effects this
  // is the answer.
  int64_t step = in_data->time_step > 0 ? in_data->time_step : in_data->local_time_step;
  if (in_data->appl_id != PF_APPL_ID_AFTER_EFFECTS) return step;
  AEGP_SuiteHandler suites(in_data->pica_basicP);
  long kind = kFootageUnknown;
  double compRate = 0.0, footageRate = 0.0;
  AE_checkCompFootageInfo(in_data, &suites, &kind, &compRate, &footageRate);
  // Unknown or near-zero rates keep the host step; e.g. time_scale 30000 at 29.97 fps gives
  // 1001.0003..., which becomes 1001 after adding just under a half and truncating.
  if (footageRate > kMinFootageRate) {
    const double units = std::trunc(static_cast<double>(in_data->time_scale) / footageRate + kStepRounding);
    // Quotients past the int64 range, which only a tiny rate gives, saturate instead of
    // overflowing the conversion.
    step = units < 9.0e18 ? static_cast<int64_t>(units) : std::numeric_limits<int64_t>::max();
  }
  return step;
}

PF_Err LayerCheckouts::checkout(int64_t time, int64_t step, const PF_LayerDef** world) {
  // Refused before the host is asked, so the array index stays below kMaxFrames and the casts to
  // A_long below cannot wrap.
  if (count_ >= kMaxFrames || !fitsHostTime(time) || !fitsHostTime(step)) return PF_Err_BAD_CALLBACK_PARAM;
  PF_ParamDef& p = frames_[static_cast<size_t>(count_)];
  p = PF_ParamDef{};
  const PF_Err err = in_data_->inter.checkout_param(in_data_->effect_ref, 0, static_cast<A_long>(time),
                                                    static_cast<A_long>(step), in_data_->time_scale, &p);
  if (err != PF_Err_NONE) return err;
  // Counted only on success, so checkInAll never checks in a record the host did not fill.
  ++count_;
  *world = &p.u.ld;
  return PF_Err_NONE;
}

PF_Err LayerCheckouts::checkInAll() {
  PF_Err result = PF_Err_NONE;
  // Checks in last first and still tries each check-in after one fails; count_ ends at 0, so a
  // second call, such as the destructor's, does nothing.
  for (; count_ > 0; --count_)
    if (const PF_Err err = in_data_->inter.checkin_param(in_data_->effect_ref, &frames_[static_cast<size_t>(count_ - 1)]);
        err != PF_Err_NONE)
      result = err;
  return result;
}
