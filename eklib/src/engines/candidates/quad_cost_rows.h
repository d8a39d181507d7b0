// The planar pair candidates (quadCostSpatial_8u, quadCostTemporal_8u) row by
// row.
//
// The planar pair map is a sequence of whole-image operations: the luma cost
// mean(mean(|r - a|, |r - b|), |a - b|), plus, when chromaWeight exceeds 8,
// the chroma term mean(mean(|r - a|, |r - b|) of Cb, the same of Cr)
// weighted by chromaWeight / 64 (unless 64) and added with saturation, all
// weighted by lumaWeight / 64 when that exceeds 64; then the 3x3 cross median
// and the 5x5 box (cost_rows.h); the candidate is mean(a, b) on all three
// planes. A same-size kernel runs it up to 124 times a call, so here every
// raw cost row is formed once, in the order and with the roundings of that
// sequence, and the outputs equal the map's sample for sample: `cost` its
// ranking cost, `median` what it leaves in its first scratch (the weighting
// cost), `candidate` its candidate.
//
// Windows as in cost_maps.h: the map is the cost image's size; ref at (rx,
// ry), a in frameA at (ax, ay), b in frameB at (bx, by), every plane at the
// same position; outputs from (0, 0). Nothing is validated; the caller keeps
// every window inside its image. candidate and median cover the map.
#pragma once

#include <cstdint>

#include "engines/candidates/cost_rows.h"
#include "image/core/image.h"

void quadCandidateRows_8u(const PlanarImage<uint8_t>& ref, const PlanarImage<uint8_t>& frameA,
                          const PlanarImage<uint8_t>& frameB, uint8_t chromaWeight, uint8_t lumaWeight, int rx, int ry,
                          int ax, int ay, int bx, int by, Image<uint8_t>& cost, PlanarImage<uint8_t>& candidate,
                          Image<uint8_t>& median, CostRowsScratch<uint8_t>& scratch);
