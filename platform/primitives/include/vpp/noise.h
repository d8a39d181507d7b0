// Seeded Gaussian noise added in place: C1 (every sample) and AC4 (samples
// 0..2 of every 4-sample pixel; sample 3 untouched).
//
// The generator is fixed by the seed alone: a 64-bit xorshift* stream started
// from splitmix64(seed), turned into normal deviates by the ziggurat method
// (exact, not an approximation of the normal curve), in double precision.
// The deviates are drawn in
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

// The layers of the ziggurat the normal deviates are drawn from (128
// layers, Doornik's construction), computed once.
struct ZigguratTables {
  static constexpr int kLayers = 128;
  static constexpr double kTail = 3.442619855899;  // start of the tail layer
  double x[kLayers + 1];  // right edge of each layer
  double ratio[kLayers];  // x[i + 1] / x[i]: the part of layer i inside the curve
};
const ZigguratTables& zigguratTables();

// The normal deviates of one seed, in order: a 64-bit xorshift* stream
// started from splitmix64(seed); each deviate takes one 64-bit draw (the layer
// from its low 7 bits, the position from its top 53) and, rarely, more for a
// wedge or the tail.
class GaussStream {
 public:
  explicit GaussStream(uint32_t seed) : zig_(zigguratTables()) {
    uint64_t z = static_cast<uint64_t>(seed) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    state_ = (z ^ (z >> 31)) | 1;  // never 0: xorshift would stay there
  }

  double next() {
    for (;;) {
      const uint64_t r = draw();
      const int i = static_cast<int>(r & 0x7F);
      const double u = 2.0 * (static_cast<double>(r >> 11) * 0x1.0p-53) - 1.0;
      if (std::fabs(u) < zig_.ratio[i]) return u * zig_.x[i];
      if (i == 0) return tail(u < 0);
      const double x = u * zig_.x[i];
      const double f0 = std::exp(-0.5 * (zig_.x[i] * zig_.x[i] - x * x));
      const double f1 = std::exp(-0.5 * (zig_.x[i + 1] * zig_.x[i + 1] - x * x));
      if (f1 + open01() * (f0 - f1) < 1.0) return x;
    }
  }

 private:
  uint64_t draw() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }
  // Uniform in (0, 1): never 0, for the logarithms of the tail.
  double open01() { return (static_cast<double>(draw() >> 11) + 0.5) * 0x1.0p-53; }

  double tail(bool negative) {
    double x, y;
    do {
      x = std::log(open01()) / ZigguratTables::kTail;
      y = std::log(open01());
    } while (-2.0 * y < x * x);
    return negative ? x - ZigguratTables::kTail : ZigguratTables::kTail - x;
  }

  const ZigguratTables& zig_;
  uint64_t state_;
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
