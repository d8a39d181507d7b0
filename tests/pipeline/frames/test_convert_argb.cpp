// convertARGB: direct and resized writes, the interpolation rule, what stays
// untouched, the 16-bit bounds, the grain; CFrameP::addNoise.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "image/frames/frame_conversions.h"
#include "pipeline/frames/FrameP_tsp.h"
#include "support/test_images.h"
#include "vpp/resize.h"

namespace {

// Fill value of 8-bit output buffers; a sample still holding it after a call counts as not
// written.
constexpr uint8_t kSentinel8 = 0xA5;

// Largest sample of the type: 255 for uint8_t and 32767 otherwise; the grain test uses it to skip
// samples near the upper bound.
template <class T>
constexpr int kMaxSample = sizeof(T) == 1 ? 255 : 32767;
// Negative, so it lies outside the 0..32767 range the 16-bit tests require of every written
// sample, and a written sample cannot be mistaken for it.
constexpr short kSentinel16 = -12345;

// An output buffer with spare pixels after dstWidth, filled with a sentinel.
template <class T>
struct Output {
  int w, h, rowBytes;
  std::vector<T> buf;
  // Each row holds w + spare pixels of four samples, so rowBytes is sizeof(T) * 4 * (w + spare);
  // for uint8_t, w = 21 and spare = 3 give 96 bytes, and for short 192.
  Output(int w_, int h_, int spare = 3)
      : w(w_), h(h_), rowBytes(int(sizeof(T)) * 4 * (w_ + spare)), buf(size_t(4) * (w_ + spare) * h_, sentinel()) {}
  static T sentinel() {
    if constexpr (std::is_same_v<T, uint8_t>)
      return kSentinel8;
    else
      return kSentinel16;
  }
  // rowBytes is always a multiple of sizeof(T), so dividing it gives the row's offset in samples.
  T* row(int y) { return buf.data() + size_t(y) * rowBytes / sizeof(T); }
  // Sample c = 0 is alpha and 1..3 hold the three planes, as expectPlanesWritten checks.
  T sample(int x, int y, int c) { return row(y)[4 * x + c]; }
  // Alpha of every pixel and every sample past w untouched.
  bool outsideUntouched() {
    for (int y = 0; y < h; ++y)
      for (int i = 0; i < rowBytes / int(sizeof(T)); ++i)
        if ((i >= 4 * w || i % 4 == 0) && row(y)[i] != sentinel()) return false;
    return true;
  }
  // Checks every sample, including the w written pixels, for calls that must write nothing at all.
  bool allUntouched() { return std::all_of(buf.begin(), buf.end(), [](T v) { return v == sentinel(); }); }
};

template <class T>
void fillFrame(CFrameP<T>& f, uint32_t seed, double lo, double hi) {
  // Planes get seeds seed, seed + 1 and seed + 2, so the three planes differ.
  for (int k = 0; k < 3; ++k) vptest::fillRandom(f.planes[k], seed + uint32_t(k), lo, hi);
}

// Without colour conversion, samples 1..3 are the (resized) planes.
template <class T>
void expectPlanesWritten(Output<T>& out, const Image<T>* planes) {
  // ASSERT_EQ in a void helper returns only from the helper on failure; the calling test
  // continues.
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x)
      for (int k = 0; k < 3; ++k) ASSERT_EQ(out.sample(x, y, k + 1), planes[k].at(x, y)) << x << "," << y << " k " << k;
}

TEST(ConvertARGB, SameSizeWritesThePlanesDirectly) {
  CFrameP<uint8_t> f(21, 9);
  fillFrame(f, 3, 0, 255);
  Output<uint8_t> raw(21, 9), rgb(21, 9), expected(21, 9);
  // Arguments after the buffer: row bytes, output width and height, colour conversion, grain
  // amount.
  ASSERT_EQ(convertARGB(f, raw.buf.data(), raw.rowBytes, 21, 9, false, 0), 0);
  expectPlanesWritten(raw, f.planes);
  EXPECT_TRUE(raw.outsideUntouched());
  ASSERT_EQ(convertARGB(f, rgb.buf.data(), rgb.rowBytes, 21, 9, true, 0), 0);
  PlanarImage<uint8_t> tmp(21, 9);
  // With colour conversion on, the output must match planesToARGB_8u over the whole frame byte for
  // byte, alpha and spare samples included; that call reports success as 1.
  ASSERT_EQ(planesToARGB_8u(&f.planes[0], &f.planes[1], &f.planes[2], 0, 0, expected.buf.data(), expected.rowBytes, 21,
                            9, 0, 0, 21, 9, 1, &tmp),
            1);
  EXPECT_EQ(rgb.buf, expected.buf);
}

// Factors on each axis -> interpolation; compared with the per-pixel
// references of the resize, plane by plane.
TEST(ConvertARGB, SuperSamplingOnlyWhenBothFactorsAreBelow049) {
  struct Case { int sw, sh, dw, dh; bool superSample; };
  // Factor is output over input size per axis: 47/100 = 0.47 on both axes gives super-sampling, as
  // does 0.48; 49/100 = 0.49 is not below the threshold, and 64x48 to 64x20 shrinks only one axis,
  // so both use Lanczos, as do the upscales.
  const Case cases[] = {{100, 100, 47, 47, true},   {100, 100, 49, 30, false}, {100, 100, 30, 49, false},
                        {100, 100, 48, 48, true},   {40, 30, 61, 45, false},   {40, 30, 160, 120, false},
                        {64, 48, 64, 20, false}};
  for (const Case& c : cases) {
    CFrameP<uint8_t> f(c.sw, c.sh);
    // Seeding from dw gives each case its own planes.
    fillFrame(f, uint32_t(c.dw), 0, 255);
    Output<uint8_t> out(c.dw, c.dh);
    ASSERT_EQ(convertARGB(f, out.buf.data(), out.rowBytes, c.dw, c.dh, false, 0), 0);
    Image<uint8_t> expected[3];
    // The same scale factors go to the reference resizes as the ratios convertARGB derives from
    // the sizes.
    const double xf = double(c.dw) / c.sw, yf = double(c.dh) / c.sh;
    for (int k = 0; k < 3; ++k) {
      expected[k].allocate(c.dw, c.dh);
      const Image<uint8_t>& p = f.planes[k];
      ASSERT_EQ(c.superSample ? vpp::resizeSuperSampleRef<uint8_t>(p.data, p.step, {c.sw, c.sh}, expected[k].data,
                                                                   expected[k].step, {c.dw, c.dh}, xf, yf)
                              : vpp::resizeLanczos3Ref<uint8_t>(p.data, p.step, {c.sw, c.sh}, expected[k].data,
                                                                expected[k].step, {c.dw, c.dh}, xf, yf),
                vpp::kOk);
    }
    expectPlanesWritten(out, expected);
    EXPECT_TRUE(out.outsideUntouched()) << c.dw << "x" << c.dh;
  }
}

// 16-bit: a resized frame has its planes bounded below at 0 in place and its
// output within 0..32767; a frame of the output's size keeps its planes, and
// the conversion's negative results become 0.
TEST(ConvertARGB, SixteenBitBounds) {
  CFrameP<short> f(30, 20);
  fillFrame(f, 11, -3000, 32767);
  Output<short> big(45, 30);
  // Planes reach down to -3000; after an upscale with colour conversion the planes themselves must
  // be non-negative, so the lower bound is applied to the source in place.
  ASSERT_EQ(convertARGB(f, big.buf.data(), big.rowBytes, 45, 30, true, 0), 0);
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x) ASSERT_GE(f.planes[k].at(x, y), 0);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 45; ++x)
      for (int c = 1; c < 4; ++c) ASSERT_TRUE(big.sample(x, y, c) >= 0 && big.sample(x, y, c) <= 32767);
  EXPECT_TRUE(big.outsideUntouched());

  CFrameP<short> same(30, 20);
  fillFrame(same, 12, -3000, 32767);
  // A same-size conversion must leave the planes as they were, negative samples included.
  const auto kept = vptest::samples(same.planes[0]);
  Output<short> out(30, 20);
  ASSERT_EQ(convertARGB(same, out.buf.data(), out.rowBytes, 30, 20, true, 0), 0);
  EXPECT_EQ(vptest::samples(same.planes[0]), kept);
  int zeros = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x)
      for (int c = 1; c < 4; ++c) {
        ASSERT_TRUE(out.sample(x, y, c) >= 0 && out.sample(x, y, c) <= 32767);
        zeros += out.sample(x, y, c) == 0;
      }
  // At least one zero is required so that the clamp of negative conversion results is actually
  // exercised.
  EXPECT_GT(zeros, 0) << "the fixture reaches below 0 after conversion";
  EXPECT_TRUE(out.outsideUntouched());

  // Bright blocks beside dark ones, some below 0: the Lanczos resize
  // overshoots past 32767 at their edges. Each written sample is the resize
  // of the plane bounded below at 0, capped at 32767.
  CFrameP<short> edges(64, 48);
  Image<uint16_t> bounded[3];
  for (int k = 0; k < 3; ++k) {
    bounded[k].allocate(64, 48);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        // Planes alternate in 8x6 blocks, shifted by k per plane: bright blocks are 32767 and dark
        // ones 0, or -500 where (x + y) % 3 == 0; at x = 0, y = 0, k = 0 the sample is -500.
        const short v = (x / 8 + y / 6 + k) % 2 != 0 ? short(32767) : short((x + y) % 3 == 0 ? -500 : 0);
        edges.planes[k].at(x, y) = v;
        // The reference works on uint16_t, so the bounded plane can overshoot past 32767 in the
        // resize without wrapping.
        bounded[k].at(x, y) = uint16_t(std::max<short>(v, 0));
      }
  }
  Output<short> wide(128, 96);
  // Without colour conversion the written samples are the resized planes, at factor 2.0 on each
  // axis.
  ASSERT_EQ(convertARGB(edges, wide.buf.data(), wide.rowBytes, 128, 96, false, 0), 0);
  int capped = 0;
  for (int k = 0; k < 3; ++k) {
    Image<uint16_t> resized(128, 96);
    ASSERT_EQ(vpp::resizeLanczos3Ref<uint16_t>(bounded[k].data, bounded[k].step, {64, 48}, resized.data, resized.step,
                                               {128, 96}, 2.0, 2.0),
              vpp::kOk);
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 128; ++x) {
        const int v = resized.at(x, y);
        capped += v > 32767;
        ASSERT_EQ(wide.sample(x, y, k + 1), std::min(v, 32767)) << x << "," << y << " k " << k;
      }
  }
  EXPECT_GT(capped, 0) << "the fixture overshoots past 32767";
  EXPECT_TRUE(wide.outsideUntouched());
}

// Grain is fixed by the frame's time: the same with 1 and N threads and on
// every call; another time gives another grain; alpha and the spare samples
// stay untouched.
template <class T>
void expectGrainFixedByTime(int grain, double lo, double hi) {
  CFrameP<T> f(40, 30);
  fillFrame(f, 21, lo, hi);
  f.time = 1234;
  // Renders the 40x30 frame to 60x45 with the given thread count, time and grain, restores the
  // thread count, and returns the whole buffer including alpha and spare samples.
  auto render = [&](int threads, int32_t time, int g) {
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    f.time = time;
    Output<T> out(60, 45);
    EXPECT_EQ(convertARGB(f, out.buf.data(), out.rowBytes, 60, 45, true, g), 0);
    omp_set_num_threads(saved);
    EXPECT_TRUE(out.outsideUntouched());
    return out.buf;
  };
  const auto one = render(1, 1234, grain), many = render(4, 1234, grain), again = render(4, 1234, grain);
  // clean uses grain 0 at the same time, isolating the grain as the difference from one.
  const auto other = render(4, 1235, grain), clean = render(4, 1234, 0);
  EXPECT_EQ(one, many);
  EXPECT_EQ(one, again);
  EXPECT_NE(one, other);
  EXPECT_NE(one, clean);
  EXPECT_EQ(clean, render(1, 1235, 0)) << "without grain the time does not matter";

  // The grain reaches every row and column of the output, with mean 0 and
  // the asked deviation where the clean sample is far from both bounds.
  const int w = 60, h = 45, rowSamples = 4 * (w + 3), margin = 4 * grain;
  std::vector<int> rowsHit(h), columnsHit(w);
  double sum = 0, sumSquares = 0;
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 1; c < 4; ++c) {
        const size_t i = size_t(y) * rowSamples + 4 * x + c;
        const int d = int(one[i]) - int(clean[i]);
        // Rows and columns are counted before the margin skip, so samples near the bounds still
        // count as hit.
        rowsHit[size_t(y)] += d != 0;
        columnsHit[size_t(x)] += d != 0;
        if (clean[i] < margin || clean[i] > kMaxSample<T> - margin) continue;
        sum += d;
        sumSquares += double(d) * d;
        ++n;
      }
  for (int y = 0; y < h; ++y) EXPECT_GT(rowsHit[size_t(y)], 0) << "row " << y;
  for (int x = 0; x < w; ++x) EXPECT_GT(columnsHit[size_t(x)], 0) << "column " << x;
  ASSERT_GT(n, 1000) << "the fixture keeps most samples inside the bounds";
  // Deviation is the population form, the square root of the mean square minus the squared mean.
  const double mean = sum / n, deviation = std::sqrt(sumSquares / n - mean * mean);
  EXPECT_LT(std::abs(mean), 0.1 * grain);
  EXPECT_NEAR(deviation, grain, 0.1 * grain);
}

TEST(ConvertARGB, GrainFixedByTime8u) { expectGrainFixedByTime<uint8_t>(6, 16, 235); }
TEST(ConvertARGB, GrainFixedByTime16s) { expectGrainFixedByTime<short>(6 << 7, 2000, 30000); }

// Empty frames, zero or negative output sizes and a null buffer all return 0 without writing;
// short rows and too few planes give ERR_BAD_PLANE, also without writing.
TEST(ConvertARGB, NothingToWriteOrNothingToWriteFrom) {
  CFrameP<uint8_t> f(8, 8), empty(0, 0);
  fillFrame(f, 1, 0, 255);
  Output<uint8_t> out(8, 8);
  EXPECT_EQ(convertARGB(empty, out.buf.data(), out.rowBytes, 8, 8, true, 5), 0);
  EXPECT_EQ(convertARGB(f, out.buf.data(), out.rowBytes, 0, 8, true, 5), 0);
  EXPECT_EQ(convertARGB(f, out.buf.data(), out.rowBytes, 8, -2, true, 5), 0);
  EXPECT_EQ(convertARGB(f, nullptr, out.rowBytes, 8, 8, true, 5), 0);
  EXPECT_TRUE(out.allUntouched());
  // Eight 8-bit pixels need 32 bytes per row; 31 is one short.
  EXPECT_EQ(convertARGB(f, out.buf.data(), 4 * 8 - 1, 8, 8, true, 5), ERR_BAD_PLANE) << "rows too short";
  f.planeCount = 2;
  EXPECT_EQ(convertARGB(f, out.buf.data(), out.rowBytes, 8, 8, true, 0), ERR_BAD_PLANE);
  EXPECT_TRUE(out.allUntouched());
}

TEST(ConvertARGB, AddNoiseTouchesOnePlaneSeededByTime) {
  CFrameP<short> a(16, 16), b(16, 16), later(16, 16);
  fillFrame(a, 2, 1000, 20000);
  fillFrame(b, 2, 1000, 20000);
  fillFrame(later, 2, 1000, 20000);
  a.time = b.time = 99;
  later.time = 100;
  const auto y = vptest::samples(a.planes[0]), cb = vptest::samples(a.planes[1]);
  // Plane indices 3 and -1 are rejected, and the rejected calls leave plane 1 unchanged.
  EXPECT_EQ(a.addNoise(3, 100), ERR_BAD_PLANE);
  EXPECT_EQ(a.addNoise(-1, 100), ERR_BAD_PLANE);
  EXPECT_EQ(vptest::samples(a.planes[1]), cb);
  ASSERT_EQ(a.addNoise(1, 100), 0);
  ASSERT_EQ(b.addNoise(1, 100), 0);
  EXPECT_EQ(vptest::samples(a.planes[0]), y);
  EXPECT_NE(vptest::samples(a.planes[1]), cb);
  // Frames with equal samples and equal time receive identical noise.
  EXPECT_EQ(vptest::samples(a.planes[1]), vptest::samples(b.planes[1]));
  ASSERT_EQ(later.addNoise(1, 100), 0);
  EXPECT_NE(vptest::samples(later.planes[1]), vptest::samples(a.planes[1])) << "another time, another noise";
  CFrameP<uint8_t> top(8, 8);
  // Plane 2 is filled with 254 and then noised by 200; more than 16 of its 64 samples must end at
  // exactly 255, showing that upward pushes saturate.
  for (int y0 = 0; y0 < 8; ++y0) std::fill(top.planes[2].rowPtr(y0), top.planes[2].rowPtr(y0) + 8, uint8_t(254));
  ASSERT_EQ(top.addNoise(2, 200), 0);
  int saturated = 0;
  for (int y0 = 0; y0 < 8; ++y0)
    for (int x = 0; x < 8; ++x) saturated += top.planes[2].at(x, y0) == 255;
  EXPECT_GT(saturated, 16) << "samples pushed above 255 saturate instead of wrapping";
}

}  // namespace
