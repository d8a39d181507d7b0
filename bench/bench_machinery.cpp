// The multi-frame machinery: phase images, candidate insertion and fusion, the
// detail prefilter. Insertion and fusion run on a 256x256 work area (a tile's
// store) and on a 1920x1080 plane, with a full store of 12 slots.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_checked.h"
#include "bench_frames.h"
#include "engines/candidates/candidate_lists.h"
#include "engines/estimates/four_phase_refine.h"
#include "engines/estimates/phase_images.h"
#include "engines/estimates/prefilter.h"
#include "vpp/filter_kernel.h"

namespace {

using vpbench::kHeight;
using vpbench::kWidth;

// This value is the top of every seeded fill: 255 for uint8_t and 32767 for any other T (int16_t
// here).
template <class T>
constexpr double maxOf() {
  return std::is_same_v<T, uint8_t> ? 255.0 : 32767.0;
}

// ---- phase images (argument: the phase index px + 2 py)

template <class T>
void BM_phaseImage(benchmark::State& st) {
  // The phase index packs px in bit 0 and py in bit 1. For example, p = 2 gives px = 0 and py = 1.
  const int p = static_cast<int>(st.range(0));
  Image<T> src(kWidth, kHeight), dst(kWidth, kHeight);
  vpbench::fillSeeded(src, 0, maxOf<T>());
  for (auto _ : st) {
    // expectResult compares the returned code with 1.
    if constexpr (std::is_same_v<T, uint8_t>)
      vpbench::expectResult(st, makePhaseImage_8uC1(src, dst, p & 1, p >> 1), 1);
    else
      vpbench::expectResult(st, makePhaseImage_16sC1(src, dst, p & 1, p >> 1), 1);
    benchmark::DoNotOptimize(dst.data);
  }
  st.SetItemsProcessed(st.iterations() * vpbench::pixels());
}
// DenseRange(0, 3) runs each of the four phases.
BENCHMARK(BM_phaseImage<uint8_t>)->DenseRange(0, 3);
BENCHMARK(BM_phaseImage<int16_t>)->DenseRange(0, 3);

// The scalar definition of the filter, for the speed-up of the row form.
void BM_phaseImage_8u_scalar(benchmark::State& st) {
  Image<uint8_t> src(kWidth, kHeight), dst(kWidth, kHeight);
  vpbench::fillSeeded(src, 0, 255);
  // Only phase 0's kernel is used, so this compares against BM_phaseImage<uint8_t>/0.
  const PhaseKernel& k = phaseKernels[0];
  for (auto _ : st) {
    // The filtered region starts at (3, 3) and is 6 pixels smaller each way, staying 3 pixels
    // inside every edge to match the anchor 3, 3.
    vpp::filterKernelRef<uint8_t>(src.rowPtr(3) + 3, src.step, dst.rowPtr(3) + 3, dst.step,
                                  {kWidth - 6, kHeight - 6}, k.coefficients, k.width, k.height, 3, 3, k.divisor);
    benchmark::DoNotOptimize(dst.data);
  }
  // Items count the whole plane, even though the 3-pixel border is not filtered, so the rate is
  // comparable with the row form.
  st.SetItemsProcessed(st.iterations() * vpbench::pixels());
}
BENCHMARK(BM_phaseImage_8u_scalar);

void BM_phaseImage_8uP3(benchmark::State& st) {
  PlanarImage<uint8_t> src(kWidth, kHeight), dst(kWidth, kHeight);
  // All three planes are filled through p0 as 3 * kHeight rows of src.step bytes.
  for (int y = 0; y < 3 * kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) src.p0[y * src.step + x] = static_cast<uint8_t>((x * 7 + y * 13) & 255);
  for (auto _ : st) {
    vpbench::expectResult(st, makePhaseImage_8u(src, dst, 1, 1), 1);
    benchmark::DoNotOptimize(dst.p0);
  }
  st.SetItemsProcessed(st.iterations() * vpbench::pixels());
}
BENCHMARK(BM_phaseImage_8uP3);

// ---- candidate store (arguments: width, height)

template <class T, class V>
struct Candidates {
  // Each candidate owns one cost image, one weight-cost image and one value image.
  std::vector<std::unique_ptr<Image<T>>> cost, weightCost;
  std::vector<std::unique_ptr<V>> value;
  Candidates(int w, int h, int n) {
    for (int i = 0; i < n; ++i) {
      cost.push_back(std::make_unique<Image<T>>(w, h));
      weightCost.push_back(std::make_unique<Image<T>>(w, h));
      value.push_back(std::make_unique<V>(w, h));
      // Costs stay within a quarter of the range. The seeds 10 + i, 40 + i and 70 + i give each
      // candidate and each image its own data.
      vpbench::fillSeeded(*cost.back(), 0, maxOf<T>() / 4, 10 + i);
      vpbench::fillSeeded(*weightCost.back(), 0, maxOf<T>() / 4, 40 + i);
      fillValue(*value.back(), 70 + i);
    }
  }
  static void fillValue(Image<T>& v, unsigned seed) { vpbench::fillSeeded(v, 0, maxOf<T>(), seed); }
  // The planar overload writes a modular ramp shifted by the seed, kept below maxOf<T>().
  static void fillValue(PlanarImage<T>& v, unsigned seed) {
    for (int k = 0; k < 3; ++k)
      for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x)
          reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(v.plane(k)) + std::ptrdiff_t(y) * v.step)[x] =
              static_cast<T>((x * 31 + y * 17 + seed) % static_cast<unsigned>(maxOf<T>()));
  }
};

// Twelve slots in the store.
constexpr int kSlots = 12;

template <class T, class V>
void BM_keepBest(benchmark::State& st) {
  const int w = static_cast<int>(st.range(0)), h = static_cast<int>(st.range(1));
  CandidateLists<T, V> store(w, h, 0, 0, kSlots, true, false);
  Candidates<T, V> c(w, h, 4);
  int k = 0;
  for (auto _ : st) {
    // The four candidate sets are offered in turn, so successive calls insert different costs into
    // the same store across slots 0 to kSlots - 1.
    store.keepBest(*c.cost[k], *c.value[k], *c.weightCost[k], 0, kSlots - 1);
    // The masking by 3 cycles k through 0, 1, 2, 3, 0.
    k = (k + 1) & 3;
    benchmark::DoNotOptimize(store.cost[0].data);
  }
  st.SetItemsProcessed(st.iterations() * int64_t(w) * h);
}
BENCHMARK(BM_keepBest<uint8_t, Image<uint8_t>>)->Args({256, 256})->Args({kWidth, kHeight});
BENCHMARK(BM_keepBest<int16_t, Image<int16_t>>)->Args({256, 256})->Args({kWidth, kHeight});
BENCHMARK(BM_keepBest<uint8_t, PlanarImage<uint8_t>>)->Args({256, 256})->Args({kWidth, kHeight});

template <class T, class V>
void BM_fuse(benchmark::State& st) {
  const int w = static_cast<int>(st.range(0)), h = static_cast<int>(st.range(1));
  // Unlike the keepBest store, the last constructor flag here is true.
  CandidateLists<T, V> store(w, h, 0, 0, kSlots, true, true);
  Candidates<T, V> c(w, h, kSlots);
  // All twelve slots are filled once before timing, so every fusion runs on a full store.
  for (int i = 0; i < kSlots; ++i) store.keepBest(*c.cost[i], *c.value[i], *c.weightCost[i], 0, kSlots - 1);
  V estimate(w, h);
  Candidates<T, V>::fillValue(estimate, 3);
  // The sigma matches the sample range: 12 for 8-bit and 1500 for 16-bit.
  const float sigma = std::is_same_v<T, uint8_t> ? 12.0f : 1500.0f;
  for (auto _ : st) {
    store.fuseCandidates(sigma, 0.5f, estimate, nullptr, 0, 9999);
    benchmark::DoNotOptimize(store.accum.width);
  }
  st.SetItemsProcessed(st.iterations() * int64_t(w) * h);
}
BENCHMARK(BM_fuse<uint8_t, Image<uint8_t>>)->Args({256, 256})->Args({kWidth, kHeight});
BENCHMARK(BM_fuse<int16_t, Image<int16_t>>)->Args({256, 256})->Args({kWidth, kHeight});
BENCHMARK(BM_fuse<uint8_t, PlanarImage<uint8_t>>)->Args({256, 256})->Args({kWidth, kHeight});

// ---- detail prefilter

template <class T>
void BM_prefilter(benchmark::State& st) {
  Image<T> frame(kWidth, kHeight), orig(kWidth, kHeight);
  vpbench::fillSeeded(orig, 0, maxOf<T>());
  // The work area is created once and reused by every call.
  PrefilterWork<T> work;
  for (auto _ : st) {
    // The prefilter writes into frame, so the original is copied back with the clock paused, and
    // every call then starts from the same picture.
    st.PauseTiming();
    for (int y = 0; y < kHeight; ++y) std::copy(orig.rowPtr(y), orig.rowPtr(y) + kWidth, frame.rowPtr(y));
    st.ResumeTiming();
    if constexpr (std::is_same_v<T, uint8_t>)
      prefilterFrame_8u(work, frame, 2.0f, 0);
    else
      prefilterFrame_16s(work, frame, 2.0f, 0);
    benchmark::DoNotOptimize(frame.data);
  }
  st.SetItemsProcessed(st.iterations() * vpbench::pixels());
}
BENCHMARK(BM_prefilter<uint8_t>);
BENCHMARK(BM_prefilter<int16_t>);

// ---- four-phase refinement of a planar picture (both passes, all phases)

template <class T>
void BM_srFuse4(benchmark::State& st) {
  PlanarImage<T> src(kWidth, kHeight), p00(kWidth, kHeight), p10(kWidth, kHeight), p01(kWidth, kHeight),
      p11(kWidth, kHeight);
  // All three planes are filled through p0 as 3 * kHeight rows, stepping src.step bytes per row.
  for (int y = 0; y < 3 * kHeight; ++y) {
    T* r = reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(src.p0) + std::ptrdiff_t(y) * src.step);
    // Blocks of 7 x 5 pixels, wrapped below maxOf<T>().
    for (int x = 0; x < kWidth; ++x) r[x] = static_cast<T>(((x / 7) * 37 + (y / 5) * 11) % int(maxOf<T>()));
  }
  const bool k8 = std::is_same_v<T, uint8_t>;
  // 1280 is 10 * 128, the 8-bit sigma scaled to the 16-bit range.
  const float s = k8 ? 10.0f : 1280.0f;
  const float sigma[4] = {s, s, s, s}, weight[4] = {0.3f, 0.3f, 0.3f, 0.3f};
  for (auto _ : st) {
    if constexpr (std::is_same_v<T, uint8_t>)
      vpbench::expectResult(st, srFuse4_8u(src, p00, p10, p01, p11, sigma, weight, 1, 0), 1);
    else
      vpbench::expectResult(st, srFuse4_16s(src, p00, p10, p01, p11, sigma, weight, 1, 0), 1);
    benchmark::DoNotOptimize(p11.p0);
  }
  st.SetItemsProcessed(st.iterations() * vpbench::pixels());
}
// Both passes over all four phases take milliseconds, so results are reported in that unit.
BENCHMARK(BM_srFuse4<uint8_t>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_srFuse4<int16_t>)->Unit(benchmark::kMillisecond);

}  // namespace
