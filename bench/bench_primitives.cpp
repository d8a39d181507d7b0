// Copy, convert and compare on 1920x1080 planes: the baseline every later
// primitive is measured against.
#include <benchmark/benchmark.h>

#include "bench_frames.h"
#include "vpp/vpp.h"

namespace {

using vpbench::kHeight;
using vpbench::kWidth;

// Plain 8-bit copy: the floor that the other primitives are compared against.
void BM_copy_8u(benchmark::State& st) {
  Image<uint8_t> a(kWidth, kHeight), b(kWidth, kHeight);
  vpbench::fillSeeded(a, 0, 255);
  for (auto _ : st) {
    vpp::copy_8u_C1(a.data, a.step, b.data, b.step, {kWidth, kHeight});
    // DoNotOptimize on the destination keeps the write from being dropped.
    benchmark::DoNotOptimize(b.data);
  }
  st.SetItemsProcessed(st.iterations() * vpbench::pixels());
}
BENCHMARK(BM_copy_8u);

void BM_convert_8u32f(benchmark::State& st) {
  Image<uint8_t> a(kWidth, kHeight);
  Image<float> b(kWidth, kHeight);
  vpbench::fillSeeded(a, 0, 255);
  for (auto _ : st) {
    vpp::convert_8u32f_C1(a.data, a.step, b.data, b.step, {kWidth, kHeight});
    benchmark::DoNotOptimize(b.data);
  }
  st.SetItemsProcessed(st.iterations() * vpbench::pixels());
}
BENCHMARK(BM_convert_8u32f);

void BM_convert_32f8u(benchmark::State& st) {
  Image<float> a(kWidth, kHeight);
  Image<uint8_t> b(kWidth, kHeight);
  // The range from -20 to 280 puts values on both sides of 0 to 255, so conversion meets
  // out-of-range input.
  vpbench::fillSeeded(a, -20, 280);
  for (auto _ : st) {
    vpp::convert_32f8u_C1(a.data, a.step, b.data, b.step, {kWidth, kHeight});
    benchmark::DoNotOptimize(b.data);
  }
  st.SetItemsProcessed(st.iterations() * vpbench::pixels());
}
BENCHMARK(BM_convert_32f8u);

void BM_convert_32f8u_scalar(benchmark::State& st) {
  Image<float> a(kWidth, kHeight);
  Image<uint8_t> b(kWidth, kHeight);
  vpbench::fillSeeded(a, -20, 280);
  for (auto _ : st) {
    // The scalar reference is called row by row, to measure the speed-up of the whole-plane form.
    for (int y = 0; y < kHeight; ++y) vpp::convertRowRef(a.rowPtr(y), b.rowPtr(y), kWidth);
    benchmark::DoNotOptimize(b.data);
  }
  st.SetItemsProcessed(st.iterations() * vpbench::pixels());
}
BENCHMARK(BM_convert_32f8u_scalar);

void BM_convert_32f16s(benchmark::State& st) {
  Image<float> a(kWidth, kHeight);
  Image<int16_t> b(kWidth, kHeight);
  // The range from -40000 to 40000 goes past both ends of int16_t (-32768 to 32767).
  vpbench::fillSeeded(a, -40000, 40000);
  for (auto _ : st) {
    vpp::convert_32f16s_C1(a.data, a.step, b.data, b.step, {kWidth, kHeight});
    benchmark::DoNotOptimize(b.data);
  }
  st.SetItemsProcessed(st.iterations() * vpbench::pixels());
}
BENCHMARK(BM_convert_32f16s);

void BM_compare_8u(benchmark::State& st) {
  Image<uint8_t> a(kWidth, kHeight), b(kWidth, kHeight), m(kWidth, kHeight);
  vpbench::fillSeeded(a, 0, 255, 1);
  // The two inputs use different seeds so the comparison does not give one constant answer.
  vpbench::fillSeeded(b, 0, 255, 2);
  for (auto _ : st) {
    // The mask m receives the result of a < b for each pixel.
    vpp::compare_8u_C1(a.data, a.step, b.data, b.step, m.data, m.step, {kWidth, kHeight}, vpp::Cmp::Less);
    benchmark::DoNotOptimize(m.data);
  }
  st.SetItemsProcessed(st.iterations() * vpbench::pixels());
}
BENCHMARK(BM_compare_8u);

void BM_compare_16s(benchmark::State& st) {
  Image<int16_t> a(kWidth, kHeight), b(kWidth, kHeight);
  Image<uint8_t> m(kWidth, kHeight);
  // Both inputs stay well inside int16_t, so this measures the comparison rather than any range
  // handling.
  vpbench::fillSeeded(a, -1000, 1000, 1);
  vpbench::fillSeeded(b, -1000, 1000, 2);
  for (auto _ : st) {
    vpp::compare_16s_C1(a.data, a.step, b.data, b.step, m.data, m.step, {kWidth, kHeight}, vpp::Cmp::Less);
    benchmark::DoNotOptimize(m.data);
  }
  st.SetItemsProcessed(st.iterations() * vpbench::pixels());
}
BENCHMARK(BM_compare_16s);

void BM_copyMasked_16s(benchmark::State& st) {
  // b is never filled: the masked copy is the only thing that writes to it.
  Image<int16_t> a(kWidth, kHeight), b(kWidth, kHeight);
  Image<uint8_t> m(kWidth, kHeight);
  vpbench::fillSeeded(a, -1000, 1000, 1);
  vpbench::fillSeeded(m, 0, 1.6, 3);
  for (auto _ : st) {
    vpp::copyMasked_16s_C1(a.data, a.step, b.data, b.step, {kWidth, kHeight}, m.data, m.step);
    benchmark::DoNotOptimize(b.data);
  }
  st.SetItemsProcessed(st.iterations() * vpbench::pixels());
}
BENCHMARK(BM_copyMasked_16s);

}  // namespace
