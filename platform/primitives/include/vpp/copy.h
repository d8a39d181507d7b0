// Copy, fill and masked copy of interleaved images (C1, C3).
#pragma once

#include <cstring>

#include "vpp/channels.h"
#include "vpp/core.h"

namespace vpp {

// dst = src over the region; C samples a pixel.
template <class T, int C = 1>
inline int copy(const T* src, int srcStep, T* dst, int dstStep, Roi roi) {
  const size_t rowBytes = static_cast<size_t>(roi.width) * C * sizeof(T);
  return forRows(roi, [&](int y) {
    const T* s = row(src, srcStep, y);
    T* d = row(dst, dstStep, y);
    if (s != d) std::memmove(d, s, rowBytes);
  }, src, dst);
}

// Every pixel of the region = value (C1), or channel c = value[c] (C3).
template <class T>
inline int set(T value, T* dst, int dstStep, Roi roi) {
  return forRows(roi, [&](int y) {
    T* d = row(dst, dstStep, y);
    for (int x = 0; x < roi.width; ++x) d[x] = value;
  }, dst);
}

template <class T>
inline int set3(const T value[3], T* dst, int dstStep, Roi roi) {
  if (value == nullptr) return kNullPtrErr;
  const T v0 = value[0], v1 = value[1], v2 = value[2];
  return forRows(roi, [&](int y) {
    T* d = row(dst, dstStep, y);
    for (int x = 0; x < roi.width; ++x) {
      d[3 * x] = v0;
      d[3 * x + 1] = v1;
      d[3 * x + 2] = v2;
    }
  }, dst);
}

// Where mask(p) != 0: dst(p) = src(p); elsewhere dst is left alone.
template <class T, int C = 1>
inline int copyMasked(const T* src, int srcStep, T* dst, int dstStep, Roi roi,
                      const uint8_t* mask, int maskStep) {
  return forRows(roi, [&](int y) {
    const T* __restrict s = row(src, srcStep, y);
    T* __restrict d = row(dst, dstStep, y);
    const uint8_t* __restrict m = row(mask, maskStep, y);
    // An unconditional store of a select keeps the loop vectorisable.
    for (int x = 0; x < roi.width; ++x) {
      const bool on = m[x] != 0;
      for (int c = 0; c < C; ++c) {
        const T sv = s[C * x + c], dv = d[C * x + c];
        d[C * x + c] = on ? sv : dv;
      }
    }
  }, src, dst, mask);
}

inline constexpr auto copy_8u_C1 = &copy<uint8_t, 1>;
inline constexpr auto copy_8u_C3 = &copy<uint8_t, 3>;
inline constexpr auto copy_16s_C1 = &copy<int16_t, 1>;
inline constexpr auto copy_16s_C3 = &copy<int16_t, 3>;
inline constexpr auto copy_16u_C1 = &copy<uint16_t, 1>;
inline constexpr auto copy_32f_C1 = &copy<float, 1>;
inline constexpr auto copy_32f_C3 = &copy<float, 3>;
inline constexpr auto set_8u_C1 = &set<uint8_t>;
inline constexpr auto set_16s_C1 = &set<int16_t>;
inline constexpr auto set_32f_C1 = &set<float>;
inline constexpr auto copyMasked_8u_C1 = &copyMasked<uint8_t, 1>;
inline constexpr auto copyMasked_16s_C1 = &copyMasked<int16_t, 1>;

}  // namespace vpp

namespace vpp {

// Three planes into one interleaved C3 image: pixel x gets planes 0, 1, 2.
template <class T>
inline int copyP3C3(const T* const planes[3], int srcStep, T* dst, int dstStep, Roi roi) {
  return copyP3Cn<T, 3>(planes, srcStep, dst, dstStep, roi);
}

// One interleaved C3 image into three planes.
template <class T>
inline int copyC3P3(const T* src, int srcStep, T* const planes[3], int dstStep, Roi roi) {
  return copyCnP3<T, 3>(src, srcStep, planes, dstStep, roi);
}

}  // namespace vpp
