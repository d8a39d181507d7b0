// The motion-hypothesis deinterlace kernel of planar fields: from the
// current field of a colour video (Y, Cb, Cr planes, 8-bit) and four fields
// on each side it builds the missing field, whose line k lies half a line
// below line k of `cur`, and a temporally filtered copy of `cur`.
//
// Fields: `cur` at time 0, prev1..prev4 and next1..next4 at -1..-4 and
// +1..+4 field periods; the even distances have cur's parity, the odd ones
// lie where the missing lines lie. All nine fields and both outputs have
// cur's size W x H.
//
// The missing field starts from the vertical half-sample interpolation of
// cur (the estimate), the filtered field from cur itself. The kernel first
// finds one global velocity (|bx| <= 4 columns, |by| <= 2 lines per field
// period) by comparing fields displaced in proportion to their time
// distance. Candidates average two fields lying symmetrically in time about
// the current one, displaced along velocities around it: 56 for the missing
// field (a pair compared with cur on its own lines, another compared with
// the estimate and averaged into the candidate; fractional vertical
// velocities of quarter lines), 35 for the filtered field. Costs are
// median-filtered (3x3), the `slotCount` cheapest kept per pixel, and each
// output becomes the weighted mean of its estimate and the kept candidates,
// weights trunc(255 exp(-(cost/sigma)^2)) (sigma 0 or NaN: 255 at cost 0,
// else 0), all three planes alike, in single precision.
//
// The window is (W - 56) x (H - 36) at (28, 18). Outside it outMissing keeps
// the estimate (its outer three samples its own content) and outCur is a
// copy of cur.
//
// Arguments:
//   sigmaCur      the filtered-field pass runs from 0.51f on (single
//                 precision; NaN does not); otherwise outCur = cur.
//   sigmaMissing  the width of the missing pass's weights.
//   centreWeight, estimateWeight  weights of cur and of the estimate, in
//                 units of 1/255 of a candidate of cost 0, at least 1e-5/255.
//   slotCount     1..8.
//   showWeights   non-zero: plane 2 of both outputs' windows receives half
//                 the missing pass's weight sum, saturated.
//
// Result 0 after copying cur into both outputs (resized to it) when W < 58,
// H < 38, slotCount is outside 1..8, or a field is missing or of another
// size. When both sigmas, widened to double, are below 0.51: outMissing the
// estimate, outCur a copy of cur, result 1. Otherwise 1. An output of
// another size is first made a copy of cur. A failed allocation throws
// MemoryException.
//
// Reentrant: every call owns its working images.
#pragma once

#include <cstdint>

#include "image/core/image.h"

[[nodiscard]] int motionDi5Kernel_8uP3(const PlanarImage<uint8_t>& cur, const PlanarImage<uint8_t>& prev1,
                                       const PlanarImage<uint8_t>& prev2, const PlanarImage<uint8_t>& prev3,
                                       const PlanarImage<uint8_t>& prev4, const PlanarImage<uint8_t>& next1,
                                       const PlanarImage<uint8_t>& next2, const PlanarImage<uint8_t>& next3,
                                       const PlanarImage<uint8_t>& next4, PlanarImage<uint8_t>& outCur,
                                       PlanarImage<uint8_t>& outMissing, int showWeights, float sigmaCur,
                                       float sigmaMissing, float centreWeight, float estimateWeight, int slotCount);

inline constexpr int kMotionDi5BorderX = 28;
inline constexpr int kMotionDi5BorderY = 18;
