// The integer Y, U, V of the 8-bit cleaning path: the primitives' 8-bit
// analog YUV (16-bit fixed point, shifts rounding toward minus infinity, U
// and V offset by 128).
#pragma once

#include "vpp/colour.h"

namespace yuv_8u {

// U always lies in 16..239; Y in 0..255.
inline void fromRgb(int R, int G, int B, uint8_t& Y, uint8_t& U, uint8_t& V) { vpp::rgbToYuvPixel_8u(R, G, B, Y, U, V); }

inline void toRgb(int Y, int U, int V, uint8_t& R, uint8_t& G, uint8_t& B) { vpp::yuvToRgbPixel_8u(Y, U, V, R, G, B); }

}  // namespace yuv_8u
