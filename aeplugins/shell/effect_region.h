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
  const int left = std::max(0, std::min<int>(r.left, r.right));
  const int top = std::max(0, std::min<int>(r.top, r.bottom));
  const int right = std::min<int>(std::max<int>(r.left, r.right), output.width);
  const int bottom = std::min<int>(std::max<int>(r.top, r.bottom), output.height);
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}
