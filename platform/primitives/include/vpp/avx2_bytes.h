// AVX2 building blocks of the 8-bit row kernels (included by `*_avx2.cpp`
// units only; every function is VP_AVX2 and inlined into its caller).
//
// The portable loops, vectorised by the compiler, leave the last samples of
// every row to a scalar loop; at the widths the engines' tiles have (a few
// vectors a row) that tail costs more than the vectors. The kernels built
// from these blocks work on whole vectors only: the last vector of a row is
// laid over the row's end (forVectors), which is sound for every step that
// writes other arrays than it reads, since a sample done twice comes out the
// same. Each block computes exactly the per-sample step named beside it, so
// a kernel made of them gives its portable rows' samples bit for bit.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "vpp/cpu.h"

namespace vpp::avx2::bytes {

inline constexpr int kLanes = 32;  // 8-bit samples a vector

VP_AVX2 inline __m256i load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
VP_AVX2 inline void store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

// f(x) for the vectors of [x0, x1) of kN samples each, x1 - x0 >= kN, the
// last one ending at x1.
template <int kN = kLanes, class F>
VP_AVX2 inline void forVectors(int x0, int x1, F&& f) {
  for (int x = x0; x < x1; x += kN) f(x + kN <= x1 ? x : x1 - kN);
}

// f(start, m) over [0, width) in strips of at most kStrip samples (a
// kernel's stack buffers), width >= kLanes; a last strip narrower than a
// vector starts earlier instead, overlapping the one before.
template <int kStrip, class F>
VP_AVX2 inline void forStrips(int width, F&& f) {
  for (int x0 = 0; x0 < width; x0 += kStrip) {
    const int start = x0 + kLanes <= width ? x0 : width - kLanes;
    f(start, std::min(kStrip, width - start));
  }
}

// 32 zero bytes, then 32 bytes of ones.
struct LaneTable {
  alignas(64) uint8_t at[64];
};
inline constexpr LaneTable kLanesFrom = [] {
  LaneTable t{};
  for (int i = 32; i < 64; ++i) t.at[i] = 255;
  return t;
}();

// Ones in the bytes from byte k on (0 <= k <= 32), zero before: the lanes of
// a row's last vector that the vector before has not done.
VP_AVX2 inline __m256i bytesFrom(int k) { return load(kLanesFrom.at + 32 - k); }

// |a - b| (absDiffSample).
VP_AVX2 inline __m256i absDiff(__m256i a, __m256i b) {
  return _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a));
}

// (a + b) / 2, ties to even (halveSample): the mean rounded up, less one
// where the sum is odd and the rounded-up mean odd.
VP_AVX2 inline __m256i halve(__m256i a, __m256i b) {
  const __m256i up = _mm256_avg_epu8(a, b);
  const __m256i odd = _mm256_and_si256(_mm256_and_si256(_mm256_xor_si256(a, b), up), _mm256_set1_epi8(1));
  return _mm256_sub_epi8(up, odd);
}

// The cross median of five (median5Sample, the same min/max steps).
VP_AVX2 inline __m256i median5(__m256i centre, __m256i up, __m256i down, __m256i left, __m256i right) {
  const __m256i lo = _mm256_max_epu8(_mm256_min_epu8(up, down), _mm256_min_epu8(left, right));
  const __m256i hi = _mm256_min_epu8(_mm256_max_epu8(up, down), _mm256_max_epu8(left, right));
  return _mm256_max_epu8(_mm256_min_epu8(lo, hi), _mm256_min_epu8(_mm256_max_epu8(lo, hi), centre));
}

// Samples 0..15 and 16..31 widened to 16 bits.
VP_AVX2 inline __m256i lowHalf(__m256i v) { return _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v)); }
VP_AVX2 inline __m256i highHalf(__m256i v) { return _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1)); }

// Two vectors of 16-bit values 0..32767 (samples 0..15 and 16..31)
// saturated to 8 bits in sample order.
VP_AVX2 inline __m256i pack(__m256i lo, __m256i hi) {
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
}

// v * weight / 64 in 16-bit lanes for v, weight <= 255 (the product fits),
// ties to even (mulCSample with sf 6), to be saturated by pack.
VP_AVX2 inline __m256i weigh16(__m256i v, __m256i weight) {
  const __m256i p = _mm256_mullo_epi16(v, weight);
  const __m256i q = _mm256_srli_epi16(p, 6);
  const __m256i rem = _mm256_and_si256(p, _mm256_set1_epi16(63));
  const __m256i r = _mm256_add_epi16(rem, _mm256_and_si256(q, _mm256_set1_epi16(1)));
  return _mm256_sub_epi16(q, _mm256_cmpgt_epi16(r, _mm256_set1_epi16(32)));
}

// A row's weighting by w / 64 (mulC with sf 6, saturated); weight 64
// leaves the samples.
struct Weigh {
  bool on;
  __m256i weight;
  VP_AVX2 explicit Weigh(uint8_t w) : on(w != 64), weight(_mm256_set1_epi16(w)) {}
  VP_AVX2 __m256i operator()(__m256i v) const {
    return on ? pack(weigh16(lowHalf(v), weight), weigh16(highHalf(v), weight)) : v;
  }
  // The same for the two 16-bit halves of a vector (values <= 255).
  VP_AVX2 __m256i operator()(__m256i lo, __m256i hi) const {
    return on ? pack(weigh16(lo, weight), weigh16(hi, weight)) : pack(lo, hi);
  }
};

// The sum of five vectors of 16-bit values.
VP_AVX2 inline __m256i sum5(__m256i a, __m256i b, __m256i c, __m256i d, __m256i e) {
  return _mm256_add_epi16(_mm256_add_epi16(_mm256_add_epi16(a, b), _mm256_add_epi16(c, d)), e);
}

// The mean of 25 samples from their sum s <= 25 x 255 (boxMean<uint8_t,
// 25>): floor((s + 12) / 25) as a multiplication, exact for every such sum.
inline constexpr uint32_t kMean25Factor = 41944, kMean25Shift = 20;
constexpr bool mean25Exact() {
  for (uint32_t s = 0; s <= 25 * 255; ++s)
    if ((s + 12) * kMean25Factor >> kMean25Shift != (s + 12) / 25) return false;
  return true;
}
static_assert(mean25Exact(), "the multiplication must give the mean of every 8-bit 5 x 5 sum");

VP_AVX2 inline __m256i mean25(__m256i total) {
  const __m256i t = _mm256_add_epi16(total, _mm256_set1_epi16(12));
  return _mm256_srli_epi16(_mm256_mulhi_epu16(t, _mm256_set1_epi16(int16_t(kMean25Factor))), kMean25Shift - 16);
}

// colSum[i] = s[0][i] + ... + s[4][i] for i < n, n >= kLanes.
VP_AVX2 inline void columnSums5(const uint8_t* const s[5], uint16_t* colSum, int n) {
  forVectors(0, n, [&](int x) VP_AVX2_LAMBDA {
    const __m256i v0 = load(s[0] + x), v1 = load(s[1] + x), v2 = load(s[2] + x), v3 = load(s[3] + x),
                  v4 = load(s[4] + x);
    store(colSum + x, sum5(lowHalf(v0), lowHalf(v1), lowHalf(v2), lowHalf(v3), lowHalf(v4)));
    store(colSum + x + 16, sum5(highHalf(v0), highHalf(v1), highHalf(v2), highHalf(v3), highHalf(v4)));
  });
}

// out[i] = weigh(mean of colSum[i .. i + 4]) for i < n, n >= kLanes.
VP_AVX2 inline void boxMeans5(const uint16_t* colSum, uint8_t* out, int n, const Weigh& weigh) {
  forVectors(0, n, [&](int x) VP_AVX2_LAMBDA {
    const uint16_t* c = colSum + x;
    const __m256i lo = mean25(sum5(load(c), load(c + 1), load(c + 2), load(c + 3), load(c + 4)));
    c += 16;
    const __m256i hi = mean25(sum5(load(c), load(c + 1), load(c + 2), load(c + 3), load(c + 4)));
    store(out + x, weigh(lo, hi));
  });
}

}  // namespace vpp::avx2::bytes
