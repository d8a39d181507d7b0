// The temporal field map rows (field_temporal_rows.h) compiled for AVX2: the
// portable rows inlined, the same samples bit for bit.
#include "engines/candidates/field_temporal_rows.h"

namespace field_rows::avx2 {

template <class T>
VP_AVX2 void temporalMap(const TemporalJob<T>& j) {
  field_rows::temporalMap<T>(j);
}

template void temporalMap<uint8_t>(const TemporalJob<uint8_t>&);
template void temporalMap<int16_t>(const TemporalJob<int16_t>&);

}  // namespace field_rows::avx2
