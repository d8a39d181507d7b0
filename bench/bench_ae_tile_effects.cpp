// The three tiled After Effects effects on a 720 x 576 frame, 8-bit: each
// through the host library as vphost renders a frame (the input world, the
// effect's copy of it, the tile walk with its copies, the core calls, the
// frame handed back), beside the same tiles and values given to the core
// library's exports directly on a world that already holds the input. The
// ratio of the two is the share of host and plug-in kit.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ae_session.h"
#include "deblock_settings.h"
#include "line_accent_settings.h"
#include "png_io.h"
#include "tile_functions.h"
#include "vidproc.h"
#include "wavelet_settings.h"
#include "world.h"

namespace {

constexpr int kW = 720, kH = 576;

// A city frame mirrored out to 720 x 576.
const vphost::Frame& frame() {
  static const vphost::Frame f = [] {
    vphost::Frame city, out;
    std::string error;
    if (!vphost::readPng(std::string(VP_BENCH_DATA_DIR) + "/city_030.png", city, error)) return out;
    out.resize(kW, kH, 8);
    const auto mirror = [](int v, int n) {
      const int period = 2 * n;
      v %= period;
      return v < n ? v : period - 1 - v;
    };
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        std::copy_n(city.rowPtr(mirror(y, city.height)) + 4 * mirror(x, city.width), 4, out.rowPtr(y) + 4 * x);
    return out;
  }();
  return f;
}

void renderThroughHost(benchmark::State& state, const char* plugin) {
  vphost::MemorySource source({frame()});
  vphost::AeEffect effect;
  std::string error;
  if (frame().width == 0 || !effect.load(std::string(VP_PLUGIN_DIR) + "/" + plugin + ".so", error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  vphost::AeSession session(effect, source, {});
  if (session.globalSetup() != 0 || session.paramsSetup() != 0 || session.sequenceSetup() != 0) {
    state.SkipWithError("set-up failed");
    return;
  }
  vphost::Frame out;
  for (auto _ : state) {
    if (session.render(0, out, 8) != 0) state.SkipWithError("render failed");
    benchmark::DoNotOptimize(out.rgba.data());
  }
  static_cast<void>(session.sequenceSetdown());
  static_cast<void>(session.globalSetdown());
}

// The exports of the core library beside the plug-ins, as they open it.
class Core {
 public:
  Core() : handle_(::dlopen((std::string(VP_PLUGIN_DIR) + "/" VP_LIBRARY_FILE).c_str(), RTLD_LAZY | RTLD_LOCAL)) {}
  ~Core() {
    if (handle_ != nullptr) ::dlclose(handle_);
  }
  template <class Fn>
  Fn bind(const char* name) const {
    return handle_ != nullptr ? reinterpret_cast<Fn>(::dlsym(handle_, name)) : nullptr;
  }

 private:
  void* handle_;
};

// The world the effects render into, holding the input.
struct Input {
  vphost::World input, output;
  Input() {
    input.allocate(kW, kH, false);
    output.allocate(kW, kH, false);
    vphost::frameToWorld(frame(), input.def());
    vphost::frameToWorld(frame(), output.def());
  }
};

// One walk of overlapping tiles: copy in, `filter` on the tile, interior out.
template <class Filter>
void walk(const PF_LayerDef& in, PF_LayerDef& out, int blockW, int blockH, int ovX, int ovY,
          std::vector<unsigned char>& tile, Filter filter) {
  blockIterator it;
  if (blockIterator_init(&it, blockW, blockH, ovX, ovY, 0, 0, kW, kH) != 1) return;
  do {
    static_cast<void>(copyToBlock_8uC48uC3(tile.data(), 3 * blockW, blockW, blockH,
                                           static_cast<const unsigned char*>(in.data), in.rowbytes, kW, kH, it.x,
                                           it.y));
    filter(it);
    static_cast<void>(copyFromBlock_8uC48uC3(static_cast<unsigned char*>(out.data), out.rowbytes, it.x + ovX,
                                             it.y + ovY, it.curW, it.curH, tile.data(), 3 * blockW, ovX, ovY));
  } while (blockIterator_next(&it) == 1);
}

void BM_deblockHost(benchmark::State& state) { renderThroughHost(state, "ae-deblock"); }

void BM_deblockDirect(benchmark::State& state) {
  const Core core;
  const auto deJpeg = core.bind<decltype(&kxDeJpeg)>("kxDeJpeg");
  Input w;
  const TileSpec b = deblockTiles(0, 0, kW, kH, false);
  std::vector<unsigned char> tile(size_t(b.blockW) * b.blockH * 3);
  const uint8_t quality = dejpegQualityFromFixed(0x4CCC);
  for (auto _ : state) {
    walk(w.input.def(), w.output.def(), b.blockW, b.blockH, b.overlapX, b.overlapY, tile, [&](const blockIterator&) {
      static_cast<void>(deJpeg(0, tile.data(), 3, 3 * b.blockW, b.blockW, b.blockH, quality, 2, 1, 0));
    });
    benchmark::DoNotOptimize(w.output.def().data);
  }
}

void BM_waveletHost(benchmark::State& state) { renderThroughHost(state, "ae-wavelet"); }

void BM_waveletDirect(benchmark::State& state) {
  const Core core;
  const auto denoise = core.bind<decltype(&mrwldn4scale_ARGBJointly)>("mrwldn4scale_ARGBJointly");
  Input w;
  WaveletArrays a = waveletArrays({2.0f, 1.0f, 0xE666 / 65536.0f, 0.5f, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}}, false);
  const GridSpec g = waveletGrid(0, 0, kW, kH);
  PF_LayerDef& in = w.input.def();
  PF_LayerDef& out = w.output.def();
  for (auto _ : state) {
    for (int row = 0; row < g.rows; ++row)
      for (int col = 0; col < g.cols; ++col)
        static_cast<void>(denoise(0, in.data, in.rowbytes, kW, kH, col * g.tileW, row * g.tileH, g.tileW, g.tileH,
                                  out.data, out.rowbytes, a.thresholds.data(), a.hardness.data(), a.gains.data(),
                                  a.suppression, kWaveletOrientations, kWaveletScales));
    benchmark::DoNotOptimize(out.data);
  }
}

void BM_lineAccentHost(benchmark::State& state) { renderThroughHost(state, "ae-line-accent"); }

void BM_lineAccentDirect(benchmark::State& state) {
  const Core core;
  const auto sharpen = core.bind<decltype(&mrwldnRGB_1s)>("mrwldnRGB_1s");
  Input w;
  LineAccentSettings s = lineAccentSettings({1.25f, 1, 1.25f, 1, 0, 0, 2, 1, 1, 1}, false);
  const TileSpec b = lineAccentTiles(0, 0, kW, kH);
  std::vector<unsigned char> tile(size_t(b.blockW) * b.blockH * 3);
  for (auto _ : state) {
    walk(w.input.def(), w.output.def(), b.blockW, b.blockH, b.overlapX, b.overlapY, tile, [&](const blockIterator& it) {
      static_cast<void>(sharpenLineAccentTile(sharpen, false, tile.data(), b.blockW, b.blockH, it, s));
    });
    benchmark::DoNotOptimize(w.output.def().data);
  }
}

BENCHMARK(BM_deblockHost)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_deblockDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_waveletHost)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_waveletDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_lineAccentHost)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_lineAccentDirect)->Unit(benchmark::kMillisecond);

}  // namespace
