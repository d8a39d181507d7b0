// The pair candidate rows (sr2x_pair_rows.h) for AVX2.
//
// 16-bit samples: the portable rows compiled for AVX2, inlined.
//
// 8-bit samples: the raw cost, candidate and median rows written in AVX2
// registers on whole vectors (vpp/avx2_bytes.h: the last vector of a row
// laid over the row's end instead of the portable loops' scalar tails, and
// a weighted cost weighed before it is stored), the box through
// vpp::boxAverage, the rings and copies as in medianBoxRows. Every step is
// the portable one, so the three outputs are the same sample for sample.
#include <algorithm>

#include "engines/sr2x/sr2x_pair_rows.h"
#include "vpp/avx2_bytes.h"

namespace pair_rows::avx2 {

namespace {

using namespace vpp::avx2::bytes;

// Maps at least one vector wide inside the median's reach.
VP_AVX2 void pairRows8(const Image<uint8_t>& ref, const Image<uint8_t>& frameA, const Image<uint8_t>& frameB,
                       uint8_t weight, int rx, int ry, int ax, int ay, int bx, int by, Image<uint8_t>& cost,
                       Image<uint8_t>& value, Image<uint8_t>& median, PairRowsScratch<uint8_t>& scratch) {
  using T = uint8_t;
  const int ww = cost.width, wh = cost.height;
  if (scratch.rows.size() != size_t(3) * ww) scratch.rows.assign(size_t(3) * ww, T(0));
  auto ring = [&](int y) { return scratch.rows.data() + size_t(y % 3) * ww; };
  const Weigh weigh(weight > 64 ? weight : uint8_t(64));
  auto rawRow = [&](int y) VP_AVX2_LAMBDA {
    const T* r = ref.rowPtr(ry + y) + rx;
    const T* a = frameA.rowPtr(ay + y) + ax;
    const T* b = frameB.rowPtr(by + y) + bx;
    T* c = ring(y);
    T* v = value.rowPtr(y);
    forVectors(0, ww, [&](int x) VP_AVX2_LAMBDA {
      const __m256i rv = load(r + x), av = load(a + x), bv = load(b + x);
      store(c + x, weigh(halve(absDiff(av, bv), halve(absDiff(rv, bv), absDiff(rv, av)))));
      store(v + x, halve(av, bv));
    });
  };

  // The median rows; the first and last rows keep the raw cost.
  rawRow(0);
  rawRow(1);
  std::copy(ring(0), ring(0) + ww, median.rowPtr(0));
  for (int y = 1; y < wh - 1; ++y) {
    rawRow(y + 1);
    const T* up = ring(y - 1);
    const T* mid = ring(y);
    const T* down = ring(y + 1);
    T* out = median.rowPtr(y);
    out[0] = mid[0];
    forVectors(1, ww - 1, [&](int x) VP_AVX2_LAMBDA {
      store(out + x, median5(load(mid + x), load(up + x), load(down + x), load(mid + x - 1), load(mid + x + 1)));
    });
    out[ww - 1] = mid[ww - 1];
  }
  std::copy(ring(wh - 1), ring(wh - 1) + ww, median.rowPtr(wh - 1));

  // The box inside its two-sample ring, which keeps the median cost.
  vpp::boxAverage<T, 5>(median.rowPtr(2) + 2, median.step, cost.rowPtr(2) + 2, cost.step, {ww - 4, wh - 4});
  for (int y : {0, 1, wh - 2, wh - 1}) std::copy(median.rowPtr(y), median.rowPtr(y) + ww, cost.rowPtr(y));
  for (int y = 2; y < wh - 2; ++y)
    for (int x : {0, 1, ww - 2, ww - 1}) cost.rowPtr(y)[x] = median.rowPtr(y)[x];
}

}  // namespace

template <class T>
VP_AVX2 void pairRows(const Image<T>& ref, const Image<T>& frameA, const Image<T>& frameB, T weight, int rx, int ry,
                      int ax, int ay, int bx, int by, Image<T>& cost, Image<T>& value, Image<T>& median,
                      PairRowsScratch<T>& scratch) {
  if constexpr (std::is_same_v<T, uint8_t>) {
    if (cost.width >= kLanes + 2 && cost.height >= 5)
      return pairRows8(ref, frameA, frameB, weight, rx, ry, ax, ay, bx, by, cost, value, median, scratch);
  }
  pair_rows::pairRows<T>(ref, frameA, frameB, weight, rx, ry, ax, ay, bx, by, cost, value, median, scratch);
}

template void pairRows<uint8_t>(const Image<uint8_t>&, const Image<uint8_t>&, const Image<uint8_t>&, uint8_t, int, int,
                                int, int, int, int, Image<uint8_t>&, Image<uint8_t>&, Image<uint8_t>&,
                                PairRowsScratch<uint8_t>&);
template void pairRows<int16_t>(const Image<int16_t>&, const Image<int16_t>&, const Image<int16_t>&, int16_t, int, int,
                                int, int, int, int, Image<int16_t>&, Image<int16_t>&, Image<int16_t>&,
                                PairRowsScratch<int16_t>&);

}  // namespace pair_rows::avx2
