// The L1-distance rows of norm.h compiled for AVX2 (the portable rows inlined;
// integer sums, the same bit for bit).
#include "vpp/norm.h"

namespace vpp::avx2 {

template <class T>
VP_AVX2 uint64_t absDiffSumRows(const T* a, int aStep, const T* b, int bStep, Roi roi) {
  return detail::absDiffSumRows<T>(a, aStep, b, bStep, roi);
}

template uint64_t absDiffSumRows<uint8_t>(const uint8_t*, int, const uint8_t*, int, Roi);
template uint64_t absDiffSumRows<int16_t>(const int16_t*, int, const int16_t*, int, Roi);

}  // namespace vpp::avx2
