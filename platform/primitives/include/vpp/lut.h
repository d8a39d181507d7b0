// Byte look-up: dst(p) = table[src(p)] over the region; dst may be src.
//
// Status: kNullPtrErr (src, dst or table NULL), kSizeErr (region below 1 x 1).
#pragma once

#include <cstdint>

#include "vpp/core.h"

namespace vpp {

inline int lut_8u_C1(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Roi roi, const uint8_t* table) {
  return forRows(roi, [&](int y) {
    const uint8_t* s = row(src, srcStep, y);
    uint8_t* d = row(dst, dstStep, y);
    for (int x = 0; x < roi.width; ++x) d[x] = table[s[x]];
  }, src, dst, table);
}

}  // namespace vpp
