// Seeded Gaussian noise added in place: C1 (every sample) and AC4 (samples
// 0..2 of every 4-sample pixel; sample 3 untouched).
//
// The generator is fixed by the seed alone: a 64-bit xorshift* stream started
// from splitmix64(seed), two uniform deviates per pair of normal deviates by
// the polar method (Marsaglia), in double precision. The deviates are drawn in
// row order, pixel by pixel, channel by channel, so the same seed, region and
// image give the same result on every call and every machine. Each sample
// becomes v + stdDev * n, rounded to nearest (ties to even) and saturated to
// the sample type. A standard deviation of 0 leaves the image as it is.
//
// Status: kNullPtrErr, kSizeErr (a region below 1 x 1).
#pragma once

#include <cmath>
#include <cstdint>

#include "vpp/core.h"

namespace vpp {

// The normal deviates of one seed, in order.
class GaussStream {
 public:
  explicit GaussStream(uint32_t seed) {
    uint64_t z = static_cast<uint64_t>(seed) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    state_ = (z ^ (z >> 31)) | 1;  // never 0: xorshift would stay there
  }

  double next() {
    if (haveSpare_) {
      haveSpare_ = false;
      return spare_;
    }
    double u, v, s;
    do {
      u = 2.0 * uniform() - 1.0;
      v = 2.0 * uniform() - 1.0;
      s = u * u + v * v;
    } while (s >= 1.0 || s == 0.0);
    const double m = std::sqrt(-2.0 * std::log(s) / s);
    spare_ = v * m;
    haveSpare_ = true;
    return u * m;
  }

 private:
  // Uniform in [0, 1) with 53 random bits.
  double uniform() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<double>((state_ * 0x2545F4914F6CDD1Dull) >> 11) * 0x1.0p-53;
  }

  uint64_t state_;
  double spare_ = 0.0;
  bool haveSpare_ = false;
};

// channels 1 (C1) or 4 (AC4: the first three of four).
template <class T, int channels>
inline int addNoiseGauss(T* data, int step, Roi roi, double stdDev, uint32_t seed) {
  static_assert(channels == 1 || channels == 4, "C1 or AC4");
  if (int st = check(roi, data); st != kOk) return st;
  constexpr int used = channels == 1 ? 1 : 3;
  GaussStream g(seed);
  for (int y = 0; y < roi.height; ++y) {
    T* r = row(data, step, y);
    for (int x = 0; x < roi.width; ++x)
      for (int c = 0; c < used; ++c) {
        T& v = r[x * channels + c];
        v = saturate<T>(static_cast<double>(v) + stdDev * g.next());
      }
  }
  return kOk;
}

inline constexpr auto addNoiseGauss_8u_C1 = &addNoiseGauss<uint8_t, 1>;
inline constexpr auto addNoiseGauss_16s_C1 = &addNoiseGauss<int16_t, 1>;
inline constexpr auto addNoiseGauss_8u_AC4 = &addNoiseGauss<uint8_t, 4>;
inline constexpr auto addNoiseGauss_16s_AC4 = &addNoiseGauss<int16_t, 4>;

}  // namespace vpp
