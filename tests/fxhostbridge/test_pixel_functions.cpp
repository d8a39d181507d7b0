// The pixel functions of the framework: sample conversions, the field test,
// the RGBA shift and the 8-bit copy of a float bitmap.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "fake_host.h"
#include "pixel_functions.h"

namespace {

// Depths 1 to 8 expect 1 byte a channel, 9 to 16 expect 2 and 17 to 32 expect 4; 33 and 64 fall
// back to 1, and the capture must hold a message naming each of them.
TEST(PixelFunctions, BytesPerChannelByDepth) {
  fxtest::LogCapture log;
  const struct {
    int depth, bytes;
  } cases[] = {{1, 1}, {8, 1}, {9, 2}, {16, 2}, {17, 4}, {32, 4}, {33, 1}, {64, 1}};
  for (const auto& c : cases) EXPECT_EQ(bytesPerChannelInFxImage(c.depth), c.bytes) << c.depth;
  EXPECT_TRUE(log.has("Strange Depth for image!!! - '33'"));
  EXPECT_TRUE(log.has("Strange Depth for image!!! - '64'"));
}

TEST(PixelFunctions, FloatToInt16TruncatesClampsAndZeroesNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float src[8] = {1.0f, 0.5f, -0.1f, nan, 2.0f, 0.0f, 1.0f / 32767.0f, -std::numeric_limits<float>::infinity()};
  short dst[8];
  // The eight floats are two ARGB-sized pixels of one row, and the source pitch is their 32 bytes.
  // Negative values and minus infinity clamp to 0, 2.0 clamps to 32767, NaN gives 0, and 0.5 gives
  // 16383 (0.5 × 32767 = 16383.5, truncated).
  BitmapFloat32ToInt16(src, sizeof src, dst, sizeof dst, 2, 1);
  const short want[8] = {32767, 16383, 0, 0, 32767, 0, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(dst[i], want[i]) << i;
}

TEST(PixelFunctions, Int16ToFloatCapsAtOne) {
  const unsigned short src[4] = {32767, 40000, 0, 16383};
  float dst[4];
  // 40000 lies above 32767 and still reads as 1.0, so the result is capped at one rather than
  // scaled past it.
  BitmapInt16ToFloat32(src, sizeof src, dst, sizeof dst, 1, 1);
  EXPECT_EQ(dst[0], 1.0f);
  EXPECT_EQ(dst[1], 1.0f);
  EXPECT_EQ(dst[2], 0.0f);
  EXPECT_FLOAT_EQ(dst[3], 16383.0f / 32767.0f);
}

TEST(PixelFunctions, RowsFollowTheirPitches) {
  // Two rows of one pixel, source rows 24 bytes apart, destination 12.
  std::vector<float> src(12, 0.25f);
  src[6] = 1.0f;
  std::vector<short> dst(12, -1);
  // The source pitch of 24 bytes is 6 floats, so row 1 starts at src[6]. The destination pitch of
  // 12 bytes is 6 shorts, so row 1 lands at dst[6]. Each row converts 4 samples, leaving dst[4]
  // and dst[5] as gap. 0.25 × 32767 = 8191.75 truncates to 8191.
  BitmapFloat32ToInt16(src.data(), 24, dst.data(), 12, 1, 2);
  EXPECT_EQ(dst[0], 8191);
  EXPECT_EQ(dst[6], 32767);
  EXPECT_EQ(dst[4], -1);  // the gap of each destination row is not written
}

TEST(PixelFunctions, IsHalfImageByRowLength) {
  // A 100-pixel row of 16-bit ARGB needs 100 × 4 × 2 = 800 bytes. Row bytes of 1600, twice that,
  // are what mark the bitmap as a field.
  FxRef<FxBitmap> field = FxRef<FxBitmap>::adopt(fxtest::makeBitmap(100, 4, 16, kFxPixelFormatARGB, 1600));
  FxRef<FxBitmap> whole = FxRef<FxBitmap>::adopt(fxtest::makeBitmap(100, 4, 16, kFxPixelFormatARGB, 800));
  EXPECT_TRUE(isHalfImage(field.get()));
  EXPECT_FALSE(isHalfImage(whole.get()));
  EXPECT_TRUE(isRGBA(FxRef<FxBitmap>::adopt(fxtest::makeBitmap(1, 1, 8, kFxPixelFormatRGBA)).get()));
  unsigned char b[8];
  // The pointer moves forward by one channel's bytes: 1 at depth 8, 2 at depth 16 and 4 at depth
  // 32.
  EXPECT_EQ(adjustPtrForRGBA(b, 8), b + 1);
  EXPECT_EQ(adjustPtrForRGBA(b, 16), b + 2);
  EXPECT_EQ(adjustPtrForRGBA(b, 32), b + 4);
}

TEST(PixelFunctions, EightBitProxyOfAFloatBitmapClampsAndKeepsOrder) {
  for (const unsigned format : {kFxPixelFormatRGBA, kFxPixelFormatARGB}) {
    FxRef<FxBitmap> f = FxRef<FxBitmap>::adopt(fxtest::makeBitmap(2, 1, 32, format));
    float* p = static_cast<float*>(f->dataPtr());
    // Pixel 0: red 1.0, green 0.5, blue -0.25, alpha 2.0 in the bitmap's order.
    const float rgba[4] = {1.0f, 0.5f, -0.25f, 2.0f};
    // In ARGB order alpha comes first, so (c + 1) % 4 puts red at 1, green at 2, blue at 3 and
    // alpha at 0.
    for (int c = 0; c < 4; ++c) p[format == kFxPixelFormatRGBA ? c : (c + 1) % 4] = rgba[c];
    FxRef<FxBitmap> proxy = FxRef<FxBitmap>::adopt(Bitmap8ForBitmap32(f.get()));
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->depth(), 8u);
    // The proxy is 8-bit ARGB whatever the source order, so q[0] is alpha and q[1..3] are red,
    // green and blue.
    EXPECT_EQ(proxy->imageInfo().pixelFormat, kFxPixelFormatARGB);
    const uint8_t* q = static_cast<const uint8_t*>(proxy->dataPtr());
    EXPECT_EQ(q[0], 255);  // alpha 2.0 clamped
    EXPECT_EQ(q[1], 255);
    // 0.5 is expected as 127, not 128.
    EXPECT_EQ(q[2], 127);
    EXPECT_EQ(q[3], 0);  // negative clamped
    // Byte 5 is pixel 1's red in the ARGB proxy. 51 / 255 = 0.2, which the write-back must place
    // in pixel 1's red float for the source order.
    static_cast<uint8_t*>(proxy->dataPtr())[4 + 1] = 51;  // pixel 1 red
    WriteBitmap8ToBitmap32(proxy.get(), f.get());
    EXPECT_FLOAT_EQ(p[4 + (format == kFxPixelFormatRGBA ? 0 : 1)], 0.2f);
  }
}

}  // namespace
