// The same-size N-frame filter kernels, one routine over the ranking cost.
//
// srFiltKernel_8u and srFiltKernelB_8u take the same steps with the same
// tables; they differ only in how a candidate's ranking cost is smoothed (a
// 5x5 box, or a Gaussian of the kind's sigma), which the rankings of quad_ranking.h
// hold. Everything is done by whole-window operations over the interior;
// the box-ranked candidates also have a one-pass row form with the same
// results (quad_cost_rows.h), which the named kernel uses.
#include "engines/srfilt/srfilt_kernel.h"

#include <algorithm>
#include <cstdint>

#include "engines/candidates/candidate_balance.h"
#include "engines/candidates/candidate_lists.h"
#include "engines/candidates/quad_ranking.h"
#include "engines/estimates/prefilter.h"
#include "engines/estimates/shift_search.h"
#include "image/core/image_ops.h"
#include "vpp/copy.h"

namespace {

using Planar = PlanarImage<uint8_t>;
using Plane = Image<uint8_t>;

constexpr int kMaxFrames = 9;
constexpr int kBorderExtra = 8;

// ---- tables ----------------------------------------------------------------------

// One direction of each opposite pair within a 7 x 7 window whose components
// have no common factor; a pair takes the pixels at +(dx, dy) and -(dx, dy).
constexpr int kDirections[16][2] = {{0, -1}, {1, -3}, {1, -2}, {1, -1}, {1, 0},  {1, 1},  {1, 2},  {1, 3},
                                    {2, -3}, {2, -1}, {2, 1},  {2, 3},  {3, -2}, {3, -1}, {3, 1},  {3, 2}};

// Offsets per axis at frame distance 1..4: n means -(n-1)/2 .. (n-1)/2. A
// still window searches widest; the far frames of a fast one contribute
// fewer offsets, or none.
constexpr int kOffsetCounts[3][4] = {{7, 5, 5, 3}, {7, 5, 3, 3}, {7, 5, 3, 0}};

// The offset set of a global shift: still; slow (each component at most 1,
// signed, so any leftward or upward motion counts as slow); any other.
int offsetSet(int gx, int gy) {
  if (gx == 0 && gy == 0) return 0;
  return gx <= 1 && gy <= 1 ? 1 : 2;
}

// ---- parameters --------------------------------------------------------------------

struct Args {
  float threshold;
  float sharpness;
  float centreWeight;
  float chromaWeight;
  const int* counts;
  float balance;
  const int* shiftRange;
  int showWeights;
};

// ---- the kernel --------------------------------------------------------------------------

bool accepted(const Planar frames[], int centre, const Args& a) {
  if (a.counts == nullptr || a.shiftRange == nullptr) return false;
  if (2 * int64_t(centre) + 1 > kMaxFrames) return false;
  const int nS = a.counts[0], nT = a.counts[1];
  if (nS < 1 || nT < 1 || int64_t(nS) + nT > CandidateLists_8uP3::kMaxSlots) return false;
  const int rx = a.shiftRange[0], ry = a.shiftRange[1];
  if (rx < 0 || ry < 0) return false;
  const Planar& c = frames[centre];
  if (c.width - 2 * (int64_t(centre) * rx + kBorderExtra) < 2) return false;
  if (c.height - 2 * (int64_t(centre) * ry + kBorderExtra) < 2) return false;
  for (int i = 0; i <= 2 * centre; ++i)
    if (frames[i].p0 == nullptr || frames[i].width < c.width || frames[i].height < c.height) return false;
  return true;
}

template <class Costs>
int srFiltKernel(Planar frames[], int centre, Planar& out, const Args& a, Costs costs) {
  if (centre < 0) return 0;
  const Planar& c = frames[centre];

  // Rejected arguments, or nothing to filter: the centre as given.
  if (!accepted(frames, centre, a)) {
    copyPlanar_8u(&c, &out);
    return 0;
  }
  if (!(a.threshold >= 0.50001f)) {
    copyPlanar_8u(&c, &out);
    return 1;
  }

  // Geometry and switches.
  const int rx = a.shiftRange[0], ry = a.shiftRange[1];
  const int bx = centre * rx + kBorderExtra, by = centre * ry + kBorderExtra;
  const Size window{c.width - 2 * bx, c.height - 2 * by};
  const bool temporal = static_cast<double>(a.balance) > 0.05;
  const bool spatial = static_cast<double>(a.balance) < 0.95;

  // The global shift, on the frames as given.
  int gx = 0, gy = 0;
  if (temporal) globalShiftB_8u(frames, centre, bx, by, window, rx, ry, &gx, &gy);

  // Luma prefilter, in place; every later step sees the sharpened frames.
  {
    PrefilterWork<uint8_t> work;
    const float strength[3] = {a.sharpness, 1.0f, 1.0f};
    for (int i = 0; i <= 2 * centre; ++i) prefilterFrame_8uP3(work, frames[i], strength, 0);
  }

  // Lists and working images.
  const int nS = a.counts[0], slots = a.counts[0] + a.counts[1];
  CandidateLists_8uP3 lists(window.width, window.height, bx, by, slots, true, a.showWeights != 0);
  Planar value(window.width, window.height);
  Plane cost(window.width, window.height), weightCost(window.width, window.height),
      scratch(window.width, window.height);

  // The sharpened centre is the reference of every cost and the estimate.
  copyPlanar_8u(&c, &out);

  // Cost factors in 64ths.
  const uint8_t wC = byteSetting(64.0f * a.chromaWeight);
  const uint8_t wS = a.balance > 0.5f ? byteSetting(128.0f * a.balance) : uint8_t(64);
  const uint8_t wT = a.balance > 0.5f ? uint8_t(64) : byteSetting(128.0f * (1.0f - a.balance));

  if (spatial) {
    for (const auto& d : kDirections) {
      costs.spatial(out, c, wC, wS, bx, by, bx + d[0], by + d[1], bx - d[0], by - d[1], cost, value, weightCost,
                    scratch);
      lists.keepBest(cost, value, weightCost, 0, nS - 1);
    }
  }
  if (temporal) {
    const int set = offsetSet(gx, gy);
    for (int d = 1; d <= centre; ++d) {
      const int n = kOffsetCounts[set][d - 1];
      if (n == 0) continue;
      const int half = (n - 1) / 2;
      const Planar& before = frames[centre - d];
      const Planar& after = frames[centre + d];
      for (int oy = -half; oy <= half; ++oy)
        for (int ox = -half; ox <= half; ++ox) {
          costs.temporal(out, before, after, wC, wT, bx, by, bx - d * gx + ox, by - d * gy + oy, bx + d * gx - ox,
                         by + d * gy - oy, cost, value, weightCost, scratch);
          lists.keepBest(cost, value, weightCost, nS, slots - 1);
        }
    }
  }

  lists.fuseCandidates(a.threshold, fusionCentreWeight(a.centreWeight), out, nullptr, 0, slots - 1);
  if (a.showWeights != 0)
    vpp::copy<uint8_t, 1>(lists.confidence.data, lists.confidence.step, out.p2 + int64_t(by) * out.step + bx,
                          out.step, {window.width, window.height});
  return 1;
}

}  // namespace

int srFiltKernel_8u(Planar frames[], int centre, Planar& out, float threshold, float sharpness, float centreWeight,
                    float chromaWeight, const int counts[2], float balance, const int shiftRange[2], int showWeights) {
  const Args a{threshold, sharpness, centreWeight, chromaWeight, counts, balance, shiftRange, showWeights};
  return srFiltKernel(frames, centre, out, a, QuadBoxRanking{true, {}});
}

int srFiltKernelStepwise_8u(Planar frames[], int centre, Planar& out, float threshold, float sharpness,
                            float centreWeight, float chromaWeight, const int counts[2], float balance,
                            const int shiftRange[2], int showWeights) {
  const Args a{threshold, sharpness, centreWeight, chromaWeight, counts, balance, shiftRange, showWeights};
  return srFiltKernel(frames, centre, out, a, QuadBoxRanking{false, {}});
}

int srFiltKernelB_8u(Planar frames[], int centre, Planar& out, float threshold, float sharpness, float centreWeight,
                     float chromaWeight, const int counts[2], float balance, const float sigmas[2],
                     const int shiftRange[2], int showWeights) {
  const Args a{threshold, sharpness, centreWeight, chromaWeight, counts, balance, shiftRange, showWeights};
  if (sigmas == nullptr) {
    if (centre >= 0) copyPlanar_8u(&frames[centre], &out);
    return 0;
  }
  return srFiltKernel(frames, centre, out, a, QuadGaussRanking{sigmas[0], sigmas[1]});
}
