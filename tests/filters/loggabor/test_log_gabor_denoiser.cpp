// The log-Gabor denoiser: response bank, block geometry, noise levels, state
// copies, refusals and the shrinkage of band-limited detail.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "filters/loggabor/complex_arrays.h"
#include "filters/loggabor/log_gabor_denoiser.h"
#include "vpp/fft.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

Image<uint8_t> randomPicture(int w, int h, uint32_t seed) {
  Image<uint8_t> p(w, h);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.rowPtr(y)[x] = uint8_t(rng() % 256);
  return p;
}

Image<uint8_t> flatPicture(int w, int h, uint8_t v) {
  Image<uint8_t> p(w, h);
  for (int y = 0; y < h; ++y) std::fill(p.rowPtr(y), p.rowPtr(y) + w, v);
  return p;
}

TEST(LogGaborDenoiser, OrientationCountsAreClamped) {
  struct Case {
    int given, kept;
  };
  for (Case c : {Case{-3, 4}, Case{0, 4}, Case{4, 4}, Case{7, 7}, Case{12, 12}, Case{13, 12}}) {
    LogGaborDenoiser d(c.given);
    EXPECT_EQ(d.orientationCount, c.kept);
    EXPECT_EQ(d.responses.size(), size_t(4 * c.kept));
  }
}

TEST(LogGaborDenoiser, ResponsesPeakAtTheirWavelengths) {
  LogGaborDenoiser d(6);
  const int n = d.orientationCount;
  // Wavelengths 2, 5.5, 15.125, 41.59375: along orientation 0 (the row of
  // zero vertical frequency) the peak sits at 128 / wavelength samples, the
  // finest one at the last column before Nyquist.
  const int peak[4] = {63, 23, 8, 3};
  const double wavelength[4] = {2.0, 5.5, 15.125, 41.59375};
  for (int s = 0; s < 4; ++s) {
    EXPECT_DOUBLE_EQ(d.minWavelength * std::pow(d.waveScale, s), wavelength[s]);
    for (int o = 0; o < n; ++o) EXPECT_EQ(d.responses[s * n + o].rowPtr(0)[0], 0.0f) << s << " " << o;
    const float* row0 = d.responses[s * n].rowPtr(0);
    int best = 1;
    for (int j = 1; j < 64; ++j)
      if (row0[j] > row0[best]) best = j;
    EXPECT_EQ(best, peak[s]) << s;
    // Orientation 0 has no response straight across (theta = pi/2).
    EXPECT_LT(d.responses[s * n].rowPtr(peak[s])[0], row0[peak[s]] * 1e-3f);
  }
  // Off the axes every response is the formula's value: sample (row 5,
  // column 7) lies at block row 5 + H/2, column 7 + W/2.
  const int W = d.blockWidth, H = d.blockHeight;
  const double x = 2.0 * (7 + W / 2) / W - 1.0, y = 2.0 * (5 + H / 2) / H - 1.0;
  const double theta = std::atan2(-y, x), sigma = kPi / n / d.angularSpreadRatio;
  for (int s = 0; s < 4; ++s)
    for (int o = 0; o < n; ++o) {
      const double a = o * kPi / n;
      const double dtheta = std::fabs(std::atan2(std::sin(theta) * std::cos(a) - std::cos(theta) * std::sin(a),
                                                 std::cos(theta) * std::cos(a) + std::sin(theta) * std::sin(a)));
      const double lr = std::log(std::sqrt(x * x + y * y) * wavelength[s] / 2.0);
      const double radial = std::exp(-(lr * lr) / (2 * std::pow(std::log(d.bandwidthRatio), 2)));
      const float want = float(d.responseGain * radial * std::exp(-(dtheta * dtheta) / (2 * sigma * sigma)));
      EXPECT_EQ(d.responses[s * n + o].rowPtr(5)[7], want) << s << " " << o;
    }
  EXPECT_EQ(d.residual23.rowPtr(0)[0], 0.0f);
  EXPECT_EQ(d.residual3.rowPtr(5)[7], [&] {
    float sum = 0;
    for (int o = 0; o < n; ++o) sum += d.responses[3 * n + o].rowPtr(5)[7];
    return sum;
  }());
}

TEST(LogGaborDenoiser, TaperTable) {
  Image<float> img(128, 128);
  for (int y = 0; y < 128; ++y) std::fill(img.rowPtr(y), img.rowPtr(y) + 128, 1.0f);
  taperOutside_32f(img.data, img.step, {128, 128}, {16, 16, 96, 96}, 16);
  const float table[16] = {0.9961f, 0.9844f, 0.9648f, 0.9375f, 0.9023f, 0.8594f, 0.8086f, 0.75f,
                           0.6836f, 0.6094f, 0.5273f, 0.4375f, 0.3398f, 0.2344f, 0.1211f, 0.0f};
  for (int d = 1; d <= 16; ++d) {
    EXPECT_EQ(img.rowPtr(16 - d)[64], table[d - 1]) << d;
    EXPECT_EQ(img.rowPtr(111 + d)[64], table[d - 1]) << d;
    EXPECT_EQ(img.rowPtr(64)[16 - d], table[d - 1]) << d;
    EXPECT_EQ(img.rowPtr(64)[111 + d], table[d - 1]) << d;
  }
  EXPECT_EQ(img.rowPtr(15)[15], 0.9961f * 0.9961f);
  EXPECT_EQ(img.rowPtr(64)[64], 1.0f);
  EXPECT_EQ(img.rowPtr(16)[16], 1.0f);
  EXPECT_EQ(img.rowPtr(111)[111], 1.0f);
  // Beyond n samples the factor is 0.
  Image<float> small(40, 1);
  std::fill(small.rowPtr(0), small.rowPtr(0) + 40, 2.0f);
  taperOutside_32f(small.data, small.step, {40, 1}, {20, 0, 1, 1}, 4);
  EXPECT_EQ(small.rowPtr(0)[19], 2.0f * (1.0f - 1.0f / 16.0f));
  EXPECT_EQ(small.rowPtr(0)[15], 0.0f);
  EXPECT_EQ(small.rowPtr(0)[24], 0.0f);
}

TEST(LogGaborDenoiser, ComplexArrayRoutines) {
  Image<Complex32f> z(3, 2);
  Image<float> a(3, 2), re(3, 2), im(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      z.rowPtr(y)[x] = Complex32f(float(x + 1), float(-y - 2));
      a.rowPtr(y)[x] = float(y * 3 + x);
    }
  realPart_32fc(z.data, z.step, re.data, re.step, {3, 2});
  imagPart_32fc(z.data, z.step, im.data, im.step, {3, 2});
  mulComplexByReal_32fc(a.data, a.step, z.data, z.step, {3, 2});
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(re.rowPtr(y)[x], float(x + 1));
      EXPECT_EQ(im.rowPtr(y)[x], float(-y - 2));
      EXPECT_EQ(z.rowPtr(y)[x], Complex32f(a.rowPtr(y)[x] * (x + 1), a.rowPtr(y)[x] * (-y - 2)));
    }
  // Complex taper: factor max(0, 1 - d slope) by rows, then columns.
  Image<Complex32f> t(7, 1);
  std::fill(t.rowPtr(0), t.rowPtr(0) + 7, Complex32f(2, -4));
  taperOutside_32fc(t.data, t.step, {7, 1}, {3, 0, 1, 1}, 0.4f);
  const float f[7] = {0.0f, 1.0f - 2 * 0.4f, 1.0f - 0.4f, 1.0f, 1.0f - 0.4f, 1.0f - 2 * 0.4f, 0.0f};
  for (int x = 0; x < 7; ++x) EXPECT_EQ(t.rowPtr(0)[x], Complex32f(2 * f[x], -4 * f[x])) << x;
}

TEST(LogGaborDenoiser, HistogramBinsTruncateAndSaturate) {
  Image<float> img(5, 1);
  const float v[5] = {-3.0f, 0.9f, 1.99f, 100.0f, std::nanf("")};
  std::copy(v, v + 5, img.rowPtr(0));
  uint32_t hist[256] = {};
  Image<uint8_t> bins(5, 1);
  accumulateHistogram_32f(img.data, img.step, {5, 1}, 4.0f, hist, bins.data, bins.step);
  const uint8_t want[5] = {0, 3, 7, 255, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(bins.rowPtr(0)[i], want[i]) << i;
  EXPECT_EQ(hist[0], 2u);
  EXPECT_EQ(hist[3], 1u);
  EXPECT_EQ(hist[255], 1u);
  EXPECT_EQ(img.rowPtr(0)[1], 3.6f);
}

TEST(LogGaborDenoiser, AnalysisSamplesEveryOtherBlockPastFour) {
  struct Case {
    int w, h, blocks;
  };
  // 640 x 480: 5 x 3 blocks of 128, columns 0, 2, 4 of all 3 rows.
  // 100 x 300: one column 100 wide, 2 rows. 60 x 40: one block.
  // 512 x 130: 4 columns, every one analysed.
  for (Case c : {Case{640, 480, 9}, Case{100, 300, 2}, Case{60, 40, 1}, Case{1300, 130, 5}, Case{512, 130, 4}}) {
    LogGaborDenoiser d(4);
    EXPECT_EQ(d.loadAndAnalyse(randomPicture(c.w, c.h, 1)), 1);
    EXPECT_EQ(d.blocksAnalysed, c.blocks) << c.w << "x" << c.h;
    uint64_t total = 0;
    for (uint32_t v : d.histograms[0]) total += v;
    const int ew = std::min(c.w, 128), eh = std::min(c.h, 128);
    EXPECT_EQ(total, uint64_t(c.blocks) * ew * eh * d.orientationCount);
  }
}

TEST(LogGaborDenoiser, SmallPicturesAnalyseTheSameWhateverTheBlockHeld) {
  // The part of the block outside the picture is zeroed, not left over.
  const auto small = randomPicture(50, 40, 2);
  LogGaborDenoiser a(4), b(4);
  ASSERT_EQ(a.loadAndAnalyse(small), 1);
  ASSERT_EQ(b.loadAndAnalyse(randomPicture(300, 300, 3)), 1);
  ASSERT_EQ(b.loadAndAnalyse(small), 1);
  for (int s = 0; s < 4; ++s)
    for (int i = 0; i < 256; ++i) ASSERT_EQ(a.histograms[s][i], b.histograms[s][i]);
}

TEST(LogGaborDenoiser, NoiseLevelRules) {
  LogGaborDenoiser d(4);
  std::vector<uint32_t> h(256, 0);
  h[3] = 10;
  h[9] = 30;
  h[40] = 60;  // the last non-empty bin
  std::vector<uint32_t> copy[4] = {h, h, h, h};
  DenoiserState s{};
  ASSERT_EQ(d.getState(s), 1);  // NULL histogram pointers: skipped
  for (int b = 0; b < 4; ++b) s.histograms[b] = copy[b].data();
  const float fractions[4] = {0.0f, 1.0f, 1.5f, 0.4f};
  std::copy(fractions, fractions + 4, s.fraction);
  s.blocksAnalysed = 1;
  ASSERT_EQ(d.setState(s), 1);
  ASSERT_EQ(d.updateNoiseLevels(), 1);
  EXPECT_EQ(d.noiseLevel[0], 0.0f);
  EXPECT_EQ(d.noiseLevel[1], 40.0f / 24.0f);
  EXPECT_EQ(d.noiseLevel[2], 256.0f / 64.0f);
  EXPECT_EQ(d.noiseLevel[3], 9.0f / 256.0f);

  // Nothing analysed: levels given through the state stay.
  s.blocksAnalysed = 0;
  for (int b = 0; b < 4; ++b) s.noiseLevel[b] = 0.25f * (b + 1);
  ASSERT_EQ(d.setState(s), 1);
  EXPECT_EQ(d.updateNoiseLevels(), 0);
  ASSERT_EQ(d.loadAndFilter(randomPicture(70, 70, 4)), 1);
  for (int b = 0; b < 4; ++b) EXPECT_EQ(d.noiseLevel[b], 0.25f * (b + 1));

  // Round trip with NULL pointers in the reading record.
  DenoiserState back{};
  std::vector<uint32_t> got(256, 7);
  back.histograms[1] = got.data();
  ASSERT_EQ(d.getState(back), 1);
  EXPECT_EQ(got, h);
  EXPECT_EQ(back.fraction[2], 1.5f);
  EXPECT_EQ(back.gain[0], 1.0f);
  EXPECT_EQ(back.lowClamp[3], 0.1f);
  EXPECT_EQ(back.histScale[1], 24.0f);
}

TEST(LogGaborDenoiser, FilterBeforeLoadDoesNothing) {
  LogGaborDenoiser d(4);
  EXPECT_EQ(d.filter(), 0);
  EXPECT_EQ(d.load(Image<uint8_t>()), 1);
  EXPECT_EQ(d.filter(), 0);
}

TEST(LogGaborDenoiser, FlatPicturesComeBackFlat) {
  for (int smoothMode : {1, 2, 3, 4, 6}) {
    LogGaborDenoiser d(8);
    d.smoothMode = smoothMode;
    d.impulseMode = 1;
    const auto flat = flatPicture(150, 90, 123);
    ASSERT_EQ(d.loadAndAnalyse(flat), 1);
    ASSERT_EQ(d.loadAndFilter(flat), 1);
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 150; ++x) ASSERT_NEAR(d.output.rowPtr(y)[x], 123.0f, 1e-3f) << smoothMode;
  }
}

TEST(LogGaborDenoiser, SmoothModesOutsideTheTableUseLevelThree) {
  const auto pic = randomPicture(90, 80, 5);
  LogGaborDenoiser a(4), b(4), c(4);
  a.smoothMode = 0;
  c.smoothMode = 99;
  ASSERT_EQ(a.load(pic), 1);
  ASSERT_EQ(b.load(pic), 1);
  ASSERT_EQ(c.load(pic), 1);
  for (int y = 0; y < a.smooth.height; ++y)
    for (int x = 0; x < a.smooth.width; ++x) {
      ASSERT_EQ(a.smooth.rowPtr(y)[x], b.smooth.rowPtr(y)[x]);
      ASSERT_EQ(c.smooth.rowPtr(y)[x], b.smooth.rowPtr(y)[x]);
    }
}

TEST(LogGaborDenoiser, ImpulsePassRemovesAWhitePixel) {
  auto pic = flatPicture(40, 40, 60);
  pic.rowPtr(20)[20] = 255;
  LogGaborDenoiser d(4);
  d.impulseMode = 2;
  ASSERT_EQ(d.load(pic), 1);
  for (int y = 0; y < d.smooth.height; ++y)
    for (int x = 0; x < d.smooth.width; ++x)
      ASSERT_EQ(d.smooth.rowPtr(y)[x] + d.detail.rowPtr(y)[x], 60.0f) << x << "," << y;
}

// The output is smooth plus, for every band b and orientation, the real
// part of the band response z of the tapered block times the soft-threshold
// factor (|z| - level[b]) gain[b] / |z| held within the band's clamps. In
// the default state that factor is 1; the second state sets levels, gains
// and clamps of each band apart (kept as given: nothing was analysed).
// Checked on a picture of one block against the same sum formed here.
TEST(LogGaborDenoiser, OutputIsSmoothPlusTheShrunkBandResponses) {
  const int w = 60, h = 50;
  const auto pic = randomPicture(w, h, 6);
  for (const bool shrunk : {false, true}) {
    LogGaborDenoiser d(5);
    DenoiserState s{};
    ASSERT_EQ(d.getState(s), 1);
    if (shrunk) {
      const float level[4] = {3, 2, 1.5f, 0.5f}, gain[4] = {1.2f, 0.9f, 1.1f, 0.8f};
      // Band 2's floor above its ceiling: the ceiling, applied last, holds.
      const float lo[4] = {0.1f, 0.25f, 0.95f, 0.15f}, hi[4] = {1, 1.05f, 0.9f, 1};
      for (int b = 0; b < 4; ++b) {
        s.noiseLevel[b] = level[b];
        s.gain[b] = gain[b];
        s.lowClamp[b] = lo[b];
        s.highClamp[b] = hi[b];
      }
      ASSERT_EQ(d.setState(s), 1);
    }
    ASSERT_EQ(d.loadAndFilter(pic), 1);
    const int n = d.orientationCount;

    Image<Complex32f> block(128, 128), spec(128, 128), band(128, 128);
    Image<float> window(128, 128);
    for (int i = 0; i < 128; ++i)
      for (int j = 0; j < 128; ++j) {
        const int py = std::clamp(i - 30, 0, h + 1), px = std::clamp(j - 30, 0, w + 1);
        window.rowPtr(i)[j] = d.detail.rowPtr(py + 16)[px + 16];
      }
    taperOutside_32f(window.data, window.step, {128, 128}, {16, 16, 96, 96}, 16);
    realToComplex_32f(window.data, window.step, block.data, block.step, {128, 128});
    ASSERT_EQ(vpp::fft2dForward_32fc(block.data, block.step, spec.data, spec.step, {128, 128}), 0);
    std::vector<double> sum(128 * 128, 0.0);
    for (int k = 0; k < 4 * n; ++k) {
      const int b = k / n;
      mulRealComplex_32f32fc(d.responses[k].data, d.responses[k].step, spec.data, spec.step, band.data, band.step,
                             {128, 128});
      ASSERT_EQ(vpp::fft2dInverse_32fc(band.data, band.step, band.data, band.step, {128, 128}), 0);
      for (int i = 0; i < 128; ++i)
        for (int j = 0; j < 128; ++j) {
          const Complex32f z = band.rowPtr(i)[j];
          const double m = std::abs(std::complex<double>(z.real(), z.imag()));
          const double f = m > 0 ? (m - s.noiseLevel[b]) * s.gain[b] / m : s.lowClamp[b];
          sum[i * 128 + j] += z.real() * std::min<double>(std::max<double>(f, s.lowClamp[b]), s.highClamp[b]);
        }
    }
    double detailEnergy = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double want = d.smooth.rowPtr(y + 16)[x + 16] + sum[(y + 30) * 128 + x + 30];
        ASSERT_NEAR(d.output.rowPtr(y)[x], want, 1e-3) << (shrunk ? "shrunk " : "default ") << x << "," << y;
        detailEnergy += std::abs(sum[(y + 30) * 128 + x + 30]);
      }
    EXPECT_GT(detailEnergy / (w * h), 1.0);  // the detail is there, not only smooth
  }
}

TEST(LogGaborDenoiser, BandLimitsAreClampedAndZeroMagnitudesStayDefined) {
  const auto pic = randomPicture(70, 60, 8);
  LogGaborDenoiser a(4), b(4);
  a.firstBand = -5;
  a.lastBand = 99;
  ASSERT_EQ(a.loadAndFilter(pic), 1);
  ASSERT_EQ(b.loadAndFilter(pic), 1);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 70; ++x) ASSERT_EQ(a.output.rowPtr(y)[x], b.output.rowPtr(y)[x]);

  // A flat picture has zero detail: every magnitude is 0, with a level above
  // it, and the output is still the flat value.
  LogGaborDenoiser c(4);
  DenoiserState s{};
  ASSERT_EQ(c.getState(s), 1);
  for (int k = 0; k < 4; ++k) s.noiseLevel[k] = 1.0f;
  ASSERT_EQ(c.setState(s), 1);
  ASSERT_EQ(c.loadAndFilter(flatPicture(70, 60, 99)), 1);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 70; ++x) ASSERT_NEAR(c.output.rowPtr(y)[x], 99.0f, 1e-3f);

  // Bands 0..1 shrunk, 2..3 unshrunk through the residual: the same as all
  // four shrunk with factor 1 when the levels are 0.
  LogGaborDenoiser e(4);
  e.lastBand = 2;
  ASSERT_EQ(e.loadAndFilter(pic), 1);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 70; ++x) ASSERT_NEAR(e.output.rowPtr(y)[x], b.output.rowPtr(y)[x], 1e-3f);
}

TEST(LogGaborDenoiser, FilterBlocksCoverThePicture) {
  // 640 x 480: 10 x 8 blocks of 68-sample steps; every output sample is
  // written (sentinel NaN before filtering).
  LogGaborDenoiser d(4);
  const auto pic = randomPicture(640, 480, 9);
  ASSERT_EQ(d.load(pic), 1);
  for (int y = 0; y < 480; ++y) std::fill(d.output.rowPtr(y), d.output.rowPtr(y) + 640, std::nanf(""));
  ASSERT_EQ(d.filter(), 1);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_FALSE(std::isnan(d.output.rowPtr(y)[x])) << x << "," << y;
  EXPECT_EQ((640 + 67) / 68, 10);
  EXPECT_EQ((480 + 67) / 68, 8);
}

}  // namespace
