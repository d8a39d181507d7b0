// The denoising 2x kernels of planar colour frames: the middle of 2c + 1
// planar 8-bit YCbCr frames becomes the four half-pixel phase images of its
// 2x enlargement, denoised, with all three planes fused.
//
// Phase (px, py) holds at (x, y) the centre frame's value at (x + px/2,
// y + py/2); out00, out10, out01, out11 receive the phases (0,0), (1,0),
// (0,1), (1,1), and every per-phase array is indexed in that order.
//
// Each phase starts from its spatial estimate of the centre frame (the 7x7
// family of phase_images.h; phase (0,0) too when it is refined). A refined
// phase then gathers, per pixel, the cheapest candidates made from pixel
// pairs point-symmetric about its sample point: spatial pairs of the centre
// frame (the refinement core's pair table) and temporal pairs of the frames
// d before and d after the centre, displaced along the one global motion of
// the window over the offsets of `planarTemporalOffsets`. Costs are the
// planar pair maps (luma, plus a chroma term), ranked by a 5x5 box
// (denoise2xKernel_8u) or by a Gaussian per phase and kind
// (denoise2xKernelB_8u), and the phase becomes the weighted mean of its
// estimate and the kept candidates on all three planes. In the half-pixel
// phases a candidate's weighting cost is first lowered by an allowance that
// grows with the local gradient of the centre luma, so that detail is not
// mistaken for noise.
//
// Geometry: W x H is the centre frame's size; all candidate work covers the
// interior of (W - 44) x (H - 44) at (22, 22). Every other frame and every
// output must be at least W x H. Outside the interior an output keeps its
// estimate; the estimate of phases (1,0), (0,1), (1,1) (and of (0,0) when it
// is refined) leaves the output's outer 3 samples as they were.
//
// Steps: the global shift (search range 4 each way, only when a refined
// phase uses temporal candidates) is found on the frames as given; then every
// frame's luma is sharpened in place (strengths (sharpness, 1, 1), 3x3 blur;
// nothing at or below 1.05, and the outer one-pixel ring stays), so the
// caller's frames come back sharpened and every later step reads them.
//
// Arguments:
//   sigma[4]           a phase is refined when sigma >= 0.51 (single
//                      precision; NaN is not); the width of its weight
//                      table trunc(255 exp(-(j / sigma)^2)), and in the
//                      half-pixel phases the gradient allowance: M =
//                      (G - s, at least 0) / 4 rounded to even, at most
//                      trunc(2 sigma), with s = trunc(sigma), both held to
//                      0..255.
//   sharpness          luma prefilter gain (none at or below 1.05).
//   estimateWeight[4]  weight of the estimate: 255 x estimateWeight against
//                      candidate weights of at most 255; at least 1e-6 is
//                      used, so a pixel whose candidates all weigh nothing
//                      keeps its estimate.
//   chromaWeight[4]    byte trunc(64 x chromaWeight), held to 0..255; the
//                      chroma term enters the costs above 8.
//   counts[2]          spatial and temporal candidates kept per pixel; each
//                      at least 1, together at most 12.
//   balance[4]         temporal candidates above 0.05, spatial ones below
//                      0.95 (both compared in double precision); above 0.5
//                      spatial costs weigh up to twice, at or below it
//                      temporal ones (candidate_balance.h).
//   costSigmaSpatial[4], costSigmaTemporal[4]  (B only) width of the
//                      Gaussian ranking per phase and kind; none at or
//                      below 0.8.
//   showWeights        non-zero: the interior of the Cr plane of every
//                      refined phase but (1,1) receives the mean candidate
//                      weight of its fusion, the Cr plane of out11 that of
//                      the last fusion, and the Cb plane of every output the
//                      smoothed gradient map.
//
// A slot that received no candidate in the phase at hand weighs nothing,
// whatever the allowance does to its cost.
//
// Results: 0 with nothing written when centre is negative. 0 after copying
// the centre frame (unsharpened) into out00, out10, out01, out11 in that
// order (each resized to it when its size differs) when W or H is below 46,
// a count is below 1, the counts sum to more than 12, centre exceeds 4, a
// parameter array is NULL, or a frame or an output is missing or smaller
// than the centre frame. When no phase is refined: out00 = the centre frame,
// the other three their estimates, the frames untouched, result 1. Otherwise
// 1; a phase that is not refined holds its estimate, phase (0,0) the
// sharpened centre frame. A failed allocation throws MemoryException; the
// frames may then be sharpened and the outputs partly written.
//
// Reentrant: every call owns its working state, so tiles run concurrently
// as long as they share no frames or outputs.
#pragma once

#include <cstdint>

#include "image/core/image.h"

int denoise2xKernel_8u(PlanarImage<uint8_t> frames[], int centre, PlanarImage<uint8_t>& out00,
                       PlanarImage<uint8_t>& out10, PlanarImage<uint8_t>& out01, PlanarImage<uint8_t>& out11,
                       const float sigma[4], float sharpness, const float estimateWeight[4],
                       const float chromaWeight[4], const int counts[2], const float balance[4], int showWeights);

int denoise2xKernelB_8u(PlanarImage<uint8_t> frames[], int centre, PlanarImage<uint8_t>& out00,
                        PlanarImage<uint8_t>& out10, PlanarImage<uint8_t>& out01, PlanarImage<uint8_t>& out11,
                        const float sigma[4], float sharpness, const float estimateWeight[4],
                        const float chromaWeight[4], const int counts[2], const float balance[4],
                        const float costSigmaSpatial[4], const float costSigmaTemporal[4], int showWeights);

// denoise2xKernel_8u with every candidate made by the whole-image cost maps
// instead of their one-pass rows: the definition the named kernel is tested
// against, with the same results.
int denoise2xKernelStepwise_8u(PlanarImage<uint8_t> frames[], int centre, PlanarImage<uint8_t>& out00,
                               PlanarImage<uint8_t>& out10, PlanarImage<uint8_t>& out01, PlanarImage<uint8_t>& out11,
                               const float sigma[4], float sharpness, const float estimateWeight[4],
                               const float chromaWeight[4], const int counts[2], const float balance[4],
                               int showWeights);

// The border of the candidate interior on every side.
inline constexpr int kDenoise2xBorder = 22;

// ---- temporal offsets ------------------------------------------------------------
//
// Per distance d = 1..4 from the centre, the offsets o of a temporal pair
// along one axis: the earlier frame is read at o - d g, the later one at
// p - o + d g, for the phase's half-pixel shift p on that axis (0 or 1) and
// the global shift g. Whole-axis lists (p = 0) are symmetric about 0,
// half-axis lists (p = 1) about 1/2.
struct TemporalOffsetList {
  int32_t count[4];
  int32_t offset[4][7];
};
struct TemporalOffsetSet {
  TemporalOffsetList whole;
  TemporalOffsetList half;
};

// The three sets, named after the global shifts that select them: zero-shift,
// small-shift and large-shift. A faster motion reaches fewer offsets at the
// far distances, and none at distance 4 in the large-shift set.
enum TemporalShiftSet { kZeroShift = 0, kSmallShift = 1, kLargeShift = 2 };
extern const TemporalOffsetSet planarTemporalOffsets[3];

// The set of a global shift: zero-shift for (0, 0); small-shift when each
// component is at most 2 as a signed value (so every leftward or upward
// motion, (-4, 0) included, counts as small); large-shift otherwise.
inline TemporalShiftSet temporalShiftSet(int gx, int gy) {
  if (gx == 0 && gy == 0) return kZeroShift;
  return gx <= 2 && gy <= 2 ? kSmallShift : kLargeShift;
}
