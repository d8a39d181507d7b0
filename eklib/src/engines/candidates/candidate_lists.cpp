// Construction of the candidate store, sorted insertion and clamping.
//
// Insertion and clamping are defined as whole-image comparisons into a mask
// followed by copies under that mask. Every pixel depends only on the same
// pixel of the images involved, so the work is done row by row: all slots of
// one row while that row is in cache, the store's mask image serving as the
// row's mask (an insertion compares and moves a slot's cost, weight cost and
// value planes in one loop). The result, the mask's final content included,
// is that of the whole-image sequence.
#include "engines/candidates/candidate_lists.h"

#include <algorithm>

#include "engines/candidates/sorted_insert_rows.h"
#include "vpp/copy.h"

namespace {

using sorted_rows::InsertJob;
using sorted_rows::lessRow;
using sorted_rows::shiftInsertRow;

// Every plane of a record (one or three) filled with one value.
template <class T>
void fillRecord(Image<T>& img, T v) {
  vpp::set<T>(v, img.data, img.step, {img.width, img.height});
}
template <class T>
void fillRecord(PlanarImage<T>& img, T v) {
  for (int k = 0; k < 3; ++k) vpp::set<T>(v, img.plane(k), img.step, {img.width, img.height});
}

}  // namespace

template <class T, class V>
CandidateLists<T, V>::CandidateLists(int width_, int height_, int borderX_, int borderY_, int count_,
                                     bool keepWeightCost_, bool keepConfidence_)
    : keepConfidence(keepConfidence_),
      keepWeightCost(keepWeightCost_),
      count(std::clamp(count_, 1, kMaxSlots)),
      width(width_),
      height(height_),
      borderX(borderX_),
      borderY(borderY_),
      tableSize(256) {
  // Should an allocation throw, the members allocated so far are destroyed in
  // reverse order on the way out.
  accum.allocate(width, height);
  weightSum.allocate(width, height);
  weight.allocate(width, height);
  costF.allocate(width, height);
  work.allocate(width, height);
  mask.allocate(width, height);
  for (int i = 0; i < count; ++i) {
    cost[i].allocate(width, height);
    value[i].allocate(width, height);
    fillRecord(cost[i], kFill);
    fillRecord(value[i], T(0));
    if (keepWeightCost) {
      weightCost[i].allocate(width, height);
      fillRecord(weightCost[i], kFill);
    }
  }
  if (keepConfidence) {
    confidence.allocate(width, height);
    fillRecord(confidence, T(0));
  }
  if constexpr (std::is_same_v<T, int16_t>)
    if (static_cast<int64_t>(width) * height > 0) keyWeights_.allocate(32768, 1);
}

template <class T, class V>
Image<uint8_t>& CandidateLists<T, V>::keepBestMask() {
  if constexpr (std::is_same_v<T, uint8_t>)
    return work;
  else
    return mask;
}

template <class T, class V>
void CandidateLists<T, V>::clipRange(int& i0, int& i1) const {
  i0 = std::min(std::max(i0, 0), count - 1);
  i1 = std::min(std::max(i1, 0), count - 1);
}

template <class T, class V>
void CandidateLists<T, V>::keepBest(const Image<T>& candCost, const V& candValue, const Image<T>& candWeightCost,
                                    int i0, int i1) {
  i0 = std::max(i0, 0);
  i1 = std::min(i1, count - 1);
  if (i1 < i0 || width < 1 || height < 1) return;
  Image<uint8_t>& m = keepBestMask();
  InsertJob<T> job;
  job.width = width;
  job.height = height;
  job.i0 = i0;
  job.i1 = i1;
  job.planes = kValuePlanes;
  job.weightCost = keepWeightCost;
  job.candCost = planeOf(candCost);
  if (keepWeightCost) job.candWeightCost = planeOf(candWeightCost);
  for (int p = 0; p < kValuePlanes; ++p) job.candValue[p] = planeOf(candValue, p);
  for (int i = i0; i <= i1; ++i) {
    job.slotCost[i] = planeOf(cost[i]);
    if (keepWeightCost) job.slotWeightCost[i] = planeOf(weightCost[i]);
    for (int p = 0; p < kValuePlanes; ++p) job.slotValue[i][p] = planeOf(value[i], p);
  }
  job.mask = planeOf(m);
  sorted_rows::insertCandidate(job);
}

template <class T, class V>
void CandidateLists<T, V>::keepBestClipped(const Image<T>& candCost, const V& candValue,
                                           const Image<T>& candWeightCost, int i0, int i1) {
  clipRange(i0, i1);
  keepBest(candCost, candValue, candWeightCost, i0, i1);
}

template <class T, class V>
void CandidateLists<T, V>::resetCosts() {
  for (int i = 0; i < count; ++i) {
    fillRecord(cost[i], kFill);
    if (keepWeightCost) fillRecord(weightCost[i], kFill);
  }
}

template <class T, class V>
void CandidateLists<T, V>::clampValues(const V& lower, const V& upper, int i0, int i1) {
  clipRange(i0, i1);
  if (i1 < i0 || width < 1 || height < 1) return;
  for (int y = 0; y < height; ++y) {
    uint8_t* mr = mask.rowPtr(y);
    const T* lo = planeOf(lower, 0).rowPtr(y);
    const T* hi = planeOf(upper, 0).rowPtr(y);
    for (int i = i0; i <= i1; ++i) {
      const T* v0 = planeOf(value[i], 0).rowPtr(y);
      lessRow(hi, v0, mr, width);  // value > upper
      for (int p = 0; p < kValuePlanes; ++p)
        shiftInsertRow<T>(mr, planeOf(upper, p).rowPtr(y), planeOf(value[i], p).rowPtr(y), nullptr, width);
      lessRow(v0, lo, mr, width);  // value < lower, on the value as it is now
      for (int p = 0; p < kValuePlanes; ++p)
        shiftInsertRow<T>(mr, planeOf(lower, p).rowPtr(y), planeOf(value[i], p).rowPtr(y), nullptr, width);
    }
  }
}

template class CandidateLists<uint8_t, Image<uint8_t>>;
template class CandidateLists<int16_t, Image<int16_t>>;
template class CandidateLists<uint8_t, PlanarImage<uint8_t>>;
template class CandidateLists<int16_t, PlanarImage<int16_t>>;

#define VP_ROWS_NS sorted_rows::portable
#define VP_ROWS_FN
#include "engines/candidates/candidate_insert_rows.inc"
#undef VP_ROWS_FN
#undef VP_ROWS_NS

namespace sorted_rows {

template <class T>
void insertCandidate(const InsertJob<T>& job) {
  if (vpp::cpu::avx2())
    avx2::insertCandidate<T>(job);
  else
    portable::insertCandidate<T>(job);
}
template void insertCandidate<uint8_t>(const InsertJob<uint8_t>&);
template void insertCandidate<int16_t>(const InsertJob<int16_t>&);
template void portable::insertCandidate<uint8_t>(const InsertJob<uint8_t>&);
template void portable::insertCandidate<int16_t>(const InsertJob<int16_t>&);

}  // namespace sorted_rows
