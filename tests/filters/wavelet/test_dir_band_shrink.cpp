// Directional band shrinkage against a per-pixel scalar reference written
// from the formulas, and its refusals, fixed points, frames and clamps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "filters/wavelet/dir_band_shrink.h"
#include "filters/wavelet/directional_banks.h"
#include "image/core/image_ops.h"
#include "image/core/planes.h"
#include "image/smoothing/wzgauss11.h"
#include "wavelet_test_support.h"

namespace {

using wavelettest::same;
using wavelettest::sameIn;

template <class Rec>
void fillPlanes(Rec& r, int w, int h, uint32_t seed, float noise = 6.0f, float scale = 1.0f) {
  r.allocate(w, h);
  std::mt19937 rng(seed);
  std::normal_distribution<float> n(0.0f, noise);
  for (int c = 0; c < kPlanes<Rec>; ++c)
    for (int y = 0; y < h; ++y) {
      int16_t* p = planeOf(r, c).rowPtr(y);
      for (int x = 0; x < w; ++x) {
        // Each plane gets a smooth sine-by-cosine pattern whose phase shifts with the plane index,
        // plus a step of 60 where x + y exceeds w / 2 (integer division), then seeded Gaussian
        // noise; the sum is scaled and rounded. For x = y = 0 on plane 0 the pattern is 100 before
        // noise and scale.
        const float v = 100.0f + 50.0f * std::sin(0.4f * x + c) * std::cos(0.23f * y) + (x + y > w / 2 ? 60.0f : 0.0f);
        p[x] = static_cast<int16_t>(std::lround(scale * (v + n(rng))));
      }
    }
}

template <class Rec>
void fillConst(Rec& r, int w, int h, int16_t v) {
  // Sets every sample of every plane to v; used for the flat fixed points.
  r.allocate(w, h);
  for (int c = 0; c < kPlanes<Rec>; ++c)
    for (int y = 0; y < h; ++y) std::fill(planeOf(r, c).rowPtr(y), planeOf(r, c).rowPtr(y) + w, v);
}

template <class Rec>
void copyRec(const Rec& a, Rec& b) {
  wavelettest::copyInto(a, b);
}

// ---- the scalar reference ----------------------------------------------------------

struct RefArgs {
  bool three;     // three-plane form
  bool weighted;  // weighted form
  float sigma[2];
  float thr[3];
  float gain[3];  // plain one plane: gain[0]; weighted one plane: unused
  // Upper bound of the gain in the plain forms.
  float gHi;
  float amount, mix;
  // Per-orientation weights of the weighted form, indexed by k below K.
  float w[8];
  // Lower bound of the gain; it is applied before the upper bound, so a floor above the ceiling
  // yields the ceiling.
  float gLo;
  int K;
};

int16_t sat(long v) { return static_cast<int16_t>(std::clamp(v, -32768L, 32767L)); }
// Finite values are clamped into the int16_t range before rounding; std::nearbyint follows the
// current rounding mode, by default to nearest with ties to even, so 2.5 becomes 2.
int16_t rnd(float v) { return static_cast<int16_t>(std::nearbyint(std::clamp(v, -32768.0f, 32767.0f))); }

// planes[c] is a W x H plane, row-major; returns the filtered planes.
std::vector<std::vector<int16_t>> reference(const std::vector<std::vector<int16_t>>& in, int W, int H,
                                            const RefArgs& a) {
  // Splits each plane into a Gaussian low band and a saturated high band, sums the gain-weighted
  // line responses of the K orientations over the interior, and rebuilds each sample as the chosen
  // form requires.
  const int n = static_cast<int>(in.size());
  // The three-plane form splits if either sigma reaches 0.2, the one-plane form only if sigma[0]
  // does: sigma {0.1, 3.0} splits three planes but leaves one plane unsplit, its high band then
  // the input itself.
  const bool split = a.three ? (a.sigma[0] >= 0.2 || a.sigma[1] >= 0.2) : a.sigma[0] >= 0.2;
  std::vector<std::vector<int16_t>> low(n), out = in;
  std::vector<std::vector<float>> F(n, std::vector<float>(W * H));
  for (int c = 0; c < n; ++c) {
    if (split) {
      Image<int16_t> l(W, H);
      for (int y = 0; y < H; ++y) std::memcpy(l.rowPtr(y), &in[c][y * W], 2 * W);
      // gauss9_16s filters l in place; its return value is not checked here.
      static_cast<void>(gauss9_16s(l, a.sigma[0], a.sigma[1]));
      low[c].resize(W * H);
      for (int y = 0; y < H; ++y) std::memcpy(&low[c][y * W], l.rowPtr(y), 2 * W);
    }
    // Without a split, low stays empty; every later read of low is guarded by split.
    for (int i = 0; i < W * H; ++i) F[c][i] = split ? sat(long(in[c][i]) - low[c][i]) : in[c][i];
  }
  const DirectionalBank bank = directionalBank(a.K);
  float f[3];
  // f turns the excess M - thr into a gain. Plain one plane with thr 4 and gain 3 gives f = 1/12,
  // so M = 16 gives G = 1. The three-plane factor carries a third because the excesses of the
  // three planes are summed; the weighted one-plane form fixes the gain at 3. Plain thr 0 gives an
  // infinite f.
  for (int c = 0; c < n; ++c) {
    if (a.three)
      f[c] = 0.33333334f / std::max(a.thr[c] * a.gain[c], 1e-15f);
    else if (a.weighted)
      f[c] = 1.0f / (3.0f * a.thr[0] + 1e-10f);
    else
      f[c] = 1.0f / (a.gain[0] * a.thr[0]);
  }
  // Cap on the gain: amount for weighted three planes, 1 for weighted one plane, gHi for the plain
  // forms.
  const float ceiling = a.weighted ? (a.three ? a.amount : 1.0f) : a.gHi;
  // Only samples at least 8 from every edge are filtered; out starts as a copy of in, so the
  // one-plane frame keeps its input.
  for (int y = 8; y < H - 8; ++y)
    for (int x = 8; x < W - 8; ++x) {
      const int i = y * W + x;
      // The plain three-plane form accumulates onto the low band in float.
      float R[3] = {0, 0, 0}, N[3] = {0, 0, 0}, S = 0, Den = 1e-20f;
      if (a.three && !a.weighted && split)
        for (int c = 0; c < n; ++c) R[c] = low[c][i];
      for (int k = 0; k < a.K; ++k) {
        float E[3], M[3];
        for (int c = 0; c < n; ++c) {
          // Reads the high band at offset (u, v) from the current sample.
          const auto pix = [&](int u, int v) { return F[c][(y + v) * W + x + u]; };
          E[c] = wavelettest::symmetricResponse(bank.line(k), bank.side, 1.0f, pix);
          // M, the orientation's energy, adds the magnitudes of the line and edge responses; only
          // the line response E is rebuilt.
          M[c] = std::fabs(E[c]) + std::fabs(wavelettest::symmetricResponse(bank.edge(k), bank.side, -1.0f, pix));
        }
        float G = 0;
        // The excesses over threshold are pooled over the planes, so in the three-plane form one
        // gain serves every plane.
        for (int c = 0; c < n; ++c) G += (M[c] - a.thr[c]) * f[c];
        // The negated test also catches NaN: with thr 0 and an infinite f, M = 0 gives 0 times
        // infinity, and the gain falls to gLo.
        if (!(G > a.gLo)) G = a.gLo;
        G = std::min(G, ceiling);
        if (!a.weighted) {
          for (int c = 0; c < n; ++c) R[c] += G * E[c];
        } else {
          // T is the plane-summed energy times w[k]; Den collects its square before G is applied
          // and S the gain-weighted T, so the final factor S / Den normalises the weighted sum.
          float T = 0;
          for (int c = 0; c < n; ++c) {
            N[c] += G * E[c];
            T += M[c];
          }
          T *= a.w[k];
          Den += T * T;
          T *= G;
          for (int c = 0; c < n; ++c) R[c] += T * E[c];
          S += T;
        }
      }
      for (int c = 0; c < n; ++c) {
        float v = R[c];
        if (a.weighted) {
          // A mix below 0.99 adds the unweighted rebuild N times (1 - mix) * amount: mix 0.98 with
          // amount 40 adds 0.8 N.
          v = v * (S / Den) * (a.amount * a.mix);
          if (a.mix < 0.99f) v += N[c] * ((1.0f - a.mix) * a.amount);
        }
        // The plain three-plane sum already holds the low band and is rounded once; the other
        // forms round the rebuilt high band and add it to the low band with saturation.
        if (a.three && !a.weighted)
          out[c][i] = rnd(v);
        else
          out[c][i] = split ? sat(long(low[c][i]) + rnd(v)) : rnd(v);
      }
    }
  if (a.three)  // the frame: the low band (plain) or 0
    for (int c = 0; c < n; ++c)
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
          if (x < 8 || y < 8 || x >= W - 8 || y >= H - 8)
            out[c][y * W + x] = (!a.weighted && split) ? low[c][y * W + x] : 0;
  return out;
}

template <class Rec>
std::vector<std::vector<int16_t>> planesOf(const Rec& r) {
  // Copies each plane row by row into a contiguous width x height vector, the layout that
  // reference() and maxDiff() index.
  std::vector<std::vector<int16_t>> p(kPlanes<Rec>, std::vector<int16_t>(r.width * r.height));
  for (int c = 0; c < kPlanes<Rec>; ++c)
    for (int y = 0; y < r.height; ++y) std::memcpy(&p[c][y * r.width], planeOf(r, c).rowPtr(y), 2 * r.width);
  return p;
}

int run(Image<int16_t>& img, const RefArgs& a, int medianMode = 0) {
  // The one-plane forms read only thr[0], and gain[0] in the plain form; the weighted one takes
  // amount, mix and w instead of gain and gHi.
  return a.weighted ? dirBandShrinkW_16s(img, a.sigma, medianMode, a.thr[0], a.amount, a.mix, a.w, a.gLo, a.K)
                    : dirBandShrink_16s(img, a.sigma, medianMode, a.thr[0], a.gain[0], a.gHi, a.gLo, a.K);
}
int run(PlanarImage<int16_t>& img, const RefArgs& a, int medianMode = 0) {
  // The three-plane forms take the per-plane thr and gain arrays.
  return a.weighted ? dirBandShrinkW_16sP3(img, a.sigma, medianMode, a.thr, a.gain, a.amount, a.mix, a.w, a.gLo, a.K)
                    : dirBandShrink_16sP3(img, a.sigma, medianMode, a.thr, a.gain, a.gHi, a.gLo, a.K);
}

RefArgs args(bool three, bool weighted, int K) {
  // Defaults: thr 4, 5, 6 and gain 3, 2.5, 2 per plane, orientation 0 weighted 0.3 and the rest 1,
  // sigma 1.5 both ways.
  RefArgs a{};
  a.three = three;
  a.weighted = weighted;
  a.sigma[0] = a.sigma[1] = 1.5f;
  for (int c = 0; c < 3; ++c) {
    a.thr[c] = 4.0f + c;
    a.gain[c] = 3.0f - 0.5f * c;
  }
  a.gHi = 1.6f;
  a.amount = 1.4f;
  a.mix = 0.6f;
  for (int k = 0; k < 8; ++k) a.w[k] = k == 0 ? 0.3f : 1.0f;
  a.gLo = 0.125f;
  a.K = K;
  return a;
}

// The largest difference between the image and the reference.
template <class Rec>
int maxDiff(const Rec& img, const std::vector<std::vector<int16_t>>& ref) {
  const auto got = planesOf(img);
  // Largest absolute difference over every plane and sample; a result of 0 demands an exact match.
  int d = 0;
  for (size_t c = 0; c < got.size(); ++c)
    for (size_t i = 0; i < got[c].size(); ++i) d = std::max(d, std::abs(int(got[c][i]) - int(ref[c][i])));
  return d;
}

template <class Rec>
void checkAgainstReference(bool weighted, bool three) {
  struct Case {
    int K;
    float s0, s1;
    int medianMode;
    float scale;  // of the samples: high levels leave float sums few bits below the unit
    float gLo;    // 2 lies above every ceiling, which then wins
  };
  const Case cases[] = {{4, 1.5f, 1.5f, 0, 1.0f, 0.125f},  {8, 2.0f, 0.8f, 0, 1.0f, 0.125f},
                        {8, 0.1f, 3.0f, 0, 1.0f, 0.125f},  {4, 0.1f, 0.5f, 0, 1.0f, 0.125f},
                        {8, 1.5f, 1.5f, 2, 1.0f, 0.125f},  {4, 0.1f, 0.5f, 3, 1.0f, 0.125f},
                        {8, 1.5f, 1.5f, 0, 90.0f, 0.125f}, {4, 2.0f, 0.8f, 0, 90.0f, 0.125f},
                        {4, 1.5f, 1.5f, 0, 1.0f, 2.0f},    {4, 1.5f, 1.5f, 1, 1.0f, 0.125f},
                        {8, 2.0f, 0.8f, 4, 1.0f, 0.125f}};
  // The reference gets the median-filtered copy while the library gets the raw image with the same
  // median mode, so both sides filter the same planes.
  for (const Case& cs : cases) {
    SCOPED_TRACE(testing::Message() << "K " << cs.K << " sigma " << cs.s0 << "," << cs.s1 << " median "
                                    << cs.medianMode << " scale " << cs.scale << " gLo " << cs.gLo);
    RefArgs a = args(three, weighted, cs.K);
    a.sigma[0] = cs.s0;
    a.sigma[1] = cs.s1;
    a.gLo = cs.gLo;
    Rec img, prefiltered;
    // The seed depends on K, so the 4- and 8-orientation cases see different noise.
    fillPlanes(img, 37, 29, 11 + cs.K, 6.0f, cs.scale);
    // The median runs first and on the whole image, frame included.
    copyRec(img, prefiltered);
    for (int c = 0; c < kPlanes<Rec>; ++c) {
      // Each plane goes through a single-plane Image because median_16s takes one plane.
      Image<int16_t> plane(img.width, img.height);
      for (int y = 0; y < img.height; ++y) std::memcpy(plane.rowPtr(y), planeOf(img, c).rowPtr(y), 2 * img.width);
      static_cast<void>(median_16s(plane, cs.medianMode));
      for (int y = 0; y < img.height; ++y)
        std::memcpy(planeOf(prefiltered, c).rowPtr(y), plane.rowPtr(y), 2 * img.width);
    }
    const auto ref = reference(planesOf(prefiltered), img.width, img.height, a);
    // ASSERT ends the case on a refusal rather than comparing an unfiltered image.
    ASSERT_EQ(run(img, a, cs.medianMode), 1);
    EXPECT_EQ(maxDiff(img, ref), 0);
  }
}

TEST(DirBandShrink, OnePlaneMatchesReference) {
  checkAgainstReference<Image<int16_t>>(false, false);
  checkAgainstReference<Image<int16_t>>(true, false);
}

TEST(DirBandShrink, ThreePlanesMatchReference) {
  checkAgainstReference<PlanarImage<int16_t>>(false, true);
  checkAgainstReference<PlanarImage<int16_t>>(true, true);
}

TEST(DirBandShrink, Refusals) {
  struct Case {
    int w, h, K;
    float thr, gain;
    int result;
  };
  // From the table: a side of 16 is refused and 17 accepted, K 6 is refused, and thr 0 is refused
  // with gain 0.4 but accepted with gain 3. A refusal must leave the image untouched.
  const Case cases[] = {{16, 30, 4, 4, 3, 0}, {30, 16, 8, 4, 3, 0}, {17, 17, 4, 4, 3, 1}, {30, 30, 6, 4, 3, 0},
                        {30, 30, 4, 0, 0.4f, 0}, {30, 30, 4, 0, 3, 1}};
  for (const Case& cs : cases) {
    SCOPED_TRACE(testing::Message() << cs.w << "x" << cs.h << " K " << cs.K << " thr " << cs.thr);
    RefArgs a = args(false, false, cs.K);
    a.thr[0] = cs.thr;
    a.gain[0] = cs.gain;
    Image<int16_t> img, before;
    fillPlanes(img, cs.w, cs.h, 3);
    copyRec(img, before);
    EXPECT_EQ(run(img, a), cs.result);
    if (cs.result == 0) {
      EXPECT_TRUE(same(img, before));
    }
    PlanarImage<int16_t> p3, p3before;
    fillPlanes(p3, cs.w, cs.h, 4);
    copyRec(p3, p3before);
    RefArgs b = args(true, true, cs.K);
    const int expect3 = (cs.w > 16 && cs.h > 16 && (cs.K == 4 || cs.K == 8)) ? 1 : 0;  // no thr test
    EXPECT_EQ(run(p3, b), expect3);
    if (expect3 == 0) {
      EXPECT_TRUE(same(p3, p3before));
    }
  }
  Image<int16_t> img(30, 30);
  const float w[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  // A null sigma pointer, or null weights in the weighted form, is refused.
  EXPECT_EQ(dirBandShrink_16s(img, nullptr, 0, 4, 3, 1, 0.1f, 4), 0);
  EXPECT_EQ(dirBandShrinkW_16s(img, nullptr, 0, 4, 1, 0.5f, w, 0.1f, 4), 0);
  const float sg[2] = {1, 1};
  EXPECT_EQ(dirBandShrinkW_16s(img, sg, 0, 4, 1, 0.5f, nullptr, 0.1f, 4), 0);
}

// thr = 0 with gain 3 gives an infinite slope: no NaN may reach the output,
// and where M = 0 the floor gain applies.
TEST(DirBandShrink, ZeroThresholdStaysFinite) {
  RefArgs a = args(false, false, 8);
  a.thr[0] = 0.0f;
  Image<int16_t> img;
  fillPlanes(img, 40, 40, 21);
  // A flat patch where every response is 0.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 20; ++x) img.rowPtr(y)[x] = 500;
  const auto ref = reference(planesOf(img), 40, 40, a);
  ASSERT_EQ(run(img, a), 1);
  EXPECT_EQ(maxDiff(img, ref), 0);
  // Deep in the flat patch every response is 0, so the gain falls to gLo, the rebuilt term is 0
  // and the sample keeps 500.
  for (int y = 8; y < 32; ++y) EXPECT_EQ(img.rowPtr(y)[9], 500);
}

TEST(DirBandShrink, FixedPoints) {
  for (bool weighted : {false, true}) {
    SCOPED_TRACE(weighted);
    // A flat plane comes back unchanged.
    Image<int16_t> flat, flatBefore;
    // A flat plane has a zero high band, so every form returns its low band, the same constant.
    fillConst(flat, 33, 31, 1234);
    copyRec(flat, flatBefore);
    ASSERT_EQ(run(flat, args(false, weighted, 8)), 1);
    EXPECT_TRUE(same(flat, flatBefore));
    PlanarImage<int16_t> flat3, flat3Before;
    fillConst(flat3, 33, 31, 1234);
    copyRec(flat3, flat3Before);
    ASSERT_EQ(run(flat3, args(true, weighted, 4)), 1);
    // Only the interior is compared: the weighted three-plane form writes 0 in the frame.
    EXPECT_TRUE(sameIn(flat3, flat3Before, 8, 8, 25, 23));
    // Sigma {0.3, 0.3}: split made, the low band equals the image.
    RefArgs a = args(false, weighted, 4);
    a.sigma[0] = a.sigma[1] = 0.3f;
    Image<int16_t> img, before;
    fillPlanes(img, 35, 30, 5);
    copyRec(img, before);
    ASSERT_EQ(run(img, a), 1);
    EXPECT_TRUE(same(img, before));
    a.three = true;
    PlanarImage<int16_t> p3, p3before;
    fillPlanes(p3, 35, 30, 6);
    copyRec(p3, p3before);
    ASSERT_EQ(run(p3, a), 1);
    // Plain three-plane frames take the low band, here equal to the image, so everything matches;
    // weighted frames become 0, checked at corners of planes 0 and 2.
    if (weighted) {
      EXPECT_TRUE(sameIn(p3, p3before, 8, 8, 27, 22));
      EXPECT_EQ(p3.rowPtr(0, 0)[0], 0);
      EXPECT_EQ(p3.rowPtr(2, 29)[34], 0);
    } else {
      EXPECT_TRUE(same(p3, p3before));
    }
  }
}

// The one-plane frame changes only by the median; the interior by both.
TEST(DirBandShrink, OnePlaneFrameOnlyByMedian) {
  for (bool weighted : {false, true}) {
    Image<int16_t> img, medianOnly;
    // Noise of 20 gives the median something to change.
    fillPlanes(img, 40, 36, 8, 20.0f);
    copyRec(img, medianOnly);
    static_cast<void>(median_16s(medianOnly, 2));
    ASSERT_EQ(run(img, args(false, weighted, 8), 2), 1);
    // The frame of a 40 x 36 plane: 8 columns and rows on each side.
    for (int y = 0; y < 36; ++y)
      for (int x = 0; x < 40; ++x)
        if (x < 8 || y < 8 || x >= 32 || y >= 28) {
          ASSERT_EQ(img.rowPtr(y)[x], medianOnly.rowPtr(y)[x]);
        }
  }
}

TEST(DirBandShrink, WeightedMixAndWeights) {
  Image<int16_t> src;
  fillPlanes(src, 40, 40, 9, 10.0f);
  // All weights 0 zero the weighted term; mix 0.99 adds no plain term, so
  // the interior is the low band alone. A large amount makes even a 1%
  // share of the plain term show.
  RefArgs a = args(false, true, 8);
  for (float& w : a.w) w = 0.0f;
  a.mix = 0.99f;
  a.amount = 40.0f;
  Image<int16_t> img;
  copyRec(src, img);
  Image<int16_t> lowOnly;
  copyRec(src, lowOnly);
  // With all weights 0 every T and S is 0, so the output is the low band alone, which gauss9_16s
  // gives with the same sigmas.
  static_cast<void>(gauss9_16s(lowOnly, a.sigma[0], a.sigma[1]));
  ASSERT_EQ(run(img, a), 1);
  EXPECT_TRUE(sameIn(img, lowOnly, 8, 8, 32, 32));  // weighted term 0, no plain term
  // mix 0.98 with zero weights: 0.02 * amount of the plain rebuild.
  a.mix = 0.98f;
  copyRec(src, img);
  const auto ref = reference(planesOf(img), 40, 40, a);
  ASSERT_EQ(run(img, a), 1);
  EXPECT_EQ(maxDiff(img, ref), 0);
  // 0.8 times the plain rebuild must show somewhere in the interior.
  EXPECT_FALSE(sameIn(img, lowOnly, 8, 8, 32, 32));
}

TEST(DirBandShrink, SumsSaturate) {
  // A near-full-scale plane with a strong gain: the interior clips at 32767
  // and negative results stay negative.
  RefArgs a = args(false, false, 4);
  // Every gain then lies between 10 and 40, on samples scaled by 150.
  a.gHi = 40.0f;
  a.gLo = 10.0f;
  Image<int16_t> img;
  fillPlanes(img, 32, 32, 12, 30.0f, 150.0f);
  const auto ref = reference(planesOf(img), 32, 32, a);
  ASSERT_EQ(run(img, a), 1);
  EXPECT_EQ(maxDiff(img, ref), 0);
  bool hi = false, lo = false;
  for (int y = 8; y < 24; ++y)
    for (int x = 8; x < 24; ++x) {
      // Both a sample clipped at the top and a negative one must occur in the interior.
      hi |= img.rowPtr(y)[x] == 32767;
      lo |= img.rowPtr(y)[x] < 0;
    }
  EXPECT_TRUE(hi);
  EXPECT_TRUE(lo);
}

}  // namespace
