// The 2x luma kernels: one luma tile seen in seven consecutive frames becomes
// the four half-pixel phase images of its 2x enlargement.
//
// Phase (px, py) holds at (x, y) the centre frame's value at (x + px/2,
// y + py/2); out00, out10, out01, out11 receive the phases (0,0), (1,0),
// (0,1), (1,1), and every per-phase array is indexed in that order.
//
// Each phase starts from its fixed half-pixel interpolation of the centre
// frame (the estimate). Candidates are means of pixel pairs symmetric about
// the sample point: pairs inside the centre frame (spatial) and pairs of one
// earlier and one later frame displaced by the sequence's global shift
// (temporal). Per pixel the cheapest candidates are kept, and the estimate is
// replaced by their weighted mean with it, the weights falling off like a
// Gaussian of the candidates' matching cost.
//
// Frames: 2 * centre + 1 records of one size W x H, the centre at index
// `centre`, which must be 3. All candidate work is done in the window 26
// samples inside every edge; the refinement writes only there, so valid
// samples lie at least 26 inside each edge. The estimate covers every sample
// at least 3 inside; the outer three samples of an output are written only
// when the centre frame is copied into it.
//
// Arguments:
//   threshold[4]       a phase below 0.51 is not refined (its estimate, or for
//                      phase (0,0) the centre frame, stays); otherwise the
//                      width of the weight's Gaussian in matching-cost units
//                      and the scale of the detail offset of phases (1,0),
//                      (0,1), (1,1). A NaN threshold counts as below 0.51.
//   sharpness          gain of the unsharp prefilter applied to all frames in
//                      place before matching (none at or below 1.05): the
//                      caller's frames come back sharpened.
//   estimateWeight[4]  weight of the estimate against the candidates (8-bit:
//                      times 255 against byte weights; 16-bit: against 0..1).
//   counts[2]          spatial and temporal slots kept per pixel; each at
//                      least 1, together at most 12.
//   balance[4]         0 spatial candidates only .. 1 temporal only; temporal
//                      ones are used above 0.05, spatial ones below 0.95.
//   showWeights        non-zero: every refined phase's window receives the
//                      fusion's mean candidate weight instead of the refined
//                      values (a diagnostic view).
//
// Result 0, after copying the centre frame into all four outputs (each
// resized to it), when W or H is below 54, a count is below 1, the counts sum
// to more than 12, `centre` is not 3, or a frame's size differs from the
// centre's; a negative `centre` names no frame and returns 0 with nothing
// written. When every threshold is below 0.51 the outputs are the plain
// estimates of the unsharpened centre frame (phase (0,0) its copy), result 1.
// Otherwise result 1. An output whose size differs from the frames' is first
// made a copy of the centre frame. A failed allocation throws
// MemoryException; the outputs may then be partly written.
//
// Reentrant: every call owns its working images, so tiles run concurrently.
#pragma once

#include <cstdint>

#include "image/core/image.h"

// The kernel's settings in one record. The defaults are those the frame
// pipeline passes for its default settings, in 8-bit sample units;
// for16Bit() gives the same settings for 16-bit samples (thresholds x 128).
struct Sr2xParams {
  float threshold[4] = {0.0f, 4.0f, 4.0f, 4.0f};
  float sharpness = 1.1f;
  float estimateWeight[4] = {1.0f / 255, 1.0f / 255, 1.0f / 255, 1.0f / 255};
  int counts[2] = {3, 3};
  float balance[4] = {0.65f, 0.65f, 0.65f, 0.65f};
  int showWeights = 0;

  static Sr2xParams from(const float threshold[4], float sharpness, const float estimateWeight[4],
                         const int counts[2], const float balance[4], int showWeights);
  Sr2xParams for16Bit() const;
};

// T = uint8_t (samples 0..255) or int16_t (samples 0..32767, thresholds in
// sample units, the 8-bit ones times 128; the detail offset is signed, so on
// flat ground it raises the weighting costs instead of leaving them).
template <class T>
[[nodiscard]] int sr2xKernel(Image<T> frames[], int centre, Image<T>& out00, Image<T>& out10, Image<T>& out01,
                             Image<T>& out11, const Sr2xParams& params);

// The same kernel with every pair candidate made by the whole-image cost
// maps (pairCostSpatial / pairCostTemporal, through their copies) instead of
// the one-pass rows of sr2x_pair_rows.h: the definition the fast kernel is
// tested against, with the same results.
template <class T>
[[nodiscard]] int sr2xKernelStepwise(Image<T> frames[], int centre, Image<T>& out00, Image<T>& out10, Image<T>& out01,
                                     Image<T>& out11, const Sr2xParams& params);

// The kernel in steps, for callers that run its four phases on different
// threads. prepare() does everything the phases share (the checks, the plain
// estimates, the global shift, the prefilter of the frames, the gradient map)
// and answers the kernel's result; when phasesLeft() then says so,
// refinePhase(p) makes output p (0..3) from the prefiltered frames and the
// gradient alone, writing nothing else, so the four may run concurrently and
// in any order. sr2xKernel is prepare() followed by the four phases; the
// frames and outputs must outlive the steps.
template <class T>
class Sr2xKernelSteps {
 public:
  // stepwise: the pair candidates of sr2xKernelStepwise.
  Sr2xKernelSteps(Image<T> frames[], int centre, Image<T>* const out[4], const Sr2xParams& params,
                  bool stepwise = false);
  [[nodiscard]] int prepare();
  [[nodiscard]] bool phasesLeft() const { return refining_; }
  void refinePhase(int p);

 private:
  Image<T>* frames_;
  int centre_;
  Image<T>* out_[4];
  Sr2xParams params_;
  bool stepwise_;
  bool refining_ = false;
  Size window_;
  int gx_ = 0, gy_ = 0;
  Image<T> gradient_;  // of the sharpened centre, over the window
};

extern template class Sr2xKernelSteps<uint8_t>;
extern template class Sr2xKernelSteps<int16_t>;

[[nodiscard]] inline int sr2xKernel_8u(Image<uint8_t> frames[], int centre, Image<uint8_t>& out00,
                                       Image<uint8_t>& out10, Image<uint8_t>& out01, Image<uint8_t>& out11,
                                       const float threshold[4], float sharpness, const float estimateWeight[4],
                                       const int counts[2], const float balance[4], int showWeights) {
  return sr2xKernel<uint8_t>(frames, centre, out00, out10, out01, out11,
                             Sr2xParams::from(threshold, sharpness, estimateWeight, counts, balance, showWeights));
}
[[nodiscard]] inline int sr2xKernel_16s(Image<int16_t> frames[], int centre, Image<int16_t>& out00,
                                        Image<int16_t>& out10, Image<int16_t>& out01, Image<int16_t>& out11,
                                        const float threshold[4], float sharpness, const float estimateWeight[4],
                                        const int counts[2], const float balance[4], int showWeights) {
  return sr2xKernel<int16_t>(frames, centre, out00, out10, out01, out11,
                             Sr2xParams::from(threshold, sharpness, estimateWeight, counts, balance, showWeights));
}

// The border of the candidate window, in samples from every edge.
inline constexpr int kSr2xBorder = 26;
