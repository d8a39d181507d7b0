// The row steps of every sorted insertion of the candidate stores: a strict
// comparison into a mask row, and a masked move-down-and-insert. A whole-image
// "compare into a mask, copy under the mask" sequence, run one row at a time
// while the row is in cache, gives the same samples.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "image/core/planes.h"
#include "vpp/cpu.h"

namespace sorted_rows {

// m = a < b (255 or 0).
template <class T>
inline void lessRow(const T* __restrict a, const T* __restrict b, uint8_t* __restrict m, int n) {
  for (int x = 0; x < n; ++x) m[x] = a[x] < b[x] ? 255 : 0;
}

// Where m is set: `next` (when given) takes `cur`, then `cur` takes `cand`.
// The select is spelled with an all-ones lane mask so that it vectorises.
template <class T>
inline void shiftInsertRow(const uint8_t* __restrict m, const T* __restrict cand, T* __restrict cur,
                           T* __restrict next, int n) {
  using U = std::make_unsigned_t<T>;
  if (next != nullptr) {
    for (int x = 0; x < n; ++x) {
      const U on = static_cast<U>(U(0) - U(m[x] != 0));
      const U c = static_cast<U>(cur[x]);
      next[x] = static_cast<T>((c & on) | (static_cast<U>(next[x]) & U(~on)));
      cur[x] = static_cast<T>((static_cast<U>(cand[x]) & on) | (c & U(~on)));
    }
  } else {
    for (int x = 0; x < n; ++x) {
      const U on = static_cast<U>(U(0) - U(m[x] != 0));
      cur[x] = static_cast<T>((static_cast<U>(cand[x]) & on) | (static_cast<U>(cur[x]) & U(~on)));
    }
  }
}

// ---- the insertion of one candidate into a store's slots ------------------------------

inline constexpr int kMaxInsertSlots = 12;

// One candidate (cost, weight cost, value planes) and the slots i0..i1 of a
// store (cost, weight cost, value planes), all width x height; `mask` ends
// holding the comparison of slot i0 (255 where the candidate's cost is below
// it). The weight costs are read and moved only when `weightCost` is set.
template <class T>
struct InsertJob {
  int width = 0, height = 0, i0 = 0, i1 = -1, planes = 1;
  bool weightCost = false;
  Plane<const T> candCost{}, candWeightCost{}, candValue[3]{};
  Plane<T> slotCost[kMaxInsertSlots]{}, slotWeightCost[kMaxInsertSlots]{}, slotValue[kMaxInsertSlots][3]{};
  Plane<uint8_t> mask{};
};

// The insertion of job's candidate: the portable rows
// (candidate_insert_rows.inc in namespace sorted_rows::portable, the
// reference), or the AVX2 kernel that takes a vector of pixels through all
// slots in registers (sorted_rows::avx2, candidate_insert_avx2.cpp) where
// vpp::cpu::avx2() says so.
template <class T>
void insertCandidate(const InsertJob<T>& job);

namespace portable {
template <class T>
void insertCandidate(const InsertJob<T>& job);
}  // namespace portable
namespace avx2 {
template <class T>
VP_AVX2 void insertCandidate(const InsertJob<T>& job);
}  // namespace avx2

}  // namespace sorted_rows
