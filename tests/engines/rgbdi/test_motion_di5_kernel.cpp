// The motion-hypothesis deinterlace kernel of planar fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <functional>
#include <limits>
#include <vector>

#include "engines/candidates/candidate_test_support.h"
#include "engines/estimates/motion_maps.h"
#include "engines/estimates/phase_images.h"
#include "image/core/image_ops.h"
#include "image/smoothing/wzgauss11.h"
#include "engines/rgbdi/motion_di5_kernel.h"
#include "image/core/parallel.h"
#include "engines/planar_pictures.h"

namespace {

using cand::fillWith;
using cand::px;
using cand::sameSamples;
using Planar = PlanarImage<uint8_t>;

// Margins of the window the kernel refines: outside it outCur keeps cur and outMissing keeps the
// half-line estimate, which SigmaGates checks for every sigma case.
constexpr int kBx = kMotionDi5BorderX, kBy = kMotionDi5BorderY;
// Outputs are filled with this before each run, and the references fill the same way, so any
// sample that no step writes still compares equal.
constexpr uint8_t kSentinel = 0xA5;

// Nine fields woven from progressive frames F(t, plane, X, Y): the field at
// time t holds frame rows 2y (t even) or 2y + 1 (t odd).
struct Di5Run {
  // Slot t + 4 holds the field of time t, so index 4 is the current field.
  std::vector<Planar> fields = std::vector<Planar>(9);  // time -4 .. 4
  Planar outCur, outMissing;
  float sigmaCur = 6.0f, sigmaMissing = 6.0f, centreWeight = 1.0f, estimateWeight = 0.05f;
  // slots caps the candidates kept per pixel (1..8 are accepted, 0 and 9 are rejected); show = 1
  // turns both outputs into the weight view.
  int slots = 3, show = 0;

  // frame(t, p, X, Y) takes a frame row Y; t & 1 is 1 for every odd t, negative ones included (-1,
  // -3), so odd times always read odd frame rows.
  Di5Run(int w, int h, const std::function<int(int, int, int, int)>& frame) {
    for (int t = -4; t <= 4; ++t) {
      Planar& f = fields[t + 4];
      f.allocate(w, h);
      for (int p = 0; p < 3; ++p)
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) px(f, p, x, y) = uint8_t(frame(t, p, x, 2 * y + (t & 1)));
    }
    for (Planar* o : {&outCur, &outMissing}) {
      o->allocate(w, h);
      fillWith(*o, kSentinel);
    }
  }
  const Planar& field(int t) const { return fields[t + 4]; }
  int operator()() {
    // The argument order is cur, then times -1 to -4, then 1 to 4; the result is 1 when the run is
    // accepted and 0 when it is rejected.
    return motionDi5Kernel_8uP3(field(0), field(-1), field(-2), field(-3), field(-4), field(1), field(2), field(3),
                                field(4), outCur, outMissing, show, sigmaCur, sigmaMissing, centreWeight,
                                estimateWeight, slots);
  }
};

// Deterministic pseudo-random samples in 0..255; negative times wrap through the unsigned cast, so
// each (t, p, x, y) gets its own value.
int hashNoise(int t, int p, int x, int y) {
  uint32_t h = uint32_t(t) * 73856093u ^ uint32_t(p) * 19349663u ^ uint32_t(x) * 83492791u ^ uint32_t(y) * 2654435761u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return int((h ^ (h >> 15)) & 0xFF);
}

// The estimate that outMissing starts from and keeps outside the window and wherever no candidate
// wins.
Planar halfLine(const Planar& c) {
  Planar e(c.width, c.height);
  fillWith(e, kSentinel);
  EXPECT_EQ(makePhaseImage_8u(c, e, 0, 1), 1);
  return e;
}

TEST(MotionDi5Kernel, RejectedSizesAndCountsCopyCur) {
  // Each rejected case changes one thing from the accepted 58x38 run with 3 slots: width, height,
  // or a slot count outside 1..8.
  struct Case { int w, h, slots, result; } cases[] = {
      {58, 38, 3, 1}, {57, 38, 3, 0}, {58, 37, 3, 0}, {58, 38, 0, 0}, {58, 38, 9, 0}, {58, 38, 8, 1}};
  for (auto c : cases) {
    Di5Run r(c.w, c.h, hashNoise);
    r.slots = c.slots;
    EXPECT_EQ(r(), c.result) << c.w << "x" << c.h << " " << c.slots;
    if (c.result == 0) {
      EXPECT_TRUE(sameSamples(r.outCur, r.field(0), c.w, c.h));
      EXPECT_TRUE(sameSamples(r.outMissing, r.field(0), c.w, c.h));
    }
  }
}

TEST(MotionDi5Kernel, SigmaGates) {
  constexpr int W = 70, H = 44;
  // At equal sigmas of 0.5 or 0.51 neither output changes; a cur sigma of 0.3 or NaN leaves outCur
  // at cur while outMissing is still refined; a missing sigma of 0.3 or NaN leaves both refined.
  struct Case { float cur, missing; bool missingRefined, curRefined; } cases[] = {
      {0.5f, 0.5f, false, false}, {0.51f, 0.51f, false, false}, {0.3f, 6.0f, true, false},
      {NAN, 6.0f, true, false},   {6.0f, 0.3f, true, true},     {6.0f, NAN, true, true}};
  for (auto c : cases) {
    Di5Run r(W, H, hashNoise);
    r.sigmaCur = c.cur;
    r.sigmaMissing = c.missing;
    EXPECT_EQ(r(), 1);
    const Planar e = halfLine(r.field(0));
    EXPECT_EQ(!sameSamples(r.outMissing, e, W, H), c.missingRefined) << c.cur << " " << c.missing;
    EXPECT_EQ(!sameSamples(r.outCur, r.field(0), W, H), c.curRefined) << c.cur << " " << c.missing;
    // Outside the window: the estimate and cur, whatever ran.
    EXPECT_TRUE(sameSamples(r.outMissing, e, W, kBy));
    EXPECT_TRUE(sameSamples(r.outCur, r.field(0), kBx, H));
    EXPECT_TRUE(sameSamples(r.outCur, r.field(0), W, kBy, 0, H - kBy, 0, H - kBy));
  }
}

TEST(MotionDi5Kernel, NaNOrZeroMissingSigmaGivesTheLimitTable) {
  Di5Run a(64, 44, hashNoise), b(64, 44, hashNoise);
  a.sigmaMissing = NAN;
  b.sigmaMissing = 0.0f;
  a.sigmaCur = b.sigmaCur = 3.0f;
  ASSERT_EQ(a(), 1);
  ASSERT_EQ(b(), 1);
  EXPECT_TRUE(sameSamples(a.outMissing, b.outMissing, 64, 44));
}

// Self weights from 1e30 up outweigh every candidate: both outputs keep
// their estimates exactly, where 255 times the weight would be inf.
TEST(MotionDi5Kernel, HugeSelfWeightsKeepTheEstimates) {
  constexpr int W = 64, H = 44;
  for (const float weight : {1e30f, 1e37f, std::numeric_limits<float>::max(), INFINITY}) {
    Di5Run r(W, H, hashNoise);
    // The reference fuses outCur with centreWeight and outMissing with estimateWeight, so raising
    // both covers both passes.
    r.centreWeight = r.estimateWeight = weight;
    ASSERT_EQ(r(), 1);
    EXPECT_TRUE(sameSamples(r.outMissing, halfLine(r.field(0)), W, H)) << weight;
    EXPECT_TRUE(sameSamples(r.outCur, r.field(0), W, H)) << weight;
  }
}

// Constant fields and even ramps, static or moving, are fixed points.
TEST(MotionDi5Kernel, ConstantsAndEvenRampsComeBackExact) {
  constexpr int W = 64, H = 40;
  // a and b are ramp slopes along X and frame row Y; vx and vy are the motion per unit of time.
  struct Case { int a, b, vx, vy; } cases[] = {{0, 0, 0, 0}, {2, 1, 0, 0}, {1, 1, 1, 0}, {-1, 1, 2, 2}, {1, -1, -3, -2}};
  for (auto c : cases)
    for (int slots : {1, 8}) {
      const auto F = [&](int t, int p, int X, int Y) {
        // With these cases the offsets keep every plane inside 0..255. For example, {1, 1, 1, 0}
        // at t = 0 and plane 0 gives 128 + (X - 32) + (Y - 40).
        return 128 + 10 * p + c.a * (X - c.vx * t - W / 2) + c.b * (Y - c.vy * t - H);
      };
      Di5Run r(W, H, F);
      r.slots = slots;
      ASSERT_EQ(r(), 1);
      for (int p = 0; p < 3; ++p)
        for (int y = kBy; y < H - kBy; ++y)
          for (int x = kBx; x < W - kBx; ++x) {
            // The true missing row is frame row 2y + 1 at t = 0, and the kept row is 2y.
            ASSERT_EQ(px(r.outMissing, p, x, y), F(0, p, x, 2 * y + 1)) << c.a << "," << c.b << " v " << c.vx << "," << c.vy;
            ASSERT_EQ(px(r.outCur, p, x, y), F(0, p, x, 2 * y));
          }
    }
}

TEST(MotionDi5Kernel, WeightViewIsHalfTheMissingPassSum) {
  constexpr int W = 62, H = 40;
  Di5Run r(W, H, [](int, int p, int, int) { return 60 + p; });
  r.show = 1;
  r.slots = 1;
  ASSERT_EQ(r(), 1);
  // One candidate of cost 0 (255) and the estimate's 12.75: half of 267.75.
  for (const Planar* o : {&r.outCur, &r.outMissing}) {
    // Plane 2 carries the view at both corners of the window.
    EXPECT_EQ(px(*o, 2, kBx, kBy), 134);
    EXPECT_EQ(px(*o, 2, W - kBx - 1, H - kBy - 1), 134);
    // Outside the window, plane 2 keeps its input value, 60 + 2.
    EXPECT_EQ(px(*o, 2, kBx - 1, kBy), 62);
  }
}

// The kernel's definition with per-pixel candidate lists: maps, medians and
// the estimate from the library (tested on their own), the velocity search
// and both tables written from the fields' times and line offsets, the
// fusion from its formula. Pins the tables, the order and the ties.
// 255 x weight held at 1e-5 from below; NaN is held there too.
float selfWeight(float weight) {
  const float v = 255.0f * weight;
  return v > 1e-5f ? v : 1e-5f;
}

// Builds outCur as a copy of cur and outMissing as the estimate, then searches for a velocity and
// builds the detail maps. It runs table 1 through keep and fuses into outMissing, then runs table
// 2 into outCur. Table 1 reads outMissing before its fuse, so it sees the estimate.
void referenceDi5(const Di5Run& r, Planar& outCur, Planar& outMissing, int slots) {
  const auto F = [&](int t) -> const Planar& { return r.field(t); };
  const Planar& c = F(0);
  const int W = c.width, H = c.height, w = W - 2 * kBx, h = H - 2 * kBy;
  EXPECT_EQ(copyPlanar_8u(&c, &outCur), vpp::kOk);
  outMissing.allocate(W, H);
  fillWith(outMissing, kSentinel);
  EXPECT_EQ(makePhaseImage_8u(c, outMissing, 0, 1), 1);
  // Velocity: seven L1 terms over the search window at (20, 12).
  const auto l1 = [&](int ta, int va, int tb, int vb, int vx, int vy) {
    double s = 0;
    for (int y = 0; y < H - 24; ++y)
      for (int x = 0; x < W - 40; ++x)
        s += std::abs(px(F(ta), 0, 20 + va * vx + x, 12 + va * vy + y) - px(F(tb), 0, 20 + vb * vx + x, 12 + vb * vy + y));
    return s;
  };
  const auto score = [&](int vx, int vy) {
    return l1(0, 0, -2, -2, vx, vy) + l1(0, 0, 2, 2, vx, vy) + l1(0, 0, -4, -4, vx, vy) + l1(0, 0, 4, 4, vx, vy) +
           l1(-1, -1, 1, 1, vx, vy) + l1(-1, -1, 3, 3, vx, vy) + l1(-3, -3, 1, 1, vx, vy);
  };
  double best = 1e50;
  int bx = 0, by = 0;
  // Coarse search over eight velocities. Only a strictly lower score replaces the best, so on a
  // tie the first in vy-then-vx order wins.
  for (int vy : {-1, 1})
    for (int vx : {-3, -1, 1, 3})
      if (double sc = score(vx, vy); sc < best) best = sc, bx = vx, by = vy;
  // The coarse winner is frozen so that all four diagonal neighbours are taken around it even
  // after bx and by move. A winner of (1, 1) tries (0, 0), (2, 0), (0, 2) and (2, 2). A neighbour
  // must beat the coarse score strictly.
  const int cx = bx, cy = by;
  for (int dy : {-1, 1})
    for (int dx : {-1, 1})
      if (double sc = score(cx + dx, cy + dy); sc < best) best = sc, bx = cx + dx, by = cy + dy;
  // Detail maps.
  Image<uint8_t> A(w, h), D(w, h), cost(w, h), scratch(w, h);
  Planar cand(w, h);
  // Halves a + b with ties going to the even result: 3 gives 2, and 5 gives 2.
  const auto m = [](int a, int b) { return (a + b + (((a + b) >> 1) & 1)) >> 1; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto C = [&](int dx, int dy) { return int(px(c, 0, kBx + x + dx, kBy + y + dy)); };
      const int e = px(outMissing, 0, kBx + x, kBy + y);
      // Deviation of the cur line and the line below from the estimate, capped at 255.
      const int s1 = std::min(std::abs(C(0, 0) - e) + std::abs(C(0, 1) - e), 255);
      A.at(x, y) = uint8_t(m(s1, m(std::abs(C(0, 0) - C(1, 0)), std::abs(C(0, 0) - C(-1, 0)))));
    }
  EXPECT_EQ(copyImage_8u(&A, &D), vpp::kOk);
  // D is A blurred; it is later subtracted from the two-field costs, with a floor of 0.
  EXPECT_EQ(gauss9_8u_tmp(D, 1.25f, 1.25f, scratch), 1);
  using List = std::vector<std::pair<int, std::array<int, 3>>>;
  // Median-filters cost, then inserts each pixel's candidate before the first strictly greater
  // cost, so equal costs keep their arrival order.
  const auto keep = [&](std::vector<List>& lists) {
    EXPECT_EQ(median_8u_tmp(cost, 2, scratch), 1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        auto& l = lists[size_t(y) * w + x];
        const int co = cost.at(x, y);
        auto pos = std::find_if(l.begin(), l.end(), [&](const auto& o) { return co < o.first; });
        // Skips a cost of 255 or above, or one that would land past a full list. With slots 3 and
        // costs {4, 7, 9}, a new 9 is dropped; a new 5 goes after 4 and pushes 9 out.
        if ((pos == l.end() && int(l.size()) >= slots) || co >= 255) continue;
        l.insert(pos, {co, {px(cand, 0, x, y), px(cand, 1, x, y), px(cand, 2, x, y)}});
        if (int(l.size()) > slots) l.pop_back();
      }
  };
  // Starts each pixel from the estimate at weight w0 and adds each listed candidate at weight
  // floor(255 exp(-(cost / sigma)^2)). When cost equals sigma, the weight is floor(93.8) = 93.
  const auto fuse = [&](const std::vector<List>& lists, const Planar& est, Planar& dst, float sigma, float w0) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float acc[3], total = w0;
        for (int p = 0; p < 3; ++p) acc[p] = float(px(est, p, kBx + x, kBy + y)) * w0;
        for (const auto& [co, v] : lists[size_t(y) * w + x]) {
          const double q = co / double(sigma);
          const float wt = float(int(255.0 * std::exp(-q * q)));
          total += wt;
          for (int p = 0; p < 3; ++p) acc[p] += wt * float(v[p]);
        }
        for (int p = 0; p < 3; ++p)
          px(dst, p, kBx + x, kBy + y) = uint8_t(std::clamp(std::nearbyint(acc[p] * (1.0f / total)), 0.0f, 255.0f));
      }
  };
  // Table 1: (t1, earlier lines, later lines, t2, earlier lines, later lines)
  // with lines as functions of by, from the motions they stand for.
  struct Row { int t1, e1, l1, t2, e2, l2; };
  // Each row moves the earlier field by (-t·vx, e) and the later one by (+t·vx, l). With by = 1,
  // the fourth row pairs fields ±2 at lines ∓2 with fields ±1 at lines ∓1.
  const Row t1[8] = {{2, -(2 * by - 2), 2 * by - 2, 1, -(by - 1), by - 1},
                     {4, -(4 * by - 3), 4 * by - 3, 2, 2 - 2 * by, 2 * by - 1},
                     {4, -(4 * by - 1), 4 * by - 1, 2, 1 - 2 * by, 2 * by},
                     {2, -2 * by, 2 * by, 1, -by, by},
                     {4, -(4 * by + 1), 4 * by + 1, 2, -2 * by, 2 * by + 1},
                     {4, -(4 * by + 3), 4 * by + 3, 2, -1 - 2 * by, 2 * by + 2},
                     {2, -(2 * by + 2), 2 * by + 2, 1, -(by + 1), by + 1},
                     {4, -4 * by, 4 * by, 3, -3 * by, 3 * by}};
  std::vector<List> lists(size_t(w) * h);
  // Seven horizontal velocities around bx for each of the eight rows: 56 candidates per pixel pass
  // through keep.
  for (int j = -3; j <= 3; ++j)
    for (const Row& q : t1) {
      const int vx = bx + j;
      EXPECT_EQ(motionCost2_8u(c, F(-q.t1), F(q.t1), kBx, kBy, -q.t1 * vx, q.e1, q.t1 * vx, q.l1, cost, scratch),
                vpp::kOk);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) cost.at(x, y) = uint8_t(std::max(cost.at(x, y) - D.at(x, y), 0));
      EXPECT_EQ(
          motionCost3_8u(outMissing, F(-q.t2), F(q.t2), kBx, kBy, -q.t2 * vx, q.e2, q.t2 * vx, q.l2, cost, A, cand),
          vpp::kOk);
      keep(lists);
    }
  // Fusing in place is sound because each pixel reads only its own estimate sample before writing
  // it.
  fuse(lists, outMissing, outMissing, r.sigmaMissing, selfWeight(r.estimateWeight));
  // The cur pass has five rows, so 35 candidates per pixel; its lists are kept apart from the
  // missing pass.
  const int t2[5][3] = {{2, -(2 * by - 1), 2 * by - 1}, {1, -by, by - 1}, {2, -2 * by, 2 * by}, {1, -1 - by, by},
                        {2, -(2 * by + 1), 2 * by + 1}};
  std::vector<List> cur(size_t(w) * h);
  for (int j = -3; j <= 3; ++j)
    for (const auto& q : t2) {
      const int vx = bx + j;
      EXPECT_EQ(motionAverage_8uP3(c, F(-q[0]), F(q[0]), kBx, kBy, -q[0] * vx, q[1], q[0] * vx, q[2], cost, cand),
                vpp::kOk);
      keep(cur);
    }
  fuse(cur, c, outCur, r.sigmaCur, selfWeight(r.centreWeight));
}

TEST(MotionDi5Kernel, MatchesThePerPixelDefinition) {
  constexpr int W = 80, H = 46;
  // Luma of few levels moving by (2, 1) per field: many costs tie; chroma
  // noise tells tied candidates apart. Luma noise of its own in every field:
  // each velocity has its own score, so the velocity search shows in the
  // result (wide sigmas let the costly candidates of noise weigh in); there,
  // NaN self weights, held at their floor.
  const auto pan = [](int t, int p, int X, int Y) {
    return p > 0 ? hashNoise(t, p, X, Y) : 50 + 40 * (((X - 2 * t) / 3 + (Y - 2 * t) / 4) % 4);
  };
  // Offsets time by a seed so that each case gets a different noise pattern.
  const auto noise = [](int seed) {
    return [seed](int t, int p, int X, int Y) { return hashNoise(t + seed, p, X, Y); };
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::function<int(int, int, int, int)> frame;
    int slots;
    float centreWeight, estimateWeight, sigmaCur, sigmaMissing;
  } cases[] = {{pan, 1, 1.0f, 0.05f, 40.0f, 7.0f},
               {pan, 3, 1.0f, 0.05f, 40.0f, 7.0f},
               {pan, 8, 1.0f, 0.05f, 40.0f, 7.0f},
               {noise(11), 3, nan, 0.5f, 100.0f, 80.0f},
               {noise(23), 2, 0.3f, nan, 100.0f, 80.0f}};
  for (const Case& k : cases) {
    const int slots = k.slots;
    Di5Run r(W, H, k.frame);
    r.centreWeight = k.centreWeight;
    r.estimateWeight = k.estimateWeight;
    r.slots = slots;
    r.sigmaCur = k.sigmaCur;
    r.sigmaMissing = k.sigmaMissing;
    Planar cur, missing;
    referenceDi5(r, cur, missing, slots);
    ASSERT_EQ(r(), 1);
    EXPECT_TRUE(sameSamples(r.outMissing, missing, W, H)) << slots << " slots, sigma " << k.sigmaMissing;
    EXPECT_TRUE(sameSamples(r.outCur, cur, W, H)) << slots << " slots, sigma " << k.sigmaCur;
  }
}

TEST(MotionDi5Kernel, TilesOnOneAndManyThreadsAgree) {
  // Twelve overlapping tiles. Their origins step by 88 / 3 = 29 across (0, 29, 58, 87) and by 46 /
  // 2 = 23 down (0, 23, 46), so the last tiles touch the right and bottom edges.
  constexpr int W = 160, H = 90, tw = 72, th = 44, nx = 4, ny = 3;
  Di5Run src(W, H, [](int t, int p, int X, int Y) {
    return int(128 + 60 * std::sin(0.19 * (X - 1.5 * t)) * std::cos(0.11 * (Y + t)) + 9 * p + ((X * 7 + Y * 3) % 5));
  });
  const auto runTiles = [&](int threads) {
    std::vector<Planar> cur(nx * ny), mis(nx * ny);
    parallelFor(
        nx * ny,
        [&](int i) {
          const int x0 = (i % nx) * ((W - tw) / (nx - 1)), y0 = (i / nx) * ((H - th) / (ny - 1));
          std::vector<Planar> f(9);
          // Slot t holds time t - 4; f[4] is passed as cur.
          for (int t = 0; t < 9; ++t) {
            f[t].allocate(tw, th);
            for (int p = 0; p < 3; ++p)
              for (int y = 0; y < th; ++y)
                for (int x = 0; x < tw; ++x) px(f[t], p, x, y) = px(src.fields[t], p, x0 + x, y0 + y);
          }
          cur[i].allocate(tw, th);
          mis[i].allocate(tw, th);
          fillWith(mis[i], kSentinel);  // its outer three samples are the caller's
          EXPECT_EQ(motionDi5Kernel_8uP3(f[4], f[3], f[2], f[1], f[0], f[5], f[6], f[7], f[8], cur[i], mis[i], 1, 5.0f,
                                         5.0f, 1.0f, 0.05f, 4),
                    1);
        },
        threads);
    return std::pair{std::move(cur), std::move(mis)};
  };
  // Compares a one-thread run with a run that passes 0 to parallelFor, tile by tile, on both
  // outputs.
  const auto one = runTiles(1), many = runTiles(0);
  for (int i = 0; i < nx * ny; ++i) {
    EXPECT_TRUE(sameSamples(one.first[i], many.first[i], tw, th)) << i;
    EXPECT_TRUE(sameSamples(one.second[i], many.second[i], tw, th)) << i;
  }
}

}  // namespace

namespace {

// Nine real frames woven into fields (field t takes the rows of parity t of
// frame t): the missing lines come closer to the true ones than line
// averaging.
TEST(MotionDi5Kernel, BeatsLineAveragingOnRealFootage) {
  std::vector<Planar> frames(9), fields(9);
  for (int t = 0; t < 9; ++t) planartest::loadYCbCr("city_0" + std::to_string(30 + t) + ".png", frames[t]);
  const int W = frames[4].width, H = frames[4].height / 2;
  for (int t = 0; t < 9; ++t) {
    fields[t].allocate(W, H);
    for (int p = 0; p < 3; ++p)
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) px(fields[t], p, x, y) = px(frames[t], p, x, 2 * y + ((t - 4) & 1));
  }
  Planar truth(W, H), average(W, H), outCur(W, H), outMissing(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      px(truth, 0, x, y) = px(frames[4], 0, x, 2 * y + 1);
      // The baseline averages row y and row y + 1 with ties rounding up; the last row reuses
      // itself.
      const int a = px(fields[4], 0, x, y), b = px(fields[4], 0, x, std::min(y + 1, H - 1));
      px(average, 0, x, y) = uint8_t((a + b + 1) / 2);
    }
  ASSERT_EQ(motionDi5Kernel_8uP3(fields[4], fields[3], fields[2], fields[1], fields[0], fields[5], fields[6],
                                 fields[7], fields[8], outCur, outMissing, 0, 6.0f, 6.0f, 1.0f, 0.05f, 4),
            1);
  const int w = W - 2 * kBx, h = H - 2 * kBy;
  // PSNR is taken only inside the refined window, so the unrefined border does not count.
  const double lines = planartest::psnrLuma(average, kBx, kBy, truth, kBx, kBy, w, h);
  const double kernel = planartest::psnrLuma(outMissing, kBx, kBy, truth, kBx, kBy, w, h);
  const double current = planartest::psnrLuma(outCur, kBx, kBy, fields[4], kBx, kBy, w, h);
  std::printf("motionDi5 on city: line average %.2f dB, missing field %.2f dB (filtered field vs cur %.2f dB)\n",
              lines, kernel, current);
  EXPECT_GT(kernel, lines);
}

}  // namespace
