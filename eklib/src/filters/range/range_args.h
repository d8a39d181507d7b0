// The argument check the range-weighted filters share.
#pragma once

#include <cstdint>

#include "image/core/image.h"

namespace range_args {

template <class T>
inline bool hasPixels(const Image<T>& img) { return img.data != nullptr; }
template <class T>
inline bool hasPixels(const PlanarImage<T>& img) { return img.p0 != nullptr; }

// True when the call may go on: 1..7 frames, no NULL pointer, every frame of
// current's size and with pixels, a rectangle with no negative side that keeps
// r pixels from every edge of current (in 64 bits: no sum can wrap).
template <class R>
bool accept(R* const frames[], int frameCount, const R* current, const int* roi, const float* frameWeights, int r) {
  if (frameCount < 1 || frameCount > 7) return false;
  if (frames == nullptr || current == nullptr || roi == nullptr || frameWeights == nullptr) return false;
  if (!hasPixels(*current)) return false;
  for (int f = 0; f < frameCount; ++f) {
    const R* fr = frames[f];
    if (fr == nullptr || !hasPixels(*fr) || fr->width != current->width || fr->height != current->height) return false;
  }
  const int64_t x = roi[0], y = roi[1], w = roi[2], h = roi[3];
  if (w < 0 || h < 0) return false;
  return x >= r && y >= r && current->width - x - w >= r && current->height - y - h >= r;
}

}  // namespace range_args
