// The AVX2 rows of the range-weighted filters (range_rows.h,
// range_rows_32f.h), compiled for AVX2 and only called when the processor
// has it.
//
// The 256-entry table look-up runs on 32 differences at once: the table is
// cut into 16-entry chunks, and chunk j is looked up with a byte shuffle of
// the index d - 16 j pushed (by a saturating add of 0x70) to an index with the
// top bit set, which the shuffle answers with 0, whenever d lies outside the
// chunk. The chunks past the table's last non-zero entry are never looked at,
// so narrow range widths cost one or two shuffles.
#include "filters/range/range_rows.h"
#include "filters/range/range_rows_32f.h"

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

// Lanes [0, from) of a 32-lane step are off: the last step of a row moves back
// to end at the row's end, and its lanes already summed add 0 (which leaves a
// sum of non-negative floats as it is).
alignas(32) constexpr uint8_t kLaneMask[64] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

template <int nCmp, int acc0, int nAcc>
VP_AVX2 void rowAvx2(const Row8& a) {
  Chunks ch[3];
  const bool shared = nCmp == 3 && a.shared;
  const int nTables = shared ? 1 : nCmp;
  for (int j = 0; j < nTables; ++j) loadChunks(a.table[j], a.span[j], ch[j]);
  // Locals, so that the stores into the sums need not reload the pointers.
  const uint8_t* const f0 = a.f[0];
  const uint8_t* const f1 = a.f[nCmp == 3 ? 1 : 0];
  const uint8_t* const f2 = a.f[nCmp == 3 ? 2 : 0];
  const uint8_t* const c0 = a.c[0];
  const uint8_t* const c1 = a.c[nCmp == 3 ? 1 : 0];
  const uint8_t* const c2 = a.c[nCmp == 3 ? 2 : 0];
  float* const W = a.W;
  float* A[3];
  const uint8_t* F[3];
  for (int p = 0; p < 3; ++p) A[p] = a.A[p], F[p] = a.f[p];
  const int n = a.n;

  auto step = [&](int x, __m256i keep) VP_AVX2 {
    __m256i g;
    if constexpr (nCmp == 1) {
      g = lookup(absDiff(f0 + x, c0 + x), ch[0]);
    } else {
      const __m256i d0 = absDiff(f0 + x, c0 + x), d1 = absDiff(f1 + x, c1 + x), d2 = absDiff(f2 + x, c2 + x);
      if (shared)
        g = lookup(_mm256_max_epu8(_mm256_max_epu8(d0, d1), d2), ch[0]);
      else
        g = _mm256_min_epu8(_mm256_min_epu8(lookup(d0, ch[0]), lookup(d1, ch[1])), lookup(d2, ch[2]));
    }
    g = _mm256_and_si256(g, keep);
    const __m128i lo = _mm256_castsi256_si128(g);
    const __m128i hi = _mm256_extracti128_si256(g, 1);
    const __m128i parts[4] = {lo, _mm_srli_si128(lo, 8), hi, _mm_srli_si128(hi, 8)};
    for (int q = 0; q < 4; ++q) {
      const int xi = x + 8 * q;
      const __m256 gf = toFloat8(parts[q]);
      _mm256_storeu_ps(W + xi, _mm256_add_ps(_mm256_loadu_ps(W + xi), gf));
      for (int p = acc0; p < acc0 + nAcc; ++p) {
        const __m256 v = toFloat8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(F[p] + xi)));
        _mm256_storeu_ps(A[p] + xi, _mm256_add_ps(_mm256_loadu_ps(A[p] + xi), _mm256_mul_ps(gf, v)));
      }
    }
  };

  const __m256i all = _mm256_set1_epi8(static_cast<char>(0xFF));
  int x = 0;
  for (; x + 32 <= n; x += 32) step(x, all);
  if (x < n) {
    if (n >= 32) {
      const int back = n - 32;
      step(back, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kLaneMask + 32 - (x - back))));
    } else {
      rowScalar<nCmp, acc0, nAcc>(a, x);
    }
  }
}

// ---- float rows ------------------------------------------------------------------
//
// The curve of 8 differences: the interval is the count of knots 1..11 at or
// below d; its knot and value come from two in-register permutes, its slope
// from a gather of doubles; the interpolation runs in double as the scalar
// one does. Lanes outside [0, last knot) take the floor, or 0 when not a
// number.

struct CurveV {
  __m256 knot[11];  // knots 1..11
  __m256 last;
  __m256 knotLo, knotHi, valueLo, valueHi;  // entries 0..7 and 8..12
  const double* slope;
};

VP_AVX2 inline void loadCurve(const range_weights::RangeCurve& G, CurveV& c) {
  const float* k = G.knots();
  const float* v = G.values();
  for (int j = 0; j < 11; ++j) c.knot[j] = _mm256_set1_ps(k[j + 1]);
  c.last = _mm256_set1_ps(k[12]);
  c.knotLo = _mm256_loadu_ps(k);
  c.knotHi = _mm256_setr_ps(k[8], k[9], k[10], k[11], k[12], k[12], k[12], k[12]);
  c.valueLo = _mm256_loadu_ps(v);
  c.valueHi = _mm256_setr_ps(v[8], v[9], v[10], v[11], v[12], v[12], v[12], v[12]);
  c.slope = G.slopes();
}

VP_AVX2 inline __m256d lowHalf(__m256 x) { return _mm256_cvtps_pd(_mm256_castps256_ps128(x)); }
VP_AVX2 inline __m256d highHalf(__m256 x) { return _mm256_cvtps_pd(_mm256_extractf128_ps(x, 1)); }

VP_AVX2 inline __m256 curve(const CurveV& c, __m256 d) {
  __m256i k = _mm256_setzero_si256();
  for (int j = 0; j < 11; ++j) k = _mm256_sub_epi32(k, _mm256_castps_si256(_mm256_cmp_ps(d, c.knot[j], _CMP_GE_OQ)));
  const __m256 high = _mm256_castsi256_ps(_mm256_cmpgt_epi32(k, _mm256_set1_epi32(7)));
  const __m256 L = _mm256_blendv_ps(_mm256_permutevar8x32_ps(c.knotLo, k), _mm256_permutevar8x32_ps(c.knotHi, k), high);
  const __m256 V =
      _mm256_blendv_ps(_mm256_permutevar8x32_ps(c.valueLo, k), _mm256_permutevar8x32_ps(c.valueHi, k), high);
  const __m128i k0 = _mm256_castsi256_si128(k), k1 = _mm256_extracti128_si256(k, 1);
  const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  const __m256d s0 = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), c.slope, k0, all, 8);
  const __m256d s1 = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), c.slope, k1, all, 8);
  const __m256d r0 = _mm256_add_pd(lowHalf(V), _mm256_mul_pd(_mm256_sub_pd(lowHalf(d), lowHalf(L)), s0));
  const __m256d r1 = _mm256_add_pd(highHalf(V), _mm256_mul_pd(_mm256_sub_pd(highHalf(d), highHalf(L)), s1));
  const __m256 r = _mm256_set_m128(_mm256_cvtpd_ps(r1), _mm256_cvtpd_ps(r0));
  const __m256 zero = _mm256_setzero_ps();
  const __m256 inside = _mm256_and_ps(_mm256_cmp_ps(d, zero, _CMP_GE_OQ), _mm256_cmp_ps(d, c.last, _CMP_LT_OQ));
  const __m256 outside = _mm256_and_ps(_mm256_cmp_ps(d, d, _CMP_ORD_Q), _mm256_set1_ps(range_weights::RangeCurve::kFloor));
  return _mm256_blendv_ps(outside, r, inside);
}

VP_AVX2 inline __m256 absDiff32(const float* f, const float* c) {
  const __m256 sign = _mm256_set1_ps(-0.0f);
  return _mm256_andnot_ps(sign, _mm256_sub_ps(_mm256_loadu_ps(f), _mm256_loadu_ps(c)));
}

template <int nCmp, int acc0, int nAcc>
VP_AVX2 void rowAvx2_32(const Row32& a) {
  for (int j = 0; j < nCmp; ++j)
    if (!a.G[j]->ordered()) return rowScalar32<nCmp, acc0, nAcc>(a, 0);
  CurveV cv[nCmp];
  __m256 w[nCmp];
  for (int j = 0; j < nCmp; ++j) {
    loadCurve(*a.G[j], cv[j]);
    w[j] = _mm256_set1_ps(a.w[j]);
  }
  const float* f[3];
  const float* c[3];
  float* A[3];
  for (int p = 0; p < 3; ++p) f[p] = a.f[p], c[p] = a.c[p], A[p] = a.A[p];
  float* const W = a.W;
  const int n = a.n;
  const __m256 zero = _mm256_setzero_ps();

  // As the 8-bit rows: the last step moves back, its summed lanes weigh 0.
  auto step = [&](int x, __m256 keep) VP_AVX2 {
    __m256 g = _mm256_mul_ps(curve(cv[0], absDiff32(f[0] + x, c[0] + x)), w[0]);
    if constexpr (nCmp == 3) {
      const __m256 g1 = _mm256_mul_ps(curve(cv[1], absDiff32(f[1] + x, c[1] + x)), w[1]);
      const __m256 g2 = _mm256_mul_ps(curve(cv[2], absDiff32(f[2] + x, c[2] + x)), w[2]);
      g = _mm256_mul_ps(_mm256_mul_ps(g, g1), g2);
    }
    g = _mm256_and_ps(g, keep);
    _mm256_storeu_ps(W + x, _mm256_add_ps(_mm256_loadu_ps(W + x), g));
    const __m256 weighs = _mm256_cmp_ps(g, zero, _CMP_NEQ_UQ);
    for (int p = acc0; p < acc0 + nAcc; ++p) {
      const __m256 gv = _mm256_and_ps(_mm256_mul_ps(g, _mm256_loadu_ps(f[p] + x)), weighs);
      _mm256_storeu_ps(A[p] + x, _mm256_add_ps(_mm256_loadu_ps(A[p] + x), gv));
    }
  };

  const __m256 all = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  int x = 0;
  for (; x + 8 <= n; x += 8) step(x, all);
  if (x < n) {
    if (n >= 8) {
      const int back = n - 8;
      const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
      step(back, _mm256_castsi256_ps(_mm256_cmpgt_epi32(lane, _mm256_set1_epi32(x - back - 1))));
    } else {
      rowScalar32<nCmp, acc0, nAcc>(a, x);
    }
  }
}

}  // namespace

RowFn32 rangeRowAvx2_32(Shape shape) {
  switch (shape) {
    case kLuma: return &rowAvx2_32<1, 0, 1>;
    case kJoint: return &rowAvx2_32<3, 0, 3>;
    case kChroma: return &rowAvx2_32<3, 1, 2>;
  }
  return nullptr;
}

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
RowFn32 rangeRowAvx2_32(Shape) { return nullptr; }
}  // namespace range_rows

#endif
