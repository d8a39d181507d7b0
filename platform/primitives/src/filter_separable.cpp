// The fast path of the separable filters: whole row segments at a time, one
// tap after the other into a float accumulator row, so that the compiler
// vectorises every loop. Per lane the arithmetic is exactly the reference's:
// the same products summed in the same order, the same final rounding.
#include <algorithm>

#include "vpp/filter_separable.h"

namespace vpp {
namespace {

constexpr int kChunk = 512;

// Nearest integer, ties to even, of v clamped to [lo, hi] (integers well
// inside +-2^22): adding and removing 1.5 x 2^23 leaves the rounding to the
// default rounding mode, and the clamp before it equals saturation after it.
inline float roundClamped(float v, float lo, float hi) {
  v = v < lo ? lo : v;
  v = v > hi ? hi : v;
  return (v + 12582912.0f) - 12582912.0f;
}

enum class Dir { Column, Row };

// The taps that take part, with their weights; tap j reads offset anchor - j
// (rows for a column filter, samples for a row filter). Integer samples leave
// out zero weights: they add an exact zero.
struct Kernel {
  const float* weight;  // already scaled for 16-bit samples
  int len, anchor;
  bool skipZero;
};

constexpr int kGroup = 32;

// One output row: chunks of kChunk samples, the taps added in groups of
// kGroup in their order, so no memory is needed beyond the stack.
template <Dir dir, class T, class Fin>
void filterRowSegment(const T* src, int srcStep, int y, T* out, int n, const Kernel& k, Fin fin) {
  alignas(32) float acc[kChunk];
  const T* taps[kGroup];
  float w[kGroup];
  for (int x0 = 0; x0 < n; x0 += kChunk) {
    const int m = std::min(kChunk, n - x0);
    for (int i = 0; i < m; ++i) acc[i] = 0.0f;
    for (int j = 0; j < k.len;) {
      int g = 0;
      for (; j < k.len && g < kGroup; ++j) {
        if (k.skipZero && k.weight[j] == 0.0f) continue;
        const int off = k.anchor - j;
        taps[g] = (dir == Dir::Column ? row(src, srcStep, y + off) : row(src, srcStep, y) + off) + x0;
        w[g++] = k.weight[j];
      }
      for (int t = 0; t < g; ++t) {
        const T* __restrict p = taps[t];
        const float wt = w[t];
        for (int i = 0; i < m; ++i) acc[i] += wt * static_cast<float>(p[i]);
      }
    }
    T* __restrict d = out + x0;
    for (int i = 0; i < m; ++i) d[i] = fin(acc[i]);
  }
}

template <Dir dir, class T, class Fin>
int run(const T* src, int srcStep, T* dst, int dstStep, Roi roi, const Kernel& k, Fin fin) {
  for (int y = 0; y < roi.height; ++y) filterRowSegment<dir>(src, srcStep, y, row(dst, dstStep, y), roi.width, k, fin);
  return kOk;
}

template <Dir dir, class T>
int filterFloat(const T* src, int srcStep, T* dst, int dstStep, Roi roi, const float* kernel, int len, int anchor) {
  static_assert(std::is_same_v<T, float>, "float kernels filter float images");
  if (int st = checkKernel(roi, src, dst, kernel, len, anchor, 1); st != kOk) return st;
  return run<dir>(src, srcStep, dst, dstStep, roi, Kernel{kernel, len, anchor, false}, [](float v) { return v; });
}

template <Dir dir, class T>
int filterDiv(const T* src, int srcStep, T* dst, int dstStep, Roi roi, const int32_t* kernel, int len, int anchor,
              int divisor) {
  if (int st = checkKernel(roi, src, dst, kernel, len, anchor, divisor); st != kOk) return st;
  const Divisor div(divisor);
  // Long integer kernels (none in the library) take the reference path.
  bool fast = len <= kGroup;
  if constexpr (std::is_same_v<T, uint8_t>) {
    // The float accumulator holds the integer sum exactly while every partial
    // sum stays below 2^24.
    int64_t reach = 0;
    for (int j = 0; j < len; ++j) reach += (kernel[j] < 0 ? -int64_t(kernel[j]) : int64_t(kernel[j])) * 255;
    fast = fast && reach < (int64_t(1) << 24);
  }
  if (!fast) {
    if constexpr (dir == Dir::Column)
      return filterColumnDivRef(src, srcStep, dst, dstStep, roi, kernel, len, anchor, divisor);
    else
      return filterRowDivRef(src, srcStep, dst, dstStep, roi, kernel, len, anchor, divisor);
  }
  // Weights as floats: exact integers for 8-bit samples (divided at the end),
  // scaled by the reciprocal first for 16-bit samples.
  float w[kGroup];
  const float scale = std::is_same_v<T, uint8_t> ? 1.0f : div.recip;
  for (int j = 0; j < len; ++j) w[j] = static_cast<float>(kernel[j]) * scale;
  const Kernel k{w, len, anchor, true};
  if constexpr (std::is_same_v<T, uint8_t>) {
    const float recip = div.recip;
    return run<dir>(src, srcStep, dst, dstStep, roi, k, [recip](float sum) {
      return static_cast<uint8_t>(static_cast<int>(roundClamped(sum * recip, 0.0f, 255.0f)));
    });
  } else {
    return run<dir>(src, srcStep, dst, dstStep, roi, k, [](float acc) {
      return static_cast<int16_t>(static_cast<int>(roundClamped(acc, -32768.0f, 32767.0f)));
    });
  }
}

}  // namespace

template <class T>
int filterColumn(const T* src, int srcStep, T* dst, int dstStep, Roi roi, const float* kernel, int len, int anchor) {
  return filterFloat<Dir::Column>(src, srcStep, dst, dstStep, roi, kernel, len, anchor);
}
template <class T>
int filterRow(const T* src, int srcStep, T* dst, int dstStep, Roi roi, const float* kernel, int len, int anchor) {
  return filterFloat<Dir::Row>(src, srcStep, dst, dstStep, roi, kernel, len, anchor);
}
template <class T>
int filterColumnDiv(const T* src, int srcStep, T* dst, int dstStep, Roi roi, const int32_t* kernel, int len,
                    int anchor, int divisor) {
  return filterDiv<Dir::Column>(src, srcStep, dst, dstStep, roi, kernel, len, anchor, divisor);
}
template <class T>
int filterRowDiv(const T* src, int srcStep, T* dst, int dstStep, Roi roi, const int32_t* kernel, int len,
                 int anchor, int divisor) {
  return filterDiv<Dir::Row>(src, srcStep, dst, dstStep, roi, kernel, len, anchor, divisor);
}

template int filterColumn<float>(const float*, int, float*, int, Roi, const float*, int, int);
template int filterRow<float>(const float*, int, float*, int, Roi, const float*, int, int);
template int filterColumnDiv<uint8_t>(const uint8_t*, int, uint8_t*, int, Roi, const int32_t*, int, int, int);
template int filterRowDiv<uint8_t>(const uint8_t*, int, uint8_t*, int, Roi, const int32_t*, int, int, int);
template int filterColumnDiv<int16_t>(const int16_t*, int, int16_t*, int, Roi, const int32_t*, int, int, int);
template int filterRowDiv<int16_t>(const int16_t*, int, int16_t*, int, Roi, const int32_t*, int, int, int);

}  // namespace vpp
