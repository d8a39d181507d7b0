// The common ground of every image primitive: status codes, the region type,
// argument checks, row addressing and the rounding rules.
//
// Every primitive takes pointers, row steps in bytes and a region, and returns
// a status. A rejected call writes nothing. Primitives never start threads:
// the callers' tile loops do.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vpp {

enum Status : int {
  kOk = 0,
  kSizeErr = -6,     // a width or height below 1
  kNullPtrErr = -8,  // a NULL pointer
};

// Width in pixels and height in rows of the region an operation covers.
struct Roi {
  int width;
  int height;
};

// First the pointers, then the region: a NULL pointer is reported before a bad size.
template <class... P>
inline int check(Roi roi, const P*... ptrs) {
  if ((... || !ptrs)) return kNullPtrErr;
  if (roi.width < 1 || roi.height < 1) return kSizeErr;
  return kOk;
}

// Row y of an image whose rows are `step` bytes apart. Offsets are computed in
// the pointer's width, so large images never wrap.
template <class T, class Step = int, class Y = int>
inline T* row(T* base, Step step, Y y) {
  static_assert(std::is_integral_v<Step> && std::is_integral_v<Y>, "row steps and indices are integers");
  using Byte = std::conditional_t<std::is_const_v<T>, const unsigned char, unsigned char>;
  return reinterpret_cast<T*>(reinterpret_cast<Byte*>(base) + static_cast<std::ptrdiff_t>(y) * static_cast<std::ptrdiff_t>(step));
}

// Runs fn(y) for every row of the region after the standard checks.
template <class Fn, class... P>
inline int forRows(Roi roi, Fn&& fn, const P*... ptrs) {
  if (int st = check(roi, ptrs...); st != kOk) return st;
  for (int y = 0; y < roi.height; ++y) fn(y);
  return kOk;
}

// ---- rounding and saturation ------------------------------------------------
//
// Float to integer rounds to nearest with ties to even, saturates to the target
// range, and maps NaN to 0. The default floating-point environment (round to
// nearest) is assumed everywhere; nothing in the library changes it.

template <class T>
constexpr bool kIsInt = std::is_integral_v<T>;

// Nearest integer of x with ties to even, as a float (exact for |x| < 2^23,
// x itself beyond, where every float is already an integer).
inline float rintEven(float x) { return std::nearbyint(x); }
inline double rintEven(double x) { return std::nearbyint(x); }

template <class D, class S>
inline D saturate(S v) {
  if constexpr (std::is_same_v<D, S>) {
    return v;
  } else if constexpr (std::is_floating_point_v<D>) {
    return static_cast<D>(v);
  } else if constexpr (std::is_floating_point_v<S>) {
    if (!(v == v)) return D(0);
    constexpr double lo = static_cast<double>(std::numeric_limits<D>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<D>::max());
    const double r = rintEven(static_cast<double>(v));
    if (r <= lo) return std::numeric_limits<D>::min();
    if (r >= hi) return std::numeric_limits<D>::max();
    return static_cast<D>(r);
  } else {
    using W = int64_t;
    const W w = static_cast<W>(v);
    constexpr W lo = static_cast<W>(std::numeric_limits<D>::min());
    constexpr W hi = static_cast<W>(std::numeric_limits<D>::max());
    return static_cast<D>(w < lo ? lo : (w > hi ? hi : w));
  }
}

// An exact integer value divided by 2^sf, ties to even, then saturated to D.
// sf may be negative (a multiplication by 2^-sf) or 0 (just saturation).
template <class D>
inline D scaleRound(int64_t v, int sf) {
  if (sf > 0) {
    if (sf > 62) return D(0);
    const int64_t half = int64_t(1) << (sf - 1);
    const int64_t mask = (int64_t(1) << sf) - 1;
    int64_t q = v >> sf;  // floor
    const int64_t rem = v & mask;
    if (rem > half || (rem == half && (q & 1))) ++q;
    return saturate<D>(q);
  }
  if (sf < 0) {
    const int s = -sf > 40 ? 40 : -sf;
    const __int128 m = static_cast<__int128>(v) << s;
    if (m > std::numeric_limits<int64_t>::max()) return saturate<D>(std::numeric_limits<int64_t>::max());
    if (m < std::numeric_limits<int64_t>::min()) return saturate<D>(std::numeric_limits<int64_t>::min());
    return saturate<D>(static_cast<int64_t>(m));
  }
  return saturate<D>(v);
}

}  // namespace vpp

namespace vpp {

// Kernel arguments of the filter families: a kernel or window size below 1
// (or not odd where the window is centred), an anchor outside the kernel, a
// divisor below 1.
inline constexpr int kMaskSizeErr = -10;
inline constexpr int kAnchorErr = -11;
inline constexpr int kDivisorErr = -12;

}  // namespace vpp
