// The arithmetic row loops of arith.h compiled for AVX2: the portable rows,
// inlined into functions built for the wider vectors, so the samples are
// those of the portable loops bit for bit.
#include "vpp/arith.h"

namespace vpp::avx2 {

template <class T>
VP_AVX2 void addRows(const T* a, int aStep, const T* b, int bStep, T* dst, int dstStep, Roi roi, int sf) {
  detail::addRows<T>(a, aStep, b, bStep, dst, dstStep, roi, sf);
}
template <class T>
VP_AVX2 void addCRows(const T* src, int srcStep, T value, T* dst, int dstStep, Roi roi, int sf) {
  detail::addCRows<T>(src, srcStep, value, dst, dstStep, roi, sf);
}
template <class T>
VP_AVX2 void mulCRows(const T* src, int srcStep, T value, T* dst, int dstStep, Roi roi, int sf) {
  detail::mulCRows<T>(src, srcStep, value, dst, dstStep, roi, sf);
}
template <class T>
VP_AVX2 void absDiffRows(const T* a, int aStep, const T* b, int bStep, T* dst, int dstStep, Roi roi) {
  detail::absDiffRows<T>(a, aStep, b, bStep, dst, dstStep, roi);
}

#define VPP_ARITH_AVX2(T)                                                             \
  template void addRows<T>(const T*, int, const T*, int, T*, int, Roi, int);         \
  template void addCRows<T>(const T*, int, T, T*, int, Roi, int);                    \
  template void mulCRows<T>(const T*, int, T, T*, int, Roi, int);                    \
  template void absDiffRows<T>(const T*, int, const T*, int, T*, int, Roi);
VPP_ARITH_AVX2(uint8_t)
VPP_ARITH_AVX2(int16_t)
#undef VPP_ARITH_AVX2

}  // namespace vpp::avx2
