// Helpers shared by the candidate store and fusion tests.
#pragma once

#include <cstdint>
#include <random>
#include <type_traits>

#include "engines/candidates/candidate_lists.h"

namespace cand {

// Bundles a sample type and a value image with their CandidateLists store, so typed tests can get
// the plane count and fill value from the store itself.
template <class T, class V>
struct Kind {
  using Sample = T;
  using Value = V;
  using Store = CandidateLists<T, V>;
  static constexpr int kPlanes = Store::kValuePlanes;
  static constexpr T kFill = Store::kFill;
};
using Kind8u = Kind<uint8_t, Image<uint8_t>>;
using Kind16s = Kind<int16_t, Image<int16_t>>;
using Kind8uP3 = Kind<uint8_t, PlanarImage<uint8_t>>;
using Kind16sP3 = Kind<int16_t, PlanarImage<int16_t>>;

// The Image overloads ignore the plane index, so the generic loops below can pass p to either kind
// of image.
template <class T>
T& px(Image<T>& img, int, int x, int y) { return img.at(x, y); }
template <class T>
const T& px(const Image<T>& img, int, int x, int y) { return img.at(x, y); }
// The row offset is added on a byte pointer because step counts bytes, not samples; x then indexes
// in T units within that row.
template <class T>
T& px(PlanarImage<T>& img, int p, int x, int y) {
  return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(img.plane(p)) + std::ptrdiff_t(y) * img.step)[x];
}
template <class T>
const T& px(const PlanarImage<T>& img, int p, int x, int y) {
  return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(img.plane(p)) + std::ptrdiff_t(y) * img.step)[x];
}

// One plane for the two plain Image types and three for anything else; this count bounds the plane
// loop in randomize, fillWith and sameSamples.
template <class R>
constexpr int planesOf() {
  if constexpr (std::is_same_v<R, Image<uint8_t>> || std::is_same_v<R, Image<int16_t>>)
    return 1;
  else
    return 3;
}

// Every sample of every plane drawn from [lo, hi].
template <class R>
void randomize(R& r, std::mt19937& rng, int lo, int hi) {
  std::uniform_int_distribution<int> d(lo, hi);
  for (int p = 0; p < planesOf<R>(); ++p)
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x) px(r, p, x, y) = static_cast<std::remove_reference_t<decltype(px(r, p, x, y))>>(d(rng));
}

template <class R>
void fillWith(R& r, int v) {
  for (int p = 0; p < planesOf<R>(); ++p)
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x) px(r, p, x, y) = static_cast<std::remove_reference_t<decltype(px(r, p, x, y))>>(v);
}

// Compares a w x h window read at (ax, ay) in a and at (bx, by) in b over all planes, and returns
// false at the first sample that differs.
template <class R>
bool sameSamples(const R& a, const R& b, int w, int h, int ax = 0, int ay = 0, int bx = 0, int by = 0) {
  for (int p = 0; p < planesOf<R>(); ++p)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (px(a, p, ax + x, ay + y) != px(b, p, bx + x, by + y)) return false;
  return true;
}

// A candidate: its cost, value and weight cost images.
template <class K>
struct Candidate {
  Image<typename K::Sample> cost, weightCost;
  typename K::Value value;
  Candidate(int w, int h) : cost(w, h), weightCost(w, h), value(w, h) {}
};

// Costs from a narrow range (many ties) with a share of the fill value.
template <class K>
void randomCandidate(Candidate<K>& c, std::mt19937& rng) {
  using T = typename K::Sample;
  // The largest value for the sample type: 255 for 8-bit, 32767 for int16_t.
  const int hiValue = std::is_same_v<T, uint8_t> ? 255 : 32767;
  randomize(c.cost, rng, 0, 12);
  randomize(c.weightCost, rng, 0, hiValue);
  randomize(c.value, rng, 0, hiValue);
  // About 15% of pixels get the store's kFill cost, drawn independently at each pixel after the
  // costs above.
  std::bernoulli_distribution full(0.15);
  for (int y = 0; y < c.cost.height; ++y)
    for (int x = 0; x < c.cost.width; ++x)
      if (full(rng)) c.cost.at(x, y) = K::kFill;
}

}  // namespace cand
