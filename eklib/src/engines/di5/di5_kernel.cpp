// The deinterlace kernels, one routine over the field record.
//
// The 8-bit, 16-bit and three-plane kernels take the same steps in the same
// order; they differ only in the named members they call (copies, first
// estimate, prefilter, shifted extremes, cost maps, the reach of the first
// temporal set, the weight view), which the policies below hold; the
// candidate store is one template already. Every step is a whole-window
// operation over the interior or the whole field.
#include "engines/di5/di5_kernel.h"

#include <cmath>
#include <cstdint>

#include "engines/candidates/candidate_balance.h"
#include "engines/candidates/candidate_lists.h"
#include "engines/candidates/cost_maps.h"
#include "engines/estimates/phase_images.h"
#include "engines/estimates/shift_search.h"
#include "image/core/assured.h"
#include "image/core/image_ops.h"
#include "image/smoothing/wzgauss11.h"
#include "vpp/arith.h"
#include "vpp/copy.h"

namespace {

constexpr int kB = kDi5Border;
constexpr int kShiftBorder = 20;  // the displacement search's window, from every edge
constexpr int kShiftRange = 4;

// ---- the record policies ---------------------------------------------------------
//
// A policy names the field record (`Field`, also the record of a candidate
// value), the sample type, the candidate store, and the members that
// differ between one-plane fields and three-plane (Y, Cb, Cr) fields: the
// copies, the first estimate, the luma prefilter, the cost maps, the luma
// bounds and where the weight view goes. Costs and prefiltered images are
// one-plane images of the sample type in every policy.

template <class S>
struct Di5Samples {
  using T = S;
  using Field = Image<T>;
  using Lists = CandidateLists<T, Image<T>>;
  static constexpr int kSet1Reach = 3;
  static int copy(const Field& s, Field& d) { return copyImage<T>(&s, &d); }
  static int blur(const Field& s, Image<T>& d) { return gauss3x3<T>(s, d); }
  static int lower(const Field& s, int x, int y, Field& d, Image<uint8_t>& m) {
    return minShifted<T>(&s, x, y, &d, &m);
  }
  static int upper(const Field& s, int x, int y, Field& d, Image<uint8_t>& m) {
    return maxShifted<T>(&s, x, y, &d, &m);
  }
  static int shift(const Image<T>* f[10], Size s, int* gx, int* gy) {
    return globalShiftFields<Image<T>>(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], kShiftBorder,
                                       kShiftBorder, s, kShiftRange, kShiftRange, gx, gy);
  }
  int spatialCost(const Field& src, const Image<T>& field, const Image<T>& ref, Size s, T w, T offset, int ax, int ay,
                  int bx, int by, Image<T>& costA, Image<T>& costB, Field& cand, Image<T>&) const {
    return fieldCostSpatial<T>(src, field, ref, s, w, offset, kB, kB, ax, ay, bx, by, costA, costB, cand);
  }
  int temporalCost(const Field& kept, const Image<T>& refB, const Image<T>& refA, Size s, T w, const Field& vF,
                   const Image<T>& fF, int fx, int fy, const Field& vG, const Image<T>& fG, int gx, int gy,
                   const Field& vH, const Image<T>& fH, int hx, int hy, Image<T>& costA, Image<T>& costB, Field& cand,
                   Image<T>& scratch) const {
    return fieldCostTemporal<T>(kept, refB, refA, kB, kB, s, w, vF, fF, fx, fy, vG, fG, gx, gy, vH, fH, hx, hy, costA,
                                costB, cand, scratch);
  }
};

// The one-plane fields: the line mean is the first estimate (its last row
// is not written), and the weight view fills the whole interior.
template <class T>
struct Di5OnePlane : Di5Samples<T> {
  static void estimate(const Image<T>& f, Image<T>& out) {
    vpp::add<T>(f.rowPtr(0), f.step, f.rowPtr(1), f.step, out.data, out.step, {f.width, f.height - 1}, 1);
  }
  static void copyWindow(const Image<T>& s, int x, int y, Image<T>& d) {
    vpp::copy<T, 1>(s.rowPtr(y) + x, s.step, d.data, d.step, {d.width, d.height});
  }
  static void showWeights(const Image<T>& view, Image<T>& out) {
    vpp::copy<T, 1>(view.data, view.step, out.rowPtr(kB) + kB, out.step, {view.width, view.height});
  }
};

// Three-plane fields (Y, Cb, Cr): luma alone is prefiltered, searched and
// bounds the candidates (whole pixels chosen by luma); the costs add a chroma
// term; values, bounds and the fusion carry all three planes. The first
// estimate is the vertical half-sample interpolation (its 3-sample rim is not
// written), and the weight view goes into plane 2 only.
struct Di5ThreePlanes {
  using T = uint8_t;
  using Field = PlanarImage<T>;
  using Lists = CandidateLists_8uP3;
  static constexpr int kSet1Reach = 4;

  uint8_t chroma;      // weight of the chroma term in 1/64
  float sigmaSpatial;  // smoothing of the spatial ranking costs
  float sigmaTemporal;

  static int copy(const Field& s, Field& d) { return copyPlanar_8u(&s, &d); }
  // out has f's size (the kernel made it so) and (0, 1) is a phase.
  static void estimate(const Field& f, Field& out) { assuredDone(makePhaseImage_8u(f, out, 0, 1)); }
  static int blur(const Field& s, Image<T>& d) { return gauss3x3Luma_8u(s, d); }
  static int lower(const Field& s, int x, int y, Field& d, Image<uint8_t>& m) {
    return minShiftedByLuma_8uP3(&s, x, y, &d, &m);
  }
  static int upper(const Field& s, int x, int y, Field& d, Image<uint8_t>& m) {
    return maxShiftedByLuma_8uP3(&s, x, y, &d, &m);
  }
  static int shift(const Image<T>* f[10], Size s, int* gx, int* gy) { return Di5Samples<T>::shift(f, s, gx, gy); }
  static void copyWindow(const Field& s, int x, int y, Field& d) {
    for (int k = 0; k < 3; ++k)
      vpp::copy<T, 1>(s.rowPtr(k, y) + x, s.step, d.plane(k), d.step, {d.width, d.height});
  }
  static void showWeights(const Image<T>& view, Field& out) {
    vpp::copy<T, 1>(view.data, view.step, out.rowPtr(2, kB) + kB, out.step, {view.width, view.height});
  }
  int spatialCost(const Field& src, const Image<T>& field, const Image<T>& ref, Size s, T w, T offset, int ax, int ay,
                  int bx, int by, Image<T>& costA, Image<T>& costB, Field& cand, Image<T>& scratch) const {
    return fieldCostSpatial_8uP3(src, field, ref, s, sigmaSpatial, chroma, w, offset, kB, kB, ax, ay, bx, by, costA,
                                 costB, cand, scratch);
  }
  int temporalCost(const Field& kept, const Image<T>& refB, const Image<T>& refA, Size s, T w, const Field& vF,
                   const Image<T>& fF, int fx, int fy, const Field& vG, const Image<T>& fG, int gx, int gy,
                   const Field& vH, const Image<T>& fH, int hx, int hy, Image<T>& costA, Image<T>& costB, Field& cand,
                   Image<T>& scratch) const {
    return fieldCostTemporal_8uP3(kept, refB, refA, kB, kB, s, sigmaTemporal, chroma, w, vF, fF, fx, fy, vG, fG, gx,
                                  gy, vH, fH, hx, hy, costA, costB, cand, scratch);
  }
};

// ---- tables ------------------------------------------------------------------------

// Horizontal offsets of the five spatial directions and their cost factors.
constexpr int kDirection[5] = {-2, -1, 0, 1, 2};
constexpr double kDirectionFactor[5] = {1.1, 1.0, 1.0, 1.0, 1.1};
// Cost factor of a temporal offset component by its length 0..5.
constexpr double kDistanceFactor[6] = {1.0, 1.0, 1.05, 1.1, 1.15, 1.2};

// A candidate's cost weight: its factor times the kind's base weight, rounded
// at 0.499 in double precision.
template <class T>
T candidateWeight(double factor, T base) {
  return static_cast<T>(static_cast<int>(factor * base + 0.499));
}

double temporalFactor(int ox, int oy) {
  const double cx = kDistanceFactor[ox < 0 ? -ox : ox], cy = kDistanceFactor[oy < 0 ? -oy : oy];
  return std::sqrt(cx * cx + cy * cy);
}

// The fusion runs from a threshold of 0.50001 on (single precision); NaN
// stays at the line mean.
[[nodiscard]] bool refines(float threshold) { return threshold >= 0.50001f; }

// ---- the kernel ------------------------------------------------------------------------

// The nine fields in the kernel's order: field, prev1..prev4, next1..next4.
template <class F>
using Fields = const F* const[9];

template <class F>
[[nodiscard]] bool accepted(Fields<F> in, int slotCount) {
  const F& f = *in[0];
  if (f.width - 2 * kB < 2 || f.height - 2 * kB < 2) return false;
  if (slotCount < 1 || slotCount > kDi5MaxSlots) return false;
  for (int i = 0; i < 9; ++i)
    if (in[i]->empty() || in[i]->width < f.width || in[i]->height < f.height) return false;
  return true;
}

// The working images of one call over the interior.
template <class Ops>
struct Interior {
  using T = typename Ops::T;
  using Field = typename Ops::Field;
  Size size;
  Image<T> costA, costB, scratch;
  Field value, upper;
  Image<uint8_t> mask;
  typename Ops::Lists lists;

  Interior(Size s, int slots, bool showWeights)
      : size(s),
        costA(s.width, s.height),
        costB(s.width, s.height),
        scratch(s.width, s.height),
        value(s.width, s.height),
        upper(s.width, s.height),
        mask(s.width, s.height),
        lists(s.width, s.height, kB, kB, slots, true, showWeights) {}

  int last() const { return lists.count - 1; }

  void keep() { lists.keepBestClipped(costA, value, costB, 0, last()); }

  // Every stored value bounded by the kept lines above and below at its
  // column: lo into `value`, hi into `upper`.
  void clampToLines(const Field& f) {
    Ops::copyWindow(f, kB, kB + 1, value);
    Ops::copyWindow(value, 0, 0, upper);
    Ops::lower(f, kB, kB, value, mask);
    Ops::upper(f, kB, kB, upper, mask);
    lists.clampValues(value, upper, 0, last());
  }
};

template <class Ops>
[[nodiscard]] int runDi5Kernel(const Ops& ops, Fields<typename Ops::Field> in, typename Ops::Field& keptOut,
                               typename Ops::Field& rebuiltOut, float threshold, float estimateWeight, int slotCount,
                               float balance, int showWeights) {
  using T = typename Ops::T;
  using Field = typename Ops::Field;
  const Field& field = *in[0];

  // 1., 2. The kept field always; rejected arguments: the field again.
  Ops::copy(field, keptOut);
  if (!accepted(in, slotCount)) {
    Ops::copy(field, rebuiltOut);
    return 0;
  }
  const int W = field.width, H = field.height;
  if (rebuiltOut.width != W || rebuiltOut.height != H) Ops::copy(field, rebuiltOut);

  // 3., 4. The first estimate; alone below the threshold.
  Ops::estimate(field, rebuiltOut);
  if (!refines(threshold)) return 1;

  // 5. Prefiltered luma: the field, the estimate, then the neighbours.
  // Their outer ring is never read.
  Image<T> blurred[10];
  const Field* sources[10] = {&field, &rebuiltOut, in[1], in[2], in[3], in[4], in[5], in[6], in[7], in[8]};
  for (int i = 0; i < 10; ++i) {
    blurred[i].allocate(sources[i]->width, sources[i]->height);
    Ops::blur(*sources[i], blurred[i]);
  }
  const Image<T>& F = blurred[0];
  const Image<T>& E = blurred[1];
  // Unfiltered and prefiltered neighbour d (1..4) before (-d) or after (+d).
  auto raw = [&](int d) -> const Field& { return d < 0 ? *in[-d] : *in[4 + d]; };
  auto pre = [&](int d) -> const Image<T>& { return d < 0 ? blurred[1 + -d] : blurred[5 + d]; };

  // 6. Working images.
  const Size interior{W - 2 * kB, H - 2 * kB};
  Interior<Ops> w(interior, slotCount, showWeights != 0);

  // 7. Balance.
  const CandidateUse<T> use = candidateUse<T>(balance);

  // 8. Spatial candidates: the means of the kept lines above and below along
  // five directions.
  if (use.spatial) {
    const T offset = heldTrunc<T>(threshold);
    for (int i = 0; i < 5; ++i) {
      const int dx = kDirection[i];
      const T weight = candidateWeight<T>(kDirectionFactor[i], use.spatialWeight);
      ops.spatialCost(field, F, E, interior, weight, offset, kB + dx, kB, kB - dx, kB + 1, w.costA, w.costB, w.value,
                      w.scratch);
      w.keep();
    }
  }

  // 9. Only what is there now is bounded: the spatial candidates.
  w.clampToLines(field);

  // 10. Temporal candidates around the displacement per field interval.
  if (use.temporal) {
    int gx = 0, gy = 0;
    const Image<T>* shiftFields[10] = {&F, &E, &pre(-1), &pre(-2), &pre(-3), &pre(-4),
                                       &pre(1), &pre(2), &pre(3), &pre(4)};
    const Size shiftWindow{W - 2 * kShiftBorder, H - 2 * kShiftBorder};
    Ops::shift(shiftFields, shiftWindow, &gx, &gy);

    // One candidate: the value field at v (its unfiltered sample is the
    // candidate), checked against the second field at s and the third at t;
    // positions relative to the interior.
    auto candidate = [&](T weight, int dv, int vx, int vy, int ds, int sx, int sy, int dt, int tx, int ty) {
      ops.temporalCost(field, F, E, interior, weight, raw(dv), pre(dv), kB + vx, kB + vy, raw(ds), pre(ds), kB + sx,
                       kB + sy, raw(dt), pre(dt), kB + tx, kB + ty, w.costA, w.costB, w.value, w.scratch);
      w.keep();
    };
    // Set 1: the neighbouring fields of the other parity.
    for (int dx = -Ops::kSet1Reach; dx <= Ops::kSet1Reach; ++dx)
      for (int dy = -2; dy <= 2; ++dy) {
        const T weight = candidateWeight<T>(temporalFactor(dx, dy), use.temporalWeight);
        const int ax = dx - gx, ay = dy - gy;
        candidate(weight, -1, ax, ay, -2, 2 * ax, 2 * ay, 1, -ax, -ay);
        const int bx = dx + gx, by = dy + gy;
        candidate(weight, 1, bx, by, 2, 2 * bx, 2 * by, -1, -bx, -by);
      }
    // Set 2: the fields two intervals away, of the kept parity.
    for (int o = -3; o <= 3; o += 2)
      for (int i = 0; i <= 1; ++i) {
        const T weight = candidateWeight<T>(temporalFactor(o, 0), use.temporalWeight);
        candidate(weight, -2, o - 2 * gx, i - 2 * gy, -4, 2 * o - 4 * gx, 2 * i - 4 * gy - 1, 2, 2 * gx - o,
                  2 * gy - i + 1);
        candidate(weight, 2, o + 2 * gx, i + 2 * gy, 4, 2 * o + 4 * gx, 2 * i + 4 * gy - 1, -2, -o - 2 * gx,
                  1 - i - 2 * gy);
      }
  }

  // 11. Fusion with the first estimate.
  w.lists.fuseCandidates(threshold, estimateWeight, rebuiltOut, nullptr, 0, w.last());

  // 12. The diagnostic view.
  if (showWeights != 0)
    for (Field* o : {&rebuiltOut, &keptOut}) Ops::showWeights(w.lists.confidence, *o);
  return 1;
}

// The chroma term's weight in 1/64: trunc(64 x weight) in single precision,
// held to 0..255 (NaN gives 0).
uint8_t chromaByte(float weight) {
  const float v = weight * 64.0f;
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? uint8_t(255) : static_cast<uint8_t>(v);
}

}  // namespace

template <class T>
int di5Kernel(const Image<T>& field, const Image<T>& prev1, const Image<T>& prev2, const Image<T>& prev3,
              const Image<T>& prev4, const Image<T>& next1, const Image<T>& next2, const Image<T>& next3,
              const Image<T>& next4, Image<T>& keptOut, Image<T>& rebuiltOut, float threshold, float estimateWeight,
              int slotCount, float balance, int showWeights) {
  const Image<T>* const in[9] = {&field, &prev1, &prev2, &prev3, &prev4, &next1, &next2, &next3, &next4};
  return runDi5Kernel(Di5OnePlane<T>{}, in, keptOut, rebuiltOut, threshold, estimateWeight, slotCount, balance,
                      showWeights);
}
template int di5Kernel<uint8_t>(const Image<uint8_t>&, const Image<uint8_t>&, const Image<uint8_t>&,
                                const Image<uint8_t>&, const Image<uint8_t>&, const Image<uint8_t>&,
                                const Image<uint8_t>&, const Image<uint8_t>&, const Image<uint8_t>&, Image<uint8_t>&,
                                Image<uint8_t>&, float, float, int, float, int);
template int di5Kernel<int16_t>(const Image<int16_t>&, const Image<int16_t>&, const Image<int16_t>&,
                                const Image<int16_t>&, const Image<int16_t>&, const Image<int16_t>&,
                                const Image<int16_t>&, const Image<int16_t>&, const Image<int16_t>&, Image<int16_t>&,
                                Image<int16_t>&, float, float, int, float, int);

int di5Kernel_8uRGB(const PlanarImage<uint8_t>& field, const PlanarImage<uint8_t>& prev1,
                    const PlanarImage<uint8_t>& prev2, const PlanarImage<uint8_t>& prev3,
                    const PlanarImage<uint8_t>& prev4, const PlanarImage<uint8_t>& next1,
                    const PlanarImage<uint8_t>& next2, const PlanarImage<uint8_t>& next3,
                    const PlanarImage<uint8_t>& next4, PlanarImage<uint8_t>& keptOut, PlanarImage<uint8_t>& rebuiltOut,
                    float threshold, float estimateWeight, float chromaWeight, int slotCount, float balance,
                    const float sigmas[2], int showWeights) {
  const PlanarImage<uint8_t>* const in[9] = {&field, &prev1, &prev2, &prev3, &prev4, &next1, &next2, &next3, &next4};
  if (sigmas == nullptr) {
    // Nothing to smooth the ranking costs by: rejected like a bad slot count
    // (answered 0 whether or not the field had samples to copy).
    sameEitherWay(Di5ThreePlanes::copy(field, keptOut));
    sameEitherWay(Di5ThreePlanes::copy(field, rebuiltOut));
    return 0;
  }
  const Di5ThreePlanes ops{chromaByte(chromaWeight), sigmas[0], sigmas[1]};
  return runDi5Kernel(ops, in, keptOut, rebuiltOut, threshold, estimateWeight, slotCount, balance, showWeights);
}

uint8_t di5ChromaByte(float chromaWeight) { return chromaByte(chromaWeight); }
