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

}  // namespace

void rgbToYCbCrRow_8u(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* y, uint8_t* cb, uint8_t* cr,
                      int n) {
  using namespace bt601;
  const __m128i zero = _mm_setzero_si128();
  const __m128i c66 = _mm_set1_epi16(66), c514 = _mm_set1_epi16(514);
  const __m128i kY0 = pairs(kYr, kYg / 2), kY1 = pairs(kYb, 16384);
  const __m128i kCb0 = pairs(kCbR, kCbG), kCb1 = pairs(kCbB, 16384);
  const __m128i kCr0 = pairs(kCrR, kCrG), kCr1 = pairs(kCrB, 16384);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i r8 = load16(r + i), g8 = load16(g + i), b8 = load16(b + i);
    __m128i yo[2], cbo[2], cro[2];
    for (int h = 0; h < 2; ++h) {
      const __m128i R = h ? _mm_unpackhi_epi8(r8, zero) : _mm_unpacklo_epi8(r8, zero);
      const __m128i G = h ? _mm_unpackhi_epi8(g8, zero) : _mm_unpacklo_epi8(g8, zero);
      const __m128i B = h ? _mm_unpackhi_epi8(b8, zero) : _mm_unpacklo_epi8(b8, zero);
      yo[h] = shift16(madd2(R, _mm_add_epi16(G, G), kY0, B, c66, kY1));
      cbo[h] = shift16(madd2(R, G, kCb0, B, c514, kCb1));
      cro[h] = shift16(madd2(R, G, kCr0, B, c514, kCr1));
    }
    store16(y + i, _mm_packus_epi16(yo[0], yo[1]));
    store16(cb + i, _mm_packus_epi16(cbo[0], cbo[1]));
    store16(cr + i, _mm_packus_epi16(cro[0], cro[1]));
  }
  rgbToYCbCrRowRef_8u(r + i, g + i, b + i, y + i, cb + i, cr + i, n - i);
}

void yCbCrToRgbRow_8u(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* r, uint8_t* g, uint8_t* b,
                      int n) {
  using namespace bt601;
  static_assert(kY == 4 * 19071 && kRCr == 5 * 20919 && kBCb == 6 * 22031 && kGCr == -26641 - 26640);
  const __m128i zero = _mm_setzero_si128();
  const __m128i c16 = _mm_set1_epi16(16), c128 = _mm_set1_epi16(128);
  const __m128i c5 = _mm_set1_epi16(5), c6 = _mm_set1_epi16(6);
  const __m128i kR = pairs(19071, 20919), kB = pairs(19071, 22031);
  const __m128i kG0 = pairs(19071, -26641), kG1 = pairs(kGCb, -26640);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i y8 = load16(y + i), cb8 = load16(cb + i), cr8 = load16(cr + i);
    __m128i ro[2], go[2], bo[2];
    for (int h = 0; h < 2; ++h) {
      const __m128i Y = h ? _mm_unpackhi_epi8(y8, zero) : _mm_unpacklo_epi8(y8, zero);
      const __m128i Cb = _mm_sub_epi16(h ? _mm_unpackhi_epi8(cb8, zero) : _mm_unpacklo_epi8(cb8, zero), c128);
      const __m128i Cr = _mm_sub_epi16(h ? _mm_unpackhi_epi8(cr8, zero) : _mm_unpacklo_epi8(cr8, zero), c128);
      const __m128i Y4 = _mm_slli_epi16(_mm_sub_epi16(Y, c16), 2);
      ro[h] = shift16(madd1(Y4, _mm_mullo_epi16(Cr, c5), kR));
      go[h] = shift16(madd2(Y4, Cr, kG0, Cb, Cr, kG1));
      bo[h] = shift16(madd1(Y4, _mm_mullo_epi16(Cb, c6), kB));
    }
    store16(r + i, _mm_packus_epi16(ro[0], ro[1]));
    store16(g + i, _mm_packus_epi16(go[0], go[1]));
    store16(b + i, _mm_packus_epi16(bo[0], bo[1]));
  }
  yCbCrToRgbRowRef_8u(y + i, cb + i, cr + i, r + i, g + i, b + i, n - i);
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
