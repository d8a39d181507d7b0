/*
 * Checks the phase-image filters against a scalar reference that builds each output sample from
 * its kernel window, using the same rounding and saturation. The library's kernel tables are first
 * pinned to literal copies of the filters, so the reference and every hand-worked number below
 * read known coefficients. Typed tests run the 8-bit and 16-bit single-plane entry points on
 * random images, constants, impulses, step edges and constructed halfway sums. The planar entry
 * points and threaded runs are compared with serial single-plane results. The bilinear variants
 * are checked against a ties-to-even average.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engines/estimates/phase_images.h"
#include "image/core/parallel.h"
#include "support/test_images.h"

namespace {

using vptest::fillRandom;
using vptest::samples;

// One output sample straight from the definition: the window of a 7-wide
// kernel covers x-3..x+3, of a 6-wide one x-2..x+3 (rows alike); coefficient
// (j, i) multiplies window pixel (j, i).
template <class T>
T referenceSample(const Image<T>& src, int x, int y, int px, int py) {
  // The kernel index is px + 2 * py, so phases (0,0), (1,0), (0,1), (1,1) map to 0..3, which is
  // the order of kPhases.
  const PhaseKernel& k = phaseKernels[px + 2 * py];
  const int x0 = x - (k.width == 7 ? 3 : 2);
  const int y0 = y - (k.height == 7 ? 3 : 2);
  // The sum is kept in 64 bits, so the reference itself never wraps for 16-bit inputs.
  int64_t sum = 0;
  for (int j = 0; j < k.height; ++j)
    for (int i = 0; i < k.width; ++i) sum += int64_t(k.coefficients[j * k.width + i]) * src.at(x0 + i, y0 + j);
  if constexpr (std::is_same_v<T, uint8_t>) {
    // With divisor 1024, 8-bit output clips non-positive sums to 0 and rounds the quotient half to
    // even. For example, sum 1536 gives q 1 and rem 512; q is odd, so the result is 2. Sum 2560
    // gives q 2 and rem 512, and stays 2.
    if (k.divisor == 1024) {
      if (sum <= 0) return 0;
      int64_t q = sum >> 10;
      const int64_t rem = sum - (q << 10);
      if (rem > 512 || (rem == 512 && (q & 1))) ++q;
      return static_cast<T>(std::min<int64_t>(q, 255));
    }
    // Divisor 1028, used only by phase (1,1), is modelled as a multiply by the single-precision
    // reciprocal, saturating at 255. nearbyint rounds ties to even under the default rounding
    // mode.
    const float p = static_cast<float>(sum) * (1.0f / 1028.0f);
    if (p >= 255.0f) return 255;
    if (p <= 0.5f) return 0;
    return static_cast<T>(std::nearbyint(p));
  } else {
    // The shift floors toward minus infinity, so rem stays in 0..1023 for negative sums too. For
    // example, -1536 gives q -2 and rem 512 with q even, so the result is -2. Sum -512 gives q -1
    // and rem 512, which rounds up to 0.
    if (k.divisor == 1024) {
      int64_t q = sum >> 10;  // arithmetic
      const int64_t rem = sum - q * 1024;
      if (rem > 512 || (rem == 512 && (q & 1))) ++q;
      return static_cast<T>(std::clamp<int64_t>(q, -32768, 32767));
    }
    // For 16-bit, phase (1,1) divides in double precision and saturates to the int16 range before
    // rounding.
    const double q = static_cast<double>(sum) / 1028.0;
    if (q >= 32767.0) return 32767;
    if (q <= -32768.0) return -32768;
    if (std::fabs(q) <= 0.5) return 0;
    return static_cast<T>(std::nearbyint(q));
  }
}

template <class T>
void fill(Image<T>& img, T v) {
  // Sets every pixel to v; tests use this to pre-mark destinations so pixels a call leaves alone
  // can be recognised.
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) img.at(x, y) = v;
}

// The (px, py) pairs are listed in kernel-index order, so kPhases[p] describes phaseKernels[p] and
// its sums[p] below.
constexpr int kPhases[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

// These overloads let the typed tests reach the 8-bit or 16-bit single-plane entry point by
// argument type alone.
int phaseC1(const Image<uint8_t>& s, Image<uint8_t>& d, int px, int py) { return makePhaseImage_8uC1(s, d, px, py); }
int phaseC1(const Image<int16_t>& s, Image<int16_t>& d, int px, int py) { return makePhaseImage_16sC1(s, d, px, py); }

template <class T>
class PhaseImageTest : public ::testing::Test {};
using SampleTypes = ::testing::Types<uint8_t, int16_t>;
TYPED_TEST_SUITE(PhaseImageTest, SampleTypes);

// The four filters, row by row, as the phases are defined; the window
// references below read the library's tables, so those must be these.
constexpr int kFilter00[7][7] = {{0, 0, 1, 2, 1, 0, 0},           {0, 2, -6, -23, -6, 2, 0},
                                 {1, -6, -18, 122, -18, -6, 1},   {2, -23, 122, 724, 122, -23, 2},
                                 {1, -6, -18, 122, -18, -6, 1},   {0, 2, -6, -23, -6, 2, 0},
                                 {0, 0, 1, 2, 1, 0, 0}};
constexpr int kFilter01[6][7] = {{0, 1, 4, 5, 4, 1, 0},         {0, 1, -32, -43, -32, 1, 0},
                                 {2, -18, 67, 500, 67, -18, 2}, {2, -18, 67, 500, 67, -18, 2},
                                 {0, 1, -32, -43, -32, 1, 0},   {0, 1, 4, 5, 4, 1, 0}};
constexpr int kFilter10[7][6] = {{0, 0, 2, 2, 0, 0},       {1, 1, -18, -18, 1, 1}, {4, -32, 67, 67, -32, 4},
                                 {5, -43, 500, 500, -43, 5}, {4, -32, 67, 67, -32, 4}, {1, 1, -18, -18, 1, 1},
                                 {0, 0, 2, 2, 0, 0}};
constexpr int kFilter11[6][6] = {{0, 2, 5, 5, 2, 0},         {2, -12, -42, -42, -12, 2}, {5, -42, 339, 339, -42, 5},
                                 {5, -42, 339, 339, -42, 5}, {2, -12, -42, -42, -12, 2}, {0, 2, 5, 5, 2, 0}};

// Maps a kernel index to its literal table: index 1 is px = 1 (six columns), index 2 is py = 1
// (six rows).
int filterCoefficient(int phase, int j, int i) {
  switch (phase) {
    case 0: return kFilter00[j][i];
    case 1: return kFilter10[j][i];
    case 2: return kFilter01[j][i];
    default: return kFilter11[j][i];
  }
}

TEST(PhaseKernels, AreTheDefinedFiltersWithTheirSumsSymmetryAndTranspose) {
  for (int p = 0; p < 4; ++p)
    for (int j = 0; j < phaseKernels[p].height; ++j)
      for (int i = 0; i < phaseKernels[p].width; ++i)
        ASSERT_EQ(phaseKernels[p].coefficients[j * phaseKernels[p].width + i], filterCoefficient(p, j, i))
            << "phase " << p << " row " << j << " column " << i;
  // Each kernel's coefficients sum to its divisor, so a constant image is reproduced. For example,
  // the rows of kFilter11 sum to 14, -104 and 604, each twice, for a total of 1028.
  const int sums[4] = {1024, 1024, 1024, 1028};
  for (int p = 0; p < 4; ++p) {
    const PhaseKernel& k = phaseKernels[p];
    EXPECT_EQ(k.width, kPhases[p][0] ? 6 : 7);
    EXPECT_EQ(k.height, kPhases[p][1] ? 6 : 7);
    EXPECT_EQ(k.divisor, sums[p]);
    int sum = 0;
    for (int j = 0; j < k.height; ++j)
      for (int i = 0; i < k.width; ++i) {
        const int c = k.coefficients[j * k.width + i];
        sum += c;
        // The 180-degree check and the left-right check together also imply top-bottom symmetry.
        EXPECT_EQ(c, k.coefficients[(k.height - 1 - j) * k.width + (k.width - 1 - i)]) << "180-degree rotation";
        EXPECT_EQ(c, k.coefficients[j * k.width + (k.width - 1 - i)]) << "left-right mirror";
      }
    EXPECT_EQ(sum, sums[p]);
  }
  // The (1,0) kernel must be the transpose of the (0,1) kernel: row j, column i of the 7x6 table
  // equals row i, column j of the 6x7 one.
  const PhaseKernel& k10 = phaseKernels[1];
  const PhaseKernel& k01 = phaseKernels[2];
  for (int j = 0; j < 7; ++j)
    for (int i = 0; i < 6; ++i) EXPECT_EQ(k10.coefficients[j * 6 + i], k01.coefficients[i * 7 + j]);
}

TYPED_TEST(PhaseImageTest, MatchesTheWindowDefinitionOnRandomImages) {
  using T = TypeParam;
  const double hi = std::is_same_v<T, uint8_t> ? 255 : 32767;
  for (int size : {7, 8, 23, 67}) {
    // The width is size + 5 so that rows and columns differ and a swapped index would show; size 7
    // leaves a single filtered row.
    Image<T> src(size + 5, size);
    fillRandom(src, 17 + size, 0, hi);
    for (const auto& ph : kPhases) {
      Image<T> dst(src.width, src.height);
      // 77 marks pixels the call must leave untouched.
      fill<T>(dst, 77);
      ASSERT_EQ(phaseC1(src, dst, ph[0], ph[1]), 1);
      for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
          // Every phase writes only pixels at least three from each edge, even the 6-wide kernels
          // whose window would fit at x = 2; the border keeps 77.
          const bool inside = x >= 3 && x < src.width - 3 && y >= 3 && y < src.height - 3;
          const T want = inside ? referenceSample(src, x, y, ph[0], ph[1]) : T(77);
          ASSERT_EQ(dst.at(x, y), want) << "phase " << ph[0] << ph[1] << " at " << x << "," << y;
        }
    }
  }
}

TYPED_TEST(PhaseImageTest, ConstantsStayConstantInsideTheRegion) {
  using T = TypeParam;
  // Since each kernel sums to its divisor, a constant v maps back to v. For 8-bit, 255 under phase
  // (1,1) goes through the float path and saturates.
  const std::vector<int> values = std::is_same_v<T, uint8_t> ? std::vector<int>{0, 1, 128, 254, 255}
                                                             : std::vector<int>{0, 1, 16384, 32767};
  for (int iv : values)
    for (const auto& ph : kPhases) {
      const T v = T(iv);
      Image<T> src(20, 16), dst(20, 16);
      fill<T>(src, v);
      fill<T>(dst, 3);
      phaseC1(src, dst, ph[0], ph[1]);
      // x 3..16 and y 3..12 is the filtered interior of a 20x16 image.
      for (int y = 3; y < 13; ++y)
        for (int x = 3; x < 17; ++x) ASSERT_EQ(dst.at(x, y), v) << int(v) << " phase " << ph[0] << ph[1];
    }
}

TEST(PhaseImages, SinglePixelGives180AtItsOwnPosition) {
  Image<uint8_t> src(15, 15), dst(15, 15);
  fill<uint8_t>(src, 0);
  // Sampling at (7,7), only the 724 centre tap of kernel (0,0) meets the lit pixel.
  src.at(7, 7) = 255;
  EXPECT_EQ(makePhaseImage_8uC1(src, dst, 0, 0), 1);
  EXPECT_EQ(dst.at(7, 7), 180);  // 255 * 724 / 1024 = 180.29
}

TEST(PhaseImages, StepEdgeClipsIn8BitAndGoesNegativeIn16Bit) {
  const int c = 8;
  Image<int16_t> s16(20, 12), d16(20, 12);
  Image<uint8_t> s8(20, 12), d8(20, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x) {
      s16.at(x, y) = x <= c ? 0 : 32767;
      s8.at(x, y) = x <= c ? 0 : 255;
    }
  EXPECT_EQ(makePhaseImage_16sC1(s16, d16, 0, 0), 1);
  EXPECT_EQ(makePhaseImage_8uC1(s8, d8, 0, 0), 1);
  // At x = 7 the window covers x 4..10, so only column offsets +2 and +3 see 32767. Their column
  // sums are -31 and 4, giving -27 * 32767 / 1024 = -863.97, which rounds to -864. The 8-bit
  // result clips the negative sum to 0.
  EXPECT_EQ(d16.at(c - 1, 6), -864);
  EXPECT_EQ(d8.at(c - 1, 6), 0);
  // At x = 10 only columns 7 and 8 are dark, with column sums 4 and -31, leaving a weight of 1051
  // out of 1024. Both 32767 and 255 scaled by that weight saturate.
  EXPECT_EQ(d16.at(c + 2, 6), 32767) << "the overshoot saturates";
  EXPECT_EQ(d8.at(c + 2, 6), 255);
}

// A sum of exactly 512 + 1024k rounds to the even neighbour. Pixels are placed
// at the window positions of two chosen coefficients of the kernel.
TEST(PhaseImages, HalfwaySumsRoundToEven) {
  struct Case {
    int px, py;
    int bigDx, bigDy, bigCoef;      // window offset of a large coefficient
    int smallDx, smallDy;           // offset of a coefficient 2
  };
  // (0,0): 122 one row up, 2 three rows up; (1,0): 500 at the sample, 2 three
  // rows up; (0,1): 500 at the sample, 2 three columns left.
  const Case cases[] = {{0, 0, 0, -1, 122, 0, -3}, {1, 0, 0, 0, 500, 0, -3}, {0, 1, 0, 0, 500, -3, 0}};
  for (const Case& cs : cases) {
    const PhaseKernel& k = phaseKernels[cs.px + 2 * cs.py];
    const int x0 = k.width == 7 ? 3 : 2, y0 = k.height == 7 ? 3 : 2;
    // These asserts tie each case's offsets to the intended coefficients, using a window origin of
    // 3 on a 7-wide side and 2 on a 6-wide side.
    ASSERT_EQ(k.coefficients[(cs.bigDy + y0) * k.width + cs.bigDx + x0], cs.bigCoef);
    ASSERT_EQ(k.coefficients[(cs.smallDy + y0) * k.width + cs.smallDx + x0], 2);
    for (int sum : {512, 1536, 2560}) {
      // bigCoef * a + 2 * b = sum with a, b in 0..255
      int a = sum / cs.bigCoef, b = (sum - a * cs.bigCoef) / 2;
      while (b > 255) b = (sum - (--a) * cs.bigCoef) / 2;
      // For coefficient 122 and sum 1536, a = 12 and b = (1536 - 1464) / 2 = 36. For coefficient
      // 500 and sum 2560, a = 5 and b = 30. The while loop lowers a only when b would exceed 255.
      ASSERT_EQ(a * cs.bigCoef + 2 * b, sum);
      for (int sign : {1, -1}) {
        Image<int16_t> s16(15, 15), d16(15, 15);
        Image<uint8_t> s8(15, 15), d8(15, 15);
        fill<int16_t>(s16, 0);
        fill<uint8_t>(s8, 0);
        s16.at(7 + cs.bigDx, 7 + cs.bigDy) = int16_t(sign * a);
        s16.at(7 + cs.smallDx, 7 + cs.smallDy) = int16_t(sign * b);
        // The 8-bit image takes the positive values for both signs, so its check simply runs twice
        // with the same input.
        s8.at(7 + cs.bigDx, 7 + cs.bigDy) = uint8_t(a);
        s8.at(7 + cs.smallDx, 7 + cs.smallDy) = uint8_t(b);
        EXPECT_EQ(makePhaseImage_16sC1(s16, d16, cs.px, cs.py), 1);
        EXPECT_EQ(makePhaseImage_8uC1(s8, d8, cs.px, cs.py), 1);
        const int even = (sum / 1024 + 1) & ~1;  // 0.5 -> 0, 1.5 -> 2, 2.5 -> 2
        EXPECT_EQ(d16.at(7, 7), sign * even) << sum;
        EXPECT_EQ(d8.at(7, 7), even) << sum;
      }
    }
  }
}

// Phase (1,1) divides by 1028: 8-bit through the single-precision reciprocal,
// 16-bit in double precision, both with ties to even and saturation.
TEST(PhaseImages, Phase11DividesBy1028) {
  // v = 1 gives 1356 / 1028 = 1.32, which rounds to 1; v = 255 gives 336.4, which clips to 255.
  for (int v : {1, 2, 3, 100, 255}) {
    Image<uint8_t> s8(14, 14), d8(14, 14);
    Image<int16_t> s16(14, 14), d16(14, 14);
    fill<uint8_t>(s8, 0);
    fill<int16_t>(s16, 0);
    // The four 339 taps of the output at (6, 6) are (6..7, 6..7).
    for (int y : {6, 7})
      for (int x : {6, 7}) {
        s8.at(x, y) = uint8_t(v);
        // The 16-bit image uses negative values so the low saturation end is reached; -v * 100
        // still fits int16 for v up to 255.
        s16.at(x, y) = int16_t(-v * 100);
      }
    EXPECT_EQ(makePhaseImage_8uC1(s8, d8, 1, 1), 1);
    EXPECT_EQ(makePhaseImage_16sC1(s16, d16, 1, 1), 1);
    // Only the four centre taps of the output at (6, 6) see a lit pixel.
    const float p8 = float(4 * 339 * v) * (1.0f / 1028.0f);
    EXPECT_EQ(d8.at(6, 6), p8 >= 255.0f ? 255 : int(std::nearbyint(p8)));
    // v = 255 gives -33636.6, saturated.
    EXPECT_EQ(d16.at(6, 6), std::max(-32768, int(std::nearbyint(-4.0 * 339 * 100 * v / 1028.0))));
  }
  // Exact halves of 1028 (sums 514, 1542, 2570) go to the even neighbour, on
  // both signs: taps 5, 5 and 2 of the kernel's first row.
  const struct { int a, b, c, sum; } halves[] = {{100, 0, 7, 514}, {255, 53, 1, 1542}, {255, 255, 10, 2570}};
  for (const auto& h : halves) {
    ASSERT_EQ(5 * h.a + 5 * h.b + 2 * h.c, h.sum);
    Image<uint8_t> s8(14, 14), d8(14, 14);
    Image<int16_t> s16(14, 14), d16(14, 14);
    fill<uint8_t>(s8, 0);
    fill<int16_t>(s16, 0);
    // Row 4 is window row 0 of output (6,6), and x 6, 7 and 5 fall on its taps 5, 5 and 2. For
    // example, 5 * 255 + 5 * 53 + 2 * 1 = 1542, which is 1.5 * 1028.
    s8.at(6, 4) = uint8_t(h.a), s8.at(7, 4) = uint8_t(h.b), s8.at(5, 4) = uint8_t(h.c);
    s16.at(6, 4) = int16_t(-h.a), s16.at(7, 4) = int16_t(-h.b), s16.at(5, 4) = int16_t(-h.c);
    EXPECT_EQ(makePhaseImage_8uC1(s8, d8, 1, 1), 1);
    EXPECT_EQ(makePhaseImage_16sC1(s16, d16, 1, 1), 1);
    // The sums 514, 1542 and 2570 are 0.5, 1.5 and 2.5 times 1028, so the expected results are 0,
    // 2 and 2.
    const int even = (h.sum / 1028 + 1) & ~1;
    EXPECT_EQ(d8.at(6, 6), even) << h.sum;
    EXPECT_EQ(d16.at(6, 6), -even) << h.sum;
  }
  // A constant of 255 stays 255 (the product is 255 or a hair above).
  Image<uint8_t> s(12, 12), d(12, 12);
  fill<uint8_t>(s, 255);
  EXPECT_EQ(makePhaseImage_8uC1(s, d, 1, 1), 1);
  EXPECT_EQ(d.at(5, 5), 255);
}

TYPED_TEST(PhaseImageTest, RejectedPhasesAndTinyImagesWriteNothing) {
  using T = TypeParam;
  Image<T> src(16, 16), dst(16, 16);
  fillRandom(src, 5, 0, 200);
  fill<T>(dst, 9);
  // A phase outside 0..1 on either axis returns 0 and leaves the destination untouched.
  const int bad[][2] = {{2, 0}, {0, -1}, {-1, 1}, {1, 2}};
  for (const auto& b : bad) EXPECT_EQ(phaseC1(src, dst, b[0], b[1]), 0);
  for (T v : samples(dst)) ASSERT_EQ(v, T(9));

  Image<T> tiny(6, 6), tinyDst(6, 6);
  fillRandom(tiny, 3, 0, 200);
  fill<T>(tinyDst, 9);
  // A 6x6 image has no pixel three away from every edge, so each call returns 1 and writes
  // nothing.
  for (const auto& ph : kPhases) EXPECT_EQ(phaseC1(tiny, tinyDst, ph[0], ph[1]), 1);
  for (T v : samples(tinyDst)) ASSERT_EQ(v, T(9));

  // A destination smaller than the source is refused rather than overrun.
  Image<T> small(15, 16);
  fill<T>(small, 9);
  EXPECT_EQ(phaseC1(src, small, 0, 0), 0);
  for (T v : samples(small)) ASSERT_EQ(v, T(9));
}

template <class T>
void expectPlanarMatchesPlanes(uint32_t seed) {
  const double hi = std::is_same_v<T, uint8_t> ? 255 : 32767;
  PlanarImage<T> src(31, 19), dst(31, 19);
  Image<T> plane(31, 19), out(31, 19);
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < 19; ++y)
      for (int x = 0; x < 31; ++x) {
        // step is in bytes, hence the division by sizeof(T) to index elements; the values follow a
        // fixed pattern reduced modulo hi.
        src.plane(k)[y * src.step / int(sizeof(T)) + x] = T((seed * 7919u + k * 131u + y * 31u + x * x) % uint32_t(hi));
        // Planar destinations start at 5, as does the single-plane output, so border pixels must
        // match as well.
        dst.plane(k)[y * dst.step / int(sizeof(T)) + x] = T(5);
      }
  for (const auto& ph : kPhases) {
    int r;
    if constexpr (std::is_same_v<T, uint8_t>)
      r = makePhaseImage_8u(src, dst, ph[0], ph[1]);
    else
      r = makePhaseImage_16s(src, dst, ph[0], ph[1]);
    ASSERT_EQ(r, 1);
    for (int k = 0; k < 3; ++k) {
      // Each source plane is copied row by row into a plain image, so the single-plane call sees
      // exactly the same samples.
      for (int y = 0; y < 19; ++y) std::memcpy(plane.rowPtr(y), src.plane(k) + y * src.step / int(sizeof(T)), 31 * sizeof(T));
      fill<T>(out, 5);
      phaseC1(plane, out, ph[0], ph[1]);
      for (int y = 0; y < 19; ++y)
        ASSERT_EQ(0, std::memcmp(out.rowPtr(y), dst.plane(k) + y * dst.step / int(sizeof(T)), 31 * sizeof(T)))
            << "plane " << k << " row " << y;
    }
  }
}

TEST(PhaseImages, PlanarMembersFilterEveryPlaneAlike) {
  expectPlanarMatchesPlanes<uint8_t>(1);
  expectPlanarMatchesPlanes<int16_t>(2);
}

// The kernels keep no state: tiles computed on several threads at once give the
// single-thread result bit for bit.
TEST(PhaseImages, ParallelTilesMatchSerial) {
  // Tile widths 64..79 with phase (t % 2, (t / 2) % 2) cover each of the four phases four times at
  // differing sizes.
  constexpr int kTiles = 16;
  std::vector<Image<uint8_t>> src(kTiles), serial(kTiles), parallel(kTiles);
  std::vector<Image<int16_t>> src16(kTiles), serial16(kTiles), parallel16(kTiles);
  for (int t = 0; t < kTiles; ++t) {
    src[t].allocate(64 + t, 48);
    fillRandom(src[t], 100 + t, 0, 255);
    src16[t].allocate(64 + t, 48);
    fillRandom(src16[t], 200 + t, 0, 32767);
    for (auto* img : {&serial[t], &parallel[t]}) {
      img->allocate(64 + t, 48);
      fill<uint8_t>(*img, 0);
    }
    for (auto* img : {&serial16[t], &parallel16[t]}) {
      img->allocate(64 + t, 48);
      fill<int16_t>(*img, 0);
    }
  }
  for (int t = 0; t < kTiles; ++t) {
    EXPECT_EQ(makePhaseImage_8uC1(src[t], serial[t], t % 2, (t / 2) % 2), 1);
    EXPECT_EQ(makePhaseImage_16sC1(src16[t], serial16[t], t % 2, (t / 2) % 2), 1);
  }
  // Each tile reads its own source and writes its own destination, so any mismatch with the serial
  // run comes from the filter calls themselves.
  parallelFor(
      kTiles,
      [&](int t) {
        EXPECT_EQ(makePhaseImage_8uC1(src[t], parallel[t], t % 2, (t / 2) % 2), 1);
        EXPECT_EQ(makePhaseImage_16sC1(src16[t], parallel16[t], t % 2, (t / 2) % 2), 1);
      },
      4);
  for (int t = 0; t < kTiles; ++t) {
    EXPECT_EQ(samples(serial[t]), samples(parallel[t]));
    EXPECT_EQ(samples(serial16[t]), samples(parallel16[t]));
  }
}

// ---- bilinear family

TYPED_TEST(PhaseImageTest, BilinearAveragesWithTiesToEven) {
  using T = TypeParam;
  Image<T> src(9, 7);
  // The 16-bit sources include negatives down to -300, so the arithmetic shift inside the average
  // is exercised.
  fillRandom(src, 11, std::is_same_v<T, uint8_t> ? 0 : -300, 255);
  auto avg = [](int a, int b) {
    const int s = a + b;
    return (s + ((s >> 1) & 1)) >> 1;  // floor of s/2 plus its parity: ties to even
  };
  // s = 3 gives (3 + 1) >> 1 = 2 and s = 5 gives 5 >> 1 = 2. For s = -5, -5 >> 1 is -3, which is
  // odd, so the result is (-5 + 1) >> 1 = -2.
  EXPECT_EQ(avg(1, 2), 2);
  EXPECT_EQ(avg(2, 3), 2);
  EXPECT_EQ(avg(-1, -2), -2);
  EXPECT_EQ(avg(-2, -3), -2);
  for (const auto& ph : kPhases) {
    // Phase (0,0) is a plain copy and is tested separately below.
    if (ph[0] == 0 && ph[1] == 0) continue;
    Image<T> dst(9, 7);
    fill<T>(dst, 42);
    int r;
    if constexpr (std::is_same_v<T, uint8_t>)
      r = makePhaseImageBilinear_8uC1(src, dst, ph[0], ph[1]);
    else
      r = makePhaseImageBilinear_16sC1(src, dst, ph[0], ph[1]);
    ASSERT_EQ(r, 1);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x) {
        int want = 42;
        // The last column and last row keep 42 for every phase, even (1,0), which needs no next
        // row. Phase (1,1) averages the two rounded horizontal averages, not the four pixels at
        // once.
        if (x < 8 && y < 6) {
          const int a = src.at(x, y), b = src.at(x + 1, y), c = src.at(x, y + 1), d = src.at(x + 1, y + 1);
          want = ph[1] == 0 ? avg(a, b) : (ph[0] == 0 ? avg(a, c) : avg(avg(a, b), avg(c, d)));
        }
        ASSERT_EQ(dst.at(x, y), want) << ph[0] << ph[1] << " " << x << "," << y;
      }
  }
}

TEST(PhaseImages, BilinearPhase00CopiesAndReallocates) {
  PlanarImage<int16_t> src(10, 6), dst(3, 3);
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 10; ++x) src.plane(k)[y * src.step / 2 + x] = int16_t(k * 1000 - x * y);
  // Phase (0,0) resizes the 3x3 destination to the source's 10x6 and copies all three planes.
  EXPECT_EQ(makePhaseImageBilinear_16s(src, dst, 0, 0), 1);
  ASSERT_EQ(dst.width, 10);
  ASSERT_EQ(dst.height, 6);
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 10; ++x)
        ASSERT_EQ(dst.plane(k)[y * dst.step / 2 + x], src.plane(k)[y * src.step / 2 + x]);
  // Out-of-range phases return 0 for both sample types.
  EXPECT_EQ(makePhaseImageBilinear_16s(src, dst, 0, 2), 0);
  PlanarImage<uint8_t> s8(5, 5), d8(5, 5);
  EXPECT_EQ(makePhaseImageBilinear_8u(s8, d8, 3, 0), 0);
}

}  // namespace
