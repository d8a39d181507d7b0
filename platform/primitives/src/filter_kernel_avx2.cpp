// The single-precision kernel rows of filter_kernel.h compiled for AVX2 (the
// portable rows inlined; the same samples bit for bit).
#include "vpp/filter_kernel.h"

namespace vpp::avx2 {

template <class T>
VP_AVX2 void filterRowsFloat(const T* src, int srcStep, T* dst, int dstStep, Roi roi, const int32_t* k, int kw,
                             int kh, int ax, int ay, int divisor) {
  detail::filterRows<T, float>(src, srcStep, dst, dstStep, roi, k, kw, kh, ax, ay, divisor);
}

template void filterRowsFloat<uint8_t>(const uint8_t*, int, uint8_t*, int, Roi, const int32_t*, int, int, int, int,
                                       int);
template void filterRowsFloat<int16_t>(const int16_t*, int, int16_t*, int, Roi, const int32_t*, int, int, int, int,
                                       int);

}  // namespace vpp::avx2
