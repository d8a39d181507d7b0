#include "support/lanczos.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace vptest {

namespace {

double sinc(double t) {
  if (t == 0) return 1.0;
  const double a = std::numbers::pi * t;
  return std::sin(a) / a;
}

// The six taps at distances -2.5 .. 2.5 from the half-pixel position,
// normalised to sum 1.
struct HalfTaps {
  double w[6];
  HalfTaps() {
    double sum = 0;
    for (int k = 0; k < 6; ++k) {
      const double t = (k - 2) - 0.5;  // source x - 2 .. x + 3 about x + 0.5
      w[k] = sinc(t) * sinc(t / 3.0);
      sum += w[k];
    }
    for (double& v : w) v /= sum;
  }
};

// One line of n samples (stride apart) enlarged into 2n values.
void enlargeLine(const double* src, int n, double* dst) {
  static const HalfTaps taps;
  for (int x = 0; x < n; ++x) {
    dst[2 * x] = src[x];
    double s = 0;
    for (int k = 0; k < 6; ++k) s += taps.w[k] * src[std::clamp(x - 2 + k, 0, n - 1)];
    dst[2 * x + 1] = s;
  }
}

}  // namespace

void lanczos3Enlarge2x(const Image<uint8_t>& src, Image<uint8_t>& dst) {
  const int w = src.width, h = src.height;
  dst.allocate(2 * w, 2 * h);
  std::vector<double> rows(size_t(2 * w) * h), line(std::max(w, h)), out(2 * std::max(w, h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) line[x] = src.at(x, y);
    enlargeLine(line.data(), w, &rows[size_t(y) * 2 * w]);
  }
  for (int x = 0; x < 2 * w; ++x) {
    for (int y = 0; y < h; ++y) line[y] = rows[size_t(y) * 2 * w + x];
    enlargeLine(line.data(), h, out.data());
    for (int y = 0; y < 2 * h; ++y) dst.at(x, y) = uint8_t(std::clamp(std::lround(out[y]), 0L, 255L));
  }
}

}  // namespace vptest
