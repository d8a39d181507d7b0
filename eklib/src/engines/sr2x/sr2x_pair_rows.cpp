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

}  // namespace

void pairCandidateRows_8u(const Image<uint8_t>& ref, const Image<uint8_t>& frameA, const Image<uint8_t>& frameB,
                          uint8_t weight, int rx, int ry, int ax, int ay, int bx, int by, Image<uint8_t>& cost,
                          Image<uint8_t>& value, Image<uint8_t>& median, PairRowsScratch<uint8_t>& scratch) {
  pairCandidateRows(ref, frameA, frameB, weight, rx, ry, ax, ay, bx, by, cost, value, median, scratch);
}

void pairCandidateRows_16s(const Image<int16_t>& ref, const Image<int16_t>& frameA, const Image<int16_t>& frameB,
                           int16_t weight, int rx, int ry, int ax, int ay, int bx, int by, Image<int16_t>& cost,
                           Image<int16_t>& value, Image<int16_t>& median, PairRowsScratch<int16_t>& scratch) {
  pairCandidateRows(ref, frameA, frameB, weight, rx, ry, ax, ay, bx, by, cost, value, median, scratch);
}
