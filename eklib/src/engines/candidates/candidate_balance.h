// How a k-best kernel splits its candidates between the spatial and the
// temporal kind: one `balance` in 0..1 (0 spatial only, 1 temporal only)
// turns into which kinds are made and the cost weight of each.
//
// Temporal candidates are made above 0.05 and spatial ones below 0.95, both
// compared in double precision on the single-precision balance (so 0.05f
// counts as above 0.05 and 0.95f as below 0.95). The cost weights are in
// 1/64 units (64 leaves a cost as it is): above 0.5 the spatial kind is
// penalised by trunc(2 b 64), at or below it the temporal kind by
// trunc(2 (1 - b) 64), both in single precision, so either reaches at most
// 127 and 0.5 gives 64 to both. A NaN balance makes neither kind.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "vpp/core.h"

// trunc(v) held in the low bits of T, as a two's-complement integer would be.
// Values no 64-bit integer holds (and NaN) give 0 instead of undefined
// behaviour.
template <class T>
T lowBits(double v) {
  if (!(v > -9.0e18 && v < 9.0e18)) return T(0);
  const auto u = static_cast<uint64_t>(static_cast<int64_t>(v));
  return static_cast<T>(static_cast<std::make_unsigned_t<T>>(u));
}

// trunc(v) held to T's range (NaN counts 0): a setting that grows with a
// threshold up to the end of the range, where keeping the low bits would
// turn a large threshold into a small or negative setting.
template <class T>
T heldTrunc(double v) {
  return vpp::saturate<T>(std::trunc(v));
}

// A cost factor or byte setting: trunc(v) held to 0..255 (NaN counts 0).
inline uint8_t byteSetting(float v) { return heldTrunc<uint8_t>(v); }

template <class T>
struct CandidateUse {
  bool spatial = false;
  bool temporal = false;
  T spatialWeight = 64;
  T temporalWeight = 64;
};

template <class T>
CandidateUse<T> candidateUse(float b) {
  CandidateUse<T> u;
  u.temporal = static_cast<double>(b) > 0.05;
  u.spatial = static_cast<double>(b) < 0.95;
  if (b > 0.5f)
    u.spatialWeight = lowBits<T>(b * 2.0f * 64.0f);
  else
    u.temporalWeight = lowBits<T>((1.0f - b) * 2.0f * 64.0f);
  return u;
}
