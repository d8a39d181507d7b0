// The fast path of the separable filters. Per lane the arithmetic is exactly
// the reference's: the same products summed in the same order, the same final
// rounding. What changes is the loop order, so that the compiler vectorises:
//   float samples:  row segments, the taps added one after the other into
//                   accumulators held in registers over blocks of 16 lanes
//                   (256-bit vectors on processors with AVX);
//   16-bit samples: the same on float copies of the source, each sample
//                   converted once (a ring of converted rows for the column
//                   filter, one converted segment for the row filter);
//   8-bit samples:  exact integer sums in 32-bit lanes (filter_separable_sse2.cpp).
// Nothing is allocated: every buffer is on the stack.
#include <algorithm>
#include <cstdint>

#include "vpp/filter_separable.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vpp {
namespace {

constexpr int kChunk = 256;  // samples per row segment
constexpr int kGroup = 32;   // taps per group (the integer kernels' limit for the fast path)

enum class Dir { Column, Row };

// Nearest integer, ties to even, of v clamped to [lo, hi] (integers well
// inside +-2^22): adding and removing 1.5 x 2^23 leaves the rounding to the
// default rounding mode, and the clamp before it equals saturation after it.
inline float roundClamped(float v, float lo, float hi) {
  v = v < lo ? lo : v;
  v = v > hi ? hi : v;
  return (v + 12582912.0f) - 12582912.0f;
}

inline int16_t round16s(float acc) { return static_cast<int16_t>(static_cast<int>(roundClamped(acc, -32768.0f, 32767.0f))); }

// acc[i] += sum over t < g of w[t] * taps[t][i] for i < m, in tap order;
// blocks of kBlock lanes keep their sums in registers across all taps.
inline void sumTaps(const float* const* taps, const float* w, int g, int m, float* __restrict acc) {
  constexpr int kBlock = 16;
  int i = 0;
  for (; i + kBlock <= m; i += kBlock) {
    float a[kBlock];
    for (int l = 0; l < kBlock; ++l) a[l] = acc[i + l];
    for (int t = 0; t < g; ++t) {
      const float* __restrict p = taps[t] + i;
      const float wt = w[t];
      for (int l = 0; l < kBlock; ++l) a[l] += wt * p[l];
    }
    for (int l = 0; l < kBlock; ++l) acc[i + l] = a[l];
  }
  for (; i < m; ++i) {
    float a = acc[i];
    for (int t = 0; t < g; ++t) a += w[t] * taps[t][i];
    acc[i] = a;
  }
}

// ---- float samples -------------------------------------------------------------------

// sumTaps(taps, w, g, m, in, out): out[i] = in[i] (0 where in is NULL) plus
// the taps' products in tap order, for i < m. The first group starts from 0
// and the last one writes the row itself.
template <Dir dir, class SumTaps>
__attribute__((always_inline)) inline void filterFloatRows(const float* src, int srcStep, float* dst, int dstStep,
                                                           Roi roi, const float* kernel, int len, int anchor,
                                                           SumTaps sumTaps) {
  const float* taps[kGroup];
  for (int y = 0; y < roi.height; ++y) {
    float* d = row(dst, dstStep, y);
    for (int x0 = 0; x0 < roi.width; x0 += kChunk) {
      const int m = std::min(kChunk, roi.width - x0);
      alignas(32) float acc[kChunk];
      // Long kernels go in groups; the groups follow each other in one
      // accumulator, so the order of the sum is kept.
      for (int j0 = 0; j0 < len; j0 += kGroup) {
        const int g = std::min(kGroup, len - j0);
        for (int t = 0; t < g; ++t) {
          const int off = anchor - (j0 + t);
          taps[t] = (dir == Dir::Column ? row(src, srcStep, y + off) : row(src, srcStep, y) + off) + x0;
        }
        sumTaps(taps, kernel + j0, g, m, j0 == 0 ? nullptr : acc, j0 + kGroup >= len ? d + x0 : acc);
      }
    }
  }
}

template <Dir dir>
void filterFloatPlain(const float* src, int srcStep, float* dst, int dstStep, Roi roi, const float* kernel, int len,
                      int anchor) {
  filterFloatRows<dir>(src, srcStep, dst, dstStep, roi, kernel, len, anchor,
                       [](const float* const* taps, const float* w, int g, int m, const float* in, float* out) {
                         if (in == nullptr)
                           std::fill(out, out + m, 0.0f);
                         else if (in != out)
                           std::copy(in, in + m, out);
                         sumTaps(taps, w, g, m, out);
                       });
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VPP_HAVE_AVX_PATH 1
// sumTaps with 256-bit vectors (AVX without fused multiply-add): per lane the
// same products added in the same order, sixteen lanes a block in two
// registers, then eight, then one at a time.
__attribute__((target("avx"))) void sumTapsAvx(const float* const* taps, const float* w, int g, int m,
                                               const float* in, float* out) {
  const __m256 zero = _mm256_setzero_ps();
  int i = 0;
  for (; i + 16 <= m; i += 16) {
    __m256 a0 = in != nullptr ? _mm256_loadu_ps(in + i) : zero;
    __m256 a1 = in != nullptr ? _mm256_loadu_ps(in + i + 8) : zero;
    for (int t = 0; t < g; ++t) {
      const __m256 wt = _mm256_set1_ps(w[t]);
      a0 = _mm256_add_ps(a0, _mm256_mul_ps(wt, _mm256_loadu_ps(taps[t] + i)));
      a1 = _mm256_add_ps(a1, _mm256_mul_ps(wt, _mm256_loadu_ps(taps[t] + i + 8)));
    }
    _mm256_storeu_ps(out + i, a0);
    _mm256_storeu_ps(out + i + 8, a1);
  }
  for (; i + 8 <= m; i += 8) {
    __m256 a0 = in != nullptr ? _mm256_loadu_ps(in + i) : zero;
    for (int t = 0; t < g; ++t) a0 = _mm256_add_ps(a0, _mm256_mul_ps(_mm256_set1_ps(w[t]), _mm256_loadu_ps(taps[t] + i)));
    _mm256_storeu_ps(out + i, a0);
  }
  for (; i < m; ++i) {
    float a = in != nullptr ? in[i] : 0.0f;
    for (int t = 0; t < g; ++t) a += w[t] * taps[t][i];
    out[i] = a;
  }
}

template <Dir dir>
__attribute__((target("avx"))) void filterFloatAvx(const float* src, int srcStep, float* dst, int dstStep, Roi roi,
                                                   const float* kernel, int len, int anchor) {
  filterFloatRows<dir>(src, srcStep, dst, dstStep, roi, kernel, len, anchor, sumTapsAvx);
}
#endif

template <Dir dir>
int filterFloat(const float* src, int srcStep, float* dst, int dstStep, Roi roi, const float* kernel, int len,
                int anchor, bool allowAvx = true) {
  if (int st = checkKernel(roi, src, dst, kernel, len, anchor, 1); st != kOk) return st;
#if defined(VPP_HAVE_AVX_PATH)
  static const bool avx = __builtin_cpu_supports("avx");
  if (avx && allowAvx) {
    filterFloatAvx<dir>(src, srcStep, dst, dstStep, roi, kernel, len, anchor);
    return kOk;
  }
#endif
  filterFloatPlain<dir>(src, srcStep, dst, dstStep, roi, kernel, len, anchor);
  return kOk;
}

// ---- 16-bit samples -----------------------------------------------------------------

// The non-zero taps of a kernel scaled by the reciprocal of the divisor:
// their weights and indices j (a zero weight adds an exact zero to integer
// samples, so it is left out).
struct Scaled {
  float w[kGroup];
  int j[kGroup];
  int g = 0;
  Scaled(const int32_t* kernel, int len, float recip) {
    for (int k = 0; k < len; ++k)
      if (kernel[k] != 0) {
        w[g] = static_cast<float>(kernel[k]) * recip;
        j[g++] = k;
      }
  }
};

void columnFilter16s(const int16_t* src, int srcStep, int16_t* dst, int dstStep, Roi roi, const Scaled& k, int len,
                     int anchor) {
  // Output row y reads source rows y + anchor - j; source row r is converted
  // once into ring slot r mod len.
  alignas(32) float ring[kGroup][kChunk];
  auto slot = [len](int r) { return ((r % len) + len) % len; };
  const float* taps[kGroup];
  for (int x0 = 0; x0 < roi.width; x0 += kChunk) {
    const int m = std::min(kChunk, roi.width - x0);
    auto convert = [&](int r) {
      const int16_t* s = row(src, srcStep, r) + x0;
      float* f = ring[slot(r)];
      for (int i = 0; i < m; ++i) f[i] = static_cast<float>(s[i]);
    };
    for (int r = anchor - len + 1; r < anchor; ++r) convert(r);
    for (int y = 0; y < roi.height; ++y) {
      convert(y + anchor);
      for (int t = 0; t < k.g; ++t) taps[t] = ring[slot(y + anchor - k.j[t])];
      alignas(32) float acc[kChunk] = {};
      sumTaps(taps, k.w, k.g, m, acc);
      int16_t* d = row(dst, dstStep, y) + x0;
      for (int i = 0; i < m; ++i) d[i] = round16s(acc[i]);
    }
  }
}

void rowFilter16s(const int16_t* src, int srcStep, int16_t* dst, int dstStep, Roi roi, const Scaled& k, int len,
                  int anchor) {
  // Tap j of pixel x reads x + anchor - j: the segment from x0 + anchor -
  // (len - 1) is converted once, and tap j starts len - 1 - j into it.
  alignas(32) float seg[kChunk + kGroup];
  const float* taps[kGroup];
  for (int t = 0; t < k.g; ++t) taps[t] = seg + (len - 1 - k.j[t]);
  for (int y = 0; y < roi.height; ++y)
    for (int x0 = 0; x0 < roi.width; x0 += kChunk) {
      const int m = std::min(kChunk, roi.width - x0);
      const int16_t* s = row(src, srcStep, y) + x0 + anchor - (len - 1);
      for (int i = 0; i < m + len - 1; ++i) seg[i] = static_cast<float>(s[i]);
      alignas(32) float acc[kChunk] = {};
      sumTaps(taps, k.w, k.g, m, acc);
      int16_t* d = row(dst, dstStep, y) + x0;
      for (int i = 0; i < m; ++i) d[i] = round16s(acc[i]);
    }
}

// ---- 8-bit samples ---------------------------------------------------------------------

template <Dir dir>
void filter8u(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Roi roi, const int32_t* kernel, int len,
              int anchor, const Divisor& div) {
  const uint8_t* taps[kGroup];
  int16_t w[kGroup];
  for (int y = 0; y < roi.height; ++y) {
    int g = 0;
    for (int j = 0; j < len; ++j) {
      if (kernel[j] == 0) continue;
      const int off = anchor - j;
      taps[g] = dir == Dir::Column ? row(src, srcStep, y + off) : row(src, srcStep, y) + off;
      w[g++] = static_cast<int16_t>(kernel[j]);
    }
    filterTapsRow_8u(taps, w, g, roi.width, div, row(dst, dstStep, y));
  }
}

// The fast paths take kernels of up to kGroup taps; 8-bit ones need weights
// of 16 bits and sums of 32 bits. Others (none in the library) take the
// reference path.
template <class T>
bool fastKernel(const int32_t* kernel, int len) {
  if (len > kGroup) return false;
  if constexpr (std::is_same_v<T, uint8_t>) {
    int64_t reach = 0;
    for (int j = 0; j < len; ++j) {
      const int64_t a = kernel[j] < 0 ? -int64_t(kernel[j]) : int64_t(kernel[j]);
      if (a > 32767) return false;
      reach += a * 255;
    }
    return reach <= INT32_MAX;
  }
  return true;
}

template <Dir dir, class T>
int filterDiv(const T* src, int srcStep, T* dst, int dstStep, Roi roi, const int32_t* kernel, int len, int anchor,
              int divisor) {
  if (int st = checkKernel(roi, src, dst, kernel, len, anchor, divisor); st != kOk) return st;
  if (!fastKernel<T>(kernel, len)) {
    if constexpr (dir == Dir::Column)
      return filterColumnDivRef(src, srcStep, dst, dstStep, roi, kernel, len, anchor, divisor);
    else
      return filterRowDivRef(src, srcStep, dst, dstStep, roi, kernel, len, anchor, divisor);
  }
  const Divisor div(divisor);
  if constexpr (std::is_same_v<T, uint8_t>) {
    filter8u<dir>(src, srcStep, dst, dstStep, roi, kernel, len, anchor, div);
  } else {
    const Scaled k(kernel, len, div.recip);
    if constexpr (dir == Dir::Column)
      columnFilter16s(src, srcStep, dst, dstStep, roi, k, len, anchor);
    else
      rowFilter16s(src, srcStep, dst, dstStep, roi, k, len, anchor);
  }
  return kOk;
}

}  // namespace

template <class T>
int filterColumn(const T* src, int srcStep, T* dst, int dstStep, Roi roi, const float* kernel, int len, int anchor) {
  static_assert(std::is_same_v<T, float>, "float kernels filter float images");
  return filterFloat<Dir::Column>(src, srcStep, dst, dstStep, roi, kernel, len, anchor);
}
template <class T>
int filterRow(const T* src, int srcStep, T* dst, int dstStep, Roi roi, const float* kernel, int len, int anchor) {
  static_assert(std::is_same_v<T, float>, "float kernels filter float images");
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

int filterColumnNoAvx_32f(const float* src, int srcStep, float* dst, int dstStep, Roi roi, const float* kernel,
                          int len, int anchor) {
  return filterFloat<Dir::Column>(src, srcStep, dst, dstStep, roi, kernel, len, anchor, false);
}
int filterRowNoAvx_32f(const float* src, int srcStep, float* dst, int dstStep, Roi roi, const float* kernel, int len,
                       int anchor) {
  return filterFloat<Dir::Row>(src, srcStep, dst, dstStep, roi, kernel, len, anchor, false);
}

template int filterColumn<float>(const float*, int, float*, int, Roi, const float*, int, int);
template int filterRow<float>(const float*, int, float*, int, Roi, const float*, int, int);
template int filterColumnDiv<uint8_t>(const uint8_t*, int, uint8_t*, int, Roi, const int32_t*, int, int, int);
template int filterRowDiv<uint8_t>(const uint8_t*, int, uint8_t*, int, Roi, const int32_t*, int, int, int);
template int filterColumnDiv<int16_t>(const int16_t*, int, int16_t*, int, Roi, const int32_t*, int, int, int);
template int filterRowDiv<int16_t>(const int16_t*, int, int16_t*, int, Roi, const int32_t*, int, int, int);

}  // namespace vpp
