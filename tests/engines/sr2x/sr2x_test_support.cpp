/*
 * Builds a shared real-footage fixture once and measures PSNR over a rectangle. cityFootage takes
 * channel 0 of seven PNG frames as the truth. It derives each half-size low frame by weighting the
 * 3x3 neighbourhood of every even position, with edges clamped. psnrIn sums squared differences
 * over the rectangle and returns 99 dB when the two windows are identical.
 */
#include "sr2x_test_support.h"

#include <cmath>
#include <string>

namespace sr2xtest {

const Footage& cityFootage() {
  static const Footage footage = [] {
    Footage f;
    for (int k = 0; k < kFrames; ++k) {
      const std::string name = "city_03" + std::to_string(k) + ".png";
      vptest::pictureChannel(vptest::loadPng(vptest::dataPath(name), 1), 0, f.truth[k]);
      const Image<uint8_t>& t = f.truth[k];
      const int W = t.width, H = t.height;
      auto at = [&](int x, int y) { return int(t.at(std::clamp(x, 0, W - 1), std::clamp(y, 0, H - 1))); };
      f.low[k].allocate(W / 2, H / 2);
      for (int y = 0; y < H / 2; ++y)
        for (int x = 0; x < W / 2; ++x) {
          int s = 0;
          for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i) s += (2 - std::abs(i)) * (2 - std::abs(j)) * at(2 * x + i, 2 * y + j);
          // The weights sum to 16 (4 at the centre, 2 at the edges, 1 at the corners), so adding 8
          // rounds to nearest: for example, s = 1600 gives (1600 + 8) / 16 = 100.
          f.low[k].at(x, y) = uint8_t((s + 8) / 16);
        }
      f.lowFrames[k] = &f.low[k];
    }
    return f;
  }();
  return footage;
}

double psnrIn(const Image<uint8_t>& a, const Image<uint8_t>& b, int x0, int y0, int x1, int y1) {
  double se = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const double d = double(a.at(x, y)) - double(b.at(x, y));
      se += d * d;
    }
  const double mse = se / (double(x1 - x0) * (y1 - y0));
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace sr2xtest
