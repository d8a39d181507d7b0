// The L1-distance rows of norm.h for AVX2. 8-bit samples: vpsadbw sums
// |a - b| of eight bytes at a time, on whole vectors, the last vector of a
// row laid over the row's end with the lanes counted before cleared in both
// operands. 16-bit samples: the portable rows compiled for AVX2. Integer
// sums either way, the same bit for bit.
#include "vpp/avx2_bytes.h"
#include "vpp/norm.h"

namespace vpp::avx2 {

namespace {

VP_AVX2 uint64_t absDiffSumBytes(const uint8_t* a, int aStep, const uint8_t* b, int bStep, Roi roi) {
  using namespace bytes;
  const int n = roi.width;
  __m256i sum = _mm256_setzero_si256();
  for (int y = 0; y < roi.height; ++y) {
    const uint8_t* pa = row(a, aStep, y);
    const uint8_t* pb = row(b, bStep, y);
    for (int x = 0; x < n; x += kLanes) {
      const int xs = x + kLanes <= n ? x : n - kLanes;
      __m256i va = load(pa + xs), vb = load(pb + xs);
      if (xs != x) {
        const __m256i active = bytesFrom(x - xs);
        va = _mm256_and_si256(va, active);
        vb = _mm256_and_si256(vb, active);
      }
      sum = _mm256_add_epi64(sum, _mm256_sad_epu8(va, vb));
    }
  }
  const __m128i s = _mm_add_epi64(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
  return uint64_t(_mm_cvtsi128_si64(s)) + uint64_t(_mm_extract_epi64(s, 1));
}

}  // namespace

template <class T>
VP_AVX2 uint64_t absDiffSumRows(const T* a, int aStep, const T* b, int bStep, Roi roi) {
  if constexpr (std::is_same_v<T, uint8_t>)
    if (roi.width >= bytes::kLanes) return absDiffSumBytes(a, aStep, b, bStep, roi);
  return detail::absDiffSumRows<T>(a, aStep, b, bStep, roi);
}

template uint64_t absDiffSumRows<uint8_t>(const uint8_t*, int, const uint8_t*, int, Roi);
template uint64_t absDiffSumRows<int16_t>(const int16_t*, int, const int16_t*, int, Roi);

}  // namespace vpp::avx2
