// The 8-bit 3x3 Gaussian of filter_fixed.h for AVX2: the column sums
// a + 2b + c and the row sums of three of them in 16-bit lanes (at most
// 16 x 255), the quotient by 16 with ties to even as the portable rows
// take it, on whole vectors with the last one of a row laid over the row's
// end (vpp/avx2_bytes.h). The same samples bit for bit.
#include "vpp/avx2_bytes.h"
#include "vpp/filter_fixed.h"

namespace vpp::avx2 {

VP_AVX2 void gauss3x3Bytes(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Roi roi) {
  using namespace bytes;
  constexpr int kStrip = 1024;
  uint16_t col[kStrip + 2];
  const __m256i seven = _mm256_set1_epi16(7), one = _mm256_set1_epi16(1);
  auto quotient = [&](const uint16_t* c) VP_AVX2_LAMBDA {
    const __m256i v = _mm256_add_epi16(_mm256_add_epi16(load(c), load(c + 2)), _mm256_slli_epi16(load(c + 1), 1));
    const __m256i odd = _mm256_and_si256(_mm256_srli_epi16(v, kGauss3x3Shift), one);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(v, seven), odd), kGauss3x3Shift);
  };
  forStrips<kStrip>(roi.width, [&](int start, int m) VP_AVX2_LAMBDA {
    for (int y = 0; y < roi.height; ++y) {
      const uint8_t* a = row(src, srcStep, y - 1) + start - 1;
      const uint8_t* b = row(src, srcStep, y) + start - 1;
      const uint8_t* c = row(src, srcStep, y + 1) + start - 1;
      forVectors(0, m + 2, [&](int x) VP_AVX2_LAMBDA {
        const __m256i va = load(a + x), vb = load(b + x), vc = load(c + x);
        auto column = [&](__m256i p, __m256i q, __m256i r) VP_AVX2_LAMBDA {
          return _mm256_add_epi16(_mm256_add_epi16(p, r), _mm256_slli_epi16(q, 1));
        };
        store(col + x, column(lowHalf(va), lowHalf(vb), lowHalf(vc)));
        store(col + x + 16, column(highHalf(va), highHalf(vb), highHalf(vc)));
      });
      uint8_t* d = row(dst, dstStep, y) + start;
      forVectors(0, m, [&](int x) VP_AVX2_LAMBDA { store(d + x, pack(quotient(col + x), quotient(col + x + 16))); });
    }
  });
}

}  // namespace vpp::avx2
