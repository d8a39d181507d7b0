// A host frame as the plug-in kit sees it, whichever interface handed it over:
// 4 samples a pixel with alpha first (A, R, G, B), 8-bit samples or 16-bit
// samples holding 0..32767, rows rowBytes apart. A view owns nothing.
#pragma once

#include <cstddef>

#include "image/core/host_frame.h"

struct HostFrameView {
  void* data = nullptr;
  int rowBytes = 0;  // bytes from one row to the next
  int width = 0;
  int height = 0;
  bool deep = false;  // 16-bit samples

  int sampleBytes() const { return deep ? 2 : 1; }
  // Whether every pixel of width x height can be addressed: a pointer, a
  // positive size, a pitch that holds a row, 16-bit data and pitch aligned.
  [[nodiscard]] bool usable() const { return hostFrameUsable(data, rowBytes, width, height, 4 * sampleBytes(), sampleBytes()); }
};
