// The temporal field map of the one-plane deinterlacing kernels, row by row.
//
// fieldCostTemporal defines the map as a sequence of whole-image steps
// (cost_maps.h): costA = |refA - F|, costB = |refB - G|, their saturated sum,
// its 5x5 box into costA inside a two-sample ring that keeps |refA - F|,
// costA weighted; costB = |refB - G| again, averaged with the row below (the
// last row keeps its own), averaged with scratch = |F - H|, weighted; the
// candidate a copy of the value field at F. The kernels run it about a
// hundred times per tile, so here it is one pass over the rows: the sums go
// into a five-row ring from which each box row is taken as soon as the two
// rows below it exist, |refB - G| into a two-row ring, and every output row is
// written once and finished while it is in cache. Every sum, halving,
// rounding and saturation is the one of the whole-image sequence, so costA,
// costB, candidate and scratch are equal sample for sample; the map must be
// at least 5 x 5 and costA and costB exactly its size (the box of the
// whole-image step covers costA's own size).
//
// temporalRows is always inlined: fieldCostTemporal runs it as compiled here
// or as compiled for AVX2 (field_temporal_rows_avx2.cpp) where
// vpp::cpu::avx2() says so.
#pragma once

#include <cstdint>
#include <vector>

#include "vpp/arith.h"
#include "vpp/box.h"
#include "vpp/core.h"
#include "vpp/cpu.h"

namespace field_rows {

// A window: its first sample and the step of its image, in bytes.
template <class T>
struct Window {
  T* at;
  int step;
  T* row(int y) const { return vpp::row(at, step, y); }
};

template <class T>
struct TemporalJob {
  int width, height;
  T weight;
  Window<const T> refA, refB, f, g, h, value;
  Window<T> costA, costB, candidate, scratch;
};

// x * weight / 64, ties to even, saturated, in place; weight 64 leaves it.
template <class T>
VP_ROWS_INLINE void weighRow(T* __restrict row, T weight, int n) {
  if (weight == 64) return;
  for (int x = 0; x < n; ++x) row[x] = vpp::mulCSample<T>(row[x], weight, 6);
}

// ring: 5 rows, diff: 2 rows, colSum: 1 row, each of width samples.
template <class T>
VP_ROWS_INLINE void temporalRows(const TemporalJob<T>& j, T* ring, T* diff,
                                 typename vpp::detail::BoxSum<T>::Type* colSum) {
  using W = typename vpp::detail::Wide<T>::Sum;
  using S = typename vpp::detail::BoxSum<T>::Type;
  const int w = j.width, h = j.height;
  for (int y = 0; y < h; ++y) {
    const T* __restrict ra = j.refA.row(y);
    const T* __restrict rb = j.refB.row(y);
    const T* __restrict f = j.f.row(y);
    const T* __restrict g = j.g.row(y);
    const T* __restrict hh = j.h.row(y);
    T* __restrict ca = j.costA.row(y);
    T* __restrict sum = ring + (y % 5) * w;
    T* __restrict d = diff + (y & 1) * w;
    T* __restrict sc = j.scratch.row(y);
    // Loops of few arrays each, so that every one vectorises.
    for (int x = 0; x < w; ++x) ca[x] = vpp::absDiffSample(ra[x], f[x]);
    for (int x = 0; x < w; ++x) d[x] = vpp::absDiffSample(rb[x], g[x]);
    for (int x = 0; x < w; ++x) sum[x] = vpp::detail::clampTo<T, W>(W(W(ca[x]) + W(d[x])));
    for (int x = 0; x < w; ++x) sc[x] = vpp::absDiffSample(f[x], hh[x]);
    const T* __restrict v = j.value.row(y);
    T* __restrict cand = j.candidate.row(y);
    for (int x = 0; x < w; ++x) cand[x] = v[x];
    // The ring rows of costA are finished; the others when their box comes.
    if (y < 2 || y > h - 3) weighRow(ca, j.weight, w);
    if (y >= 4) {
      const int r = y - 2;
      const T* __restrict s0 = ring + ((r + 3) % 5) * w;  // r - 2
      const T* __restrict s1 = ring + ((r + 4) % 5) * w;
      const T* __restrict s2 = ring + (r % 5) * w;
      const T* __restrict s3 = ring + ((r + 1) % 5) * w;
      const T* __restrict s4 = ring + ((r + 2) % 5) * w;
      for (int x = 0; x < w; ++x) colSum[x] = S(S(s0[x]) + S(s1[x]) + S(s2[x]) + S(s3[x]) + S(s4[x]));
      T* __restrict out = j.costA.row(r);
      for (int x = 2; x < w - 2; ++x) {
        const S total = S(colSum[x - 2] + colSum[x - 1] + colSum[x] + colSum[x + 1] + colSum[x + 2]);
        out[x] = vpp::detail::boxMean<T, 25>(total);
      }
      weighRow(out, j.weight, w);
    }
    if (y >= 1) {
      const T* __restrict below = d;
      const T* __restrict above = diff + ((y - 1) & 1) * w;
      const T* __restrict s = j.scratch.row(y - 1);
      T* __restrict cb = j.costB.row(y - 1);
      for (int x = 0; x < w; ++x) cb[x] = vpp::halveSample(s[x], vpp::halveSample(below[x], above[x]));
      weighRow(cb, j.weight, w);
    }
  }
  const T* __restrict last = diff + ((h - 1) & 1) * w;
  const T* __restrict s = j.scratch.row(h - 1);
  T* __restrict cb = j.costB.row(h - 1);
  for (int x = 0; x < w; ++x) cb[x] = vpp::halveSample(s[x], last[x]);
  weighRow(cb, j.weight, w);
}

// The map with its own rings.
template <class T>
VP_ROWS_INLINE void temporalMap(const TemporalJob<T>& j) {
  std::vector<T> rows(size_t(7) * j.width);
  std::vector<typename vpp::detail::BoxSum<T>::Type> colSum(size_t(j.width));
  temporalRows(j, rows.data(), rows.data() + size_t(5) * j.width, colSum.data());
}

namespace avx2 {
template <class T>
VP_AVX2 void temporalMap(const TemporalJob<T>& j);
}  // namespace avx2

}  // namespace field_rows
