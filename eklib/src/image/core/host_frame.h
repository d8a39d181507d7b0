// Addressing host frames: 4-sample pixels (alpha first), rows rowBytes apart,
// given by the caller as a bare pointer, a pitch and a size.
#pragma once

#include <cstdint>

#include "vpp/core.h"

// Whether a frame of width x height pixels of `pixelBytes` each can be
// addressed without reaching outside it: a pointer, a positive size, a pitch
// that holds a row, and (for 16-bit samples) pointer and pitch aligned to the
// sample size. Products are taken in 64 bits.
[[nodiscard]] inline bool hostFrameUsable(const void* frame, int rowBytes, int width, int height, int pixelBytes,
                                          int sampleBytes) {
  if (frame == nullptr || width < 1 || height < 1) return false;
  if (static_cast<int64_t>(rowBytes) < static_cast<int64_t>(width) * pixelBytes) return false;
  if (sampleBytes > 1 &&
      (reinterpret_cast<uintptr_t>(frame) % sampleBytes != 0 || rowBytes % sampleBytes != 0))
    return false;
  return true;
}

template <class T>
[[nodiscard]] inline bool hostFrameUsable(const T* frame, int rowBytes, int width, int height) {
  return hostFrameUsable(frame, rowBytes, width, height, 4 * static_cast<int>(sizeof(T)), sizeof(T));
}

// Sample 0 (alpha) of pixel (x, y).
template <class T>
inline T* hostPixel(T* frame, int rowBytes, int x, int y) {
  return vpp::row(frame, rowBytes, y) + 4 * static_cast<std::ptrdiff_t>(x);
}
