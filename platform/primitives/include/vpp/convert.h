// Sample-type conversions.
//
// Float to integer: nearest, ties to even, saturated, NaN to 0. Integer to
// integer: saturated (16s to 8u clamps to 0..255; 8u to 16u/16s zero-extends).
// Integer to float is exact.
#pragma once

#include "vpp/core.h"

namespace vpp {

// The scalar definition every conversion path must agree with.
template <class S, class D>
inline void convertRowRef(const S* s, D* d, int n) {
  for (int i = 0; i < n; ++i) d[i] = saturate<D>(s[i]);
}

// Vector rows for the float sources (SSE2); n samples.
void convertRow_32f8u(const float* s, uint8_t* d, int n);
void convertRow_32f16s(const float* s, int16_t* d, int n);
void convertRow_32f16u(const float* s, uint16_t* d, int n);

template <class S, class D>
inline void convertRow(const S* s, D* d, int n) {
  if constexpr (std::is_same_v<S, float> && std::is_same_v<D, uint8_t>) {
    convertRow_32f8u(s, d, n);
  } else if constexpr (std::is_same_v<S, float> && std::is_same_v<D, int16_t>) {
    convertRow_32f16s(s, d, n);
  } else if constexpr (std::is_same_v<S, float> && std::is_same_v<D, uint16_t>) {
    convertRow_32f16u(s, d, n);
  } else {
    // Integer sources and float targets: the compiler vectorises this loop.
    convertRowRef(s, d, n);
  }
}

// dst = convert(src) over the region; C samples a pixel.
template <class S, class D, int C = 1>
inline int convert(const S* src, int srcStep, D* dst, int dstStep, Roi roi) {
  const int n = roi.width * C;
  return forRows(roi, [&](int y) { convertRow(row(src, srcStep, y), row(dst, dstStep, y), n); },
                 src, dst);
}

inline constexpr auto convert_32f8u_C1 = &convert<float, uint8_t, 1>;
inline constexpr auto convert_32f16s_C1 = &convert<float, int16_t, 1>;
inline constexpr auto convert_32f16u_C1 = &convert<float, uint16_t, 1>;
inline constexpr auto convert_32f16s_C3 = &convert<float, int16_t, 3>;
inline constexpr auto convert_32f16u_C3 = &convert<float, uint16_t, 3>;
inline constexpr auto convert_8u32f_C1 = &convert<uint8_t, float, 1>;
inline constexpr auto convert_16s32f_C1 = &convert<int16_t, float, 1>;
inline constexpr auto convert_16s32f_C3 = &convert<int16_t, float, 3>;
inline constexpr auto convert_16u32f_C1 = &convert<uint16_t, float, 1>;
inline constexpr auto convert_16u32f_C3 = &convert<uint16_t, float, 3>;
inline constexpr auto convert_16s8u_C1 = &convert<int16_t, uint8_t, 1>;
inline constexpr auto convert_8u16u_C1 = &convert<uint8_t, uint16_t, 1>;
inline constexpr auto convert_8u16s_C1 = &convert<uint8_t, int16_t, 1>;

}  // namespace vpp

namespace vpp {

// Float to integer with truncation toward zero, saturated to the target range,
// NaN to 0: the few conversions that are specified to truncate use these.
template <class D>
inline D saturateTrunc(float v) {
  constexpr float lo = static_cast<float>(std::numeric_limits<D>::min());
  constexpr float hi = static_cast<float>(std::numeric_limits<D>::max());
  const float c = v >= lo ? (v <= hi ? v : hi) : (v < lo ? lo : 0.0f);
  return static_cast<D>(static_cast<int32_t>(c));
}

template <class D, int C = 1>
inline int convertTrunc(const float* src, int srcStep, D* dst, int dstStep, Roi roi) {
  const int n = roi.width * C;
  return forRows(roi, [&](int y) {
    const float* s = row(src, srcStep, y);
    D* d = row(dst, dstStep, y);
    for (int i = 0; i < n; ++i) d[i] = saturateTrunc<D>(s[i]);
  }, src, dst);
}

inline constexpr auto convertTrunc_32f16s_C1 = &convertTrunc<int16_t, 1>;

}  // namespace vpp
