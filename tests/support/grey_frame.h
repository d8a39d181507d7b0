// A frame callback serving a flat grey 8-bit frame of any size at every time
// from 0 on, for tests that need frames but no picture.
#pragma once

#include <cstdint>
#include <cstring>

#include "vidproc.h"

namespace vptest {

inline int fetchGreyFrame(void*, int32_t time, void* dst, int rowBytes, int w, int h, int* bytesPerSample) {
  if (time < 0) return KX_CB_NO_FRAME;
  for (int y = 0; y < h; ++y) std::memset(static_cast<uint8_t*>(dst) + size_t(y) * rowBytes, 100, size_t(4) * w);
  *bytesPerSample = 1;
  return 0;
}

}  // namespace vptest
