// The per-row step of the 8-bit range-weighted filters: one visited offset
// over one row of the rectangle.
//
// For every pixel x < n:
//   g    = the smallest of table_j[|f_j[x] - c_j[x]|] over the compared planes j
//   W[x] += g
//   A_a[x] += g * f_a[x] over the accumulated planes a (float adds)
// Shapes: kLuma compares and accumulates plane 0; kJoint compares and
// accumulates planes 0..2; kChroma compares planes 0..2 and accumulates
// planes 1 and 2.
//
// The tables are scaled range tables (range_weights.h); span[j] is one past
// table j's last non-zero entry. `shared` says that the three compared tables
// are one table that never increases, so that the smallest of the three
// looked-up weights is the weight of the largest difference.
//
// rangeRowScalar is the definition; the vector rows (AVX2, chosen at run time
// when the processor has it) give the same floats bit for bit.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace range_rows {

enum Shape { kLuma = 0, kJoint = 1, kChroma = 2 };

struct Row8 {
  const uint8_t* f[3];  // frame rows, already moved by the offset
  const uint8_t* c[3];  // current's rows
  const uint8_t* table[3];
  int span[3];
  bool shared;
  float* W;
  float* A[3];  // indexed by plane; only the accumulated planes are read
  int n;
};

using RowFn = void (*)(const Row8&);

// The definition, for the pixels from..n-1.
template <int nCmp, int acc0, int nAcc>
inline void rowScalar(const Row8& a, int from) {
  for (int x = from; x < a.n; ++x) {
    int g = 255;
    for (int j = 0; j < nCmp; ++j) g = std::min<int>(g, a.table[j][std::abs(a.f[j][x] - a.c[j][x])]);
    const float gf = static_cast<float>(g);
    a.W[x] += gf;
    for (int p = acc0; p < acc0 + nAcc; ++p) a.A[p][x] += gf * static_cast<float>(a.f[p][x]);
  }
}

RowFn rangeRowScalar(Shape shape);
// nullptr when the processor lacks the instructions.
RowFn rangeRowVector(Shape shape);
// The vector row where available, else the scalar one.
RowFn rangeRow(Shape shape);

}  // namespace range_rows
