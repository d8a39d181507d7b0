// The temporal field map rows (field_temporal_rows.h) for AVX2.
//
// The row steps of temporalRows written in AVX2 registers. The portable
// loops, vectorised by the compiler, leave the last samples of every row to
// scalar loops, and at the kernels' widths (a few vectors a row) those cost
// more than the vectors; their weighting also runs as a second pass over
// rows just written. Here every step is done on whole vectors: the last
// vector of a row is laid over the row's end (every step writes other
// arrays than it reads, so the samples done twice come out the same), and a
// cost is weighted before it is stored. One row routine serves both sample
// types through a lane policy: 8-bit samples with 16-bit column sums,
// 16-bit samples with 32-bit ones. Every difference, sum, halving, rounding
// and saturation is the portable one, so the maps are equal sample for
// sample.
#include "engines/candidates/field_temporal_rows.h"
#include "vpp/avx2_bytes.h"

namespace field_rows::avx2 {

namespace {

using vpp::avx2::bytes::forVectors;
using vpp::avx2::bytes::load;
using vpp::avx2::bytes::store;

// 8-bit samples (vpp/avx2_bytes.h).
struct ByteLanes {
  using T = uint8_t;
  using Sum = uint16_t;  // column sums of five rows
  static constexpr int kLanes = 32;
  using Weigh = vpp::avx2::bytes::Weigh;
  VP_AVX2 static __m256i absDiff(__m256i a, __m256i b) { return vpp::avx2::bytes::absDiff(a, b); }
  VP_AVX2 static __m256i addSaturated(__m256i a, __m256i b) { return _mm256_adds_epu8(a, b); }
  VP_AVX2 static __m256i halve(__m256i a, __m256i b) { return vpp::avx2::bytes::halve(a, b); }
  VP_AVX2 static void columnSums5(const T* const s[5], Sum* colSum, int n) {
    vpp::avx2::bytes::columnSums5(s, colSum, n);
  }
  VP_AVX2 static void boxMeans5(const Sum* colSum, T* out, int n, const Weigh& weigh) {
    vpp::avx2::bytes::boxMeans5(colSum, out, n, weigh);
  }
};

// 16-bit samples. The map's differences, sums and means are never negative.
struct WordLanes {
  using T = int16_t;
  using Sum = int32_t;
  static constexpr int kLanes = 16;

  // |a - b| capped at 32767 (absDiffSample): the wrapped difference of the
  // larger minus the smaller is exact as an unsigned 16-bit value.
  VP_AVX2 static __m256i absDiff(__m256i a, __m256i b) {
    const __m256i d = _mm256_sub_epi16(_mm256_max_epi16(a, b), _mm256_min_epi16(a, b));
    return _mm256_min_epu16(d, _mm256_set1_epi16(32767));
  }
  // a + b saturated, for a, b >= 0.
  VP_AVX2 static __m256i addSaturated(__m256i a, __m256i b) { return _mm256_adds_epi16(a, b); }
  // halveSample: (a & b) + ((a ^ b) >> 1), plus one where the sum is odd and
  // that floor odd.
  VP_AVX2 static __m256i halve(__m256i a, __m256i b) {
    const __m256i x = _mm256_xor_si256(a, b);
    const __m256i fl = _mm256_add_epi16(_mm256_and_si256(a, b), _mm256_srai_epi16(x, 1));
    return _mm256_add_epi16(fl, _mm256_and_si256(_mm256_and_si256(x, fl), _mm256_set1_epi16(1)));
  }
  VP_AVX2 static __m256i widenLow(__m256i v) { return _mm256_cvtepi16_epi32(_mm256_castsi256_si128(v)); }
  VP_AVX2 static __m256i widenHigh(__m256i v) { return _mm256_cvtepi16_epi32(_mm256_extracti128_si256(v, 1)); }
  // Two vectors of 32-bit values (samples 0..7 and 8..15) saturated to 16
  // bits in sample order.
  VP_AVX2 static __m256i pack(__m256i lo, __m256i hi) {
    return _mm256_permute4x64_epi64(_mm256_packs_epi32(lo, hi), 0xD8);
  }

  // x * weight / 64 in 32-bit lanes (|x * weight| < 2^30), ties to even
  // (mulCSample with sf 6), to be saturated by pack.
  struct Weigh {
    bool on;
    __m256i weight;
    VP_AVX2 explicit Weigh(int16_t w) : on(w != 64), weight(_mm256_set1_epi32(w)) {}
    VP_AVX2 __m256i wide(__m256i x) const {
      const __m256i p = _mm256_mullo_epi32(x, weight);
      const __m256i q = _mm256_srai_epi32(p, 6);
      const __m256i rem = _mm256_and_si256(p, _mm256_set1_epi32(63));
      const __m256i r = _mm256_add_epi32(rem, _mm256_and_si256(q, _mm256_set1_epi32(1)));
      return _mm256_sub_epi32(q, _mm256_cmpgt_epi32(r, _mm256_set1_epi32(32)));
    }
    VP_AVX2 __m256i operator()(__m256i v) const { return on ? pack(wide(widenLow(v)), wide(widenHigh(v))) : v; }
    VP_AVX2 __m256i operator()(__m256i lo, __m256i hi) const { return on ? pack(wide(lo), wide(hi)) : pack(lo, hi); }
  };

  VP_AVX2 static __m256i sum5(__m256i a, __m256i b, __m256i c, __m256i d, __m256i e) {
    return _mm256_add_epi32(_mm256_add_epi32(_mm256_add_epi32(a, b), _mm256_add_epi32(c, d)), e);
  }
  // The mean of 25 samples from their sum 0 <= s <= 25 x 32767
  // (boxMean<int16_t, 25>): floor((s + 12) / 25). s + 12 < 2^24 is exact in
  // single precision and the quotient, correctly rounded, stays below the
  // next integer (a remainder of at most 24/25 is more than half a unit in
  // the last place from it), so truncation gives the floor.
  VP_AVX2 static __m256i mean25(__m256i total) {
    const __m256 t = _mm256_cvtepi32_ps(_mm256_add_epi32(total, _mm256_set1_epi32(12)));
    return _mm256_cvttps_epi32(_mm256_div_ps(t, _mm256_set1_ps(25.0f)));
  }
  VP_AVX2 static void columnSums5(const T* const s[5], Sum* colSum, int n) {
    forVectors<kLanes>(0, n, [&](int x) VP_AVX2_LAMBDA {
      const __m256i v0 = load(s[0] + x), v1 = load(s[1] + x), v2 = load(s[2] + x), v3 = load(s[3] + x),
                    v4 = load(s[4] + x);
      store(colSum + x, sum5(widenLow(v0), widenLow(v1), widenLow(v2), widenLow(v3), widenLow(v4)));
      store(colSum + x + 8, sum5(widenHigh(v0), widenHigh(v1), widenHigh(v2), widenHigh(v3), widenHigh(v4)));
    });
  }
  VP_AVX2 static void boxMeans5(const Sum* colSum, T* out, int n, const Weigh& weigh) {
    forVectors<kLanes>(0, n, [&](int x) VP_AVX2_LAMBDA {
      const Sum* c = colSum + x;
      const __m256i lo = mean25(sum5(load(c), load(c + 1), load(c + 2), load(c + 3), load(c + 4)));
      c += 8;
      const __m256i hi = mean25(sum5(load(c), load(c + 1), load(c + 2), load(c + 3), load(c + 4)));
      store(out + x, weigh(lo, hi));
    });
  }
};

// The rows of the map, width >= kLanes + 4; ring and diff as in
// temporalRows, colSum one row of column sums.
template <class L>
VP_AVX2 void vectorRows(const TemporalJob<typename L::T>& j, typename L::T* ring, typename L::T* diff,
                        typename L::Sum* colSum) {
  using T = typename L::T;
  constexpr int kLanes = L::kLanes;
  const int w = j.width, h = j.height;
  const typename L::Weigh weigh(j.weight);
  for (int y = 0; y < h; ++y) {
    const T* ra = j.refA.row(y);
    const T* rb = j.refB.row(y);
    const T* f = j.f.row(y);
    const T* g = j.g.row(y);
    const T* hh = j.h.row(y);
    const T* v = j.value.row(y);
    T* ca = j.costA.row(y);
    T* sum = ring + (y % 5) * w;
    T* d = diff + (y & 1) * w;
    T* sc = j.scratch.row(y);
    T* cand = j.candidate.row(y);
    // costA's rows outside the box's reach are finished here, the others
    // keep |refA - F| for their first and last two samples.
    const bool finished = y < 2 || y > h - 3;
    forVectors<kLanes>(0, w, [&](int x) VP_AVX2_LAMBDA {
      const __m256i fx = load(f + x);
      const __m256i a = L::absDiff(load(ra + x), fx), b = L::absDiff(load(rb + x), load(g + x));
      store(sum + x, L::addSaturated(a, b));
      store(d + x, b);
      store(sc + x, L::absDiff(fx, load(hh + x)));
      store(cand + x, load(v + x));
      store(ca + x, finished ? weigh(a) : a);
    });
    if (y >= 4) {
      const int r = y - 2;
      const T* const rows[5] = {ring + ((r + 3) % 5) * w, ring + ((r + 4) % 5) * w, ring + (r % 5) * w,
                                ring + ((r + 1) % 5) * w, ring + ((r + 2) % 5) * w};  // r - 2 .. r + 2
      L::columnSums5(rows, colSum, w);
      T* out = j.costA.row(r);
      const T edge[4] = {out[0], out[1], out[w - 2], out[w - 1]};
      L::boxMeans5(colSum, out + 2, w - 4, weigh);
      for (int k = 0; k < 4; ++k) {
        const int x = k < 2 ? k : w - 4 + k;
        out[x] = j.weight != 64 ? vpp::mulCSample<T>(edge[k], j.weight, 6) : edge[k];
      }
    }
    if (y >= 1) {
      const T* above = diff + ((y - 1) & 1) * w;
      const T* s = j.scratch.row(y - 1);
      T* cb = j.costB.row(y - 1);
      forVectors<kLanes>(0, w, [&](int x) VP_AVX2_LAMBDA {
        store(cb + x, weigh(L::halve(load(s + x), L::halve(load(d + x), load(above + x)))));
      });
    }
  }
  const T* last = diff + ((h - 1) & 1) * w;
  const T* s = j.scratch.row(h - 1);
  T* cb = j.costB.row(h - 1);
  forVectors<kLanes>(0, w, [&](int x) VP_AVX2_LAMBDA {
    store(cb + x, weigh(L::halve(load(s + x), load(last + x))));
  });
}

template <class T>
using LanesOf = std::conditional_t<std::is_same_v<T, uint8_t>, ByteLanes, WordLanes>;

}  // namespace

template <class T>
VP_AVX2 void temporalMap(const TemporalJob<T>& j) {
  using L = LanesOf<T>;
  if (j.width < L::kLanes + 4) return field_rows::temporalMap<T>(j);
  std::vector<T> rows(size_t(7) * j.width);
  std::vector<typename L::Sum> colSum(size_t(j.width));
  vectorRows<L>(j, rows.data(), rows.data() + size_t(5) * j.width, colSum.data());
}

template void temporalMap<uint8_t>(const TemporalJob<uint8_t>&);
template void temporalMap<int16_t>(const TemporalJob<int16_t>&);

}  // namespace field_rows::avx2
