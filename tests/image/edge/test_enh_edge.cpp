#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "image/edge/enh_edge.h"
#include "test_edge_common.h"
#include "vpp/filter_separable.h"
#include "vpp/morphology.h"
#include "vpp/resize.h"

namespace {

using wzt::clone;
using wzt::firstDifference;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Settings {
  float sigmaX, sigmaY, eps, gain, limit, offset;
};

struct Layers {
  Image<float> out, base, detail, ratio;
};

float* rowOf(Image<float>& img, int y) { return img.rowPtr(y); }

// The sharpener as a sequence of whole-image steps with the scalar reference
// filters: the vertical passes write rows 3..h-4 of an image that starts as a
// copy of their source, every other step as described for the sharpener.
Layers stepByStep(const Image<float>& src, const Settings& s) {
  const int w = src.width, h = src.height;
  Image<float> W = clone(src);
  Layers L;
  Image<float>& dst = L.out;
  dst = clone(W);
  L.base = wzt::filled(w, h, kNaN);
  if (double(s.sigmaY) > 0.4 && h > 6)
    vpp::filterColumnRef<float>(W.rowPtr(3), W.step, rowOf(dst, 3), dst.step, {w, h - 6}, getGaussKernel7(s.sigmaY), 7, 3);
  if (double(s.sigmaX) > 0.4) {
    if (w > 6)
      vpp::filterRowRef<float>(dst.rowPtr(0) + 3, dst.step, L.base.rowPtr(0) + 3, L.base.step, {w - 6, h},
                               getGaussKernel7(s.sigmaX), 7, 3);
  } else {
    L.base = clone(dst);
  }
  // The three-pixel frame of W into base: rows, then columns.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (y < 3 || y >= h - 3 || x < 3 || x >= w - 3) L.base.at(x, y) = W.at(x, y);
  L.detail = Image<float>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) L.detail.at(x, y) = W.at(x, y) - L.base.at(x, y);
  Image<float> D = clone(W), E = clone(W);
  if (w > 2 && h > 2) {
    vpp::filterMaxRef<float>(W.rowPtr(1) + 1, W.step, D.rowPtr(1) + 1, D.step, {w - 2, h - 2}, 1, 1);
    vpp::filterMinRef<float>(W.rowPtr(1) + 1, W.step, E.rowPtr(1) + 1, E.step, {w - 2, h - 2}, 1, 1);
  }
  Image<float> R(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) R.at(x, y) = D.at(x, y) - E.at(x, y);
  Image<float> T = clone(R);
  if (h > 6)
    vpp::filterColumnRef<float>(R.rowPtr(3), R.step, T.rowPtr(3), T.step, {w, h - 6}, getGaussKernel7(2.0f * s.sigmaY),
                                7, 3);
  if (w > 6)
    vpp::filterRowRef<float>(T.rowPtr(0) + 3, T.step, R.rowPtr(0) + 3, R.step, {w - 6, h},
                             getGaussKernel7(2.0f * s.sigmaX), 7, 3);
  L.ratio = Image<float>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      D.at(x, y) = D.at(x, y) - W.at(x, y);  // up
      W.at(x, y) = W.at(x, y) - E.at(x, y);  // down
      const bool mask = D.at(x, y) < W.at(x, y);
      L.ratio.at(x, y) = mask ? D.at(x, y) : W.at(x, y);
      R.at(x, y) = R.at(x, y) + s.eps;
      L.ratio.at(x, y) = L.ratio.at(x, y) / R.at(x, y);
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float v = L.ratio.at(x, y) * s.gain;
      if (s.limit < 99.0f && v > s.limit) v = s.limit;
      v = v + s.offset;
      v = v * L.detail.at(x, y);
      dst.at(x, y) = v + L.base.at(x, y);
    }
  return L;
}

struct Sharpener : EnhEdge {
  explicit Sharpener(const Settings& s) : EnhEdge(s.sigmaX, s.sigmaY, s.eps, 1.0, 1.0) {
    gain = s.gain;
    limit = s.limit;
    offset = s.offset;
  }
};

void expectLayersEqual(const EnhEdge& e, const Image<float>& out, const Layers& ref, const std::string& what) {
  EXPECT_EQ(firstDifference(out, ref.out), -1) << what;
  EXPECT_EQ(firstDifference(e.base, ref.base), -1) << what;
  EXPECT_EQ(firstDifference(e.detail, ref.detail), -1) << what;
  EXPECT_EQ(firstDifference(e.ratio, ref.ratio), -1) << what;
}

TEST(EnhEdge, ConstructorStoresSettingsAndFloorsEps) {
  EnhEdge e(1.25f, 0.75f, 1e-4f, 1.0, 2.0);
  EXPECT_EQ(e.sigmaX, 1.25f);
  EXPECT_EQ(e.sigmaY, 0.75f);
  EXPECT_EQ(e.eps, 1e-4f);
  EXPECT_EQ(e.gain, 0.0f);
  EXPECT_EQ(e.limit, 1000.0f);
  EXPECT_EQ(e.offset, 1.0f);
  EXPECT_EQ(e.scaleY, 2.0);
  EXPECT_EQ(e.workWidth, 0);
  EXPECT_TRUE(e.base.empty() && e.detail.empty() && e.ratio.empty());
  for (const float eps : {0.0f, -3.0f, 9.9e-6f}) EXPECT_EQ(EnhEdge(1, 1, eps, 1, 1).eps, 1e-5f) << eps;
}

// Every output sample and every kept layer equals the step-by-step sequence,
// over sizes around the kernel's reach and settings on both sides of every
// switch.
TEST(EnhEdge, EqualsTheStepByStepSequenceBitForBit) {
  const Settings table[] = {
      {1.25f, 1.25f, 1e-4f, 3.75f, 1000.0f, 1.25f},  // the 2x pipeline
      {1.5f, 1.5f, 0.01f, 0.0f, 1000.0f, 1.0f},      // the edge map's record
      {0.4f, 2.5f, 1e-5f, 2.0f, 1000.0f, 1.2f},      // 0.4 as a float filters
      {0.3f, 0.35f, 1e-3f, 5.0f, 1000.0f, 1.5f},     // both base passes copy
      {2.0f, 0.2f, 0.05f, 20.0f, 50.0f, 1.0f},       // bounded gain
      {0.9f, 1.1f, 1e-5f, 8.0f, 98.9f, 0.5f},        // bound just below the switch
      {1.0f, 1.0f, 1e-5f, 8.0f, 99.0f, 1.0f},        // 99: no bound
      {1.0f, 1.0f, 1e-5f, 900.0f, 99.0f, 1.0f},      // 99: no bound where gain x ratio passes it
  };
  struct Dim { int w, h; };
  const Dim sizes[] = {{1, 1}, {2, 9}, {6, 6}, {7, 7}, {9, 5}, {13, 8}, {40, 33}, {97, 70}, {300, 131}};
  uint32_t seed = 1;
  for (const Settings& s : table)
    for (const Dim d : sizes)
      for (const int levels : {0, 4}) {
        const Image<float> src = edt::randomPlane(d.w, d.h, seed++, 0.0f, 1.0f, levels);
        Sharpener e(s);
        Image<float> out;
        ASSERT_EQ(e.process(src, out), 1);
        EXPECT_EQ(e.workWidth, d.w);
        EXPECT_EQ(e.workHeight, d.h);
        const Layers ref = stepByStep(src, s);
        expectLayersEqual(e, out, ref,
                          ::testing::PrintToString(d.w) + "x" + ::testing::PrintToString(d.h) + " sigma " +
                              ::testing::PrintToString(s.sigmaX) + " levels " + ::testing::PrintToString(levels));
      }
}

// The strips run on the OpenMP team: any team size gives the same bits.
TEST(EnhEdge, OneThreadEqualsManyThreads) {
  const Image<float> src = edt::blurredPhoto(613, 411);
  const Settings s{1.25f, 1.25f, 1e-4f, 3.75f, 1000.0f, 1.25f};
  Image<float> one, many;
  edt::withThreads(1, [&] { EXPECT_EQ(Sharpener(s).process(src, one), 1); });
  edt::withThreads(8, [&] { EXPECT_EQ(Sharpener(s).process(src, many), 1); });
  EXPECT_EQ(firstDifference(one, many), -1);
}

TEST(EnhEdge, InPlaceEqualsSeparateOutput) {
  const Image<float> src = edt::randomPlane(150, 90, 7);
  const Settings s{1.25f, 1.25f, 1e-4f, 3.75f, 1000.0f, 1.25f};
  Sharpener a(s), b(s);
  Image<float> out, inPlace = clone(src);
  EXPECT_EQ(a.process(src, out), 1);
  EXPECT_EQ(b.process(inPlace, inPlace), 1);
  EXPECT_EQ(firstDifference(out, inPlace), -1);
  EXPECT_EQ(firstDifference(a.ratio, b.ratio), -1);
  // A kept layer given back as the source is read before it is rewritten.
  Image<float> again;
  const Image<float> detail = clone(a.detail);
  EXPECT_EQ(b.process(b.detail, again), 1);
  Image<float> expected;
  EXPECT_EQ(Sharpener(s).process(detail, expected), 1);
  EXPECT_EQ(firstDifference(again, expected), -1);
}

// With both base sigmas at or below 0.4 the base is the image itself: the
// detail is 0 and the output is the input, whatever the gain.
TEST(EnhEdge, NoBaseBlurReproducesTheInputExactly) {
  const Image<float> src = edt::randomPlane(64, 48, 3);
  for (const float sigma : {0.4f - 1e-7f, 0.3f, 0.0f, -1.0f}) {
    EnhEdge e(sigma, sigma, 1e-4f, 1.0, 1.0);
    e.gain = 50.0f;
    e.offset = 3.0f;
    Image<float> out;
    EXPECT_EQ(e.process(src, out), 1);
    EXPECT_EQ(firstDifference(out, src), -1) << sigma;
    EXPECT_EQ(firstDifference(e.detail, wzt::filled(64, 48, 0.0f)), -1) << sigma;
  }
}

// gain 0 and offset 1 give base + detail, the input up to one rounding; the
// three-pixel frame is exact, and images below 7 pixels are exact throughout.
TEST(EnhEdge, PlainSettingsReproduceTheInput) {
  for (const auto& [w, h] : {std::pair{80, 60}, std::pair{6, 40}, std::pair{40, 6}, std::pair{3, 3}}) {
    const Image<float> src = edt::randomPlane(w, h, uint32_t(w + h));
    EnhEdge e(1.5f, 1.5f, 0.01f, 1.0, 1.0);
    Image<float> out;
    EXPECT_EQ(e.process(src, out), 1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool frame = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
        if (frame)
          ASSERT_EQ(out.at(x, y), src.at(x, y)) << x << "," << y;
        else
          ASSERT_NEAR(out.at(x, y), src.at(x, y), 1.2e-7f) << x << "," << y;
      }
  }
}

// A strict local maximum has nothing above it: ratio 0, plain factor offset.
TEST(EnhEdge, LocalMaximumGetsThePlainFactor) {
  Image<float> src = wzt::filled(21, 21, 0.25f);
  src.at(10, 10) = 0.75f;
  EnhEdge e(1.0f, 1.0f, 1e-4f, 1.0, 1.0);
  e.gain = 40.0f;
  e.offset = 1.5f;
  Image<float> out;
  EXPECT_EQ(e.process(src, out), 1);
  EXPECT_EQ(e.ratio.at(10, 10), 0.0f);
  EXPECT_EQ(out.at(10, 10), 1.5f * e.detail.at(10, 10) + e.base.at(10, 10));
}

// eps written directly as 0 or below (the edge map does so) is used as the
// floor: in flat regions the range is 0 and the ratio 0 instead of 0 / 0.
TEST(EnhEdge, NonPositiveEpsKeepsFlatRegionsDefined) {
  Image<float> src = wzt::filled(50, 40, 0.5f);
  for (int y = 20; y < 40; ++y)
    for (int x = 0; x < 50; ++x) src.at(x, y) = 0.8f;  // one edge, flat on both sides
  for (const float eps : {0.0f, -1.0f, kNaN}) {
    EnhEdge e(1.25f, 1.25f, 1e-4f, 1.0, 1.0);
    e.eps = eps;
    e.gain = 4.0f;
    e.offset = 1.2f;
    Image<float> out;
    EXPECT_EQ(e.process(src, out), 1);
    EXPECT_TRUE(edt::allFinite(out)) << eps;
    EXPECT_TRUE(edt::allFinite(e.ratio)) << eps;
    for (const int y : {5, 35}) {
      EXPECT_EQ(e.ratio.at(25, y), 0.0f) << eps;
      EXPECT_EQ(out.at(25, y), 1.2f * e.detail.at(25, y) + e.base.at(25, y)) << eps;
    }
    // The same as with the floor given to the constructor.
    EnhEdge f(1.25f, 1.25f, 0.0f, 1.0, 1.0);
    f.gain = 4.0f;
    f.offset = 1.2f;
    Image<float> ref;
    EXPECT_EQ(f.process(src, ref), 1);
    EXPECT_EQ(firstDifference(out, ref), -1) << eps;
  }
}

// Every sample the call writes is defined: a destination and layers full of
// NaN from an earlier use come back finite (the rows the vertical passes do
// not reach included).
TEST(EnhEdge, EveryOutputAndLayerSampleIsWritten) {
  const Image<float> src = edt::randomPlane(37, 29, 11);
  EnhEdge e(1.25f, 1.25f, 1e-4f, 1.0, 1.0);
  e.gain = 3.0f;
  Image<float> out = wzt::filled(37, 29, kNaN);
  e.base = wzt::filled(37, 29, kNaN);
  e.detail = wzt::filled(37, 29, kNaN);
  e.ratio = wzt::filled(37, 29, kNaN);
  EXPECT_EQ(e.process(src, out), 1);
  EXPECT_TRUE(edt::allFinite(out));
  EXPECT_TRUE(edt::allFinite(e.base));
  EXPECT_TRUE(edt::allFinite(e.detail));
  EXPECT_TRUE(edt::allFinite(e.ratio));
}

TEST(EnhEdge, EmptySourceGivesEmptyOutput) {
  EnhEdge e(1.25f, 1.25f, 1e-4f, 1.0, 1.0);
  Image<float> src, out(5, 5);
  EXPECT_EQ(e.process(src, out), 1);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(e.workWidth, 0);
  EXPECT_TRUE(e.base.empty());
}

// Scale factors within 1e-4 of 1 copy; others resample the whole source with
// the cubic resize (product truncated).
TEST(EnhEdge, ScaleFactorsSelectTheWorkingSize) {
  const Image<float> src = edt::randomPlane(100, 50, 5);
  Image<float> plain;
  EXPECT_EQ(EnhEdge(1.25f, 1.25f, 1e-4f, 1.0, 1.0).process(src, plain), 1);
  for (const double s : {1.00005, 0.99995}) {
    EnhEdge e(1.25f, 1.25f, 1e-4f, s, s);
    Image<float> out;
    EXPECT_EQ(e.process(src, out), 1);
    EXPECT_EQ(firstDifference(out, plain), -1) << s;
  }
  EnhEdge near(1.25f, 1.25f, 1e-4f, 1.0002, 1.0002);
  Image<float> resampled;
  EXPECT_EQ(near.process(src, resampled), 1);
  EXPECT_EQ(resampled.width, 100);
  EXPECT_NE(firstDifference(resampled, plain), -1);

  EnhEdge twice(1.25f, 1.25f, 1e-4f, 2.0, 2.0);
  Image<float> big;
  EXPECT_EQ(twice.process(src, big), 1);
  EXPECT_EQ(big.width, 200);
  EXPECT_EQ(big.height, 100);
  EXPECT_EQ(twice.workWidth, 200);
  EXPECT_EQ(twice.ratio.height, 100);
  // The resampled image goes through the same steps as a source of that size.
  Image<float> W(200, 100);
  vpp::resizeCubic<float>(src.data, src.step, {100, 50}, W.data, W.step, {200, 100}, 2.0, 2.0);
  Image<float> direct;
  EXPECT_EQ(EnhEdge(1.25f, 1.25f, 1e-4f, 1.0, 1.0).process(W, direct), 1);
  EXPECT_EQ(firstDifference(big, direct), -1);

  for (const double s : {0.0, -1.0, 0.001, std::nan("")}) {
    EnhEdge e(1.25f, 1.25f, 1e-4f, s, 1.0);
    Image<float> out(3, 3);
    EXPECT_EQ(e.process(src, out), 1) << s;
    EXPECT_TRUE(out.empty()) << s;
  }
}

TEST(EnhEdge, CombineRebuildsTheOutputFromTheLayers) {
  EnhEdge e(1.25f, 1.25f, 1e-4f, 1.0, 1.0);
  Image<float> out(4, 4);
  EXPECT_EQ(e.combine(out), 1);
  EXPECT_TRUE(out.empty());

  const Image<float> src = edt::blurredPhoto(120, 90);
  e.gain = 2.0f;
  EXPECT_EQ(e.process(src, out), 1);
  e.gain = 6.0f;
  e.limit = 2.5f;
  e.offset = 1.3f;
  Image<float> again, direct;
  EXPECT_EQ(e.combine(again), 1);
  EXPECT_EQ(Sharpener({1.25f, 1.25f, 1e-4f, 6.0f, 2.5f, 1.3f}).process(src, direct), 1);
  EXPECT_EQ(firstDifference(again, direct), -1);
}

// The photograph blurred by a Gaussian of sigma 1 comes closer to the
// original, with less overshoot than plain unsharp masking at the same peak
// amplification, and with a limit the amplification never exceeds
// limit + offset.
TEST(EnhEdge, SharpensABlurredPhotographWithoutRinging) {
  const Image<float> sharp = edt::sharpPhoto(), blurred = edt::blurredPhoto();
  const double before = edt::psnr(blurred, sharp, 8);
  struct Case { float sigma, eps, gain, offset; };
  // The 2x pipeline at sharpness 1.25, and the single-channel effect's defaults.
  for (const Case c : {Case{1.25f, 1e-4f, 3.75f, 1.25f}, Case{1.25f, 1.22e-5f, 1.6f, 1.2f}}) {
    EnhEdge e(c.sigma, c.sigma, c.eps, 1.0, 1.0);
    e.gain = c.gain;
    e.offset = c.offset;
    Image<float> out;
    EXPECT_EQ(e.process(blurred, out), 1);
    const double after = edt::psnr(out, sharp, 8);
    EXPECT_GT(after, before + 0.5) << c.gain;

    // Unsharp masking with the largest factor the sharpener reaches.
    float peak = 0;
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) peak = std::max(peak, e.ratio.at(x, y) * c.gain + c.offset);
    Image<float> unsharp(out.width, out.height);
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) unsharp.at(x, y) = e.base.at(x, y) + peak * e.detail.at(x, y);
    EXPECT_LT(edt::overshoot(out, blurred, 8), 0.5 * edt::overshoot(unsharp, blurred, 8)) << c.gain;
  }

  Sharpener bounded({1.25f, 1.25f, 1e-4f, 40.0f, 0.75f, 1.0f});
  Image<float> out;
  EXPECT_EQ(bounded.process(blurred, out), 1);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const float d = bounded.detail.at(x, y);
      ASSERT_LE(std::fabs(out.at(x, y) - bounded.base.at(x, y)), 1.75f * std::fabs(d) * (1 + 1e-6f) + 1e-7f);
    }
}

}  // namespace
