// The SUSAN unit: edge-preserving smoothing and feature detection on 8-bit
// images, and the window-radius rule that the range-weighted filters share.
#pragma once

// Search radius of a filter with these spatial sigmas: per sigma
// trunc(1.5 sigma) + 1 (the product in double), clamped to 1..6; the largest
// of them. A count below 1 gives 0. A sigma that is not a number counts as the
// smallest radius, 1, instead of converting an undefined value.
inline int radiusFromSigma(const float* sigmas, int count) {
  int r = 0;
  for (int i = 0; i < count; ++i) {
    const double v = 1.5 * static_cast<double>(sigmas[i]);
    // Clamping before the conversion keeps it defined for any input:
    // trunc(v) + 1 lies in 1..6 exactly when v lies in [0, 6).
    const int ri = v >= 5.0 ? 6 : (v >= 0.0 ? static_cast<int>(v) + 1 : 1);
    r = ri > r ? ri : r;
  }
  return r;
}
