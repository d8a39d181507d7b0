/*
 * Builds one half-pixel phase image of a source, either by filtering each plane with the integer
 * kernel picked by the phase or by averaging neighbouring samples. The public templates forward to
 * makePhase and makeBilinear. These check the phase and the sizes, then loop over the planes given
 * by kPlanes and planeOf. filterPlane hands the inset region to vpp::filterKernel, while
 * bilinearPlane walks the rows itself. Bilinear phase (0,0) is a whole-image copy instead.
 */
#include "engines/estimates/phase_images.h"

#include "image/core/planes.h"
#include "image/core/image_ops.h"
#include "vpp/filter_kernel.h"

namespace {

// Phase (0,0): 7 wide, 7 high.
constexpr int32_t kPhase00[7 * 7] = {
    0, 0,   1,   2,   1,   0,   0,    //
    0, 2,   -6,  -23, -6,  2,   0,    //
    1, -6,  -18, 122, -18, -6,  1,    //
    2, -23, 122, 724, 122, -23, 2,    //
    1, -6,  -18, 122, -18, -6,  1,    //
    0, 2,   -6,  -23, -6,  2,   0,    //
    0, 0,   1,   2,   1,   0,   0,    //
};

// Phase (1,0): 6 wide, 7 high (the transpose of phase (0,1)).
constexpr int32_t kPhase10[6 * 7] = {
    0, 0,   2,   2,   0,   0,  //
    1, 1,   -18, -18, 1,   1,  //
    4, -32, 67,  67,  -32, 4,  //
    5, -43, 500, 500, -43, 5,  //
    4, -32, 67,  67,  -32, 4,  //
    1, 1,   -18, -18, 1,   1,  //
    0, 0,   2,   2,   0,   0,  //
};

// Phase (0,1): 7 wide, 6 high.
constexpr int32_t kPhase01[7 * 6] = {
    0, 1,   4,   5,   4,   1,   0,  //
    0, 1,   -32, -43, -32, 1,   0,  //
    2, -18, 67,  500, 67,  -18, 2,  //
    2, -18, 67,  500, 67,  -18, 2,  //
    0, 1,   -32, -43, -32, 1,   0,  //
    0, 1,   4,   5,   4,   1,   0,  //
};

// Phase (1,1): 6 wide, 6 high; its coefficients sum to 1028.
constexpr int32_t kPhase11[6 * 6] = {
    0, 2,   5,   5,   2,   0,  //
    2, -12, -42, -42, -12, 2,  //
    5, -42, 339, 339, -42, 5,  //
    5, -42, 339, 339, -42, 5,  //
    2, -12, -42, -42, -12, 2,  //
    0, 2,   5,   5,   2,   0,  //
};

// The frame the kernels cannot reach: 3 pixels on every side.
constexpr int kReach = 3;

[[nodiscard]] bool validPhase(int px, int py) { return (px == 0 || px == 1) && (py == 0 || py == 1); }

// Only width and height are compared, never the step; a larger destination passes and is written
// only within the source's extent.
template <class R>
bool holds(const R& dst, const R& src) {
  return dst.width >= src.width && dst.height >= src.height;
}

// One plane through the phase's kernel, anchor (3, 3), over the region inset
// by 3. An image too small for the region is left alone.
template <class T>
void filterPlane(Plane<const T> src, Plane<T> dst, int W, int H, const PhaseKernel& k) {
  // The test is <= so that the region keeps at least one column and row: W = 7 gives a region 1
  // wide at column 3, and W = 6 returns at once. A plane without data is skipped, not refused.
  if (W <= 2 * kReach || H <= 2 * kReach || src.data == nullptr || dst.data == nullptr) return;
  vpp::filterKernel<T>(src.rowPtr(kReach) + kReach, src.step, dst.rowPtr(kReach) + kReach, dst.step,
                       {W - 2 * kReach, H - 2 * kReach}, k.coefficients, k.width, k.height, kReach, kReach,
                       k.divisor);
}

template <class R>
[[nodiscard]] int makePhase(const R& src, R& dst, int px, int py) {
  // A refusal writes nothing and answers 0; the too-small case inside filterPlane still answers 1.
  if (!validPhase(px, py) || !holds(dst, src)) return 0;
  // For example px = 1, py = 0 gives index 1, the kernel 6 wide and 7 high.
  const PhaseKernel& k = phaseKernels[px + 2 * py];
  for (int p = 0; p < kPlanes<R>; ++p) filterPlane(planeOf(src, p), planeOf(dst, p), src.width, src.height, k);
  return 1;
}

// (a + b) / 2 rounded to nearest, ties to even.
[[nodiscard]] inline int average(int a, int b) {
  // The shift rounds toward negative infinity; adding bit 1 of s first sends odd sums to the even
  // neighbour: s = 3 gives (3 + 1) >> 1 = 2, s = 5 gives 5 >> 1 = 2, and s = -3 gives -3 >> 1 =
  // -2.
  const int s = a + b;
  return (s + ((s >> 1) & 1)) >> 1;
}

template <class T>
void bilinearPlane(Plane<const T> src, Plane<T> dst, int W, int H, int px, int py) {
  if (src.data == nullptr || dst.data == nullptr) return;
  // The bound y + 1 < H keeps row y + 1 readable, so the last row is never written; H = 1 or W = 1
  // writes nothing.
  for (int y = 0; y + 1 < H; ++y) {
    const T* __restrict s0 = src.rowPtr(y);
    const T* __restrict s1 = src.rowPtr(y + 1);
    T* __restrict d = dst.rowPtr(y);
    // Phase (0,0) never reaches this loop because makeBilinear copies for it, so px == 0 here
    // means phase (0,1).
    if (px == 1 && py == 0) {
      for (int x = 0; x + 1 < W; ++x) d[x] = static_cast<T>(average(s0[x], s0[x + 1]));
    } else if (px == 0) {
      for (int x = 0; x + 1 < W; ++x) d[x] = static_cast<T>(average(s0[x], s1[x]));
    } else {
      // The mean of the upper pair and the mean of the lower pair, averaged.
      for (int x = 0; x + 1 < W; ++x)
        d[x] = static_cast<T>(average(average(s0[x], s0[x + 1]), average(s1[x], s1[x + 1])));
    }
  }
}

[[nodiscard]] inline int copyWhole(const Image<uint8_t>& s, Image<uint8_t>& d) { return copyImage_8u(&s, &d); }
[[nodiscard]] inline int copyWhole(const Image<int16_t>& s, Image<int16_t>& d) { return copyImage_16s(&s, &d); }
[[nodiscard]] inline int copyWhole(const PlanarImage<uint8_t>& s, PlanarImage<uint8_t>& d) {
  return copyPlanar_8u(&s, &d);
}
[[nodiscard]] inline int copyWhole(const PlanarImage<int16_t>& s, PlanarImage<int16_t>& d) {
  return copyPlanar_16s(&s, &d);
}

template <class R>
[[nodiscard]] int makeBilinear(const R& src, R& dst, int px, int py) {
  if (!validPhase(px, py)) return 0;
  // The copy comes before the size check, so a smaller destination is accepted for this phase; any
  // status other than vpp::kOk answers 0.
  if (px == 0 && py == 0) return copyWhole(src, dst) == vpp::kOk ? 1 : 0;
  if (!holds(dst, src)) return 0;
  for (int p = 0; p < kPlanes<R>; ++p)
    bilinearPlane(planeOf(src, p), planeOf(dst, p), src.width, src.height, px, py);
  return 1;
}

}  // namespace

// Indexed by px + 2 * py. Each divisor equals the sum of its kernel's coefficients, so a flat
// image keeps its value.
const PhaseKernel phaseKernels[4] = {
    {7, 7, 1024, kPhase00},
    {6, 7, 1024, kPhase10},
    {7, 6, 1024, kPhase01},
    {6, 6, 1028, kPhase11},
};

// Thin entries over makePhase and makeBilinear; the explicit instantiations below give the
// header's function-pointer constants their code.
template <class R>
int makePhaseImage(const R& src, R& dst, int px, int py) { return makePhase(src, dst, px, py); }
template int makePhaseImage<PlanarImage<uint8_t>>(const PlanarImage<uint8_t>&, PlanarImage<uint8_t>&, int, int);
template int makePhaseImage<Image<uint8_t>>(const Image<uint8_t>&, Image<uint8_t>&, int, int);
template int makePhaseImage<PlanarImage<int16_t>>(const PlanarImage<int16_t>&, PlanarImage<int16_t>&, int, int);
template int makePhaseImage<Image<int16_t>>(const Image<int16_t>&, Image<int16_t>&, int, int);

template <class R>
int makePhaseImageBilinear(const R& src, R& dst, int px, int py) { return makeBilinear(src, dst, px, py); }
template int makePhaseImageBilinear<PlanarImage<uint8_t>>(const PlanarImage<uint8_t>&, PlanarImage<uint8_t>&, int, int);
template int makePhaseImageBilinear<Image<uint8_t>>(const Image<uint8_t>&, Image<uint8_t>&, int, int);
template int makePhaseImageBilinear<PlanarImage<int16_t>>(const PlanarImage<int16_t>&, PlanarImage<int16_t>&, int, int);
template int makePhaseImageBilinear<Image<int16_t>>(const Image<int16_t>&, Image<int16_t>&, int, int);
