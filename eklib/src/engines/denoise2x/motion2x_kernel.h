// The motion-hypothesis 2x kernel of three-plane frames: one planar 8-bit
// frame (Y, Cb, Cr) seen in seven consecutive frames becomes the four
// half-pixel phase images of its 2x enlargement.
//
// Phase (px, py) holds at (x, y) the centre frame's value at (x + px/2,
// y + py/2); out00, out10, out01, out11 receive the phases (0,0), (1,0),
// (0,1), (1,1), and every per-phase array is indexed in that order.
//
// Every phase starts from its fixed half-pixel interpolation of the centre
// frame (the estimate). A refined phase is rebuilt from candidates that
// average two frames lying symmetrically in time about the centre, each
// displaced along one motion hypothesis around the sequence's global shift:
// integer offsets for phase (0,0); for the half-pixel phases, per axis a table
// of eight rows of symmetric displacements (motions of +-1/2 and +-3/2 pixels
// per frame with the frames at distance 1 and 2, and of +-1/3, +-2/3 with the
// frames at distance 2 and 3), with a pair compared against the centre on
// the pixel grid and a pair compared against the estimate and averaged into
// the candidate. Costs are median-filtered, the `slotCount` cheapest
// candidates of each pixel kept, and the phase becomes the weighted mean of
// its estimate (weight 255 x estimateWeight, at least 1e-6) and the kept
// candidates (weight trunc(255 exp(-(cost/sigma)^2))), all three planes with
// the same weights, in single precision.
//
// Frames: frames[centre - 3 .. centre + 3], all of the centre's size W x H;
// `centre` must be 3. The refinement reads and writes the window of
// (W - 44) x (H - 36) samples at (22, 18); outside it the outputs keep the
// estimate (whose outer three samples are the output's own content).
//
// Arguments:
//   sigma[4]           a phase is refined when sigma, widened to double, is
//                      above 0.51; the width of its weight curve, and
//                      trunc(sigma + 0.4), held to 0..255, is the detail
//                      allowance of the half-pixel phases. When every sigma
//                      is below 0.51f (NaN counts as not refined) the
//                      outputs are the estimates.
//   estimateWeight[4]  weight of the estimate in units of 1/255 of a
//                      candidate of cost 0.
//   slotCount          candidates kept per pixel, 1..8.
//   showWeights        non-zero: plane 2 of every output's window receives
//                      half the weight sum of phase (1,1), saturated; 0 where
//                      phase (1,1) is not refined.
//
// Result 0 when `centre` is not 3 (nothing written); result 0 after copying
// the centre frame into all four outputs (each resized to it) when W < 46,
// H < 38, slotCount is outside 1..8, or a frame is missing or of another
// size. Otherwise 1. An output of another size is first made a copy of the
// centre frame. A failed allocation throws MemoryException; the outputs then
// hold their estimates and the phases refined so far.
//
// Reentrant: every call owns its working images, so tiles run concurrently.
#pragma once

#include <cstdint>

#include "image/core/image.h"

[[nodiscard]] int motion2xKernel_8uP3(const PlanarImage<uint8_t> frames[], int centre, PlanarImage<uint8_t>& out00,
                                      PlanarImage<uint8_t>& out10, PlanarImage<uint8_t>& out01,
                                      PlanarImage<uint8_t>& out11, const float sigma[4], const float estimateWeight[4],
                                      int slotCount, int showWeights);

// The window border: 22 columns and 18 rows from every edge.
inline constexpr int kMotion2xBorderX = 22;
inline constexpr int kMotion2xBorderY = 18;
