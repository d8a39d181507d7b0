// Luma range checks of half-pixel phase images, one whole-window step at a
// time.
#include "engines/denoise2x/luma_range.h"

#include "image/core/image_ops.h"
#include "vpp/arith.h"
#include "vpp/compare.h"
#include "vpp/copy.h"

namespace {

using Planar = PlanarImage<uint8_t>;

// A neighbour's displacement from the window origin (x, y) in the source; P(0, 0) itself is
// implicit and never listed.
struct Offset {
  int dx, dy;
};
constexpr Offset kVertical[] = {{0, 1}};
constexpr Offset kHorizontal[] = {{1, 0}};
// Three neighbours for the 2x2 block; with the start pixel they cover (x, y) through (x + 1, y +
// 1).
constexpr Offset kBlock[] = {{1, 0}, {0, 1}, {1, 1}};

vpp::Roi roiOf(const Planar& img) { return {img.width, img.height}; }

// True when img has data and is at least as wide and as tall as window; an exact size match is not
// required.
bool reaches(const Planar& img, const Planar& window) {
  return !img.empty() && img.width >= window.width && img.height >= window.height;
}
bool sameSize(const Planar& a, const Planar& b) { return a.width == b.width && a.height == b.height; }

// One bound: P(0, 0), then each neighbour that is strictly beyond it by
// luma, then the margin on every plane.
template <size_t N>
void bound(vpp::Cmp op, const Planar& src, int x, int y, const Offset (&nb)[N], uint8_t margin, Planar& b,
           Image<uint8_t>& mask, vpp::Roi roi) {
  // Seeds every plane of b with the source window at (x, y), so a neighbour replaces a pixel only
  // where it strictly beats it, and ties keep the earlier one.
  for (int k = 0; k < 3; ++k) vpp::copy<uint8_t, 1>(src.rowPtr(k, y) + x, src.step, b.plane(k), b.step, roi);
  // Every neighbour goes through the same mask, and each pass compares against b as the earlier
  // passes left it.
  for (const Offset& o : nb)
    static_cast<void>(op == vpp::Cmp::Greater ? maxShiftedByLuma_8uP3(&src, x + o.dx, y + o.dy, &b, &mask)
                                              : minShiftedByLuma_8uP3(&src, x + o.dx, y + o.dy, &b, &mask));
  // Saturated on every plane: with margin 10, a hi sample of 250 becomes 255 and a lo sample of 4
  // becomes 0.
  for (int k = 0; k < 3; ++k) {
    if (op == vpp::Cmp::Greater)
      vpp::addC<uint8_t>(b.plane(k), b.step, margin, b.plane(k), b.step, roi, 0);
    else
      vpp::subC<uint8_t>(b.plane(k), b.step, margin, b.plane(k), b.step, roi, 0);
  }
}

template <size_t N>
int lumaRange(const Planar& src, int x, int y, uint8_t margin, const Offset (&nb)[N], Planar& lo, Planar& hi,
              Image<uint8_t>& mask) {
  // Any rejection returns before a byte of lo, hi or mask is written.
  if (src.empty() || lo.empty() || hi.empty() || !sameSize(hi, lo) || mask.empty() || mask.width < lo.width ||
      mask.height < lo.height || x < 0 || y < 0)
    return 0;
  const vpp::Roi roi = roiOf(lo);
  // hi is built before lo, and both use the one mask.
  bound(vpp::Cmp::Greater, src, x, y, nb, margin, hi, mask, roi);
  bound(vpp::Cmp::Less, src, x, y, nb, margin, lo, mask, roi);
  return 1;
}

}  // namespace

int lumaRangeV_8uP3(const Planar& src, int x, int y, uint8_t margin, Planar& lo, Planar& hi, Image<uint8_t>& mask) {
  return lumaRange(src, x, y, margin, kVertical, lo, hi, mask);
}

int lumaRangeH_8uP3(const Planar& src, int x, int y, uint8_t margin, Planar& lo, Planar& hi, Image<uint8_t>& mask) {
  return lumaRange(src, x, y, margin, kHorizontal, lo, hi, mask);
}

int lumaRange2x2_8uP3(const Planar& src, int x, int y, uint8_t margin, Planar& lo, Planar& hi,
                      Image<uint8_t>& mask) {
  return lumaRange(src, x, y, margin, kBlock, lo, hi, mask);
}

int revertOutsideLumaRange_8uP3(const Planar& fallback, Planar& img, int x, int y, const Planar& lo,
                                const Planar& hi, Image<uint8_t>& mask) {
  // Unlike the bound routines, hi here only needs to reach over lo, not match its size.
  if (fallback.empty() || img.empty() || lo.empty() || !reaches(hi, lo) || mask.empty() || mask.width < lo.width ||
      mask.height < lo.height || x < 0 || y < 0)
    return 0;
  const vpp::Roi roi = roiOf(lo);
  // img above hi: the mask from hi's side (hi < img), then the fallback.
  const vpp::Cmp order[2] = {vpp::Cmp::Less, vpp::Cmp::Greater};
  const Planar* bounds[2] = {&hi, &lo};
  for (int s = 0; s < 2; ++s) {
    // Only plane 0 is compared, so the choice rests on luma alone, while the masked copy below
    // replaces all three planes.
    vpp::compare<uint8_t>(bounds[s]->p0, bounds[s]->step, img.rowPtr(0, y) + x, img.step, mask.data, mask.step, roi,
                          order[s]);
    for (int k = 0; k < 3; ++k)
      vpp::copyMasked<uint8_t, 1>(fallback.rowPtr(k, y) + x, fallback.step, img.rowPtr(k, y) + x, img.step, roi,
                                  mask.data, mask.step);
  }
  return 1;
}
