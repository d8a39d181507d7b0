// The whole-image operations the cost maps are written in, one line each in
// the map sources: every operation is one image primitive (or a copy and a
// filter) over the map size, with the map's rounding and saturation.
// Internal to the cost-map sources.
#pragma once

#include <cstdint>

#include "image/core/assured.h"
#include "image/core/image.h"
#include "image/core/image_ops.h"
#include "image/smoothing/wzgauss11.h"
#include "vpp/arith.h"
#include "vpp/box.h"
#include "vpp/compare.h"
#include "vpp/copy.h"
#include "vpp/filter_separable.h"
#include "vpp/median.h"

namespace costmaps {

using vpp::Roi;

// A window to read and a window to write: first sample and row step. A
// record without data gives a null window, which every primitive rejects.
template <class T>
struct In {
  const T* p;
  int step;
};
template <class T>
struct Out {
  T* p;
  int step;
  // An output window is read back by the in-place operations.
  operator In<T>() const { return {p, step}; }
};

template <class T>
T* offset(T* base, int step, int x, int y) {
  return base ? vpp::row(base, step, y) + x : nullptr;
}

template <class T>
In<T> at(const Image<T>& img, int x, int y) { return {offset(img.data, img.step, x, y), img.step}; }
template <class T>
In<T> at(const PlanarImage<T>& img, int x, int y, int k = 0) {
  return {offset(img.plane(k), img.step, x, y), img.step};
}
template <class T>
Out<T> out(Image<T>& img, int x = 0, int y = 0) { return {offset(img.data, img.step, x, y), img.step}; }
template <class T>
Out<T> out(PlanarImage<T>& img, int k) { return {img.plane(k), img.step}; }

inline Roi roiOf(Size s) { return {s.width, s.height}; }
template <class R>
Roi roiOf(const R& img) { return {img.width, img.height}; }

// ---- steps and the map's answer ----------------------------------------------------
//
// A cost map answers the status of its last step, the candidate's mean or
// copy (a window without data or a region below 1 x 1 is rejected and
// nothing is written). The steps before it answer nothing: a rejected step
// writes nothing and the map goes on, so a map over a small region still
// comes out (the box and median rings have no region there), as does the
// cost of a call whose candidate has no samples. The steps are therefore
// void, and the last step of every map is one of the `last...` forms.

// ---- arithmetic -----------------------------------------------------------------

// abs(P - Q): exact for bytes; for 16-bit samples the saturated difference
// made absolute with saturation, which is min(|P - Q|, 32767).
template <class T>
void absDiff(In<T> p, In<T> q, Out<T> d, Roi r) {
  vpp::absDiff<T>(p.p, p.step, q.p, q.step, d.p, d.step, r);
}
// mean(P, Q): sum with scale factor 1 (ties to even).
template <class T>
[[nodiscard]] int lastMean(In<T> p, In<T> q, Out<T> d, Roi r) {
  return vpp::add<T>(p.p, p.step, q.p, q.step, d.p, d.step, r, 1);
}
template <class T>
void mean(In<T> p, In<T> q, Out<T> d, Roi r) {
  vpp::add<T>(p.p, p.step, q.p, q.step, d.p, d.step, r, 1);
}
// sum(P, Q): saturated.
template <class T>
void sum(In<T> p, In<T> q, Out<T> d, Roi r) {
  vpp::add<T>(p.p, p.step, q.p, q.step, d.p, d.step, r, 0);
}
// weigh(P, w): P * w / 64 in place, ties to even, saturated.
template <class T>
void weigh(Out<T> d, T w, Roi r) {
  vpp::mulC<T>(d.p, d.step, w, d.p, d.step, r, 6);
}
// addOffset(P, c): P + c in place, saturated.
template <class T>
void addOffset(Out<T> d, T c, Roi r) {
  vpp::addC<T>(d.p, d.step, c, d.p, d.step, r, 0);
}
template <class T>
[[nodiscard]] int lastCopy(In<T> s, Out<T> d, Roi r) {
  return vpp::copy<T, 1>(s.p, s.step, d.p, d.step, r);
}
template <class T>
void copy(In<T> s, Out<T> d, Roi r) {
  vpp::copy<T, 1>(s.p, s.step, d.p, d.step, r);
}
// cost = max(cost, v): where v > cost (strictly), cost takes v; the mask
// holds the comparison.
template <class T>
void maxInto(Out<T> cost, In<T> v, Out<uint8_t> mask, Roi r) {
  vpp::compare<T>(v.p, v.step, cost.p, cost.step, mask.p, mask.step, r, vpp::Cmp::Greater);
  vpp::copyMasked<T, 1>(v.p, v.step, cost.p, cost.step, r, mask.p, mask.step);
}
// rowMean(P, T): T = copy of P, then row y of P = mean(row y + 1 of T, row y
// of P) for rows 0 .. h - 2; the last row keeps its value.
template <class T>
[[nodiscard]] int lastRowMean(Out<T> p, Out<T> t, Roi r) {
  copy<T>(p, t, r);
  return lastMean<T>(In<T>{offset(t.p, t.step, 0, 1), t.step}, p, p, {r.width, r.height - 1});
}
template <class T>
void rowMean(Out<T> p, Out<T> t, Roi r) {
  copy<T>(p, t, r);
  mean<T>(In<T>{offset(t.p, t.step, 0, 1), t.step}, p, p, {r.width, r.height - 1});
}

// ---- whole-image copies and filters ----------------------------------------------

inline void copyWhole(const Image<uint8_t>& src, Image<uint8_t>& dst) { sameEitherWay(copyImage_8u(&src, &dst)); }
inline void copyWhole(const Image<int16_t>& src, Image<int16_t>& dst) { sameEitherWay(copyImage_16s(&src, &dst)); }

// median(P): P into the scratch (re-allocated to P's size if need be), then
// the 3x3 cross median of the scratch into P over the map less its ring.
template <class T>
void median(Image<T>& p, Image<T>& scratch, Roi map) {
  copyWhole(p, scratch);
  vpp::medianCross3x3<T>(at(scratch, 1, 1).p, scratch.step, out(p, 1, 1).p, p.step, {map.width - 2, map.height - 2});
}

// box5(P): P into the scratch, then the 5x5 box average of the scratch into
// P over P's own size less its two-sample ring.
template <class T>
void box5(Image<T>& p, Image<T>& scratch) {
  copyWhole(p, scratch);
  vpp::boxAverage<T, 5>(at(scratch, 2, 2).p, scratch.step, out(p, 2, 2).p, p.step, {p.width - 4, p.height - 4});
}

// The K x K box of src written into dst from (2, 2) over dst's own size less
// its two-sample ring (the field maps).
template <class T, int K>
void boxInto(const Image<T>& src, Image<T>& dst) {
  vpp::boxAverage<T, K>(at(src, 2, 2).p, src.step, out(dst, 2, 2).p, dst.step, {dst.width - 4, dst.height - 4});
}

// gauss(P): the 9-tap Gaussian of sigma in both directions when `applies`.
inline void gauss(Image<uint8_t>& p, float sigma, bool applies, Image<uint8_t>& scratch) {
  if (applies) sameEitherWay(gauss9_8u_tmp(p, sigma, sigma, scratch));
}
// The sigma tests: widened to double against 0.8 (a float 0.8 is above it),
// or in single precision (where it is not).
[[nodiscard]] inline bool gaussApplies(float sigma) { return static_cast<double>(sigma) > 0.8; }
[[nodiscard]] [[nodiscard]] inline bool gaussAppliesSingle(float sigma) { return sigma > 0.8f; }

// Each plane of the candidate = mean of plane k of A at a and of B at b.
// The last step of the planar maps: the status is the last plane's.
[[nodiscard]] inline int meanPlanes(const PlanarImage<uint8_t>& a, int ax, int ay, const PlanarImage<uint8_t>& b,
                                    int bx, int by, PlanarImage<uint8_t>& candidate, Roi r) {
  int st = vpp::kOk;
  for (int k = 0; k < 3; ++k) st = lastMean<uint8_t>(at(a, ax, ay, k), at(b, bx, by, k), out(candidate, k), r);
  return st;
}

// The chroma term, once each chroma plane's difference is in t1 and t2:
// t1 = mean(t2, t1), weighted by chromaWeight unless 64, added to the cost
// without halving.
inline void addChroma(Out<uint8_t> t1, Out<uint8_t> t2, uint8_t chromaWeight, Out<uint8_t> cost, Roi r) {
  mean<uint8_t>(t2, t1, t1, r);
  if (chromaWeight != 64) weigh<uint8_t>(t1, chromaWeight, r);
  sum<uint8_t>(t1, cost, cost, r);
}
// The chroma term is computed only above this weight.
[[nodiscard]] inline bool chromaApplies(uint8_t chromaWeight) { return chromaWeight > 8; }

// d = mean(|r - a|, |r - b|) (sf 1), or their saturated sum (sf 0), the
// second difference through tmp.
template <class T>
void refPair(In<T> r, In<T> a, In<T> b, Out<T> d, Out<T> tmp, Roi map, int sf) {
  absDiff<T>(r, a, d, map);
  absDiff<T>(r, b, tmp, map);
  vpp::add<T>(tmp.p, tmp.step, d.p, d.step, d.p, d.step, map, sf);
}

// The luma cost of a pair a, b against the reference r, before any weight:
// cost = mean(mean(|r - a|, |r - b|), |a - b|), the reference differences
// through scratch2, the pair difference through scratch1. Shared by the pair
// and planar pair maps.
template <class T>
void pairLuma(In<T> r, In<T> a, In<T> b, Image<T>& cost, Image<T>& scratch1, Image<T>& scratch2, Roi map) {
  refPair<T>(r, a, b, out(cost), out(scratch2), map, 1);
  absDiff<T>(a, b, out(scratch1), map);
  mean<T>(out(scratch1), out(cost), out(cost), map);
}

}  // namespace costmaps
