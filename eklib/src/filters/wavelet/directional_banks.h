// The directional kernel banks of the wavelet denoisers: per orientation a
// pair of square float kernels, a line kernel (1) and an edge kernel (2).
//
// Layout: kernels stored row by row (rows counted downwards), anchor at the
// centre. Orientation k's line kernel starts at element 2 k side^2, its edge
// kernel at (2 k + 1) side^2.
//
//   directionalBank7: 4 orientations of 7 x 7, anchor (3, 3)
//     0 vertical ridge, 1 ridge from top-left to bottom-right, 2 horizontal,
//     3 from top-right to bottom-left.
//   directionalBank9: 8 orientations of 9 x 9, anchor (4, 4)
//     0 vertical, 2 top-left to bottom-right, 4 horizontal, 6 top-right to
//     bottom-left; each odd orientation halfway between its neighbours.
//
// Symmetry, exact in both banks: the line kernel is point symmetric,
// k[n-1-j][n-1-i] = k[j][i]; the edge kernel point antisymmetric,
// k[n-1-j][n-1-i] = -k[j][i], with a zero centre, so it sums to 0. The line
// kernel is a positive ridge through the centre along the orientation with
// negative side lobes; the edge kernel changes sign across the orientation.
// Both therefore suit vpp::filterPointSymmetric_32f (Even for the line
// kernel, Odd for the edge kernel).
//
// Line-kernel sums and centres: 7 x 7 by orientation 0.2399, 0.2756, 0.2386,
// 0.2753 (centres about 0.19); 9 x 9 0.0732, 0.1151, 0.1748, 0.1151, 0.0732,
// 0.1151, 0.1748, 0.1151 (centres 0.0943). In the 9 x 9 bank orientation 4 is
// the transpose of 0 with the edge kernel negated, 3 the transpose of 1, 7 of
// 5, and 5 and 6 are the left-right mirrors of 3 and 2.
#pragma once

inline constexpr int kBank7Side = 7;
inline constexpr int kBank7Orientations = 4;
inline constexpr int kBank9Side = 9;
inline constexpr int kBank9Orientations = 8;

extern const float directionalBank7[kBank7Orientations * 2 * kBank7Side * kBank7Side];
extern const float directionalBank9[kBank9Orientations * 2 * kBank9Side * kBank9Side];

// One bank as the filters use it: its side and orientation count, and the
// line and edge kernel of an orientation.
struct DirectionalBank {
  const float* data;
  int side;
  int orientations;

  int anchor() const { return side / 2; }
  const float* line(int k) const { return data + static_cast<long>(2 * k) * side * side; }
  const float* edge(int k) const { return data + static_cast<long>(2 * k + 1) * side * side; }
};

// The bank of K orientations: 4 gives the 7 x 7 bank, 8 the 9 x 9 bank; any
// other count gives a bank without data.
inline DirectionalBank directionalBank(int orientations) {
  if (orientations == kBank7Orientations) return {directionalBank7, kBank7Side, kBank7Orientations};
  if (orientations == kBank9Orientations) return {directionalBank9, kBank9Side, kBank9Orientations};
  return {nullptr, 0, 0};
}
