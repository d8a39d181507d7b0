// The prefilter's detail rows (prefilter_rows.h) compiled for AVX2: the
// portable rows inlined, the same samples bit for bit.
#include "engines/estimates/prefilter_rows.h"

namespace prefilter_rows::avx2 {

template <class T>
VP_AVX2 void sharpenRows(const T* blur, int blurStep, T* frame, int frameStep, int n, int rows, int k) {
  prefilter_rows::sharpenRows<T>(blur, blurStep, frame, frameStep, n, rows, k);
}

template void sharpenRows<uint8_t>(const uint8_t*, int, uint8_t*, int, int, int, int);
template void sharpenRows<int16_t>(const int16_t*, int, int16_t*, int, int, int, int);

}  // namespace prefilter_rows::avx2
