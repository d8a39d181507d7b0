// The PNG writer's byte rows: the AVX2 paths give what the portable ones
// give (and the Adler-32 checksum what zlib gives) for every length around
// the vector widths, every pixel order, and a translucent pixel anywhere.
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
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
