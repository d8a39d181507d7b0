// 8-bit samples carried through the 16-bit filters at 64 times their value,
// so that the filters' integer steps keep six bits below the 8-bit unit.
#pragma once

#include <cstdint>

#include "vpp/arith.h"
#include "vpp/convert.h"

inline constexpr int kLiftBits = 6;

// dst = 64 src (0..16320: never saturates).
inline void liftBy64(const uint8_t* src, int srcStep, int16_t* dst, int dstStep, vpp::Roi roi) {
  static_cast<void>(vpp::convert<uint8_t, int16_t>(src, srcStep, dst, dstStep, roi));
  static_cast<void>(vpp::mulC<int16_t>(dst, dstStep, int16_t{1}, dst, dstStep, roi, -kLiftBits));
}

// dst = src / 64 rounded to nearest with ties to even, saturated to 0..255.
// src is the division's scratch: it ends holding the rounded quotient.
inline void lowerBy64(int16_t* src, int srcStep, uint8_t* dst, int dstStep, vpp::Roi roi) {
  static_cast<void>(vpp::mulC<int16_t>(src, srcStep, int16_t{1}, src, srcStep, roi, kLiftBits));
  static_cast<void>(vpp::convert<int16_t, uint8_t>(src, srcStep, dst, dstStep, roi));
}
