// Detail prefilter of the multi-frame kernels' work frames.
//
// Before a 2x or same-size kernel compares its frames, it sharpens each of its
// bordered work copies in place with an unsharp mask, so that fine structure
// weighs more in the candidate costs: the frame is split into a small Gaussian
// blur (3x3, or 5x5 when `wide`) and the detail above it, and the detail is
// amplified by the gain k / 32 with k = trunc(min(strength, 8) * 32) (at most
// 255 for 8-bit samples, 256 for 16-bit), rounded in magnitude with ties to
// even:
//   8-bit:  frame = clamp(blur +/- min(round(k * |frame - blur| / 32), 255), 0..255)
//   16-bit: frame = sat(blur + sat(round(k * sat(frame - blur) / 32))), negatives kept
// A strength not above 1.05 (compared in double precision; NaN included)
// leaves the frame as it is. Integer arithmetic throughout.
//
// The frame's outer ring (1 pixel for the 3x3 blur, 2 for the 5x5) has no blur
// and keeps its values; a frame too small for the blur is left unchanged.
//
// The scratch lives in a PrefilterWork record that a kernel creates once and
// reuses for all its frames; it is reallocated (all three images) whenever a
// frame of another size comes, before the strength is looked at.
#pragma once

#include <cstdint>

#include "image/core/image.h"

template <class T>
struct PrefilterWork {
  Image<T> blur;        // the Gaussian blur of the frame's interior
  Image<T> detailUp;    // scratch of the frame's size
  Image<T> detailDown;  // scratch of the frame's size
  // Images go in the order detailDown, detailUp, blur.
};

// R is Image<T> or PlanarImage<T>; strength holds one gain per plane, and a
// plane whose gain is not above 1.05 is skipped.
template <class R>
void prefilterFrame(PrefilterWork<typename R::Sample>& work, R& frame, const float strength[], int wide);
template <class T>
void prefilterFrame(PrefilterWork<T>& work, Image<T>& frame, float strength, int wide) {
  prefilterFrame<Image<T>>(work, frame, &strength, wide);
}
inline constexpr auto prefilterFrame_8u =
    static_cast<void (*)(PrefilterWork<uint8_t>&, Image<uint8_t>&, float, int)>(&prefilterFrame<uint8_t>);
inline constexpr auto prefilterFrame_16s =
    static_cast<void (*)(PrefilterWork<int16_t>&, Image<int16_t>&, float, int)>(&prefilterFrame<int16_t>);
inline constexpr auto prefilterFrame_8uP3 = static_cast<void (*)(PrefilterWork<uint8_t>&, PlanarImage<uint8_t>&,
                                                                  const float[], int)>(&prefilterFrame);
inline constexpr auto prefilterFrame_16sP3 = static_cast<void (*)(PrefilterWork<int16_t>&, PlanarImage<int16_t>&,
                                                                   const float[], int)>(&prefilterFrame);
