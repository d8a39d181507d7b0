// The final sharpening of the output frame, through a YCbCr copy.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "filters/v5/srdizoom.h"
#include "image/core/host_frame.h"
#include "image/core/image.h"
#include "image/edge/edge_front_ends.h"
#include "vpp/colour.h"
#include "vpp/core.h"

namespace {

constexpr int kMinSide = 8;
constexpr float kMaxAmount = 10.0f, kMaxScale = 10.0f, kMaxStretch = 2.0f;
constexpr double kMinScale = 0.01;  // in double: the float 0.01 lies below it
constexpr float kMinRadius = 0.8f;
constexpr float kStretchOff = 0.01f;

bool within(float v, float lo, float hi) { return v >= lo && v <= hi; }  // false for NaN
bool scaleOk(float s) { return static_cast<double>(s) >= kMinScale && s <= kMaxScale; }

}  // namespace

int sharpenOutput_v5(uint8_t* dst, int dstStep, int width, int height, float amount, float scaleX, float scaleY,
                     float lumaStretch, float chromaStretch) {
  // Every range check comes before dst is read or the copy is made, so a refusal leaves dst
  // untouched.
  if (width < kMinSide || height < kMinSide || !within(amount, 0.0f, kMaxAmount) || !scaleOk(scaleX) ||
      !scaleOk(scaleY) || !within(lumaStretch, 0.0f, kMaxStretch) || !within(chromaStretch, 0.0f, kMaxStretch))
    return 0;
  if (!hostFrameUsable(dst, dstStep, width, height)) return 0;

  // The copy is packed at 4 bytes per pixel whatever dstStep is, so its rows are copyStep apart.
  const int copyStep = 4 * width;
  std::unique_ptr<uint8_t[]> ycc(new (std::nothrow) uint8_t[static_cast<size_t>(copyStep) * height]);
  if (!ycc) return 0;
  if (vpp::rgbToYCbCr_8u_AC4(dst, dstStep, ycc.get(), copyStep, {width, height}) != vpp::kOk) return 0;
  if (lumaStretch > kStretchOff || chromaStretch > kStretchOff)
    (void)autoLevels_v5(ycc.get(), copyStep, width, height, lumaStretch, chromaStretch);  // 1 for this copy

  // Radii never fall below 0.8: scale 0.5 gives radius 0.8, scale 2 gives 2.
  const float rx = std::max(kMinRadius, scaleX), ry = std::max(kMinRadius, scaleY);
  try {
    // Works on the three YCbCr samples of the copy, 4 bytes apart; amount 1 gives 3.0 for the
    // derived argument, and the second pair of radii is 1.5 times rx and ry.
    if (enhanceEdges_8u_P3(ycc.get(), 4, copyStep, width, height, amount, 0.01f, rx, ry, 1.0f + 2.0f * amount, 0.0,
                           0.0, 0, 0, 1.5f * rx, 1.5f * ry, 1.0, 0) != 1)
      return 0;
  } catch (const MemoryException&) {
    return 0;  // dst is still as it came
  }
  // Only here is dst written, so any earlier failure leaves the caller's frame unchanged.
  return vpp::yCbCrToRgb_8u_AC4(ycc.get(), copyStep, dst, dstStep, {width, height}) == vpp::kOk;
}
