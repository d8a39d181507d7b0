// Planar pair cost maps: a luma cost plus a weighted chroma term, the
// candidate on all three planes.
#include "engines/candidates/cost_map_ops.h"
#include "engines/candidates/cost_maps.h"

namespace {

using namespace costmaps;
using Planar = PlanarImage<uint8_t>;
using Plane = Image<uint8_t>;

// Chroma plane k (1 or 2) of a window.
In<uint8_t> chroma(const Planar& img, int x, int y, int k) { return at(img, x, y, k); }

// The chroma term of a pair against the reference, added to the cost: per
// chroma plane mean (sf 1) or sum (sf 0) of the two reference differences
// into the candidate's plane, tmp serving the second difference.
void refPairChroma(const Planar& ref, int rx, int ry, const Planar& a, int ax, int ay, const Planar& b, int bx, int by,
                   uint8_t chromaWeight, int sf, Plane& cost, Planar& candidate, Out<uint8_t> tmp, Roi map) {
  // Candidate planes 1 and 2 hold each plane's reference differences until addChroma folds them
  // into the cost.
  for (int k = 1; k <= 2; ++k)
    refPair<uint8_t>(chroma(ref, rx, ry, k), chroma(a, ax, ay, k), chroma(b, bx, by, k), out(candidate, k), tmp, map,
                     sf);
  // Both chroma planes are combined with chromaWeight and added onto the luma cost already in
  // cost.
  addChroma(out(candidate, 1), out(candidate, 2), chromaWeight, out(cost), map);
}

// The members that end with median, a copy of it and the Gaussian.
void medianCopyGauss(Plane& cost, Plane& costCopy, Plane& scratch, Roi map, float sigma, bool applies) {
  median(cost, scratch, map);
  // The copy is taken between the median and the Gaussian, so costCopy holds the median-filtered
  // cost and cost holds the smoothed one.
  copyWhole(cost, costCopy);
  // scratch is reused here after the median, so nothing the median left in it is kept.
  gauss(cost, sigma, applies, scratch);
}

// quadCostTemporal_8u and its B form (Gaussian instead of the box).
[[nodiscard]] int quadCost(const Planar& ref, const Planar& frameA, const Planar& frameB, bool gaussForm, float sigma,
                           uint8_t chromaWeight, uint8_t lumaWeight, int rx, int ry, int ax, int ay, int bx, int by,
                           Plane& cost, Planar& candidate, Plane& scratch1, Plane& scratch2) {
  // The map is cost's own size.
  const Roi map = roiOf(cost);
  pairLuma<uint8_t>(at(ref, rx, ry), at(frameA, ax, ay), at(frameB, bx, by), cost, scratch1, scratch2, map);
  // Without chroma the cost stays luma only and candidate's chroma planes are not touched before
  // meanPlanes.
  if (chromaApplies(chromaWeight))
    refPairChroma(ref, rx, ry, frameA, ax, ay, frameB, bx, by, chromaWeight, 1, cost, candidate, out(scratch2), map);
  // Weighing comes after the chroma term is added, so it scales the combined cost.
  if (lumaWeight > 64) weigh<uint8_t>(out(cost), lumaWeight, map);
  if (gaussForm) {
    // In this form scratch1 receives the median-filtered cost rather than serving the box.
    medianCopyGauss(cost, scratch1, scratch2, map, sigma, gaussApplies(sigma));
  } else {
    median(cost, scratch2, map);
    box5(cost, scratch1);
  }
  // The candidate's planes come from the frame A and B windows.
  return meanPlanes(frameA, ax, ay, frameB, bx, by, candidate, map);
}

// quadCostTemporalD_8u and its spatial form (an offset at the end).
[[nodiscard]] int quadCostD(const Planar& ref, const Planar& frameA, const Planar& frameB, const Planar& valueA,
                            const Planar& valueB, float sigma, uint8_t chromaWeight, uint8_t lumaWeight, uint8_t offset,
                            int rx, int ry, int ax, int ay, int bx, int by, Plane& cost, Planar& candidate,
                            Plane& pairDiff) {
  const Roi map = roiOf(cost);
  const In<uint8_t> a = at(frameA, ax, ay), b = at(frameB, bx, by);
  // The luma term uses sf 0, the sum of the two reference differences, with pairDiff as working
  // space.
  refPair<uint8_t>(at(ref, rx, ry), a, b, out(cost), out(pairDiff), map, 0);
  if (chromaApplies(chromaWeight))
    refPairChroma(ref, rx, ry, frameA, ax, ay, frameB, bx, by, chromaWeight, 0, cost, candidate, out(pairDiff), map);
  if (lumaWeight > 64) weigh<uint8_t>(out(cost), lumaWeight, map);
  // This path has no median and no box; the Gaussian works through pairDiff.
  gauss(cost, sigma, gaussApplies(sigma), pairDiff);
  // pairDiff is overwritten only after its use as working space, so on return it holds |A - B| of
  // the luma windows.
  absDiff<uint8_t>(a, b, out(pairDiff), map);
  // Both maps get the same offset; the temporal form passes 0, so only the spatial form can add
  // one.
  if (offset != 0) {
    addOffset<uint8_t>(out(cost), offset, map);
    addOffset<uint8_t>(out(pairDiff), offset, map);
  }
  // The candidate comes from the value images at A's and B's offsets, not from the frames that
  // formed the cost.
  return meanPlanes(valueA, ax, ay, valueB, bx, by, candidate, map);
}

}  // namespace

int quadCostTemporal_8u(const Planar& ref, const Planar& frameA, const Planar& frameB, uint8_t chromaWeight,
                        uint8_t lumaWeight, int rx, int ry, int ax, int ay, int bx, int by, Plane& cost,
                        Planar& candidate, Plane& scratch1, Plane& scratch2) {
  // Box form: the sigma of 0 is never read, because gaussForm is false.
  return quadCost(ref, frameA, frameB, false, 0.0f, chromaWeight, lumaWeight, rx, ry, ax, ay, bx, by, cost, candidate,
                  scratch1, scratch2);
}

int quadCostSpatial_8u(const Planar& ref, const Planar& src, uint8_t chromaWeight, uint8_t lumaWeight, int rx, int ry,
                       int ax, int ay, int bx, int by, Plane& cost, Planar& candidate, Plane& scratch1,
                       Plane& scratch2) {
  return quadCost(ref, src, src, false, 0.0f, chromaWeight, lumaWeight, rx, ry, ax, ay, bx, by, cost, candidate,
                  scratch1, scratch2);
}

int quadCostTemporalB_8u(const Planar& ref, const Planar& frameA, const Planar& frameB, float sigma,
                         uint8_t chromaWeight, uint8_t lumaWeight, int rx, int ry, int ax, int ay, int bx, int by,
                         Plane& cost, Planar& candidate, Plane& scratch1, Plane& scratch2) {
  // Gaussian form: a median, then a copy into scratch1, then the Gaussian.
  return quadCost(ref, frameA, frameB, true, sigma, chromaWeight, lumaWeight, rx, ry, ax, ay, bx, by, cost, candidate,
                  scratch1, scratch2);
}

int quadCostSpatialB_8u(const Planar& ref, const Planar& src, float sigma, uint8_t chromaWeight, uint8_t lumaWeight,
                        int rx, int ry, int ax, int ay, int bx, int by, Plane& cost, Planar& candidate,
                        Plane& scratch1, Plane& scratch2) {
  return quadCost(ref, src, src, true, sigma, chromaWeight, lumaWeight, rx, ry, ax, ay, bx, by, cost, candidate,
                  scratch1, scratch2);
}

// The map size comes from size rather than cost. The B difference is passed first, chroma uses
// candidate planes 0 and 1, and the luma weight is applied last, after the median and Gaussian.
int quadCostTemporalC_8u(const Planar& ref, Size size, float sigma, uint8_t chromaWeight, uint8_t lumaWeight, int rx,
                         int ry, const Planar& frameA, int ax, int ay, const Planar& frameB, int bx, int by,
                         Plane& cost, Planar& candidate, Plane& scratch) {
  const Roi map = roiOf(size);
  // No pair difference; the frameB difference comes first, into the cost.
  refPair<uint8_t>(at(ref, rx, ry), at(frameB, bx, by), at(frameA, ax, ay), out(cost), out(scratch), map, 1);
  if (chromaApplies(chromaWeight)) {
    for (int k = 1; k <= 2; ++k)
      refPair<uint8_t>(chroma(ref, rx, ry, k), chroma(frameB, bx, by, k), chroma(frameA, ax, ay, k),
                       out(candidate, k - 1), out(scratch), map, 1);
    // Planes 0 and 1 here, unlike the 1 and 2 used by the other members.
    addChroma(out(candidate, 0), out(candidate, 1), chromaWeight, out(cost), map);
  }
  median(cost, scratch, map);
  gauss(cost, sigma, gaussApplies(sigma), scratch);
  // Weighing after smoothing scales the filtered cost, not the raw one.
  if (lumaWeight > 64) weigh<uint8_t>(out(cost), lumaWeight, map);
  // meanPlanes gets A's and B's windows in their usual order, although the cost took them the
  // other way round.
  return meanPlanes(frameA, ax, ay, frameB, bx, by, candidate, map);
}

int quadCostTemporalD_8u(const Planar& ref, const Planar& frameA, const Planar& frameB, const Planar& valueA,
                         const Planar& valueB, float sigma, uint8_t chromaWeight, uint8_t lumaWeight, int rx, int ry,
                         int ax, int ay, int bx, int by, Plane& cost, Planar& candidate, Plane& pairDiff) {
  return quadCostD(ref, frameA, frameB, valueA, valueB, sigma, chromaWeight, lumaWeight, 0, rx, ry, ax, ay, bx, by,
                   cost, candidate, pairDiff);
}

// One value image serves both windows, as src serves both frames.
int quadCostSpatialD_8u(const Planar& ref, const Planar& src, const Planar& values, float sigma, uint8_t chromaWeight,
                        uint8_t lumaWeight, uint8_t offset, int rx, int ry, int ax, int ay, int bx, int by,
                        Plane& cost, Planar& candidate, Plane& pairDiff) {
  return quadCostD(ref, src, src, values, values, sigma, chromaWeight, lumaWeight, offset, rx, ry, ax, ay, bx, by,
                   cost, candidate, pairDiff);
}

int quadCostTemporalE_8u(const Planar& guide, Size size, float sigma, uint8_t chromaWeight, uint8_t lumaWeight,
                         const Planar& ref, int rx, int ry, const Planar& frameA, int ax, int ay, int gx1, int gy1,
                         const Planar& frameB, int bx, int by, int gx2, int gy2, const Planar& frameC, int cx, int cy,
                         Plane& cost, Plane& costCopy, Planar& candidate, Plane& scratch) {
  const Roi map = roiOf(size);
  // The cost starts as the plain luma difference of the reference and frame A windows.
  absDiff<uint8_t>(at(ref, rx, ry), at(frameA, ax, ay), out(cost), map);
  // The guide's agreement with B and C, taken at the row and at the row below.
  absDiff<uint8_t>(at(guide, gx1, gy1), at(frameB, bx, by), out(candidate, 1), map);
  absDiff<uint8_t>(at(guide, gx2, gy2), at(frameC, cx, cy), out(candidate, 2), map);
  // Candidate plane 1 becomes the mean of both guide differences, in place.
  mean<uint8_t>(out(candidate, 2), out(candidate, 1), out(candidate, 1), map);
  // The cost becomes the larger of itself and that mean, through scratch.
  maxInto<uint8_t>(out(cost), out(candidate, 1), out(scratch), map);
  // The second window starts one row down in candidate plane 1 and is one row shorter, so cost row
  // y also meets the mean of row y + 1, and the last row gets only the first maximum.
  maxInto<uint8_t>(out(cost), at(candidate, 0, 1, 1), out(scratch), {map.width, map.height - 1});
  if (chromaApplies(chromaWeight)) {
    // The chroma differences overwrite planes 1 and 2, which no longer need the guide means.
    for (int k = 1; k <= 2; ++k)
      absDiff<uint8_t>(chroma(ref, rx, ry, k), chroma(frameA, ax, ay, k), out(candidate, k), map);
    addChroma(out(candidate, 1), out(candidate, 2), chromaWeight, out(cost), map);
  }
  if (lumaWeight > 64) weigh<uint8_t>(out(cost), lumaWeight, map);
  medianCopyGauss(cost, costCopy, scratch, map, sigma, gaussApplies(sigma));
  // Unlike the other members, the candidate is formed from the reference and frame A, not from the
  // two compared windows.
  return meanPlanes(ref, rx, ry, frameA, ax, ay, candidate, map);
}

int quadCostSpatialC_8u(const Planar& src, Size size, float sigma, uint8_t chromaWeight, uint8_t lumaWeight, int ax,
                        int ay, int bx, int by, Plane& cost, Plane& costCopy, Planar& candidate, Plane& scratch) {
  const Roi map = roiOf(size);
  // The cost is the difference of two windows of src alone; no reference is involved.
  absDiff<uint8_t>(at(src, ax, ay), at(src, bx, by), out(cost), map);
  if (chromaApplies(chromaWeight)) {
    for (int k = 1; k <= 2; ++k)
      absDiff<uint8_t>(chroma(src, ax, ay, k), chroma(src, bx, by, k), out(candidate, k - 1), map);
    addChroma(out(candidate, 0), out(candidate, 1), chromaWeight, out(cost), map);
  }
  // This member weighs whenever the weight is not 64, and tests sigma in
  // single precision.
  if (lumaWeight != 64) weigh<uint8_t>(out(cost), lumaWeight, map);
  // costCopy is left holding the median-filtered cost.
  medianCopyGauss(cost, costCopy, scratch, map, sigma, gaussAppliesSingle(sigma));
  return meanPlanes(src, ax, ay, src, bx, by, candidate, map);
}
