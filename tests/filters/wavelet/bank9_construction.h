// How the 9 x 9 directional bank was made from its orientation 0, for the
// test that the library's table is exactly this construction.
//
// - Orientation 0 (vertical ridge): rows 0..4 of the line and the edge kernel
//   below, rows 5..8 completed by point symmetry (line) and point
//   antisymmetry (edge).
// - Orientations 1 and 2 (22.5 and 45 degrees from vertical towards the
//   top-left-to-bottom-right diagonal): orientation 0 rotated, every tap
//   sampling the rotated kernel by separable Keys cubic interpolation (a =
//   -0.5, zero outside the 9 x 9 support), then made exactly point symmetric
//   (line: the mean of k and its 180-degree turn) or antisymmetric (edge: half
//   their difference, centre 0). The rotation keeps the line kernel's centre
//   (0.09429121) but changes its sum, so the negative side lobes are scaled to
//   bring the sum to the bank's value (0.1151 and 0.1748); the positive ridge
//   and the centre stay as rotated.
// - Orientation 3 is the transpose of 1 (between the diagonal and
//   horizontal); 4 the transpose of 0 with the edge kernel negated; 5 and 6
//   the left-right mirrors of 3 and 2; 7 the transpose of 5. Transposes and
//   mirrors keep the symmetries and the sums exactly.
//
// Everything is computed in double precision and rounded to float once;
// zeros are +0.
#pragma once

#include <cmath>
#include <vector>

namespace bank9 {

using Kernel = std::vector<double>;  // 81 values, row by row
constexpr int kN = 9;

inline Kernel fromRows(const double rows[5][9], double sign) {
  Kernel k(81);
  for (int j = 0; j < kN; ++j)
    for (int i = 0; i < kN; ++i) k[j * kN + i] = j < 5 ? rows[j][i] : sign * rows[8 - j][8 - i];
  return k;
}

inline Kernel lineKernel0() {
  static const double rows[5][9] = {
      {-0.00163888, -0.00344938, -0.00530364, 0.00500578, 0.02108813, 0.00500578, -0.00530364, -0.00344938,
       -0.00163888},
      {-0.00125531, -0.00326749, -0.00797267, 1.923e-05, 0.03505172, 1.923e-05, -0.00797267, -0.00326749,
       -0.00125531},
      {-0.0023876, -0.00153992, -0.00927297, -0.01139533, 0.05774917, -0.01139533, -0.00927297, -0.00153992,
       -0.0023876},
      {-0.00528638, 0.00164439, -0.00928596, -0.02566419, 0.08280587, -0.02566419, -0.00928596, 0.00164439,
       -0.00528638},
      {-0.00698867, 0.00341986, -0.00910006, -0.03247526, 0.09429121, -0.03247526, -0.00910006, 0.00341986,
       -0.00698867}};
  return fromRows(rows, 1.0);
}

inline Kernel edgeKernel0() {
  static const double rows[5][9] = {
      {-5.51e-05, -0.00139459, -0.00622024, -0.01583616, 0.0, 0.01583616, 0.00622024, 0.00139459, 5.51e-05},
      {0.00162643, -0.00217573, -0.00184671, -0.02584586, 0.0, 0.02584586, 0.00184671, 0.00217573, -0.00162643},
      {0.00536007, -0.00693884, 0.00902045, -0.04103236, 0.0, 0.04103236, -0.00902045, 0.00693884, -0.00536007},
      {0.0097537, -0.01427032, 0.02322214, -0.05735553, 0.0, 0.05735553, -0.02322214, 0.01427032, -0.0097537},
      {0.01174355, -0.01798907, 0.03014566, -0.0647897, 0.0, 0.0647897, -0.03014566, 0.01798907, -0.01174355}};
  return fromRows(rows, -1.0);
}

inline double keys(double t) {
  t = std::fabs(t);
  if (t < 1.0) return 1.5 * t * t * t - 2.5 * t * t + 1.0;
  if (t < 2.0) return -0.5 * t * t * t + 2.5 * t * t - 4.0 * t + 2.0;
  return 0.0;
}

// The kernel at (u, v) samples right and down from its centre.
inline double sample(const Kernel& k, double u, double v) {
  const double x = u + 4.0, y = v + 4.0;
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  double s = 0.0;
  for (int j = y0 - 1; j <= y0 + 2; ++j)
    for (int i = x0 - 1; i <= x0 + 2; ++i)
      if (j >= 0 && j < kN && i >= 0 && i < kN) s += keys(x - i) * keys(y - j) * k[j * kN + i];
  return s;
}

// Turned so that the vertical (0, 1) goes to (sin a, cos a): towards the
// top-left-to-bottom-right diagonal as a grows (rows count downwards).
inline Kernel rotated(const Kernel& k, double a) {
  Kernel r(81);
  const double c = std::cos(a), s = std::sin(a);
  for (int j = 0; j < kN; ++j)
    for (int i = 0; i < kN; ++i) {
      const double x = i - 4, y = j - 4;
      r[j * kN + i] = sample(k, x * c - y * s, x * s + y * c);
    }
  return r;
}

inline Kernel pointSymmetric(const Kernel& k, double sign) {
  Kernel r(81);
  for (int t = 0; t < 81; ++t) r[t] = 0.5 * (k[t] + sign * k[80 - t]);
  return r;
}

// Negative taps scaled so that the kernel sums to `sum`.
inline Kernel withSum(const Kernel& k, double sum) {
  double pos = 0.0, neg = 0.0;
  for (double v : k) (v > 0.0 ? pos : neg) += v;
  Kernel r(k);
  for (double& v : r)
    if (v < 0.0) v *= (sum - pos) / neg;
  return r;
}

inline Kernel transposed(const Kernel& k, double sign = 1.0) {
  Kernel r(81);
  for (int j = 0; j < kN; ++j)
    for (int i = 0; i < kN; ++i) r[j * kN + i] = sign * k[i * kN + j];
  return r;
}

inline Kernel mirrored(const Kernel& k) {
  Kernel r(81);
  for (int j = 0; j < kN; ++j)
    for (int i = 0; i < kN; ++i) r[j * kN + i] = k[j * kN + (kN - 1 - i)];
  return r;
}

// The 8 orientations x (line, edge) x 81 values, as floats.
inline std::vector<float> construct() {
  constexpr double kPi = 3.14159265358979323846;
  Kernel line[8], edge[8];
  line[0] = lineKernel0();
  edge[0] = edgeKernel0();
  const double sums[3] = {0.0, 0.1151, 0.1748};
  for (int o = 1; o <= 2; ++o) {
    line[o] = withSum(pointSymmetric(rotated(line[0], o * kPi / 8.0), 1.0), sums[o]);
    edge[o] = pointSymmetric(rotated(edge[0], o * kPi / 8.0), -1.0);
    edge[o][40] = 0.0;
  }
  line[3] = transposed(line[1]);
  edge[3] = transposed(edge[1]);
  line[4] = transposed(line[0]);
  edge[4] = transposed(edge[0], -1.0);
  edge[4][40] = 0.0;
  line[5] = mirrored(line[3]);
  edge[5] = mirrored(edge[3]);
  line[6] = mirrored(line[2]);
  edge[6] = mirrored(edge[2]);
  line[7] = transposed(line[5]);
  edge[7] = transposed(edge[5]);
  std::vector<float> bank;
  for (int o = 0; o < 8; ++o) {
    // + 0 turns the zeros that a sign change made negative into +0.
    for (double v : line[o]) bank.push_back(static_cast<float>(v) + 0.0f);
    for (double v : edge[o]) bank.push_back(static_cast<float>(v) + 0.0f);
  }
  return bank;
}

}  // namespace bank9
