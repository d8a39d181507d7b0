// The single round trip into a caller's buffer and the serial removal with
// its channel shrinkage: against zq_deJpeg and a pass-by-pass statement, the
// shrinkage gate, refusals, fixed points, the caller's buffer bounds and
// concurrent calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "filters/dejpeg/dejpeg.h"
#include "filters/dejpeg/dejpeg_test_support.h"
#include "filters/wavelet/dir_band_shrink.h"
#include "support/guarded.h"
#include "support/test_images.h"
#include "vpp/core.h"

namespace {

using djt::Tile;

const vptest::Picture& city() {
  // Loaded once, on the first call, into a function-local static. Every tile in this file is cut
  // from this one picture.
  static const vptest::Picture pic = vptest::loadPng(vptest::dataPath("city_031.png"), 3);
  return pic;
}

// One threshold and one ceiling for each of three scales. kNeutral, with zero thresholds and unit
// ceilings, is what the gate test expects to leave the output equal to zq_deJpeg's.
struct Shrink {
  float thr[3];
  float gHi[3];
};
constexpr Shrink kNeutral{{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};

template <class T>
int serial(Tile<T>& t, int quality, int subsampling, int shiftStep, const Shrink& s) {
  // is16 follows the sample size. The tile supplies its pixel stride, row step and size.
  return deJpegSerial(sizeof(T) == 2, t.data(), t.stride, t.rowStep, t.w, t.h, static_cast<uint8_t>(quality),
                      subsampling, shiftStep, s.thr, s.gHi);
}

template <class T>
Tile<T> photoTile(int w, int h, int stride, int rowPad, uint32_t seed) {
  // Every sample starts at 0x3C. Colour is then copied from (60, 40), so fourth samples and row
  // padding keep 0x3C; for 16-bit tiles the seed sets the low-bit noise.
  Tile<T> t(w, h, stride, rowPad, T(0x3C));
  djt::fillFromPicture(t, city(), 60, 40, seed);
  return t;
}

// ---- without shrinkage: zq_deJpeg's bytes -------------------------------------------------------------

template <class T>
void expectSameAsParallel(int stride, int rowPad, int subsampling, int step) {
  SCOPED_TRACE(testing::Message() << sizeof(T) * 8 << "-bit stride " << stride << " pad " << rowPad << " sub 0x"
                                  << std::hex << subsampling << std::dec << " step " << step);
  Tile<T> a = photoTile<T>(29, 21, stride, rowPad, 5);
  Tile<T> b = a;
  // a and b start identical. The parallel removal's pass count n is also what the serial call must
  // return.
  const int n = zq_deJpeg(sizeof(T) == 2, a.data(), a.stride, a.rowStep, a.w, a.h, 63, subsampling, step, 0);
  ASSERT_EQ(serial(b, 63, subsampling, step, kNeutral), n);
  // Whole buffers are compared, padding and fourth samples included.
  EXPECT_EQ(b.buf, a.buf);
}

TEST(DeJpegSerial, WithoutShrinkageEqualsTheParallelRemovalByteForByte) {
  // Steps 1, 2, 3, 4 and 8 give 64, 16, 9, 4 and 1 passes. The 16-bit tiles use stride 4 with 5
  // samples of row padding.
  for (int step : {1, 2, 3, 4, 8})
    for (int sub : {0x00, 0x01, 0x02, 0x10, 0x12}) {
      expectSameAsParallel<uint8_t>(3, 0, sub, step);
      expectSameAsParallel<uint16_t>(4, 5, sub, step);
    }
}

// ---- the shrinkage, stated step by step ----------------------------------------------------------------

// The channels of the scaled sums rounded to 16 bits, each through the three
// scales (`scales` of them: the test's own control), limited and written.
template <class T>
Tile<T> referenceSerial(const Tile<T>& in, int quality, int subsampling, int shiftStep, const Shrink& s,
                        int scales = 3) {
  int n = 0;
  const std::vector<float> acc = djt::referenceSums(in, quality, subsampling, shiftStep, n);
  const float scale = djt::referenceScale<T>(n);
  const int w = in.w, h = in.h;
  Tile<T> out = in;
  for (int c = 0; c < 3; ++c) {
    Image<int16_t> plane(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) plane.rowPtr(y)[x] = vpp::saturate<int16_t>(acc[(size_t(y) * w + x) * 3 + c] * scale);
    // Scale k uses the sigma pair {sigmas[k], sigmas[k]}, that is 4, then 2, then 1.
    const float sigmas[3] = {4.0f, 2.0f, 1.0f};
    for (int k = 0; k < scales; ++k) {
      const float sigma[2] = {sigmas[k], sigmas[k]};
      // 16-bit samples carry the byte value times 128, so the threshold is scaled the same way.
      const float t = s.thr[k] * (sizeof(T) == 2 ? 128.0f : 1.0f);
      EXPECT_EQ(dirBandShrink_16s(plane, sigma, 0, t, 3.0f, s.gHi[k], 0.1f, 4), 1);
    }
    const int cap = sizeof(T) == 1 ? 255 : 32767;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) out.at(x, y, c) = T(std::clamp<int>(plane.rowPtr(y)[x], 0, cap));
  }
  return out;
}

TEST(DeJpegSerial, ShrinkageMatchesTheStepByStepStatement) {
  const Shrink strong{{3.0f, 1.5f, 0.5f}, {1.6f, 1.3f, 1.1f}};
  for (int step : {2, 3}) {
    Tile<uint8_t> a = photoTile<uint8_t>(41, 35, 3, 0, 6);
    // The expectation is computed before serial overwrites a in place. The 8-bit tile uses
    // subsampling 0x02, and the 16-bit tile uses stride 4, padding 3 and subsampling 0x00.
    const Tile<uint8_t> want8 = referenceSerial(a, 55, 0x02, step, strong);
    ASSERT_EQ(serial(a, 55, 0x02, step, strong), gridShifts(step).count);
    EXPECT_EQ(a.buf, want8.buf) << "8-bit step " << step;

    Tile<uint16_t> b = photoTile<uint16_t>(41, 35, 4, 3, 7);
    const Tile<uint16_t> want16 = referenceSerial(b, 55, 0x00, step, strong);
    ASSERT_EQ(serial(b, 55, 0x00, step, strong), gridShifts(step).count);
    EXPECT_EQ(b.buf, want16.buf) << "16-bit step " << step;
  }
}

// One ceiling just above 1 runs all nine calls, the neutral scales too.
TEST(DeJpegSerial, OneCeilingAboveOneRunsEveryScale) {
  // Only the first ceiling is above 1. The expected output still runs all three scales for each of
  // the three channels.
  const Shrink s{{0.0f, 0.0f, 0.0f}, {1.01f, 1.0f, 1.0f}};
  Tile<uint8_t> t = photoTile<uint8_t>(40, 36, 3, 0, 8);
  const Tile<uint8_t> all = referenceSerial(t, 70, 0x00, 4, s);
  const Tile<uint8_t> firstOnly = referenceSerial(t, 70, 0x00, 4, s, 1);
  // Confirms that running only the first scale gives different bytes, so the check below can tell
  // the two apart.
  ASSERT_NE(all.buf, firstOnly.buf);  // the neutral scales do change the channels
  ASSERT_EQ(serial(t, 70, 0x00, 4, s), 4);
  EXPECT_EQ(t.buf, all.buf);
}

TEST(DeJpegSerial, ShrinkageGateComparesAsDoubles) {
  struct Case {
    const char* what;
    Shrink s;
    bool shrinks;
  };
  // Together the cases put the gate at a threshold of 0.05. 0.05f, as a float slightly above the
  // double 0.05, switches shrinkage on and 0.049 does not. A 1.01 ceiling on any scale also
  // switches it on, while negative thresholds and ceilings at or below 1 leave it off.
  const Case cases[] = {
      {"neutral", kNeutral, false},
      {"thr 0.05 (a float above the double)", {{0.05f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}, true},
      {"thr 0.049 on the last scale", {{0.0f, 0.0f, 0.049f}, {1.0f, 1.0f, 1.0f}}, false},
      {"thr 0.06 on the last scale", {{0.0f, 0.0f, 0.06f}, {1.0f, 1.0f, 1.0f}}, true},
      {"gHi 1.01 on the middle scale", {{0.0f, 0.0f, 0.0f}, {1.0f, 1.01f, 1.0f}}, true},
      {"ceilings below 1, negative thresholds", {{-1.0f, -5.0f, 0.0f}, {0.5f, 0.0f, -2.0f}}, false},
  };
  Tile<uint8_t> base = photoTile<uint8_t>(38, 30, 3, 0, 9);
  const Tile<uint8_t> in = base;
  // base is the output with neutral shrinkage, and in is the untouched input that every case
  // starts from.
  ASSERT_EQ(serial(base, 80, 0x00, 4, kNeutral), 4);
  for (const Case& k : cases) {
    Tile<uint8_t> t = in;
    ASSERT_EQ(serial(t, 80, 0x00, 4, k.s), 4) << k.what;
    // The output differs from base exactly when the case expects shrinkage to run.
    EXPECT_EQ(t.buf != base.buf, k.shrinks) << k.what;
  }
}

// ---- refusals, fixed points, concurrency --------------------------------------------------------------

TEST(DeJpegSerial, RefusalsTouchNothing) {
  // 20 pixels at stride 3 plus 2 samples of padding give a row step of 62.
  Tile<uint8_t> t = photoTile<uint8_t>(20, 18, 3, 2, 10);
  const std::vector<uint8_t> in = t.buf;
  const Shrink s = kNeutral;
  for (int step : {0, -1, -8, INT32_MIN}) EXPECT_EQ(serial(t, 50, 0, step, s), 0) << step;
  EXPECT_EQ(deJpegSerial(0, t.data(), 3, t.rowStep, 20, 18, 50, 0, 2, nullptr, s.gHi), 0);
  EXPECT_EQ(deJpegSerial(0, t.data(), 3, t.rowStep, 20, 18, 50, 0, 2, s.thr, nullptr), 0);
  EXPECT_EQ(deJpegSerial(0, nullptr, 3, t.rowStep, 20, 18, 50, 0, 2, s.thr, s.gHi), 0);
  EXPECT_EQ(deJpegSerial(0, t.data(), 2, t.rowStep, 20, 18, 50, 0, 2, s.thr, s.gHi), 0);
  // A row step of 59 is short of the 60 samples one row needs.
  EXPECT_EQ(deJpegSerial(0, t.data(), 3, 59, 20, 18, 50, 0, 2, s.thr, s.gHi), 0);
  EXPECT_EQ(deJpegSerial(0, t.data(), 3, t.rowStep, -20, 18, 50, 0, 2, s.thr, s.gHi), 0);
  // Data starts one byte off a 2-byte boundary; the row step in 16-bit samples is 31.
  EXPECT_EQ(deJpegSerial(1, t.data() + 1, 3, t.rowStep / 2, 8, 8, 50, 0, 2, s.thr, s.gHi), 0);  // misaligned
  EXPECT_EQ(t.buf, in);
  // No pixel: the number of passes, nothing written.
  EXPECT_EQ(deJpegSerial(0, t.data(), 3, t.rowStep, 0, 18, 50, 0, 2, s.thr, s.gHi), 16);
  EXPECT_EQ(t.buf, in);
}

// Every pixel of a flat image comes back as one colour (the coder's colour
// transform may move it).
template <class T>
bool flat(const Tile<T>& t) {
  // Each channel of each pixel is compared with the same channel of pixel (0, 0).
  for (int y = 0; y < t.h; ++y)
    for (int x = 0; x < t.w; ++x)
      for (int c = 0; c < 3; ++c)
        if (t.at(x, y, c) != t.at(0, 0, c)) return false;
  return true;
}

TEST(DeJpegSerial, FlatImagesStayFlat) {
  const Shrink strong{{3.0f, 1.5f, 0.5f}, {1.6f, 1.3f, 1.1f}};
  for (int sub : {0x00, 0x02, 0x10}) {
    Tile<uint8_t> a(36, 33, 4, 3, 0x11);
    Tile<uint16_t> b(36, 33, 3, 0, 0x1111);
    for (int y = 0; y < 33; ++y)
      for (int x = 0; x < 36; ++x)
        for (int c = 0; c < 3; ++c) a.at(x, y, c) = uint8_t(90 + 30 * c), b.at(x, y, c) = uint16_t((90 + 30 * c) * 128);
    const Tile<uint8_t> a0 = a;
    ASSERT_EQ(serial(a, 60, sub, 2, strong), 16);
    ASSERT_EQ(serial(b, 60, sub, 2, strong), 16);
    EXPECT_TRUE(flat(a)) << sub;
    EXPECT_TRUE(flat(b)) << sub;
    for (size_t i = 0; i < a.buf.size(); ++i) {
      if (!a.colour(i)) {
        ASSERT_EQ(a.buf[i], a0.buf[i]) << i;  // the fourth samples and the row ends
      }
    }
    // Grey survives the colour transform: exactly.
    Tile<uint8_t> g(36, 33, 3, 0, 128);
    const Tile<uint8_t> g0 = g;
    ASSERT_EQ(serial(g, 60, sub, 2, strong), 16);
    EXPECT_EQ(g.buf, g0.buf) << sub;
  }
}

TEST(DeJpegSerial, ConcurrentCallsGiveTheBytesOfSerialOnes) {
  const Shrink strong{{3.0f, 1.5f, 0.5f}, {1.6f, 1.3f, 1.1f}};
  constexpr int kImages = 6;
  std::vector<Tile<uint8_t>> one, many;
  for (int i = 0; i < kImages; ++i) {
    one.push_back(photoTile<uint8_t>(45, 37, 3, 1, 20 + i));
    // The copy is pushed before serial processes one.back(), so many keeps the unprocessed input.
    many.push_back(one.back());
    ASSERT_EQ(serial(one.back(), 66, 0x01, 2, strong), 16);
  }
  std::vector<std::thread> threads;
  std::vector<int> results(kImages, -1);
  for (int i = 0; i < kImages; ++i)
    threads.emplace_back([&, i] { results[i] = serial(many[i], 66, 0x01, 2, strong); });
  for (auto& th : threads) th.join();
  for (int i = 0; i < kImages; ++i) {
    EXPECT_EQ(results[i], 16);
    EXPECT_EQ(many[i].buf, one[i].buf) << i;
  }
}

// ---- the single round trip -----------------------------------------------------------------------------

// A packed RGB image with padded rows; the padding at a sentinel.
struct Packed {
  int w, h, step;
  vptest::Guarded<uint8_t> buf;
  // Row step is 3 * w + pad. The whole buffer starts at 0xE1, so only padding keeps it. Rows come
  // from picture row 30 + y, starting at byte 150.
  Packed(int width, int height, int pad) : w(width), h(height), step(3 * width + pad), buf(size_t(step) * height, 0xE1) {
    const vptest::Picture& pic = city();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < 3 * w; ++x) buf[size_t(y) * step + x] = pic.rowPtr(30 + y)[150 + x];
  }
  uint8_t* data() { return buf.data(); }
};

// Encodes once, frees the coder's buffer and returns the stream size in bytes.
size_t streamLength(Packed& p, const JpegCoding& coding) {
  JpegBuffer b{};
  EXPECT_EQ(jpegEncodeRgb(p.data(), p.step, p.w, p.h, &coding, &b), 1);
  const size_t n = b.size;
  jpegBufferFree(&b);
  return n;
}

TEST(DeJpegOnce, IsOneRoundTripOfTheCoder) {
  struct Case {
    int ycbcr, code, quality, sampling;
  };
  // sampling is the value each case expects for its code: 0, 1 and 2 map to themselves, and 7 maps
  // to 2.
  for (const Case& k : {Case{1, 0, 90, 0}, Case{1, 1, 40, 1}, Case{1, 2, 75, 2}, Case{1, 7, 75, 2}, Case{0, 0, 60, 0},
                        Case{0, 2, 60, 2}}) {
    SCOPED_TRACE(testing::Message() << "ycbcr " << k.ycbcr << " code " << k.code << " q " << k.quality);
    Packed a(33, 27, 5), want(33, 27, 5);
    const JpegCoding coding{k.quality, k.ycbcr, k.sampling};
    JpegBuffer b{};
    ASSERT_EQ(jpegEncodeRgb(want.data(), want.step, want.w, want.h, &coding, &b), 1);
    // The expected image is the coder's own encode and decode, done in place in want.
    ASSERT_EQ(jpegDecodeRgb(b.data, b.size, want.data(), want.step, want.w, want.h), 1);
    jpegBufferFree(&b);
    std::vector<uint8_t> stream(64 * 1024);
    ASSERT_EQ(deJpegOnce(a.data(), a.step, a.w, a.h, stream.data(), int(stream.size()), k.ycbcr, k.code, k.quality),
              1);
    // Compared with deJpegOnce's result through a 64 KiB stream buffer, padding included.
    EXPECT_EQ(a.buf.content(), want.buf.content());
    EXPECT_TRUE(a.buf.guardsIntact());
  }
}

// The stream goes into the caller's buffer and nowhere past it: a buffer one
// byte short fails the encode and leaves the image as it was.
TEST(DeJpegOnce, AStreamLargerThanTheBufferFailsWithTheImageUnchanged) {
  Packed probe(40, 32, 0);
  const JpegCoding coding{95, 1, 0};
  const size_t length = streamLength(probe, coding);
  // The stream must be longer than 100 bytes, so that a 100-byte buffer is short.
  ASSERT_GT(length, 100u);
  for (size_t size : {size_t(0), size_t(1), size_t(100), length - 1, length, length + 1}) {
    SCOPED_TRACE(size);
    Packed p(40, 32, 0);
    const std::vector<uint8_t> in = p.buf.content();
    vptest::Guarded<uint8_t> stream(size, 0x9D);
    const int result = deJpegOnce(p.data(), p.step, p.w, p.h, stream.data(), int(size), 1, 0, 95);
    // The call succeeds exactly when the buffer holds the whole stream. For example, length - 1
    // fails and length succeeds.
    EXPECT_EQ(result, size >= length ? 1 : 0);
    if (result == 0) {
      EXPECT_EQ(p.buf.content(), in);
    }
    EXPECT_TRUE(stream.guardsIntact());
  }
}

TEST(DeJpegOnce, RefusalsTouchNothing) {
  // The row step is 16 * 3 + 2 = 50. The step of 47 below is short of the 48 bytes one row needs.
  Packed p(16, 16, 2);
  const std::vector<uint8_t> in = p.buf.content();
  std::vector<uint8_t> stream(16384, 0x77);
  const std::vector<uint8_t> stream0 = stream;
  const int n = int(stream.size());
  EXPECT_EQ(deJpegOnce(nullptr, p.step, 16, 16, stream.data(), n, 1, 0, 80), 0);
  EXPECT_EQ(deJpegOnce(p.data(), p.step, 16, 16, nullptr, n, 1, 0, 80), 0);
  EXPECT_EQ(deJpegOnce(p.data(), p.step, 0, 16, stream.data(), n, 1, 0, 80), 0);
  EXPECT_EQ(deJpegOnce(p.data(), p.step, 16, -1, stream.data(), n, 1, 0, 80), 0);
  EXPECT_EQ(deJpegOnce(p.data(), 47, 16, 16, stream.data(), n, 1, 0, 80), 0);
  EXPECT_EQ(deJpegOnce(p.data(), p.step, 16, 16, stream.data(), -5, 1, 0, 80), 0);
  EXPECT_EQ(p.buf.content(), in);
  EXPECT_EQ(stream, stream0);
}

TEST(DeJpegOnce, GreyStaysGrey) {
  // Grey 128 is expected to survive every code with both ycbcr settings at quality 50.
  for (int code : {0, 1, 2})
    for (int ycbcr : {0, 1}) {
      Packed p(35, 29, 3);
      for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < 3 * p.w; ++x) p.buf[size_t(y) * p.step + x] = 128;
      const std::vector<uint8_t> in = p.buf.content();
      std::vector<uint8_t> stream(8192);
      ASSERT_EQ(deJpegOnce(p.data(), p.step, p.w, p.h, stream.data(), int(stream.size()), ycbcr, code, 50), 1);
      EXPECT_EQ(p.buf.content(), in) << code << " " << ycbcr;
    }
}

}  // namespace
