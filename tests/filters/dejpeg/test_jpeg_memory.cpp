// The JPEG memory coder: round trips per colour coding, a buffer that grows
// and is kept, refusals and coder failures that write nothing and leak nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

// The coder itself, for the tables it gives a quality (it needs <cstdio> first).
#include <jpeglib.h>

#include "filters/dejpeg/dejpeg_test_support.h"
#include "filters/dejpeg/jpeg_memory.h"
#include "support/test_images.h"

namespace {

// A packed RGB image in rows of `step` bytes, the bytes past each row filled
// with a sentinel.
struct Rgb {
  int w, h, step;
  std::vector<uint8_t> bytes;
  Rgb(int width, int height, int pad, uint8_t fill) : w(width), h(height), step(3 * width + pad),
                                                         bytes(size_t(step) * height, fill) {}
  uint8_t* row(int y) { return bytes.data() + size_t(y) * step; }
};

Rgb fromPicture(const vptest::Picture& pic, int pad) {
  Rgb img(pic.width, pic.height, pad, 0xA5);
  for (int y = 0; y < pic.height; ++y) std::memcpy(img.row(y), pic.rowPtr(y), size_t(3) * pic.width);
  return img;
}

vptest::Picture asPicture(const Rgb& img) {
  vptest::Picture p;
  p.width = img.w;
  p.height = img.h;
  p.channels = 3;
  for (int y = 0; y < img.h; ++y)
    p.pixels.insert(p.pixels.end(), img.bytes.begin() + size_t(y) * img.step,
                    img.bytes.begin() + size_t(y) * img.step + 3 * img.w);
  return p;
}

bool paddingKept(const Rgb& img, uint8_t fill) {
  for (int y = 0; y < img.h; ++y)
    for (int i = 3 * img.w; i < img.step; ++i)
      if (img.bytes[size_t(y) * img.step + i] != fill) return false;
  return true;
}

struct CodingCase {
  JpegCoding coding;
  double minPsnr;  // of the round trip of the photograph at quality 90
};

// Every colour coding keeps the photograph recognisable, and each coarser
// sampling of a coding loses more of it; only the image's rows are written,
// and the buffer the first stream grew is reused.
TEST(JpegMemory, RoundTripsEveryColourCoding) {
  const vptest::Picture pic = vptest::loadPng(vptest::dataPath("city_030.png"), 3);
  const CodingCase cases[] = {
      {{90, 1, 0}, 36.0}, {{90, 1, 1}, 35.0}, {{90, 1, 2}, 33.0},
      {{90, 0, 0}, 38.5}, {{90, 0, 1}, 29.0}, {{90, 0, 2}, 26.0},
  };
  OwnedJpegBuffer stream;
  double previous = 99.0;
  for (const CodingCase& k : cases) {
    SCOPED_TRACE(testing::Message() << "ycbcr " << k.coding.ycbcr << " sampling " << k.coding.sampling);
    Rgb img = fromPicture(pic, 7);
    ASSERT_EQ(jpegEncodeRgb(img.bytes.data(), img.step, img.w, img.h, &k.coding, stream.get()), 1);
    const unsigned char* block = stream.get()->data;
    EXPECT_GT(stream.get()->size, 1000u);
    EXPECT_LE(stream.get()->size, stream.get()->capacity);
    ASSERT_EQ(jpegDecodeRgb(stream.get()->data, stream.get()->size, img.bytes.data(), img.step, img.w, img.h), 1);
    const double psnr = djt::psnrRgb(asPicture(img), pic);
    EXPECT_GT(psnr, k.minPsnr);
    if (k.coding.sampling > 0) {
      EXPECT_LT(psnr, previous);
    }
    previous = psnr;
    EXPECT_TRUE(paddingKept(img, 0xA5));
    // A second encode of the same size fits the block already there.
    ASSERT_EQ(jpegEncodeRgb(img.bytes.data(), img.step, img.w, img.h, &k.coding, stream.get()), 1);
    EXPECT_EQ(stream.get()->data, block);
  }
}

// Mid grey has a zero DC term after the level shift and no AC terms, so every
// coding returns it exactly; the decoded stream says which coding it used.
TEST(JpegMemory, MidGreySurvivesEveryCodingExactly) {
  for (int ycbcr = 0; ycbcr <= 1; ++ycbcr)
    for (int sampling = 0; sampling <= 2; ++sampling)
      for (int quality : {1, 50, 100}) {
        Rgb img(37, 21, 2, 128);
        const JpegCoding coding{quality, ycbcr, sampling};
        OwnedJpegBuffer stream;
        ASSERT_EQ(jpegEncodeRgb(img.bytes.data(), img.step, img.w, img.h, &coding, stream.get()), 1);
        std::fill(img.bytes.begin(), img.bytes.end(), uint8_t(0));
        ASSERT_EQ(jpegDecodeRgb(stream.get()->data, stream.get()->size, img.bytes.data(), img.step, img.w, img.h), 1);
        for (int y = 0; y < img.h; ++y)
          for (int i = 0; i < 3 * img.w; ++i)
            ASSERT_EQ(img.row(y)[i], 128) << ycbcr << " " << sampling << " " << quality << " at " << i << "," << y;
      }
}

// The stream carries the quantisation tables that the coder itself gives the
// quality factor (its clamps at 1 and 100 included): the luma and chroma
// tables for YCbCr coding, the luma table alone for RGB.
TEST(JpegMemory, QualitySelectsTheCodersOwnTables) {
  for (int ycbcr : {1, 0})
    for (int quality : {1, 30, 71, 99, 100, 0, 140}) {
      SCOPED_TRACE(testing::Message() << "ycbcr " << ycbcr << " quality " << quality);
      Rgb img(24, 16, 0, 90);
      const JpegCoding coding{quality, ycbcr, 0};
      OwnedJpegBuffer stream;
      ASSERT_EQ(jpegEncodeRgb(img.bytes.data(), img.step, img.w, img.h, &coding, stream.get()), 1);

      jpeg_error_mgr errors;
      jpeg_decompress_struct declared;
      declared.err = jpeg_std_error(&errors);
      jpeg_create_decompress(&declared);
      jpeg_mem_src(&declared, stream.get()->data, static_cast<unsigned long>(stream.get()->size));
      ASSERT_EQ(jpeg_read_header(&declared, TRUE), JPEG_HEADER_OK);
      jpeg_compress_struct own;
      own.err = jpeg_std_error(&errors);
      jpeg_create_compress(&own);
      own.in_color_space = JCS_RGB;
      own.input_components = 3;
      jpeg_set_defaults(&own);
      jpeg_set_quality(&own, quality, TRUE);

      for (int t = 0; t < 2; ++t) {
        const JQUANT_TBL* got = declared.quant_tbl_ptrs[t];
        ASSERT_EQ(got != nullptr, t == 0 || ycbcr != 0) << "table " << t;
        if (got == nullptr) continue;
        for (int i = 0; i < DCTSIZE2; ++i)
          ASSERT_EQ(got->quantval[i], own.quant_tbl_ptrs[t]->quantval[i]) << "table " << t << " entry " << i;
      }
      jpeg_destroy_compress(&own);
      jpeg_destroy_decompress(&declared);
    }
}

// Noise at quality 100 outgrows the first block several times; the stream
// still decodes, and close to the input.
TEST(JpegMemory, BufferGrowsForLargeStreams) {
  Image<uint8_t, 3> noise(300, 200);
  vptest::fillRandom(noise, 21, 0, 255);
  const JpegCoding coding{100, 1, 0};
  JpegBuffer stream{};
  ASSERT_EQ(jpegEncodeRgb(noise.data, noise.step, 300, 200, &coding, &stream), 1);
  EXPECT_GT(stream.size, size_t(1) << 17);
  Image<uint8_t, 3> back(300, 200);
  ASSERT_EQ(jpegDecodeRgb(stream.data, stream.size, back.data, back.step, 300, 200), 1);
  int worst = 0;
  for (int y = 0; y < 200; ++y)
    for (int i = 0; i < 900; ++i) worst = std::max(worst, std::abs(int(back.rowPtr(y)[i]) - int(noise.rowPtr(y)[i])));
  EXPECT_LE(worst, 8);
  jpegBufferFree(&stream);
  EXPECT_EQ(stream.data, nullptr);
  EXPECT_EQ(stream.capacity, 0u);
  jpegBufferFree(nullptr);
}

// Unusable arguments and coder failures answer 0; a failed encode leaves an
// empty stream in a buffer that still owns its block, a refused decode writes
// nothing.
TEST(JpegMemory, RefusalsAndFailuresAnswerZero) {
  Rgb img(16, 8, 0, 128);
  const JpegCoding ok{75, 1, 2};
  OwnedJpegBuffer stream;
  ASSERT_EQ(jpegEncodeRgb(img.bytes.data(), img.step, 16, 8, &ok, stream.get()), 1);
  const std::vector<unsigned char> good(stream.get()->data, stream.get()->data + stream.get()->size);

  const JpegCoding badSampling{75, 1, 3};
  EXPECT_EQ(jpegEncodeRgb(nullptr, img.step, 16, 8, &ok, stream.get()), 0);
  EXPECT_EQ(jpegEncodeRgb(img.bytes.data(), img.step, 0, 8, &ok, stream.get()), 0);
  EXPECT_EQ(jpegEncodeRgb(img.bytes.data(), img.step, 16, -1, &ok, stream.get()), 0);
  EXPECT_EQ(jpegEncodeRgb(img.bytes.data(), 47, 16, 8, &ok, stream.get()), 0);
  EXPECT_EQ(jpegEncodeRgb(img.bytes.data(), img.step, 16, 8, nullptr, stream.get()), 0);
  EXPECT_EQ(jpegEncodeRgb(img.bytes.data(), img.step, 16, 8, &badSampling, stream.get()), 0);
  EXPECT_EQ(jpegEncodeRgb(img.bytes.data(), img.step, 16, 8, &ok, nullptr), 0);

  // Wider than the format allows: the coder itself refuses.
  std::vector<uint8_t> wide(size_t(3) * 65501, 128);
  EXPECT_EQ(jpegEncodeRgb(wide.data(), 3 * 65501, 65501, 1, &ok, stream.get()), 0);
  EXPECT_EQ(stream.get()->size, 0u);
  EXPECT_NE(stream.get()->data, nullptr);
  EXPECT_EQ(jpegEncodeRgb(wide.data(), 3 * 65500, 65500, 1, &ok, stream.get()), 1);

  Rgb out(16, 8, 0, 7);
  const std::vector<uint8_t> before = out.bytes;
  std::vector<unsigned char> garbage = good;
  garbage[0] = 0;  // no start-of-image marker
  EXPECT_EQ(jpegDecodeRgb(garbage.data(), garbage.size(), out.bytes.data(), out.step, 16, 8), 0);
  EXPECT_EQ(jpegDecodeRgb(good.data(), good.size(), out.bytes.data(), out.step, 15, 8), 0);  // other size
  EXPECT_EQ(jpegDecodeRgb(good.data(), good.size(), out.bytes.data(), out.step, 16, 9), 0);
  EXPECT_EQ(jpegDecodeRgb(good.data(), 0, out.bytes.data(), out.step, 16, 8), 0);
  EXPECT_EQ(jpegDecodeRgb(nullptr, good.size(), out.bytes.data(), out.step, 16, 8), 0);
  EXPECT_EQ(jpegDecodeRgb(good.data(), good.size(), out.bytes.data(), 40, 16, 8), 0);
  EXPECT_EQ(out.bytes, before);
  EXPECT_EQ(jpegDecodeRgb(good.data(), good.size(), out.bytes.data(), out.step, 16, 8), 1);
}

// A fixed buffer takes a stream that fills it to the last byte, refuses one
// byte less, and gives the same stream as the growing buffer.
TEST(JpegMemory, FixedBufferTakesExactlyTheStream) {
  Rgb img = fromPicture(vptest::loadPng(vptest::dataPath("city_032.png"), 3), 0);
  const JpegCoding coding{85, 1, 1};
  OwnedJpegBuffer grown;
  ASSERT_EQ(jpegEncodeRgb(img.bytes.data(), img.step, img.w, img.h, &coding, grown.get()), 1);
  const size_t n = grown.get()->size;
  std::vector<uint8_t> fixed(n + 16, 0x3E);
  size_t written = 12345;
  EXPECT_EQ(jpegEncodeRgbInto(img.bytes.data(), img.step, img.w, img.h, &coding, fixed.data(), n - 1, &written), 0);
  EXPECT_EQ(written, 0u);
  for (size_t i = n - 1; i < fixed.size(); ++i) ASSERT_EQ(fixed[i], 0x3E) << i;
  ASSERT_EQ(jpegEncodeRgbInto(img.bytes.data(), img.step, img.w, img.h, &coding, fixed.data(), n, &written), 1);
  EXPECT_EQ(written, n);
  EXPECT_EQ(std::memcmp(fixed.data(), grown.get()->data, n), 0);
  for (size_t i = n; i < fixed.size(); ++i) ASSERT_EQ(fixed[i], 0x3E) << i;
  EXPECT_EQ(jpegEncodeRgbInto(img.bytes.data(), img.step, img.w, img.h, &coding, nullptr, n, &written), 0);
  EXPECT_EQ(jpegEncodeRgbInto(img.bytes.data(), img.step, img.w, img.h, &coding, fixed.data(), n, nullptr), 0);
}

TEST(JpegMemory, ReserveKeepsTheBufferWhenMemoryCannotBeHad) {
  OwnedJpegBuffer b;
  ASSERT_EQ(jpegBufferReserve(b.get(), 300000), 1);
  EXPECT_GE(b.get()->capacity, 300000u);
  const JpegBuffer before = *b.get();
  EXPECT_EQ(jpegBufferReserve(b.get(), SIZE_MAX), 0);
  EXPECT_EQ(b.get()->data, before.data);
  EXPECT_EQ(b.get()->capacity, before.capacity);
  EXPECT_EQ(jpegBufferReserve(nullptr, 10), 0);
}

}  // namespace
