/*
 * Tests the pair refinement: the pairOffsets tables, construction and weight loading of the Work
 * records, PlanarImage reallocation, pairInterpolatePhase and clampPhaseToNeighbours.
 * referencePairs restates the interpolation one whole window at a time: sums start at the estimate
 * times the centre weight, and then, for each pair, a plane-0 cost map is built, median-filtered,
 * turned into weights by the byte table or the float curve, and the weighted pair means are added.
 * Finally each pixel is divided by its weight sum. The clamp test rebuilds the neighbour choice
 * sample by sample. A parallel test checks that records on separate tiles give the serial results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "engines/candidates/candidate_test_support.h"
#include "refine_test_support.h"
#include "engines/estimates/pair_refine.h"
#include "image/core/parallel.h"
#include "image/smoothing/wzgauss11.h"
#include "vpp/core.h"

namespace {

using cand::px;
using cand::randomize;
using refine::copyInto;

// Indexed by p = px + 2 * py, the same order as pairOffsets.
constexpr int kPhases[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

template <class T>
void expectSame(const PlanarImage<T>& a, const PlanarImage<T>& b, const std::string& what) {
  // ASSERT stops at the first mismatch; callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as
  // well. Only widths are compared, and a's height drives the loop.
  ASSERT_EQ(a.width, b.width);
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x)
        ASSERT_EQ(px(a, p, x, y), px(b, p, x, y)) << what << ": plane " << p << " at " << x << "," << y;
}

// ---- pair tables

TEST(PairOffsets, TablesAsListed) {
  // Pair counts of phases (0,0), (1,0), (0,1) and (1,1).
  const int counts[4] = {16, 15, 15, 18};
  const std::vector<int> dx[4] = {{0, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3},
                                  {1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 4, 4},
                                  {0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3},
                                  {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4}};
  const std::vector<int> dy[4] = {{-1, -3, -2, -1, 0, 1, 2, 3, -3, -1, 1, 3, -2, -1, 1, 2},
                                  {-3, -2, -1, 0, 1, 2, 3, -3, -1, 1, 3, -1, 1, -1, 1},
                                  {0, -3, -2, -1, 0, 1, 2, 3, 4, -1, 0, 1, 2, 0, 1},
                                  {-3, -2, -1, 0, 1, 2, 3, 4, -2, 0, 1, 3, -1, 0, 1, 2, 0, 1}};
  for (int p = 0; p < 4; ++p) {
    const PairOffsets& po = pairOffsets[p];
    ASSERT_EQ(po.count, counts[p]);
    std::set<std::pair<int, int>> seen;
    for (int k = 0; k < po.count; ++k) {
      EXPECT_EQ(po.dx[k], dx[p][k]) << p << "/" << k;
      EXPECT_EQ(po.dy[k], dy[p][k]) << p << "/" << k;
      // b is a mirrored about the target: for phase (1,1) and a at (4,1), b is (1-4, 1-1) = (-3,
      // 0).
      const int bx = kPhases[p][0] - po.dx[k], by = kPhases[p][1] - po.dy[k];
      // No pixel of any pair lies more than 4 away in either direction.
      for (int v : {po.dx[k], po.dy[k], bx, by}) EXPECT_LE(std::abs(v), 4) << "reach";
      // No pair is listed twice, not even with its two pixels swapped.
      EXPECT_TRUE(seen.insert({po.dx[k], po.dy[k]}).second);
      // A pair fails when its swap (bx, by) was listed earlier, unless the pair is its own swap.
      EXPECT_EQ(seen.count({bx, by}) && (bx != po.dx[k] || by != po.dy[k]), false);
    }
  }
  // Pair 0 of phase (0,0): the vertical neighbours; of phase (0,1): (x, y) and (x, y+1).
  EXPECT_EQ(pairOffsets[0].dx[0], 0);
  EXPECT_EQ(pairOffsets[0].dy[0], -1);
  EXPECT_EQ(pairOffsets[2].dx[0], 0);
  EXPECT_EQ(pairOffsets[2].dy[0], 0);
}

// ---- work records

TEST(PairRefineWork, ConstructionAllocatesTheWindow) {
  // A 20 x 10 window placed 6 pixels in.
  PairRefineWork_8u w8(20, 10, 6, 6);
  EXPECT_EQ(w8.originX, 6);
  EXPECT_EQ(w8.width, 20);
  EXPECT_EQ(w8.accum.width, 20);
  EXPECT_EQ(w8.accum.height, 10);
  // accum has float planes height rows apart, so p1 lies 10 rows of step bytes after p0.
  EXPECT_EQ(w8.accum.p1, reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(w8.accum.p0) + 10 * w8.accum.step));
  EXPECT_EQ(w8.weightByte.height, 10);
  EXPECT_EQ(w8.pairCost.width, 20);
  // The pair pointer is null until a refinement sets it.
  EXPECT_EQ(w8.pairDx, nullptr);
  PairRefineWork_16s w16(7, 3, 6, 6);
  EXPECT_EQ(w16.costF.width, 7);
  EXPECT_EQ(w16.scratch.height, 3);
  EXPECT_EQ(w16.levelValues, nullptr);

  // A 12 x 12 image leaves an empty window: nothing allocated.
  PairRefineWork_8u e8(0, 0, 6, 6);
  PairRefineWork_16s e16(0, 0, 6, 6);
  EXPECT_TRUE(e8.accum.empty() && e8.weightSum.empty() && e8.pairCost.empty() && e8.weightByte.empty());
  EXPECT_TRUE(e16.accum.empty() && e16.costF.empty() && e16.scratch.empty());
  // An empty image has step 0.
  EXPECT_EQ(e8.weight.step, 0);

  // A negative width and a size too large to allocate both throw MemoryException.
  EXPECT_THROW(PairRefineWork_8u(-2, 5, 6, 6), MemoryException);
  EXPECT_THROW(PairRefineWork_16s(1 << 30, 2, 6, 6), MemoryException);
}

TEST(PairRefineWork, GaussWeightsPlaceTheKnots) {
  PairRefineWork_16s w(1, 1, 0, 0);
  // Each level is sigma times a knot factor: with sigma 2, the factors 0.15, 1.25 and 2.25 give
  // 0.3, 2.5 and 4.5; the last level, 1e30, ends the curve.
  w.setGaussWeights(0.3f, 2.0f, 3);
  EXPECT_EQ(w.centreWeight, 0.3f);
  EXPECT_EQ(w.medianMode, 3);
  EXPECT_EQ(w.levelCount, 13);
  const float want[13] = {0, 0.3f, 0.5f, 1, 2, 2.5f, 3, 3.5f, 4, 4.5f, 6, 10, 1e30f};
  for (int j = 0; j < 13; ++j) EXPECT_EQ(w.levels[j], want[j]) << j;
  // The values come from the shared gaussLevels table, not a per-record copy.
  ASSERT_EQ(w.levelValues, gaussLevels);
  // exp(-x^2) at the knots to five significant digits, then 1e-30.
  const float values[13] = {1.0f,     0.97775f,  0.93941f,    0.7788f,     0.36788f, 0.20961f, 0.1054f,
                            0.046771f, 0.018316f, 0.0063297f, 0.00012341f, 1.3888e-11f, 1e-30f};
  for (int j = 0; j < 13; ++j) EXPECT_EQ(w.levelValues[j], values[j]) << j;
  // The shared table agrees with exp(-k^2) at every knot factor k within 5e-5.
  for (int j = 0; j < 12; ++j) EXPECT_NEAR(gaussLevels[j], std::exp(-double(kGaussKnotFactors[j]) * kGaussKnotFactors[j]), 5e-5);
  // Sigma 0 collapses all twelve knots to 0 while the 1e30 end stays.
  w.setGaussWeights(1.0f, 0.0f, 0);
  for (int j = 0; j < 12; ++j) EXPECT_EQ(w.levels[j], 0.0f);
  EXPECT_EQ(w.levels[12], 1e30f);
}

TEST(PairRefineWork, ByteWeightsFollowTheGaussian) {
  PairRefineWork_8u w(1, 1, 0, 0);
  // A centre weight of 0.5 is stored as 127.5, i.e. scaled by 255.
  setByteWeights(w, 0.5f, 10.0f, 3);
  EXPECT_EQ(w.centreWeight, 127.5f);
  EXPECT_EQ(w.medianMode, 3);
  const int first[] = {254, 252, 245};
  // Entries fall with the cost index from 254 and reach 0 after index 23.
  for (int j = 0; j < 3; ++j) EXPECT_EQ(w.weightTable[j], first[j]);
  EXPECT_EQ(w.weightTable[5], 198);
  EXPECT_EQ(w.weightTable[10], 93);
  EXPECT_EQ(w.weightTable[15], 26);
  EXPECT_EQ(w.weightTable[20], 4);
  EXPECT_EQ(w.weightTable[23], 1);
  for (int j = 24; j < 256; ++j) ASSERT_EQ(w.weightTable[j], 0) << j;
  // The smaller sigma of the second pass (0.75 x 10 = 7.5) makes the table fall faster: zero after
  // index 17.
  setByteWeights(w, 0.5f, 0.75f * 10.0f, 3);
  EXPECT_EQ(w.weightTable[0], 254);
  EXPECT_EQ(w.weightTable[5], 163);
  EXPECT_EQ(w.weightTable[10], 43);
  EXPECT_EQ(w.weightTable[15], 4);
  EXPECT_EQ(w.weightTable[17], 1);
  for (int j = 18; j < 256; ++j) ASSERT_EQ(w.weightTable[j], 0) << j;
}

TEST(PlanarReallocation, ReleasesAndAllocatesAnew) {
  PlanarImage<uint8_t> a(10, 4);
  PlanarImage<uint8_t> other(10, 4);  // keeps the allocator from handing the same block back at once
  uint8_t* old = a.p0;
  a.allocate(10, 4);
  EXPECT_NE(a.p0, nullptr);
  EXPECT_EQ(a.width, 10);
  // A 10-byte row gets step 32, and the three planes follow each other height rows apart.
  EXPECT_EQ(a.step, 32);
  EXPECT_EQ(a.p1, a.p0 + 4 * a.step);
  EXPECT_EQ(a.p2, a.p0 + 8 * a.step);
  (void)old;
  PlanarImage<int16_t> b(3, 3);
  b.allocate(33, 2);
  // 33 int16 samples (66 bytes) get a 96-byte step; p2 lies two planes of 2 rows each after p0.
  EXPECT_EQ(b.step, 96);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(b.p2) - reinterpret_cast<uint8_t*>(b.p0), 4 * 96);
  // A zero width releases all planes and sets step 0 but keeps the height.
  b.allocate(0, 7);
  EXPECT_TRUE(b.p0 == nullptr && b.p1 == nullptr && b.p2 == nullptr);
  EXPECT_EQ(b.step, 0);
  EXPECT_EQ(b.height, 7);
  // A failed allocation throws, keeps the requested size and leaves no data.
  EXPECT_THROW(b.allocate(40000, 20000), MemoryException);
  EXPECT_EQ(b.width, 40000) << "the new size stays, without data";
  EXPECT_EQ(b.p0, nullptr);
}

// ---- pair interpolation: the reference, one whole-window step at a time

template <class T>
struct Window {
  // Origin and size of the refined window in image coordinates.
  int ox, oy, W, H;
};

// Linear interpolation between the knot values on either side of c, computed in double; e.g.
// levels 0 and 0.3 with values 1 and 0.97775 give c = 0.15 the weight 1 + 0.15 x (-0.02225 / 0.3)
// = 0.988875.
float curveWeight(const float* levels, const float* values, float c) {
  for (int k = 0; k < 12; ++k)
    if (levels[k] <= c && c < levels[k + 1])
      return float(double(values[k]) +
                   (double(c) - double(levels[k])) * ((double(values[k + 1]) - double(values[k])) /
                                                       (double(levels[k + 1]) - double(levels[k]))));
  return c;
}

template <class T>
void referencePairs(const Window<T>& win, float cw, const uint8_t* table, const float* levels, int mode,
                    const PlanarImage<T>& src, PlanarImage<T>& est, int pxs, int pys) {
  constexpr bool k8 = std::is_same_v<T, uint8_t>;
  const PairOffsets& po = pairOffsets[pxs + 2 * pys];
  const int W = win.W, H = win.H, ox = win.ox, oy = win.oy;
  // Halves with ties to even: 5 gives 2, 3 gives 2, 7 gives 4.
  auto half = [](int s) { return (s + ((s >> 1) & 1)) >> 1; };
  // Clamps the difference to the int16 range before taking its absolute value, so 65535 counts as
  // 32767.
  auto absSat = [](int d) { return std::min(std::abs(std::clamp(d, -32768, 32767)), 32767); };
  // weightSum starts at cw and the sums start at estimate x cw, so the incoming estimate is one
  // weighted term of the average.
  std::vector<float> sums(size_t(3) * W * H), weightSum(size_t(W) * H, cw);
  Image<T> work(W, H), aux(W, H);
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) sums[(size_t(p) * H + y) * W + x] = float(px(est, p, ox + x, oy + y)) * cw;
  for (int k = 0; k < po.count; ++k) {
    const int dx = po.dx[k], dy = po.dy[k];
    auto a = [&](int p, int x, int y) { return int(px(src, p, ox + x + dx, oy + y + dy)); };
    // b mirrors a about the target position, as in the table test.
    auto b = [&](int p, int x, int y) { return int(px(src, p, ox + x + pxs - dx, oy + y + pys - dy)); };
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        // The cost compares both pair pixels with the estimate's plane 0.
        const int r = px(est, 0, ox + x, oy + y);
        int c;
        // Distance of both pixels from the estimate, capped at the type's maximum before |a - b|
        // is added and the total halved.
        if (k8)
          c = std::min(std::abs(a(0, x, y) - r) + std::abs(b(0, x, y) - r), 255);
        else
          c = std::min(absSat(a(0, x, y) - r) + absSat(b(0, x, y) - r), 32767);
        work.at(x, y) = T(half(c + (k8 ? std::abs(a(0, x, y) - b(0, x, y)) : absSat(a(0, x, y) - b(0, x, y)))));
      }
    // The whole cost map of one pair is median-filtered before weighting, so a pixel's weight
    // depends on the costs around it.
    if constexpr (k8)
      EXPECT_EQ(median_8u_tmp(work, mode, aux), 1);
    else
      EXPECT_EQ(median_16s_tmp(work, mode, aux), 1);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        // 8 bits index the byte table by cost; 16 bits look the cost up on the interpolated curve.
        const float wf = k8 ? float(table[work.at(x, y)]) : curveWeight(levels, gaussLevels, float(work.at(x, y)));
        weightSum[size_t(y) * W + x] += wf;
        for (int p = 0; p < 3; ++p) {
          // The pair mean in every plane, halved with ties to even.
          const float mean = float(half(a(p, x, y) + b(p, x, y)));
          float& s = sums[(size_t(p) * H + y) * W + x];
          s += k8 ? wf * mean : mean * wf;
        }
      }
  }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const float ws = weightSum[size_t(y) * W + x];
      if (ws == 0.0f) continue;  // no weight at all: the estimate stays
      const float rcp = 1.0f / ws;
      for (int p = 0; p < 3; ++p)
        px(est, p, ox + x, oy + y) = vpp::saturate<T>(sums[(size_t(p) * H + y) * W + x] * rcp);
    }
}

template <class T>
class PairRefineTest : public ::testing::Test {};
using SampleTypes = ::testing::Types<uint8_t, int16_t>;
TYPED_TEST_SUITE(PairRefineTest, SampleTypes);

// Small windows weigh each cost through the curve itself, large ones (more
// weighed pixels than costs) through its table: both match.
TYPED_TEST(PairRefineTest, MatchesTheStepByStepDefinition) {
  using T = TypeParam;
  using R = refine::Family<T>;
  std::mt19937 rng(31);
  // 41 x 23 and 72 x 54 give windows of 29 x 11 and 60 x 42.
  for (auto size : {std::array<int, 2>{41, 23}, std::array<int, 2>{72, 54}}) {
    const int Wimg = size[0], Himg = size[1];
    PlanarImage<T> src(Wimg, Himg), est(Wimg, Himg), want;
    // The refinement uses modes 0 and 3; every median of the family filters
    // the costs alike.
    for (int mode : {0, 1, 2, 3, 4})
      for (const auto& ph : kPhases)
        for (float sigma : {0.5f, 6.0f, 40.0f, 3000.0f})
          for (float cw : {0.0f, 0.2f, 1.0f}) {
            if (Wimg > 50 && cw != 0.2f) continue;  // the large size needs fewer rounds
            // The modes the refinement does not use: the small size, one sigma.
            if ((mode % 3 != 0) && (Wimg > 50 || sigma != 6.0f)) continue;
            // Values near each other (low costs) and far apart (saturated costs).
            const int spread = sigma < 10 ? 12 : R::kMax;
            // src and est are drawn in the same range, so the costs depend on the spread.
            randomize(src, rng, 0, spread);
            randomize(est, rng, 0, spread);
            // want starts as a copy of est, which the reference refines in place.
            copyInto(est, want);
            // A fresh record each round, covering the image minus a 6-pixel frame.
            typename R::Work w(Wimg - 12, Himg - 12, 6, 6);
            R::load(w, cw, sigma, mode);
            // The reference takes centreWeight and the table or levels from the loaded record, so
            // this checks the interpolation given those weights, not load itself.
            if constexpr (std::is_same_v<T, uint8_t>)
              referencePairs<T>({6, 6, Wimg - 12, Himg - 12}, w.centreWeight, w.weightTable, nullptr, mode, src,
                                want, ph[0], ph[1]);
            else
              referencePairs<T>({6, 6, Wimg - 12, Himg - 12}, w.centreWeight, nullptr, w.levels, mode, src, want,
                                ph[0], ph[1]);
            ASSERT_EQ(R::interpolate(w, src, est, ph[0], ph[1]), 1);
            ASSERT_NO_FATAL_FAILURE(expectSame(est, want, "estimate"))
                << Wimg << "x" << Himg << " mode " << mode << " phase " << ph[0] << ph[1] << " sigma " << sigma
                << " cw " << cw;
            // After a refinement the record holds the pair count of the phase it ran.
            EXPECT_EQ(w.pairCount, pairOffsets[ph[0] + 2 * ph[1]].count);
          }
  }
}

// Every pair mean and the estimate are 77, so any weighted average of them is 77 again.
TYPED_TEST(PairRefineTest, ConstantsStayAndZeroTablesReturnTheEstimate) {
  using T = TypeParam;
  using R = refine::Family<T>;
  PlanarImage<T> src(24, 20), est(24, 20), orig;
  cand::fillWith(src, 77);
  cand::fillWith(est, 77);
  for (const auto& ph : kPhases)
    for (int mode : {0, 3}) {
      typename R::Work w(12, 8, 6, 6);
      R::load(w, 0.4f, 9.0f, mode);
      // Each round starts from the already refined est, which is still 77.
      R::interpolate(w, src, est, ph[0], ph[1]);
      for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 20; ++y)
          for (int x = 0; x < 24; ++x) ASSERT_EQ(px(est, p, x, y), 77);
    }
  // With no pair weight at all, a positive centre weight returns the estimate;
  // so does a zero centre weight (no weight anywhere).
  std::mt19937 rng(2);
  // Random values, so only the rule of no weight can keep the estimate.
  randomize(src, rng, 0, 200);
  randomize(est, rng, 0, 200);
  copyInto(est, orig);
  for (float cw : {0.6f, 0.0f})
    for (const auto& ph : kPhases) {
      typename R::Work w(12, 8, 6, 6);
      if constexpr (std::is_same_v<T, uint8_t>) {
        setByteWeights(w, cw, 0.0f, 3);  // sigma 0: every entry 0
        for (int j = 0; j < 256; ++j) ASSERT_EQ(w.weightTable[j], 0);
      } else {
        // Curve values of 0 everywhere: knots far out with zero values.
        static const float zeros[13] = {};
        w.setGaussWeights(cw, 1.0f, 3);
        // Replacing the value table makes every curve weight 0 while the knots stay finite. With
        // cw 0.6 the sum is estimate x 0.6 / 0.6; with cw 0 the weight sum is 0 and the estimate
        // stays.
        w.levelValues = zeros;
      }
      R::interpolate(w, src, est, ph[0], ph[1]);
      ASSERT_NO_FATAL_FAILURE(expectSame(est, orig, "estimate"));
    }
}

// An infinite sigma weighs every pair as a huge finite one does (each pair
// 1, the limit), instead of by its own cost through a curve of no knots.
TYPED_TEST(PairRefineTest, AnInfiniteSigmaRefinesAsAHugeFiniteOne) {
  using T = TypeParam;
  using R = refine::Family<T>;
  std::mt19937 rng(5);
  PlanarImage<T> src(41, 23), est(41, 23), huge, infinite;
  randomize(src, rng, 0, R::kMax);
  randomize(est, rng, 0, R::kMax);
  for (const auto& ph : kPhases) {
    copyInto(est, huge);
    copyInto(est, infinite);
    typename R::Work w(29, 11, 6, 6);
    // A sigma of 1e20 places every knot beyond any cost, so all costs weigh like cost 0.
    R::load(w, 0.2f, 1e20f, 3);
    ASSERT_EQ(R::interpolate(w, src, huge, ph[0], ph[1]), 1);
    R::load(w, 0.2f, std::numeric_limits<float>::infinity(), 3);
    // The infinite sigma must give the same image as the 1e20 one.
    ASSERT_EQ(R::interpolate(w, src, infinite, ph[0], ph[1]), 1);
    ASSERT_NO_FATAL_FAILURE(expectSame(infinite, huge, "estimate")) << ph[0] << ph[1];
  }
}

TEST(PairRefine8u, CostSaturatesBeforeTheHalving) {
  // The last pair of phase (0,0) is a = (x+3, y+2), b = (x-3, y-2). Both 200
  // and 210 away from an estimate of 0: (min(410, 255) + 10) / 2 = 132.5,
  // which rounds to 132 (unsaturated it would be 210). A table that weighs
  // cost 132 alone lets that pair's mean through and nothing else.
  PlanarImage<uint8_t> src(20, 20), est(20, 20);
  cand::fillWith(src, 0);
  cand::fillWith(est, 0);
  const int x = 10, y = 10;
  ASSERT_EQ(pairOffsets[0].dx[15], 3);
  ASSERT_EQ(pairOffsets[0].dy[15], 2);
  px(src, 0, x + 3, y + 2) = 200;
  px(src, 0, x - 3, y - 2) = 210;
  PairRefineWork_8u w(8, 8, 6, 6);
  // Only the centre weight 0 and mode 0 of this load matter; the table is replaced next.
  setByteWeights(w, 0.0f, 5.0f, 0);
  std::fill(std::begin(w.weightTable), std::end(w.weightTable), 0);
  w.weightTable[132] = 255;
  EXPECT_EQ(pairInterpolatePhase_8u(w, src, est, 0, 0), 1);
  // Only pair 15 has cost 132 at (x,y): with weight 255 and no centre weight the result is its
  // mean, half of 410, i.e. 205.
  EXPECT_EQ(px(est, 0, x, y), 205);
  EXPECT_EQ(px(est, 0, x + 1, y), 0) << "no weight there: the estimate stays";
}

TYPED_TEST(PairRefineTest, RejectsBadPhasesAndWindowsOutsideTheImage) {
  using T = TypeParam;
  using R = refine::Family<T>;
  PlanarImage<T> src(20, 20), est(20, 20), orig;
  std::mt19937 rng(5);
  randomize(src, rng, 0, 100);
  randomize(est, rng, 0, 100);
  copyInto(est, orig);
  typename R::Work w(8, 8, 6, 6);
  R::load(w, 0.5f, 3.0f, 0);
  // Phase components outside 0..1 are refused with 0.
  for (auto bad : {std::array<int, 2>{2, 0}, {0, -1}, {1, 5}}) EXPECT_EQ(R::interpolate(w, src, est, bad[0], bad[1]), 0);
  // Pairs reach 3 to the left and 4 to the right: origin 2 or a window
  // ending 3 pixels before the edge are refused.
  typename R::Work left(8, 8, 2, 6), right(11, 8, 6, 6), fits(10, 10, 3, 3);
  R::load(left, 0.5f, 3.0f, 0);
  R::load(right, 0.5f, 3.0f, 0);
  R::load(fits, 0.5f, 3.0f, 0);
  EXPECT_EQ(R::interpolate(left, src, est, 1, 1), 0);
  EXPECT_EQ(R::interpolate(right, src, est, 1, 0), 0);
  // Refused calls leave the estimate untouched.
  expectSame(est, orig, "rejected calls");
  EXPECT_EQ(R::interpolate(fits, src, est, 1, 1), 1);
  EXPECT_EQ(R::interpolate(fits, src, est, 0, 0), 1);
  // Outside the window nothing changes.
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x)
        if (x < 3 || y < 3 || x >= 13 || y >= 13) {
          ASSERT_EQ(px(est, p, x, y), px(orig, p, x, y));
        }
}

// ---- neighbour clamping

TEST(ClampToNeighbours, PrintedCases) {
  // Plane 0 is 100 everywhere; planes 1 and 2 hold 10p + x + 4y, distinct at each pixel, so the
  // copied neighbour can be identified.
  PlanarImage<uint8_t> ref(4, 4), ph(4, 4);
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) px(ref, p, x, y) = uint8_t(p == 0 ? 100 : 10 * p + x + 4 * y);
  // Every sample is set to 5 and plane 0 at (1,1) to v; only (1,1) is examined.
  auto sample = [&](int v) {
    cand::fillWith(ph, 5);
    px(ph, 0, 1, 1) = uint8_t(v);
  };
  // Phase (1,0), reference 100 and 100: above takes (x+1, y), below takes (x, y).
  sample(120);
  // The same border of 1 in both directions.
  clampPhaseToNeighbours_8u(ph, 1, 0, 1, 1, ref);
  EXPECT_EQ(px(ph, 0, 1, 1), 100);
  // 120 lies above both 100s, so the whole sample is copied from (x+1, y) = (2,1).
  EXPECT_EQ(px(ph, 1, 1, 1), px(ref, 1, 2, 1));
  EXPECT_EQ(px(ph, 2, 1, 1), px(ref, 2, 2, 1));
  sample(80);
  clampPhaseToNeighbours_8u(ph, 1, 0, 1, 1, ref);
  // 80 lies below both equal neighbours, so the left one (x, y) is copied.
  EXPECT_EQ(px(ph, 1, 1, 1), px(ref, 1, 1, 1));
  // Phase (1,1), reference plane 0 of 50, 50, 60, 60 (rows y and y+1).
  for (int x = 0; x < 4; ++x) px(ref, 0, x, 1) = 50, px(ref, 0, x, 2) = 60;
  sample(70);
  clampPhaseToNeighbours_8u(ph, 1, 1, 1, 1, ref);
  // 70 lies above all four neighbours; both (1,2) and (2,2) hold the maximum 60, and (x, y+1)
  // comes first in scan order.
  EXPECT_EQ(px(ph, 0, 1, 1), 60);
  EXPECT_EQ(px(ph, 1, 1, 1), px(ref, 1, 1, 2)) << "the first maximum in scan order: (x, y+1)";
  sample(40);
  clampPhaseToNeighbours_8u(ph, 1, 1, 1, 1, ref);
  EXPECT_EQ(px(ph, 1, 1, 1), px(ref, 1, 1, 1)) << "the first minimum: (x, y)";
  sample(55);
  clampPhaseToNeighbours_8u(ph, 1, 1, 1, 1, ref);
  EXPECT_EQ(px(ph, 0, 1, 1), 55);
  EXPECT_EQ(px(ph, 1, 1, 1), 5) << "inside the range: untouched";
  // Phase (0,0) or another value does nothing; an image no larger than twice
  // the border gets no clamping.
  for (auto ph0 : {std::array<int, 2>{0, 0}, {2, 1}}) {
    // Phase (0,0) and the invalid phase (2,1) both leave the sample at 200.
    sample(200);
    clampPhaseToNeighbours_8u(ph, ph0[0], ph0[1], 1, 1, ref);
    EXPECT_EQ(px(ph, 0, 1, 1), 200);
  }
  sample(200);
  // A 4 x 4 image is no larger than twice a border of 2, so nothing is clamped.
  clampPhaseToNeighbours_8u(ph, 1, 0, 2, 2, ref);
  EXPECT_EQ(px(ph, 0, 1, 1), 200);
}

TYPED_TEST(PairRefineTest, ClampedSamplesLieWithinTheirNeighbours) {
  using T = TypeParam;
  using R = refine::Family<T>;
  std::mt19937 rng(17);
  for (const auto& ph : kPhases) {
    if (ph[0] == 0 && ph[1] == 0) continue;
    // Border 1 again with luma of three levels only: ties everywhere.
    struct Case {
      int border;
      bool ties;
    };
    // Border 0 is allowed too; border 6 leaves a narrow band in a 17-row image.
    for (const auto [border, ties] : {Case{0, false}, Case{1, false}, Case{6, false}, Case{1, true}}) {
      PlanarImage<T> ref(30, 17), phase(30, 17), orig;
      randomize(ref, rng, 0, R::kMax);
      // 16-bit phases start at -500, so some lie below every reference value.
      randomize(phase, rng, std::is_same_v<T, uint8_t> ? 0 : -500, R::kMax);
      if (ties) {
        std::uniform_int_distribution<int> level(0, 2);
        for (int y = 0; y < 17; ++y)
          for (int x = 0; x < 30; ++x) {
            // The reference takes only 100, 120 or 140 and the phase only 90, 105 or 120, so
            // neighbours often tie and samples often fall outside or on the edge of the range.
            px(ref, 0, x, y) = T(100 + 20 * level(rng));
            px(phase, 0, x, y) = T(90 + 15 * level(rng));
          }
      }
      copyInto(phase, orig);
      R::clamp(phase, ph[0], ph[1], border, ref);
      for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 30; ++x) {
          // The clamped samples: inside the border, with their neighbours in the image.
          const bool inside = x >= border && y >= border && x <= std::min(30 - border - 1, 29 - ph[0]) &&
                              y <= std::min(17 - border - 1, 16 - ph[1]);
          if (!inside) {
            for (int p = 0; p < 3; ++p) ASSERT_EQ(px(phase, p, x, y), px(orig, p, x, y));
            continue;
          }
          // The range spans plane 0 of the one, two or four neighbours of the phase.
          int lo = px(ref, 0, x, y), hi = lo;
          for (int j = 0; j <= ph[1]; ++j)
            for (int i = 0; i <= ph[0]; ++i) {
              lo = std::min<int>(lo, px(ref, 0, x + i, y + j));
              hi = std::max<int>(hi, px(ref, 0, x + i, y + j));
            }
          const int v = px(phase, 0, x, y);
          ASSERT_TRUE(v >= lo && v <= hi) << x << "," << y << " " << v << " in " << lo << ".." << hi;
          // A sample already in range keeps all three planes.
          if (px(orig, 0, x, y) >= lo && px(orig, 0, x, y) <= hi) {
            for (int p = 0; p < 3; ++p) ASSERT_EQ(px(phase, p, x, y), px(orig, p, x, y));
            continue;
          }
          // Out of range: all three planes of the neighbour the rule names.
          // Two neighbours: above both, the right (lower) one unless the
          // left is the larger; below both, the right one only when the
          // left is the larger. Four: the first extreme in scan order.
          const int o = px(orig, 0, x, y);
          int nx = x, ny = y;
          if (ph[0] + ph[1] == 1) {
            const int L = px(ref, 0, x, y), Rv = px(ref, 0, x + ph[0], y + ph[1]);
            // Example: L = R = 100 with o = 120 takes the right neighbour (o above, L not larger);
            // with o = 80, L is not larger than R, so the left one stays.
            if ((o > L && L <= Rv) || (o < L && L > Rv)) nx = x + ph[0], ny = y + ph[1];
          } else {
            const int scan[4][2] = {{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}};
            int best = 0;
            for (int i = 1; i < 4; ++i) {
              const int c = px(ref, 0, scan[i][0], scan[i][1]), b = px(ref, 0, scan[best][0], scan[best][1]);
              // Above the range the first strict maximum in scan order wins, below it the first
              // strict minimum.
              if (o > hi ? c > b : c < b) best = i;
            }
            nx = scan[best][0], ny = scan[best][1];
          }
          // The whole neighbour is copied, planes 1 and 2 included.
          for (int p = 0; p < 3; ++p)
            ASSERT_EQ(px(phase, p, x, y), px(ref, p, nx, ny)) << "phase " << ph[0] << ph[1] << " at " << x << ","
                                                              << y << " plane " << p;
        }
    }
  }
}

// Refinements of several tiles on several threads at once, each with its own
// record, equal the single-thread results.
TYPED_TEST(PairRefineTest, ParallelTilesMatchSerial) {
  using T = TypeParam;
  using R = refine::Family<T>;
  constexpr int kTiles = 8;
  std::vector<std::unique_ptr<PlanarImage<T>>> src, serial, parallel;
  std::mt19937 rng(44);
  for (int t = 0; t < kTiles; ++t) {
    src.push_back(std::make_unique<PlanarImage<T>>(40 + t, 30));
    serial.push_back(std::make_unique<PlanarImage<T>>(40 + t, 30));
    // The parallel copies start empty; copyInto allocates them.
    parallel.push_back(std::make_unique<PlanarImage<T>>());
    randomize(*src.back(), rng, 0, 200);
    randomize(*serial.back(), rng, 0, 200);
    copyInto(*serial.back(), *parallel.back());
  }
  auto run = [&](int t, PlanarImage<T>& est) {
    // The window leaves a 6-pixel frame: width 40 + t - 12 and height 30 - 12 = 18.
    typename R::Work w(40 + t - 12, 18, 6, 6);
    // The median mode alternates between 3 and 0, the phase comes from the low bits of t, and the
    // clamp uses src itself as the reference.
    R::load(w, 0.3f, 20.0f, t % 2 ? 3 : 0);
    R::interpolate(w, *src[t], est, t & 1, (t >> 1) & 1);
    R::clamp(est, t & 1, (t >> 1) & 1, 6, *src[t]);
  };
  for (int t = 0; t < kTiles; ++t) run(t, *serial[t]);
  // Each task builds its own Work record and writes only its own tile.
  parallelFor(kTiles, [&](int t) { run(t, *parallel[t]); }, 4);
  for (int t = 0; t < kTiles; ++t) expectSame(*serial[t], *parallel[t], "tile");
}

}  // namespace
