// The pair candidates of the 2x luma kernels, row by row.
//
// pairCostSpatial_* and pairCostTemporal_* define a pair candidate as a
// sequence of whole-image operations: the raw cost mean(mean(|r - a|,
// |r - b|), |a - b|) (weighted by w / 64 when w exceeds 64), its 3x3 cross
// median through a copy, its 5x5 box average through another copy, and the
// candidate mean(a, b). The kernels run that sequence up to 86 times per
// phase, so here it is done in one pass over the map's rows: each raw cost
// row is formed once into a three-row ring, the median row is taken from the
// ring straight into the median image, and the box runs once over the median
// image. Every sum, halving and rounding is the one of the whole-image
// sequence, and the rings the median and the box do not reach keep the values
// that sequence leaves there, so the three outputs are equal sample for
// sample (the median image is what that sequence leaves in its scratch1).
//
// Windows as in cost_maps.h: the map is the cost image's size; ref at (rx,
// ry), a in frameA at (ax, ay), b in frameB at (bx, by); outputs from (0, 0).
// Nothing is validated; the caller keeps every window inside its image. The
// value and median images cover the map.
#pragma once

#include <cstdint>

#include "engines/candidates/cost_rows.h"
#include "image/core/image.h"

// Three raw cost rows, kept by the caller across candidates.
template <class T>
using PairRowsScratch = CostRowsScratch<T>;

template <class T>
void pairCandidateRows(const Image<T>& ref, const Image<T>& frameA, const Image<T>& frameB, T weight, int rx, int ry,
                       int ax, int ay, int bx, int by, Image<T>& cost, Image<T>& value, Image<T>& median,
                       PairRowsScratch<T>& scratch);
