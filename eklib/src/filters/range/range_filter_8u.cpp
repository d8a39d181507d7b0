// The 8-bit range-weighted filters (range_filter.h).
//
// The work runs row by row over the rectangle: every visited offset adds its
// row into float accumulators of one row, in the order frame, dy, dx, which is
// each pixel's order of summation whatever the row order. The rows' results
// go into working images of the rectangle's size, and current is written only
// after the last row, because current may be one of the frames.
#include <array>
#include <deque>
#include <vector>

#include "filters/range/range_members.h"
#include "filters/range/range_filter.h"
#include "filters/range/range_rows.h"
#include "filters/range/range_weights.h"
#include "image/core/planes.h"
#include "vpp/convert.h"
#include "vpp/median.h"

namespace {

using namespace range_weights;
using range_rows::Row8;

using range_members::Member;
using range_members::kPlanes;
using range_members::kSums;
using range_members::kWidths;

// The range tables scaled by k, made once per (table, k) the offsets need.
// Identical range tables share their scaled tables, so that one pointer says
// "the same table" to the rows.
class ScaledTables {
 public:
  struct Entry {
    const uint8_t* table;
    int span;
    bool nonIncreasing;
  };

  ScaledTables(const uint8_t (*tables)[256], int n) : tables_(tables) {
    for (int i = 0; i < n; ++i) {
      same_[i] = i;
      for (int j = 0; j < i; ++j)
        if (std::equal(tables[i], tables[i] + 256, tables[j])) {
          same_[i] = same_[j];
          break;
        }
    }
    for (auto& s : slot_) s.fill(-1);
  }

  Entry get(int table, int k) {
    const int t = same_[table];
    int& s = slot_[t][k];
    if (s < 0) {
      s = static_cast<int>(store_.size());
      Entry& e = entries_.emplace_back();
      auto& scaled = store_.emplace_back();
      scaleTable_8u(tables_[t], k, scaled.data());
      e = {scaled.data(), tableSpan(scaled.data()), tableNonIncreasing(scaled.data())};
    }
    return entries_[s];
  }

 private:
  const uint8_t (*tables_)[256];
  int same_[3] = {0, 1, 2};
  std::array<std::array<int, 256>, 3> slot_;
  std::deque<std::array<uint8_t, 256>> store_;
  std::deque<Entry> entries_;
};

// One row step of one visited offset: the frame, the move, which row function
// with which tables, and into which weight sum it adds.
struct Job {
  int frame;
  int dx;
  int dy;
  range_rows::RowFn fn;
  ScaledTables::Entry tab[3];
  int sum;
};

template <Member M>
constexpr float kSumStart = M == Member::kC1 ? 1e-12f : (M == Member::kP3 ? 1e-11f : 1e-7f);

template <Member M>
std::vector<Job> makeJobs(const std::vector<Offset>& offsets, const float* sigma, ScaledTables& tables) {
  std::vector<Job> jobs;
  jobs.reserve(offsets.size() * kSums<M>);
  auto add = [&](const Offset& o, range_rows::Shape shape, int sum, ScaledTables::Entry t0, ScaledTables::Entry t1,
                 ScaledTables::Entry t2) {
    // A table without a non-zero entry adds +0 to every sum: the step changes
    // nothing and is left out.
    const int nCmp = shape == range_rows::kLuma ? 1 : 3;
    const ScaledTables::Entry t[3] = {t0, t1, t2};
    for (int j = 0; j < nCmp; ++j)
      if (t[j].span == 0) return;
    jobs.push_back({o.frame, o.dx, o.dy, range_rows::rangeRow(shape), {t0, t1, t2}, sum});
  };
  for (const Offset& o : offsets) {
    if constexpr (M == Member::kC1) {
      const auto t = tables.get(0, weightScale(o.w[0]));
      add(o, range_rows::kLuma, 0, t, t, t);
    } else if constexpr (M == Member::kP3) {
      const int k = weightScale(o.w[0]);
      add(o, range_rows::kJoint, 0, tables.get(0, k), tables.get(1, k), tables.get(2, k));
    } else {
      if (o.w[0] > kVisitThreshold) {
        const auto t = tables.get(0, weightScale(o.w[0]));
        add(o, range_rows::kLuma, 0, t, t, t);
      }
      if (o.w[1] > kVisitThreshold) {
        const int k = weightScale(o.w[1]);
        add(o, range_rows::kChroma, 1, tables.get(sigma[0] > sigma[1] ? 0 : 1, k), tables.get(1, k),
            tables.get(1, k));
      }
    }
  }
  return jobs;
}

template <Member M, class R>
[[nodiscard]] int rangeFilter8u(R* frames[], int frameCount, R* current, const int* roi, const float* rangeWidth,
                                const float* spatialSigma, const float* frameWeights, int includeCentre) {
  constexpr int nPlanes = kPlanes<M>;
  constexpr int nSums = kSums<M>;
  const range_members::Call call = range_members::begin<M>(frames, frameCount, current, roi, rangeWidth, spatialSigma,
                                                            frameWeights, includeCentre);
  if (call.outcome != range_members::Call::kRun) return call.outcome == range_members::Call::kEmpty ? 1 : 0;
  const int x0 = call.x0, y0 = call.y0, w = call.w, h = call.h;
  const std::vector<Offset>& offsets = call.offsets;

  uint8_t table[3][256];
  for (int c = 0; c < kWidths<M>; ++c) rangeTable_8u(rangeWidth[c], table[c]);
  ScaledTables scaled(table, kWidths<M>);
  const std::vector<Job> jobs = makeJobs<M>(offsets, spatialSigma, scaled);

  // Working images, all before current is touched.
  Image<float> acc(w, nSums + nPlanes + 1);  // rows: the sums, the accumulators, a row of means
  Image<uint8_t> result[nPlanes];
  Image<uint8_t> mask[nSums];
  Image<uint8_t> median[nPlanes];
  for (auto& img : result) img.allocate(w, h);
  for (auto& img : mask) img.allocate(w, h);
  if (includeCentre == 0)
    for (auto& img : median) img.allocate(w, h);

  for (int y = 0; y < h; ++y) {
    float* W[2] = {acc.rowPtr(0), acc.rowPtr(nSums - 1)};
    float* A[3] = {acc.rowPtr(nSums), acc.rowPtr(nSums + nPlanes - 1), acc.rowPtr(nSums + nPlanes - 1)};
    if constexpr (nPlanes == 3) A[1] = acc.rowPtr(nSums + 1);
    for (int s = 0; s < nSums; ++s) std::fill(W[s], W[s] + w, kSumStart<M>);
    for (int p = 0; p < nPlanes; ++p) std::fill(A[p], A[p] + w, 0.0f);

    Row8 a{};
    a.n = w;
    for (int p = 0; p < 3; ++p) {
      a.c[p] = planeOf(*current, p < nPlanes ? p : 0).rowPtr(y0 + y) + x0;
      a.A[p] = A[p];
    }
    for (const Job& j : jobs) {
      const R& fr = *frames[j.frame];
      for (int p = 0; p < 3; ++p) {
        a.f[p] = planeOf(fr, p < nPlanes ? p : 0).rowPtr(y0 + y + j.dy) + x0 + j.dx;
        a.table[p] = j.tab[p].table;
        a.span[p] = j.tab[p].span;
      }
      a.shared = j.tab[0].table == j.tab[1].table && j.tab[1].table == j.tab[2].table && j.tab[0].nonIncreasing;
      a.W = W[j.sum];
      j.fn(a);
    }

    // Means and masks of the row. A weight sum is its start value (below 0.5)
    // plus whole numbers, so rounding it, truncating it and comparing it with
    // 1 all tell the same pixels: those where some weight arrived.
    float* mean = acc.rowPtr(nSums + nPlanes);
    for (int p = 0; p < nPlanes; ++p) {
      const float* Wp = W[M == Member::kYC && p > 0 ? 1 : 0];
      if (M == Member::kC1 || (M == Member::kYC && p == 0)) {
        for (int x = 0; x < w; ++x) mean[x] = A[p][x] / Wp[x];
      } else {
        for (int x = 0; x < w; ++x) mean[x] = A[p][x] * (1.0f / Wp[x]);
      }
      vpp::convertRow(mean, result[p].rowPtr(y), w);
    }
    for (int s = 0; s < nSums; ++s) {
      uint8_t* m = mask[s].rowPtr(y);
      for (int x = 0; x < w; ++x) m[x] = W[s][x] >= 1.0f ? 255 : 0;
    }
  }

  // Despeckle: the 3x3 median of current (read before any write) where no
  // weight arrived.
  if (includeCentre == 0)
    for (int p = 0; p < nPlanes; ++p) {
      const Plane<uint8_t> c = planeOf(*current, p);
      (void)vpp::medianSquare_8u_C1(c.rowPtr(y0) + x0, c.step, median[p].data, median[p].step, {w, h}, 3);
    }
  for (int p = 0; p < nPlanes; ++p) {
    const Plane<uint8_t> c = planeOf(*current, p);
    const Image<uint8_t>& m = mask[M == Member::kYC && p > 0 ? 1 : 0];
    for (int y = 0; y < h; ++y) {
      uint8_t* d = c.rowPtr(y0 + y) + x0;
      const uint8_t* res = result[p].rowPtr(y);
      if (includeCentre != 0) {
        std::copy(res, res + w, d);
        continue;
      }
      const uint8_t* med = median[p].rowPtr(y);
      const uint8_t* mk = m.rowPtr(y);
      for (int x = 0; x < w; ++x) d[x] = mk[x] != 0 ? res[x] : med[x];
    }
  }
  return 1;
}

}  // namespace

template <>
int mfRangeFilterC1<uint8_t>(Image<uint8_t>* frames[], int frameCount, Image<uint8_t>* current, const int* roi,
                             float rangeWidth, float spatialSigma, const float* frameWeights, int includeCentre) {
  return rangeFilter8u<Member::kC1>(frames, frameCount, current, roi, &rangeWidth, &spatialSigma, frameWeights,
                                    includeCentre);
}

template <>
int mfRangeFilterP3<uint8_t>(PlanarImage<uint8_t>* frames[], int frameCount, PlanarImage<uint8_t>* current,
                             const int* roi, const float* rangeWidth, const float* spatialSigma,
                             const float* frameWeights, int includeCentre) {
  return rangeFilter8u<Member::kP3>(frames, frameCount, current, roi, rangeWidth, spatialSigma, frameWeights,
                                    includeCentre);
}

template <>
int mfRangeFilterYC<uint8_t>(PlanarImage<uint8_t>* frames[], int frameCount, PlanarImage<uint8_t>* current,
                             const int* roi, const float* rangeWidth, const float* spatialSigma,
                             const float* frameWeights, int includeCentre) {
  return rangeFilter8u<Member::kYC>(frames, frameCount, current, roi, rangeWidth, spatialSigma, frameWeights,
                                    includeCentre);
}
