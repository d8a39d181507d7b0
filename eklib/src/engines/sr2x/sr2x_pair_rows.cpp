#include "engines/sr2x/sr2x_pair_rows.h"

#include "vpp/arith.h"

namespace {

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

}  // namespace

template <class T>
void pairCandidateRows(const Image<T>& ref, const Image<T>& frameA, const Image<T>& frameB, T weight, int rx, int ry,
                       int ax, int ay, int bx, int by, Image<T>& cost, Image<T>& value, Image<T>& median,
                       PairRowsScratch<T>& scratch) {
  const int ww = cost.width;
  // Raw cost and candidate of row y, in the order of the whole-image steps.
  auto rawRow = [&](int y, T* c) {
    const T* r = ref.rowPtr(ry + y) + rx;
    const T* a = frameA.rowPtr(ay + y) + ax;
    const T* b = frameB.rowPtr(by + y) + bx;
    rawCostRow(r, a, b, c, value.rowPtr(y), ww);
    if (weight > 64) vpp::mulCRow(c, weight, c, ww, 6);
  };
  medianBoxRows(rawRow, cost, median, scratch);
}

template void pairCandidateRows<uint8_t>(const Image<uint8_t>&, const Image<uint8_t>&, const Image<uint8_t>&, uint8_t,
                                         int, int, int, int, int, int, Image<uint8_t>&, Image<uint8_t>&,
                                         Image<uint8_t>&, PairRowsScratch<uint8_t>&);
template void pairCandidateRows<int16_t>(const Image<int16_t>&, const Image<int16_t>&, const Image<int16_t>&, int16_t,
                                         int, int, int, int, int, int, Image<int16_t>&, Image<int16_t>&,
                                         Image<int16_t>&, PairRowsScratch<int16_t>&);
