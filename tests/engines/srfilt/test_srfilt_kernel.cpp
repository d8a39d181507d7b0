// The same-size N-frame filter kernels: refusals and the unfiltered path,
// the per-pixel reference on small frame sets, the offset sets of a moving
// scene, the chroma and balance switches, the prefiltered rim, the centre
// weight, and constant and ramp fixed points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engines/estimates/prefilter.h"
#include "engines/estimates/shift_search.h"
#include "srfilt_reference.h"
#include "srfilt_test_support.h"

namespace {

using namespace srfilttest;

// A deterministic noise sample in [0, 1).
double noise(uint32_t seed, int k, int x, int y) {
  // Mixes the coordinates, the plane and the seed into 32 bits and then scrambles them with shifts
  // and a multiply.
  uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(k) * 83492791u ^ seed * 2654435761u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  // Keeps the low 24 bits and divides by 2^24, so the result lies in [0, 1).
  return double(h & 0xFFFFFF) / double(1 << 24);
}

// 2c + 1 frames of a textured scene moving by (gx, gy) per frame, with a
// little noise of their own: planes around 120 (Y), 110 (Cb), 140 (Cr).
FrameSet movingScene(int c, int w, int h, int gx, int gy, uint32_t seed, int ownNoise = 6) {
  return FrameSet(2 * c + 1, w, h, [=](int i, int k, int x, int y) {
    // Scene coordinates: frame i is the scene moved by (i - c) (gx, gy), so centre frame c is
    // unmoved. With c 1 and gx 2, frame 0 samples u = x + 2.
    const int u = x - (i - c) * gx, v = y - (i - c) * gy;
    // Texture plus scene noise, both taken at (u, v), so they move with the scene.
    const double base = (k == 0 ? 120 : (k == 1 ? 110 : 140)) + 50 * std::sin(0.3 * u) * std::cos(0.25 * v) +
                        (k == 0 ? 30 : 20) * (noise(seed, k, u, v) - 0.5);
    // Per-frame noise uses seed + 1 + i at the pixel's own (x, y), so it does not move with the
    // scene and differs from frame to frame. The value is clamped to 0..255 and rounded.
    return int(std::lround(std::clamp(base + ownNoise * (noise(seed + 1 + i, k, x, y) - 0.5), 0.0, 255.0)));
  });
}

// The frame size whose interior is iw x ih for 2c + 1 frames, range (4, 4).
int sizeFor(int c, int interior) { return 2 * (4 * c + 8) + interior; }

// ---- refusals and the unfiltered path ---------------------------------------------------------

TEST(SrFiltKernel, RejectedArgumentsGiveTheUnprocessedCentreAndZero) {
  struct Case {
    const char* name;
    int frames;
    int width;
    std::function<void(Params&)> change;
  };
  const int c1 = sizeFor(1, 10);
  const std::vector<Case> cases = {
      {"counts (6, 7)", 3, c1, [](Params& p) { p.counts[0] = 6, p.counts[1] = 7; }},
      {"no spatial slot", 3, c1, [](Params& p) { p.counts[0] = 0; }},
      {"no temporal slot", 3, c1, [](Params& p) { p.counts[1] = 0; }},
      {"eleven frames", 11, sizeFor(5, 10), [](Params&) {}},
      {"a centre 2 bx + 1 wide", 3, 2 * 12 + 1, [](Params&) {}},
      {"a negative range", 3, c1, [](Params& p) { p.shiftRange[0] = -1; }},
      {"the Gaussian variant, counts (6, 7)", 3, c1, [](Params& p) {
         p.gaussRanking = true;
         p.counts[0] = 6, p.counts[1] = 7;
       }}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A still scene, 40 rows high.
    FrameSet run = movingScene(k.frames / 2, k.width, 40, 0, 0, 3);
    // Snapshot for checking the output and checking that no input frame was altered.
    const FrameSet before = run;
    Params p;
    k.change(p);
    Planar out;
    // A refusal returns 0, makes the output a copy of the centre, and leaves every frame as it
    // was.
    EXPECT_EQ(p.run(run.frames.data(), run.centre(), out), 0);
    EXPECT_EQ(firstDifference(out, before.frames[run.centre()]), "");
    for (size_t i = 0; i < run.frames.size(); ++i) EXPECT_EQ(firstDifference(run.frames[i], before.frames[i]), "");
  }
}

TEST(SrFiltKernel, RefusesFramesItCannotReadAndANegativeCentre) {
  const int w = sizeFor(1, 12);
  {
    SCOPED_TRACE("a neighbour narrower than the centre");
    FrameSet run = movingScene(1, w, 40, 0, 0, 4);
    // Frame 2 is made one sample narrower than the centre.
    run.frames[2].allocate(w - 1, 40);
    Planar out;
    EXPECT_EQ(Params().run(run.frames.data(), 1, out), 0);
    EXPECT_EQ(firstDifference(out, run.frames[1]), "");
  }
  {
    SCOPED_TRACE("a neighbour without pixels");
    FrameSet run = movingScene(1, w, 40, 0, 0, 4);
    run.frames[0].release();
    Planar out;
    EXPECT_EQ(Params().run(run.frames.data(), 1, out), 0);
    EXPECT_EQ(firstDifference(out, run.frames[1]), "");
  }
  {
    SCOPED_TRACE("larger neighbours are read at the centre's coordinates");
    FrameSet run = movingScene(1, w, 40, 0, 0, 4);
    FrameSet larger = movingScene(1, w, 40, 0, 0, 4);
    for (int i : {0, 2}) {
      // Each outer frame is replaced by a plane 9 wider and 7 taller whose top-left w x 40 block
      // holds the original samples. Equal outputs show that only the centre-sized region is read.
      Planar big(w + 9, 47);
      for (int k = 0; k < 3; ++k)
        for (int y = 0; y < 40; ++y)
          for (int x = 0; x < w; ++x) FrameSet::at(big, k, x, y) = FrameSet::at(larger.frames[i], k, x, y);
      larger.frames[i] = std::move(big);
    }
    Planar a, b;
    EXPECT_EQ(Params().run(run.frames.data(), 1, a), 1);
    EXPECT_EQ(Params().run(larger.frames.data(), 1, b), 1);
    EXPECT_EQ(firstDifference(a, b), "");
  }
  {
    SCOPED_TRACE("a negative centre");
    FrameSet run = movingScene(1, w, 40, 0, 0, 4);
    Planar out(5, 5);
    const uint8_t* data = out.p0;
    // Centre -1 is refused before the output is touched: its buffer pointer and width stay as they
    // were.
    EXPECT_EQ(Params().run(run.frames.data(), -1, out), 0);
    EXPECT_EQ(out.p0, data);
    EXPECT_EQ(out.width, 5);
  }
}

TEST(SrFiltKernel, AThresholdBelowItsLimitCopiesTheCentreAndLeavesTheFrames) {
  FrameSet run = movingScene(2, sizeFor(2, 12), sizeFor(2, 10), 1, 1, 5);
  const FrameSet before = run;
  Params p;
  p.threshold = 0.5f;
  Planar out(3, 3);  // re-allocated to the centre's size
  EXPECT_EQ(p.run(run.frames.data(), 2, out), 1);
  EXPECT_EQ(firstDifference(out, before.frames[2]), "");
  for (size_t i = 0; i < run.frames.size(); ++i) EXPECT_EQ(firstDifference(run.frames[i], before.frames[i]), "");

  // A NaN threshold also takes the copying path and returns 1.
  p.threshold = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(p.run(run.frames.data(), 2, out), 1);
  EXPECT_EQ(firstDifference(out, before.frames[2]), "");

  // From 0.50001 on it filters, and the frames come back sharpened.
  p.threshold = 0.50001f;
  EXPECT_EQ(p.run(run.frames.data(), 2, out), 1);
  // Filtering changes the input frames themselves, so the frames are compared with the snapshot.
  EXPECT_NE(firstDifference(run.frames[0], before.frames[0]), "");
}

// ---- the per-pixel reference --------------------------------------------------------------------

struct ModelCase {
  const char* name;
  int centre;
  float balance;
  int gx, gy;
  float chromaWeight;
  float sharpness;
  bool gaussRanking;
  int showWeights;
};

TEST(SrFiltKernel, MatchesThePerPixelReference) {
  const std::vector<ModelCase> cases = {
      {"c 1, balance 0, still", 1, 0.0f, 0, 0, 1.0f, 1.0f, false, 0},
      {"c 1, balance 0.5, still", 1, 0.5f, 0, 0, 1.0f, 1.5f, false, 0},
      {"c 1, balance 1, moving", 1, 1.0f, 2, 0, 1.0f, 1.5f, false, 0},
      {"c 1, balance 0.5, moving", 1, 0.5f, 1, -1, 0.5f, 1.0f, false, 0},
      {"c 4, balance 0, moving", 4, 0.0f, 1, 1, 1.0f, 1.5f, false, 0},
      {"c 4, balance 0.5, still", 4, 0.5f, 0, 0, 1.0f, 1.5f, false, 0},
      {"c 4, balance 0.5, moving (1, 1)", 4, 0.5f, 1, 1, 2.0f, 1.0f, false, 0},
      {"c 4, balance 1, moving (-3, 1)", 4, 1.0f, -3, 1, 1.0f, 1.5f, false, 0},
      {"c 4, balance 0.8, moving (3, 1)", 4, 0.8f, 3, 1, 4.0f, 3.0f, false, 0},
      {"c 4, balance 0.3, chroma factor 8", 4, 0.3f, 0, 0, 0.14f, 1.5f, false, 0},
      {"c 2, balance 0.625, weights shown", 2, 0.625f, 2, 0, 1.0f, 1.5f, false, 1},
      {"Gaussian ranking, c 1, still", 1, 0.625f, 0, 0, 1.0f, 1.5f, true, 0},
      {"Gaussian ranking, c 3, moving", 3, 0.4f, -2, 0, 1.0f, 1.0f, true, 0},
  };
  for (const ModelCase& m : cases) {
    SCOPED_TRACE(m.name);
    const int w = sizeFor(m.centre, 18), h = sizeFor(m.centre, 14);
    // The seed depends on c, so each centre size gets its own texture.
    FrameSet run = movingScene(m.centre, w, h, m.gx, m.gy, 17 + m.centre);
    // A separate copy for the reference, because running the kernel changes the frames it is
    // given.
    FrameSet model = run;
    Params p;
    p.threshold = 12.0f;
    p.balance = m.balance;
    p.chromaWeight = m.chromaWeight;
    p.sharpness = m.sharpness;
    p.gaussRanking = m.gaussRanking;
    p.showWeights = m.showWeights;
    p.counts[0] = 3, p.counts[1] = 4;
    if (m.gaussRanking) p.sigmas[0] = 1.5f, p.sigmas[1] = 0.8f;  // 0.8f is above 0.8: it smooths

    Planar out, expected;
    ASSERT_EQ(p.run(run.frames.data(), m.centre, out), 1);
    // The reference fills expected and exposes the shift it found as gx and gy.
    const SrFiltReference ref(model.frames, p, expected);
    // The found shift is compared only for balances above 0.05; the balance-0 cases skip this
    // check.
    if (m.balance > 0.05f) {
      EXPECT_EQ(ref.gx, m.gx);
      EXPECT_EQ(ref.gy, m.gy);
    }
    EXPECT_EQ(firstDifference(out, expected), "");
    // The output must differ from the centre, so the case exercises filtering and not the copying
    // path.
    EXPECT_NE(firstDifference(out, model.frames[m.centre]), "") << "nothing filtered";
    // The kernel and the reference must leave their frame sets in the same state.
    for (size_t i = 0; i < run.frames.size(); ++i)
      EXPECT_EQ(firstDifference(run.frames[i], model.frames[i]), "") << "frame " << i;
  }
}

// The named kernel makes its candidates by the one-pass rows; the stepwise
// kernel by the whole-image maps. Interiors around the rows' vector block.
TEST(SrFiltKernel, EqualsItsStepwiseDefinition) {
  const int interiors[][2] = {{2, 2}, {7, 3}, {16, 16}, {17, 5}, {40, 9}};
  for (const int c : {0, 1, 2, 4})
    for (const auto& in : interiors)
      for (const float balance : {0.3f, 0.625f, 0.9f}) {
        SCOPED_TRACE("c " + std::to_string(c) + ", " + std::to_string(in[0]) + "x" + std::to_string(in[1]) +
                     ", balance " + std::to_string(balance));
        FrameSet fast = movingScene(c, sizeFor(c, in[0]), sizeFor(c, in[1]), 1, 1, 61 + c);
        // Each kernel gets its own copy, since each one alters the frames it is given.
        FrameSet stepwise = fast;
        Params p;
        p.balance = balance;
        p.counts[0] = 3, p.counts[1] = 5;
        p.threshold = 9.0f;
        Planar a, b;
        ASSERT_EQ(p.run(fast.frames.data(), c, a), 1);
        // The stepwise kernel gets every setting the fast one used, including the shift range and
        // the weights flag.
        ASSERT_EQ(srFiltKernelStepwise_8u(stepwise.frames.data(), c, b, p.threshold, p.sharpness, p.centreWeight,
                                          p.chromaWeight, p.counts, p.balance, p.shiftRange, p.showWeights),
                  1);
        EXPECT_EQ(firstDifference(a, b), "");
      }
}

// ---- the offset sets ---------------------------------------------------------------------------

// A scene moving by (gx, gy) over nine frames: whether frames 0 and 8 take
// part is seen by changing them a little away from where the shift search
// looks (the search keeps its result) and comparing the outputs.
bool outermostFramesCount(int gx, int gy) {
  const int w = sizeFor(4, 20), h = sizeFor(4, 16);
  FrameSet a = movingScene(4, w, h, gx, gy, 29);
  FrameSet b = a;
  for (int i : {0, 8})
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((x + y) % 3 == 0) FrameSet::at(b.frames[i], 0, x, y) ^= 4;
  int sx[2], sy[2];
  // The search window begins 24 samples in, which is 4c + 8 for c 4, and spans w - 48 x h - 48.
  // With w 68 and h 64 that is exactly the 20 x 16 interior.
  EXPECT_EQ(globalShiftB_8u(a.frames.data(), 4, 24, 24, {w - 48, h - 48}, 4, 4, &sx[0], &sy[0]), 1);
  EXPECT_EQ(globalShiftB_8u(b.frames.data(), 4, 24, 24, {w - 48, h - 48}, 4, 4, &sx[1], &sy[1]), 1);
  // Both searches must return (gx, gy), so any difference in output comes from frames 0 and 8
  // being used as candidates and not from a different shift.
  EXPECT_EQ(sx[0], gx);
  EXPECT_EQ(sx[1], gx);
  EXPECT_EQ(sy[0], gy);
  EXPECT_EQ(sy[1], gy);
  Params p;
  p.balance = 1.0f;
  // Balance 1 and a temporal count of 11 give the neighbours their fullest share.
  p.counts[0] = 1, p.counts[1] = 11;
  p.threshold = 20.0f;
  Planar oa, ob;
  p.run(a.frames.data(), 4, oa);
  p.run(b.frames.data(), 4, ob);
  // Any difference means frames 0 and 8 entered the result.
  return firstDifference(oa, ob) != "";
}

TEST(SrFiltKernel, OffsetSetsFollowTheSignedShiftTest) {
  // The search finds shifts whose components share their parity; (-3, 1)
  // and (3, 1) differ only in the sign of the component above 1.
  EXPECT_TRUE(outermostFramesCount(0, 0)) << "still: set 1";
  EXPECT_TRUE(outermostFramesCount(-3, 1)) << "(-3, 1): set 2";
  EXPECT_FALSE(outermostFramesCount(3, 1)) << "(3, 1): set 3, no offsets at distance 4";
}

// ---- the switches ---------------------------------------------------------------------------------

TEST(SrFiltKernel, ChromaEntersTheCostAboveFactorEight) {
  // Flat luma, busy chroma: with luma costs alone every candidate ties.
  const int w = sizeFor(1, 20);
  // Luma is a flat 100. Chroma is noise seeded by plane and frame (k + 3i), so every plane of
  // every frame differs.
  const FrameSet run(3, w, w, [](int i, int k, int x, int y) {
    return k == 0 ? 100 : int(60 + 120 * noise(7, k + 3 * i, x, y));
  });
  auto filtered = [&](float chromaWeight) {
    FrameSet r = run;
    Params p;
    p.chromaWeight = chromaWeight;
    Planar out;
    p.run(r.frames.data(), 1, out);
    return out;
  };
  const Planar none = filtered(0.0f), eight = filtered(0.14f), nine = filtered(0.15f);
  // Weight 0.14 gives the same output as no chroma at all, while 0.15 already changes it.
  EXPECT_EQ(firstDifference(none, eight), "");
  EXPECT_NE(firstDifference(none, nine), "");
}

TEST(SrFiltKernel, BalanceZeroIgnoresTheNeighbours) {
  const int w = sizeFor(3, 16);
  FrameSet a = movingScene(3, w, w, 1, 0, 41);
  FrameSet b = movingScene(3, w, w, -2, 2, 43);
  // Both sets share the same centre and differ only in their neighbours' motion and noise.
  FrameSet::copy(a.frames[3], b.frames[3]);
  Params p;
  p.balance = 0.0f;
  Planar oa, ob;
  EXPECT_EQ(p.run(a.frames.data(), 3, oa), 1);
  EXPECT_EQ(p.run(b.frames.data(), 3, ob), 1);
  // At balance 0 neighbours that differ give identical outputs; at 0.5 they no longer do.
  EXPECT_EQ(firstDifference(oa, ob), "");
  p.balance = 0.5f;
  p.run(a.frames.data(), 3, oa);
  p.run(b.frames.data(), 3, ob);
  EXPECT_NE(firstDifference(oa, ob), "");
}

TEST(SrFiltKernel, OutsideTheInteriorTheOutputIsThePrefilteredCentre) {
  // With c 2 the rim b is 16 on each side.
  const int c = 2, w = sizeFor(c, 14), h = sizeFor(c, 12), b = 4 * c + 8;
  FrameSet run = movingScene(c, w, h, 1, 0, 51);
  Planar sharpened;
  FrameSet::copy(run.frames[c], sharpened);
  {
    PrefilterWork<uint8_t> work;
    const float s[3] = {1.5f, 1.0f, 1.0f};
    // A copy of the centre is prefiltered with strength 1.5 on plane 0 and 1.0 on planes 1 and 2,
    // for comparison with the kernel's own sharpening.
    prefilterFrame_8uP3(work, sharpened, s, 0);
  }
  Planar out;
  ASSERT_EQ(Params().run(run.frames.data(), c, out), 1);
  // The kernel leaves the centre frame sharpened in place, equal to the prefiltered copy.
  EXPECT_EQ(firstDifference(run.frames[c], sharpened), "");
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Samples within b of any edge lie outside the filtered interior.
        const bool inside = x >= b && x < w - b && y >= b && y < h - b;
        if (!inside) {
          ASSERT_EQ(FrameSet::at(out, k, x, y), FrameSet::at(sharpened, k, x, y)) << k << " " << x << ", " << y;
        }
      }
  // The interior, from (b, b) to (w - b, h - b), must be changed by filtering.
  EXPECT_NE(firstDifference(out, sharpened, b, b, w - b, h - b), "");
}

// A pixel without a weighted candidate keeps the centre: the centre weight
// never falls to 0.
TEST(SrFiltKernel, AZeroOrNaNCentreWeightKeepsPixelsWithoutCandidates) {
  const int w = sizeFor(1, 16);
  // Noise in 60..200, seeded per plane and frame, so neighbours rarely match the centre closely.
  const FrameSet run(3, w, w, [](int i, int k, int x, int y) { return int(60 + 140 * noise(9, k + 3 * i, x, y)); });
  // Zero, NaN and a negative centre weight must all match the reference.
  for (const float weight : {0.0f, std::numeric_limits<float>::quiet_NaN(), -1.0f}) {
    SCOPED_TRACE(weight);
    FrameSet r = run, model = run;
    Params p;
    p.centreWeight = weight;
    p.threshold = 0.6f;  // weights vanish from a cost of 2 on
    p.sharpness = 1.0f;
    Planar out, expected;
    ASSERT_EQ(p.run(r.frames.data(), 1, out), 1);
    const SrFiltReference ref(model.frames, p, expected);
    EXPECT_EQ(firstDifference(out, expected), "");
    int zeros = 0;
    // Inputs lie in 60..200, so a 0 in the interior, which starts at 12 = 4c + 8, would be a value
    // no input holds.
    for (int k = 0; k < 3; ++k)
      for (int y = 12; y < w - 12; ++y)
        for (int x = 12; x < w - 12; ++x) zeros += FrameSet::at(out, k, x, y) == 0;
    EXPECT_EQ(zeros, 0);
  }
}

// ---- fixed points -------------------------------------------------------------------------------------

TEST(SrFiltKernel, ConstantFramesAndRampsAreFixedPoints) {
  struct Case {
    const char* name;
    int centre;
    int gx, gy;
    std::function<int(int, int, int)> plane;  // (k, x, y) of the still scene
  };
  const std::vector<Case> cases = {
      {"constant", 2, 0, 0, [](int k, int, int) { return k == 0 ? 93 : (k == 1 ? 140 : 77); }},
      {"constant extremes", 1, 0, 0, [](int k, int, int) { return k == 0 ? 255 : (k == 1 ? 0 : 255); }},
      {"still ramps", 3, 0, 0, [](int k, int x, int y) { return k == 0 ? 20 + x + y : (k == 1 ? 40 + 2 * x : 230 - y); }},
      {"ramps moving by (2, -1)", 2, 2, -1,
       [](int k, int x, int y) { return k == 0 ? 60 + x + 2 * y : (k == 1 ? 90 + x : 200 - x - y); }},
      {"ramps moving by (-3, 4)", 4, -3, 4,
       [](int k, int x, int y) { return k == 0 ? 100 + x - y : (k == 1 ? 128 : 70 + y); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // With c 2 this gives 48 x 44 frames.
    const int c = k.centre, w = sizeFor(c, 16), h = sizeFor(c, 12);
    // Frame i shows the scene moved by (i - c) (gx, gy); coordinates are
    // taken from the middle so every ramp stays inside 0..255.
    FrameSet run(2 * c + 1, w, h, [&](int i, int p, int x, int y) {
      // Subtracting half the size and adding 30 maps the frame's middle near scene coordinate 30.
      // With c 2 and w 48, centre column x reads scene column x + 6.
      return k.plane(p, x - (i - c) * k.gx - w / 2 + 30, y - (i - c) * k.gy - h / 2 + 30);
    });
    for (int i = 0; i <= 2 * c; ++i)
      for (int p = 0; p < 3; ++p)
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            // Checks every sample of every frame, so a ramp that left 0..255 could not be clipped
            // silently.
            const int v = k.plane(p, x - (i - c) * k.gx - w / 2 + 30, y - (i - c) * k.gy - h / 2 + 30);
            ASSERT_TRUE(v >= 0 && v <= 255) << "the scene leaves 0..255";
          }
    const FrameSet before = run;
    for (const float balance : {0.0f, 0.625f, 1.0f}) {
      // Each balance starts from the untouched frames, since a run alters them.
      FrameSet r = before;
      Params p;
      p.balance = balance;
      p.counts[0] = 4, p.counts[1] = 8;
      Planar out;
      ASSERT_EQ(p.run(r.frames.data(), c, out), 1);
      // For constant frames and ramps the output equals the centre exactly, at every balance.
      EXPECT_EQ(firstDifference(out, before.frames[c]), "") << "balance " << balance;
    }
  }
}

}  // namespace
