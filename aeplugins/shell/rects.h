// Rectangle helpers every effect carries; right and bottom are exclusive for
// emptiness and inclusive for the edge test.
#pragma once

#include "ae_effect.h"

bool IsEmptyRect(const PF_LRect* r);
// True when (x, y) lies on the rectangle's border.
bool IsEdgePixel(const PF_LRect* r, int x, int y);
// dst becomes the bounding rectangle of src and dst; an empty one does not count.
void UnionLRect(const PF_LRect* src, PF_LRect* dst);
