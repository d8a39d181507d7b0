// The 8-bit fusion's slot weights (slot_weight_rows.h) for AVX2: the
// 256-entry table as sixteen 16-byte rows, each key's entry picked by
// vpshufb from the row its high four bits name, 32 keys at a time; the
// bytes widened to 32-bit integers and converted to floats (exact). Whole
// vectors only, the last one of a row laid over the row's end (a weight
// written twice is the same).
#include "engines/candidates/slot_weight_rows.h"
#include "vpp/avx2_bytes.h"

namespace slot_weights::avx2 {

VP_AVX2 void row(const uint8_t* key, const uint8_t* offset, const uint8_t* table, float* w, int n) {
  using namespace vpp::avx2::bytes;
  const __m256i lowNibble = _mm256_set1_epi8(0x0F);
  forVectors(0, n, [&](int x) VP_AVX2_LAMBDA {
    __m256i k = load(key + x);
    if (offset != nullptr) k = _mm256_subs_epu8(k, load(offset + x));
    const __m256i low = _mm256_and_si256(k, lowNibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(k, 4), lowNibble);
    __m256i entry = _mm256_setzero_si256();
    for (int r = 0; r < 16; ++r) {
      const __m256i rowBytes =
          _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * r)));
      const __m256i here = _mm256_cmpeq_epi8(high, _mm256_set1_epi8(char(r)));
      entry = _mm256_or_si256(entry, _mm256_and_si256(here, _mm256_shuffle_epi8(rowBytes, low)));
    }
    const __m128i lo = _mm256_castsi256_si128(entry), hi = _mm256_extracti128_si256(entry, 1);
    _mm256_storeu_ps(w + x, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(lo)));
    _mm256_storeu_ps(w + x + 8, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(lo, 8))));
    _mm256_storeu_ps(w + x + 16, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(hi)));
    _mm256_storeu_ps(w + x + 24, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(hi, 8))));
  });
}

}  // namespace slot_weights::avx2
