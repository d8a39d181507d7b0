// The part of the output world a multi-frame effect works on: the output's
// extent hint, its corners in either order, cut to the world. Tiles start at
// its top-left corner, and nothing outside the world is read or written
// whatever extent a host hands over.
#pragma once

#include <algorithm>

#include "ae_effect.h"

struct WorkExtent {
  int left, top, width, height;
  bool empty() const { return width < 1 || height < 1; }
};

inline WorkExtent workExtent(const PF_LayerDef& output) {
  const PF_Rect& r = output.extent_hint;
  const int left = std::clamp<int>(std::min(r.left, r.right), 0, std::max(0, output.width));
  const int top = std::clamp<int>(std::min(r.top, r.bottom), 0, std::max(0, output.height));
  const int right = std::min<int>(output.width, std::max<int>(r.left, r.right));
  const int bottom = std::min<int>(output.height, std::max<int>(r.top, r.bottom));
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}
