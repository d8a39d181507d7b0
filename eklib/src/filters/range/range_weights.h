// The weights of the range-weighted filters (range_filter.h): the visited
// window offsets with their spatial weights, the 8-bit range tables and their
// fixed-point scaling, and the float range curve.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace range_weights {

// An offset is visited when one of its spatial weights exceeds this.
inline constexpr float kVisitThreshold = 0.05f;

// ---- spatial weights ----------------------------------------------------------

// The exponent -d2 / (s s) in single precision. The centre's exponent is 0
// whatever s is: a sigma of 0 would otherwise make it 0 / 0 and drop the
// pixel's own sample, the only one such a sigma should keep.
inline float spatialExponent(int d2, float s) {
  return d2 == 0 ? 0.0f : (0.0f - static_cast<float>(d2)) / (s * s);
}

// Single-plane and luma/chroma members: expf(exponent) x fw, all in float.
inline float spatialWeight(int d2, float s, float fw) { return std::exp(spatialExponent(d2, s)) * fw; }

// Three-plane members: fw x exp(exponent) with the product in double, rounded
// to float; channel 0 takes the exponential in double, the others in float.
inline float spatialWeightP3(int channel, int d2, float s, float fw) {
  const float q = spatialExponent(d2, s);
  const double e = channel == 0 ? std::exp(static_cast<double>(q)) : static_cast<double>(std::exp(q));
  return static_cast<float>(static_cast<double>(fw) * e);
}

// The 8-bit scale of a spatial weight: the low 8 bits of trunc(128 w). From
// 2^31 up a float is a multiple of 256, so those bits are 0 (also for an
// infinite w); below, the conversion is exact.
[[nodiscard]] inline int weightScale(float w) {
  const float p = 128.0f * w;
  if (!(p < 2147483648.0f)) return 0;
  if (!(p > -2147483648.0f)) return 0;
  return static_cast<int>(p) & 255;
}

// A visited offset of frame `frame` and its spatial weights (1, 2 or 3 of
// them, as the member forms them).
struct Offset {
  int frame;
  int dx;
  int dy;
  float w[3];
};

// The offsets of frames 0..frameCount-1, rows dy = -r..r, columns dx = -r..r
// in this order, whose weight exceeds the visit threshold in at least one of
// the first nW entries that weightsOf(d2, fw, w) writes. With includeCentre 0
// the offset (0, 0) is left out of every frame whose weight is not below 1
// (a weight that is not a number included).
template <class WeightsOf>
std::vector<Offset> visitedOffsets(int frameCount, int r, const float* frameWeights, int includeCentre, int nW,
                                   WeightsOf&& weightsOf) {
  std::vector<Offset> out;
  for (int f = 0; f < frameCount; ++f) {
    const float fw = frameWeights[f];
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        if (dx == 0 && dy == 0 && includeCentre == 0 && !(fw < 1.0f)) continue;
        Offset o{f, dx, dy, {0.0f, 0.0f, 0.0f}};
        weightsOf(dx * dx + dy * dy, fw, o.w);
        bool visit = false;
        for (int c = 0; c < nW; ++c) visit = visit || o.w[c] > kVisitThreshold;
        if (visit) out.push_back(o);
      }
  }
  return out;
}

// ---- 8-bit range weights ------------------------------------------------------

// entry i = trunc(250 exp(-(i / h)^2)), all in double. A width at or below 0
// or not a number takes the limit of a vanishing width: 250, then zeros.
inline void rangeTable_8u(float h, uint8_t table[256]) {
  const bool vanishing = !(h > 0.0f);
  for (int i = 0; i < 256; ++i) {
    if (vanishing) {
      table[i] = i == 0 ? 250 : 0;
      continue;
    }
    const double q = static_cast<double>(i) / static_cast<double>(h);
    table[i] = static_cast<uint8_t>(static_cast<int>(250.0 * std::exp(-(q * q))));
  }
}

// min(255, t k / 128 rounded half to even), exactly in integers.
inline uint8_t scaledWeight(int t, int k) {
  const int p = t * k;
  const int g = (p + 63 + ((p >> 7) & 1)) >> 7;
  return static_cast<uint8_t>(g < 255 ? g : 255);
}

inline void scaleTable_8u(const uint8_t table[256], int k, uint8_t out[256]) {
  for (int i = 0; i < 256; ++i) out[i] = scaledWeight(table[i], k);
}

// One past the last non-zero entry (0 for an all-zero table).
[[nodiscard]] inline int tableSpan(const uint8_t table[256]) {
  int n = 256;
  while (n > 0 && table[n - 1] == 0) --n;
  return n;
}

[[nodiscard]] inline bool tableNonIncreasing(const uint8_t table[256]) {
  for (int i = 1; i < 256; ++i)
    if (table[i] > table[i - 1]) return false;
  return true;
}

// ---- float range weights ------------------------------------------------------

// G_h(d): exp(-(d/h)^2) through 13 knots, linear between them (in double,
// stored in float). A difference at or past the last knot takes the floor; one
// that is not a number weighs 0; a width at or below 0, or not a number, keeps
// only identical samples (G(0) = 1, else the floor).
class RangeCurve {
 public:
  static constexpr int kKnots = 13;
  static constexpr float kFloor = 1e-20f;

  explicit RangeCurve(float h) {
    static constexpr float scale[kKnots - 1] = {0.0f, 0.15f, 0.25f, 0.5f, 1.0f, 1.25f,
                                                1.5f, 1.75f, 2.0f,  2.25f, 3.0f, 5.0f};
    static constexpr float values[kKnots] = {1.0f,     0.97775f,  0.93941f,   0.7788f,     0.36788f,
                                             0.20961f, 0.1054f,   0.046771f,  0.018316f,   0.0063297f,
                                             0.00012341f, 1.3888e-11f, 1e-20f};
    vanishing_ = !(h > 0.0f);
    knot_[0] = 0.0f;  // not 0 x h, which an infinite width would make NaN
    for (int k = 1; k < kKnots - 1; ++k) knot_[k] = scale[k] * h;
    knot_[kKnots - 1] = 1e20f;
    for (int k = 0; k < kKnots; ++k) value_[k] = values[k];
    for (int k = 0; k < kKnots - 1; ++k) {
      const double len = static_cast<double>(knot_[k + 1]) - static_cast<double>(knot_[k]);
      slope_[k] = len > 0.0 ? (static_cast<double>(value_[k + 1]) - static_cast<double>(value_[k])) / len : 0.0;
    }
    sorted_ = true;
    for (int k = 1; k < kKnots; ++k) sorted_ = sorted_ && knot_[k - 1] <= knot_[k];
  }

  float operator()(float d) const {
    if (vanishing_) return d == 0.0f ? 1.0f : (d > 0.0f ? kFloor : 0.0f);
    if (sorted_) {
      // With the knots in order, the first interval holding d is the one
      // after the last knot at or below it: a count of comparisons.
      if (!(d >= 0.0f && d < knot_[kKnots - 1])) return d == d ? kFloor : 0.0f;
      int k = 0;
      for (int j = 1; j < kKnots - 1; ++j) k += d >= knot_[j];
      return interpolate(k, d);
    }
    for (int k = 0; k < kKnots - 1; ++k)
      if (knot_[k] <= d && d < knot_[k + 1]) return interpolate(k, d);
    return d == d ? kFloor : 0.0f;
  }

  float knot(int k) const { return knot_[k]; }
  // For vector evaluation: knots in order and a width above 0, so that
  // the count of knots at or below d selects the interval.
  bool ordered() const { return sorted_ && !vanishing_; }
  const float* knots() const { return knot_; }
  const float* values() const { return value_; }
  const double* slopes() const { return slope_; }

 private:
  float interpolate(int k, float d) const {
    return static_cast<float>(static_cast<double>(value_[k]) +
                              (static_cast<double>(d) - static_cast<double>(knot_[k])) * slope_[k]);
  }

  float knot_[kKnots];
  float value_[kKnots];
  double slope_[kKnots - 1];
  bool vanishing_;
  bool sorted_;
};

}  // namespace range_weights
