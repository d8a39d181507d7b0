// The temporal field map rows (field_temporal_rows.h) for AVX2.
//
// 16-bit samples: the portable rows compiled for AVX2, inlined.
//
// 8-bit samples: the same row steps written in AVX2 registers. The portable
// loops, vectorised by the compiler, leave the last samples of every row to
// scalar loops, and at the kernels' widths (a few vectors a row) those cost
// more than the vectors; their weighting also runs as a second pass over
// rows just written. Here every step is done on whole vectors: the last
// vector of a row is laid over the row's end (every step writes other
// arrays than it reads, so the samples done twice come out the same), and a
// cost is weighted before it is stored. Every sum, halving, rounding and
// saturation is the portable one, so the maps are equal sample for sample.
#include <immintrin.h>

#include "engines/candidates/field_temporal_rows.h"

namespace field_rows::avx2 {

namespace {

constexpr int kLanes = 32;  // 8-bit samples a vector

VP_AVX2 inline __m256i load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
VP_AVX2 inline void store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

// f(x) for the vectors of [x0, x1), x1 - x0 >= kLanes, the last one ending
// at x1.
template <class F>
VP_AVX2 inline void forVectors(int x0, int x1, F&& f) {
  for (int x = x0; x < x1; x += kLanes) f(x + kLanes <= x1 ? x : x1 - kLanes);
}

VP_AVX2 inline __m256i absDiff(__m256i a, __m256i b) {
  return _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a));
}

// (a + b) / 2, ties to even: the mean rounded up, less one where the sum
// is odd and the rounded-up mean odd (vpp::halveSample).
VP_AVX2 inline __m256i halve(__m256i a, __m256i b) {
  const __m256i up = _mm256_avg_epu8(a, b);
  const __m256i odd = _mm256_and_si256(_mm256_and_si256(_mm256_xor_si256(a, b), up), _mm256_set1_epi8(1));
  return _mm256_sub_epi8(up, odd);
}

// v * weight / 64 in 16-bit lanes (v <= 255, so the product fits), ties to
// even (vpp::mulCSample with sf 6); saturated when packed.
VP_AVX2 inline __m256i weigh16(__m256i v, __m256i weight) {
  const __m256i p = _mm256_mullo_epi16(v, weight);
  const __m256i q = _mm256_srli_epi16(p, 6);
  const __m256i rem = _mm256_and_si256(p, _mm256_set1_epi16(63));
  const __m256i r = _mm256_add_epi16(rem, _mm256_and_si256(q, _mm256_set1_epi16(1)));
  return _mm256_sub_epi16(q, _mm256_cmpgt_epi16(r, _mm256_set1_epi16(32)));
}

// Two vectors of 16-bit values 0..32767 (lo: samples 0..15, hi: 16..31)
// saturated to 8 bits in sample order.
VP_AVX2 inline __m256i pack(__m256i lo, __m256i hi) {
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
}

VP_AVX2 inline __m256i lowHalf(__m256i v) { return _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v)); }
VP_AVX2 inline __m256i highHalf(__m256i v) { return _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1)); }

// The row's costs weighted (weight 64 leaves them).
struct Weigh {
  bool on;
  __m256i weight;
  VP_AVX2 __m256i operator()(__m256i v) const {
    return on ? pack(weigh16(lowHalf(v), weight), weigh16(highHalf(v), weight)) : v;
  }
};

// The sum of five vectors of 16-bit values.
VP_AVX2 inline __m256i sum5(__m256i a, __m256i b, __m256i c, __m256i d, __m256i e) {
  return _mm256_add_epi16(_mm256_add_epi16(_mm256_add_epi16(a, b), _mm256_add_epi16(c, d)), e);
}

// The mean of 25 samples from their sum s <= 25 x 255: floor((s + 12) / 25)
// as a multiplication, exact for every such sum (checked below).
constexpr uint32_t kMeanFactor = 41944, kMeanShift = 20;
constexpr bool meanExact() {
  for (uint32_t s = 0; s <= 25 * 255; ++s)
    if ((s + 12) * kMeanFactor >> kMeanShift != (s + 12) / 25) return false;
  return true;
}
static_assert(meanExact(), "the multiplication must give the mean of every 8-bit box sum");

VP_AVX2 inline __m256i mean25(__m256i total) {
  const __m256i t = _mm256_add_epi16(total, _mm256_set1_epi16(12));
  return _mm256_srli_epi16(_mm256_mulhi_epu16(t, _mm256_set1_epi16(int16_t(kMeanFactor))), kMeanShift - 16);
}

// The rows of the 8-bit map, width >= kLanes + 4; ring and diff as in
// temporalRows, colSum one row of 16-bit column sums.
VP_AVX2 void temporalRows8(const TemporalJob<uint8_t>& j, uint8_t* ring, uint8_t* diff, uint16_t* colSum) {
  using T = uint8_t;
  const int w = j.width, h = j.height;
  const Weigh weigh{j.weight != 64, _mm256_set1_epi16(j.weight)};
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
    forVectors(0, w, [&](int x) VP_AVX2_LAMBDA {
      const __m256i fx = load(f + x);
      const __m256i a = absDiff(load(ra + x), fx), b = absDiff(load(rb + x), load(g + x));
      store(sum + x, _mm256_adds_epu8(a, b));
      store(d + x, b);
      store(sc + x, absDiff(fx, load(hh + x)));
      store(cand + x, load(v + x));
      store(ca + x, finished ? weigh(a) : a);
    });
    if (y >= 4) {
      const int r = y - 2;
      const T* s0 = ring + ((r + 3) % 5) * w;  // r - 2
      const T* s1 = ring + ((r + 4) % 5) * w;
      const T* s2 = ring + (r % 5) * w;
      const T* s3 = ring + ((r + 1) % 5) * w;
      const T* s4 = ring + ((r + 2) % 5) * w;
      forVectors(0, w, [&](int x) VP_AVX2_LAMBDA {
        const __m256i v0 = load(s0 + x), v1 = load(s1 + x), v2 = load(s2 + x), v3 = load(s3 + x),
                      v4 = load(s4 + x);
        store(colSum + x, sum5(lowHalf(v0), lowHalf(v1), lowHalf(v2), lowHalf(v3), lowHalf(v4)));
        store(colSum + x + 16, sum5(highHalf(v0), highHalf(v1), highHalf(v2), highHalf(v3), highHalf(v4)));
      });
      T* out = j.costA.row(r);
      const T edge[4] = {out[0], out[1], out[w - 2], out[w - 1]};
      forVectors(2, w - 2, [&](int x) VP_AVX2_LAMBDA {
        auto total = [&](int at) VP_AVX2_LAMBDA {
          const uint16_t* c = colSum + at - 2;
          return sum5(load(c), load(c + 1), load(c + 2), load(c + 3), load(c + 4));
        };
        __m256i lo = mean25(total(x)), hi = mean25(total(x + 16));
        if (weigh.on) lo = weigh16(lo, weigh.weight), hi = weigh16(hi, weigh.weight);
        store(out + x, pack(lo, hi));
      });
      for (int k = 0; k < 4; ++k) {
        const int x = k < 2 ? k : w - 4 + k;
        out[x] = weigh.on ? vpp::mulCSample<T>(edge[k], j.weight, 6) : edge[k];
      }
    }
    if (y >= 1) {
      const T* above = diff + ((y - 1) & 1) * w;
      const T* s = j.scratch.row(y - 1);
      T* cb = j.costB.row(y - 1);
      forVectors(0, w, [&](int x) VP_AVX2_LAMBDA {
        store(cb + x, weigh(halve(load(s + x), halve(load(d + x), load(above + x)))));
      });
    }
  }
  const T* last = diff + ((h - 1) & 1) * w;
  const T* s = j.scratch.row(h - 1);
  T* cb = j.costB.row(h - 1);
  forVectors(0, w, [&](int x) VP_AVX2_LAMBDA { store(cb + x, weigh(halve(load(s + x), load(last + x)))); });
}

}  // namespace

template <class T>
VP_AVX2 void temporalMap(const TemporalJob<T>& j) {
  if constexpr (std::is_same_v<T, uint8_t>) {
    if (j.width >= kLanes + 4) {
      std::vector<uint8_t> rows(size_t(7) * j.width);
      std::vector<uint16_t> colSum(size_t(j.width));
      temporalRows8(j, rows.data(), rows.data() + size_t(5) * j.width, colSum.data());
      return;
    }
  }
  field_rows::temporalMap<T>(j);
}

template void temporalMap<uint8_t>(const TemporalJob<uint8_t>&);
template void temporalMap<int16_t>(const TemporalJob<int16_t>&);

}  // namespace field_rows::avx2
