// The parameter records of the video objects, with the defaults an Init gives
// them, and the change rules their Param functions apply.
//
// The records are shared by reference between a video object's Param export
// and its frames, which read them afresh at every computation: a Param call
// takes effect without rebuilding anything. Their layouts (nine and five
// 32-bit words) are kept as the interface describes them.
#pragma once

#include <cmath>
#include <cstdint>

struct Rez2XParams {
  float threshold = 4.0f;  // never stored below kMinRez2XThreshold
  float lumaThreshold = 0.0f;
  float temporal = 0.65f;
  float sharpKernel = 1.1f;
  float sharpEdge = 1.1f;  // the enlarged luma is sharpened above 1.05
  int32_t nrLevel = 3;
  int32_t chromaSpatial = 1;   // chroma median of the source frames, 0..3
  int32_t chromaTemporal = 0;  // 0 none, 1 over three frames, 2 over five
  int32_t grain = 0;           // standard deviation of the output grain
};
static_assert(sizeof(Rez2XParams) == 9 * 4, "nine 32-bit words");

struct DIParams {
  int32_t lowerFieldFirst = 1;
  int32_t motionCandidates = 2;
  float threshold = 4.0f;
  float fusion = 0.03f;
  float balance = 0.65f;
};
static_assert(sizeof(DIParams) == 5 * 4, "five 32-bit words");

inline constexpr float kMinRez2XThreshold = 0.5f;

// The 2x threshold as it is stored: at least kMinRez2XThreshold (a NaN
// becomes the minimum too).
inline float storedRez2XThreshold(float t) { return kMinRez2XThreshold < t ? t : kMinRez2XThreshold; }

// A float field has changed when the single-precision difference, widened to
// double, is strictly above the field's bound.
[[nodiscard]] inline bool floatChanged(float stored, float value, double bound) {
  const float d = value - stored;
  return static_cast<double>(std::fabs(d)) > bound;
}

// Whether the 2x values of `next` (threshold already clamped) differ from
// `stored` enough to recompute the 2x frame. chromaSpatial is not one of them:
// it concerns the source frames.
[[nodiscard]] inline bool rez2XValuesChanged(const Rez2XParams& stored, const Rez2XParams& next) {
  return floatChanged(stored.threshold, next.threshold, 0.1) ||
         floatChanged(stored.lumaThreshold, next.lumaThreshold, 0.1) ||
         floatChanged(stored.temporal, next.temporal, 0.05) ||
         floatChanged(stored.sharpKernel, next.sharpKernel, 0.02) ||
         floatChanged(stored.sharpEdge, next.sharpEdge, 0.02) || stored.nrLevel != next.nrLevel ||
         stored.chromaTemporal != next.chromaTemporal || stored.grain != next.grain;
}

// Whether the deinterlacing values differ enough to recompute the
// deinterlaced frames.
[[nodiscard]] inline bool diValuesChanged(const DIParams& stored, const DIParams& next) {
  return stored.lowerFieldFirst != next.lowerFieldFirst || stored.motionCandidates != next.motionCandidates ||
         floatChanged(stored.threshold, next.threshold, 0.05) || floatChanged(stored.fusion, next.fusion, 0.01) ||
         floatChanged(stored.balance, next.balance, 0.05);
}
