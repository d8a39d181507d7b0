// The 2x luma kernels, one routine over the sample type.
//
// The 8-bit and 16-bit kernels take the same steps in the same order over
// the sample type; every routine they call (copies, phase estimates, shift
// search, prefilter, cost maps, the candidate store) is one template over it.
// Everything is done by whole-window operations over the candidate window.
#include "engines/sr2x/sr2x_kernel.h"

#include <cstdint>
#include <type_traits>

#include "engines/candidates/candidate_balance.h"
#include "engines/candidates/candidate_lists.h"
#include "engines/candidates/cost_maps.h"
#include "engines/estimates/pair_refine.h"
#include "engines/estimates/phase_images.h"
#include "engines/estimates/prefilter.h"
#include "engines/estimates/shift_search.h"
#include "engines/sr2x/sr2x_pair_rows.h"
#include "image/core/image_ops.h"
#include "image/smoothing/wzgauss11.h"
#include "vpp/arith.h"
#include "vpp/copy.h"
#include "vpp/threshold.h"

namespace {

constexpr int kB = kSr2xBorder;
constexpr int kFrames = 7;
constexpr int kCentre = 3;
constexpr int kShiftRange = 4;
constexpr float kGradientSigma = 1.2f;

// How the pair candidates are made: by the whole-image cost maps (the
// definition) or by the one-pass rows (the same samples, several times
// faster).
enum class CandidatePath { Stepwise, Rows };

// ---- parameters -------------------------------------------------------------------

// A phase is refined from a threshold of 0.51 on, compared in single
// precision (so 0.51f itself refines); NaN is not refined.
[[nodiscard]] bool refines(float threshold) { return threshold >= 0.51f; }

// ---- temporal offsets ----------------------------------------------------------------

struct OffsetList {
  int count;
  int v[6];
};

// Per frame distance d = 1, 2, 3: the offsets of an axis on which the sample
// lies on the pixel grid, and of one on which it lies half-way between pixels.
// Distance 3 has a wide list for a still scene and a narrow one otherwise.
constexpr OffsetList kIntegerAxis[3] = {{5, {-2, -1, 0, 1, 2}}, {4, {-3, -1, 1, 3}}, {4, {-2, -1, 1, 2}}};
constexpr OffsetList kHalfAxis[3] = {{6, {-2, -1, 0, 1, 2, 3}}, {4, {-2, 0, 1, 3}}, {4, {-1, 0, 1, 2}}};
constexpr OffsetList kIntegerAxisMoving3 = {2, {-1, 1}};
constexpr OffsetList kHalfAxisMoving3 = {2, {0, 1}};

const OffsetList& temporalOffsets(int d, int halfPixel, bool still) {
  if (d == 3 && !still) return halfPixel ? kHalfAxisMoving3 : kIntegerAxisMoving3;
  return halfPixel ? kHalfAxis[d - 1] : kIntegerAxis[d - 1];
}

// ---- the kernel ------------------------------------------------------------------------

template <class T>
[[nodiscard]] bool sameSize(const Image<T>& a, const Image<T>& b) {
  return a.width == b.width && a.height == b.height;
}

template <class T>
[[nodiscard]] bool accepted(const Image<T> frames[], int centre, const int counts[2]) {
  const Image<T>& c = frames[centre];
  if (c.width - 2 * kB < 2 || c.height - 2 * kB < 2) return false;
  if (counts[0] < 1 || counts[1] < 1 || int64_t(counts[0]) + counts[1] > CandidateLists_8u::kMaxSlots) return false;
  if (centre != kCentre) return false;
  for (int i = 0; i < kFrames; ++i)
    if (!sameSize(frames[i], c) || frames[i].data == nullptr) return false;
  return true;
}

// (|c(x, y) - c(x+1, y)| + |c(x, y) - c(x, y+1)|) / 2 of the centre's window,
// smoothed by the 9-tap Gaussian.
template <class T>
void makeGradient(const Image<T>& c, Size window, Image<T>& gradient) {
  const vpp::Roi roi{window.width, window.height};
  Image<T> scratch(window.width, window.height), smoothing(window.width, window.height);
  const T* at = c.rowPtr(kB) + kB;
  vpp::absDiff<T>(at, c.step, at + 1, c.step, gradient.data, gradient.step, roi);
  vpp::absDiff<T>(at, c.step, c.rowPtr(kB + 1) + kB, c.step, scratch.data, scratch.step, roi);
  vpp::add<T>(gradient.data, gradient.step, scratch.data, scratch.step, gradient.data, gradient.step, roi, 1);
  assuredDone(gauss9_tmp(gradient, kGradientSigma, kGradientSigma, smoothing));
}

// The working images of one phase over the candidate window.
template <class T>
struct Window {
  using Lists = CandidateLists<T, Image<T>>;
  Size size;
  Image<T> cost, value, median, scratch;
  Lists lists;
  PairRowsScratch<T> rows;

  Window(Size s, int slots, bool showWeights)
      : size(s),
        cost(s.width, s.height),
        value(s.width, s.height),
        median(s.width, s.height),
        scratch(s.width, s.height),
        lists(s.width, s.height, kB, kB, slots, true, showWeights) {}

  vpp::Roi roi() const { return {size.width, size.height}; }

  // The detail offset of a half-pixel phase, into the median image:
  // min((gradient - trunc(threshold)) / 4, trunc(2 threshold)), the division
  // rounded with ties to even and saturated to T (so never negative for
  // bytes). Both integers are held to T's range: a threshold past it would
  // otherwise wrap the cap to 0 or below and turn every offset around.
  const Image<T>* detailOffset(const Image<T>& gradient, float threshold) {
    assuredOk(copyImage(&gradient, &median));
    vpp::subC<T>(median.data, median.step, heldTrunc<T>(threshold), median.data, median.step, roi(), 2);
    vpp::thresholdGT<T>(median.data, median.step, median.data, median.step, roi(), heldTrunc<T>(2.0f * threshold));
    return &median;
  }

  // One pair candidate against the estimate `ref`: cost, value and median
  // cost of a in A at (ax, ay) paired with b in B at (bx, by).
  void candidate(CandidatePath path, const Image<T>& ref, const Image<T>& A, int ax, int ay, const Image<T>& B, int bx,
                 int by, T weight) {
    if (path == CandidatePath::Rows)
      pairCandidateRows(ref, A, B, weight, kB, kB, ax, ay, bx, by, cost, value, median, rows);
    else if (&A == &B)
      assuredOk(pairCostSpatial(ref, A, weight, kB, kB, ax, ay, bx, by, cost, value, median, scratch));
    else
      assuredOk(pairCostTemporal(ref, A, B, weight, kB, kB, ax, ay, bx, by, cost, value, median, scratch));
  }
};

}  // namespace

template <class T>
Sr2xKernelSteps<T>::Sr2xKernelSteps(Image<T> frames[], int centre, Image<T>* const out[4], const Sr2xParams& params,
                                    bool stepwise)
    : frames_(frames), centre_(centre), params_(params), stepwise_(stepwise) {
  for (int p = 0; p < 4; ++p) out_[p] = out[p];
}

template <class T>
int Sr2xKernelSteps<T>::prepare() {
  refining_ = false;
  const float* threshold = params_.threshold;
  if (centre_ < 0) return 0;
  Image<T>* frames = frames_;
  const Image<T>& c = frames[centre_];

  // 1. Rejected arguments: the centre frame in every output.
  if (!accepted(frames, centre_, params_.counts)) {
    // The call answers 0 whether or not the centre had samples to copy.
    for (int p = 0; p < 4; ++p) sameEitherWay(copyImage(&c, out_[p]));
    return 0;
  }
  // From here every frame has samples, the outputs have the centre's size
  // and the working images the window's, so the copies, estimates and maps
  // below cannot refuse.
  for (int p = 0; p < 4; ++p)
    if (!sameSize(*out_[p], c)) assuredOk(copyImage(&c, out_[p]));

  // 2. No phase refined: the plain estimates of the unsharpened centre.
  bool anyRefined = false;
  for (int p = 0; p < 4; ++p) anyRefined = anyRefined || refines(threshold[p]);
  if (!anyRefined) {
    for (int p = 1; p < 4; ++p) assuredDone(makePhaseImage(c, *out_[p], p & 1, p >> 1));
    assuredOk(copyImage(&c, out_[0]));
    return 1;
  }

  // 3. Balance.
  bool anyTemporal = false;
  for (int p = 0; p < 4; ++p) anyTemporal = anyTemporal || candidateUse<T>(params_.balance[p]).temporal;

  // 4. Global shift, on the frames as given.
  window_ = Size{c.width - 2 * kB, c.height - 2 * kB};
  gx_ = gy_ = 0;
  if (anyTemporal) assuredDone(globalShift(frames, kCentre, kB, kB, window_, kShiftRange, kShiftRange, &gx_, &gy_));

  // 5. Prefilter, in place; every later step sees the sharpened frames.
  {
    PrefilterWork<T> work;
    for (int i = 0; i < kFrames; ++i) prefilterFrame(work, frames[i], params_.sharpness, 0);
  }

  // 6. Gradient map of the sharpened centre.
  gradient_.allocate(window_.width, window_.height);
  makeGradient(c, window_, gradient_);
  refining_ = true;
  return 1;
}

template <class T>
void Sr2xKernelSteps<T>::refinePhase(int p) {
  if (!refining_ || p < 0 || p > 3) return;
  const float* threshold = params_.threshold;
  const int* counts = params_.counts;
  const CandidatePath path = stepwise_ ? CandidatePath::Stepwise : CandidatePath::Rows;
  Image<T>* frames = frames_;
  const Image<T>& c = frames[centre_];

  // 7. The offset lists and the phase's balance.
  const bool still = gx_ == 0 && gy_ == 0;
  const int spatialSlots = counts[0];
  const int slots = counts[0] + counts[1];
  const CandidateUse<T> use = candidateUse<T>(params_.balance[p]);

  // 8. The phase, with working images of its own.
  const int px = p & 1, py = p >> 1;
  Image<T>& o = *out_[p];
  if (p == 0 && !refines(threshold[0])) {
    assuredOk(copyImage(&c, &o));
    return;
  }
  assuredDone(makePhaseImage(c, o, px, py));
  if (!refines(threshold[p])) return;

  // Every phase fills its own store from empty (the slots no candidate
  // reaches weigh nothing), so the phases share no working image.
  Window<T> w(window_, slots, params_.showWeights != 0);
  if (use.spatial) {
    const PairOffsets& pairs = pairOffsets[p];
    for (int j = 0; j < pairs.count; ++j) {
      const int dx = pairs.dx[j], dy = pairs.dy[j];
      w.candidate(path, o, c, kB + dx, kB + dy, c, kB + px - dx, kB + py - dy, use.spatialWeight);
      w.lists.keepBest(w.cost, w.value, w.median, 0, spatialSlots - 1);
    }
  }
  if (use.temporal) {
    for (int d = 1; d <= kCentre; ++d) {
      const OffsetList& xs = temporalOffsets(d, px, still);
      const OffsetList& ys = temporalOffsets(d, py, still);
      const Image<T>& before = frames[kCentre - d];
      const Image<T>& after = frames[kCentre + d];
      for (int i = 0; i < xs.count; ++i)
        for (int k = 0; k < ys.count; ++k) {
          const int ox = xs.v[i], oy = ys.v[k];
          w.candidate(path, o, before, kB + ox - d * gx_, kB + oy - d * gy_, after, kB + px - ox + d * gx_,
                      kB + py - oy + d * gy_, use.temporalWeight);
          w.lists.keepBest(w.cost, w.value, w.median, spatialSlots, slots - 1);
        }
    }
  }
  const Image<T>* offset = p == 0 ? nullptr : w.detailOffset(gradient_, threshold[p]);
  w.lists.fuseCandidates(threshold[p], params_.estimateWeight[p], o, offset, 0, slots - 1);
  if (params_.showWeights != 0)
    vpp::copy<T, 1>(w.lists.confidence.data, w.lists.confidence.step, o.rowPtr(kB) + kB, o.step, w.roi());
}

template class Sr2xKernelSteps<uint8_t>;
template class Sr2xKernelSteps<int16_t>;

namespace {

template <class T>
[[nodiscard]] int runKernel(bool stepwise, Image<T> frames[], int centre, Image<T>* const out[4],
                            const Sr2xParams& params) {
  Sr2xKernelSteps<T> steps(frames, centre, out, params, stepwise);
  const int rc = steps.prepare();
  if (steps.phasesLeft())
    for (int p = 0; p < 4; ++p) steps.refinePhase(p);
  return rc;
}

}  // namespace

Sr2xParams Sr2xParams::from(const float threshold[4], float sharpness, const float estimateWeight[4],
                            const int counts[2], const float balance[4], int showWeights) {
  Sr2xParams p;
  for (int k = 0; k < 4; ++k) {
    p.threshold[k] = threshold[k];
    p.estimateWeight[k] = estimateWeight[k];
    p.balance[k] = balance[k];
  }
  p.sharpness = sharpness;
  p.counts[0] = counts[0];
  p.counts[1] = counts[1];
  p.showWeights = showWeights;
  return p;
}

Sr2xParams Sr2xParams::for16Bit() const {
  Sr2xParams p = *this;
  for (float& t : p.threshold) t *= 128.0f;
  return p;
}

template <class T>
int sr2xKernel(Image<T> frames[], int centre, Image<T>& out00, Image<T>& out10, Image<T>& out01, Image<T>& out11,
               const Sr2xParams& params) {
  Image<T>* const out[4] = {&out00, &out10, &out01, &out11};
  return runKernel<T>(false, frames, centre, out, params);
}

template <class T>
int sr2xKernelStepwise(Image<T> frames[], int centre, Image<T>& out00, Image<T>& out10, Image<T>& out01,
                       Image<T>& out11, const Sr2xParams& params) {
  Image<T>* const out[4] = {&out00, &out10, &out01, &out11};
  return runKernel<T>(true, frames, centre, out, params);
}

template int sr2xKernel<uint8_t>(Image<uint8_t>[], int, Image<uint8_t>&, Image<uint8_t>&, Image<uint8_t>&,
                                 Image<uint8_t>&, const Sr2xParams&);
template int sr2xKernel<int16_t>(Image<int16_t>[], int, Image<int16_t>&, Image<int16_t>&, Image<int16_t>&,
                                 Image<int16_t>&, const Sr2xParams&);
template int sr2xKernelStepwise<uint8_t>(Image<uint8_t>[], int, Image<uint8_t>&, Image<uint8_t>&, Image<uint8_t>&,
                                         Image<uint8_t>&, const Sr2xParams&);
template int sr2xKernelStepwise<int16_t>(Image<int16_t>[], int, Image<int16_t>&, Image<int16_t>&, Image<int16_t>&,
                                         Image<int16_t>&, const Sr2xParams&);
