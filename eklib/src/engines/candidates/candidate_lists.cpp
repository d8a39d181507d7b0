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

// One slot's rows: cost, weight cost (or none) and up to three value planes.
template <class T>
struct SlotRow {
  T* cost;
  T* weightCost;
  T* value[3];
};

// a where `on` (all ones or zero), else b.
template <class T>
inline T select(std::make_unsigned_t<T> on, T a, T b) {
  using U = std::make_unsigned_t<T>;
  return static_cast<T>((static_cast<U>(a) & on) | (static_cast<U>(b) & U(~on)));
}

// The sorted-insertion step of one slot over a row, in one loop: the mask
// m = cand < slot cost (255 or 0), then under it the slot moves to the next
// one (when kNext) and takes the candidate, cost, weight cost and every value
// plane alike. Every array comes as its own restrict parameter (the planes a
// one-plane store has not, and the next slot's arrays without kNext, are
// NULL and not touched), so that the loop vectorises.
template <class T, int P, bool kWeightCost, bool kNext>
void insertSamples(const T* __restrict cc, const T* __restrict cw, const T* __restrict v0, const T* __restrict v1,
                   const T* __restrict v2, T* __restrict c0, T* __restrict n0, T* __restrict w0, T* __restrict nw,
                   T* __restrict d0, T* __restrict d1, T* __restrict d2, T* __restrict e0, T* __restrict e1,
                   T* __restrict e2, uint8_t* __restrict m, int n) {
  using U = std::make_unsigned_t<T>;
  for (int x = 0; x < n; ++x) {
    const bool less = cc[x] < c0[x];
    m[x] = less ? 255 : 0;
    const U on = static_cast<U>(U(0) - U(less));
    const T oc = c0[x];
    if constexpr (kNext) n0[x] = select<T>(on, oc, n0[x]);
    c0[x] = select<T>(on, cc[x], oc);
    if constexpr (kWeightCost) {
      const T ow = w0[x];
      if constexpr (kNext) nw[x] = select<T>(on, ow, nw[x]);
      w0[x] = select<T>(on, cw[x], ow);
    }
    const T o0 = d0[x];
    if constexpr (kNext) e0[x] = select<T>(on, o0, e0[x]);
    d0[x] = select<T>(on, v0[x], o0);
    if constexpr (P == 3) {
      const T o1 = d1[x], o2 = d2[x];
      if constexpr (kNext) {
        e1[x] = select<T>(on, o1, e1[x]);
        e2[x] = select<T>(on, o2, e2[x]);
      }
      d1[x] = select<T>(on, v1[x], o1);
      d2[x] = select<T>(on, v2[x], o2);
    }
  }
}

template <class T, int P, bool kWeightCost, bool kNext>
void insertRow(const T* cc, const T* cw, const T* const cv[3], const SlotRow<T>& cur, const SlotRow<T>& next,
               uint8_t* m, int n) {
  insertSamples<T, P, kWeightCost, kNext>(cc, cw, cv[0], cv[1], cv[2], cur.cost, next.cost, cur.weightCost,
                                          next.weightCost, cur.value[0], cur.value[1], cur.value[2], next.value[0],
                                          next.value[1], next.value[2], m, n);
}

template <class T, int P, bool kWeightCost>
void insertRowOf(bool next, const T* cc, const T* cw, const T* const cv[3], const SlotRow<T>& cur,
                 const SlotRow<T>& nextRow, uint8_t* m, int n) {
  if (next)
    insertRow<T, P, kWeightCost, true>(cc, cw, cv, cur, nextRow, m, n);
  else
    insertRow<T, P, kWeightCost, false>(cc, cw, cv, cur, nextRow, m, n);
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
  auto slotRow = [&](int i, int y) {
    SlotRow<T> r{cost[i].rowPtr(y), keepWeightCost ? weightCost[i].rowPtr(y) : nullptr, {nullptr, nullptr, nullptr}};
    for (int p = 0; p < kValuePlanes; ++p) r.value[p] = planeOf(value[i], p).rowPtr(y);
    return r;
  };
  for (int y = 0; y < height; ++y) {
    uint8_t* mr = m.rowPtr(y);
    const T* cc = candCost.rowPtr(y);
    const T* cw = keepWeightCost ? candWeightCost.rowPtr(y) : nullptr;
    const T* cv[3] = {nullptr, nullptr, nullptr};
    for (int p = 0; p < kValuePlanes; ++p) cv[p] = planeOf(candValue, p).rowPtr(y);
    // Slot i is compared before anything of it changes (only slots above i
    // have), which makes the steps a sorted insertion at every pixel.
    for (int i = i1; i >= i0; --i) {
      const bool move = i < i1;
      const SlotRow<T> cur = slotRow(i, y);
      const SlotRow<T> next = move ? slotRow(i + 1, y) : SlotRow<T>{nullptr, nullptr, {nullptr, nullptr, nullptr}};
      if (keepWeightCost)
        insertRowOf<T, kValuePlanes, true>(move, cc, cw, cv, cur, next, mr, width);
      else
        insertRowOf<T, kValuePlanes, false>(move, cc, cw, cv, cur, next, mr, width);
    }
  }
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
