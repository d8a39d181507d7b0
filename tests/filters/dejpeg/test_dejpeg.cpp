// Artefact removal by shifted re-encodings: the shift lists, the pass-by-pass
// statement bit for bit, refusals, fixed points, untouched samples, failing
// coder steps, thread independence and the gain on a real JPEG.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "filters/dejpeg/dejpeg.h"
#include "filters/dejpeg/dejpeg_test_support.h"
#include "support/test_images.h"

namespace {

using djt::Tile;

const vptest::Picture& city() {
  static const vptest::Picture pic = vptest::loadPng(vptest::dataPath("city_030.png"), 3);
  return pic;
}

template <class T>
int run(Tile<T>& t, int quality, int subsampling, int shiftStep) {
  return zq_deJpeg(sizeof(T) == 2, t.data(), t.stride, t.rowStep, t.w, t.h, static_cast<uint8_t>(quality),
                   subsampling, shiftStep, 0);
}

// ---- shift lists ---------------------------------------------------------------------------------------------

TEST(DeJpegShifts, CountsAndOffsetsPerStep) {
  struct Case {
    int step, count;
    std::vector<int> offsets;  // the values dy and dx each take, in order
  };
  const Case cases[] = {
      {1, 64, {-4, -3, -2, -1, 0, 1, 2, 3}}, {2, 16, {-4, -2, 0, 2}}, {3, 9, {-4, -1, 2}}, {4, 4, {-4, 0}},
      {5, 4, {-4, 1}}, {7, 4, {-4, 3}}, {8, 1, {-4}}, {1000, 1, {-4}}, {INT32_MAX, 1, {-4}},
  };
  for (const Case& k : cases) {
    const GridShifts s = gridShifts(k.step);
    ASSERT_EQ(s.count, k.count) << k.step;
    const int m = static_cast<int>(k.offsets.size());
    for (int i = 0; i < s.count; ++i) {
      EXPECT_EQ(s.dy[i], k.offsets[i / m]) << k.step << " pass " << i;  // dy outer
      EXPECT_EQ(s.dx[i], k.offsets[i % m]) << k.step << " pass " << i;  // dx inner
    }
  }
  for (int step : {0, -1, -8, INT32_MIN}) EXPECT_EQ(gridShifts(step).count, 0) << step;
}

TEST(DeJpeg, ReturnsTheNumberOfPasses) {
  for (const auto& [step, n] : std::vector<std::pair<int, int>>{{1, 64}, {2, 16}, {3, 9}, {4, 4}, {8, 1}, {9, 1}}) {
    Tile<uint8_t> t(19, 11, 3, 0, 0);
    djt::fillFromPicture(t, city(), 40, 30);
    EXPECT_EQ(run(t, 71, 2, step), n) << step;
  }
}

// ---- the statement, bit for bit ----------------------------------------------------------------------------

struct RefCase {
  int w, h, stride, rowPad, quality, subsampling, shiftStep;
};

template <class T>
void expectReference(const RefCase& k) {
  SCOPED_TRACE(testing::Message() << (sizeof(T) * 8) << "-bit " << k.w << "x" << k.h << " q" << k.quality << " sub 0x"
                                  << std::hex << k.subsampling << std::dec << " step " << k.shiftStep);
  Tile<T> t(k.w, k.h, k.stride, k.rowPad, T(0x5A));
  djt::fillFromPicture(t, city(), 101, 57, 7);
  const Tile<T> want = djt::referenceDeJpeg(t, k.quality, k.subsampling, k.shiftStep);
  ASSERT_EQ(run(t, k.quality, k.subsampling, k.shiftStep), gridShifts(k.shiftStep).count);
  EXPECT_EQ(t.buf, want.buf);
}

// Odd sizes, every colour coding, steps with and without a power-of-two pass
// count, and both sample sizes against the serial float statement.
TEST(DeJpeg, MatchesThePassByPassStatement) {
  const RefCase cases[] = {
      {45, 29, 3, 0, 71, 0x02, 2}, {45, 29, 3, 5, 50, 0x00, 3}, {33, 17, 4, 3, 90, 0x01, 4},
      {21, 40, 3, 0, 30, 0x12, 2}, {1, 1, 3, 0, 71, 0x02, 1},   {64, 8, 4, 0, 100, 0x10, 8},
      {9, 23, 5, 2, 71, 0x31, 3},  {50, 33, 3, 1, 71, 0x02, 1},
  };
  for (const RefCase& k : cases) {
    expectReference<uint8_t>(k);
    expectReference<uint16_t>(k);
  }
}

// ---- refusals and empty images -----------------------------------------------------------------------------

TEST(DeJpeg, RefusedCallsTouchNothing) {
  Tile<uint8_t> t(12, 9, 3, 0, 0);
  djt::fillFromPicture(t, city(), 0, 0);
  const std::vector<uint8_t> before = t.buf;
  struct Case {
    const char* why;
    int is16;
    void* data;
    int stride, rowStep, w, h, shiftStep;
  };
  uint8_t* d = t.data();
  const Case cases[] = {
      {"shift step 0", 0, d, 3, 36, 12, 9, 0},
      {"negative shift step", 0, d, 3, 36, 12, 9, -2},
      {"NULL data", 0, nullptr, 3, 36, 12, 9, 2},
      {"negative width", 0, d, 3, 36, -1, 9, 2},
      {"negative height", 0, d, 3, 36, 12, -9, 2},
      {"pixel stride 2", 0, d, 2, 36, 12, 9, 2},
      {"row step short of a row", 0, d, 3, 35, 12, 9, 2},
      {"negative row step", 0, d, 3, -36, 12, 9, 2},
      {"16-bit data off a 2-byte boundary", 1, d + 1, 3, 12, 4, 2, 2},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(zq_deJpeg(k.is16, k.data, k.stride, k.rowStep, k.w, k.h, 71, 2, k.shiftStep, 0), 0) << k.why;
    EXPECT_EQ(t.buf, before) << k.why;
  }
}

TEST(DeJpeg, EmptyImageReturnsThePassCountAndTouchesNothing) {
  std::vector<uint8_t> buf(64, 0xC3);
  EXPECT_EQ(zq_deJpeg(0, buf.data(), 3, 30, 0, 5, 71, 2, 2, 0), 16);
  EXPECT_EQ(zq_deJpeg(0, buf.data(), 3, 30, 10, 0, 71, 2, 1, 0), 64);
  EXPECT_EQ(zq_deJpeg(1, buf.data(), 4, 0, 0, 0, 71, 2, 4, 0), 4);
  EXPECT_EQ(zq_deJpeg(0, buf.data(), 3, 30, 0, 5, 71, 2, 0, 0), 0);  // the shift step still counts
  EXPECT_EQ(buf, std::vector<uint8_t>(64, 0xC3));
}

// ---- fixed points and untouched samples --------------------------------------------------------------------

// Mid grey survives every baseline round trip exactly, so every power-of-two
// average returns it unchanged, for both sample sizes.
TEST(DeJpeg, MidGreyIsAFixedPoint) {
  for (int step : {8, 4, 2, 1})
    for (int sub : {0x00, 0x01, 0x02, 0x10, 0x12}) {
      Tile<uint8_t> t8(29, 13, 3, 0, 128);
      Tile<uint16_t> t16(29, 13, 3, 0, 128 << 7);
      EXPECT_EQ(run(t8, 71, sub, step), gridShifts(step).count);
      EXPECT_EQ(run(t16, 71, sub, step), gridShifts(step).count);
      EXPECT_EQ(t8.buf, std::vector<uint8_t>(t8.buf.size(), 128)) << step << " " << sub;
      EXPECT_EQ(t16.buf, std::vector<uint16_t>(t16.buf.size(), 128 << 7)) << step << " " << sub;
    }
}

// Fourth samples and row padding keep their sentinel; every colour sample is
// written.
template <class T>
void expectOnlyColourWritten(int stride, int rowPad) {
  const T sentinel = sizeof(T) == 1 ? T(0xEE) : T(0xBEEF);
  Tile<T> t(27, 19, stride, rowPad, sentinel);
  djt::fillFromPicture(t, city(), 200, 100);
  Tile<T> fresh = t;
  ASSERT_EQ(run(t, 40, 2, 2), 16);
  for (size_t i = 0; i < t.buf.size(); ++i)
    if (!t.colour(i)) {
      ASSERT_EQ(t.buf[i], sentinel) << "sample " << i;
    }
  // The picture changes somewhere in every row band of eight.
  for (int y0 = 0; y0 < t.h; y0 += 8) {
    bool changed = false;
    for (int y = y0; y < std::min(t.h, y0 + 8); ++y)
      for (int x = 0; x < t.w; ++x)
        for (int c = 0; c < 3; ++c) changed |= t.at(x, y, c) != fresh.at(x, y, c);
    EXPECT_TRUE(changed) << "rows from " << y0;
  }
}

TEST(DeJpeg, FourthSamplesAndRowPaddingAreUntouched) {
  expectOnlyColourWritten<uint8_t>(4, 5);
  expectOnlyColourWritten<uint16_t>(4, 5);
  expectOnlyColourWritten<uint8_t>(3, 7);
  expectOnlyColourWritten<uint16_t>(6, 0);
}

// ---- failing coder steps -----------------------------------------------------------------------------------

// A canvas wider than the format's 65500 pixels fails every encode: each pass
// adds the padded input, so the result is the truncated mean of the source
// copy: the image itself for 8-bit samples (also with 9 passes, where 1/9 is
// rounded up in single precision), 128 * min(sample >> 7, 255) for 16-bit
// ones, read unsigned.
TEST(DeJpeg, FailingCoderStepsAddThePaddedInput) {
  const int w = 65500 - 4, h = 2;
  for (int step : {4, 3}) {
    Tile<uint8_t> t8(w, h, 4, 0, 0x11);
    Tile<uint16_t> t16(w, h, 3, 0, 0);
    uint32_t r = 99;
    for (size_t i = 0; i < t8.buf.size(); ++i) t8.buf[i] = uint8_t((r = r * 1664525u + 1013904223u) >> 24);
    for (size_t i = 0; i < t16.buf.size(); ++i) t16.buf[i] = uint16_t((r = r * 1664525u + 1013904223u) >> 16);
    for (uint16_t v : {0, 127, 128, 32767, 32768, 32895, 65535}) t16.buf[v % t16.buf.size()] = v;
    const std::vector<uint8_t> in8 = t8.buf;
    const std::vector<uint16_t> in16 = t16.buf;
    const int n = gridShifts(step).count;
    ASSERT_EQ(run(t8, 71, 2, step), n);
    ASSERT_EQ(run(t16, 71, 2, step), n);
    EXPECT_EQ(t8.buf, in8);
    const float scale16 = 128.0f / float(n);
    for (size_t i = 0; i < in16.size(); ++i) {
      const unsigned b = std::min(in16[i] >> 7, 255);
      ASSERT_EQ(t16.buf[i], uint16_t(float(n * b) * scale16)) << i << " from " << in16[i];
      if (n == 4) {
        ASSERT_EQ(t16.buf[i], 128 * b);
      }
    }
  }
}

// ---- threads -----------------------------------------------------------------------------------------------

TEST(DeJpeg, OneThreadAndManyGiveTheSameBytes) {
  const int before = omp_get_max_threads();
  for (int step : {1, 3}) {
    Tile<uint8_t> a(150, 90, 4, 4, 0x77);
    djt::fillFromPicture(a, city(), 60, 50);
    Tile<uint16_t> c(150, 90, 3, 0, 0);
    djt::fillFromPicture(c, city(), 60, 50);
    Tile<uint8_t> b = a;
    Tile<uint16_t> d = c;
    omp_set_num_threads(1);
    ASSERT_EQ(run(a, 60, 1, step), gridShifts(step).count);
    ASSERT_EQ(run(c, 60, 1, step), gridShifts(step).count);
    omp_set_num_threads(std::max(before, 4));
    ASSERT_EQ(run(b, 60, 1, step), gridShifts(step).count);
    ASSERT_EQ(run(d, 60, 1, step), gridShifts(step).count);
    EXPECT_EQ(a.buf, b.buf) << step;
    EXPECT_EQ(c.buf, d.buf) << step;
  }
  omp_set_num_threads(before);
}

// ---- a real JPEG ---------------------------------------------------------------------------------------------

// The flower crop as a video encoder left it, cleaned as one tile with the
// deblocking effects' defaults (quality 71, subsampling 2, shift step 1): its
// PSNR against the original rises.
TEST(DeJpeg, CleansARealJpegTowardsTheOriginal) {
  const vptest::Picture original = vptest::loadPng(vptest::dataPath("flower_crop.png"), 3);
  const vptest::Picture coded = djt::loadJpeg("flower_crop_q.jpg", original.width, original.height);
  const double before = djt::psnrRgb(coded, original);

  struct Setting {
    int quality, subsampling, shiftStep;
    double minGain;  // dB above the JPEG's own PSNR
  };
  for (const Setting& s : {Setting{71, 2, 1, 0.5}, Setting{71, 2, 2, 0.4}, Setting{50, 0, 1, 0.5}}) {
    Tile<uint8_t> t(original.width, original.height, 3, 0, 0);
    djt::fillFromPicture(t, coded, 0, 0);
    ASSERT_EQ(run(t, s.quality, s.subsampling, s.shiftStep), gridShifts(s.shiftStep).count);
    const double after = djt::psnrRgb(djt::pictureOf(t), original);
    std::printf("[ figures  ] q%d sub %d step %d: PSNR %.2f dB -> %.2f dB\n", s.quality, s.subsampling, s.shiftStep,
                before, after);
    EXPECT_GT(after, before + s.minGain);
  }
}

}  // namespace
