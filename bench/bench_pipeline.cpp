// The frame pipeline's own work: writing a result frame into the caller's
// buffer (direct, Lanczos-3, super-sampling, with and without grain), source
// frames (fetch, conversion, chroma medians), and the primitives under them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_frames.h"
#include "pipeline/frames/FrameP_tsp.h"
#include "vpp/noise.h"
#include "vpp/resize.h"

namespace {

template <class T>
void fillFrame(CFrameP<T>& f) {
  const double hi = sizeof(T) == 1 ? 255 : 32767;
  for (int k = 0; k < 3; ++k) vpbench::fillSeeded(f.planes[k], 0, hi, unsigned(k + 1));
}

// A result frame of fw x fh into an output of range(0) x range(1), grain range(2).
template <class T>
void BM_convertARGB(benchmark::State& st, int fw, int fh) {
  const int dw = int(st.range(0)), dh = int(st.range(1)), grain = int(st.range(2));
  CFrameP<T> f(fw, fh);
  fillFrame(f);
  f.time = 40;
  const int rowBytes = 4 * dw * int(sizeof(T));
  std::vector<T> out(size_t(4) * dw * dh);
  for (auto _ : st) {
    benchmark::DoNotOptimize(convertARGB<T>(f, out.data(), rowBytes, dw, dh, true, grain));
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * int64_t(dw) * dh);
}

// The 2x frame of a PAL frame (1440 x 1152): written as it is, enlarged to
// 1920 x 1080-ish (Lanczos), reduced below 0.49 (super-sampling), with grain.
void BM_convertARGB_8u(benchmark::State& st) { BM_convertARGB<uint8_t>(st, 1440, 1152); }
void BM_convertARGB_16s(benchmark::State& st) { BM_convertARGB<short>(st, 1440, 1152); }
BENCHMARK(BM_convertARGB_8u)
    ->Args({1440, 1152, 0})
    ->Args({1920, 1536, 0})
    ->Args({640, 512, 0})
    ->Args({1440, 1152, 6})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_convertARGB_16s)
    ->Args({1440, 1152, 0})
    ->Args({1920, 1536, 0})
    ->Args({1440, 1152, 6 << 7})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int greyHost(void*, int32_t, void* dst, int rowBytes, int w, int h, int* bytesPerSample) {
  for (int y = 0; y < h; ++y) {
    uint8_t* r = static_cast<uint8_t*>(dst) + size_t(y) * rowBytes;
    for (int x = 0; x < 4 * w; ++x) r[x] = uint8_t((x * 7 + y * 3) & 255);
  }
  *bytesPerSample = 1;
  return 0;
}

// One source frame of 1920 x 1080, 8-bit, chroma mode range(0), per field
// range(1): fetch (a host that fills the buffer), conversion, medians.
void BM_sourceFrame_8u(benchmark::State& st) {
  CFrameYUVfromARGB<uint8_t> f(vpbench::kWidth, vpbench::kHeight, 0, greyHost, nullptr);
  f.chromaFilter = int(st.range(0));
  f.interlaced = int(st.range(1));
  int32_t t = 0;
  for (auto _ : st) {
    Frame& frame = f;
    benchmark::DoNotOptimize(frame.getFrame(t += 8));
  }
  st.SetItemsProcessed(st.iterations() * vpbench::pixels());
}
BENCHMARK(BM_sourceFrame_8u)->Args({0, 0})->Args({1, 0})->Args({2, 1})->Args({3, 1})->Unit(benchmark::kMillisecond);

template <class T, bool superSample>
void BM_resize(benchmark::State& st) {
  const int sw = 1440, sh = 1152, dw = int(st.range(0)), dh = int(st.range(1));
  Image<T> src(sw, sh), dst(dw, dh);
  vpbench::fillSeeded(src, 0, sizeof(T) == 1 ? 255 : 32767);
  std::vector<unsigned char> buf(size_t(vpp::resizeBufferSize({sw, sh}, {dw, dh})));
  const double xf = double(dw) / sw, yf = double(dh) / sh;
  for (auto _ : st) {
    if constexpr (superSample)
      benchmark::DoNotOptimize(
          vpp::resizeSuperSample<T>(src.data, src.step, {sw, sh}, dst.data, dst.step, {dw, dh}, xf, yf, buf.data()));
    else
      benchmark::DoNotOptimize(
          vpp::resizeLanczos3<T>(src.data, src.step, {sw, sh}, dst.data, dst.step, {dw, dh}, xf, yf, buf.data()));
  }
  st.SetItemsProcessed(st.iterations() * int64_t(dw) * dh);
}
BENCHMARK(BM_resize<uint8_t, false>)->Name("BM_resizeLanczos3_8u")->Args({1920, 1536})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_resize<uint16_t, false>)->Name("BM_resizeLanczos3_16u")->Args({1920, 1536})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_resize<uint8_t, true>)->Name("BM_resizeSuperSample_8u")->Args({640, 512})->Unit(benchmark::kMillisecond);

void BM_addNoiseGauss_8u_AC4(benchmark::State& st) {
  Image<uint8_t> img(4 * 1440, 1152);
  vpbench::fillSeeded(img, 16, 235);
  for (auto _ : st) benchmark::DoNotOptimize(vpp::addNoiseGauss_8u_AC4(img.data + 1, img.step, {1440, 1152}, 6.0, 7u));
  st.SetItemsProcessed(st.iterations() * 1440 * 1152);
}
BENCHMARK(BM_addNoiseGauss_8u_AC4)->Unit(benchmark::kMillisecond);

}  // namespace
