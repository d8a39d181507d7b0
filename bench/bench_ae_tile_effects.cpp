// The three tiled After Effects effects on 720 x 576 frames, 8-bit: each
// through the host library as vphost's render thread renders a frame (the
// frame read into the input world, frame set-up, render and set-down, the
// effect's copy of its input, the tile walk with its copies, the core calls,
// a new output world handed on), beside the same tiles and values given to
// the core library's exports directly. The ratio of the two, both in real
// time, is the share of host and plug-in kit.
//
// Both walk the same clip: four city frames mirrored out to 720 x 576, in
// the world's own layout, as vphost's reader thread leaves a decoded file
// (reading one into a world is then the copy PngSource::loadInto makes). The
// host sees the clip as an endless one, frame n showing picture n % 4, so
// that every render reads a frame as vphost does and no frame a host keeps
// from an earlier render is met again; writing the output file (its
// conversion and compression) is the writer threads' work and stays out.
//
// ...HostOverNullCore renders through copies of the effects beside a core
// library whose exports return at once: the host's and kit's own work on a
// frame. On a busy machine, where the full renders' real times scatter, that
// figure against ...Direct still gives their share.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <string>
#include <vector>

#include "ae_session.h"
#include "deblock_settings.h"
#include "line_accent_settings.h"
#include "multiframe_clip.h"
#include "null_core_dir.h"
#include "tile_functions.h"
#include "vidproc.h"
#include "wavelet_settings.h"
#include "world.h"

namespace {

constexpr int kW = 720, kH = 576, kPictures = 4;

// The pictures as worlds of the host's layout; empty without the frames.
const std::vector<vphost::World>& pictures() {
  static const std::vector<vphost::World> worlds = [] {
    std::vector<vphost::Frame> city = vpbench::cityFrames();
    std::vector<vphost::World> out;
    if (static_cast<int>(city.size()) < kPictures) return out;
    city.resize(kPictures);
    for (const vphost::Frame& f : vpbench::mirrored(city, kW, kH)) {
      out.emplace_back();
      out.back().allocate(kW, kH, false);
      vphost::frameToWorld(f, out.back().def());
    }
    return out;
  }();
  return worlds;
}

// The endless clip of the pictures, read as vphost reads a decoded frame.
class DecodedClip : public vphost::FrameSource {
 public:
  int count() const override { return kFrames; }
  int width() const override { return kW; }
  int height() const override { return kH; }
  bool load(int index, vphost::Frame& frame, std::string&) override {
    vphost::worldToFrame(picture(index), frame, 8);
    return true;
  }
  bool loadInto(int index, const vphost::PixelView& dst, std::string&) override {
    vphost::convertPixels(vphost::viewOf(picture(index)), dst);
    return true;
  }

 private:
  static constexpr int kFrames = 1 << 20;
  static const PF_LayerDef& picture(int index) { return pictures()[static_cast<size_t>(index % kPictures)].def(); }
};

// The three effects beside the null core.
const std::string& nullCoreDir() {
  static const vpbench::NullCoreDir dir{"ae-deblock.so", "ae-wavelet.so", "ae-line-accent.so"};
  return dir.path();
}

void renderThroughHost(benchmark::State& state, const char* plugin, const std::string& dir = VP_PLUGIN_DIR) {
  DecodedClip source;
  vphost::AeEffect effect;
  std::string error = pictures().empty() ? "no city frames" : "no null core";
  if (pictures().empty() || dir.empty() || !effect.load(dir + "/" + plugin + ".so", error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  vphost::AeSession session(effect, source, {});
  if (session.globalSetup() != 0 || session.paramsSetup() != 0 || session.sequenceSetup() != 0) {
    state.SkipWithError("set-up failed");
    return;
  }
  int n = 0;
  for (auto _ : state) {
    vphost::World out;  // each frame's own, as vphost hands every one to a writer
    if (session.render(n++ % source.count(), out) != 0) {
      state.SkipWithError("render failed");
      break;
    }
    benchmark::DoNotOptimize(out.def().data);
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

// The clip's pictures in turn, and the world the exports write into.
class Pictures {
 public:
  Pictures() { output_.allocate(kW, kH, false); }
  const PF_LayerDef& next() { return pictures()[static_cast<size_t>(n_++ % kPictures)].def(); }
  PF_LayerDef& output() { return output_.def(); }
  // False without the city frames.
  static bool usable() { return !pictures().empty(); }

 private:
  vphost::World output_;
  int n_ = 0;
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
void BM_deblockHostOverNullCore(benchmark::State& state) { renderThroughHost(state, "ae-deblock", nullCoreDir()); }

void BM_deblockDirect(benchmark::State& state) {
  const Core core;
  const auto deJpeg = core.bind<decltype(&kxDeJpeg)>("kxDeJpeg");
  Pictures w;
  if (deJpeg == nullptr || !Pictures::usable()) {
    state.SkipWithError("no city frames or no export");
    return;
  }
  const TileSpec b = deblockTiles(0, 0, kW, kH, false);
  std::vector<unsigned char> tile(size_t(b.blockW) * b.blockH * 3);
  const uint8_t quality = dejpegQualityFromFixed(0x4CCC);
  for (auto _ : state) {
    walk(w.next(), w.output(), b.blockW, b.blockH, b.overlapX, b.overlapY, tile, [&](const blockIterator&) {
      static_cast<void>(deJpeg(0, tile.data(), 3, 3 * b.blockW, b.blockW, b.blockH, quality, 2, 1, 0));
    });
    benchmark::DoNotOptimize(w.output().data);
  }
}

void BM_waveletHost(benchmark::State& state) { renderThroughHost(state, "ae-wavelet"); }
void BM_waveletHostOverNullCore(benchmark::State& state) { renderThroughHost(state, "ae-wavelet", nullCoreDir()); }

void BM_waveletDirect(benchmark::State& state) {
  const Core core;
  const auto denoise = core.bind<decltype(&mrwldn4scale_ARGBJointly)>("mrwldn4scale_ARGBJointly");
  Pictures w;
  if (denoise == nullptr || !Pictures::usable()) {
    state.SkipWithError("no city frames or no export");
    return;
  }
  WaveletArrays a = waveletArrays({2.0f, 1.0f, 0xE666 / 65536.0f, 0.5f, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}}, false);
  const GridSpec g = waveletGrid(0, 0, kW, kH);
  PF_LayerDef& out = w.output();
  for (auto _ : state) {
    const PF_LayerDef& in = w.next();
    for (int row = 0; row < g.rows; ++row)
      for (int col = 0; col < g.cols; ++col)
        static_cast<void>(denoise(0, in.data, in.rowbytes, kW, kH, col * g.tileW, row * g.tileH, g.tileW, g.tileH,
                                  out.data, out.rowbytes, a.thresholds.data(), a.hardness.data(), a.gains.data(),
                                  a.suppression, kWaveletOrientations, kWaveletScales));
    benchmark::DoNotOptimize(out.data);
  }
}

void BM_lineAccentHost(benchmark::State& state) { renderThroughHost(state, "ae-line-accent"); }
void BM_lineAccentHostOverNullCore(benchmark::State& state) { renderThroughHost(state, "ae-line-accent", nullCoreDir()); }

void BM_lineAccentDirect(benchmark::State& state) {
  const Core core;
  const auto sharpen = core.bind<decltype(&mrwldnRGB_1s)>("mrwldnRGB_1s");
  Pictures w;
  if (sharpen == nullptr || !Pictures::usable()) {
    state.SkipWithError("no city frames or no export");
    return;
  }
  LineAccentSettings s = lineAccentSettings({1.25f, 1, 1.25f, 1, 0, 0, 2, 1, 1, 1}, false);
  const TileSpec b = lineAccentTiles(0, 0, kW, kH);
  std::vector<unsigned char> tile(size_t(b.blockW) * b.blockH * 3);
  for (auto _ : state) {
    walk(w.next(), w.output(), b.blockW, b.blockH, b.overlapX, b.overlapY, tile, [&](const blockIterator& it) {
      static_cast<void>(sharpenLineAccentTile(sharpen, false, tile.data(), b.blockW, b.blockH, it, s));
    });
    benchmark::DoNotOptimize(w.output().data);
  }
}

BENCHMARK(BM_deblockHost)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_deblockHostOverNullCore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_deblockDirect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_waveletHost)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_waveletHostOverNullCore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_waveletDirect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_lineAccentHost)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_lineAccentHostOverNullCore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_lineAccentDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
