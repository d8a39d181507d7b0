// The denoising 2x kernels of planar frames: rejections, the fast path and
// the gates, fixed points, the per-pixel definition, the allowance, empty
// slots, the shift sets and tiles on many threads.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engines/candidates/candidate_test_support.h"
#include "engines/denoise2x/denoise2x_kernel.h"
#include "engines/denoise2x/denoise2x_reference.h"
#include "engines/estimates/phase_images.h"
#include "engines/estimates/prefilter.h"
#include "image/core/image_ops.h"
#include "image/core/parallel.h"

namespace {

using cand::fillWith;
using cand::px;
using cand::sameSamples;
using d2xtest::Params;
using Planar = PlanarImage<uint8_t>;
using Gen = std::function<int(int t, int p, int x, int y)>;

// The kernel's border: the fixed-point test checks only samples at least kB from every edge, and
// the single-phase test expects the top kB rows to keep the estimate.
constexpr int kB = kDenoise2xBorder;
// Outputs are pre-filled with this value, so a sample the kernel never writes still reads 0xA5
// afterwards, as the negative-centre test expects.
constexpr uint8_t kSentinel = 0xA5;

// 2c + 1 frames (t = -c..c) and four sentinel-filled outputs.
struct D2xRun {
  // Indexed by t + centre, so frames[centre] is time 0 and frames[0] is the earliest.
  std::vector<Planar> frames;
  // One output per phase; the fixed-point test places phase p at the half-sample offset ((p & 1) /
  // 2, (p >> 1) / 2) from the centre's sample.
  Planar out[4];
  Params p;

  // The generator sees the signed time t = -centre..centre and the plane index 0..2 (luma first),
  // and its result is truncated to a byte.
  D2xRun(int w, int h, const Gen& gen, int centre = 3) : frames(2 * centre + 1) {
    for (int t = 0; t <= 2 * centre; ++t) {
      frames[t].allocate(w, h);
      for (int k = 0; k < 3; ++k)
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) px(frames[t], k, x, y) = uint8_t(gen(t - centre, k, x, y));
    }
    for (Planar& o : out) {
      o.allocate(w, h);
      fillWith(o, kSentinel);
    }
  }
  // For 2c + 1 frames the integer division gives c, e.g. 7 frames give 3, so frames[centre()] is
  // the frame generated at t = 0.
  int centre() const { return int(frames.size()) / 2; }
  const Planar& c() const { return frames[centre()]; }
  // Passes a centre other than the one the frames were built for; the negative-centre test uses
  // this.
  int operator()(int centre) { return p.run(frames.data(), centre, out); }
  int operator()() { return p.run(frames.data(), centre(), out); }
};

// A pure hash of (seed, t, plane, x, y), so two runs built with the same seed get identical
// frames, which the rows-versus-maps and tile tests rely on.
Gen noise(uint32_t seed) {
  return [seed](int t, int p, int x, int y) {
    uint32_t h = seed ^ uint32_t(t) * 73856093u ^ uint32_t(p) * 19349663u ^ uint32_t(x) * 83492791u ^
                 uint32_t(y) * 2654435761u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    // Only the low byte is kept, so samples span 0..255.
    return int((h ^ (h >> 15)) & 0xFF);
  };
}

// Textured frames with a pan of (vx, vy) per frame and some noise: the kind
// of input on which candidates differ and many costs tie.
Gen panned(int vx, int vy, uint32_t seed) {
  const Gen n = noise(seed);
  return [=](int t, int p, int x, int y) {
    // Frame t is frame 0 moved by t times (vx, vy): the sample at (x, y) in frame t equals the one
    // at (x - vx t, y - vy t) in frame 0, apart from the noise.
    const double u = x - vx * t, v = y - vy * t;
    // Luma carries no offset; the two chroma planes sit 15 and 30 above it.
    const double base = 120 + 60 * std::sin(0.37 * u) * std::cos(0.29 * v) + (p == 0 ? 0 : 15 * p);
    // The noise term is -4..4, and the clamp keeps the sum a valid byte.
    return std::clamp(int(base) + (n(t, p, x, y) % 9) - 4, 0, 255);
  };
}

// Still columns of alternating luma with a little noise: a steep gradient
// everywhere (so the allowance reaches its cap at a small sigma), while the
// pairs within a column match to the noise.
Gen stripes(uint32_t seed) {
  const Gen n = noise(seed);
  // Luma alternates 78 / 178 by column parity and chroma stays at 120, each with -4..4 of noise.
  return [=](int t, int p, int x, int y) { return (p == 0 ? 128 + ((x & 1) ? 50 : -50) : 120) + (n(t, p, x, y) % 9) - 4; };
}

Planar copyOf(const Planar& s) {
  Planar d;
  // EXPECT rather than ASSERT, so a failed copy is reported and the caller still gets d.
  EXPECT_EQ(copyPlanar_8u(&s, &d), vpp::kOk);
  return d;
}

Planar estimate(const Planar& c, int p) {
  Planar e(c.width, c.height);
  // Sentinel-filled like the outputs, so samples that makePhaseImage leaves alone compare equal to
  // samples the kernel leaves alone.
  fillWith(e, kSentinel);
  // The phase's horizontal half-step is p & 1 and its vertical one p >> 1.
  EXPECT_EQ(makePhaseImage_8u(c, e, p & 1, p >> 1), 1);
  return e;
}

Planar sharpened(const Planar& c, float s) {
  Planar d = copyOf(c);
  PrefilterWork<uint8_t> w;
  // Only luma gets the strength s; both chroma planes get 1.0.
  const float strength[3] = {s, 1.0f, 1.0f};
  prefilterFrame_8uP3(w, d, strength, 0);
  return d;
}

bool framesEqual(const std::vector<Planar>& a, const std::vector<Planar>& b) {
  // Walks a's length only; b must have at least as many frames.
  for (size_t i = 0; i < a.size(); ++i)
    if (!sameSamples(a[i], b[i], a[i].width, a[i].height)) return false;
  return true;
}

std::vector<Planar> copies(const std::vector<Planar>& f) {
  std::vector<Planar> c(f.size());
  for (size_t i = 0; i < f.size(); ++i) EXPECT_EQ(copyPlanar_8u(&f[i], &c[i]), vpp::kOk);
  return c;
}

// ---- rejections and gates ------------------------------------------------------------

TEST(Denoise2xKernel, RejectedArgumentsCopyTheUnsharpenedCentre) {
  // Each row changes one argument of an accepted run: 46 is accepted and 45 refused on either
  // side, nS + nT of 12 runs while 13 is refused, centre 4 runs and 5 is refused, a zero count is
  // refused, and centre 0 runs.
  struct Case {
    const char* what;
    int w, h, nS, nT, centre, result;
  } cases[] = {
      {"46 x 46, 12 slots, c 4", 46, 46, 6, 6, 4, 1},
      {"width 45", 45, 46, 3, 3, 3, 0},
      {"height 45", 46, 45, 3, 3, 3, 0},
      {"nS 0", 46, 46, 0, 3, 3, 0},
      {"nT 0", 46, 46, 3, 0, 3, 0},
      {"13 slots", 46, 46, 6, 7, 3, 0},
      {"c 5", 48, 48, 3, 3, 5, 0},
      {"c 0", 46, 46, 3, 3, 0, 1},
  };
  for (const Case& k : cases) {
    D2xRun r(k.w, k.h, noise(1), k.centre);
    r.p.counts[0] = k.nS, r.p.counts[1] = k.nT;
    // A sharpness other than 1 makes sure a refusal neither sharpens the caller's frames nor
    // writes a sharpened centre.
    r.p.sharpness = 1.5f;
    const std::vector<Planar> before = copies(r.frames);
    EXPECT_EQ(r(), k.result) << k.what;
    if (k.result == 0) {
      EXPECT_TRUE(framesEqual(r.frames, before)) << k.what;
      // On refusal every phase, not just phase 0, is a plain copy of the centre.
      for (const Planar& o : r.out) EXPECT_TRUE(sameSamples(o, r.c(), k.w, k.h)) << k.what;
    }
  }
}

TEST(Denoise2xKernel, MissingArraysSmallFramesAndOutputsAreRejected) {
  const float* const none = nullptr;
  // Cases 0 to 4 pass one null array each, case 5 narrows a frame, case 6 frees a frame, case 7
  // gives an output one row short, and case 8 calls the B entry point with nullptr after its
  // balance array.
  for (int which = 0; which < 9; ++which) {
    D2xRun r(60, 56, noise(2));
    float s[4], e[4], cw[4], b[4];
    int n[2] = {3, 3};
    std::fill(s, s + 4, 6.0f), std::fill(e, e + 4, 0.1f), std::fill(cw, cw + 4, 1.0f), std::fill(b, b + 4, 0.6f);
    const float* sigma = which == 0 ? none : s;
    const float* ew = which == 1 ? none : e;
    const float* chroma = which == 2 ? none : cw;
    const int* counts = which == 3 ? nullptr : n;
    const float* balance = which == 4 ? none : b;
    if (which == 5) r.frames[0].allocate(59, 56);
    if (which == 6) r.frames[6].release();
    if (which == 7) r.out[2].allocate(60, 55);
    const int res = which == 8 ? denoise2xKernelB_8u(r.frames.data(), 3, r.out[0], r.out[1], r.out[2], r.out[3], s,
                                                     1.2f, e, cw, n, b, nullptr, s, 0)
                               : denoise2xKernel_8u(r.frames.data(), 3, r.out[0], r.out[1], r.out[2], r.out[3],
                                                    sigma, 1.2f, ew, chroma, counts, balance, 0);
    EXPECT_EQ(res, 0) << which;
    for (const Planar& o : r.out) {
      // The refusal leaves the outputs at their allocated width.
      EXPECT_EQ(o.width, 60) << which;
      EXPECT_TRUE(sameSamples(o, r.c(), 60, 56)) << which;
    }
  }
}

TEST(Denoise2xKernel, ANegativeCentreWritesNothing) {
  D2xRun r(60, 56, noise(3));
  // Unlike the other refusals, nothing is copied out: every output keeps the sentinel.
  EXPECT_EQ(r(-1), 0);
  for (const Planar& o : r.out) EXPECT_EQ(px(o, 1, 30, 30), kSentinel);
}

TEST(Denoise2xKernel, NoRefinedPhaseGivesTheCentreAndItsEstimatesFramesUntouched) {
  // All four values fall below 0.51 (the third is the largest float under it), and NaN is treated
  // the same way, so no phase is refined.
  for (float s : {0.0f, 0.5f, std::nextafter(0.51f, 0.0f), NAN}) {
    D2xRun r(64, 60, noise(4));
    r.p.sigmas(s, s, s, s);
    r.p.sharpness = 2.0f;
    const std::vector<Planar> before = copies(r.frames);
    EXPECT_EQ(r(), 1) << s;
    // With nothing refined the frames are not sharpened even at sharpness 2.
    EXPECT_TRUE(framesEqual(r.frames, before)) << s;
    EXPECT_TRUE(sameSamples(r.out[0], r.c(), 64, 60)) << s;
    for (int p = 1; p < 4; ++p) EXPECT_TRUE(sameSamples(r.out[p], estimate(r.c(), p), 64, 60)) << s << " " << p;
  }
}

TEST(Denoise2xKernel, Sigma051RefinesThatPhaseAlone) {
  // Frames of one level with noise of +-1: many candidates cost 0 or 1 and
  // weigh even at the narrowest table.
  const Gen n = noise(5);
  for (int refined = 0; refined < 4; ++refined) {
    // Each plane is one level plus noise in -1..1, since n(...) % 3 is 0..2.
    D2xRun r(64, 60, [&](int t, int k, int x, int y) { return 100 + 20 * k + n(t, k, x, y) % 3 - 1; });
    r.p.sigmas(0.3f, 0.3f, 0.3f, 0.3f);
    r.p.sigma[refined] = 0.51f;
    r.p.sharpness = 1.0f;
    ASSERT_EQ(r(), 1);
    for (int p = 0; p < 4; ++p) {
      // At sharpness 1 the unrefined phase 0 is expected to be the centre itself; the other
      // unrefined phases are their estimates.
      const Planar e = p == 0 && refined != 0 ? copyOf(r.c()) : estimate(r.c(), p);
      // Exactly the refined phase differs from its fallback.
      EXPECT_EQ(sameSamples(r.out[p], e, 64, 60), p != refined) << refined << " " << p;
      // Outside the interior the estimate (or the centre) stays.
      EXPECT_TRUE(sameSamples(r.out[p], e, 64, kB)) << p;
    }
  }
}

TEST(Denoise2xKernel, AnUnrefinedPhase00IsTheSharpenedCentre) {
  D2xRun r(64, 60, noise(6));
  // Phase 0 stays under 0.51 while phase 1 refines, and that run is what sharpens the centre.
  r.p.sigmas(0.5f, 6.0f, 0.0f, 0.0f);
  r.p.sharpness = 1.8f;
  // Computed before the run, because the run sharpens r.c() in place.
  const Planar expected = sharpened(r.c(), 1.8f);
  ASSERT_EQ(r(), 1);
  EXPECT_TRUE(sameSamples(r.out[0], expected, 64, 60));
  // The caller's frames come back sharpened.
  EXPECT_TRUE(sameSamples(r.c(), expected, 64, 60));
}

TEST(Denoise2xKernel, ShiftSetsUseTheSignedTest) {
  struct Case {
    int gx, gy;
    TemporalShiftSet set;
  } cases[] = {{0, 0, kZeroShift},   {-4, 0, kSmallShift}, {-3, -3, kSmallShift}, {2, 2, kSmallShift},
               {-4, 2, kSmallShift}, {3, 0, kLargeShift},  {0, 3, kLargeShift},   {-4, 3, kLargeShift},
               {1, 1, kSmallShift},  {4, 4, kLargeShift}};
  // The range is signed: a component of -4 still gives the small set while +3 gives the large one,
  // e.g. (-4, 2) is small but (-4, 3) is large.
  for (const Case& c : cases) EXPECT_EQ(temporalShiftSet(c.gx, c.gy), c.set) << c.gx << "," << c.gy;
}

// ---- fixed points --------------------------------------------------------------------

// Constant frames and linear ramps of even slopes, still or moving along the
// global motion, are fixed points in the interior: every candidate is the
// mean of a pair symmetric about the sample point, and the estimates are
// exact there.
TEST(Denoise2xKernel, ConstantsAndEvenRampsComeBackExact) {
  constexpr int W = 58, H = 54;
  struct Case {
    int a, b, vx, vy;
  } cases[] = {{0, 0, 0, 0}, {2, 2, 0, 0}, {2, -2, 1, 1}, {-2, 2, -4, 0}, {2, 0, 3, -1}, {0, -2, -2, 3}};
  for (const Case& c : cases)
    for (bool gauss : {false, true}) {
      const auto f = [&](int t, int k, double x, double y) {
        // W / 2.0 = 29 and H / 2.0 = 27 are whole, so with even slopes the ramp is an integer at
        // half-sample points: a = 2 at x + 0.5 adds exactly 1, and the exact comparison below
        // holds.
        return 118 + 10 * k + c.a * (x - c.vx * t - W / 2.0) + c.b * (y - c.vy * t - H / 2.0);
      };
      D2xRun r(W, H, [&](int t, int k, int x, int y) { return int(std::lround(f(t, k, x, y))); });
      // Box and Gaussian cost ranking must both keep the fixed point.
      r.p.gaussRanking = gauss;
      r.p.sigmas(10.0f, 10.0f, 10.0f, 10.0f);
      ASSERT_EQ(r(), 1);
      for (int ph = 0; ph < 4; ++ph)
        for (int k = 0; k < 3; ++k)
          for (int y = kB; y < H - kB; ++y)
            for (int x = kB; x < W - kB; ++x)
              ASSERT_EQ(px(r.out[ph], k, x, y), f(0, k, x + (ph & 1) / 2.0, y + (ph >> 1) / 2.0))
                  << "ramp " << c.a << "," << c.b << " motion " << c.vx << "," << c.vy << " phase " << ph
                  << (gauss ? " gauss" : " box");
    }
}

// ---- the definition ------------------------------------------------------------------

struct DefinitionCase {
  const char* what;
  Gen gen;
  int centre;
  // Edits the default Params before the kernel and the reference both run.
  std::function<void(Params&)> set;
};

void expectDefinition(const DefinitionCase& c, int W = 66, int H = 62) {
  D2xRun r(W, H, c.gen, c.centre);
  c.set(r.p);
  // The reference gets its own copy of the frames; the kernel's in-place sharpening is then
  // compared with the reference's.
  std::vector<Planar> refFrames = copies(r.frames);
  Planar expected[4];
  for (Planar& e : expected) {
    e.allocate(W, H);
    fillWith(e, kSentinel);
  }
  // Expected outputs start as sentinels like the kernel's, so samples neither writes still match.
  d2xtest::Denoise2xReference ref(refFrames, r.p, expected);
  ASSERT_EQ(r(), 1) << c.what;
  EXPECT_TRUE(framesEqual(r.frames, refFrames)) << c.what;
  for (int p = 0; p < 4; ++p) EXPECT_TRUE(sameSamples(r.out[p], expected[p], W, H)) << c.what << " phase " << p;
}

TEST(Denoise2xKernel, MatchesThePerPixelDefinition) {
  const DefinitionCase cases[] = {
      {"defaults, still", panned(0, 0, 1), 3, [](Params&) {}},
      {"pan (1, 1)", panned(1, 1, 2), 3, [](Params&) {}},
      {"pan (-4, 0), c 4: small-shift", panned(-4, 0, 3), 4, [](Params& p) { p.counts[0] = 2, p.counts[1] = 5; }},
      {"pan (3, 0): large-shift", panned(3, 0, 4), 3, [](Params&) {}},
      {"pan (2, 0), c 4: small-shift reaches distance 4", panned(2, 0, 16), 4, [](Params&) {}},
      {"c 4", panned(1, 0, 5), 4, [](Params& p) { p.counts[0] = 6, p.counts[1] = 6; }},
      {"c 0: spatial only", panned(0, 0, 6), 0, [](Params&) {}},
      {"c 1, balance 0.05f and 0.95f both kinds", panned(0, 1, 7), 1,
       [](Params& p) { p.balance[0] = 0.05f, p.balance[1] = 0.95f, p.balance[2] = 0.5f, p.balance[3] = 0.2f; }},
      {"balance 1 and 0: one kind each", panned(1, 0, 8), 2,
       [](Params& p) { p.balance[0] = 1.0f, p.balance[1] = 0.0f, p.balance[2] = 0.96f, p.balance[3] = 0.04f; }},
      {"sigma in [0.51, 1): allowance at most 1", noise(9), 2,
       [](Params& p) { p.sigmas(0.51f, 0.7f, 0.99f, 0.8f); }},
      {"chroma 8/64, 9/64, 4, 0", panned(0, 1, 10), 2,
       [](Params& p) {
         p.chromaWeight[0] = 0.14f, p.chromaWeight[1] = 0.15f, p.chromaWeight[2] = 4.0f, p.chromaWeight[3] = 0.0f;
       }},
      {"large sigmas saturate the allowance", noise(11), 2,
       [](Params& p) { p.sigmas(40.0f, 130.0f, 200.0f, 300.0f); }},
      {"stripes: the allowance's cap binds", stripes(17), 2, [](Params& p) { p.sigmas(2.0f, 2.0f, 2.0f, 2.5f); }},
      {"estimate weights 0, 1, 3; shown weights", panned(2, -1, 12), 3,
       [](Params& p) {
         p.estimateWeight[0] = 0.0f, p.estimateWeight[1] = 1.0f, p.estimateWeight[2] = 3.0f;
         p.showWeights = 1;
       }},
      {"unrefined (1,1), shown weights", panned(0, 0, 13), 2,
       [](Params& p) {
         // Phase 3, the (1, 1) phase, falls below 0.51 and stays unrefined.
         p.sigmas(6.0f, 7.0f, 5.0f, 0.2f);
         p.showWeights = 1;
       }},
      {"Gaussian ranking", panned(1, -1, 14), 3,
       [](Params& p) {
         p.gaussRanking = true;
         p.costSigmaSpatial[0] = 0.8f, p.costSigmaSpatial[1] = 2.0f, p.costSigmaSpatial[2] = 4.5f;
         p.costSigmaTemporal[0] = 1.5f, p.costSigmaTemporal[3] = 0.5f;
       }},
      {"sharpness 2", panned(1, 0, 15), 2, [](Params& p) { p.sharpness = 2.0f; }},
  };
  for (const DefinitionCase& c : cases) expectDefinition(c);
}

TEST(Denoise2xKernel, RowsAndWholeImageMapsAgree) {
  for (int seed : {21, 22}) {
    // Two runs built from the same seed hold identical frames; the pan is (0, 1) for seed 21 and
    // (1, 1) for seed 22.
    D2xRun a(70, 64, panned(seed - 21, 1, seed)), b(70, 64, panned(seed - 21, 1, seed));
    a.p.showWeights = b.p.showWeights = 1;
    ASSERT_EQ(a(), 1);
    // The stepwise entry point gets exactly the arguments that a.p.run passes, so any difference
    // comes from the two computations.
    ASSERT_EQ(denoise2xKernelStepwise_8u(b.frames.data(), 3, b.out[0], b.out[1], b.out[2], b.out[3], b.p.sigma,
                                         b.p.sharpness, b.p.estimateWeight, b.p.chromaWeight, b.p.counts,
                                         b.p.balance, b.p.showWeights),
              1);
    for (int p = 0; p < 4; ++p) EXPECT_TRUE(sameSamples(a.out[p], b.out[p], 70, 64)) << seed << " " << p;
  }
}

// ---- empty slots ---------------------------------------------------------------------

// Temporal candidates whose cost saturates (earlier frames black, later ones
// white, against a checkerboard centre) never enter a slot, and spatial ones
// are switched off: every slot stays empty. At sigma 100 and a gradient
// allowance of 39, an empty slot's key 255 - 39 would buy it a weight of 2,
// twice the estimate's, for a value nobody wrote; it must weigh nothing, so
// every phase is its estimate.
TEST(Denoise2xKernel, EmptySlotsWeighNothingAtSigma100) {
  constexpr int W = 64, H = 60;
  // Earlier frames are black and later ones white; the centre's luma is a 0 / 255 checkerboard and
  // its chroma 128.
  D2xRun r(W, H, [](int t, int k, int x, int y) {
    if (t < 0) return 0;
    if (t > 0) return 255;
    return k == 0 ? ((x + y) % 2 == 0 ? 0 : 255) : 128;
  });
  r.p.sigmas(100.0f, 100.0f, 100.0f, 100.0f);
  // Balance 1 on every phase switches off the spatial candidates, as the comment above says.
  r.p.balances(1.0f);
  r.p.sharpness = 1.0f;
  ASSERT_EQ(r(), 1);
  for (int p = 0; p < 4; ++p) {
    const Planar e = estimate(r.c(), p);
    // The region compared is inset by 3 samples from each edge.
    EXPECT_TRUE(sameSamples(r.out[p], e, W - 6, H - 6, 3, 3, 3, 3)) << p;
  }
}

// ---- threads -------------------------------------------------------------------------

TEST(Denoise2xKernel, TilesOnOneAndManyThreadsAgree) {
  // Twelve overlapping 76 x 70 tiles: x steps by (170 - 76) / 3 = 31 and y by (130 - 70) / 2 = 30,
  // so the last tile spans x 93..168 and y 60..129.
  constexpr int W = 170, H = 130, tw = 76, th = 70, nx = 4, ny = 3;
  D2xRun src(W, H, panned(1, -1, 30));
  const auto runTiles = [&](int threads) {
    std::vector<std::vector<Planar>> outs(nx * ny);
    parallelFor(
        nx * ny,
        [&](int i) {
          const int x0 = (i % nx) * ((W - tw) / (nx - 1)), y0 = (i / nx) * ((H - th) / (ny - 1));
          // Seven frames with centre 3, matching the src run's default centre.
          std::vector<Planar> f(7);
          for (int t = 0; t < 7; ++t) {
            f[t].allocate(tw, th);
            for (int k = 0; k < 3; ++k)
              for (int y = 0; y < th; ++y)
                for (int x = 0; x < tw; ++x) px(f[t], k, x, y) = px(src.frames[t], k, x0 + x, y0 + y);
          }
          outs[i].resize(4);
          for (Planar& o : outs[i]) {
            o.allocate(tw, th);
            fillWith(o, kSentinel);
          }
          Planar* o = outs[i].data();
          // All tiles read the same Params, and each writes only its own outs[i].
          static_cast<void>(src.p.run(f.data(), 3, o));
        },
        threads);
    return outs;
  };
  // The single-thread run is the baseline for the run given 0 as its thread count, compared tile
  // by tile and phase by phase.
  const auto one = runTiles(1), many = runTiles(0);
  for (int i = 0; i < nx * ny; ++i)
    for (int p = 0; p < 4; ++p) EXPECT_TRUE(sameSamples(one[i][p], many[i][p], tw, th)) << i << " " << p;
}

}  // namespace
