// The vector row of the 8-bit integer filters. Taps go in pairs through
// pmaddwd: two rows' samples interleaved as 16-bit values times the pair of
// weights give exact 32-bit sums, 16 pixels a step. The division rounds as
// the scalar definition does: an exact shift with ties to even for a power of
// two, else the float sum times the single-precision reciprocal rounded by
// cvtps2dq (nearest, ties to even, in the default rounding mode).
#include "vpp/filter_separable.h"

namespace vpp {

namespace {

// The tail and the plain build: the scalar definition, sample by sample.
void tapsRowScalar(const uint8_t* const* taps, const int16_t* w, int g, int from, int n, const Divisor& div,
                   uint8_t* out) {
  for (int i = from; i < n; ++i) {
    int64_t sum = 0;
    for (int t = 0; t < g; ++t) sum += int64_t(w[t]) * taps[t][i];
    out[i] = div.round8u(sum);
  }
}

}  // namespace

#if defined(__SSE2__)

namespace {

inline __m128i divideRound(__m128i v, const Divisor& div) {
  if (div.shift == 0) return v;
  if (div.shift > 0) {
    const __m128i count = _mm_cvtsi32_si128(div.shift);
    const __m128i odd = _mm_and_si128(_mm_sra_epi32(v, count), _mm_set1_epi32(1));
    const __m128i bias = _mm_add_epi32(_mm_set1_epi32((1 << (div.shift - 1)) - 1), odd);
    return _mm_sra_epi32(_mm_add_epi32(v, bias), count);
  }
  return _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(v), _mm_set1_ps(div.recip)));
}

}  // namespace

void filterTapsRow_8u(const uint8_t* const* taps, const int16_t* w, int g, int n, const Divisor& div, uint8_t* out) {
  if (div.shift > 30) {  // a shift the vector path cannot express
    tapsRowScalar(taps, w, g, 0, n, div, out);
    return;
  }
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i s0 = zero, s1 = zero, s2 = zero, s3 = zero;
    for (int t = 0; t < g; t += 2) {
      const bool pair = t + 1 < g;
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps[t] + i));
      const __m128i b = pair ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps[t + 1] + i)) : zero;
      const int16_t w1 = pair ? w[t + 1] : int16_t(0);
      const __m128i wp = _mm_set1_epi32(int32_t(uint16_t(w[t])) | (int32_t(uint16_t(w1)) << 16));
      const __m128i alo = _mm_unpacklo_epi8(a, zero), ahi = _mm_unpackhi_epi8(a, zero);
      const __m128i blo = _mm_unpacklo_epi8(b, zero), bhi = _mm_unpackhi_epi8(b, zero);
      s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi16(alo, blo), wp));
      s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi16(alo, blo), wp));
      s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi16(ahi, bhi), wp));
      s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi16(ahi, bhi), wp));
    }
    const __m128i lo = _mm_packs_epi32(divideRound(s0, div), divideRound(s1, div));
    const __m128i hi = _mm_packs_epi32(divideRound(s2, div), divideRound(s3, div));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
  tapsRowScalar(taps, w, g, i, n, div, out);
}

#else

void filterTapsRow_8u(const uint8_t* const* taps, const int16_t* w, int g, int n, const Divisor& div, uint8_t* out) {
  tapsRowScalar(taps, w, g, 0, n, div, out);
}

#endif

}  // namespace vpp
