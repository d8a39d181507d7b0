// The PNG writer's byte rows: the AVX2 paths give what the portable ones
// give (the Paeth filter what PNG defines, the Adler-32 checksum what zlib
// gives) for every length around the vector widths, every pixel order and
// size, and a translucent pixel anywhere.
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdlib>
#include <random>
#include <vector>

#include "byte_rows.h"

namespace {

struct PortableAlso {
  // Runs `check` with the AVX2 rows, then with the portable ones only.
  template <class Check>
  void operator()(Check&& check) const {
    for (const bool avx2 : {true, false}) {
      vphost::allowAvx2Rows(avx2);
      check(avx2);
    }
    vphost::allowAvx2Rows(true);
  }
};

TEST(ByteRows, PickRgbKeepsColoursAndSeesAnyTranslucentPixel) {
  std::mt19937 rng(1);
  const std::array<uint8_t, 4> orders[] = {{1, 2, 3, 0}, {0, 1, 2, 3}, {2, 1, 0, 3}, {3, 2, 1, 0}};
  PortableAlso()([&](bool avx2) {
    for (const auto& at : orders)
      for (size_t n = 0; n <= 70; ++n) {
        std::vector<uint8_t> pixels(4 * n);
        for (size_t x = 0; x < n; ++x)
          for (int c = 0; c < 4; ++c) pixels[4 * x + at[static_cast<size_t>(c)]] = c == 3 ? 255 : rng() & 0xFF;
        // Room past the row that must stay untouched.
        std::vector<uint8_t> rgb(3 * n + 8, 0xA5);
        ASSERT_TRUE(vphost::pickRgb8(pixels.data(), n, at, rgb.data())) << n << (avx2 ? " avx2" : "");
        for (size_t x = 0; x < n; ++x)
          for (int c = 0; c < 3; ++c)
            ASSERT_EQ(rgb[3 * x + c], pixels[4 * x + at[static_cast<size_t>(c)]]) << n << " at " << x;
        for (size_t k = 3 * n; k < rgb.size(); ++k) ASSERT_EQ(rgb[k], 0xA5) << "written past " << n << " pixels";
        for (size_t x = 0; x < n; ++x) {
          pixels[4 * x + at[3]] = 254;
          EXPECT_FALSE(vphost::pickRgb8(pixels.data(), n, at, rgb.data())) << n << " translucent at " << x;
          pixels[4 * x + at[3]] = 255;
        }
      }
  });
}

// The filter as PNG defines it, byte by byte: the neighbour among left,
// above and above-left nearest to left + above - above-left, ties in that
// order.
uint8_t paethByte(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

TEST(ByteRows, PaethFilterIsPngsForEveryPixelSize) {
  std::mt19937 rng(3);
  PortableAlso()([&](bool avx2) {
    for (const size_t bpp : {3u, 4u, 6u, 8u})
      for (size_t n = 0; n <= 140; n += 1 + n / 8) {
        std::vector<uint8_t> cur(n), prev(n), out(n + 8, 0xA5);
        // Extreme bytes and ties as well as noise.
        for (size_t i = 0; i < n; ++i) {
          cur[i] = static_cast<uint8_t>(i % 7 == 0 ? 255 : i % 5 == 0 ? 0 : rng() & 0xFF);
          prev[i] = static_cast<uint8_t>(i % 11 == 0 ? cur[i] : rng() & 0xFF);
        }
        vphost::paethRow(cur.data(), prev.data(), n, bpp, out.data());
        for (size_t i = 0; i < n; ++i) {
          const int a = i >= bpp ? cur[i - bpp] : 0, c = i >= bpp ? prev[i - bpp] : 0;
          ASSERT_EQ(out[i], static_cast<uint8_t>(cur[i] - paethByte(a, prev[i], c)))
              << "byte " << i << " of " << n << ", " << bpp << " a pixel" << (avx2 ? " avx2" : "");
        }
        for (size_t k = n; k < out.size(); ++k) ASSERT_EQ(out[k], 0xA5) << "written past " << n << " bytes";
      }
  });
}

TEST(ByteRows, AdlerChecksumIsZlibs) {
  std::vector<uint8_t> bytes(40000);
  std::mt19937 rng(2);
  for (uint8_t& b : bytes) b = rng() & 0xFF;
  const std::vector<uint8_t> ones(1 << 20, 0xFF);  // the largest sums
  PortableAlso()([&](bool avx2) {
    for (const uint32_t start : {1u, 0xFFF0FFF0u})
      for (size_t n = 0; n < bytes.size(); n += 1 + n / 16) {
        const uint32_t want = static_cast<uint32_t>(adler32(start, bytes.data() + 1, static_cast<uInt>(n)));
        ASSERT_EQ(vphost::adler32Of(start, bytes.data() + 1, n), want) << n << (avx2 ? " avx2" : "");
      }
    EXPECT_EQ(vphost::adler32Of(0xFFF0FFF0u, ones.data(), ones.size()),
              static_cast<uint32_t>(adler32(0xFFF0FFF0u, ones.data(), static_cast<uInt>(ones.size()))));
  });
}

}  // namespace
