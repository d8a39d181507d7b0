// The denoising 2x kernels, one routine over the ranking of the candidates.
//
// denoise2xKernel_8u and denoise2xKernelB_8u take the same steps with the
// same tables; they differ only in how a candidate's ranking cost is smoothed
// (a 5x5 box, or a Gaussian of the phase's width per kind), which the
// rankings of quad_ranking.h hold. Every per-pixel step is a whole-window
// operation over the interior.
#include "engines/denoise2x/denoise2x_kernel.h"

#include <cstdint>

#include "engines/candidates/candidate_balance.h"
#include "engines/candidates/candidate_lists.h"
#include "engines/candidates/quad_ranking.h"
#include "engines/estimates/pair_refine.h"
#include "engines/estimates/phase_images.h"
#include "engines/estimates/prefilter.h"
#include "engines/estimates/shift_search.h"
#include "image/core/image_ops.h"
#include "image/smoothing/wzgauss11.h"
#include "vpp/arith.h"
#include "vpp/copy.h"
#include "vpp/threshold.h"

const TemporalOffsetSet planarTemporalOffsets[3] = {
    // zero-shift
    {{{5, 4, 4, 2}, {{-2, -1, 0, 1, 2}, {-3, -1, 1, 3}, {-2, -1, 1, 2}, {-1, 1}}},
     {{6, 4, 4, 2}, {{-2, -1, 0, 1, 2, 3}, {-2, 0, 1, 3}, {-1, 0, 1, 2}, {0, 1}}}},
    // small-shift
    {{{5, 4, 2, 2}, {{-2, -1, 0, 1, 2}, {-3, -1, 1, 3}, {-1, 1}, {-1, 1}}},
     {{6, 4, 2, 2}, {{-2, -1, 0, 1, 2, 3}, {-2, 0, 1, 3}, {0, 1}, {0, 1}}}},
    // large-shift
    {{{5, 4, 2, 0}, {{-2, -1, 0, 1, 2}, {-3, -1, 1, 3}, {-1, 1}, {}}},
     {{6, 4, 2, 0}, {{-2, -1, 0, 1, 2, 3}, {-2, 0, 1, 3}, {0, 1}, {}}}},
};

namespace {

using Planar = PlanarImage<uint8_t>;
using Plane = Image<uint8_t>;

constexpr int kB = kDenoise2xBorder;
constexpr int kMaxCentre = 4;
constexpr int kShiftRange = 4;
constexpr float kGradientSigma = 1.2f;

struct Args {
  const float* sigma;
  float sharpness;
  const float* estimateWeight;
  const float* chromaWeight;
  const int* counts;
  const float* balance;
  int showWeights;
};

// Single precision, as given: 0.51f itself refines, NaN does not.
bool refines(float sigma) { return sigma >= 0.51f; }

bool covers(const Planar& img, const Planar& c) {
  return !img.empty() && img.width >= c.width && img.height >= c.height;
}

bool accepted(const Planar frames[], int centre, Planar* const outs[4], const Args& a) {
  if (a.sigma == nullptr || a.estimateWeight == nullptr || a.chromaWeight == nullptr || a.counts == nullptr ||
      a.balance == nullptr)
    return false;
  if (centre > kMaxCentre) return false;
  const Planar& c = frames[centre];
  if (c.width - 2 * kB < 2 || c.height - 2 * kB < 2) return false;
  const int nS = a.counts[0], nT = a.counts[1];
  if (nS < 1 || nT < 1 || int64_t(nS) + nT > CandidateLists_8uP3::kMaxSlots) return false;
  for (int i = 0; i <= 2 * centre; ++i)
    if (!covers(frames[i], c)) return false;
  for (int p = 0; p < 4; ++p)
    if (!covers(*outs[p], c)) return false;
  return true;
}

// The spatial estimate of phase p of the centre frame into o (sizes checked
// by the caller, so it cannot refuse).
void estimate(const Planar& c, Planar& o, int p) { static_cast<void>(makePhaseImage_8u(c, o, p & 1, p >> 1)); }

// The rankings per phase: the box is one for all phases, the Gaussian takes
// the phase's widths.
struct BoxPerPhase {
  QuadBoxRanking box;
  QuadBoxRanking& at(int) { return box; }
};
struct GaussPerPhase {
  const float* spatial;
  const float* temporal;
  QuadGaussRanking at(int p) const { return {spatial[p], temporal[p]}; }
};

// The working state of one refined call over the interior.
struct Work {
  Size size;
  CandidateLists_8uP3 lists;
  Planar value;
  Plane cost, weightCost, scratch, gradient;

  Work(Size s, int slots, bool showWeights)
      : size(s),
        lists(s.width, s.height, kB, kB, slots, true, showWeights),
        value(s.width, s.height),
        cost(s.width, s.height),
        weightCost(s.width, s.height),
        scratch(s.width, s.height),
        gradient(s.width, s.height) {}

  vpp::Roi roi() const { return {size.width, size.height}; }

  // G = (|Y(x+1, y) - Y(x, y)| + |Y(x, y+1) - Y(x, y)|) / 2 of the centre
  // luma, rounded to even, then its 9-tap Gaussian of width 1.2 with the
  // vertical differences as scratch.
  void gradientMap(const Planar& c) {
    const uint8_t* y0 = c.rowPtr(0, kB) + kB;
    vpp::absDiff<uint8_t>(y0, c.step, y0 + 1, c.step, gradient.data, gradient.step, roi());
    vpp::absDiff<uint8_t>(y0, c.step, c.rowPtr(0, kB + 1) + kB, c.step, scratch.data, scratch.step, roi());
    vpp::add<uint8_t>(gradient.data, gradient.step, scratch.data, scratch.step, gradient.data, gradient.step, roi(),
                      1);
    static_cast<void>(gauss9_8u_tmp(gradient, kGradientSigma, kGradientSigma, scratch));
  }

  // The allowance of a half-pixel phase into scratch: (G - s) / 4 rounded to
  // even (a negative difference gives 0), at most the cap.
  const Plane* allowance(float sigma) {
    const uint8_t s = byteSetting(sigma), cap = byteSetting(2.0f * sigma);
    vpp::subC<uint8_t>(gradient.data, gradient.step, s, scratch.data, scratch.step, roi(), 2);
    vpp::thresholdGT<uint8_t>(scratch.data, scratch.step, scratch.data, scratch.step, roi(), cap);
    return &scratch;
  }

  // Plane k of o's interior from img.
  void show(const Plane& img, Planar& o, int k) {
    vpp::copy<uint8_t, 1>(img.data, img.step, o.rowPtr(k, kB) + kB, o.step, roi());
  }
};

template <class Rankings>
void refinePhase(Planar frames[], int centre, int p, Planar& o, const Args& a, int gx, int gy, Work& w,
                 Rankings& rankings) {
  const Planar& c = frames[centre];
  const int px = p & 1, py = p >> 1;
  const int nS = a.counts[0], slots = a.counts[0] + a.counts[1];
  const CandidateUse<uint8_t> use = candidateUse<uint8_t>(a.balance[p]);
  const uint8_t wC = byteSetting(64.0f * a.chromaWeight[p]);
  auto&& ranking = rankings.at(p);

  w.lists.resetCosts();
  if (use.spatial) {
    const PairOffsets& pairs = pairOffsets[p];
    for (int i = 0; i < pairs.count; ++i) {
      const int dx = pairs.dx[i], dy = pairs.dy[i];
      ranking.spatial(o, c, wC, use.spatialWeight, kB, kB, kB + dx, kB + dy, kB + px - dx, kB + py - dy, w.cost,
                      w.value, w.weightCost, w.scratch);
      w.lists.keepBest(w.cost, w.value, w.weightCost, 0, nS - 1);
    }
  }
  if (use.temporal) {
    const TemporalOffsetSet& set = planarTemporalOffsets[temporalShiftSet(gx, gy)];
    const TemporalOffsetList& xs = px ? set.half : set.whole;
    const TemporalOffsetList& ys = py ? set.half : set.whole;
    for (int d = 1; d <= centre; ++d) {
      const Planar& before = frames[centre - d];
      const Planar& after = frames[centre + d];
      for (int i = 0; i < xs.count[d - 1]; ++i)
        for (int j = 0; j < ys.count[d - 1]; ++j) {
          const int ox = xs.offset[d - 1][i], oy = ys.offset[d - 1][j];
          ranking.temporal(o, before, after, wC, use.temporalWeight, kB, kB, kB + ox - d * gx, kB + oy - d * gy,
                           kB + px - ox + d * gx, kB + py - oy + d * gy, w.cost, w.value, w.weightCost, w.scratch);
          w.lists.keepBest(w.cost, w.value, w.weightCost, nS, slots - 1);
        }
    }
  }
  const Plane* offset = p == 0 ? nullptr : w.allowance(a.sigma[p]);
  w.lists.fuseCandidates(a.sigma[p], fusionCentreWeight(a.estimateWeight[p]), o, offset, 0, slots - 1);
  if (a.showWeights != 0 && p < 3) w.show(w.lists.confidence, o, 2);
}

template <class Rankings>
int denoise2xKernel(Planar frames[], int centre, Planar* const outs[4], const Args& a, Rankings rankings) {
  if (centre < 0) return 0;
  const Planar& c = frames[centre];

  if (!accepted(frames, centre, outs, a)) {
    for (int p = 0; p < 4; ++p) static_cast<void>(copyPlanar_8u(&c, outs[p]));
    return 0;
  }

  bool anyRefined = false, temporal = false;
  for (int p = 0; p < 4; ++p)
    if (refines(a.sigma[p])) {
      anyRefined = true;
      temporal = temporal || candidateUse<uint8_t>(a.balance[p]).temporal;
    }

  // Nothing refined: the centre and the plain estimates, frames untouched.
  if (!anyRefined) {
    static_cast<void>(copyPlanar_8u(&c, outs[0]));
    for (int p = 1; p < 4; ++p) estimate(c, *outs[p], p);
    return 1;
  }

  // The global shift, on the frames as given.
  const Size interior{c.width - 2 * kB, c.height - 2 * kB};
  int gx = 0, gy = 0;
  if (temporal && centre >= 1)
    static_cast<void>(globalShiftB_8u(frames, centre, kB, kB, interior, kShiftRange, kShiftRange, &gx, &gy));

  // Luma prefilter, in place; every later step sees the sharpened frames.
  {
    PrefilterWork<uint8_t> prefilter;
    const float strength[3] = {a.sharpness, 1.0f, 1.0f};
    for (int i = 0; i <= 2 * centre; ++i) prefilterFrame_8uP3(prefilter, frames[i], strength, 0);
  }

  Work w(interior, a.counts[0] + a.counts[1], a.showWeights != 0);
  w.gradientMap(c);
  for (int p = 0; p < 4; ++p) {
    Planar& o = *outs[p];
    if (!refines(a.sigma[p])) {
      // Phase (0,0) unrefined is the (sharpened) centre itself.
      if (p == 0)
        static_cast<void>(copyPlanar_8u(&c, &o));
      else
        estimate(c, o, p);
      continue;
    }
    estimate(c, o, p);
    refinePhase(frames, centre, p, o, a, gx, gy, w, rankings);
  }
  if (a.showWeights != 0) {
    w.show(w.lists.confidence, *outs[3], 2);
    for (int p = 3; p >= 0; --p) w.show(w.gradient, *outs[p], 1);
  }
  return 1;
}

}  // namespace

int denoise2xKernel_8u(Planar frames[], int centre, Planar& out00, Planar& out10, Planar& out01, Planar& out11,
                       const float sigma[4], float sharpness, const float estimateWeight[4],
                       const float chromaWeight[4], const int counts[2], const float balance[4], int showWeights) {
  Planar* const outs[4] = {&out00, &out10, &out01, &out11};
  const Args a{sigma, sharpness, estimateWeight, chromaWeight, counts, balance, showWeights};
  return denoise2xKernel(frames, centre, outs, a, BoxPerPhase{});
}

int denoise2xKernelStepwise_8u(Planar frames[], int centre, Planar& out00, Planar& out10, Planar& out01,
                               Planar& out11, const float sigma[4], float sharpness, const float estimateWeight[4],
                               const float chromaWeight[4], const int counts[2], const float balance[4],
                               int showWeights) {
  Planar* const outs[4] = {&out00, &out10, &out01, &out11};
  const Args a{sigma, sharpness, estimateWeight, chromaWeight, counts, balance, showWeights};
  return denoise2xKernel(frames, centre, outs, a, BoxPerPhase{QuadBoxRanking{false, {}}});
}

int denoise2xKernelB_8u(Planar frames[], int centre, Planar& out00, Planar& out10, Planar& out01, Planar& out11,
                        const float sigma[4], float sharpness, const float estimateWeight[4],
                        const float chromaWeight[4], const int counts[2], const float balance[4],
                        const float costSigmaSpatial[4], const float costSigmaTemporal[4], int showWeights) {
  Planar* const outs[4] = {&out00, &out10, &out01, &out11};
  const Args a{sigma, sharpness, estimateWeight, chromaWeight, counts, balance, showWeights};
  if (costSigmaSpatial == nullptr || costSigmaTemporal == nullptr) {
    // The same refusal as every other missing array.
    const Args none{nullptr, sharpness, nullptr, nullptr, nullptr, nullptr, showWeights};
    return denoise2xKernel(frames, centre, outs, none, BoxPerPhase{});
  }
  return denoise2xKernel(frames, centre, outs, a, GaussPerPhase{costSigmaSpatial, costSigmaTemporal});
}
