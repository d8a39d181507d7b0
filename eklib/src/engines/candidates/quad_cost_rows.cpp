#include "engines/candidates/quad_cost_rows.h"

#include "image/core/planes.h"
#include "vpp/arith.h"

namespace {

using vpp::absDiffSample;
using vpp::halveSample;
using vpp::mulCSample;

// The three planes of a row of a window.
struct Rows {
  const uint8_t* p[3];
};
Rows rowsAt(const PlanarImage<uint8_t>& img, int x, int y) {
  return {{planeOf(img, 0).rowPtr(y) + x, planeOf(img, 1).rowPtr(y) + x, planeOf(img, 2).rowPtr(y) + x}};
}

// mean(|r - a|, |r - b|), the reference differences of one sample.
inline uint8_t refPair(uint8_t r, uint8_t a, uint8_t b) { return halveSample(absDiffSample(r, b), absDiffSample(r, a)); }

// Raw cost and candidate of samples [x0, x1) of one row, every step of the
// map per sample in one loop; the switches are template arguments, so that
// no branch is left inside it.
template <bool kChroma, bool kChromaWeighed, bool kLumaWeighed>
inline void rawSamples(const Rows& r, const Rows& a, const Rows& b, uint8_t wC, uint8_t wL, uint8_t* __restrict cost,
                       uint8_t* __restrict v0, uint8_t* __restrict v1, uint8_t* __restrict v2, int x0, int x1) {
  const uint8_t *__restrict r0 = r.p[0], *__restrict r1 = r.p[1], *__restrict r2 = r.p[2];
  const uint8_t *__restrict a0 = a.p[0], *__restrict a1 = a.p[1], *__restrict a2 = a.p[2];
  const uint8_t *__restrict b0 = b.p[0], *__restrict b1 = b.p[1], *__restrict b2 = b.p[2];
  for (int x = x0; x < x1; ++x) {
    uint8_t c = halveSample(absDiffSample(a0[x], b0[x]), refPair(r0[x], a0[x], b0[x]));
    if constexpr (kChroma) {
      uint8_t t = halveSample(refPair(r2[x], a2[x], b2[x]), refPair(r1[x], a1[x], b1[x]));
      if constexpr (kChromaWeighed) t = mulCSample<uint8_t>(t, wC, 6);
      const unsigned s = unsigned(t) + c;
      c = uint8_t(s > 255u ? 255u : s);
    }
    if constexpr (kLumaWeighed) c = mulCSample<uint8_t>(c, wL, 6);
    cost[x] = c;
    v0[x] = halveSample(a0[x], b0[x]);
    v1[x] = halveSample(a1[x], b1[x]);
    v2[x] = halveSample(a2[x], b2[x]);
  }
}

// A row in blocks of one vector (the outputs are not read).
template <bool kChroma, bool kChromaWeighed, bool kLumaWeighed>
void rawRow(Rows r, Rows a, Rows b, uint8_t wC, uint8_t wL, uint8_t* cost, uint8_t* v0, uint8_t* v1, uint8_t* v2,
            int n) {
  overlappingBlocks<uint8_t>(0, n, [&](int s, int e) {
    rawSamples<kChroma, kChromaWeighed, kLumaWeighed>(r, a, b, wC, wL, cost, v0, v1, v2, s, e);
  });
}

using RawRowFn = void (*)(Rows, Rows, Rows, uint8_t, uint8_t, uint8_t*, uint8_t*, uint8_t*, uint8_t*, int);

// The row form for the map's switches: chroma term (weight above 8),
// weighed unless 64; luma weighed above 64.
RawRowFn rawRowFor(uint8_t wC, uint8_t wL) {
  const bool chroma = wC > 8, chromaWeighed = wC != 64, lumaWeighed = wL > 64;
  if (!chroma) return lumaWeighed ? &rawRow<false, false, true> : &rawRow<false, false, false>;
  if (chromaWeighed) return lumaWeighed ? &rawRow<true, true, true> : &rawRow<true, true, false>;
  return lumaWeighed ? &rawRow<true, false, true> : &rawRow<true, false, false>;
}

}  // namespace

void quadCandidateRows_8u(const PlanarImage<uint8_t>& ref, const PlanarImage<uint8_t>& frameA,
                          const PlanarImage<uint8_t>& frameB, uint8_t chromaWeight, uint8_t lumaWeight, int rx, int ry,
                          int ax, int ay, int bx, int by, Image<uint8_t>& cost, PlanarImage<uint8_t>& candidate,
                          Image<uint8_t>& median, CostRowsScratch<uint8_t>& scratch) {
  const int ww = cost.width;
  const RawRowFn row = rawRowFor(chromaWeight, lumaWeight);
  auto rawCost = [&](int y, uint8_t* c) {
    row(rowsAt(ref, rx, ry + y), rowsAt(frameA, ax, ay + y), rowsAt(frameB, bx, by + y), chromaWeight, lumaWeight, c,
        planeOf(candidate, 0).rowPtr(y), planeOf(candidate, 1).rowPtr(y), planeOf(candidate, 2).rowPtr(y), ww);
  };
  medianBoxRows(rawCost, cost, median, scratch);
}
