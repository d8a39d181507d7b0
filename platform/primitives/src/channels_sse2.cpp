// Vector merge of three 8-bit planes into the colour bytes of 4-byte pixels.
// Each pixel gets one 16-bit store (bytes 0, 1) and one byte store (byte 2)
// taken from vector lanes; byte 3 of every pixel is never written.
#include <cstring>
#include <utility>

#include "vpp/channels.h"

namespace vpp {

#if defined(__SSE2__)
namespace {

template <int i>
inline void putPixel(uint8_t* d, __m128i ab, __m128i c) {
  const uint16_t lo = static_cast<uint16_t>(_mm_extract_epi16(ab, i));
  std::memcpy(d + 4 * i, &lo, sizeof lo);
  d[4 * i + 2] = static_cast<uint8_t>(_mm_extract_epi16(c, i));
}

template <int... i>
inline void putEight(uint8_t* d, __m128i ab, __m128i c, std::integer_sequence<int, i...>) {
  (putPixel<i>(d, ab, c), ...);
}

}  // namespace

void mergeRowAC4_8u(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* d, int n) {
  const __m128i zero = _mm_setzero_si128();
  int x = 0;
  for (; x + 16 <= n; x += 16) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    const __m128i vc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + x));
    uint8_t* p = d + 4 * static_cast<ptrdiff_t>(x);
    putEight(p, _mm_unpacklo_epi8(va, vb), _mm_unpacklo_epi8(vc, zero), std::make_integer_sequence<int, 8>());
    putEight(p + 32, _mm_unpackhi_epi8(va, vb), _mm_unpackhi_epi8(vc, zero), std::make_integer_sequence<int, 8>());
  }
  mergeRowRef<uint8_t, 4>(a + x, b + x, c + x, d + 4 * static_cast<ptrdiff_t>(x), n - x);
}

#else

void mergeRowAC4_8u(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* d, int n) {
  mergeRowRef<uint8_t, 4>(a, b, c, d, n);
}

#endif

}  // namespace vpp
