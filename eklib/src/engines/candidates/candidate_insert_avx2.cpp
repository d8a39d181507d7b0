// The sorted insertion of the candidate stores in AVX2 registers.
//
// The portable rows (candidate_insert_rows.inc) take the slots one after the
// other, each over the whole row: every slot is read twice (as itself and as
// the next slot of the step below), the candidate once a slot, and the rows'
// last samples fall to a scalar loop, which at the kernels' widths (a few
// vectors a row) cost more than the vectors. Here one vector of pixels runs
// through all slots i1 .. i0 in registers: the candidate is loaded once,
// every slot is loaded and stored once, and the moved-down slot i + 1 stays in
// a register until step i has decided it. The last vector of a row is laid
// over the row's last samples and acts only on the lanes the vector before
// left (the others are stored back as they were read), so that no scalar
// tail remains and nothing outside the row is read or written. A vector in
// which the candidate beats no slot at all (most vectors of a late
// candidate) is settled by the comparisons alone. (Starting the steps at the
// lowest slot beaten anywhere in the vector, instead, was slower: the
// varying step count costs more in mispredicted branches than it saves.) The steps
// and their order at every pixel are the portable ones, so every sample, the
// mask included, is the same; rows narrower than one vector take the
// portable rows.
#include "engines/candidates/sorted_insert_rows.h"
#include "vpp/avx2_bytes.h"

namespace sorted_rows::avx2 {

namespace {

using vpp::avx2::bytes::bytesFrom;
using vpp::avx2::bytes::load;
using vpp::avx2::bytes::store;

// All ones in the lanes where the candidate's cost is strictly below the
// slot's, within `active`.
template <class T>
VP_AVX2 inline __m256i below(__m256i cand, __m256i slot, __m256i active) {
  if constexpr (std::is_same_v<T, uint8_t>)
    return _mm256_andnot_si256(_mm256_cmpeq_epi8(_mm256_max_epu8(cand, slot), cand), active);
  else
    return _mm256_and_si256(_mm256_cmpgt_epi16(slot, cand), active);
}

template <class T>
VP_AVX2 inline __m256i larger(__m256i a, __m256i b) {
  if constexpr (std::is_same_v<T, uint8_t>)
    return _mm256_max_epu8(a, b);
  else
    return _mm256_max_epi16(a, b);
}

// The byte mask (255 or 0) of `less` for the vector's pixels: 32 bytes for
// 8-bit samples, 16 (in the low half) for 16-bit ones.
template <class T>
VP_AVX2 inline __m256i maskBytes(__m256i less) {
  if constexpr (std::is_same_v<T, uint8_t>)
    return less;
  else
    return _mm256_permute4x64_epi64(_mm256_packs_epi16(less, less), 0xD8);
}

template <class T>
VP_AVX2 inline void storeMask(uint8_t* m, __m256i bytes) {
  if constexpr (std::is_same_v<T, uint8_t>)
    store(m, bytes);
  else
    _mm_storeu_si128(reinterpret_cast<__m128i*>(m), _mm256_castsi256_si128(bytes));
}
template <class T>
VP_AVX2 inline __m256i loadMask(const uint8_t* m) {
  if constexpr (std::is_same_v<T, uint8_t>)
    return load(m);
  else
    return _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m)));
}

// The rows of one insertion, one vector of pixels through every slot.
template <class T, int P, bool kWeightCost>
VP_AVX2 void insertVectors(const InsertJob<T>& job) {
  constexpr int kLanes = 32 / int(sizeof(T));
  const int n = job.width, i0 = job.i0, i1 = job.i1;
  const __m256i ones = _mm256_set1_epi8(-1);
  const T* cc;
  const T* cw = nullptr;
  const T* cv[3] = {};
  T* cost[kMaxInsertSlots];
  T* weight[kMaxInsertSlots] = {};
  T* value[kMaxInsertSlots][3] = {};
  for (int y = 0; y < job.height; ++y) {
    cc = job.candCost.rowPtr(y);
    if constexpr (kWeightCost) cw = job.candWeightCost.rowPtr(y);
    for (int p = 0; p < P; ++p) cv[p] = job.candValue[p].rowPtr(y);
    for (int i = i0; i <= i1; ++i) {
      cost[i] = job.slotCost[i].rowPtr(y);
      if constexpr (kWeightCost) weight[i] = job.slotWeightCost[i].rowPtr(y);
      for (int p = 0; p < P; ++p) value[i][p] = job.slotValue[i][p].rowPtr(y);
    }
    uint8_t* m = job.mask.rowPtr(y);
    for (int x = 0; x < n; x += kLanes) {
      // The last vector ends at the row's end; lanes before x are done.
      const int xs = x + kLanes <= n ? x : n - kLanes;
      const __m256i active = xs == x ? ones : bytesFrom((x - xs) * int(sizeof(T)));
      const __m256i candCost = load(cc + xs);
      // Most vectors of a late candidate beat no slot anywhere: then
      // nothing moves and the mask is all clear.
      // It beats a slot where it is below the largest slot cost.
      __m256i top = load(cost[i0] + xs);
      for (int i = i0 + 1; i <= i1; ++i) top = larger<T>(top, load(cost[i] + xs));
      const __m256i any = below<T>(candCost, top, active);
      if (_mm256_testz_si256(any, any)) {
        __m256i bytes = _mm256_setzero_si256();
        if (xs != x) bytes = _mm256_andnot_si256(maskBytes<T>(active), loadMask<T>(m + xs));
        storeMask<T>(m + xs, bytes);
        continue;
      }
      __m256i candWeight = ones, candValue[3] = {ones, ones, ones};
      if constexpr (kWeightCost) candWeight = load(cw + xs);
      for (int p = 0; p < P; ++p) candValue[p] = load(cv[p] + xs);
      // Slot i + 1 as step i + 1 left it, until step i has moved into it.
      __m256i nextCost = ones, nextWeight = ones, nextValue[3] = {ones, ones, ones};
      __m256i less = _mm256_setzero_si256();
      for (int i = i1; i >= i0; --i) {
        const __m256i c = load(cost[i] + xs);
        less = below<T>(candCost, c, active);
        __m256i w = ones, v[3] = {ones, ones, ones};
        if constexpr (kWeightCost) w = load(weight[i] + xs);
        for (int p = 0; p < P; ++p) v[p] = load(value[i][p] + xs);
        if (i < i1) {
          store(cost[i + 1] + xs, _mm256_blendv_epi8(nextCost, c, less));
          if constexpr (kWeightCost) store(weight[i + 1] + xs, _mm256_blendv_epi8(nextWeight, w, less));
          for (int p = 0; p < P; ++p) store(value[i + 1][p] + xs, _mm256_blendv_epi8(nextValue[p], v[p], less));
        }
        nextCost = _mm256_blendv_epi8(c, candCost, less);
        if constexpr (kWeightCost) nextWeight = _mm256_blendv_epi8(w, candWeight, less);
        for (int p = 0; p < P; ++p) nextValue[p] = _mm256_blendv_epi8(v[p], candValue[p], less);
      }
      store(cost[i0] + xs, nextCost);
      if constexpr (kWeightCost) store(weight[i0] + xs, nextWeight);
      for (int p = 0; p < P; ++p) store(value[i0][p] + xs, nextValue[p]);
      __m256i bytes = maskBytes<T>(less);
      if (xs != x) bytes = _mm256_blendv_epi8(loadMask<T>(m + xs), bytes, maskBytes<T>(active));
      storeMask<T>(m + xs, bytes);
    }
  }
}

}  // namespace

template <class T>
VP_AVX2 void insertCandidate(const InsertJob<T>& job) {
  if (job.width < 32 / int(sizeof(T)) || job.i1 < job.i0) return portable::insertCandidate<T>(job);
  if (job.planes == 3) {
    if (job.weightCost)
      insertVectors<T, 3, true>(job);
    else
      insertVectors<T, 3, false>(job);
  } else {
    if (job.weightCost)
      insertVectors<T, 1, true>(job);
    else
      insertVectors<T, 1, false>(job);
  }
}

template void insertCandidate<uint8_t>(const InsertJob<uint8_t>&);
template void insertCandidate<int16_t>(const InsertJob<int16_t>&);

}  // namespace sorted_rows::avx2
