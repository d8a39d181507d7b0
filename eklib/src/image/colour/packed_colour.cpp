/*
 * Rejects NULL data, negative sizes or short rows through packedUsable before any pass; then
 * either hands the image whole to the vpp analog YUV conversions, or scales its two chroma samples
 * pixel by pixel with 5-bit fixed-point factors.
 */
#include "image/colour/packed_colour.h"

#include <algorithm>
#include <cmath>

#include "vpp/colour.h"
#include "vpp/core.h"

namespace {

// trunc(32 v) held to the 16-bit range; NaN gives 0.
int16_t fixedFactor(float v) {
  const double f = 32.0 * static_cast<double>(v);
  // Only NaN fails the self-compare; clamping and casting a NaN would be undefined.
  if (!(f == f)) return 0;
  return static_cast<int16_t>(std::clamp(std::trunc(f), -32768.0, 32767.0));
}

int16_t sat16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

[[nodiscard]] bool packedUsable(const uint8_t* data, int step, int width, int height) {
  // Widened to 64 bits so that width * 3 cannot overflow.
  return data != nullptr && width >= 0 && height >= 0 && int64_t(step) >= int64_t(width) * 3;
}

}  // namespace

int yuv2Rgb_8u_C3(uint8_t* data, int step, int width, int height) {
  if (!packedUsable(data, step, width, height)) return 0;
  if (width > 0 && height > 0) vpp::yuvToRgb_8u_C3(data, step, data, step, {width, height});
  return 1;
}

int rgb2Yuv_8u_C3(uint8_t* data, int step, int width, int height) {
  if (!packedUsable(data, step, width, height)) return 0;
  if (width > 0 && height > 0) vpp::rgbToYuv_8u_C3(data, step, data, step, {width, height});
  return 1;
}

int scaleChroma_8u_C3(uint8_t* data, int step, int width, int height, float a, float b) {
  if (!packedUsable(data, step, width, height)) return 0;
  const int16_t factor[2] = {fixedFactor(a), fixedFactor(b)};
  // For example, a = 1.5 gives factor 48 and addend 128 * (32 - 48) = -2048. Then c = 128 gives
  // 6144 - 2048 = 4096, and 4096 / 32 = 128, so it stays neutral.
  const int16_t addend[2] = {sat16(128 * (32 - int64_t(factor[0]))), sat16(128 * (32 - int64_t(factor[1])))};
  for (int y = 0; y < height; ++y) {
    uint8_t* row = vpp::row(data, step, y);
    for (int x = 0; x < width; ++x)
      for (int k = 0; k < 2; ++k) {
        // Offset 1 + k skips the first sample of each pixel.
        uint8_t& c = row[3 * x + 1 + k];
        const int16_t scaled = sat16(sat16(int64_t(c) * factor[k]) + int64_t(addend[k]));
        // Shifting by 5 divides by 32, undoing the factor's scale.
        c = static_cast<uint8_t>(std::clamp<int>(vpp::scaleRound<int16_t>(scaled, 5), 0, 255));
      }
  }
  return 1;
}
