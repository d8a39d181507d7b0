// The per-pixel candidate store of the multi-frame kernels.
//
// A kernel chooses every output pixel among many candidates (spatial pairs,
// neighbouring frames at several shifts). Each candidate comes as whole images
// over the kernel's work region: a cost (how badly it fits), a value (what it
// would give) and a weight cost (the key the final blend weighs it by). The
// store keeps, per pixel, the candidates of lowest cost in ascending order and
// finally blends them with the kernel's first estimate.
//
// Slot i is the triple cost[i], value[i], weightCost[i]. A list is a range of
// slots i0..i1 whose costs never decrease at any pixel; one store may hold
// several lists side by side on disjoint ranges. Costs start at the largest
// value of T (the fill value), which no candidate can beat, so a slot that no
// candidate reached is told by its fill cost. Values start at 0 (never read
// undefined).
//
// Life of a store: constructed once per kernel call over the work region, fed
// with keepBest / keepBestClipped, optionally bounded with clampValues, blended
// with fuseCandidates (once per output image; the slots stay as they are, so a
// kernel may refill and fuse again), destroyed when the call returns. A store
// belongs to one call on one thread; nothing in it is shared.
//
// Instances: T = uint8_t or int16_t (0..32767), V = Image<T> (one plane) or
// PlanarImage<T> (Y, Cb, Cr).
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

#include "image/core/planes.h"
#include "image/core/image.h"

template <class T, class V>
class CandidateLists {
  static_assert(std::is_same_v<T, uint8_t> || std::is_same_v<T, int16_t>, "8-bit or 16-bit samples");
  static_assert(std::is_same_v<V, Image<T>> || std::is_same_v<V, PlanarImage<T>>, "one or three planes of T");

 public:
  static constexpr int kMaxSlots = 12;
  static constexpr int kValuePlanes = kPlanes<V>;
  // The cost of an empty slot: no candidate compares strictly below it.
  static constexpr T kFill = std::numeric_limits<T>::max();
  using Accum = std::conditional_t<kValuePlanes == 3, PlanarImage<float>, Image<float>>;

  bool keepConfidence;    // `confidence` is allocated and written by the fusion
  bool keepWeightCost;    // `weightCost` slots are kept and moved with the candidates
  int32_t count;          // slots in use, 1..12
  int32_t width;          // size of every image of the store
  int32_t height;
  int32_t borderX;        // where the store's region lies in the kernel's work images
  int32_t borderY;
  int32_t tableSize;      // entries of weightTable: 256
  uint32_t weightTable[256] = {};  // 8-bit fusion: weight per cost value, rebuilt per fusion
  Accum accum;            // fusion: weighted sum of the values
  Image<float> weightSum;  // fusion: sum of the weights
  Image<float> weight;     // fusion scratch
  Image<float> costF;      // fusion scratch: the candidates' weight sum (allocated in every store)
  Image<T> cost[kMaxSlots];
  V value[kMaxSlots];
  Image<T> weightCost[kMaxSlots];
  Image<T> work;           // comparison mask of keepBest (8-bit stores)
  Image<uint8_t> mask;     // comparison mask of clampValues, and of keepBest (16-bit stores)
  Image<T> confidence;     // the fusion's mean candidate weight, when kept

  // Allocates every image at width x height (accum, weightSum, weight, costF,
  // work, mask, then per slot cost, value and weightCost, then confidence),
  // fills every cost and weight cost with kFill and every value and the
  // confidence with 0. count is held to 1..12, so no slot index can leave the
  // arrays. Throws MemoryException, with everything allocated so far released.
  CandidateLists(int width, int height, int borderX, int borderY, int count, bool keepWeightCost,
                 bool keepConfidence);
  // Members go in reverse order of declaration: confidence first, accum last.
  ~CandidateLists() = default;
  CandidateLists(const CandidateLists&) = delete;
  CandidateLists& operator=(const CandidateLists&) = delete;

  // Sorted insertion of one candidate into the list of slots i0..i1 at every
  // pixel where its cost is strictly below a stored one: slots from the first
  // greater cost on move down by one, the last falls off, the candidate takes
  // the freed slot. Among equal costs the earlier candidate stays ahead.
  // candWeightCost is read only when keepWeightCost is set. Candidate images
  // cover at least width x height. i1 < i0 does nothing; the range is held to
  // the store's slots.
  void keepBest(const Image<T>& candCost, const V& candValue, const Image<T>& candWeightCost, int i0, int i1);
  // keepBest with i0 and i1 each clipped into 0..count-1 first.
  void keepBestClipped(const Image<T>& candCost, const V& candValue, const Image<T>& candWeightCost, int i0,
                       int i1);
  // Bounds the stored values of slots i0..i1 (each clipped into 0..count-1)
  // between lower and upper: a value above upper takes upper, then a value
  // below lower takes lower. Three-plane values compare by plane 0 and take all
  // three planes of the bound. Costs are not touched.
  void clampValues(const V& lower, const V& upper, int i0, int i1);
  // Every slot's cost and weight cost back to kFill, as if no candidate had
  // come; values stay. A kernel that refills the store for another output
  // calls it first.
  void resetCosts();

  // Blends the estimate with the candidates of slots i0..i1 (each clamped into
  // 0..count-1) and overwrites the estimate's region at (borderX, borderY):
  // per pixel (w0 * E + sum w_i * v_i) * (1 / (w0 + sum w_i)) in single
  // precision, with w_i falling off with the slot's weight key (less the
  // costOffset, when given) like a Gaussian of width sigma.
  //   8-bit:  w0 = 255 * centreWeight, w_i = trunc(255 exp(-(key/sigma)^2))
  //           from weightTable (entry 255 is 0); a pixel whose weights sum
  //           to 0 is written as 0.
  //   16-bit: w0 = centreWeight, w_i from a 13-knot piecewise-linear curve of
  //           exp(-(key/sigma)^2); keys below 1 (one plane) or 0 (three planes)
  //           are raised to it.
  // A slot whose cost is still kFill received no candidate and weighs 0,
  // whatever its key less the offset would give.
  // With keepConfidence the mean candidate weight (sum w_i / count, w0 not
  // included, scaled to 0..255 or 0..32767, rounded to nearest with ties to
  // even) goes into `confidence`. Slots are left unchanged. An
  // estimate whose region at (borderX, borderY), or a cost offset that does
  // not cover width x height, is refused: nothing is written. Nothing is
  // allocated.
  void fuseCandidates(float sigma, float centreWeight, V& estimate, const Image<T>* costOffset, int i0, int i1);

 private:
  // 16-bit stores: the weight curve tabulated over every key 0..32767, filled
  // by a fusion whose slots outnumber the keys.
  Image<float> keyWeights_;

  // 8-bit stores compare into `work`, 16-bit stores into `mask`.
  Image<uint8_t>& keepBestMask();
  void clipRange(int& i0, int& i1) const;
};

// The centre weight an 8-bit fusion is given so that 255 times it lies in
// [1e-6, 1e30]: a pixel whose candidates all weigh 0 keeps its estimate
// instead of 0 / 0, and no finite sum overflows. NaN counts as too small.
inline float fusionCentreWeight(float w) {
  const float scaled = w * 255.0f;
  if (scaled >= 1e-6f && scaled <= 1e30f) return w;
  return (scaled > 1e30f ? 1e30f : 1e-6f) / 255.0f;
}

using CandidateLists_8u = CandidateLists<uint8_t, Image<uint8_t>>;
using CandidateLists_16s = CandidateLists<int16_t, Image<int16_t>>;
using CandidateLists_8uP3 = CandidateLists<uint8_t, PlanarImage<uint8_t>>;
using CandidateLists_16sP3 = CandidateLists<int16_t, PlanarImage<int16_t>>;

extern template class CandidateLists<uint8_t, Image<uint8_t>>;
extern template class CandidateLists<int16_t, Image<int16_t>>;
extern template class CandidateLists<uint8_t, PlanarImage<uint8_t>>;
extern template class CandidateLists<int16_t, PlanarImage<int16_t>>;

// ---- the named members of the family

inline void keepBest_8u(CandidateLists_8u& s, const Image<uint8_t>& c, const Image<uint8_t>& v,
                        const Image<uint8_t>& wc, int i0, int i1) {
  s.keepBest(c, v, wc, i0, i1);
}
inline void keepBest_16s(CandidateLists_16s& s, const Image<int16_t>& c, const Image<int16_t>& v,
                         const Image<int16_t>& wc, int i0, int i1) {
  s.keepBest(c, v, wc, i0, i1);
}
inline void keepBest_8uP3(CandidateLists_8uP3& s, const Image<uint8_t>& c, const PlanarImage<uint8_t>& v,
                          const Image<uint8_t>& wc, int i0, int i1) {
  s.keepBest(c, v, wc, i0, i1);
}
inline void keepBest_16sP3(CandidateLists_16sP3& s, const Image<int16_t>& c, const PlanarImage<int16_t>& v,
                           const Image<int16_t>& wc, int i0, int i1) {
  s.keepBest(c, v, wc, i0, i1);
}
inline void keepBestClipped_8u(CandidateLists_8u& s, const Image<uint8_t>& c, const Image<uint8_t>& v,
                               const Image<uint8_t>& wc, int i0, int i1) {
  s.keepBestClipped(c, v, wc, i0, i1);
}
inline void keepBestClipped_16s(CandidateLists_16s& s, const Image<int16_t>& c, const Image<int16_t>& v,
                                const Image<int16_t>& wc, int i0, int i1) {
  s.keepBestClipped(c, v, wc, i0, i1);
}
inline void keepBestClipped_8uP3(CandidateLists_8uP3& s, const Image<uint8_t>& c, const PlanarImage<uint8_t>& v,
                                 const Image<uint8_t>& wc, int i0, int i1) {
  s.keepBestClipped(c, v, wc, i0, i1);
}
inline void clampValues_8u(CandidateLists_8u& s, const Image<uint8_t>& lo, const Image<uint8_t>& hi, int i0, int i1) {
  s.clampValues(lo, hi, i0, i1);
}
inline void clampValues_16s(CandidateLists_16s& s, const Image<int16_t>& lo, const Image<int16_t>& hi, int i0,
                            int i1) {
  s.clampValues(lo, hi, i0, i1);
}
inline void clampValues_8uP3(CandidateLists_8uP3& s, const PlanarImage<uint8_t>& lo, const PlanarImage<uint8_t>& hi,
                             int i0, int i1) {
  s.clampValues(lo, hi, i0, i1);
}
inline void clampValues_16sP3(CandidateLists_16sP3& s, const PlanarImage<int16_t>& lo,
                              const PlanarImage<int16_t>& hi, int i0, int i1) {
  s.clampValues(lo, hi, i0, i1);
}
inline void fuseCandidates_8u(CandidateLists_8u& s, float sigma, float centreWeight, Image<uint8_t>& estimate,
                              const Image<uint8_t>* costOffset, int i0, int i1) {
  s.fuseCandidates(sigma, centreWeight, estimate, costOffset, i0, i1);
}
inline void fuseCandidates_16s(CandidateLists_16s& s, float sigma, float centreWeight, Image<int16_t>& estimate,
                               const Image<int16_t>* costOffset, int i0, int i1) {
  s.fuseCandidates(sigma, centreWeight, estimate, costOffset, i0, i1);
}
inline void fuseCandidates_8uP3(CandidateLists_8uP3& s, float sigma, float centreWeight,
                                PlanarImage<uint8_t>& estimate, const Image<uint8_t>* costOffset, int i0, int i1) {
  s.fuseCandidates(sigma, centreWeight, estimate, costOffset, i0, i1);
}
inline void fuseCandidates_16sP3(CandidateLists_16sP3& s, float sigma, float centreWeight,
                                 PlanarImage<int16_t>& estimate, const Image<int16_t>* costOffset, int i0, int i1) {
  s.fuseCandidates(sigma, centreWeight, estimate, costOffset, i0, i1);
}
