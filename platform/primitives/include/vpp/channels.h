// Moves of samples between interleaved pixels and planes.
//
// An interleaved pixel has N samples. The "A" layouts (AC4) carry three colour
// samples at offsets 0..2 of each pixel and one sample that these moves never
// read or write. A host frame with alpha first is addressed as AC4 from its
// first colour sample (frame + 1): the untouched sample of each group is then
// the next pixel's alpha, and for the last pixel of a row the sample after the
// row, which is neither read nor written.
//
// Larger pixel strides (6, 8) address every other pixel of a packed RGB or
// ARGB row; the polyphase writers use them.
#pragma once

#include <type_traits>

#include "vpp/core.h"

namespace vpp {

// ---- row loops (n pixels) -----------------------------------------------------

// a[x], b[x], c[x] = samples 0, 1, 2 of pixel x.
template <class T, int N>
inline void splitRow(const T* s, T* a, T* b, T* c, int n) {
  static_assert(N >= 3, "a pixel holds at least three samples");
  for (int x = 0; x < n; ++x) {
    a[x] = s[N * x];
    b[x] = s[N * x + 1];
    c[x] = s[N * x + 2];
  }
}

// Stores into pixels with gaps cannot be vector stores without writing the
// gaps, and the compiler's attempts (lane by lane through the stack) run at
// half the speed of the plain loop: the scatter loops stay scalar.
#if defined(__clang__)
#define VPP_SCALAR_FN
#define VPP_SCALAR_LOOP _Pragma("clang loop vectorize(disable)")
#else
#define VPP_SCALAR_FN __attribute__((optimize("no-tree-vectorize")))
#define VPP_SCALAR_LOOP
#endif

// Samples 0, 1, 2 of pixel x = a[x], b[x], c[x]; the pixel's other samples
// are left alone. The scalar definition of every merge.
template <class T, int N>
VPP_SCALAR_FN inline void mergeRowRef(const T* a, const T* b, const T* c, T* d, int n) {
  static_assert(N >= 3, "a pixel holds at least three samples");
  VPP_SCALAR_LOOP
  for (int x = 0; x < n; ++x) {
    d[N * x] = a[x];
    d[N * x + 1] = b[x];
    d[N * x + 2] = c[x];
  }
}

// The hot case, 8-bit colour into ARGB pixels (SSE2: two bytes and one byte
// stored per pixel from vector lanes); equal to mergeRowRef<uint8_t, 4>.
void mergeRowAC4_8u(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* d, int n);

template <class T, int N>
inline void mergeRow(const T* a, const T* b, const T* c, T* d, int n) {
  if constexpr (std::is_same_v<T, uint8_t> && N == 4)
    mergeRowAC4_8u(a, b, c, d, n);
  else
    mergeRowRef<T, N>(a, b, c, d, n);
}

// dst[Cd * x] = src[Cs * x] for n pixels; the scatter form stays scalar.
template <class T, int Cs, int Cd>
VPP_SCALAR_FN inline void scatterRow(const T* s, T* d, int n) {
  VPP_SCALAR_LOOP
  for (int x = 0; x < n; ++x) d[Cd * x] = s[Cs * x];
}
template <class T, int Cs, int Cd>
inline void channelRow(const T* s, T* d, int n) {
  if constexpr (Cd > 1) {
    scatterRow<T, Cs, Cd>(s, d, n);
  } else {
    for (int x = 0; x < n; ++x) d[x] = s[Cs * x];
  }
}

// ---- region primitives --------------------------------------------------------

// One sample of Cs-sample pixels into one sample of Cd-sample pixels:
// dst[Cd * x] = src[Cs * x]. The pointers select the channel (src + c).
// Cs = 4, Cd = 1 extracts a channel; Cs = 1, Cd = 4 inserts one; Cs = 2 or
// Cd = 2 takes or fills every other sample of a row.
template <class T, int Cs, int Cd>
inline int copyChannel(const T* src, int srcStep, T* dst, int dstStep, Roi roi) {
  return forRows(roi, [&](int y) {
    channelRow<T, Cs, Cd>(row(src, srcStep, y), row(dst, dstStep, y), roi.width);
  }, src, dst);
}

// Samples 0..2 of N-sample pixels into three planes (one step).
template <class T, int N>
inline int copyCnP3(const T* src, int srcStep, T* const dst[3], int dstStep, Roi roi) {
  if (dst == nullptr) return kNullPtrErr;
  return forRows(roi, [&](int y) {
    splitRow<T, N>(row(src, srcStep, y), row(dst[0], dstStep, y), row(dst[1], dstStep, y),
                   row(dst[2], dstStep, y), roi.width);
  }, src, dst[0], dst[1], dst[2]);
}

// Three planes into samples 0..2 of N-sample pixels; the other samples of
// each pixel are left alone.
template <class T, int N>
inline int copyP3Cn(const T* const src[3], int srcStep, T* dst, int dstStep, Roi roi) {
  if (src == nullptr) return kNullPtrErr;
  return forRows(roi, [&](int y) {
    mergeRow<T, N>(row(src[0], srcStep, y), row(src[1], srcStep, y), row(src[2], srcStep, y),
                   row(dst, dstStep, y), roi.width);
  }, src[0], src[1], src[2], dst);
}

inline constexpr auto copy_8u_C4C1 = &copyChannel<uint8_t, 4, 1>;
inline constexpr auto copy_8u_C1C4 = &copyChannel<uint8_t, 1, 4>;
inline constexpr auto copy_16u_C4C1 = &copyChannel<uint16_t, 4, 1>;
inline constexpr auto copy_16u_C1C4 = &copyChannel<uint16_t, 1, 4>;
inline constexpr auto copy_16s_C1C4 = &copyChannel<int16_t, 1, 4>;
inline constexpr auto copy_8u_AC4P3 = &copyCnP3<uint8_t, 4>;
inline constexpr auto copy_16s_AC4P3 = &copyCnP3<int16_t, 4>;
inline constexpr auto copy_16u_AC4P3 = &copyCnP3<uint16_t, 4>;
inline constexpr auto copy_8u_P3AC4 = &copyP3Cn<uint8_t, 4>;
inline constexpr auto copy_16s_P3AC4 = &copyP3Cn<int16_t, 4>;
inline constexpr auto copy_16u_P3AC4 = &copyP3Cn<uint16_t, 4>;

}  // namespace vpp
