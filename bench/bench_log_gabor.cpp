// The log-Gabor denoiser's loadAndFilter on noisy pictures, on the calling
// thread (the class has no parallel loops). Statistics from one analysis of
// the same picture; fractions 0.95, 0.6, 0.2, 0. Items are pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "filters/loggabor/log_gabor_denoiser.h"

namespace {

Image<uint8_t> noisyPicture(int w, int h) {
  Image<uint8_t> p(w, h);
  std::mt19937 rng(5);
  std::normal_distribution<double> noise(0.0, 10.0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double base = 80 + 60 * std::sin(x * 0.02) * std::cos(y * 0.03) + ((x / 90 + y / 70) % 2) * 40;
      p.rowPtr(y)[x] = uint8_t(std::clamp(std::lround(base + noise(rng)), 0L, 255L));
    }
  return p;
}

void BM_loadAndFilter(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const Image<uint8_t> pic = noisyPicture(w, h);
  LogGaborDenoiser d(8);
  (void)d.loadAndAnalyse(pic);
  const float fractions[4] = {0.95f, 0.6f, 0.2f, 0.0f};
  d.setFractions(fractions);
  for (auto _ : state) benchmark::DoNotOptimize(d.loadAndFilter(pic));
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_loadAndFilter)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

}  // namespace
