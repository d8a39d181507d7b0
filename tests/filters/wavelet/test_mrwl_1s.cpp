// The directional denoisers: refusals, the scale rule, the gain clamps, the
// all-gains-one identity, flat images, how far an output reaches, threads,
// the fused gain step against its stepwise form, and the variants against
// the float core.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "filters/wavelet/band_gain.h"
#include "filters/wavelet/directional_banks.h"
#include "filters/wavelet/mrwl_1s.h"
#include "image/core/image_ops.h"
#include "image/smoothing/wzgauss11.h"
#include "wavelet_test_support.h"

namespace {

using namespace wavelettest;

// Settings for up to four scales.
struct Params {
  float thr[12] = {3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6};
  float gain[12] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
  float gHi[4] = {1.2f, 1.5f, 2.0f, 1.0f};
  float gLo = 0.1f;
  int K = 4, L = 3;
  int run(PlanarImage<float>& img) const { return mrwldn4scale_32fRGB_P3IR(img, thr, gain, gHi, gLo, K, L); }
  int run(Image<float>& img) const { return wldn4scale_32f(img, thr, gain, gHi, gLo, K, L); }
};

// The output margin that depends on unwritten work pixels.
int margin(int K, int L) {
  const int base[5] = {0, 0, 13, 17, 21};
  return base[L] + (K == 8 ? 1 : 0);
}

TEST(JointDenoiser, RefusesSmallImagesAndOtherOrientationCounts) {
  struct Case {
    int w, h, K, result;
  };
  const Case cases[] = {{24, 40, 4, 0}, {40, 24, 8, 0}, {24, 24, 6, 0}, {60, 60, 6, 0},
                        {60, 60, 0, 0}, {25, 25, 4, 1}, {25, 25, 8, 1}};
  for (const Case& c : cases) {
    PlanarImage<float> img(c.w, c.h), before;
    fillTexture(img, 5);
    copyInto(img, before);
    Params p;
    p.K = c.K;
    EXPECT_EQ(p.run(img), c.result) << c.w << "x" << c.h << " K " << c.K;
    EXPECT_EQ(same(img, before), c.result == 0);
  }
}

TEST(JointDenoiser, ScaleCountsOutsideTwoToFourActAsFour) {
  PlanarImage<float> in(64, 56);
  fillTexture(in, 6);
  Params p;
  p.L = 4;
  PlanarImage<float> four;
  copyInto(in, four);
  ASSERT_EQ(p.run(four), 1);
  for (int L : {0, 1, 5, -3}) {
    PlanarImage<float> img;
    copyInto(in, img);
    p.L = L;
    ASSERT_EQ(p.run(img), 1);
    EXPECT_TRUE(same(img, four)) << L;
  }
}

// A floor above the ceiling gives the ceiling everywhere: the same as a
// floor equal to it.
TEST(JointDenoiser, FloorAboveCeilingGivesTheCeiling) {
  PlanarImage<float> in(60, 50), a, b;
  fillTexture(in, 7);
  copyInto(in, a);
  copyInto(in, b);
  Params p;
  p.gHi[0] = p.gHi[1] = p.gHi[2] = 0.6f;
  p.gLo = 2.0f;
  ASSERT_EQ(p.run(a), 1);
  p.gLo = 0.6f;
  p.gHi[1] = 0.6f;
  ASSERT_EQ(p.run(b), 1);
  EXPECT_TRUE(same(a, b));
}

// With every gain 1 the bands add up to the even responses: the result is
// P + (sum of the line kernels) (*) H at least M from the edges.
TEST(JointDenoiser, UnitGainsGiveLowPassPlusSummedLineKernels) {
  for (int K : {4, 8}) {
    for (int L : {2, 3, 4}) {
      SCOPED_TRACE(::testing::Message() << "K " << K << " L " << L);
      const int w = 80, h = 72;
      PlanarImage<float> in(w, h), out;
      fillTexture(in, 8);
      copyInto(in, out);
      Params p;
      p.K = K;
      p.L = L;
      p.gLo = 1.0f;
      for (float& g : p.gHi) g = 1.0f;
      ASSERT_EQ(p.run(out), 1);
      // P and H by the base split.
      PlanarImage<float> H, P(w, h);
      copyInto(in, H);
      EXPECT_EQ(setPlanar_32f(0.0f, &P), vpp::kOk);
      const float sigma0 = L == 2 ? 4.0f : (L == 3 ? 5.0f : 6.0f);
      EXPECT_EQ(guassLPFHPF(H, P, sigma0), 1);
      const DirectionalBank b = directionalBank(K);
      const int n = b.side, a = n / 2;
      std::vector<double> sum(size_t(n) * n, 0.0);
      for (int k = 0; k < K; ++k)
        for (int t = 0; t < n * n; ++t) sum[t] += b.line(k)[t];
      const int m = margin(K, L);
      double worst = 0.0;
      for (int c = 0; c < 3; ++c)
        for (int y = m; y < h - m; ++y)
          for (int x = m; x < w - m; ++x) {
            double e = planeOf(P, c).rowPtr(y)[x];
            for (int j = 0; j < n; ++j)
              for (int i = 0; i < n; ++i) e += sum[j * n + i] * planeOf(H, c).rowPtr(y + a - j)[x + a - i];
            worst = std::max(worst, std::fabs(e - planeOf(out, c).rowPtr(y)[x]));
          }
      EXPECT_LT(worst, 2e-3);
    }
  }
}

// The denoiser written out from its steps, on zeroed work planes: the base
// split, per orientation the two responses of the residue, the band splits
// and the gain of every band pair pixel by pixel; one plane with its own
// gain factor and split, three planes with the joint one.
template <class Rec>
Rec referenceDenoise(const Rec& in, const Params& p) {
  constexpr int N = kPlanes<Rec>;
  const int w = in.width, h = in.height;
  static const float kSigmas[3][4] = {{4.0f, 1.5f}, {5.0f, 2.2f, 1.0f}, {6.0f, 3.0f, 1.5f, 0.75f}};
  const int L = p.L == 2 || p.L == 3 ? p.L : 4;
  const float* sigma = kSigmas[L - 2];
  const auto split = [](Rec& src, Rec& dst, float s) {
    if constexpr (N == 3)
      EXPECT_EQ(guassLPFHPF(src, dst, s), 1);
    else
      EXPECT_EQ(guassLPFHPF_32f(src, dst, s), 1);
  };
  Rec H, P(w, h), R1(w, h), R2(w, h), Q1(w, h), Q2(w, h);
  copyInto(in, H);
  for (Rec* r : {&P, &R1, &R2, &Q1, &Q2})
    for (int c = 0; c < N; ++c)
      for (int y = 0; y < h; ++y) std::fill(planeOf(*r, c).rowPtr(y), planeOf(*r, c).rowPtr(y) + w, 0.0f);
  split(H, P, sigma[0]);
  const DirectionalBank bank = directionalBank(p.K);
  const auto addBand = [&](const Rec& U, const Rec& V, int s) {
    for (int y = 8; y < h - 8; ++y)
      for (int x = 8; x < w - 8; ++x) {
        float g = 0.0f;
        for (int c = 0; c < N; ++c) {
          const float t = p.thr[N * s + c];
          const float f = (N == 3 ? 0.3333333f : 1.0f) / std::max(t * p.gain[N * s + c], 1e-15f);
          float a = std::fabs(planeOf(U, c).rowPtr(y)[x]);
          a = a + std::fabs(planeOf(V, c).rowPtr(y)[x]);
          a = a - t;
          g = g + a * f;
        }
        g = g < p.gLo ? p.gLo : g;
        g = g > p.gHi[s] ? p.gHi[s] : g;
        for (int c = 0; c < N; ++c) planeOf(P, c).rowPtr(y)[x] += g * planeOf(U, c).rowPtr(y)[x];
      }
  };
  for (int k = 0; k < p.K; ++k) {
    for (int c = 0; c < N; ++c)
      for (int y = 8; y < h - 8; ++y)
        for (int x = 8; x < w - 8; ++x) {
          const auto pix = [&](int u, int v) { return planeOf(H, c).rowPtr(y + v)[x + u]; };
          planeOf(R1, c).rowPtr(y)[x] = symmetricResponse(bank.line(k), bank.side, 1.0f, pix);
          planeOf(R2, c).rowPtr(y)[x] = symmetricResponse(bank.edge(k), bank.side, -1.0f, pix);
        }
    for (int s = 0; s + 1 < L; ++s) {
      split(R1, Q1, sigma[s + 1]);
      split(R2, Q2, sigma[s + 1]);
      addBand(Q1, Q2, s);
    }
    addBand(R1, R2, L - 1);
  }
  return P;
}

// Settings whose thresholds, gains and ceilings differ by scale and plane,
// so that a setting read from the wrong place shows.
Params unevenParams(int K, int L) {
  Params p;
  p.K = K;
  p.L = L;
  for (int i = 0; i < 12; ++i) {
    p.thr[i] = 2.0f + 0.7f * float(i % 5) + 0.4f * float(i / 3);
    p.gain[i] = 1.5f + 0.5f * float((i * 7) % 4);
  }
  const float gHi[4] = {1.3f, 1.8f, 2.4f, 1.1f};
  std::copy(gHi, gHi + 4, p.gHi);
  return p;
}

// Every pixel at least M from the edges, against the written-out steps.
template <class Rec>
void expectTheStepsWrittenOut(std::initializer_list<std::pair<int, int>> orientationsAndScales, uint32_t seed) {
  for (const auto& [K, L] : orientationsAndScales) {
    SCOPED_TRACE(::testing::Message() << "K " << K << " L " << L);
    const int w = 64, h = 58;
    const Params p = unevenParams(K, L);
    Rec img(w, h);
    fillTexture(img, seed);
    const Rec want = referenceDenoise(img, p);
    ASSERT_EQ(p.run(img), 1);
    const int m = margin(K, L);
    EXPECT_TRUE(sameIn(img, want, m, m, w - m, h - m));
  }
}

TEST(JointDenoiser, MatchesTheStepsWrittenOut) {
  expectTheStepsWrittenOut<PlanarImage<float>>({{4, 3}, {8, 2}, {4, 4}, {8, 3}}, 13);
}

TEST(JointDenoiser, FlatImageStaysFlat) {
  for (int K : {4, 8}) {
    PlanarImage<float> img(70, 60);
    EXPECT_EQ(setPlanar_32f(123.5f, &img), vpp::kOk);
    Params p;
    p.K = K;
    p.gHi[2] = 3.0f;
    ASSERT_EQ(p.run(img), 1);
    const int m = margin(K, 3);
    for (int c = 0; c < 3; ++c)
      for (int y = m; y < 60 - m; ++y)
        for (int x = m; x < 70 - m; ++x) {
          ASSERT_NEAR(planeOf(img, c).rowPtr(y)[x], 123.5f, 2e-4f) << x << "," << y;
        }
  }
}

// One changed input pixel changes no output farther than M from it: the
// outputs depend on nothing else, the zeroed work planes included.
TEST(JointDenoiser, AnOutputDependsOnlyOnInputWithinTheMargin) {
  struct Case {
    int K, L;
  };
  for (const Case& cs : {Case{4, 3}, Case{8, 4}, Case{4, 2}}) {
    SCOPED_TRACE(::testing::Message() << "K " << cs.K << " L " << cs.L);
    const int w = 96, h = 90, px = 47, py = 44;
    PlanarImage<float> a(w, h), b;
    fillTexture(a, 9);
    copyInto(a, b);
    planeOf(b, 1).rowPtr(py)[px] += 500.0f;
    Params p;
    p.K = cs.K;
    p.L = cs.L;
    ASSERT_EQ(p.run(a), 1);
    ASSERT_EQ(p.run(b), 1);
    const int m = margin(cs.K, cs.L);
    for (int c = 0; c < 3; ++c)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (std::abs(x - px) > m || std::abs(y - py) > m) {
            ASSERT_EQ(planeOf(a, c).rowPtr(y)[x], planeOf(b, c).rowPtr(y)[x]) << c << " " << x << "," << y;
          }
    EXPECT_FALSE(same(a, b));
  }
}

TEST(JointDenoiser, OneThreadAndManyGiveTheSameBits) {
  PlanarImage<float> in(150, 97), one, many;
  fillTexture(in, 10);
  copyInto(in, one);
  copyInto(in, many);
  Params p;
  p.K = 8;
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);
  ASSERT_EQ(p.run(one), 1);
  omp_set_num_threads(std::max(saved, 4));
  ASSERT_EQ(p.run(many), 1);
  omp_set_num_threads(saved);
  EXPECT_TRUE(same(one, many));
}

// The fused gain step against the sequence of image primitives, with the
// special cases of the rule: a zero threshold, a zero gain, a floor above
// the ceiling, a negative floor.
template <int N>
void checkFusedAgainstStepwise() {
  const int w = 45, h = 13;
  Image<float> u[N], v[N], p1[N], p2[N], s(w, h), g(w, h), a(w, h);
  for (int c = 0; c < N; ++c) {
    for (Image<float>* r : {&u[c], &v[c], &p1[c]}) {
      r->allocate(w, h);
      fillTexture(*r, uint32_t(31 * c + r->width + (r == &v[c])), 20.0f);
    }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) u[c].at(x, y) -= 120.0f, v[c].at(x, y) -= 120.0f;
    copyInto(p1[c], p2[c]);
  }
  struct Rule {
    float thr[3], gain[3], gLo, gHi;
  };
  const Rule rules[] = {{{3, 4, 5}, {2, 3, 1}, 0.1f, 1.7f},
                        {{0, 4, 5}, {2, 0, 1}, 0.0f, 2.5f},
                        {{3, 4, 5}, {2, 3, 1}, 1.9f, 0.4f},
                        {{9, 9, 9}, {0.5f, 0.5f, 0.5f}, -0.5f, 1.0f}};
  for (const Rule& r : rules) {
    const BandGain<N> gain = bandGain<N>(r.thr, r.gain, r.gLo, r.gHi);
    BandPlanes<N> b1{}, b2{};
    for (int c = 0; c < N; ++c) {
      b1.u[c] = b2.u[c] = u[c].data;
      b1.v[c] = b2.v[c] = v[c].data;
      b1.p[c] = p1[c].data;
      b2.p[c] = p2[c].data;
    }
    b1.uStep = b2.uStep = u[0].step;
    b1.vStep = b2.vStep = v[0].step;
    b1.pStep = b2.pStep = p1[0].step;
    addGainedBand<N>(gain, b1, w, 0, h);
    addGainedBandStepwise<N>(gain, b2, w, h, BandScratch{g.data, s.data, a.data, g.step, s.step, a.step});
    for (int c = 0; c < N; ++c) ASSERT_TRUE(same(p1[c], p2[c])) << c;
  }
}

TEST(JointDenoiser, FusedGainStepEqualsTheStepwiseForm) {
  checkFusedAgainstStepwise<1>();
  checkFusedAgainstStepwise<3>();
}

TEST(JointDenoiser, GainFactorsAsStated) {
  const float thr[3] = {2.0f, 0.0f, 1e-20f}, gain[3] = {3.0f, 5.0f, 1e-3f};
  const BandGain<3> g3 = bandGain<3>(thr, gain, 0.0f, 1.0f);
  EXPECT_EQ(g3.f[0], 0.3333333f / 6.0f);
  EXPECT_EQ(g3.f[1], 0.3333333f / 1e-15f);
  EXPECT_EQ(g3.f[2], 0.3333333f / 1e-15f);
  const BandGain<1> g1 = bandGain<1>(thr, gain, 0.0f, 1.0f);
  EXPECT_EQ(g1.f[0], 1.0f / 6.0f);
}

// ---- variants ------------------------------------------------------------------

template <class Rec16, class Rec32>
void toFloat(const Rec16& in, Rec32& out) {
  out.allocate(in.width, in.height);
  for (int c = 0; c < kPlanes<Rec16>; ++c)
    for (int y = 0; y < in.height; ++y)
      for (int x = 0; x < in.width; ++x) planeOf(out, c).rowPtr(y)[x] = planeOf(in, c).rowPtr(y)[x];
}

template <class Rec>
void fill16(Rec& r, uint32_t seed) {
  PlanarImage<float> f(r.width, r.height);
  fillTexture(f, seed, 10.0f);
  for (int c = 0; c < kPlanes<Rec>; ++c)
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x) planeOf(r, c).rowPtr(y)[x] = int16_t(std::lround(planeOf(f, c).rowPtr(y)[x] * 50.0f));
}

// The 16-bit three-plane form is the float core on the converted planes,
// rounded: its serial split gives the same bits as the parallel one.
TEST(DenoiserVariants, SixteenBitPlanarIsTheFloatCoreRounded) {
  for (int K : {4, 8}) {
    PlanarImage<int16_t> img(61, 47), median;
    fill16(img, 11);
    Params p;
    p.K = K;
    for (float& t : p.thr) t *= 50.0f;
    PlanarImage<float> f;
    toFloat(img, f);
    ASSERT_EQ(p.run(f), 1);
    PlanarImage<int16_t> expect;
    EXPECT_EQ(convertPlanar_32f16s(&f, &expect), vpp::kOk);
    PlanarImage<int16_t> got(61, 47);
    EXPECT_EQ(copyPlanar_16s(&img, &got), vpp::kOk);
    ASSERT_EQ(wldn4scale_16sP3(got, 0, p.thr, p.gain, p.gHi, p.gLo, K, p.L), 1);
    EXPECT_TRUE(same(got, expect)) << K;
    // A median mode filters first, the last one (7 x 7) too.
    for (int mode : {2, 4}) {
      EXPECT_EQ(copyPlanar_16s(&img, &median), vpp::kOk);
      EXPECT_EQ(median_16sP3(median, mode), 1);
      ASSERT_EQ(wldn4scale_16sP3(median, 0, p.thr, p.gain, p.gHi, p.gLo, K, p.L), 1);
      EXPECT_EQ(copyPlanar_16s(&img, &got), vpp::kOk);
      ASSERT_EQ(wldn4scale_16sP3(got, mode, p.thr, p.gain, p.gHi, p.gLo, K, p.L), 1);
      EXPECT_TRUE(same(got, median)) << "median " << mode;
    }
  }
}

TEST(DenoiserVariants, SixteenBitPlaneIsTheFloatPlaneFormRounded) {
  Image<int16_t> img(58, 50);
  fill16(img, 12);
  Params p;
  for (float& t : p.thr) t *= 50.0f;
  Image<float> f;
  toFloat(img, f);
  ASSERT_EQ(wldn4scale_32f(f, p.thr, p.gain, p.gHi, p.gLo, 4, 3), 1);
  Image<int16_t> expect, got;
  EXPECT_EQ(convertImage_32f16s(&f, &expect), vpp::kOk);
  EXPECT_EQ(copyImage_16s(&img, &got), vpp::kOk);
  ASSERT_EQ(wldn4scale_16s(got, 7, p.thr, p.gain, p.gHi, p.gLo, 4, 3), 1);  // 7: no median
  EXPECT_TRUE(same(got, expect));
  // Every median mode filters first, the first and the last too.
  for (int mode : {3, 1, 4}) {
    Image<int16_t> median;
    EXPECT_EQ(copyImage_16s(&img, &median), vpp::kOk);
    EXPECT_EQ(median_16s(median, mode), 1);
    ASSERT_EQ(wldn4scale_16s(median, 0, p.thr, p.gain, p.gHi, p.gLo, 4, 3), 1);
    EXPECT_EQ(copyImage_16s(&img, &got), vpp::kOk);
    ASSERT_EQ(wldn4scale_16s(got, mode, p.thr, p.gain, p.gHi, p.gLo, 4, 3), 1);
    EXPECT_TRUE(same(got, median)) << "median " << mode;
  }
}

// One float plane: its own gain factor (no third) and its split through
// 16-bit integers.
TEST(DenoiserVariants, FloatPlaneMatchesTheStepsWrittenOut) {
  expectTheStepsWrittenOut<Image<float>>({{4, 3}, {8, 4}, {4, 2}}, 14);
}

TEST(DenoiserVariants, RefuseBeforeTheMedian) {
  PlanarImage<int16_t> p3(24, 60), p3Before;
  Image<int16_t> one(60, 20), oneBefore;
  Image<float> f(30, 30), fBefore;
  fill16(p3, 1);
  fill16(one, 2);
  fillTexture(f, 3);
  copyInto(p3, p3Before);
  copyInto(one, oneBefore);
  copyInto(f, fBefore);
  Params p;
  EXPECT_EQ(wldn4scale_16sP3(p3, 2, p.thr, p.gain, p.gHi, p.gLo, 4, 3), 0);
  EXPECT_EQ(wldn4scale_16s(one, 2, p.thr, p.gain, p.gHi, p.gLo, 4, 3), 0);
  EXPECT_EQ(wldn4scale_32f(f, p.thr, p.gain, p.gHi, p.gLo, 5, 3), 0);
  EXPECT_TRUE(same(p3, p3Before));
  EXPECT_TRUE(same(one, oneBefore));
  EXPECT_TRUE(same(f, fBefore));
}

// Sharpening gains push edges past the 16-bit range: the results saturate
// instead of wrapping.
TEST(DenoiserVariants, SixteenBitResultsSaturate) {
  PlanarImage<int16_t> img(64, 64);
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) planeOf(img, c).rowPtr(y)[x] = x < 32 ? -32000 : 32000;
  Params p;
  p.gLo = 4.0f;
  for (float& g : p.gHi) g = 4.0f;
  ASSERT_EQ(wldn4scale_16sP3(img, 0, p.thr, p.gain, p.gHi, p.gLo, 4, 3), 1);
  int lows = 0, highs = 0;
  for (int c = 0; c < 3; ++c)
    for (int y = 20; y < 44; ++y)
      for (int x = 20; x < 44; ++x) {
        const int16_t v = planeOf(img, c).rowPtr(y)[x];
        lows += v == -32768;
        highs += v == 32767;
        ASSERT_TRUE(x < 32 ? v < 0 : v > 0) << x << "," << y << " " << v;
      }
  EXPECT_GT(lows, 0);
  EXPECT_GT(highs, 0);
}

}  // namespace
