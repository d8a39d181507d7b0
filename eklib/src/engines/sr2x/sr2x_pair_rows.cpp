/*
 * Forwards each pair-candidate request to the AVX2 row kernel or the portable one, and
 * instantiates the entry point for the two sample types the kernels use, 8-bit and 16-bit.
 */
#include "engines/sr2x/sr2x_pair_rows.h"

template <class T>
void pairCandidateRows(const Image<T>& ref, const Image<T>& frameA, const Image<T>& frameB, T weight, int rx, int ry,
                       int ax, int ay, int bx, int by, Image<T>& cost, Image<T>& value, Image<T>& median,
                       PairRowsScratch<T>& scratch) {
  // The CPU check runs on every call. Either branch fills cost, value and median from the same
  // windows, reusing the caller's scratch rings.
  if (vpp::cpu::avx2())
    pair_rows::avx2::pairRows<T>(ref, frameA, frameB, weight, rx, ry, ax, ay, bx, by, cost, value, median, scratch);
  else
    pair_rows::pairRows<T>(ref, frameA, frameB, weight, rx, ry, ax, ay, bx, by, cost, value, median, scratch);
}

// Explicit instantiations, so callers elsewhere link against this file's definition.
template void pairCandidateRows<uint8_t>(const Image<uint8_t>&, const Image<uint8_t>&, const Image<uint8_t>&, uint8_t,
                                         int, int, int, int, int, int, Image<uint8_t>&, Image<uint8_t>&,
                                         Image<uint8_t>&, PairRowsScratch<uint8_t>&);
template void pairCandidateRows<int16_t>(const Image<int16_t>&, const Image<int16_t>&, const Image<int16_t>&, int16_t,
                                         int, int, int, int, int, int, Image<int16_t>&, Image<int16_t>&,
                                         Image<int16_t>&, PairRowsScratch<int16_t>&);
