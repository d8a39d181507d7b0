// The AVX2 row of the 8-bit range-weighted filters (range_rows.h), compiled
// for AVX2 and only called when the processor has it.
//
// The 256-entry table look-up runs on 32 differences at once: the table is
// cut into 16-entry chunks, and chunk j is looked up with a byte shuffle of
// the index d - 16 j pushed (by a saturating add of 0x70) to an index with the
// top bit set, which the shuffle answers with 0, whenever d lies outside the
// chunk. The chunks past the table's last non-zero entry are never looked at,
// so narrow range widths cost one or two shuffles.
#include "filters/range/range_rows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace range_rows {

namespace {

#define VP_AVX2 __attribute__((target("avx2")))

struct Chunks {
  __m256i c[16];
  int n;
};

VP_AVX2 inline void loadChunks(const uint8_t* table, int span, Chunks& ch) {
  ch.n = (span + 15) / 16;
  for (int j = 0; j < ch.n; ++j)
    ch.c[j] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * j)));
}

VP_AVX2 inline __m256i lookup(__m256i d, const Chunks& ch) {
  const __m256i push = _mm256_set1_epi8(0x70);
  __m256i r = _mm256_setzero_si256();
  for (int j = 0; j < ch.n; ++j) {
    const __m256i idx = _mm256_adds_epu8(_mm256_sub_epi8(d, _mm256_set1_epi8(static_cast<char>(16 * j))), push);
    r = _mm256_or_si256(r, _mm256_shuffle_epi8(ch.c[j], idx));
  }
  return r;
}

VP_AVX2 inline __m256i absDiff(const uint8_t* f, const uint8_t* c) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c));
  return _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a));
}

VP_AVX2 inline __m256 toFloat8(__m128i bytes) { return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes)); }

template <int nCmp, int acc0, int nAcc>
VP_AVX2 void rowAvx2(const Row8& a) {
  Chunks ch[3];
  const bool shared = nCmp == 3 && a.shared;
  const int nTables = shared ? 1 : nCmp;
  for (int j = 0; j < nTables; ++j) loadChunks(a.table[j], a.span[j], ch[j]);
  int x = 0;
  for (; x + 32 <= a.n; x += 32) {
    __m256i g;
    if (nCmp == 1) {
      g = lookup(absDiff(a.f[0] + x, a.c[0] + x), ch[0]);
    } else if (shared) {
      const __m256i d = _mm256_max_epu8(_mm256_max_epu8(absDiff(a.f[0] + x, a.c[0] + x), absDiff(a.f[1] + x, a.c[1] + x)),
                                        absDiff(a.f[2] + x, a.c[2] + x));
      g = lookup(d, ch[0]);
    } else {
      g = _mm256_min_epu8(_mm256_min_epu8(lookup(absDiff(a.f[0] + x, a.c[0] + x), ch[0]),
                                          lookup(absDiff(a.f[1] + x, a.c[1] + x), ch[1])),
                          lookup(absDiff(a.f[2] + x, a.c[2] + x), ch[2]));
    }
    const __m128i lo = _mm256_castsi256_si128(g);
    const __m128i hi = _mm256_extracti128_si256(g, 1);
    const __m128i parts[4] = {lo, _mm_srli_si128(lo, 8), hi, _mm_srli_si128(hi, 8)};
    for (int q = 0; q < 4; ++q) {
      const int xi = x + 8 * q;
      const __m256 gf = toFloat8(parts[q]);
      _mm256_storeu_ps(a.W + xi, _mm256_add_ps(_mm256_loadu_ps(a.W + xi), gf));
      for (int p = acc0; p < acc0 + nAcc; ++p) {
        const __m256 v = toFloat8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a.f[p] + xi)));
        _mm256_storeu_ps(a.A[p] + xi, _mm256_add_ps(_mm256_loadu_ps(a.A[p] + xi), _mm256_mul_ps(gf, v)));
      }
    }
  }
  rowScalar<nCmp, acc0, nAcc>(a, x);
}

}  // namespace

RowFn rangeRowAvx2(Shape shape) {
  switch (shape) {
    case kLuma: return &rowAvx2<1, 0, 1>;
    case kJoint: return &rowAvx2<3, 0, 3>;
    case kChroma: return &rowAvx2<3, 1, 2>;
  }
  return nullptr;
}

}  // namespace range_rows

#else

namespace range_rows {
RowFn rangeRowAvx2(Shape) { return nullptr; }
}  // namespace range_rows

#endif
