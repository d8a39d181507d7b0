#include "engines/candidates/quad_cost_rows.h"

#include "image/core/planes.h"
#include "vpp/arith.h"

namespace {

using vpp::absDiffSample;
using vpp::halveSample;

// Sample row y of plane k of a planar window at (x, y0).
const uint8_t* windowRow(const PlanarImage<uint8_t>& img, int k, int x, int y) {
  return planeOf(img, k).rowPtr(y) + x;
}

// d = mean(|r - a|, |r - b|) (the reference differences of one plane).
void refPairRow(const uint8_t* __restrict r, const uint8_t* __restrict a, const uint8_t* __restrict b,
                uint8_t* __restrict d, int n) {
  for (int x = 0; x < n; ++x) d[x] = halveSample(absDiffSample(r[x], b[x]), absDiffSample(r[x], a[x]));
}

// cost = mean(|a - b|, d), d the reference differences.
void pairRow(const uint8_t* __restrict a, const uint8_t* __restrict b, uint8_t* __restrict cost, int n) {
  for (int x = 0; x < n; ++x) cost[x] = halveSample(absDiffSample(a[x], b[x]), cost[x]);
}

void meanRow(const uint8_t* __restrict a, const uint8_t* __restrict b, uint8_t* __restrict d, int n) {
  for (int x = 0; x < n; ++x) d[x] = halveSample(a[x], b[x]);
}

// d = mean(a, d).
void meanIntoRow(const uint8_t* __restrict a, uint8_t* __restrict d, int n) {
  for (int x = 0; x < n; ++x) d[x] = halveSample(a[x], d[x]);
}

void addSaturatedRow(const uint8_t* __restrict t, uint8_t* __restrict cost, int n) {
  for (int x = 0; x < n; ++x) {
    const int s = int(t[x]) + cost[x];
    cost[x] = uint8_t(s > 255 ? 255 : s);
  }
}

}  // namespace

void quadCandidateRows_8u(const PlanarImage<uint8_t>& ref, const PlanarImage<uint8_t>& frameA,
                          const PlanarImage<uint8_t>& frameB, uint8_t chromaWeight, uint8_t lumaWeight, int rx, int ry,
                          int ax, int ay, int bx, int by, Image<uint8_t>& cost, PlanarImage<uint8_t>& candidate,
                          Image<uint8_t>& median, CostRowsScratch<uint8_t>& scratch) {
  const int ww = cost.width;
  const bool chroma = chromaWeight > 8;
  // Raw cost and candidate of row y; the candidate's chroma rows hold the
  // chroma differences until the candidate is written, as in the map.
  auto rawRow = [&](int y, uint8_t* c) {
    const uint8_t* a0 = windowRow(frameA, 0, ax, ay + y);
    const uint8_t* b0 = windowRow(frameB, 0, bx, by + y);
    refPairRow(windowRow(ref, 0, rx, ry + y), a0, b0, c, ww);
    pairRow(a0, b0, c, ww);
    uint8_t* v[3] = {planeOf(candidate, 0).rowPtr(y), planeOf(candidate, 1).rowPtr(y), planeOf(candidate, 2).rowPtr(y)};
    if (chroma) {
      for (int k = 1; k <= 2; ++k)
        refPairRow(windowRow(ref, k, rx, ry + y), windowRow(frameA, k, ax, ay + y), windowRow(frameB, k, bx, by + y),
                   v[k], ww);
      meanIntoRow(v[2], v[1], ww);
      if (chromaWeight != 64) vpp::mulCRow(v[1], chromaWeight, v[1], ww, 6);
      addSaturatedRow(v[1], c, ww);
    }
    if (lumaWeight > 64) vpp::mulCRow(c, lumaWeight, c, ww, 6);
    for (int k = 0; k < 3; ++k)
      meanRow(windowRow(frameA, k, ax, ay + y), windowRow(frameB, k, bx, by + y), v[k], ww);
  };
  medianBoxRows(rawRow, cost, median, scratch);
}
