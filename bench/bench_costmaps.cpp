// The arithmetic, box and norm primitives of the cost maps on 1920x1080
// planes, each beside its per-sample reference; one pair cost map and one
// shift search on a 256x256 work area.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_checked.h"
#include "bench_frames.h"
#include "engines/candidates/cost_maps.h"
#include "engines/estimates/shift_search.h"
#include "vpp/vpp.h"

namespace {

using vpbench::kHeight;
using vpbench::kWidth;

// Two seeded source planes and a destination of one sample type.
template <class T>
struct Planes {
  // Only a and b are filled; d is left as allocated and holds whatever the timed operation last
  // wrote.
  Image<T> a{kWidth, kHeight}, b{kWidth, kHeight}, d{kWidth, kHeight};
  Planes(double lo, double hi) {
    // The two sources get different seeds (1 and 2), and the range lo to hi is shared by both.
    vpbench::fillSeeded(a, lo, hi, 1);
    vpbench::fillSeeded(b, lo, hi, 2);
  }
};

// Runs fn(planes) per iteration and reports pixels per second.
template <class T, class Fn>
void runPlanes(benchmark::State& st, double lo, double hi, Fn fn) {
  // The planes are built and filled once, before the timed loop, so only fn is measured.
  Planes<T> p(lo, hi);
  for (auto _ : st) {
    fn(p);
    // Marking d as used and clobbering memory keeps the compiler from dropping fn's stores, which
    // nothing else reads.
    benchmark::DoNotOptimize(p.d.data);
    benchmark::ClobberMemory();
  }
  // One item is one pixel of a 1920x1080 plane per iteration, whichever planes fn reads, so kernel
  // and reference rates compare directly.
  st.SetItemsProcessed(st.iterations() * vpbench::pixels());
}

// The per-sample reference of a binary operation over the whole plane.
template <class T, class Ref>
void refPlane(Planes<T>& p, Ref ref) {
  // Each output sample depends only on a and b at the same position; rows are reached through
  // rowPtr, so samples past kWidth are never touched.
  for (int y = 0; y < kHeight; ++y) {
    const T* a = p.a.rowPtr(y);
    const T* b = p.b.rowPtr(y);
    T* d = p.d.rowPtr(y);
    for (int x = 0; x < kWidth; ++x) d[x] = ref(a[x], b[x]);
  }
}

// kInner is started at (2, 2) by the box benchmarks, leaving two samples of margin on each side:
// columns 2 to 1917 of 0 to 1919.
constexpr vpp::Roi kFull{kWidth, kHeight};
constexpr vpp::Roi kInner{kWidth - 4, kHeight - 4};

// Costs and samples are non-negative in the kernels.
template <class T>
constexpr double kHi = std::is_signed_v<T> ? 32767 : 255;

template <class T>
void BM_absDiff(benchmark::State& st) {
  runPlanes<T>(st, 0, kHi<T>, [](Planes<T>& p) {
    vpp::absDiff<T>(p.a.data, p.a.step, p.b.data, p.b.step, p.d.data, p.d.step, kFull);
  });
}
template <class T>
void BM_absDiff_ref(benchmark::State& st) {
  runPlanes<T>(st, 0, kHi<T>, [](Planes<T>& p) { refPlane(p, [](T a, T b) { return vpp::absDiffRef(a, b); }); });
}
template <class T, int sf>
void BM_add(benchmark::State& st) {
  runPlanes<T>(st, 0, kHi<T>, [](Planes<T>& p) {
    vpp::add<T>(p.a.data, p.a.step, p.b.data, p.b.step, p.d.data, p.d.step, kFull, sf);
  });
}
template <class T, int sf>
void BM_add_ref(benchmark::State& st) {
  runPlanes<T>(st, 0, kHi<T>, [](Planes<T>& p) { refPlane(p, [](T a, T b) { return vpp::addRef(a, b, sf); }); });
}
template <class T>
void BM_mulC_sf6(benchmark::State& st) {
  runPlanes<T>(st, 0, kHi<T>, [](Planes<T>& p) {
    // The constant 96 and scale factor 6 match the reference below, so both compute the same
    // products.
    vpp::mulC<T>(p.a.data, p.a.step, T(96), p.d.data, p.d.step, kFull, 6);
  });
}
template <class T>
void BM_mulC_sf6_ref(benchmark::State& st) {
  // The reference ignores b; the unnamed parameter keeps refPlane's two-argument form.
  runPlanes<T>(st, 0, kHi<T>, [](Planes<T>& p) { refPlane(p, [](T a, T) { return vpp::mulCRef(a, T(96), 6); }); });
}
template <class T, int K>
void BM_box(benchmark::State& st) {
  runPlanes<T>(st, 0, kHi<T>, [](Planes<T>& p) {
    vpp::boxAverage<T, K>(&p.a.at(2, 2), p.a.step, &p.d.at(2, 2), p.d.step, kInner);
  });
}
template <class T, int K>
void BM_box_ref(benchmark::State& st) {
  runPlanes<T>(st, 0, kHi<T>, [](Planes<T>& p) {
    vpp::boxAverageRef<T, K>(&p.a.at(2, 2), p.a.step, &p.d.at(2, 2), p.d.step, kInner);
  });
}
template <class T>
void BM_normDiffL1(benchmark::State& st) {
  runPlanes<T>(st, 0, kHi<T>, [](Planes<T>& p) {
    // No plane is written here, so the norm lands in v and DoNotOptimize keeps its computation
    // alive.
    double v = 0;
    vpp::normDiffL1<T>(p.a.data, p.a.step, p.b.data, p.b.step, kFull, &v);
    benchmark::DoNotOptimize(v);
  });
}
template <class T>
void BM_normDiffL1_ref(benchmark::State& st) {
  runPlanes<T>(st, 0, kHi<T>, [](Planes<T>& p) {
    double v = 0;
    vpp::normDiffL1Ref<T>(p.a.data, p.a.step, p.b.data, p.b.step, kFull, &v);
    benchmark::DoNotOptimize(v);
  });
}

// Each kernel is registered beside its reference with the same type, scale factor or box size, so
// neighbouring result rows pair up.
BENCHMARK(BM_absDiff<uint8_t>);
BENCHMARK(BM_absDiff_ref<uint8_t>);
BENCHMARK(BM_absDiff<int16_t>);
BENCHMARK(BM_absDiff_ref<int16_t>);
BENCHMARK(BM_add<uint8_t, 0>);
BENCHMARK(BM_add_ref<uint8_t, 0>);
BENCHMARK(BM_add<uint8_t, 1>);
BENCHMARK(BM_add_ref<uint8_t, 1>);
BENCHMARK(BM_add<int16_t, 1>);
BENCHMARK(BM_add_ref<int16_t, 1>);
BENCHMARK(BM_mulC_sf6<uint8_t>);
BENCHMARK(BM_mulC_sf6_ref<uint8_t>);
BENCHMARK(BM_mulC_sf6<int16_t>);
BENCHMARK(BM_mulC_sf6_ref<int16_t>);
BENCHMARK(BM_box<uint8_t, 3>);
BENCHMARK(BM_box_ref<uint8_t, 3>);
BENCHMARK(BM_box<uint8_t, 5>);
BENCHMARK(BM_box_ref<uint8_t, 5>);
BENCHMARK(BM_box<int16_t, 5>);
BENCHMARK(BM_box_ref<int16_t, 5>);
BENCHMARK(BM_normDiffL1<uint8_t>);
BENCHMARK(BM_normDiffL1_ref<uint8_t>);
BENCHMARK(BM_normDiffL1<int16_t>);
BENCHMARK(BM_normDiffL1_ref<int16_t>);

// ---- a kernel's inner loop on its 256x256 work area ----------------------------

constexpr int kArea = 256;
constexpr int kBorder = 16;  // room for the pair offsets and the search reach

void BM_pairCostTemporal_8u(benchmark::State& st) {
  // The images are 256 + 2 * 16 = 288 samples on a side; the cost and candidate outputs are only
  // 256.
  const int side = kArea + 2 * kBorder;
  Image<uint8_t> ref(side, side), a(side, side), b(side, side);
  vpbench::fillSeeded(ref, 0, 255, 1);
  vpbench::fillSeeded(a, 0, 255, 2);
  vpbench::fillSeeded(b, 0, 255, 3);
  Image<uint8_t> cost(kArea, kArea), cand(kArea, kArea), s1(kArea, kArea), s2(kArea, kArea);
  for (auto _ : st) {
    // The positions passed are kBorder and values at most 2 from it (14 to 18). Unlike the calls
    // that expect 1, success here is vpp::kOk.
    vpbench::expectResult(st,
                          pairCostTemporal_8u(ref, a, b, 96, kBorder, kBorder, kBorder - 1, kBorder + 2, kBorder + 1,
                                              kBorder - 2, cost, cand, s1, s2),
                          vpp::kOk);
    benchmark::DoNotOptimize(cost.data);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * kArea * kArea);
}
BENCHMARK(BM_pairCostTemporal_8u);

void BM_globalShift_8u(benchmark::State& st) {
  // Seven frames (three on each side), the search over +-4.
  const int n = 3, side = kArea + 2 * n * 4;
  std::vector<Image<uint8_t>> frames;
  // The loop runs j = 0 to 6, giving seven frames with seeds 10 to 16.
  for (int j = 0; j <= 2 * n; ++j) {
    frames.emplace_back(side, side);
    vpbench::fillSeeded(frames.back(), 0, 255, 10 + j);
  }
  for (auto _ : st) {
    // gx and gy are reset to zero on every iteration, so each search starts from the same state.
    int gx = 0, gy = 0;
    vpbench::expectResult(st, globalShift_8u(frames.data(), n, n * 4, n * 4, {kArea, kArea}, 4, 4, &gx, &gy), 1);
    benchmark::DoNotOptimize(gx);
    benchmark::DoNotOptimize(gy);
  }
  // Only the 256x256 area counts as processed, not the padded frames.
  st.SetItemsProcessed(st.iterations() * kArea * kArea);
}
BENCHMARK(BM_globalShift_8u);

}  // namespace
