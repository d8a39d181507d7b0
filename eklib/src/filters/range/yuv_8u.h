// The integer Y, U, V of the 8-bit cleaning path: 16-bit fixed point, shifts
// rounding toward minus infinity, U and V offset by 128.
#pragma once

#include <cstdint>

namespace yuv_8u {

inline uint8_t clamp8(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// U always lies in 16..239; Y in 0..255.
inline void fromRgb(int R, int G, int B, uint8_t& Y, uint8_t& U, uint8_t& V) {
  const int Yf = 19595 * R + 38470 * G + 7471 * B;
  Y = static_cast<uint8_t>(Yf >> 16);
  U = static_cast<uint8_t>((((B * 65536 - Yf + 32767) >> 16) * 32244 >> 16) + 128);
  V = clamp8((((R * 65536 - Yf + 32767) >> 16) * 57475 >> 16) + 128);
}

// The inverse's constants: the cleaning path's, and the line-accent
// sharpener's, one above each.
struct Inverse {
  int rv, gu, gv, bu;
};
inline constexpr Inverse kCleaningInverse{74710, 25820, 38075, 133168};
inline constexpr Inverse kSharpenerInverse{74711, 25821, 38076, 133169};

inline void toRgb(int Y, int U, int V, uint8_t& R, uint8_t& G, uint8_t& B, const Inverse& k = kCleaningInverse) {
  const int u = U - 128, v = V - 128;
  R = clamp8((Y * 65536 + k.rv * v) >> 16);
  G = clamp8((Y * 65536 - k.gu * u - k.gv * v) >> 16);
  B = clamp8((Y * 65536 + k.bu * u) >> 16);
}

}  // namespace yuv_8u
