// Every step is a whole-window operation over the candidate window: the
// motion maps, the median, the planar insertion and the slot fusion.
#include "engines/rgbdi/motion_di5_kernel.h"

#include "engines/candidates/cost_map_ops.h"
#include "engines/estimates/motion_maps.h"
#include "engines/estimates/motion_pass.h"
#include "engines/estimates/shift_search.h"
#include "engines/estimates/phase_images.h"
#include "image/core/image_ops.h"
#include "vpp/arith.h"
#include "vpp/copy.h"
#include "vpp/norm.h"

namespace {

using Planar = PlanarImage<uint8_t>;
using costmaps::at;
using costmaps::out;

constexpr int kBx = kMotionDi5BorderX;
constexpr int kBy = kMotionDi5BorderY;
constexpr int kSearchX = 20;
constexpr int kSearchY = 12;
constexpr int kVelocityRangeX = 4;  // the coarse velocities: -3..3 and -1, 1
constexpr int kVelocityRangeY = 2;
constexpr int kMaxSlots = 8;
constexpr float kDetailSigma = 1.25f;

// The fields by signed time: field(t) for t = -4..4.
struct Fields {
  const Planar* f[9];
  const Planar& operator()(int t) const { return *f[t + 4]; }
};

// A vertical line offset a * by + b of one field of a pair.
struct Lines {
  int a, b;
  int at(int by) const { return a * by + b; }
};
// One pair of a candidate: fields at -t and +t, lines of each.
struct Pair {
  int t;
  Lines earlier, later;
};

// The missing-field hypotheses: pair 1 rated against cur, pair 2 against the
// estimate and averaged into the candidate.
struct MissingRow {
  Pair p1, p2;
};
constexpr MissingRow kMissingRows[8] = {
    {{2, {-2, 2}, {2, -2}}, {1, {-1, 1}, {1, -1}}},  {{4, {-4, 3}, {4, -3}}, {2, {-2, 2}, {2, -1}}},
    {{4, {-4, 1}, {4, -1}}, {2, {-2, 1}, {2, 0}}},   {{2, {-2, 0}, {2, 0}}, {1, {-1, 0}, {1, 0}}},
    {{4, {-4, -1}, {4, 1}}, {2, {-2, 0}, {2, 1}}},   {{4, {-4, -3}, {4, 3}}, {2, {-2, -1}, {2, 2}}},
    {{2, {-2, -2}, {2, 2}}, {1, {-1, -1}, {1, 1}}},  {{4, {-4, 0}, {4, 0}}, {3, {-3, 0}, {3, 0}}}};
// The filtered-field hypotheses.
constexpr Pair kCurrentRows[5] = {{2, {-2, 1}, {2, -1}}, {1, {-1, 0}, {1, -1}}, {2, {-2, 0}, {2, 0}},
                                  {1, {-1, -1}, {1, 0}}, {2, {-2, -1}, {2, 1}}};

[[nodiscard]] bool sameSize(const Planar& a, const Planar& b) { return a.width == b.width && a.height == b.height; }

[[nodiscard]] bool accepted(const Fields& f, int slotCount) {
  const Planar& c = f(0);
  if (c.width - 2 * kBx < 2 || c.height - 2 * kBy < 2) return false;
  if (slotCount < 1 || slotCount > kMaxSlots) return false;
  for (const Planar* p : f.f)
    if (p->empty() || !sameSize(*p, c)) return false;
  return true;
}

// ---- the global velocity

double l1(const Planar& a, int ax, int ay, const Planar& b, int bx, int by, Size s) {
  double v = 0.0;
  vpp::normDiffL1<uint8_t>(at(a, ax, ay).p, a.step, at(b, bx, by).p, b.step, {s.width, s.height}, &v);
  return v;
}

double velocityScore(const Fields& f, int vx, int vy, Size s) {
  // Field t displaced by t v.
  const auto fld = [&](int t) { return Point{kSearchX + t * vx, kSearchY + t * vy}; };
  const Point o{kSearchX, kSearchY};
  const Planar& c = f(0);
  double sum = 0.0;
  sum += l1(c, o.x, o.y, f(-2), fld(-2).x, fld(-2).y, s);
  sum += l1(c, o.x, o.y, f(2), fld(2).x, fld(2).y, s);
  sum += l1(c, o.x, o.y, f(-4), fld(-4).x, fld(-4).y, s);
  sum += l1(c, o.x, o.y, f(4), fld(4).x, fld(4).y, s);
  sum += l1(f(-1), fld(-1).x, fld(-1).y, f(1), fld(1).x, fld(1).y, s);
  sum += l1(f(-1), fld(-1).x, fld(-1).y, f(3), fld(3).x, fld(3).y, s);
  sum += l1(f(-3), fld(-3).x, fld(-3).y, f(1), fld(1).x, fld(1).y, s);
  return sum;
}

// Coarse grid of odd velocities, then the four diagonals of the best; only a
// strictly lower score replaces the best.
Point globalVelocity(const Fields& f) {
  const Size s{f(0).width - 2 * kSearchX, f(0).height - 2 * kSearchY};
  return searchShift(kVelocityRangeX, kVelocityRangeY, [&](int vx, int vy) { return velocityScore(f, vx, vy, s); });
}

// ---- the passes

// The working set of the call, with the missing field's detail allowance.
struct Work : MotionPass {
  Work(Size s, int slotCount) : MotionPass(s, slotCount, Median::Square3) {}

  // A = mean(sum(|c - E|, |c(0, 1) - E|), mean(|c - c(1, 0)|, |c - c(-1, 0)|))
  // and D its smoothed copy; E the estimate's window.
  void detailMaps(const Planar& c, const Planar& e) {
    const auto C = [&](int dx, int dy) { return at(c, kBx + dx, kBy + dy); };
    costmaps::refPair<uint8_t>(at(e, kBx, kBy), C(0, 0), C(0, 1), out(candidate, 0), out(candidate, 2), roi(), 0);
    costmaps::refPair<uint8_t>(C(0, 0), C(1, 0), C(-1, 0), out(candidate, 1), out(candidate, 2), roi(), 1);
    costmaps::mean<uint8_t>(out(candidate, 1), out(candidate, 0), out(detail), roi());
    smoothDetailMap(kDetailSigma);
  }
};

void missingPass(const Fields& f, Point v, Planar& outMissing, float sigma, float w0, bool showWeights, Work& w) {
  const Planar& c = f(0);
  for (int j = -3; j <= 3; ++j) {
    const int vx = v.x + j;
    for (const MissingRow& r : kMissingRows) {
      const Pair &p1 = r.p1, &p2 = r.p2;
      assuredOk(motionCost2_8u(c, f(-p1.t), f(p1.t), kBx, kBy, -p1.t * vx, p1.earlier.at(v.y), p1.t * vx,
                               p1.later.at(v.y), w.cost, w.scratch));
      vpp::sub<uint8_t>(w.cost.data, w.cost.step, w.smoothDetail.data, w.smoothDetail.step, w.cost.data, w.cost.step,
                        w.roi(), 0);
      assuredOk(motionCost3_8u(outMissing, f(-p2.t), f(p2.t), kBx, kBy, -p2.t * vx, p2.earlier.at(v.y), p2.t * vx,
                               p2.later.at(v.y), w.cost, w.detail, w.candidate));
      w.insert();
    }
  }
  w.fuse(outMissing, outMissing, kBx, kBy, sigma, w0, showWeights);
}

void currentPass(const Fields& f, Point v, Planar& outCur, float sigma, float w0, Work& w) {
  const Planar& c = f(0);
  w.slots.resetCosts();
  for (int j = -3; j <= 3; ++j) {
    const int vx = v.x + j;
    for (const Pair& p : kCurrentRows) {
      assuredOk(motionAverage_8uP3(c, f(-p.t), f(p.t), kBx, kBy, -p.t * vx, p.earlier.at(v.y), p.t * vx,
                                   p.later.at(v.y), w.cost, w.candidate));
      w.insert();
    }
  }
  w.fuse(c, outCur, kBx, kBy, sigma, w0, false);
}

// Held below 1e30 as the fusion store holds its centre weights: 255 times a
// larger weight overflows to inf and the window's fusion gives 0 instead of
// the estimate, which a weight of 1e30 already keeps exactly.
float selfWeight(float w) {
  const float v = 255.0f * (w > 1e30f ? 1e30f : w);
  return v > 1e-5f ? v : 1e-5f;  // NaN gives the floor
}

}  // namespace

int motionDi5Kernel_8uP3(const PlanarImage<uint8_t>& cur, const PlanarImage<uint8_t>& prev1,
                         const PlanarImage<uint8_t>& prev2, const PlanarImage<uint8_t>& prev3,
                         const PlanarImage<uint8_t>& prev4, const PlanarImage<uint8_t>& next1,
                         const PlanarImage<uint8_t>& next2, const PlanarImage<uint8_t>& next3,
                         const PlanarImage<uint8_t>& next4, PlanarImage<uint8_t>& outCur,
                         PlanarImage<uint8_t>& outMissing, int showWeights, float sigmaCur, float sigmaMissing,
                         float centreWeight, float estimateWeight, int slotCount) {
  const Fields f{{&prev4, &prev3, &prev2, &prev1, &cur, &next1, &next2, &next3, &next4}};

  // 1. Rejected arguments.
  if (!accepted(f, slotCount)) {
    // The call answers 0 whether or not cur had samples to copy.
    sameEitherWay(copyPlanar_8u(&cur, &outCur));
    sameEitherWay(copyPlanar_8u(&cur, &outMissing));
    return 0;
  }
  // From here every field has samples and the working images are sized to
  // the window, so the copies, estimates and maps below cannot refuse.
  if (!sameSize(outMissing, cur) || outMissing.empty()) assuredOk(copyPlanar_8u(&cur, &outMissing));

  // 2., 3. Self weights and the missing field's estimate.
  const float wMissing = selfWeight(estimateWeight), wCur = selfWeight(centreWeight);
  assuredDone(makePhaseImage_8u(cur, outMissing, 0, 1));

  // 4. Nothing to refine. Either way outCur starts as cur, so that the
  // filtered pass leaves cur outside its window.
  assuredOk(copyPlanar_8u(&cur, &outCur));
  if (static_cast<double>(sigmaCur) < 0.51 && static_cast<double>(sigmaMissing) < 0.51) return 1;

  // 5.-7. Working images, velocity, detail maps, slots.
  const Size window{cur.width - 2 * kBx, cur.height - 2 * kBy};
  Work w(window, slotCount);
  const Point v = globalVelocity(f);
  w.detailMaps(cur, outMissing);

  // 8., 9. The passes.
  const bool show = showWeights != 0;
  missingPass(f, v, outMissing, sigmaMissing, wMissing, show, w);
  if (sigmaCur >= 0.51f) currentPass(f, v, outCur, sigmaCur, wCur, w);

  // 10. The weight view.
  if (show)
    for (Planar* o : {&outCur, &outMissing}) w.showInto(*o, kBx, kBy);
  return 1;
}
