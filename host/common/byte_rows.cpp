#include "byte_rows.h"

#include <immintrin.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>

namespace vphost {
namespace {

std::atomic<bool> g_avx2Allowed{true};

bool avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has && g_avx2Allowed.load(std::memory_order_relaxed);
}

bool pickRgb8Portable(const uint8_t* s, size_t n, const std::array<uint8_t, 4>& at, uint8_t* out) {
  uint8_t all = 0xFF;
  for (size_t x = 0; x < n; ++x, s += 4, out += 3) {
    out[0] = s[at[0]];
    out[1] = s[at[1]];
    out[2] = s[at[2]];
    all &= s[at[3]];
  }
  return all == 0xFF;
}

// Eight pixels at a time: a byte shuffle per 128-bit half puts four pixels'
// colour bytes in its first twelve bytes, and each half is stored whole (its
// last four bytes are overwritten by the next store), so the loop stops
// while more than a store's overhang is left; the last pixels go the
// portable way.
__attribute__((target("avx2"))) bool pickRgb8Avx2(const uint8_t* s, size_t n, const std::array<uint8_t, 4>& at,
                                                  uint8_t* out) {
  alignas(32) uint8_t pick[32], others[32];
  for (int half = 0; half < 2; ++half)
    for (int i = 0; i < 16; ++i) {
      const int p = i / 3, c = i % 3;
      pick[16 * half + i] = i < 12 ? static_cast<uint8_t>(4 * p + at[static_cast<size_t>(c)]) : 0x80;
      others[16 * half + i] = i % 4 == at[3] ? 0x00 : 0xFF;
    }
  const __m256i shuffle = _mm256_load_si256(reinterpret_cast<const __m256i*>(pick));
  const __m256i notAlpha = _mm256_load_si256(reinterpret_cast<const __m256i*>(others));
  __m256i all = _mm256_set1_epi8(static_cast<char>(0xFF));
  size_t x = 0;
  for (; x + 10 <= n; x += 8, s += 32, out += 24) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    all = _mm256_and_si256(all, _mm256_or_si256(v, notAlpha));
    const __m256i rgb = _mm256_shuffle_epi8(v, shuffle);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(rgb));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm256_extracti128_si256(rgb, 1));
  }
  const bool opaque = _mm256_movemask_epi8(_mm256_cmpeq_epi8(all, _mm256_set1_epi8(static_cast<char>(0xFF)))) == -1;
  return pickRgb8Portable(s, n - x, at, out) && opaque;
}

// Written so that the compiler vectorises it, also a second time for AVX2:
// each byte's prediction comes from unfiltered bytes only, and the
// distances, which fit 16 bits, are computed in 16 bits (twice the lanes of
// int).
[[gnu::always_inline]] inline void paethLoop(const uint8_t* __restrict cur, const uint8_t* __restrict prev, size_t n,
                                             size_t bpp, uint8_t* __restrict out) {
  for (size_t i = 0; i < bpp && i < n; ++i) out[i] = static_cast<uint8_t>(cur[i] - prev[i]);
  for (size_t i = bpp; i < n; ++i) {
    const int16_t a = cur[i - bpp], b = prev[i], c = prev[i - bpp];
    int16_t pa = static_cast<int16_t>(b - c), pb = static_cast<int16_t>(a - c);
    int16_t pc = static_cast<int16_t>(pa + pb);  // a + b - 2c
    pa = pa < 0 ? static_cast<int16_t>(-pa) : pa;
    pb = pb < 0 ? static_cast<int16_t>(-pb) : pb;
    pc = pc < 0 ? static_cast<int16_t>(-pc) : pc;
    const uint8_t predicted = pa <= pb && pa <= pc ? cur[i - bpp] : pb <= pc ? prev[i] : prev[i - bpp];
    out[i] = static_cast<uint8_t>(cur[i] - predicted);
  }
}

void paethPortable(const uint8_t* cur, const uint8_t* prev, size_t n, size_t bpp, uint8_t* out) {
  paethLoop(cur, prev, n, bpp, out);
}

__attribute__((target("avx2"))) void paethAvx2(const uint8_t* cur, const uint8_t* prev, size_t n, size_t bpp,
                                               uint8_t* out) {
  paethLoop(cur, prev, n, bpp, out);
}

// Blocks of 32-byte chunks, few enough that no lane's sum can overflow:
// per chunk, the bytes' sum (for A), the weighted sum 32..1 (for B), and the
// running A before the chunk, which B takes 32 times.
__attribute__((target("avx2"))) uint32_t adler32Avx2(uint32_t adler, const uint8_t* p, size_t n) {
  constexpr uint64_t kMod = 65521;
  constexpr size_t kChunks = 173;  // 5536 bytes, under zlib's 5552
  uint64_t a = adler & 0xFFFF, b = adler >> 16;
  const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                                           13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  const __m256i ones = _mm256_set1_epi16(1);
  const __m256i zero = _mm256_setzero_si256();
  while (n >= 32) {
    const size_t k = std::min(n / 32, kChunks);
    __m256i sum = zero, before = zero, weighted = zero;
    for (size_t j = 0; j < k; ++j, p += 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      before = _mm256_add_epi64(before, sum);
      sum = _mm256_add_epi64(sum, _mm256_sad_epu8(v, zero));
      weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(v, weights), ones));
    }
    alignas(32) uint64_t s[4], bf[4];
    alignas(32) uint32_t w[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(s), sum);
    _mm256_store_si256(reinterpret_cast<__m256i*>(bf), before);
    _mm256_store_si256(reinterpret_cast<__m256i*>(w), weighted);
    uint64_t weightedSum = 0;
    for (const uint32_t v : w) weightedSum += v;
    b = (b + 32 * k * a + 32 * (bf[0] + bf[1] + bf[2] + bf[3]) + weightedSum) % kMod;
    a = (a + s[0] + s[1] + s[2] + s[3]) % kMod;
    n -= 32 * k;
  }
  return static_cast<uint32_t>(::adler32(static_cast<uLong>(b << 16 | a), p, static_cast<uInt>(n)));
}

}  // namespace

bool pickRgb8(const uint8_t* pixels, size_t n, const std::array<uint8_t, 4>& at, uint8_t* rgb) {
  return avx2() ? pickRgb8Avx2(pixels, n, at, rgb) : pickRgb8Portable(pixels, n, at, rgb);
}

void paethRow(const uint8_t* cur, const uint8_t* prev, size_t n, size_t bpp, uint8_t* out) {
  if (avx2())
    paethAvx2(cur, prev, n, bpp, out);
  else
    paethPortable(cur, prev, n, bpp, out);
}

uint32_t adler32Of(uint32_t adler, const uint8_t* data, size_t size) {
  if (avx2()) return adler32Avx2(adler, data, size);
  // zlib takes at most 4 GiB at a time.
  for (size_t done = 0; done < size;) {
    const size_t n = std::min<size_t>(size - done, 1u << 30);
    adler = static_cast<uint32_t>(::adler32(adler, data + done, static_cast<uInt>(n)));
    done += n;
  }
  return adler;
}

void allowAvx2Rows(bool allowed) { g_avx2Allowed.store(allowed, std::memory_order_relaxed); }

}  // namespace vphost
