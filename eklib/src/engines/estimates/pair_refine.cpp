// The pair loop is defined as whole-window image steps per pair (cost, median
// of the cost, weight look-up, accumulation). Apart from the median, each step
// defines a pixel from the same pixel of its inputs, so a pair takes two fused
// row passes (cost; weights and accumulation) with the median between them,
// or one pass when no median is asked for. The float sums and products keep
// the order of the step-by-step definition.
#include "engines/estimates/pair_refine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "image/core/planes.h"
#include "image/smoothing/wzgauss11.h"
#include "vpp/convert.h"

namespace {

constexpr int32_t kDx00[16] = {0, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
constexpr int32_t kDy00[16] = {-1, -3, -2, -1, 0, 1, 2, 3, -3, -1, 1, 3, -2, -1, 1, 2};
constexpr int32_t kDx10[15] = {1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 4, 4};
constexpr int32_t kDy10[15] = {-3, -2, -1, 0, 1, 2, 3, -3, -1, 1, 3, -1, 1, -1, 1};
constexpr int32_t kDx01[15] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3};
constexpr int32_t kDy01[15] = {0, -3, -2, -1, 0, 1, 2, 3, 4, -1, 0, 1, 2, 0, 1};
constexpr int32_t kDx11[18] = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4};
constexpr int32_t kDy11[18] = {-3, -2, -1, 0, 1, 2, 3, 4, -2, 0, 1, 3, -1, 0, 1, 2, 0, 1};

[[nodiscard]] bool validPhase(int px, int py) { return (px == 0 || px == 1) && (py == 0 || py == 1); }

// (a + b) / 2 rounded to nearest, ties to even.
[[nodiscard]] inline int half(int s) { return (s + ((s >> 1) & 1)) >> 1; }

// |d| of a difference saturated to 16 bits, itself saturated (|-32768| = 32767).
[[nodiscard]] inline int absSat16(int d) { return std::min(std::abs(std::clamp(d, -32768, 32767)), 32767); }

// The cost of a pair: how far its two luma samples lie from the estimate r,
// averaged with how far they lie from each other.
[[nodiscard]] inline int pairCost(uint8_t a, uint8_t b, uint8_t r) {
  const int c = std::min(std::abs(a - r) + std::abs(b - r), 255);
  return half(c + std::abs(a - b));
}
[[nodiscard]] inline int pairCost(int16_t a, int16_t b, int16_t r) {
  const int c = std::min(absSat16(a - r) + absSat16(b - r), 32767);
  return half(c + absSat16(a - b));
}

// Reach of a phase's pairs around the sample, per axis.
struct Reach {
  int lo, hi;
};
Reach reachOf(const int32_t* d, int count, int p) {
  Reach r{0, 0};
  for (int k = 0; k < count; ++k) {
    r.lo = std::min({r.lo, d[k], p - d[k]});
    r.hi = std::max({r.hi, d[k], p - d[k]});
  }
  return r;
}

template <class Work, class T>
[[nodiscard]] bool windowFits(const Work& w, const PlanarImage<T>& src, const PlanarImage<T>& est,
                              const PairOffsets& po, int px, int py) {
  const Reach rx = reachOf(po.dx, po.count, px), ry = reachOf(po.dy, po.count, py);
  const int64_t x0 = w.originX, y0 = w.originY, x1 = x0 + w.width - 1, y1 = y0 + w.height - 1;
  return src.p0 != nullptr && est.p0 != nullptr && x0 + rx.lo >= 0 && y0 + ry.lo >= 0 &&
         x1 + rx.hi < src.width && y1 + ry.hi < src.height && x0 >= 0 && y0 >= 0 && x1 < est.width &&
         y1 < est.height;
}

// Pair weights of a row of costs: 8-bit through the byte table, 16-bit through
// the piecewise-linear curve.
struct ByteWeights {
  const uint8_t* table;
  void row(const uint8_t* __restrict cost, float* __restrict wt, int n) const {
    for (int x = 0; x < n; ++x) wt[x] = static_cast<float>(table[cost[x]]);
  }
};
struct CurveWeights {
  WeightCurve curve;
  const float* table;  // the curve at every cost, or null
  void row(const int16_t* __restrict cost, float* __restrict wt, int n) const {
    // Costs are never negative: sums of saturated absolute differences.
    if (table != nullptr) {
      for (int x = 0; x < n; ++x) wt[x] = table[cost[x]];
    } else if (curve.sorted()) {
      for (int x = 0; x < n; ++x) wt[x] = curve.atSorted(static_cast<float>(cost[x]));
    } else {
      for (int x = 0; x < n; ++x) wt[x] = curve.at(static_cast<float>(cost[x]));
    }
  }
};
ByteWeights weightsOf(const PairRefineWork_8u& w) { return {w.weightTable}; }
CurveWeights weightsOf(PairRefineWork_16s& w) {
  // A record whose curve was never loaded weighs by the default curve of sigma 0.
  CurveWeights cw{WeightCurve(w.levels, w.levelValues != nullptr ? w.levelValues : gaussLevels), nullptr};
  const int64_t weighed = int64_t(w.width) * w.height * w.pairCount;
  if (w.costWeights.data != nullptr && weighed > w.costWeights.width) {
    cw.curve.tabulate(w.costWeights.data, w.costWeights.width);
    cw.table = w.costWeights.data;
  }
  return cw;
}

void medianOfCost(PairRefineWork_8u& w) { assuredDone(median_8u_tmp(w.pairCost, w.medianMode, w.weightByte)); }
void medianOfCost(PairRefineWork_16s& w) { assuredDone(median_16s_tmp(w.pairCost, w.medianMode, w.scratch)); }

template <class T>
[[nodiscard]] int pairInterpolate(PairRefineWork<T>& w, const PlanarImage<T>& src, PlanarImage<T>& est, int px,
                                  int py) {
  if (!validPhase(px, py)) return 0;
  const PairOffsets& po = pairOffsets[px + 2 * py];
  w.pairCount = po.count;
  w.pairDx = po.dx;
  w.pairDy = po.dy;
  const int W = w.width, H = w.height, ox = w.originX, oy = w.originY;
  if (W < 1 || H < 1) return 1;
  if (!windowFits(w, src, est, po, px, py)) return 0;

  const float cw = w.centreWeight;
  const bool filtered = w.medianMode >= 1 && w.medianMode <= 4;
  const auto weights = weightsOf(w);
  auto estRow = [&](int p, int y) { return planeOf(est, p).rowPtr(oy + y) + ox; };

  // The estimate with the centre weight.
  for (int y = 0; y < H; ++y) {
    float* ws = w.weightSum.rowPtr(y);
    std::fill(ws, ws + W, cw);
    for (int p = 0; p < 3; ++p) {
      const T* __restrict e = estRow(p, y);
      float* __restrict acc = planeOf(w.accum, p).rowPtr(y);
      for (int x = 0; x < W; ++x) acc[x] = static_cast<float>(e[x]) * cw;
    }
  }

  // Pixel a of pair k at (x + dx, y + dy), pixel b at (x + px - dx, y + py - dy).
  auto aRow = [&](int k, int p, int y) { return planeOf(src, p).rowPtr(oy + y + po.dy[k]) + ox + po.dx[k]; };
  auto bRow = [&](int k, int p, int y) {
    return planeOf(src, p).rowPtr(oy + y + py - po.dy[k]) + ox + px - po.dx[k];
  };
  auto costRow = [&](int k, int y) {
    const T* __restrict a = aRow(k, 0, y);
    const T* __restrict b = bRow(k, 0, y);
    const T* __restrict r = estRow(0, y);  // the estimate is written only at the end
    T* __restrict c = w.pairCost.rowPtr(y);
    for (int x = 0; x < W; ++x) c[x] = static_cast<T>(pairCost(a[x], b[x], r[x]));
  };
  auto accumulateRow = [&](int k, int y) {
    float* __restrict wt = w.weight.rowPtr(y);
    float* __restrict ws = w.weightSum.rowPtr(y);
    weights.row(w.pairCost.rowPtr(y), wt, W);
    for (int x = 0; x < W; ++x) ws[x] += wt[x];
    for (int p = 0; p < 3; ++p) {
      const T* __restrict a = aRow(k, p, y);
      const T* __restrict b = bRow(k, p, y);
      float* __restrict acc = planeOf(w.accum, p).rowPtr(y);
      for (int x = 0; x < W; ++x) acc[x] += wt[x] * static_cast<float>(half(a[x] + b[x]));
    }
  };

  if (filtered) {
    // The median needs each pair's whole cost image.
    for (int k = 0; k < po.count; ++k) {
      for (int y = 0; y < H; ++y) costRow(k, y);
      medianOfCost(w);
      for (int y = 0; y < H; ++y) accumulateRow(k, y);
    }
  } else {
    // Without it every pair of a row is done while the row's sums are in cache.
    for (int y = 0; y < H; ++y)
      for (int k = 0; k < po.count; ++k) {
        costRow(k, y);
        accumulateRow(k, y);
      }
  }

  // Product with the reciprocal of the weight sum, rounded and saturated. A
  // pixel without any weight keeps its estimate.
  for (int y = 0; y < H; ++y) {
    float* __restrict wt = w.weight.rowPtr(y);
    const float* __restrict ws = w.weightSum.rowPtr(y);
    T* __restrict tmp = w.pairCost.rowPtr(y);
    for (int x = 0; x < W; ++x) wt[x] = 1.0f / ws[x];
    for (int p = 0; p < 3; ++p) {
      float* __restrict acc = planeOf(w.accum, p).rowPtr(y);
      T* __restrict e = estRow(p, y);
      for (int x = 0; x < W; ++x) acc[x] *= wt[x];
      vpp::convertRow<float, T>(acc, tmp, W);
      for (int x = 0; x < W; ++x) e[x] = ws[x] != 0.0f ? tmp[x] : e[x];
    }
  }
  return 1;
}

// Writes the three planes of the reference at (rx, ry) into the phase at (x, y).
template <class T>
inline void take(PlanarImage<T>& ph, int x, int y, const PlanarImage<T>& ref, int rx, int ry) {
  for (int p = 0; p < 3; ++p) planeOf(ph, p).rowPtr(y)[x] = planeOf(ref, p).rowPtr(ry)[rx];
}

template <class T>
void clampPhase(PlanarImage<T>& ph, int px, int py, int bx, int by, const PlanarImage<T>& ref) {
  if (!validPhase(px, py) || (px == 0 && py == 0)) return;
  const int W = ph.width, H = ph.height;
  if (ph.p0 == nullptr || ref.p0 == nullptr || ref.width < W || ref.height < H) return;
  // Neighbours reach one column right (px) and one row down (py).
  const int x0 = std::max(bx, 0), x1 = std::min(W - bx - 1, W - 1 - px);
  const int y0 = std::max(by, 0), y1 = std::min(H - by - 1, H - 1 - py);
  for (int y = y0; y <= y1; ++y) {
    const T* v = planeOf(ph, 0).rowPtr(y);
    const T* r0 = planeOf(ref, 0).rowPtr(y);
    const T* r1 = planeOf(ref, 0).rowPtr(y + py);
    for (int x = x0; x <= x1; ++x) {
      const T s = v[x];
      if (px == 1 && py == 1) {
        // The four neighbours in scan order; a later one wins only when
        // strictly smaller (larger).
        const int nx[4] = {x, x + 1, x, x + 1}, ny[4] = {y, y, y + 1, y + 1};
        const T nv[4] = {r0[x], r0[x + 1], r1[x], r1[x + 1]};
        int lo = 0, hi = 0;
        for (int i = 1; i < 4; ++i) {
          if (nv[i] < nv[lo]) lo = i;
          if (nv[i] > nv[hi]) hi = i;
        }
        if (s > nv[hi])
          take(ph, x, y, ref, nx[hi], ny[hi]);
        else if (s < nv[lo])
          take(ph, x, y, ref, nx[lo], ny[lo]);
      } else {
        const T L = r0[x], R = px == 1 ? r0[x + 1] : r1[x];
        const int rx = x + px, ry = y + py;
        if (s > L && s > R) {
          if (L <= R)
            take(ph, x, y, ref, rx, ry);
          else
            take(ph, x, y, ref, x, y);
        } else if (s < L && s < R) {
          if (L > R)
            take(ph, x, y, ref, rx, ry);
          else
            take(ph, x, y, ref, x, y);
        }
      }
    }
  }
}

template <class Work>
void allocateWork(Work& w) {
  w.accum.allocate(w.width, w.height);
  w.weightSum.allocate(w.width, w.height);
  w.weight.allocate(w.width, w.height);
  if constexpr (std::is_same_v<Work, PairRefineWork_16s>) w.costF.allocate(w.width, w.height);
  w.pairCost.allocate(w.width, w.height);
  if constexpr (std::is_same_v<Work, PairRefineWork_16s>) {
    w.scratch.allocate(w.width, w.height);
    if (int64_t(w.width) * w.height > 0) w.costWeights.allocate(32768, 1);
  } else {
    w.weightByte.allocate(w.width, w.height);
  }
}

}  // namespace

const PairOffsets pairOffsets[4] = {
    {16, kDx00, kDy00},
    {15, kDx10, kDy10},
    {15, kDx01, kDy01},
    {18, kDx11, kDy11},
};

// Should an allocation throw, the images allocated so far are released as the
// members are destroyed.
PairRefineWork<uint8_t>::PairRefineWork(int width_, int height_, int originX_, int originY_)
    : originX(originX_), originY(originY_), width(width_), height(height_) {
  allocateWork(*this);
}

PairRefineWork<int16_t>::PairRefineWork(int width_, int height_, int originX_, int originY_)
    : originX(originX_), originY(originY_), width(width_), height(height_) {
  allocateWork(*this);
}

void setByteWeights(PairRefineWork_8u& w, float weight, float sigma, int medianMode) {
  for (int j = 0; j < 256; ++j) {
    const double q = double(j) / double(sigma);
    const double v = std::exp(-(q * q)) * 254.999;
    w.weightTable[j] = v == v ? static_cast<uint8_t>(static_cast<int>(v)) : 0;  // 0/0 weighs nothing
  }
  w.centreWeight = weight * 255.0f;
  w.medianMode = medianMode;
}

void PairRefineWork<int16_t>::setGaussWeights(float centreWeight_, float sigma, int medianMode_) {
  centreWeight = centreWeight_;
  levelCount = kGaussLevels;
  gaussKnots(sigma, 1e30f, levels);
  levelValues = gaussLevels;
  medianMode = medianMode_;
}

template <class T>
int pairInterpolatePhase(PairRefineWork<T>& work, const PlanarImage<T>& source, PlanarImage<T>& estimate, int px,
                         int py) {
  return pairInterpolate<T>(work, source, estimate, px, py);
}
template int pairInterpolatePhase<uint8_t>(PairRefineWork<uint8_t>&, const PlanarImage<uint8_t>&, PlanarImage<uint8_t>&, int, int);
template int pairInterpolatePhase<int16_t>(PairRefineWork<int16_t>&, const PlanarImage<int16_t>&, PlanarImage<int16_t>&, int, int);

template <class T>
void clampPhaseToNeighbours(PlanarImage<T>& phase, int px, int py, int borderX, int borderY,
                            const PlanarImage<T>& reference) {
  clampPhase(phase, px, py, borderX, borderY, reference);
}
template void clampPhaseToNeighbours<uint8_t>(PlanarImage<uint8_t>&, int, int, int, int, const PlanarImage<uint8_t>&);
template void clampPhaseToNeighbours<int16_t>(PlanarImage<int16_t>&, int, int, int, int, const PlanarImage<int16_t>&);
