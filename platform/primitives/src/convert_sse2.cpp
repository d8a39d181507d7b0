// Vector rows of the float-to-integer conversions. cvtps2dq rounds with the
// current mode (nearest, ties to even); NaNs are zeroed and values clamped in
// float first, so the integer packs never see an out-of-range lane.
#include "vpp/convert.h"

namespace vpp {

#if defined(__SSE2__)
namespace {

inline __m128i roundClamped(__m128 v, __m128 lo, __m128 hi) {
  v = _mm_and_ps(v, _mm_cmpord_ps(v, v));  // NaN -> 0
  v = _mm_min_ps(_mm_max_ps(v, lo), hi);
  return _mm_cvtps_epi32(v);
}

}  // namespace

void convertRow_32f8u(const float* s, uint8_t* d, int n) {
  const __m128 lo = _mm_set1_ps(0.0f), hi = _mm_set1_ps(255.0f);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i a = roundClamped(_mm_loadu_ps(s + i), lo, hi);
    const __m128i b = roundClamped(_mm_loadu_ps(s + i + 4), lo, hi);
    const __m128i c = roundClamped(_mm_loadu_ps(s + i + 8), lo, hi);
    const __m128i e = roundClamped(_mm_loadu_ps(s + i + 12), lo, hi);
    const __m128i ab = _mm_packs_epi32(a, b), ce = _mm_packs_epi32(c, e);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(ab, ce));
  }
  convertRowRef(s + i, d + i, n - i);
}

void convertRow_32f16s(const float* s, int16_t* d, int n) {
  const __m128 lo = _mm_set1_ps(-32768.0f), hi = _mm_set1_ps(32767.0f);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i a = roundClamped(_mm_loadu_ps(s + i), lo, hi);
    const __m128i b = roundClamped(_mm_loadu_ps(s + i + 4), lo, hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packs_epi32(a, b));
  }
  convertRowRef(s + i, d + i, n - i);
}

void convertRow_32f16u(const float* s, uint16_t* d, int n) {
  const __m128 lo = _mm_set1_ps(0.0f), hi = _mm_set1_ps(65535.0f);
  const __m128i bias = _mm_set1_epi32(32768);
  const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    // Shift into the signed range, pack with signed saturation, shift back.
    const __m128i a = _mm_sub_epi32(roundClamped(_mm_loadu_ps(s + i), lo, hi), bias);
    const __m128i b = _mm_sub_epi32(roundClamped(_mm_loadu_ps(s + i + 4), lo, hi), bias);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_xor_si128(_mm_packs_epi32(a, b), flip));
  }
  convertRowRef(s + i, d + i, n - i);
}

#else

void convertRow_32f8u(const float* s, uint8_t* d, int n) { convertRowRef(s, d, n); }
void convertRow_32f16s(const float* s, int16_t* d, int n) { convertRowRef(s, d, n); }
void convertRow_32f16u(const float* s, uint16_t* d, int n) { convertRowRef(s, d, n); }

#endif

}  // namespace vpp
