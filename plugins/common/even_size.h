// Tile sizes are kept even, so that a tile splits into two equal fields and
// chroma subsampled by two covers it whole.
#pragma once

inline int roundUpToEven(int v) { return v + (v & 1); }
