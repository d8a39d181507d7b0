// SUSAN smoothing and the classic operators on a noisy 1920x1080 plane. All
// of it runs on the calling thread. Items are pixels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "filters/susan/kxsnfilter.h"

namespace {

constexpr int kW = 1920, kH = 1080;

// Smooth gradients with a few hard steps and Gaussian noise of sigma 10.
const std::vector<uint8_t>& plane() {
  static const std::vector<uint8_t> p = [] {
    std::mt19937 rng(31);
    std::normal_distribution<double> noise(0.0, 10.0);
    std::vector<uint8_t> v(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const double base = 60 + 0.05 * x + ((x / 240 + y / 180) % 2) * 90;
        v[y * kW + x] = uint8_t(std::clamp(std::lround(base + noise(rng)), 0L, 255L));
      }
    return v;
  }();
  return p;
}

// Argument: sigma x 10. Threshold 20, two passes, median pre-filter.
void BM_susan_filter_8uC1(benchmark::State& state) {
  const float sigma = state.range(0) / 10.0f;
  const int r = radiusFromSigma(&sigma, 1);
  std::vector<uint8_t> img;
  for (auto _ : state) {
    img = plane();
    benchmark::DoNotOptimize(susan_filter_8uC1(img.data(), kW, kH, r, r, kW - 2 * r, kH - 2 * r, 20, sigma, 2, 1));
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_susan_filter_8uC1)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

// Arguments: mode, principle, small3x3 / quick.
void BM_kxsn_8u(benchmark::State& state) {
  const int mode = int(state.range(0)), principle = int(state.range(1)), flag = int(state.range(2));
  std::vector<uint8_t> img;
  for (auto _ : state) {
    img = plane();
    benchmark::DoNotOptimize(kxsn_8u(img.data(), kW, kH, mode, principle, flag, mode == 2 ? 0 : flag, 20, 1.5f, 1, 0,
                                     1850, 2650));
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_kxsn_8u)
    ->ArgNames({"mode", "principle", "fast"})
    ->Args({0, 0, 0})
    ->Args({0, 0, 1})
    ->Args({1, 0, 0})
    ->Args({1, 0, 1})
    ->Args({1, 1, 0})
    ->Args({2, 0, 0})
    ->Args({2, 0, 1})
    ->Args({2, 1, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
