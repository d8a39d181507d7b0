// The per-row step of the float range-weighted filters: one visited offset
// over one row of the rectangle.
//
// For every pixel x < n, with d_j = |f_j[x] - c_j[x]| on the compared planes j:
//   g    = G_0(d_0) w_0                                   (one compared plane)
//        = ((G_0(d_0) w_0) (G_1(d_1) w_1)) (G_2(d_2) w_2)  (three)
//   W[x] += g
//   A_a[x] += g * f_a[x] over the accumulated planes a, where a sample of
//            weight 0 adds 0 even when it is not a number
// all in single precision, the curves interpolating in double. Shapes as in
// range_rows.h: kLuma, kJoint, kChroma.
//
// rowScalar is the definition; the vector rows (AVX2, chosen at run time)
// give the same floats bit for bit, and take the scalar row for curves that
// are not ordered (range_weights.h).
#pragma once

#include <cmath>

#include "filters/range/range_rows.h"
#include "filters/range/range_weights.h"

namespace range_rows {

struct Row32 {
  const float* f[3];  // frame rows, already moved by the offset
  const float* c[3];  // current's rows
  const range_weights::RangeCurve* G[3];
  float w[3];
  float* W;
  float* A[3];  // indexed by plane; only the accumulated planes are read
  int n;
};

using RowFn32 = void (*)(const Row32&);

inline float weightedSample(float g, float v) { return g != 0.0f ? g * v : 0.0f; }

template <int nCmp, int acc0, int nAcc>
inline void rowScalar32(const Row32& a, int from) {
  for (int x = from; x < a.n; ++x) {
    float g = (*a.G[0])(std::fabs(a.f[0][x] - a.c[0][x])) * a.w[0];
    if constexpr (nCmp == 3) {
      const float g1 = (*a.G[1])(std::fabs(a.f[1][x] - a.c[1][x])) * a.w[1];
      const float g2 = (*a.G[2])(std::fabs(a.f[2][x] - a.c[2][x])) * a.w[2];
      g = (g * g1) * g2;
    }
    a.W[x] += g;
    for (int p = acc0; p < acc0 + nAcc; ++p) a.A[p][x] += weightedSample(g, a.f[p][x]);
  }
}

RowFn32 rangeRowScalar32(Shape shape);
RowFn32 rangeRowVector32(Shape shape);  // nullptr without the instructions
RowFn32 rangeRow32(Shape shape);

}  // namespace range_rows
