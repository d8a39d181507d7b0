/*
 * Tests on PF_LRect: whether it is empty, whether a point lies on its border, and a bounding union
 * that ignores empty rectangles.
 */
#include "rects.h"

#include <algorithm>

bool IsEmptyRect(const PF_LRect* r) { return r->left >= r->right || r->top >= r->bottom; }

bool IsEdgePixel(const PF_LRect* r, int x, int y) {
  return ((x == r->left || x == r->right) && r->top <= y && y <= r->bottom) ||
         ((y == r->top || y == r->bottom) && r->left <= x && x <= r->right);
}

void UnionLRect(const PF_LRect* src, PF_LRect* dst) {
  // An empty dst is replaced outright, so its edges never stretch the result: union of {2,2,5,5}
  // into {0,0,0,0} gives {2,2,5,5}.
  if (IsEmptyRect(dst)) {
    *dst = *src;
  } else if (!IsEmptyRect(src)) {
    dst->left = std::min(dst->left, src->left);
    dst->top = std::min(dst->top, src->top);
    dst->right = std::max(dst->right, src->right);
    dst->bottom = std::max(dst->bottom, src->bottom);
  }
}
