#include "engines/sr2x/sr2x_pair_rows.h"

#include <algorithm>
#include <type_traits>

#include "vpp/arith.h"
#include "vpp/box.h"
#include "vpp/copy.h"
#include "vpp/median.h"

namespace {

// The cross median of the middle row; the first and last samples keep theirs.
template <class T>
void medianRow(const T* __restrict up, const T* __restrict mid, const T* __restrict down, T* __restrict out, int n) {
  out[0] = mid[0];
  for (int x = 1; x < n - 1; ++x) out[x] = vpp::median5Sample(mid[x], up[x], down[x], mid[x - 1], mid[x + 1]);
  out[n - 1] = mid[n - 1];
}

using vpp::absDiffSample;
using vpp::halveSample;

// cost = mean(mean(|r - a|, |r - b|), |a - b|) and value = mean(a, b).
template <class T>
void rawCostRow(const T* __restrict r, const T* __restrict a, const T* __restrict b, T* __restrict cost,
                T* __restrict value, int n) {
  for (int x = 0; x < n; ++x) {
    cost[x] = halveSample(absDiffSample(a[x], b[x]),
                          halveSample(absDiffSample(r[x], b[x]), absDiffSample(r[x], a[x])));
    value[x] = halveSample(a[x], b[x]);
  }
}

template <class T>
void copyRow(const T* src, T* dst, int n) {
  std::copy(src, src + n, dst);
}

}  // namespace

template <class T>
void pairCandidateRows(const Image<T>& ref, const Image<T>& frameA, const Image<T>& frameB, T weight, int rx, int ry,
                       int ax, int ay, int bx, int by, Image<T>& cost, Image<T>& value, Image<T>& median,
                       PairRowsScratch<T>& scratch) {
  const int ww = cost.width, wh = cost.height;
  if (ww < 1 || wh < 1) return;
  if (scratch.rows.size() != size_t(3) * ww) scratch.rows.assign(size_t(3) * ww, T(0));
  auto ring = [&](int y) { return scratch.rows.data() + size_t(y % 3) * ww; };

  // Raw cost and candidate of row y, in the order of the whole-image steps.
  auto rawRow = [&](int y) {
    T* c = ring(y);
    const T* r = ref.rowPtr(ry + y) + rx;
    const T* a = frameA.rowPtr(ay + y) + ax;
    const T* b = frameB.rowPtr(by + y) + bx;
    rawCostRow(r, a, b, c, value.rowPtr(y), ww);
    if (weight > 64) vpp::mulCRow(c, weight, c, ww, 6);
  };

  // The median rows; the first and last rows (all rows of a map lower than
  // three) keep the raw cost.
  rawRow(0);
  if (wh > 1) rawRow(1);
  copyRow(ring(0), median.rowPtr(0), ww);
  for (int y = 1; y < wh - 1; ++y) {
    rawRow(y + 1);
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

template void pairCandidateRows<uint8_t>(const Image<uint8_t>&, const Image<uint8_t>&, const Image<uint8_t>&, uint8_t,
                                         int, int, int, int, int, int, Image<uint8_t>&, Image<uint8_t>&,
                                         Image<uint8_t>&, PairRowsScratch<uint8_t>&);
template void pairCandidateRows<int16_t>(const Image<int16_t>&, const Image<int16_t>&, const Image<int16_t>&, int16_t,
                                         int, int, int, int, int, int, Image<int16_t>&, Image<int16_t>&,
                                         Image<int16_t>&, PairRowsScratch<int16_t>&);
