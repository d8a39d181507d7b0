// Medians over a window centred on each pixel: a column (vertical) or a row
// (horizontal) of `len` values, the 3x3 cross (the pixel and its four direct
// neighbours), the 5x5 cross (the pixel and two neighbours on each side along
// the row and along the column) and the square of size x size.
//
// The source pointer is the region's top-left pixel; the window reaches
// len/2 (size/2) samples around the region, which must be readable. Only the
// region of dst is written; dst must not overlap src.
//
// The fast path runs pruned sorting networks over whole row segments (min/max
// of sample rows, which vectorise); the square median sorts the columns of the
// window once per row segment and merges them. The per-pixel sort below is
// the reference.
//
// Status: kNullPtrErr, kSizeErr (region below 1 x 1), kMaskSizeErr (a length
// or size that is even, below 1, or above kMaxMedianLen / kMaxMedianSize).
#pragma once

#include <algorithm>
#include <cstdint>

#include "vpp/core.h"

namespace vpp {

inline constexpr int kMaxMedianLen = 31;
inline constexpr int kMaxMedianSize = 11;

template <class T>
int medianColumn(const T* src, int srcStep, T* dst, int dstStep, Roi roi, int len);
template <class T>
int medianRow(const T* src, int srcStep, T* dst, int dstStep, Roi roi, int len);
template <class T>
int medianCross3x3(const T* src, int srcStep, T* dst, int dstStep, Roi roi);
template <class T>
int medianCross5x5(const T* src, int srcStep, T* dst, int dstStep, Roi roi);
template <class T>
int medianSquare(const T* src, int srcStep, T* dst, int dstStep, Roi roi, int size);

#define VPP_MEDIAN_EXTERN(T)                                                       \
  extern template int medianColumn<T>(const T*, int, T*, int, Roi, int);          \
  extern template int medianRow<T>(const T*, int, T*, int, Roi, int);             \
  extern template int medianCross3x3<T>(const T*, int, T*, int, Roi);             \
  extern template int medianCross5x5<T>(const T*, int, T*, int, Roi);             \
  extern template int medianSquare<T>(const T*, int, T*, int, Roi, int);
VPP_MEDIAN_EXTERN(uint8_t)
VPP_MEDIAN_EXTERN(int16_t)
#undef VPP_MEDIAN_EXTERN

inline constexpr auto medianColumn_8u_C1 = &medianColumn<uint8_t>;
inline constexpr auto medianRow_8u_C1 = &medianRow<uint8_t>;
inline constexpr auto medianCross3x3_8u_C1 = &medianCross3x3<uint8_t>;
inline constexpr auto medianCross5x5_8u_C1 = &medianCross5x5<uint8_t>;
inline constexpr auto medianSquare_8u_C1 = &medianSquare<uint8_t>;
inline constexpr auto medianColumn_16s_C1 = &medianColumn<int16_t>;
inline constexpr auto medianRow_16s_C1 = &medianRow<int16_t>;
inline constexpr auto medianCross3x3_16s_C1 = &medianCross3x3<int16_t>;
inline constexpr auto medianCross5x5_16s_C1 = &medianCross5x5<int16_t>;
inline constexpr auto medianSquare_16s_C1 = &medianSquare<int16_t>;

// The median of five samples without a branch: of the four outer taps sorted
// x1 <= x2 <= x3 <= x4, the larger of the two pair minima and the smaller of
// the two pair maxima are x2 and x3 (in some order), and the median of all
// five is the median of x2, x3 and the centre. Nine minima and maxima, which
// vectorise over a row. The 3x3 cross median is this at every pixel.
template <class T>
inline T median5Sample(T centre, T up, T down, T left, T right) {
  const T lo = std::max(std::min(up, down), std::min(left, right));
  const T hi = std::min(std::max(up, down), std::max(left, right));
  return std::max(std::min(lo, hi), std::min(std::max(lo, hi), centre));
}

// ---- the scalar definition ---------------------------------------------------

inline bool medianLenOk(int len, int most) { return len >= 1 && len <= most && (len & 1) == 1; }

// The median of the window whose taps lie at (x + dx[k], y + dy[k]), k < n,
// by sorting the taps of every pixel.
template <class T>
inline int medianTapsRef(const T* src, int srcStep, T* dst, int dstStep, Roi roi, const int* dx, const int* dy,
                         int n) {
  if (int st = check(roi, src, dst); st != kOk) return st;
  T v[kMaxMedianSize * kMaxMedianSize > kMaxMedianLen ? kMaxMedianSize * kMaxMedianSize : kMaxMedianLen];
  for (int y = 0; y < roi.height; ++y)
    for (int x = 0; x < roi.width; ++x) {
      for (int k = 0; k < n; ++k) v[k] = row(src, srcStep, y + dy[k])[x + dx[k]];
      std::nth_element(v, v + n / 2, v + n);
      row(dst, dstStep, y)[x] = v[n / 2];
    }
  return kOk;
}

// The taps of a vertical or horizontal line of len values centred on the pixel.
struct LineTaps {
  int dx[kMaxMedianLen] = {}, dy[kMaxMedianLen] = {};
  LineTaps(int len, bool vertical) {
    for (int k = 0; k < len && k < kMaxMedianLen; ++k) (vertical ? dy : dx)[k] = k - len / 2;
  }
};

template <class T>
inline int medianLineRef(const T* src, int srcStep, T* dst, int dstStep, Roi roi, int len, bool vertical) {
  if (int st = check(roi, src, dst); st != kOk) return st;
  if (!medianLenOk(len, kMaxMedianLen)) return kMaskSizeErr;
  const LineTaps t(len, vertical);
  return medianTapsRef(src, srcStep, dst, dstStep, roi, t.dx, t.dy, len);
}

template <class T>
inline int medianColumnRef(const T* src, int srcStep, T* dst, int dstStep, Roi roi, int len) {
  return medianLineRef(src, srcStep, dst, dstStep, roi, len, true);
}
template <class T>
inline int medianRowRef(const T* src, int srcStep, T* dst, int dstStep, Roi roi, int len) {
  return medianLineRef(src, srcStep, dst, dstStep, roi, len, false);
}

// The taps of the 3x3 cross: the pixel and its four direct neighbours.
inline constexpr int kCrossDx[5] = {0, -1, 0, 1, 0};
inline constexpr int kCrossDy[5] = {-1, 0, 0, 0, 1};

template <class T>
inline int medianCross3x3Ref(const T* src, int srcStep, T* dst, int dstStep, Roi roi) {
  return medianTapsRef(src, srcStep, dst, dstStep, roi, kCrossDx, kCrossDy, 5);
}

// The taps of the 5x5 cross: the pixel, two on each side along the row and two
// on each side along the column.
inline constexpr int kCross5Dx[9] = {0, 0, -2, -1, 0, 1, 2, 0, 0};
inline constexpr int kCross5Dy[9] = {-2, -1, 0, 0, 0, 0, 0, 1, 2};

template <class T>
inline int medianCross5x5Ref(const T* src, int srcStep, T* dst, int dstStep, Roi roi) {
  return medianTapsRef(src, srcStep, dst, dstStep, roi, kCross5Dx, kCross5Dy, 9);
}

template <class T>
inline int medianSquareRef(const T* src, int srcStep, T* dst, int dstStep, Roi roi, int size) {
  if (int st = check(roi, src, dst); st != kOk) return st;
  if (!medianLenOk(size, kMaxMedianSize)) return kMaskSizeErr;
  int dx[kMaxMedianSize * kMaxMedianSize], dy[kMaxMedianSize * kMaxMedianSize];
  for (int k = 0; k < size * size; ++k) {
    dx[k] = k % size - size / 2;
    dy[k] = k / size - size / 2;
  }
  return medianTapsRef(src, srcStep, dst, dstStep, roi, dx, dy, size * size);
}

}  // namespace vpp
