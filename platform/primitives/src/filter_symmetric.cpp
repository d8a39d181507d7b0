// The point-symmetric float filter: per row, the pairs of source rows under
// every tap pair are resolved once; four pixels a step (eight with two
// accumulators; sixteen with AVX where the processor has it) carry the same
// sequence of single-precision operations as the scalar definition, lane by
// lane.
#include "vpp/filter_symmetric.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif


namespace vpp {

namespace {

// Largest kernel side: 17 x 17 gives 144 tap pairs.
constexpr int kMaxSide = 17;
// For odd n = 2a + 1 the taps before the centre in row-major order number a*n + a = (n*n - 1)/2,
// which the integer halving of n*n gives as well; for n = 17 that is 144, the size of every
// per-pair array in RowTaps.
constexpr int kMaxPairs = (kMaxSide * kMaxSide) / 2;

// Returns check's status first, then accepts only odd n from 1 to 17, so a centre exists and count
// never exceeds kMaxPairs; n = 1 leaves only the centre tap.
int checkSymmetric(const float* src, const float* dst, Roi roi, const float* kernel, int n) {
  if (int st = check(roi, src, dst, kernel); st != kOk) return st;
  if (n < 1 || n % 2 == 0 || n > kMaxSide) return kMaskSizeErr;
  return kOk;
}

// The taps of one output row: the centre row and, per pair, the two source
// rows already offset to the pair's columns.
struct RowTaps {
  // Weight of the centre element (a, a), applied once to the source sample itself.
  float centre;
  // Number of tap pairs, a*n + a, the same for every row.
  int count;
  float w[kMaxPairs];
  const float* plus[kMaxPairs];
  const float* minus[kMaxPairs];

  // Tap t is kernel element (j = t / n, i = t % n) of the first half in row-major order, paired
  // with its mirror (n-1-j, n-1-i); only the first half and the centre of the kernel are read.
  // plus[t][x] is src(y+a-j, x+a-i) and minus[t][x] is src(y-a+j, x-a+i), so a rows and columns
  // around the region must be readable. For n = 3, t = 0: row y+1 at x+1 and row y-1 at x-1.
  RowTaps(const float* src, int srcStep, int y, const float* kernel, int n) {
    const int a = n / 2;
    centre = kernel[a * n + a];
    count = a * n + a;
    for (int t = 0; t < count; ++t) {
      const int j = t / n, i = t % n;
      w[t] = kernel[t];
      plus[t] = row(src, srcStep, y + a - j) + (a - i);
      minus[t] = row(src, srcStep, y - a + j) - (a - i);
    }
  }
};

// Odd parity takes p - m, even p + m, matching the reference's p + sign * m because negating m is
// exact.
template <bool kOdd>
inline float pairOf(float p, float m) {
  if constexpr (kOdd)
    return p - m;
  else
    return p + m;
}

template <bool kOdd>
void rowScalar(const RowTaps& taps, const float* s0, float* d, int from, int to) {
  for (int x = from; x < to; ++x) {
    float acc = taps.centre * s0[x];
    for (int t = 0; t < taps.count; ++t) acc = acc + taps.w[t] * pairOf<kOdd>(taps.plus[t][x], taps.minus[t][x]);
    d[x] = acc;
  }
}

#if defined(__SSE2__)
template <bool kOdd>
inline __m128 pairOf(__m128 p, __m128 m) {
  if constexpr (kOdd)
    return _mm_sub_ps(p, m);
  else
    return _mm_add_ps(p, m);
}

template <bool kOdd>
void rowVector(const RowTaps& taps, const float* s0, float* d, int width) {
  const __m128 c = _mm_set1_ps(taps.centre);
  int x = 0;
  // Two independent accumulators cover eight pixels; lanes never mix, so each keeps the scalar
  // sequence.
  for (; x + 8 <= width; x += 8) {
    __m128 a0 = _mm_mul_ps(c, _mm_loadu_ps(s0 + x));
    __m128 a1 = _mm_mul_ps(c, _mm_loadu_ps(s0 + x + 4));
    for (int t = 0; t < taps.count; ++t) {
      const __m128 w = _mm_set1_ps(taps.w[t]);
      const float* p = taps.plus[t] + x;
      const float* m = taps.minus[t] + x;
      a0 = _mm_add_ps(a0, _mm_mul_ps(w, pairOf<kOdd>(_mm_loadu_ps(p), _mm_loadu_ps(m))));
      a1 = _mm_add_ps(a1, _mm_mul_ps(w, pairOf<kOdd>(_mm_loadu_ps(p + 4), _mm_loadu_ps(m + 4))));
    }
    _mm_storeu_ps(d + x, a0);
    _mm_storeu_ps(d + x + 4, a1);
  }
  // Covers a remainder of four to seven pixels; fewer than four go to rowScalar. Width 13: pixels
  // 0..7 here above, 8..11 in this loop, 12 scalar.
  for (; x + 4 <= width; x += 4) {
    __m128 a0 = _mm_mul_ps(c, _mm_loadu_ps(s0 + x));
    for (int t = 0; t < taps.count; ++t)
      a0 = _mm_add_ps(a0, _mm_mul_ps(_mm_set1_ps(taps.w[t]),
                                     pairOf<kOdd>(_mm_loadu_ps(taps.plus[t] + x), _mm_loadu_ps(taps.minus[t] + x))));
    _mm_storeu_ps(d + x, a0);
  }
  rowScalar<kOdd>(taps, s0, d, x, width);
}
#else
template <bool kOdd>
void rowVector(const RowTaps& taps, const float* s0, float* d, int width) {
  rowScalar<kOdd>(taps, s0, d, 0, width);
}
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VPP_HAVE_AVX_PATH 1
// Eight pixels a step with 256-bit vectors (AVX, no fused multiply-add), on
// processors that have them; per lane the same operations as rowVector.
template <bool kOdd>
__attribute__((target("avx"))) void rowAvx(const RowTaps& taps, const float* s0, float* d, int width) {
  const __m256 c = _mm256_set1_ps(taps.centre);
  int x = 0;
  // Width 27: pixels 0..15 in this loop, 16..23 in the eight-pixel loop, 24..26 scalar.
  for (; x + 16 <= width; x += 16) {
    __m256 a0 = _mm256_mul_ps(c, _mm256_loadu_ps(s0 + x));
    __m256 a1 = _mm256_mul_ps(c, _mm256_loadu_ps(s0 + x + 8));
    for (int t = 0; t < taps.count; ++t) {
      const __m256 w = _mm256_set1_ps(taps.w[t]);
      const float* p = taps.plus[t] + x;
      const float* m = taps.minus[t] + x;
      // kOdd is a constant, so the choice of subtract or add costs nothing per tap.
      const __m256 q0 = kOdd ? _mm256_sub_ps(_mm256_loadu_ps(p), _mm256_loadu_ps(m))
                             : _mm256_add_ps(_mm256_loadu_ps(p), _mm256_loadu_ps(m));
      const __m256 q1 = kOdd ? _mm256_sub_ps(_mm256_loadu_ps(p + 8), _mm256_loadu_ps(m + 8))
                             : _mm256_add_ps(_mm256_loadu_ps(p + 8), _mm256_loadu_ps(m + 8));
      a0 = _mm256_add_ps(a0, _mm256_mul_ps(w, q0));
      a1 = _mm256_add_ps(a1, _mm256_mul_ps(w, q1));
    }
    _mm256_storeu_ps(d + x, a0);
    _mm256_storeu_ps(d + x + 8, a1);
  }
  for (; x + 8 <= width; x += 8) {
    __m256 a0 = _mm256_mul_ps(c, _mm256_loadu_ps(s0 + x));
    for (int t = 0; t < taps.count; ++t) {
      const __m256 p = _mm256_loadu_ps(taps.plus[t] + x), m = _mm256_loadu_ps(taps.minus[t] + x);
      a0 = _mm256_add_ps(a0, _mm256_mul_ps(_mm256_set1_ps(taps.w[t]), kOdd ? _mm256_sub_ps(p, m) : _mm256_add_ps(p, m)));
    }
    _mm256_storeu_ps(d + x, a0);
  }
  rowScalar<kOdd>(taps, s0, d, x, width);
}

bool haveAvx() {
  // The function-local static queries the processor once, on the first call; later calls reuse the
  // answer.
  static const bool avx = __builtin_cpu_supports("avx");
  return avx;
}
#endif

template <bool kOdd>
void filterRowsFast(const float* src, int srcStep, float* dst, int dstStep, Roi roi, const float* kernel, int n,
                    bool allowAvx) {
#if defined(VPP_HAVE_AVX_PATH)
  // Decided once per call, so every row of one call takes the same path.
  const bool avx = allowAvx && haveAvx();
#else
  (void)allowAvx;
#endif
  for (int y = 0; y < roi.height; ++y) {
    // Rebuilt for each row because the plus and minus pointers depend on y.
    const RowTaps taps(src, srcStep, y, kernel, n);
#if defined(VPP_HAVE_AVX_PATH)
    if (avx) {
      rowAvx<kOdd>(taps, row(src, srcStep, y), row(dst, dstStep, y), roi.width);
      continue;
    }
#endif
    rowVector<kOdd>(taps, row(src, srcStep, y), row(dst, dstStep, y), roi.width);
  }
}

}  // namespace

namespace {

// Validates once, then dispatches on parity to the two template instantiations.
int filterFast(const float* src, int srcStep, float* dst, int dstStep, Roi roi, const float* kernel, int n,
               KernelParity parity, bool allowAvx) {
  if (int st = checkSymmetric(src, dst, roi, kernel, n); st != kOk) return st;
  if (parity == KernelParity::Odd)
    filterRowsFast<true>(src, srcStep, dst, dstStep, roi, kernel, n, allowAvx);
  else
    filterRowsFast<false>(src, srcStep, dst, dstStep, roi, kernel, n, allowAvx);
  return kOk;
}

}  // namespace

int filterPointSymmetric_32f(const float* src, int srcStep, float* dst, int dstStep, Roi roi, const float* kernel,
                             int n, KernelParity parity) {
  // allowAvx true: 256-bit rows where the processor supports AVX, else the SSE2 or scalar rows.
  return filterFast(src, srcStep, dst, dstStep, roi, kernel, n, parity, true);
}

int filterPointSymmetricSse2_32f(const float* src, int srcStep, float* dst, int dstStep, Roi roi,
                                 const float* kernel, int n, KernelParity parity) {
  // Forces the 128-bit or scalar rows even on AVX processors, so the paths can be compared on one
  // machine.
  return filterFast(src, srcStep, dst, dstStep, roi, kernel, n, parity, false);
}

int filterPointSymmetricRef_32f(const float* src, int srcStep, float* dst, int dstStep, Roi roi,
                                const float* kernel, int n, KernelParity parity) {
  if (int st = checkSymmetric(src, dst, roi, kernel, n); st != kOk) return st;
  const int a = n / 2;
  // Odd parity subtracts the mirrored sample, even adds it.
  const float sign = parity == KernelParity::Odd ? -1.0f : 1.0f;
  for (int y = 0; y < roi.height; ++y) {
    float* d = row(dst, dstStep, y);
    for (int x = 0; x < roi.width; ++x) {
      float acc = kernel[a * n + a] * row(src, srcStep, y)[x];
      // The bound j*n + i < a*n + a visits exactly the count taps, in the order RowTaps stores
      // them; row j = a stops just before the centre.
      for (int j = 0; j <= a; ++j)
        for (int i = 0; i < n && j * n + i < a * n + a; ++i) {
          const float p = row(src, srcStep, y + a - j)[x + a - i];
          const float m = row(src, srcStep, y - a + j)[x - a + i];
          // m * sign is exact, so p + (-m) is the difference p - m.
          acc = acc + kernel[j * n + i] * (p + sign * m);
        }
      d[x] = acc;
    }
  }
  return kOk;
}

}  // namespace vpp
