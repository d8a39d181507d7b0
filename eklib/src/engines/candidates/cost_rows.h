// The smoothing tail of the pair cost maps, row by row.
//
// The pair maps (pairCost*, quadCost*) end the same way: the raw cost is
// filtered by a 3x3 cross median (through a copy, a one-sample ring kept)
// and the median cost by a 5x5 box average (through another copy, a
// two-sample ring kept). Kernels that run a map many times per call do it in
// one pass over the rows instead: rawRow(y, costRow) forms raw cost row y
// (and whatever else the map makes of that row) into a three-row ring, the
// median row is taken from the ring straight into `median`, and the box runs
// once over `median` into `cost`. Every rounding and every ring the filters
// do not reach is the one of the whole-image sequence, so `cost` and
// `median` (what that sequence leaves in its first scratch) are equal sample
// for sample.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "image/core/image.h"
#include "vpp/box.h"
#include "vpp/copy.h"
#include "vpp/cpu.h"
#include "vpp/median.h"

// Three raw cost rows, kept by the caller across candidates; resized to the
// map's width when it differs.
template <class T>
struct CostRowsScratch {
  std::vector<T> rows;
};

// f(s, e) over [x0, x1) in blocks of one 16-byte vector of samples; a last
// block that would run past x1 ends at x1 instead, overlapping the one
// before it, so that every block has the full width and no scalar tail is
// left (rows here are about a hundred samples wide). Only for steps whose
// outputs are not among their inputs: a sample written twice gets the same
// value.
template <class T, class F>
VP_ROWS_INLINE void overlappingBlocks(int x0, int x1, F&& f) {
  constexpr int kBlock = 16 / int(sizeof(T));
  if (x1 - x0 < kBlock) {
    if (x1 > x0) f(x0, x1);
    return;
  }
  for (int x = x0; x < x1; x += kBlock) {
    const int s = x + kBlock <= x1 ? x : x1 - kBlock;
    f(s, s + kBlock);
  }
}

namespace cost_rows_detail {

// The cross median of samples [x0, x1) of the middle row.
template <class T>
VP_ROWS_INLINE void medianSamples(const T* __restrict up, const T* __restrict mid, const T* __restrict down, T* __restrict out,
                   int x0, int x1) {
  for (int x = x0; x < x1; ++x) out[x] = vpp::median5Sample(mid[x], up[x], down[x], mid[x - 1], mid[x + 1]);
}

// The cross median of the middle row; the first and last samples keep theirs.
template <class T>
VP_ROWS_INLINE void medianRow(const T* up, const T* mid, const T* down, T* out, int n) {
  out[0] = mid[0];
  overlappingBlocks<T>(1, n - 1, [&](int s, int e) VP_ROWS_LAMBDA { medianSamples(up, mid, down, out, s, e); });
  out[n - 1] = mid[n - 1];
}

template <class T>
VP_ROWS_INLINE void copyRow(const T* src, T* dst, int n) {
  std::copy(src, src + n, dst);
}

}  // namespace cost_rows_detail

// The map is ww x wh (cost's size); median covers it. Always inlined, so
// that a row kernel compiled for AVX2 holds its own copy.
template <class T, class RawRow>
VP_ROWS_INLINE void medianBoxRows(RawRow&& rawRow, Image<T>& cost, Image<T>& median, CostRowsScratch<T>& scratch) {
  using namespace cost_rows_detail;
  const int ww = cost.width, wh = cost.height;
  if (ww < 1 || wh < 1) return;
  if (scratch.rows.size() != size_t(3) * ww) scratch.rows.assign(size_t(3) * ww, T(0));
  auto ring = [&](int y) { return scratch.rows.data() + size_t(y % 3) * ww; };

  // The median rows; the first and last rows (all rows of a map lower than
  // three) keep the raw cost.
  rawRow(0, ring(0));
  if (wh > 1) rawRow(1, ring(1));
  copyRow(ring(0), median.rowPtr(0), ww);
  for (int y = 1; y < wh - 1; ++y) {
    rawRow(y + 1, ring(y + 1));
    medianRow(ring(y - 1), ring(y), ring(y + 1), median.rowPtr(y), ww);
  }
  if (wh > 1) copyRow(ring(wh - 1), median.rowPtr(wh - 1), ww);

  // The box inside its two-sample ring; the ring (everything, on a map
  // narrower or lower than five) keeps the median cost.
  if (ww < 5 || wh < 5) {
    vpp::copy<T, 1>(median.data, median.step, cost.data, cost.step, {ww, wh});
    return;
  }
  vpp::boxAverage<T, 5>(median.rowPtr(2) + 2, median.step, cost.rowPtr(2) + 2, cost.step, {ww - 4, wh - 4});
  for (int y : {0, 1, wh - 2, wh - 1}) copyRow(median.rowPtr(y), cost.rowPtr(y), ww);
  for (int y = 2; y < wh - 2; ++y)
    for (int x : {0, 1, ww - 2, ww - 1}) cost.rowPtr(y)[x] = median.rowPtr(y)[x];
}
