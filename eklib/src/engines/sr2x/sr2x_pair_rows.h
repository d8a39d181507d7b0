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
#include "vpp/arith.h"
#include "vpp/cpu.h"

// Three raw cost rows, kept by the caller across candidates.
template <class T>
using PairRowsScratch = CostRowsScratch<T>;

template <class T>
void pairCandidateRows(const Image<T>& ref, const Image<T>& frameA, const Image<T>& frameB, T weight, int rx, int ry,
                       int ax, int ay, int bx, int by, Image<T>& cost, Image<T>& value, Image<T>& median,
                       PairRowsScratch<T>& scratch);

// The row kernel itself, always inlined: pairCandidateRows runs it as
// compiled here (the portable rows) or as compiled for AVX2
// (sr2x_pair_rows_avx2.cpp) where vpp::cpu::avx2() says so; both give the
// same samples.
namespace pair_rows {

// cost = mean(mean(|r - a|, |r - b|), |a - b|) and value = mean(a, b).
template <class T>
VP_ROWS_INLINE void rawCostRow(const T* __restrict r, const T* __restrict a, const T* __restrict b, T* __restrict cost,
                T* __restrict value, int n) {
  for (int x = 0; x < n; ++x) {
    cost[x] = vpp::halveSample(vpp::absDiffSample(a[x], b[x]),
                               vpp::halveSample(vpp::absDiffSample(r[x], b[x]), vpp::absDiffSample(r[x], a[x])));
    value[x] = vpp::halveSample(a[x], b[x]);
  }
}

template <class T>
VP_ROWS_INLINE void pairRows(const Image<T>& ref, const Image<T>& frameA, const Image<T>& frameB, T weight, int rx,
                             int ry, int ax, int ay, int bx, int by, Image<T>& cost, Image<T>& value,
                             Image<T>& median, PairRowsScratch<T>& scratch) {
  const int ww = cost.width;
  // Raw cost and candidate of row y, in the order of the whole-image steps.
  auto rawRow = [&](int y, T* c) VP_ROWS_LAMBDA {
    const T* r = ref.rowPtr(ry + y) + rx;
    const T* a = frameA.rowPtr(ay + y) + ax;
    const T* b = frameB.rowPtr(by + y) + bx;
    rawCostRow(r, a, b, c, value.rowPtr(y), ww);
    if (weight > 64) vpp::mulCRow(c, weight, c, ww, 6);
  };
  medianBoxRows(rawRow, cost, median, scratch);
}

namespace avx2 {
template <class T>
VP_AVX2 void pairRows(const Image<T>& ref, const Image<T>& frameA, const Image<T>& frameB, T weight, int rx, int ry,
                      int ax, int ay, int bx, int by, Image<T>& cost, Image<T>& value, Image<T>& median,
                      PairRowsScratch<T>& scratch);
}  // namespace avx2

}  // namespace pair_rows
