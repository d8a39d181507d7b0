/*
 * Exercises the in-place conversions on a packed three-channel byte image whose rows carry
 * padding. Chroma scaling is compared against an integer re-derivation of its fixed-point formula,
 * along with identity, neutral-grey and rejection cases. RGB to YUV and back is checked pixel by
 * pixel against the per-pixel primitives. The Packed fixture holds every (x, y) pair, and the 0xEE
 * bytes past each row must survive every call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "image/colour/packed_colour.h"
#include "vpp/colour.h"

namespace {

// An image of every (second, third) channel pair at one first-channel value,
// with sentinel padding past each row.
struct Packed {
  // step is 773, so each row has 768 pixel bytes and then 5 sentinel bytes; a routine that treated
  // the rows as contiguous would overwrite them.
  int width = 256, height = 256, step = 3 * 256 + 5;
  std::vector<uint8_t> bytes;
  Packed() : bytes(size_t(step) * height, 0xEE) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint8_t* p = &bytes[size_t(y) * step + 3 * x];
        // Across the image the second and third channels take every pair in 0..255 exactly once,
        // and x ^ y varies the first channel too.
        p[0] = uint8_t(x ^ y), p[1] = uint8_t(x), p[2] = uint8_t(y);
      }
  }
  const uint8_t* px(int x, int y) const { return &bytes[size_t(y) * step + 3 * x]; }
};

// The stated formula in plain integers.
int expected(int c, float factor) {
  // The factor becomes 5-bit fixed point, truncated toward zero. Example: 1.3 gives 41, and c =
  // 200 gives 8200 - 1152 = 7048, then 7048 / 32 = 220.25, which rounds to 220.
  const double f = std::trunc(32.0 * factor);
  const long ff = long(std::fmin(std::fmax(f, -32768.0), 32767.0));
  auto sat = [](long v) { return std::min(32767L, std::max(-32768L, v)); };
  // Each term saturates to int16. At factor 1000 (ff 32000) the sum is at most -1, so every output
  // is 0.
  const long sum = sat(sat(c * ff) + sat(128 * (32 - ff)));
  const double q = double(sum) / 32.0;
  return int(std::fmin(255.0, std::fmax(0.0, std::nearbyint(q))));
}

TEST(ScaleChroma, FollowsTheFixedPointFormulaOnEveryChromaPair) {
  for (float a : {1.0f, 1.3f, 0.5f, 0.0f, -0.7f, 2.0f, 1000.0f}) {
    // The third channel gets the reciprocal factor, with 1 standing in when a is 0 to avoid
    // dividing by zero.
    const float b = 1.0f / (a == 0.0f ? 1.0f : a);
    Packed img;
    ASSERT_EQ(scaleChroma_8u_C3(img.bytes.data(), img.step, img.width, img.height, a, b), 1);
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        ASSERT_EQ(img.px(x, y)[0], uint8_t(x ^ y)) << "the first channel is kept";
        ASSERT_EQ(img.px(x, y)[1], expected(x, a)) << a << " at " << x;
        ASSERT_EQ(img.px(x, y)[2], expected(y, b)) << b << " at " << y;
      }
    for (int y = 0; y < img.height; ++y)
      for (int i = 3 * img.width; i < img.step; ++i) ASSERT_EQ(img.bytes[size_t(y) * img.step + i], 0xEE);
  }
}

TEST(ScaleChroma, NeutralStaysNeutralAndUnitFactorsKeepEverything) {
  // For c = 128 the formula gives 128*ff + 128*(32 - ff) = 4096, which is exactly 128 after
  // dividing by 32, for any ff that doesn't saturate. NaN must also leave grey unchanged.
  for (float a : {0.0f, 0.37f, 1.0f, 3.9f, -2.0f, NAN}) {
    uint8_t grey[3] = {17, 128, 128};
    ASSERT_EQ(scaleChroma_8u_C3(grey, 3, 1, 1, a, a), 1);
    EXPECT_EQ(grey[1], 128) << a;
    EXPECT_EQ(grey[2], 128) << a;
  }
  Packed img, before;
  // A factor of 1 gives ff 32, so each term is c*32 + 0 and every byte comes back unchanged.
  ASSERT_EQ(scaleChroma_8u_C3(img.bytes.data(), img.step, img.width, img.height, 1.0f, 1.0f), 1);
  EXPECT_TRUE(img.bytes == before.bytes);
}

TEST(ScaleChroma, RefusesWhatItCannotAddress) {
  Packed img, before;
  // Null data, a negative width and a step shorter than 3*width each return 0 without writing; an
  // empty image is accepted.
  EXPECT_EQ(scaleChroma_8u_C3(nullptr, img.step, 2, 2, 2.0f, 2.0f), 0);
  EXPECT_EQ(scaleChroma_8u_C3(img.bytes.data(), img.step, -1, 2, 2.0f, 2.0f), 0);
  EXPECT_EQ(scaleChroma_8u_C3(img.bytes.data(), 3 * img.width - 1, img.width, 2, 2.0f, 2.0f), 0);
  EXPECT_TRUE(img.bytes == before.bytes);
  EXPECT_EQ(scaleChroma_8u_C3(img.bytes.data(), img.step, 0, 0, 2.0f, 2.0f), 1);
}

}  // namespace

namespace {

// In place over the packed image, pixel for pixel the primitives' analog YUV,
// padding never touched.
TEST(PackedYuv, ConvertsInPlaceAsThePixelFormulas) {
  Packed img, before;
  ASSERT_EQ(rgb2Yuv_8u_C3(img.bytes.data(), img.step, img.width, img.height), 1);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* s = before.px(x, y);
      uint8_t Y, U, V;
      vpp::rgbToYuvPixel_8u(s[0], s[1], s[2], Y, U, V);
      ASSERT_EQ(img.px(x, y)[0], Y);
      ASSERT_EQ(img.px(x, y)[1], U);
      ASSERT_EQ(img.px(x, y)[2], V);
    }
  // The converted image is kept as the YUV source, because the reverse conversion overwrites img.
  Packed yuv = img;
  ASSERT_EQ(yuv2Rgb_8u_C3(img.bytes.data(), img.step, img.width, img.height), 1);
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* s = yuv.px(x, y);
      uint8_t r, g, b;
      vpp::yuvToRgbPixel_8u(s[0], s[1], s[2], r, g, b);
      ASSERT_EQ(img.px(x, y)[0], r);
      ASSERT_EQ(img.px(x, y)[1], g);
      ASSERT_EQ(img.px(x, y)[2], b);
    }
    for (int i = 3 * img.width; i < img.step; ++i) ASSERT_EQ(img.bytes[size_t(y) * img.step + i], 0xEE);
  }
  // A step of 2 cannot hold even one 3-byte pixel.
  EXPECT_EQ(rgb2Yuv_8u_C3(nullptr, img.step, 1, 1), 0);
  EXPECT_EQ(yuv2Rgb_8u_C3(img.bytes.data(), 2, 1, 1), 0);
}

}  // namespace
