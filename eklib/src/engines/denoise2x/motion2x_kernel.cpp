// Every step is a whole-window operation over the candidate window: the
// motion maps, the median, the planar insertion and the slot fusion.
#include "engines/denoise2x/motion2x_kernel.h"

#include <algorithm>

#include "engines/candidates/candidate_balance.h"
#include "engines/candidates/cost_map_ops.h"
#include "engines/estimates/motion_maps.h"
#include "engines/estimates/motion_pass.h"
#include "engines/estimates/phase_images.h"
#include "engines/estimates/shift_search.h"
#include "image/core/image_ops.h"
#include "vpp/arith.h"
#include "vpp/copy.h"

namespace {

using Planar = PlanarImage<uint8_t>;
using costmaps::at;
using costmaps::out;

constexpr int kBx = kMotion2xBorderX;
constexpr int kBy = kMotion2xBorderY;
constexpr int kCentre = 3;
constexpr int kFrames = 7;
constexpr int kMaxSlots = 8;
constexpr float kDetailSigma = 2.5f;

// One row of the half-pixel hypothesis table: pair 1 at distance d1 is
// displaced symmetrically about the integer position (+-(g d1 + u)), pair 2
// at distance d2 symmetrically about the half position (later g d2 + b,
// earlier a - g d2, with a + b = 1).
struct Hypothesis {
  int d1, u, d2, a, b;
};
constexpr Hypothesis kHypotheses[8] = {{2, -3, 1, 2, -1}, {2, -1, 1, 1, 0}, {2, 1, 1, 0, 1}, {2, 3, 1, -1, 2},
                                       {3, -2, 2, 2, -1}, {3, -1, 2, 1, 0}, {3, 1, 2, 0, 1}, {3, 2, 2, -1, 2}};

// The displacements of one candidate's four frames along one axis: earlier
// and later frame of pair 1 and of pair 2.
struct Axis {
  int p1, n1, p2, n2;
};
Axis halfAxis(const Hypothesis& h, int g) {
  const int n1 = g * h.d1 + h.u;
  return {-n1, n1, h.a - g * h.d2, g * h.d2 + h.b};
}
Axis integerAxis(int g, int m, int d1, int d2) {
  const int s = g + m;
  return {-s * d1, s * d1, -s * d2, s * d2};
}

// A phase is refined above 0.51, widened to double (0.51f itself is not).
[[nodiscard]] bool refines(float sigma) { return static_cast<double>(sigma) > 0.51; }

[[nodiscard]] bool accepted(const Planar frames[], int slotCount) {
  const Planar& c = frames[kCentre];
  if (c.width - 2 * kBx < 2 || c.height - 2 * kBy < 2) return false;
  if (slotCount < 1 || slotCount > kMaxSlots) return false;
  for (int i = 0; i < kFrames; ++i)
    if (frames[i].empty() || frames[i].width != c.width || frames[i].height != c.height) return false;
  return true;
}

// The working set of the call, with the detail allowance of the half-pixel
// phases and their candidates.
struct Work : MotionPass {
  Work(Size s, int slotCount) : MotionPass(s, slotCount, Median::Separable3) {}

  // dst = sum(|P - E|, |Q - E|), through the candidate's plane 2.
  void pairSum(costmaps::In<uint8_t> p, costmaps::In<uint8_t> q, costmaps::In<uint8_t> e, costmaps::Out<uint8_t> dst) {
    costmaps::refPair<uint8_t>(e, p, q, dst, out(candidate, 2), roi(), 0);
  }

  // The detail allowance A and its smoothed copy D of a half-pixel phase.
  void detailMaps(int phase, const Planar& c, const Planar& o11, const Planar& e, float sigma) {
    const auto E = at(e, kBx, kBy);
    const auto C = [&](int dx, int dy) { return at(c, kBx + dx, kBy + dy); };
    const auto O = [&](int dx, int dy) { return at(o11, kBx + dx, kBy + dy); };
    if (phase == 1) {
      pairSum(C(0, 0), C(1, 0), E, out(candidate, 0));
      pairSum(O(0, 0), O(0, -1), E, out(candidate, 1));
    } else if (phase == 2) {
      pairSum(C(0, 0), C(0, 1), E, out(candidate, 0));
      pairSum(O(0, 0), O(-1, 0), E, out(candidate, 1));
    } else {
      pairSum(C(0, 0), C(1, 0), E, out(candidate, 0));
      pairSum(C(0, 1), C(1, 1), E, out(candidate, 1));
    }
    costmaps::mean<uint8_t>(out(candidate, 1), out(candidate, 0), out(detail), roi());
    vpp::subC<uint8_t>(detail.data, detail.step, byteSetting(sigma + 0.4f), detail.data, detail.step, roi(), 0);
    smoothDetailMap(kDetailSigma);
  }

  // A half-pixel candidate: pair 1 against the centre c, pair 2 against the
  // estimate e (the candidate is pair 2's mean).
  void halfCandidate(const Planar frames[], const Planar& e, int d1, int d2, const Axis& h, const Axis& v) {
    const Planar& c = frames[kCentre];
    assuredOk(
        motionCost2_8u(c, frames[kCentre - d1], frames[kCentre + d1], kBx, kBy, h.p1, v.p1, h.n1, v.n1, cost, scratch));
    vpp::sub<uint8_t>(cost.data, cost.step, smoothDetail.data, smoothDetail.step, cost.data, cost.step, roi(), 0);
    assuredOk(motionCost3_8u(e, frames[kCentre - d2], frames[kCentre + d2], kBx, kBy, h.p2, v.p2, h.n2, v.n2, cost,
                             detail, candidate));
    insert();
  }
};

void refinePhase(int phase, const Planar frames[], Planar* const outs[4], int gx, int gy, float sigma, float w0,
                 bool showWeights, Work& w) {
  Planar& e = *outs[phase];
  w.slots.resetCosts();
  if (phase == 0) {
    for (int d = 1; d <= kCentre - 1; ++d)
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          const int sx = gx * d + dx, sy = gy * d + dy;
          assuredOk(motionAverage_8uP3(e, frames[kCentre - d], frames[kCentre + d], kBx, kBy, -sx, -sy, sx, sy, w.cost,
                                       w.candidate));
          w.insert();
        }
  } else {
    w.detailMaps(phase, frames[kCentre], *outs[3], e, sigma);
    if (phase == 1 || phase == 2) {
      // Half-pixel along x for phase (1,0), along y for (0,1).
      for (int m = -2; m <= 2; ++m)
        for (int k = 0; k < 8; ++k) {
          const Hypothesis& r = kHypotheses[k];
          if (phase == 1)
            w.halfCandidate(frames, e, r.d1, r.d2, halfAxis(r, gx), integerAxis(gy, m, r.d1, r.d2));
          else
            w.halfCandidate(frames, e, r.d1, r.d2, integerAxis(gx, m, r.d1, r.d2), halfAxis(r, gy));
        }
    } else {
      // Both axes from one half of the table.
      for (int half = 0; half < 2; ++half)
        for (int kx = 4 * half; kx < 4 * half + 4; ++kx)
          for (int ky = 4 * half; ky < 4 * half + 4; ++ky) {
            const Hypothesis& rx = kHypotheses[kx];
            w.halfCandidate(frames, e, rx.d1, rx.d2, halfAxis(rx, gx), halfAxis(kHypotheses[ky], gy));
          }
    }
  }
  w.fuse(e, e, kBx, kBy, sigma, w0, phase == 3 && showWeights);
}

}  // namespace

int motion2xKernel_8uP3(const PlanarImage<uint8_t> frames[], int centre, PlanarImage<uint8_t>& out00,
                        PlanarImage<uint8_t>& out10, PlanarImage<uint8_t>& out01, PlanarImage<uint8_t>& out11,
                        const float sigma[4], const float estimateWeight[4], int slotCount, int showWeights) {
  // Only seven frames around index 3 are known to exist.
  if (centre != kCentre) return 0;
  Planar* const outs[4] = {&out00, &out10, &out01, &out11};
  const Planar& c = frames[kCentre];

  // 1. Rejected arguments: the centre frame in every output.
  if (!accepted(frames, slotCount)) {
    for (Planar* o : outs) sameEitherWay(copyPlanar_8u(&c, o));
    return 0;
  }
  // From here every frame has samples and the working images are sized to
  // the window, so the copies, estimates and maps below cannot refuse.
  for (Planar* o : outs)
    if (o->empty() || o->width != c.width || o->height != c.height) assuredOk(copyPlanar_8u(&c, o));

  // 2. Estimate weights; NaN gives the floor.
  float w0[4];
  for (int p = 0; p < 4; ++p) {
    const float v = 255.0f * estimateWeight[p];
    w0[p] = v > 1e-6f ? v : 1e-6f;
  }

  // 3. Spatial estimates.
  for (int p = 0; p < 4; ++p) assuredDone(makePhaseImage_8u(c, *outs[p], p & 1, p >> 1));

  // 4. Nothing to refine.
  bool any = false;
  for (int p = 0; p < 4; ++p) any = any || !(sigma[p] < 0.51f);
  if (!any) return 1;

  // 5., 6. Working images, global shift and slots.
  const Size window{c.width - 2 * kBx, c.height - 2 * kBy};
  Work w(window, slotCount);
  int gx = 0, gy = 0;
  assuredDone(globalShiftB_8u(frames, kCentre, kBx, kBy, window, 4, 3, &gx, &gy));

  // 7. The phases in order; (1,1) last, so the others see its estimate.
  for (int p = 0; p < 4; ++p)
    if (refines(sigma[p])) refinePhase(p, frames, outs, gx, gy, sigma[p], w0[p], showWeights != 0, w);

  // 8. The weight view.
  if (showWeights != 0)
    for (Planar* o : outs) w.showInto(*o, kBx, kBy);
  return 1;
}
