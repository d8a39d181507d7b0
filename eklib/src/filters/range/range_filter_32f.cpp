// The float range-weighted filters (range_filter.h).
//
// Row by row as the 8-bit members (range_filter_8u.cpp): each pixel's sums
// are formed in the order frame, dy, dx, and current is written after the
// last row.
#include <algorithm>
#include <cmath>
#include <vector>

#include "filters/range/range_members.h"
#include "filters/range/range_filter.h"
#include "filters/range/range_rows_32f.h"
#include "filters/range/range_weights.h"
#include "image/core/planes.h"
#include "image/smoothing/wzgauss11.h"

namespace {

using namespace range_weights;

using range_members::Member;
using range_members::kPlanes;
using range_members::kSums;
using range_members::kWidths;

// Weight sums start at these values each row. For C1 and P3, a pixel where no weight arrived
// divides by the start value instead of by zero. YC starts at 0 and tests for 0 when it writes the
// row.
template <Member M>
constexpr float kSumStart = M == Member::kC1 ? 1e-20f : (M == Member::kP3 ? 1e-11f : 0.0f);
// Accumulators start at 0, except in C1, where the accumulator starts at the same value as the
// weight sum.
template <Member M>
constexpr float kAccStart = M == Member::kC1 ? 1e-20f : 0.0f;

// A pixel of the despeckle mask takes the filtered value above this sum.
constexpr float kDespeckleSum = 1e-10f;

// begin checks the arguments and lists the offsets. Each row sums weights and weighted samples
// into one row of acc, and the row's means go into result. Only after the last row is current
// overwritten, with every mean or, without the centre, only the means whose weight sum passed
// kDespeckleSum.
template <Member M, class R>
[[nodiscard]] int rangeFilter32f(R* frames[], int frameCount, R* current, const int* roi, const float* rangeWidth,
                                 const float* spatialSigma, const float* frameWeights, int includeCentre) {
  constexpr int nPlanes = kPlanes<M>;
  constexpr int nSums = kSums<M>;
  const range_members::Call call = range_members::begin<M>(frames, frameCount, current, roi, rangeWidth, spatialSigma,
                                                            frameWeights, includeCentre);
  // Rejected arguments return 0 and an empty rectangle returns 1, both before current is touched.
  if (call.outcome != range_members::Call::kRun) return call.outcome == range_members::Call::kEmpty ? 1 : 0;
  const int x0 = call.x0, y0 = call.y0, w = call.w, h = call.h;
  const std::vector<Offset>& offsets = call.offsets;

  // Curve slots past the member's width count get width 0. The runs below read only G[0] for C1,
  // and only G[0] and G[1] for YC.
  const RangeCurve G[3] = {RangeCurve(rangeWidth[0]), RangeCurve(kWidths<M> > 1 ? rangeWidth[1] : 0.0f),
                           RangeCurve(kWidths<M> > 2 ? rangeWidth[2] : 0.0f)};
  // The chroma weight's luma term follows the wider of the two windows.
  const RangeCurve& chromaLuma = M == Member::kYC && spatialSigma[0] > spatialSigma[1] ? G[0] : G[1];

  // One row serves every image row: first the nSums weight sums, then one accumulator per plane.
  Image<float> acc(w, nSums + nPlanes);
  Image<float> result[nPlanes];
  for (auto& img : result) img.allocate(w, h);

  // Despeckle: whether each pixel takes its filtered value, by weight sum.
  std::vector<uint8_t> take(includeCentre == 0 ? static_cast<size_t>(w) * h * nSums : 0);

  using range_rows::Row32;
  const range_rows::RowFn32 lumaRow = range_rows::rangeRow32(range_rows::kLuma);
  const range_rows::RowFn32 jointRow = range_rows::rangeRow32(range_rows::kJoint);
  const range_rows::RowFn32 chromaRow = range_rows::rangeRow32(range_rows::kChroma);
  for (int y = 0; y < h; ++y) {
    float* Wr[2] = {acc.rowPtr(0), acc.rowPtr(nSums - 1)};
    float* Ar[3];
    const float* cr[3];
    for (int p = 0; p < 3; ++p) {
      // Planes a member lacks alias plane 0, so all three row pointers are valid; the luma row
      // reads only plane 0.
      const int q = p < nPlanes ? p : 0;
      Ar[p] = acc.rowPtr(nSums + q);
      cr[p] = planeOf(*current, q).rowPtr(y0 + y) + x0;
    }
    for (int s = 0; s < nSums; ++s) std::fill(Wr[s], Wr[s] + w, kSumStart<M>);
    for (int p = 0; p < nPlanes; ++p) std::fill(Ar[p], Ar[p] + w, kAccStart<M>);

    Row32 a{};
    a.n = w;
    for (int p = 0; p < 3; ++p) {
      a.c[p] = cr[p];
      a.A[p] = Ar[p];
    }
    // Offsets come in the order frame, dy, dx, which fixes each pixel's order of float summation.
    for (const Offset& o : offsets) {
      const R& fr = *frames[o.frame];
      for (int p = 0; p < 3; ++p) a.f[p] = planeOf(fr, p < nPlanes ? p : 0).rowPtr(y0 + y + o.dy) + x0 + o.dx;
      auto run = [&](range_rows::RowFn32 fn, const RangeCurve* g0, const RangeCurve* g1, const RangeCurve* g2,
                     float w0, float w1, float w2, int sum) {
        a.G[0] = g0, a.G[1] = g1, a.G[2] = g2;
        a.w[0] = w0, a.w[1] = w1, a.w[2] = w2;
        a.W = Wr[sum];
        fn(a);
      };
      if constexpr (M == Member::kC1) {
        run(lumaRow, &G[0], &G[0], &G[0], o.w[0], o.w[0], o.w[0], 0);
      } else if constexpr (M == Member::kP3) {
        run(jointRow, &G[0], &G[1], &G[2], o.w[0], o.w[1], o.w[2], 0);
      } else {
        // YC visits luma and chroma separately, each only where its own spatial weight exceeds
        // kVisitThreshold. The chroma step weighs all three planes, using chromaLuma for luma, and
        // adds into sum 1.
        if (o.w[0] > kVisitThreshold) run(lumaRow, &G[0], &G[0], &G[0], o.w[0], o.w[0], o.w[0], 0);
        if (o.w[1] > kVisitThreshold) run(chromaRow, &chromaLuma, &G[1], &G[1], o.w[1], o.w[1], o.w[1], 1);
      }
    }

    float* out[3];
    for (int p = 0; p < 3; ++p) out[p] = result[p < nPlanes ? p : 0].rowPtr(y);
    // take holds nSums flags per pixel, interleaved, so row y starts at y * w * nSums. For YC,
    // pixel x has its luma flag at 2x and its chroma flag at 2x + 1.
    uint8_t* t0 = take.empty() ? nullptr : take.data() + static_cast<size_t>(y) * w * nSums;
    for (int x = 0; x < w; ++x) {
      const float* W0 = Wr[0];
      const float* W1 = Wr[1];
      if constexpr (M == Member::kC1) {
        out[0][x] = Ar[0][x] / W0[x];
        if (t0) t0[x] = W0[x] > kDespeckleSum;
      } else if constexpr (M == Member::kP3) {
        const float rcp = 1.0f / W0[x];
        for (int p = 0; p < 3; ++p) out[p][x] = rcp * Ar[p][x];
        if (t0) t0[x] = W0[x] > kDespeckleSum;
      } else {
        // A sum of 0 means no visited offset gave weight: the pixel keeps
        // current's value rather than becoming 0 / 0.
        out[0][x] = W0[x] != 0.0f ? Ar[0][x] / W0[x] : cr[0][x];
        // The reciprocal is infinite when W1 is 0, but the next line then keeps current's value
        // and does not use it.
        const float rcp = 1.0f / W1[x];
        for (int p = 1; p < 3; ++p) out[p][x] = W1[x] != 0.0f ? rcp * Ar[p][x] : cr[p][x];
        if (t0) {
          t0[2 * x] = W0[x] > kDespeckleSum;
          t0[2 * x + 1] = W1[x] > kDespeckleSum;
        }
      }
    }
  }

  // Without the centre, current goes through the median first. The loop below writes only pixels
  // whose flag is set, so the others keep the median's value.
  if (includeCentre == 0) {
    if constexpr (M == Member::kC1) {
      assuredDone(median_32f(*current, 2));
    } else {
      const int modes[3] = {2, 2, 2};
      assuredDone(median_32fP3(*current, modes));
    }
  }
  for (int p = 0; p < nPlanes; ++p) {
    const Plane<float> c = planeOf(*current, p);
    // s picks the flag of the pixel's sum: YC's chroma planes use sum 1, and every other plane
    // uses sum 0.
    const int s = M == Member::kYC && p > 0 ? 1 : 0;
    for (int y = 0; y < h; ++y) {
      float* d = c.rowPtr(y0 + y) + x0;
      const float* res = result[p].rowPtr(y);
      if (includeCentre != 0) {
        std::copy(res, res + w, d);
        continue;
      }
      const uint8_t* t = take.data() + static_cast<size_t>(y) * w * nSums;
      for (int x = 0; x < w; ++x)
        if (t[x * nSums + s]) d[x] = res[x];
    }
  }
  return 1;
}

}  // namespace

template <>
int mfRangeFilterC1<float>(Image<float>* frames[], int frameCount, Image<float>* current, const int* roi,
                           float rangeWidth, float spatialSigma, const float* frameWeights, int includeCentre) {
  // The scalar width and sigma are passed by address as one-element arrays, since C1 reads one of
  // each.
  return rangeFilter32f<Member::kC1>(frames, frameCount, current, roi, &rangeWidth, &spatialSigma, frameWeights,
                                     includeCentre);
}

template <>
int mfRangeFilterP3<float>(PlanarImage<float>* frames[], int frameCount, PlanarImage<float>* current, const int* roi,
                           const float* rangeWidth, const float* spatialSigma, const float* frameWeights,
                           int includeCentre) {
  return rangeFilter32f<Member::kP3>(frames, frameCount, current, roi, rangeWidth, spatialSigma, frameWeights,
                                     includeCentre);
}

template <>
int mfRangeFilterYC<float>(PlanarImage<float>* frames[], int frameCount, PlanarImage<float>* current, const int* roi,
                           const float* rangeWidth, const float* spatialSigma, const float* frameWeights,
                           int includeCentre) {
  return rangeFilter32f<Member::kYC>(frames, frameCount, current, roi, rangeWidth, spatialSigma, frameWeights,
                                     includeCentre);
}
