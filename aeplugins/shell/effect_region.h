// The part of the output world an effect that uses the output extent works
// on: the extent_hint whose edges may come in either order, clipped to the
// world, so that tiles start at the extent's top-left corner and never walk
// where nothing can be written. Empty (width or height 0) when the extent
// and the world do not meet.
#pragma once

#include <algorithm>

#include "ae_effect.h"
#include "tiled_render.h"

inline Extent effectRegion(const PF_LayerDef& output) {
  const PF_Rect& r = output.extent_hint;
  const int width = std::max(0, output.width), height = std::max(0, output.height);
  const int left = std::clamp<int>(std::min(r.left, r.right), 0, width);
  const int top = std::clamp<int>(std::min(r.top, r.bottom), 0, height);
  const int right = std::clamp<int>(std::max(r.left, r.right), 0, width);
  const int bottom = std::clamp<int>(std::max(r.top, r.bottom), 0, height);
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}
