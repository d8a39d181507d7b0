// The pair candidate rows (sr2x_pair_rows.h) compiled for AVX2: the portable
// row kernel inlined, the same samples bit for bit.
#include "engines/sr2x/sr2x_pair_rows.h"

namespace pair_rows::avx2 {

template <class T>
VP_AVX2 void pairRows(const Image<T>& ref, const Image<T>& frameA, const Image<T>& frameB, T weight, int rx, int ry,
                      int ax, int ay, int bx, int by, Image<T>& cost, Image<T>& value, Image<T>& median,
                      PairRowsScratch<T>& scratch) {
  pair_rows::pairRows<T>(ref, frameA, frameB, weight, rx, ry, ax, ay, bx, by, cost, value, median, scratch);
}

template void pairRows<uint8_t>(const Image<uint8_t>&, const Image<uint8_t>&, const Image<uint8_t>&, uint8_t, int, int,
                                int, int, int, int, Image<uint8_t>&, Image<uint8_t>&, Image<uint8_t>&,
                                PairRowsScratch<uint8_t>&);
template void pairRows<int16_t>(const Image<int16_t>&, const Image<int16_t>&, const Image<int16_t>&, int16_t, int, int,
                                int, int, int, int, Image<int16_t>&, Image<int16_t>&, Image<int16_t>&,
                                PairRowsScratch<int16_t>&);

}  // namespace pair_rows::avx2
