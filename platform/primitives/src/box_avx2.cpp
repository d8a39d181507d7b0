// The box-average rows of box.h compiled for AVX2 (the portable rows inlined;
// the same samples bit for bit).
#include "vpp/box.h"

namespace vpp::avx2 {

template <class T, int K>
VP_AVX2 void boxRows(const T* src, int srcStep, T* dst, int dstStep, Roi roi) {
  detail::boxRows<T, K>(src, srcStep, dst, dstStep, roi);
}

template void boxRows<uint8_t, 3>(const uint8_t*, int, uint8_t*, int, Roi);
template void boxRows<uint8_t, 5>(const uint8_t*, int, uint8_t*, int, Roi);
template void boxRows<int16_t, 3>(const int16_t*, int, int16_t*, int, Roi);
template void boxRows<int16_t, 5>(const int16_t*, int, int16_t*, int, Roi);

}  // namespace vpp::avx2
