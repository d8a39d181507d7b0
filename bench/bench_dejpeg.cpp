// Artefact removal of one 1024x768 8-bit RGB frame (the flower JPEG tiled
// 2x2, mirrored, so that the coder sees real picture content) at shift steps
// 2 (16 round trips) and 1 (64), on one thread and on all cores; the serial
// form with and without its channel shrinkage.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "filters/dejpeg/dejpeg.h"
#include "filters/dejpeg/jpeg_memory.h"

namespace {

constexpr int kW = 1024, kH = 768, kTileW = 512, kTileH = 384;

std::vector<uint8_t> frame() {
  std::ifstream f(std::string(VP_BENCH_DATA_DIR) + "/flower_crop_q.jpg", std::ios::binary);
  const std::vector<unsigned char> jpeg((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> tile(size_t(3) * kTileW * kTileH, 128);
  if (jpegDecodeRgb(jpeg.data(), jpeg.size(), tile.data(), 3 * kTileW, kTileW, kTileH) != 1)
    std::fprintf(stderr, "bench_dejpeg: flower_crop_q.jpg not decoded, timing a grey frame\n");
  std::vector<uint8_t> out(size_t(3) * kW * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int sx = x < kTileW ? x : 2 * kTileW - 1 - x, sy = y < kTileH ? y : 2 * kTileH - 1 - y;
      for (int c = 0; c < 3; ++c) out[(size_t(y) * kW + x) * 3 + c] = tile[(size_t(sy) * kTileW + sx) * 3 + c];
    }
  return out;
}

// range(0): shift step; range(1): threads, 0 for all cores.
void BM_deJpeg_1024x768(benchmark::State& st) {
  const std::vector<uint8_t> input = frame();
  std::vector<uint8_t> work = input;
  const int before = omp_get_max_threads();
  const int threads = st.range(1) > 0 ? static_cast<int>(st.range(1)) : omp_get_num_procs();
  omp_set_num_threads(threads);
  for (auto _ : st) {
    st.PauseTiming();
    work = input;
    st.ResumeTiming();
    benchmark::DoNotOptimize(zq_deJpeg(0, work.data(), 3, 3 * kW, kW, kH, 71, 2, static_cast<int>(st.range(0)), 0));
  }
  omp_set_num_threads(before);
  st.counters["threads"] = threads;
  st.counters["frames/s"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_deJpeg_1024x768)->Args({2, 1})->Args({2, 0})->Args({1, 1})->Args({1, 0})->Args({2, 2})->Args({2, 4})->Unit(benchmark::kMillisecond)->UseRealTime();

// The serial removal on the calling thread at shift step 2 (16 round trips),
// range(0) 0 without the channel shrinkage (then the same bytes as zq_deJpeg,
// to compare with BM_deJpeg_1024x768/2/1), 1 with it.
void BM_deJpegSerial_1024x768(benchmark::State& st) {
  const std::vector<uint8_t> input = frame();
  std::vector<uint8_t> work = input;
  const float neutralThr[3] = {0.0f, 0.0f, 0.0f}, neutralHi[3] = {1.0f, 1.0f, 1.0f};
  const float thr[3] = {3.0f, 1.5f, 0.5f}, gHi[3] = {1.6f, 1.3f, 1.1f};
  const bool shrink = st.range(0) != 0;
  for (auto _ : st) {
    st.PauseTiming();
    work = input;
    st.ResumeTiming();
    benchmark::DoNotOptimize(deJpegSerial(0, work.data(), 3, 3 * kW, kW, kH, 71, 2, 2, shrink ? thr : neutralThr,
                                          shrink ? gHi : neutralHi));
  }
  st.counters["frames/s"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_deJpegSerial_1024x768)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One coder round trip of the padded canvas, the unit of work of a pass.
void BM_jpegRoundTrip_1032x776(benchmark::State& st) {
  const std::vector<uint8_t> input = frame();
  const int W = kW + 8, H = kH + 8;
  std::vector<uint8_t> canvas(size_t(3) * W * H, 128);
  for (int y = 0; y < kH; ++y)
    std::copy_n(input.data() + size_t(y) * 3 * kW, 3 * kW, canvas.data() + (size_t(y + 4) * W + 4) * 3);
  const JpegCoding coding{71, 1, 2};
  OwnedJpegBuffer stream;
  for (auto _ : st) {
    benchmark::DoNotOptimize(jpegEncodeRgb(canvas.data(), 3 * W, W, H, &coding, stream.get()));
    benchmark::DoNotOptimize(jpegDecodeRgb(stream.get()->data, stream.get()->size, canvas.data(), 3 * W, W, H));
  }
}
BENCHMARK(BM_jpegRoundTrip_1032x776)->Unit(benchmark::kMillisecond);

}  // namespace
