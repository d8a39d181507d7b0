// Vector rows of the 8-bit BT.601 conversions (SSE2), 16 pixels a block.
//
// The fixed-point factors are regrouped so that every product is a pair of
// 16-bit lanes multiplied and added exactly into 32 bits (pmaddwd):
//   33030 G = 16515 (2G);    16.5 x 65536 = 16384 x 66;   128.5 x 65536 = 16384 x 514
//   76284 (Y-16) = 19071 (4(Y-16));  104595 = 20919 x 5;  132186 = 22031 x 6
//   -53281 Cr' = -26641 Cr' + -26640 Cr'
// The integer results are those of the scalar definition exactly; the packs
// then saturate to 0..255 as the scalar clamp does.
#include "vpp/colour.h"

namespace vpp {

#if defined(__SSE2__)
namespace {

inline __m128i pairs(short a, short b) { return _mm_set1_epi32((static_cast<int>(b) << 16) | static_cast<uint16_t>(a)); }

// a0*ka + b0*kb + c0*kc + d0*kd for 8 lanes of 16-bit operands, as two 32-bit halves.
struct Sum8 {
  __m128i lo, hi;
};
inline Sum8 madd2(__m128i a, __m128i b, __m128i kab, __m128i c, __m128i d, __m128i kcd) {
  const __m128i ablo = _mm_unpacklo_epi16(a, b), abhi = _mm_unpackhi_epi16(a, b);
  const __m128i cdlo = _mm_unpacklo_epi16(c, d), cdhi = _mm_unpackhi_epi16(c, d);
  return {_mm_add_epi32(_mm_madd_epi16(ablo, kab), _mm_madd_epi16(cdlo, kcd)),
          _mm_add_epi32(_mm_madd_epi16(abhi, kab), _mm_madd_epi16(cdhi, kcd))};
}
inline Sum8 madd1(__m128i a, __m128i b, __m128i kab) {
  return {_mm_madd_epi16(_mm_unpacklo_epi16(a, b), kab), _mm_madd_epi16(_mm_unpackhi_epi16(a, b), kab)};
}
// Floor of the sum / 65536, saturated to 16 bits.
inline __m128i shift16(Sum8 s) { return _mm_packs_epi32(_mm_srai_epi32(s.lo, 16), _mm_srai_epi32(s.hi, 16)); }

inline __m128i load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Blocks of 16 pixels: the three inputs widened to 16-bit lanes, eight at a
// time, go through `half`, which yields three outputs of 16-bit lanes; they
// are packed back with saturation to 0..255. The reference row takes the tail.
template <class Half>
void blocks16(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* x, uint8_t* y, uint8_t* z, int n,
              Half half, ColourRow_8u tail) {
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i a8 = load16(a + i), b8 = load16(b + i), c8 = load16(c + i);
    __m128i o[2][3];
    for (int h = 0; h < 2; ++h) {
      auto widen = [&](__m128i v) { return h ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero); };
      half(widen(a8), widen(b8), widen(c8), o[h]);
    }
    store16(x + i, _mm_packus_epi16(o[0][0], o[1][0]));
    store16(y + i, _mm_packus_epi16(o[0][1], o[1][1]));
    store16(z + i, _mm_packus_epi16(o[0][2], o[1][2]));
  }
  tail(a + i, b + i, c + i, x + i, y + i, z + i, n - i);
}

}  // namespace

void rgbToYCbCrRow_8u(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* y, uint8_t* cb, uint8_t* cr,
                      int n) {
  using namespace bt601;
  const __m128i c66 = _mm_set1_epi16(66), c514 = _mm_set1_epi16(514);
  const __m128i kY0 = pairs(kYr, kYg / 2), kY1 = pairs(kYb, 16384);
  const __m128i kCb0 = pairs(kCbR, kCbG), kCb1 = pairs(kCbB, 16384);
  const __m128i kCr0 = pairs(kCrR, kCrG), kCr1 = pairs(kCrB, 16384);
  blocks16(r, g, b, y, cb, cr, n, [&](__m128i R, __m128i G, __m128i B, __m128i* out) {
    out[0] = shift16(madd2(R, _mm_add_epi16(G, G), kY0, B, c66, kY1));
    out[1] = shift16(madd2(R, G, kCb0, B, c514, kCb1));
    out[2] = shift16(madd2(R, G, kCr0, B, c514, kCr1));
  }, rgbToYCbCrRowRef_8u);
}

void yCbCrToRgbRow_8u(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* r, uint8_t* g, uint8_t* b,
                      int n) {
  using namespace bt601;
  static_assert(kY == 4 * 19071 && kRCr == 5 * 20919 && kBCb == 6 * 22031 && kGCr == -26641 - 26640);
  const __m128i c16 = _mm_set1_epi16(16), c128 = _mm_set1_epi16(128);
  const __m128i c5 = _mm_set1_epi16(5), c6 = _mm_set1_epi16(6);
  const __m128i kR = pairs(19071, 20919), kB = pairs(19071, 22031);
  const __m128i kG0 = pairs(19071, -26641), kG1 = pairs(kGCb, -26640);
  blocks16(y, cb, cr, r, g, b, n, [&](__m128i Y, __m128i Cb, __m128i Cr, __m128i* out) {
    Cb = _mm_sub_epi16(Cb, c128);
    Cr = _mm_sub_epi16(Cr, c128);
    const __m128i Y4 = _mm_slli_epi16(_mm_sub_epi16(Y, c16), 2);
    out[0] = shift16(madd1(Y4, _mm_mullo_epi16(Cr, c5), kR));
    out[1] = shift16(madd2(Y4, Cr, kG0, Cb, Cr, kG1));
    out[2] = shift16(madd1(Y4, _mm_mullo_epi16(Cb, c6), kB));
  }, yCbCrToRgbRowRef_8u);
}

#else

void rgbToYCbCrRow_8u(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* y, uint8_t* cb, uint8_t* cr,
                      int n) {
  rgbToYCbCrRowRef_8u(r, g, b, y, cb, cr, n);
}
void yCbCrToRgbRow_8u(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* r, uint8_t* g, uint8_t* b,
                      int n) {
  yCbCrToRgbRowRef_8u(y, cb, cr, r, g, b, n);
}

#endif

}  // namespace vpp
