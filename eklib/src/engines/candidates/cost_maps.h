// Candidate cost maps of the k-best multi-frame kernels.
//
// A kernel builds every output pixel from candidate values: a pixel of a
// neighbouring frame, or the mean of a pair of pixels placed symmetrically
// about the output position. A cost map rates one candidate over the whole
// work tile (small is good) and makes the candidate image itself, in one fixed
// sequence of whole-image operations; the kernel then inserts the candidate
// into its per-pixel k-best lists. The order of the operations and the
// rounding of every halving are part of the contract: the k-best selection
// compares costs exactly.
//
// Families: pair maps (one luma plane; 2X luma kernels), planar pair maps
// (`quadCost*`: luma cost plus a weighted chroma term, candidate on three
// planes) and field maps (deinterlacing; two costs per candidate). In each,
// the Temporal member takes the pair from two frames and the Spatial member
// from one image.
//
// Conventions shared by every member:
// - A window X(x, y) is the rectangle of X (plane 0 of a planar image) from
//   column x, row y on, the size of the map; offsets are sample counts. The
//   routines validate nothing: the calling kernel keeps every window inside
//   its images by the border it gives them.
// - The map size is the cost image's (costA's for the field maps) unless the
//   member takes `size`; it sets every operation except the box and Gaussian
//   filters, which use the filtered image's own size. Outputs are written from
//   (0, 0).
// - Arithmetic: abs(P - Q) is exact for 8-bit samples and saturates at 32767
//   for 16-bit ones; a mean is (P + Q) / 2 rounded to nearest with ties to
//   even (mean(1, 2) = 2, mean(2, 3) = 2); a sum saturates (255, 32767); a
//   weight w multiplies by w / 64 with the same rounding, saturated (64 is
//   1.0; 96 turns 1 into 2 and 3 into 4); an offset is a saturated addition.
// - median(P): P is copied into the named scratch with copyImage_8u /
//   copyImage_16s (which re-allocate the scratch to P's size when it differs),
//   then the 3x3 cross median of the scratch is written into P from (1, 1)
//   over the map size less 2 each way. box5(P): P is copied into the scratch,
//   then the 5x5 box average (rounded to nearest) is written into P from
//   (2, 2) over P's own size less 4 each way. The ring a filter does not write
//   keeps its value.
// - gauss(P): when sigma > 0.8, gauss9_8u_tmp(P, sigma, sigma, scratch); the
//   float sigma is compared in double precision, so a sigma of 0.8f (just
//   above 0.8) applies it; quadCostSpatialC_8u alone compares in single
//   precision, where 0.8f does not.
// - Members that copy the median-filtered cost into scratch1 (or costCopy)
//   leave it there: the kernels read it as the second, less smoothed cost.
// - Scratch images are supplied by the caller, at least the map size; nothing
//   allocates except the copy routine re-allocating a scratch image of another
//   size (MemoryException when that fails).
// - Every routine returns the status of its last image-primitive operation:
//   0, or negative when that operation rejected a size below 1 or a null
//   pointer. An operation that rejects its size (the 5x5 box on a map
//   narrower than 5, say) writes nothing and the sequence goes on.
#pragma once

#include <cstdint>

#include "image/core/image.h"

// ---- pair maps: luma --------------------------------------------------------
//
// cost = mean(mean(|ref - A|, |ref - B|), |A - B|), weighted when weight > 64,
// median through scratch2, box5 through scratch1; candidate = mean(A, B). On
// return scratch1 holds the cost after the median (before the box) and
// scratch2 the weighted cost before the median.
template <class T>
[[nodiscard]] int pairCostTemporal(const Image<T>& ref, const Image<T>& frameA, const Image<T>& frameB, T weight,
                                   int rx, int ry, int ax, int ay, int bx, int by, Image<T>& cost, Image<T>& candidate,
                                   Image<T>& scratch1, Image<T>& scratch2);
inline constexpr auto pairCostTemporal_8u = &pairCostTemporal<uint8_t>;
inline constexpr auto pairCostTemporal_16s = &pairCostTemporal<int16_t>;
template <class T>
[[nodiscard]] int pairCostSpatial(const Image<T>& ref, const Image<T>& src, T weight, int rx, int ry, int ax, int ay,
                                  int bx, int by, Image<T>& cost, Image<T>& candidate, Image<T>& scratch1,
                                  Image<T>& scratch2);
inline constexpr auto pairCostSpatial_8u = &pairCostSpatial<uint8_t>;
inline constexpr auto pairCostSpatial_16s = &pairCostSpatial<int16_t>;

// ---- planar pair maps ----------------------------------------------------------
//
// quadCostTemporal_8u: the pair map's luma cost (before weighting), plus, when
// chromaWeight > 8, the chroma term mean(mean(|ref - A|, |ref - B|) of Cb,
// the same of Cr), weighted by chromaWeight (unless 64) and added without
// halving; weighted by lumaWeight when above 64; median through scratch2,
// box5 through scratch1; candidate = mean(A, B) on all three planes. The
// candidate's chroma planes serve as scratch for the chroma term.
[[nodiscard]] int quadCostTemporal_8u(const PlanarImage<uint8_t>& ref, const PlanarImage<uint8_t>& frameA,
                                      const PlanarImage<uint8_t>& frameB, uint8_t chromaWeight, uint8_t lumaWeight,
                                      int rx, int ry, int ax, int ay, int bx, int by, Image<uint8_t>& cost,
                                      PlanarImage<uint8_t>& candidate, Image<uint8_t>& scratch1,
                                      Image<uint8_t>& scratch2);
[[nodiscard]] int quadCostSpatial_8u(const PlanarImage<uint8_t>& ref, const PlanarImage<uint8_t>& src,
                                     uint8_t chromaWeight, uint8_t lumaWeight, int rx, int ry, int ax, int ay, int bx,
                                     int by, Image<uint8_t>& cost, PlanarImage<uint8_t>& candidate,
                                     Image<uint8_t>& scratch1, Image<uint8_t>& scratch2);
// B: after the median, scratch1 keeps a copy of the cost and gauss(cost)
// smooths it through scratch2 instead of the box.
[[nodiscard]] int quadCostTemporalB_8u(const PlanarImage<uint8_t>& ref, const PlanarImage<uint8_t>& frameA,
                                       const PlanarImage<uint8_t>& frameB, float sigma, uint8_t chromaWeight,
                                       uint8_t lumaWeight, int rx, int ry, int ax, int ay, int bx, int by,
                                       Image<uint8_t>& cost, PlanarImage<uint8_t>& candidate, Image<uint8_t>& scratch1,
                                       Image<uint8_t>& scratch2);
[[nodiscard]] int quadCostSpatialB_8u(const PlanarImage<uint8_t>& ref, const PlanarImage<uint8_t>& src, float sigma,
                                      uint8_t chromaWeight, uint8_t lumaWeight, int rx, int ry, int ax, int ay, int bx,
                                      int by, Image<uint8_t>& cost, PlanarImage<uint8_t>& candidate,
                                      Image<uint8_t>& scratch1, Image<uint8_t>& scratch2);
// C: no pair difference (cost = mean(|ref - B|, |ref - A|)), chroma alike;
// median and gauss through scratch, and only then the luma weight (> 64).
[[nodiscard]] int quadCostTemporalC_8u(const PlanarImage<uint8_t>& ref, Size size, float sigma, uint8_t chromaWeight,
                                       uint8_t lumaWeight, int rx, int ry, const PlanarImage<uint8_t>& frameA, int ax,
                                       int ay, const PlanarImage<uint8_t>& frameB, int bx, int by, Image<uint8_t>& cost,
                                       PlanarImage<uint8_t>& candidate, Image<uint8_t>& scratch);
// D: sums instead of means (cost = |ref - A| + |ref - B|, each chroma plane
// likewise, the two planes averaged), no median, gauss through pairDiff, then
// pairDiff = |A - B| as a second output; the candidate is the mean of valueA
// and valueB at the pair's positions.
[[nodiscard]] int quadCostTemporalD_8u(const PlanarImage<uint8_t>& ref, const PlanarImage<uint8_t>& frameA,
                                       const PlanarImage<uint8_t>& frameB, const PlanarImage<uint8_t>& valueA,
                                       const PlanarImage<uint8_t>& valueB, float sigma, uint8_t chromaWeight,
                                       uint8_t lumaWeight, int rx, int ry, int ax, int ay, int bx, int by,
                                       Image<uint8_t>& cost, PlanarImage<uint8_t>& candidate, Image<uint8_t>& pairDiff);
// Spatial D: after pairDiff, a non-zero offset is added to cost and pairDiff.
[[nodiscard]] int quadCostSpatialD_8u(const PlanarImage<uint8_t>& ref, const PlanarImage<uint8_t>& src,
                                      const PlanarImage<uint8_t>& values, float sigma, uint8_t chromaWeight,
                                      uint8_t lumaWeight, uint8_t offset, int rx, int ry, int ax, int ay, int bx,
                                      int by, Image<uint8_t>& cost, PlanarImage<uint8_t>& candidate,
                                      Image<uint8_t>& pairDiff);
// E: cost = max(|ref - A|, mean(|guide(g1) - B|, |guide(g2) - C|) at the row
// and at the row below), chroma from |ref - A|; median, costCopy, gauss;
// candidate = mean(ref, A).
[[nodiscard]] int quadCostTemporalE_8u(const PlanarImage<uint8_t>& guide, Size size, float sigma, uint8_t chromaWeight,
                                       uint8_t lumaWeight, const PlanarImage<uint8_t>& ref, int rx, int ry,
                                       const PlanarImage<uint8_t>& frameA, int ax, int ay, int gx1, int gy1,
                                       const PlanarImage<uint8_t>& frameB, int bx, int by, int gx2, int gy2,
                                       const PlanarImage<uint8_t>& frameC, int cx, int cy, Image<uint8_t>& cost,
                                       Image<uint8_t>& costCopy, PlanarImage<uint8_t>& candidate,
                                       Image<uint8_t>& scratch);
// Spatial C: no reference (cost = |a - b|), luma weight whenever not 64;
// median, costCopy, gauss (single-precision sigma test).
[[nodiscard]] int quadCostSpatialC_8u(const PlanarImage<uint8_t>& src, Size size, float sigma, uint8_t chromaWeight,
                                      uint8_t lumaWeight, int ax, int ay, int bx, int by, Image<uint8_t>& cost,
                                      Image<uint8_t>& costCopy, PlanarImage<uint8_t>& candidate,
                                      Image<uint8_t>& scratch);

// ---- field maps ------------------------------------------------------------------
//
// Temporal: costA = 5x5 box of (|refA - F| + |refB - G|) inside a two-pixel
// ring that keeps |refA - F|; costB = mean(|refB - G| averaged with the row
// below (the last row alone), |F - H|); both weighted when weight != 64;
// candidate = the value field at F's position. keptField, valueG and valueH
// are not read.
template <class T>
[[nodiscard]] int fieldCostTemporal(const Image<T>& keptField, const Image<T>& refB, const Image<T>& refA, int x, int y,
                                    Size size, T weight, const Image<T>& value, const Image<T>& fieldF, int fx, int fy,
                                    const Image<T>& keptG, const Image<T>& fieldG, int gx, int gy,
                                    const Image<T>& keptH, const Image<T>& fieldH, int hx, int hy, Image<T>& costA,
                                    Image<T>& costB, Image<T>& candidate, Image<T>& scratch);
inline constexpr auto fieldCostTemporal_8u = &fieldCostTemporal<uint8_t>;
inline constexpr auto fieldCostTemporal_16s = &fieldCostTemporal<int16_t>;
// Spatial: costA = 3x3 box of mean(|ref - field(a)|, |ref - field(b)|) inside
// a two-pixel ring that keeps |ref - field(b)|, plus |src(a) - src(b)|;
// costB = |src(a) - src(b)|; both weighted when weight != 64 and offset when
// offset != 0; candidate = mean(src(a), src(b)).
template <class T>
[[nodiscard]] int fieldCostSpatial(const Image<T>& src, const Image<T>& field, const Image<T>& ref, Size size, T weight,
                                   T offset, int x, int y, int ax, int ay, int bx, int by, Image<T>& costA,
                                   Image<T>& costB, Image<T>& candidate);
inline constexpr auto fieldCostSpatial_8u = &fieldCostSpatial<uint8_t>;
inline constexpr auto fieldCostSpatial_16s = &fieldCostSpatial<int16_t>;
// Planar temporal: costA = gauss(|refA - F| + |refB - G|); costB as in the
// one-plane map (the row copy in candidate.p0) plus a chroma term from
// |refPlanar - planarG|; both weighted when lumaWeight > 64; candidate = the
// value pixel at F's position. The B member smooths costA with a fixed
// column 5-tap (sigma 2) and row 9-tap (sigma 4) float Gaussian instead.
[[nodiscard]] int fieldCostTemporal_8uP3(const PlanarImage<uint8_t>& refPlanar, const Image<uint8_t>& refB,
                                         const Image<uint8_t>& refA, int x, int y, Size size, float sigma,
                                         uint8_t chromaWeight, uint8_t lumaWeight, const PlanarImage<uint8_t>& value,
                                         const Image<uint8_t>& fieldF, int fx, int fy,
                                         const PlanarImage<uint8_t>& planarG, const Image<uint8_t>& fieldG, int gx,
                                         int gy, const PlanarImage<uint8_t>& valueH, const Image<uint8_t>& fieldH,
                                         int hx, int hy, Image<uint8_t>& costA, Image<uint8_t>& costB,
                                         PlanarImage<uint8_t>& candidate, Image<uint8_t>& scratch);
[[nodiscard]] int fieldCostTemporalB_8uP3(const PlanarImage<uint8_t>& refPlanar, const Image<uint8_t>& refB,
                                          const Image<uint8_t>& refA, int x, int y, Size size, float sigma,
                                          uint8_t chromaWeight, uint8_t lumaWeight, const PlanarImage<uint8_t>& value,
                                          const Image<uint8_t>& fieldF, int fx, int fy,
                                          const PlanarImage<uint8_t>& planarG, const Image<uint8_t>& fieldG, int gx,
                                          int gy, const PlanarImage<uint8_t>& valueH, const Image<uint8_t>& fieldH,
                                          int hx, int hy, Image<uint8_t>& costA, Image<uint8_t>& costB,
                                          PlanarImage<uint8_t>& candidate, Image<uint8_t>& scratch);
// Planar spatial: costA = gauss(mean(|ref - field(a)|, |ref - field(b)|)) +
// |src(a) - src(b)|; costB = |src(a) - src(b)| plus a chroma term from the
// pair's chroma differences; both weighted when lumaWeight != 64 and offset
// when offset != 0; candidate = mean(src(a), src(b)) on three planes. The B
// member smooths with a fixed column 3-tap (sigma 1) and row 5-tap (sigma 2)
// float Gaussian instead.
[[nodiscard]] int fieldCostSpatial_8uP3(const PlanarImage<uint8_t>& src, const Image<uint8_t>& field,
                                        const Image<uint8_t>& ref, Size size, float sigma, uint8_t chromaWeight,
                                        uint8_t lumaWeight, uint8_t offset, int x, int y, int ax, int ay, int bx,
                                        int by, Image<uint8_t>& costA, Image<uint8_t>& costB,
                                        PlanarImage<uint8_t>& candidate, Image<uint8_t>& scratch);
[[nodiscard]] int fieldCostSpatialB_8uP3(const PlanarImage<uint8_t>& src, const Image<uint8_t>& field,
                                         const Image<uint8_t>& ref, Size size, float sigma, uint8_t chromaWeight,
                                         uint8_t lumaWeight, uint8_t offset, int x, int y, int ax, int ay, int bx,
                                         int by, Image<uint8_t>& costA, Image<uint8_t>& costB,
                                         PlanarImage<uint8_t>& candidate, Image<uint8_t>& scratch);

// The normalised single-precision taps of the fixed Gaussians of the B field
// maps: 3 taps of sigma 1, 5 of sigma 2, 9 of sigma 4.
extern const float kFieldGauss3[3];
extern const float kFieldGauss5[5];
extern const float kFieldGauss9[9];
