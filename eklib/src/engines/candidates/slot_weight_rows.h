// The weights of one slot's row in the 8-bit candidate fusion: the weight
// table's entry at the slot's key, less the cost offset where there is one
// (saturated at 0), as a float. The portable row is the definition; the AVX2
// row (slot_weight_rows_avx2.cpp) looks up 32 keys at a time in registers
// and gives the same floats.
#pragma once

#include <cstdint>

#include "vpp/cpu.h"

namespace slot_weights {

// w[x] = table[max(key[x] - offset[x], 0)] (offset may be null: no offset).
inline void row(const uint8_t* __restrict key, const uint8_t* __restrict offset, const uint8_t* table,
                float* __restrict w, int n) {
  if (offset != nullptr) {
    for (int x = 0; x < n; ++x) w[x] = static_cast<float>(table[key[x] > offset[x] ? key[x] - offset[x] : 0]);
  } else {
    for (int x = 0; x < n; ++x) w[x] = static_cast<float>(table[key[x]]);
  }
}

namespace avx2 {
// The same for n >= 32.
VP_AVX2 void row(const uint8_t* key, const uint8_t* offset, const uint8_t* table, float* w, int n);
}  // namespace avx2

// The AVX2 row where vpp::cpu::avx2() says so and the row is one vector wide.
inline void rowDispatched(const uint8_t* key, const uint8_t* offset, const uint8_t* table, float* w, int n) {
  if (n >= 32 && vpp::cpu::avx2())
    avx2::row(key, offset, table, w, n);
  else
    row(key, offset, table, w, n);
}

}  // namespace slot_weights
