// 16 x 16 SAD with psadbw. The half-pixel means: pavgb is (a + b + 1) >> 1,
// exactly the two-sample mean; the four-sample mean is not a mean of two
// such means, so it is summed in 16-bit lanes.
#include "vpp/sad.h"

namespace vpp {

#if defined(__SSE2__)
namespace {

// An unaligned 16-byte load, so rows and pitches need no 16-byte alignment.
inline __m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Adds the four samples in 16-bit lanes, where their sum reaches at most 1020, then rounds with
// (sum + 2) >> 2. Chained pavgb would give another result: for samples 0, 1, 0, 0 this gives (1 +
// 2) >> 2 = 0, but avg(avg(0,1), avg(0,0)) = avg(1, 0) = 1. The packed results never exceed 255,
// so packus does not saturate.
inline __m128i mean4(const uint8_t* r0, const uint8_t* r1) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = load(r0), b = load(r0 + 1), c = load(r1), d = load(r1 + 1);
  const __m128i two = _mm_set1_epi16(2);
  const __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                                   _mm_add_epi16(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(d, zero)));
  const __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)),
                                   _mm_add_epi16(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(d, zero)));
  return _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(lo, two), 2), _mm_srli_epi16(_mm_add_epi16(hi, two), 2));
}

// Each mode is chosen at compile time. The half-pixel modes read one column more (r0 + 1) or one
// row more (row y + 1), so ref must reach 17 columns or 17 rows.
template <int mode>
inline int sadRows(const uint8_t* block, int blockStep, const uint8_t* ref, int refStep) {
  __m128i acc = _mm_setzero_si128();
  for (int y = 0; y < 16; ++y) {
    const uint8_t* r0 = row(ref, refStep, y);
    __m128i r;
    if constexpr (mode == kSadWhole) {
      r = load(r0);
    } else if constexpr (mode == kSadHalfX) {
      r = _mm_avg_epu8(load(r0), load(r0 + 1));
    } else if constexpr (mode == kSadHalfY) {
      r = _mm_avg_epu8(load(r0), load(row(ref, refStep, y + 1)));
    } else {
      r = mean4(r0, row(ref, refStep, y + 1));
    }
    // psadbw gives two 64-bit sums, one per 8-byte half. Each row adds at most 8 x 255 to each
    // half.
    acc = _mm_add_epi64(acc, _mm_sad_epu8(load(row(block, blockStep, y)), r));
  }
  // Both halves stay below 16 x 8 x 255, so their low 32 bits hold the whole sums.
  return _mm_cvtsi128_si32(acc) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(acc, acc));
}

}  // namespace

// Unknown modes and null pointers return an error without writing *sad.
int sad16x16_8u(const uint8_t* block, int blockStep, const uint8_t* ref, int refStep, int* sad, int mode) {
  if (block == nullptr || ref == nullptr || sad == nullptr) return kNullPtrErr;
  switch (mode) {
    case kSadWhole: *sad = sadRows<kSadWhole>(block, blockStep, ref, refStep); return kOk;
    case kSadHalfX: *sad = sadRows<kSadHalfX>(block, blockStep, ref, refStep); return kOk;
    case kSadHalfY: *sad = sadRows<kSadHalfY>(block, blockStep, ref, refStep); return kOk;
    case kSadHalfXY: *sad = sadRows<kSadHalfXY>(block, blockStep, ref, refStep); return kOk;
    default: return kSadModeErr;
  }
}

#else

int sad16x16_8u(const uint8_t* block, int blockStep, const uint8_t* ref, int refStep, int* sad, int mode) {
  return sad16x16Ref(block, blockStep, ref, refStep, sad, mode);
}

#endif

}  // namespace vpp
