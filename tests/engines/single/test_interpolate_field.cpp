// Field and 2x doubling by neighbour means against a per-sample reference,
// with sentinel-filled destinations that show exactly the written region.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engines/single/interpolate_field.h"

namespace {

// Writes v, converted to T, into every sample of the image's width x height; the tests use it to
// lay down sentinels, so any sample a routine wrongly writes shows up.
template <class T>
void fill(Image<T>& img, int v) {
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) img.at(x, y) = T(v);
}

// (a + b) / 2, nearest, ties to even.
int mean(int a, int b) { return int(std::nearbyint((a + b) / 2.0)); }

template <class T>
class InterpolateFieldTest : public ::testing::Test {};
using SampleTypes = ::testing::Types<uint8_t, int16_t>;
TYPED_TEST_SUITE(InterpolateFieldTest, SampleTypes);

// Chooses the 8-bit or 16-bit routine by sizeof(T). In both tests, mode 2 doubles the width as
// well as the lines, and mode 1 keeps the width.
template <class T>
int interpolate(const Image<T>* s, int w, int h, int x0, int y0, Image<T>* d, int mode) {
  if constexpr (sizeof(T) == 1)
    return interpolateField_8u(s, w, h, x0, y0, d, mode);
  else
    return interpolateField_16s(s, w, h, x0, y0, d, mode);
}

TYPED_TEST(InterpolateFieldTest, BothModesEqualTheMeansOfTheWindow) {
  using T = TypeParam;
  constexpr bool is8 = sizeof(T) == 1;
  std::mt19937 rng(21);
  // Draws over the whole range of the sample type, so the rounding of the means is checked at both
  // ends of the range.
  std::uniform_int_distribution<int> d(is8 ? 0 : -32768, is8 ? 255 : 32767);
  struct Case { int w, h, x0, y0; };
  for (const Case c : {Case{13, 7, 2, 3}, Case{1, 1, 0, 0}, Case{16, 9, 0, 1}, Case{5, 12, 4, 0}})
    for (const int mode : {1, 2}) {
      // The source ends right after what the mode reads.
      Image<T> src(c.x0 + c.w + (mode == 2 ? 1 : 0), c.y0 + c.h + 1);
      for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) src.at(x, y) = T(d(rng) % 3 == 0 ? (is8 ? 255 : -32768) : d(rng));
      const int dw = mode == 2 ? 2 * c.w : c.w;
      // Three spare columns and two spare rows keep the 99 sentinel wherever the routine writes
      // nothing, so writes past dw x 2h fail the comparison.
      Image<T> dst(dw + 3, 2 * c.h + 2);
      fill(dst, 99);
      ASSERT_EQ(interpolate(&src, c.w, c.h, c.x0, c.y0, &dst, mode), 1);
      auto s = [&](int x, int y) { return int(src.at(c.x0 + x, c.y0 + y)); };
      for (int y = 0; y < dst.height; ++y)
        for (int x = 0; x < dst.width; ++x) {
          int want = 99;
          if (x < dw && y < 2 * c.h) {
            // Worked case in mode 2: destination (3, 5) gives i = 2 and j = 1, both down and
            // right, so the wanted value is the mean of the means of window rows 2 and 3 over
            // columns 1 and 2.
            const int i = y / 2, j = mode == 2 ? x / 2 : x;
            const bool down = y % 2 == 1, right = mode == 2 && x % 2 == 1;
            if (!down && !right) want = s(j, i);
            if (!down && right) want = mean(s(j, i), s(j + 1, i));
            if (down && !right) want = mean(s(j, i), s(j, i + 1));
            if (down && right) want = mean(mean(s(j, i), s(j + 1, i)), mean(s(j, i + 1), s(j + 1, i + 1)));
          }
          ASSERT_EQ(int(dst.at(x, y)), want) << "mode " << mode << " at " << x << "," << y;
        }
    }
}

TYPED_TEST(InterpolateFieldTest, RejectsWhatDoesNotFitAndWritesNothing) {
  using T = TypeParam;
  Image<T> src(10, 8), dst(20, 16), small(19, 15);
  fill(src, 40);
  fill(dst, 7);
  struct Case { int w, h, x0, y0, mode; Image<T>* d; };
  // Each case fails one check: mode 3 or 0; a window reaching column 10 or row 8 of the 10 x 8
  // source; negative sizes or origins; a 19 x 15 destination one short of 20 columns or 16 lines;
  // a null destination.
  for (const Case c : {Case{4, 4, 0, 0, 3, &dst}, Case{4, 4, 0, 0, 0, &dst}, Case{10, 4, 0, 0, 2, &dst},
                       Case{4, 7, 0, 1, 1, &dst}, Case{4, 8, 0, 0, 1, &dst}, Case{-1, 4, 0, 0, 1, &dst},
                       Case{4, -2, 0, 0, 2, &dst}, Case{4, 4, -1, 0, 1, &dst}, Case{4, 4, 0, -1, 2, &dst},
                       Case{10, 8, 0, 0, 1, &small}, Case{10, 7, 0, 0, 2, &small}, Case{4, 4, 0, 0, 1, nullptr}}) {
    EXPECT_EQ(interpolate<T>(&src, c.w, c.h, c.x0, c.y0, c.d, c.mode), 0)
        << c.w << "x" << c.h << " at " << c.x0 << "," << c.y0 << " mode " << c.mode;
  }
  EXPECT_EQ(interpolate<T>(nullptr, 4, 4, 0, 0, &dst, 1), 0);
  // Mode 1 needs no column to the right; an empty window writes nothing.
  EXPECT_EQ(interpolate<T>(&src, 0, 4, 0, 0, &dst, 2), 1);
  EXPECT_EQ(interpolate<T>(&src, 4, 0, 0, 0, &dst, 1), 1);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(dst.at(x, y), T(7));
  // Row 13 of the result is the mean of window rows 6 and 7, and both hold 40.
  EXPECT_EQ(interpolate<T>(&src, 10, 7, 0, 0, &dst, 1), 1);
  EXPECT_EQ(dst.at(9, 13), T(40));
}

TEST(InterpolateField, StatedExamples) {
  // Lines alternating 10 and 20 give 15; 10, 11 give 10 and 11, 12 give 12.
  Image<uint8_t> src(3, 6), dst(3, 10);
  for (int x = 0; x < 3; ++x) {
    const int col[6] = {10, 20, 10, 11, 12, 0};
    for (int y = 0; y < 6; ++y) src.at(x, y) = uint8_t(col[y]);
  }
  ASSERT_EQ(interpolateField_8u(&src, 3, 5, 0, 0, &dst, 1), 1);
  EXPECT_EQ(dst.at(1, 1), 15);
  EXPECT_EQ(dst.at(1, 3), 15);
  EXPECT_EQ(dst.at(1, 5), 10);
  EXPECT_EQ(dst.at(1, 7), 12);
  // The 1 x 1 window of 0, 1 / 1, 2: lines 0, 0 and 0, 1.
  Image<uint8_t> s2(2, 2), d2(2, 2);
  s2.at(0, 0) = 0, s2.at(1, 0) = 1, s2.at(0, 1) = 1, s2.at(1, 1) = 2;
  // The bottom-right sample is mean(mean(0, 1), mean(1, 2)) = mean(0, 2) = 1, and mean(0, 1) = 0.5
  // goes to the even 0.
  ASSERT_EQ(interpolateField_8u(&s2, 1, 1, 0, 0, &d2, 2), 1);
  EXPECT_EQ(d2.at(0, 0), 0);
  EXPECT_EQ(d2.at(1, 0), 0);
  EXPECT_EQ(d2.at(0, 1), 0);
  EXPECT_EQ(d2.at(1, 1), 1);
  EXPECT_EQ(interpolateField_8u(&s2, 1, 1, 0, 0, &d2, 3), 0);
  // Signed means: -3 and 0 give -2 (-1.5 to the even), -1 and 0 give 0.
  Image<int16_t> s3(1, 3), d3(1, 4);
  s3.at(0, 0) = -3, s3.at(0, 1) = 0, s3.at(0, 2) = -1;
  ASSERT_EQ(interpolateField_16s(&s3, 1, 2, 0, 0, &d3, 1), 1);
  EXPECT_EQ(d3.at(0, 1), -2);
  EXPECT_EQ(d3.at(0, 3), 0);
}

}  // namespace
