// The piecewise-linear Gaussian weight curve of the 16-bit engines.
//
// 16-bit costs span 0..32767, too wide for the byte tables of the 8-bit
// engines, so their weights follow exp(-(cost/sigma)^2) on 13 knots: knot j at
// kGaussKnotFactors[j] * sigma (single precision) for j = 0..11 with the value
// exp(-factor^2), and a last knot far out with a tiny value. The candidate
// fusion ends the curve at 131072 (value 1e-11), the pair refinement at 1e30
// (value 1e-30).
#pragma once

#include <cstdint>

inline constexpr int kGaussLevels = 13;

// Knot positions in units of sigma (the first twelve knots).
inline constexpr float kGaussKnotFactors[12] = {0.0f,  0.15f, 0.25f, 0.5f, 1.0f, 1.25f,
                                                1.5f, 1.75f, 2.0f,  2.25f, 3.0f, 5.0f};

// Knot values of the pair refinement's curve (the last knot at 1e30).
inline constexpr float gaussLevels[kGaussLevels] = {1.0f,      0.97775f,   0.93941f,   0.7788f,  0.36788f,
                                                    0.20961f,  0.1054f,    0.046771f,  0.018316f, 0.0063297f,
                                                    0.00012341f, 1.3888e-11f, 1e-30f};

// Knot values of the candidate fusion's curve (the last knot at 131072).
inline constexpr float kFusionLevels[kGaussLevels] = {1.0f,      0.97775f,   0.93941f,   0.7788f,  0.36788f,
                                                      0.20961f,  0.1054f,    0.046771f,  0.018316f, 0.0063297f,
                                                      0.00012341f, 1.3888e-11f, 1e-11f};

// A curve through 13 knots. At x, the first segment j (0..11) with
// knot[j] <= x < knot[j+1] gives value[j] + (x - knot[j]) * slope[j], the slope
// (value[j+1] - value[j]) / (knot[j+1] - knot[j]) and the sum taken in double
// precision, the result stored as float; an x outside [knot[0], knot[12])
// is its own weight.
class WeightCurve {
 public:
  WeightCurve(const float knots[kGaussLevels], const float values[kGaussLevels]) {
    sorted_ = true;
    for (int j = 0; j < kGaussLevels; ++j) {
      knot_[j] = knots[j];
      value_[j] = values[j];
      if (!(knots[j] == knots[j])) sorted_ = false;  // NaN
      if (j > 0 && !(knots[j - 1] <= knots[j])) sorted_ = false;
    }
    for (int j = 0; j + 1 < kGaussLevels; ++j) {
      const double dk = double(knot_[j + 1]) - double(knot_[j]);
      // A segment of no width is never selected.
      slope_[j] = dk > 0 ? (double(value_[j + 1]) - double(value_[j])) / dk : 0.0;
    }
  }

  // The knots rise from left to right (no NaN), so the segment of x is the
  // number of inner knots at or below it. Holds for every sigma >= 0 of the
  // engines.
  bool sorted() const { return sorted_; }

  // The definition, for any knots.
  float at(float x) const {
    for (int j = 0; j + 1 < kGaussLevels; ++j)
      if (knot_[j] <= x && x < knot_[j + 1]) return segment(j, x);
    return x;
  }

  // The same for sorted knots and knot[0] <= x < knot[12], without a search.
  float atSorted(float x) const {
    int j = 0;
    for (int k = 1; k < kGaussLevels - 1; ++k) j += knot_[k] <= x;
    return segment(j, x);
  }

  float knot(int j) const { return knot_[j]; }

  // table[k] = at(k) for the integer costs k = 0..n-1, exactly; for sorted
  // knots the segment is walked instead of searched.
  void tabulate(float* table, int n) const {
    if (!sorted_ || !(knot_[0] <= 0.0f) || !(float(n - 1) < knot_[kGaussLevels - 1])) {
      for (int k = 0; k < n; ++k) table[k] = at(static_cast<float>(k));
      return;
    }
    int j = 0;
    for (int k = 0; k < n; ++k) {
      const float x = static_cast<float>(k);
      while (j < kGaussLevels - 2 && knot_[j + 1] <= x) ++j;
      table[k] = segment(j, x);
    }
  }

 private:
  float segment(int j, float x) const {
    return static_cast<float>(double(value_[j]) + (double(x) - double(knot_[j])) * slope_[j]);
  }

  float knot_[kGaussLevels];
  float value_[kGaussLevels];
  double slope_[kGaussLevels - 1];
  bool sorted_;
};

// Beyond this sigma every weight the curve gives a cost of the engines is
// 1.0f, the limit of exp(-(cost/sigma)^2).
inline constexpr float kGaussSigmaCeiling = 1e30f;

// The knots of sigma, with the given last knot. A sigma above the ceiling
// (+inf among them) takes the ceiling's knots: at +inf the first knot would
// be 0 x inf = NaN, no segment would hold a cost, and every candidate would
// weigh its own cost, the worst ones most. A NaN sigma stays NaN.
inline void gaussKnots(float sigma, float lastKnot, float knots[kGaussLevels]) {
  const float s = sigma > kGaussSigmaCeiling ? kGaussSigmaCeiling : sigma;
  for (int j = 0; j < kGaussLevels - 1; ++j) knots[j] = kGaussKnotFactors[j] * s;
  knots[kGaussLevels - 1] = lastKnot;
}
