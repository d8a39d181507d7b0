// The multi-frame FxPlug filters as a host drives them (vphost's FxPlug host
// over 720 x 576 frames held in memory, one render a frame, frames 4 to 11 of
// a 16-frame clip so that every render of the temporal filter is temporal),
// beside the core library's export called over the same tiles of the same
// frames directly: the difference is the share of the host's frame fetches,
// the framework (input and neighbour frames, the output prefill) and the kit's
// tile walk.
//   fx-cleaner-rgb, fx-cleaner-yuv at their defaults (three frames);
//   fx-cleaner-rgb with five frames; fx-tempfilt at its defaults.
// bench/fx_multiframe_instructions.sh turns the pairs into instruction counts
// a render, which a busy machine does not blur.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bitmap_frames.h"
#include "fx_host_clip.h"
#include "fx_session.h"
#include "image/core/block_iterator.h"
#include "image/frames/tile_copy.h"
#include "vidproc.h"

namespace {

constexpr int kW = vpbench::kFxClipWidth, kH = vpbench::kFxClipHeight, kFirst = 4, kRendered = 8;

const std::vector<vphost::Frame>& clip() { return vpbench::fxHostClip(); }

void renderThroughHost(benchmark::State& state, const char* bundle, const char* key = nullptr,
                       const char* value = nullptr) {
  vpbench::renderClipThroughHost(state, bundle, vphost::FxOptions{}, kFirst, kRendered, key, value);
}

// The clip as the host's 8-bit ARGB frames, and the core library beside the
// plug-ins.
struct Direct {
  std::vector<FxRef<vphost::FrameBuffer>> frames;
  FxRef<vphost::FrameBuffer> out;
  void* lib = ::dlopen((std::string(VP_PLUGIN_DIR) + "/" + VP_LIBRARY_FILE).c_str(), RTLD_LAZY | RTLD_LOCAL);
  Direct() {
    for (const vphost::Frame& f : clip()) {
      frames.push_back(FxRef<vphost::FrameBuffer>::adopt(vphost::FrameBuffer::create(kW, kH, {})));
      vphost::frameToBuffer(f, *frames.back());
    }
    out = FxRef<vphost::FrameBuffer>::adopt(vphost::FrameBuffer::create(kW, kH, {}));
  }
  ~Direct() {
    if (lib != nullptr) ::dlclose(lib);
  }
  template <class Fn>
  Fn bind(const char* name) const {
    return lib != nullptr ? reinterpret_cast<Fn>(::dlsym(lib, name)) : nullptr;
  }
};

int evenUp(int v) { return v + (v & 1); }

// kxsndn_8uRGBFn over the cleaners' tiles (about 244 x 116 inside, 6 pixels
// of margin) of `count` frames centred on frame t.
void cleanDirectly(benchmark::State& state, int count, int current, int mode, float chromaAdj, float chromaRadius) {
  Direct d;
  const auto clean = d.bind<decltype(&kxsndn_8uRGBFn)>("kxsndn_8uRGBFn");
  if (clean == nullptr) {
    state.SkipWithError("no core library");
    return;
  }
  const int blockW = evenUp(std::min(kW, kW / std::max(1, kW / 244) + 13));
  const int blockH = evenUp(std::min(kH, kH / std::max(1, kH / 116) + 13));
  std::vector<std::vector<uint8_t>> tiles(static_cast<size_t>(count),
                                          std::vector<uint8_t>(static_cast<size_t>(blockW) * blockH * 3));
  std::vector<void*> ptrs;
  for (auto& t : tiles) ptrs.push_back(t.data());
  float thresholds[3] = {4, 4 * chromaAdj, 4 * chromaAdj}, radii[3] = {2.5f, 2.5f * chromaRadius, 2.5f * chromaRadius};
  const std::ptrdiff_t tileStep = std::ptrdiff_t(blockW) * 3, pitch = 4 * kW;
  int i = 0;
  for (auto _ : state) {
    const int t = kFirst + i++ % kRendered;
    blockIterator it;
    if (blockIterator_init(&it, blockW, blockH, 6, 6, 0, 0, kW, kH) == 0) break;
    do {
      for (int f = 0; f < count; ++f)
        static_cast<void>(tile_copy::toBlock<uint8_t, uint8_t, 1>(
            tiles[static_cast<size_t>(f)].data(), tileStep, blockW, blockH,
            d.frames[static_cast<size_t>(t - current + f)]->row(0), pitch, kW, kH, it.x, it.y));
      static_cast<void>(clean(ptrs.data(), count, current, blockW, blockH, 6, 6, it.curW, it.curH, thresholds, radii,
                              0, mode));
      static_cast<void>(tile_copy::fromBlock<uint8_t, uint8_t, 1>(d.out->row(0), pitch, it.x + 6, it.y + 6, it.curW,
                                                                  it.curH, tiles[static_cast<size_t>(current)].data(),
                                                                  tileStep, 6, 6));
    } while (blockIterator_next(&it) == 1);
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// kxSRFilt_NFrames_YC over the temporal filter's tiles (about 96 x 96) of the
// nine frames around frame t.
void tempFiltDirectly(benchmark::State& state) {
  Direct d;
  const auto filter = d.bind<decltype(&kxSRFilt_NFrames_YC)>("kxSRFilt_NFrames_YC");
  if (filter == nullptr) {
    state.SkipWithError("no core library");
    return;
  }
  const int blockW = evenUp(std::min(kW, kW / (kW / 96) + 1)), blockH = evenUp(std::min(kH, kH / (kH / 96) + 1));
  int strength[2] = {2, 2};
  int i = 0;
  for (auto _ : state) {
    const int t = kFirst + i++ % kRendered;
    void* ptrs[9];
    int pitches[9];
    for (int k = 0; k < 9; ++k) {
      ptrs[k] = d.frames[static_cast<size_t>(t - 4 + k)]->row(0);
      pitches[k] = 4 * kW;
    }
    for (int y = 0; y < kH; y += blockH)
      for (int x = 0; x < kW; x += blockW)
        static_cast<void>(filter(0, ptrs, pitches, kW, kH, 9, x, y, blockW, blockH, d.out->row(0), 4 * kW, 6, 1.5f,
                                 0.08f / 3, 1, strength, 0.625f, 0));
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// What vphost's FxPlug host itself does for each render once its frames are
// cached: one new frame read from the footage and turned into a host
// buffer, the output buffer made and turned back into a file frame. The
// framework's and the kit's share of a render is the host path less the
// direct one less this.
void BM_hostFrameWork(benchmark::State& state) {
  vphost::MemorySource source(clip());
  std::string error;
  vphost::Frame in, out;
  int i = 0;
  for (auto _ : state) {
    if (!source.load(kFirst + i++ % kRendered, in, error)) break;
    FxRef<vphost::FrameBuffer> b = FxRef<vphost::FrameBuffer>::adopt(vphost::FrameBuffer::create(kW, kH, {}));
    vphost::frameToBuffer(in, *b);
    FxRef<vphost::FrameBuffer> o = FxRef<vphost::FrameBuffer>::adopt(vphost::FrameBuffer::create(kW, kH, {}));
    vphost::bufferToFrame(*o, out, 8);
    benchmark::DoNotOptimize(out.rgba.data());
  }
}

void BM_fxCleanerRGBThroughHost(benchmark::State& s) { renderThroughHost(s, "fx-cleaner-rgb.so"); }
void BM_cleanerRGBExportOverTiles(benchmark::State& s) { cleanDirectly(s, 3, 1, 20, 1, 1); }
void BM_fxCleanerRGB5ThroughHost(benchmark::State& s) { renderThroughHost(s, "fx-cleaner-rgb.so", "use_frames", "4"); }
void BM_cleanerRGB5ExportOverTiles(benchmark::State& s) { cleanDirectly(s, 5, 2, 20, 1, 1); }
void BM_fxCleanerYUVThroughHost(benchmark::State& s) { renderThroughHost(s, "fx-cleaner-yuv.so"); }
void BM_cleanerYUVExportOverTiles(benchmark::State& s) { cleanDirectly(s, 3, 1, 21, 1.5f, 1.5f); }
void BM_fxTempFiltThroughHost(benchmark::State& s) { renderThroughHost(s, "fx-tempfilt.so"); }
void BM_tempFiltExportOverTiles(benchmark::State& s) { tempFiltDirectly(s); }

// Two seconds a benchmark, or a fixed number of renders when
// VP_BENCH_RENDERS says so (for instruction counts: the difference between
// two counts over the difference of renders is one render's share).
void renders(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseRealTime();
  if (const char* n = std::getenv("VP_BENCH_RENDERS"); n != nullptr && std::atoi(n) > 0)
    b->Iterations(std::atoi(n));
  else
    b->MinTime(2.0);
}

BENCHMARK(BM_hostFrameWork)->Apply(renders);
BENCHMARK(BM_fxCleanerRGBThroughHost)->Apply(renders);
BENCHMARK(BM_cleanerRGBExportOverTiles)->Apply(renders);
BENCHMARK(BM_fxCleanerRGB5ThroughHost)->Apply(renders);
BENCHMARK(BM_cleanerRGB5ExportOverTiles)->Apply(renders);
BENCHMARK(BM_fxCleanerYUVThroughHost)->Apply(renders);
BENCHMARK(BM_cleanerYUVExportOverTiles)->Apply(renders);
BENCHMARK(BM_fxTempFiltThroughHost)->Apply(renders);
BENCHMARK(BM_tempFiltExportOverTiles)->Apply(renders);

}  // namespace
