// The wavelet, YUV sharpening and deblocking FxPlug filters on 720 x 576
// frames, three ways, at their defaults, 8-bit ARGB:
//   ...ThroughHost: vphost's FxPlug host renders frame after frame (the
//     host's own frame conversions included);
//   ...Effect: the filter's render entry called with the host's bitmaps
//     already made: the framework (input frame object, output fill), the
//     plug-in kit's tile walk and the export;
//   ...Export: the export over the same tiles with the same values, the
//     tiles cut and written back with the kit's tile copies;
//   ...EffectOverNullCore: the render entry over a core library whose exports
//     return at once: what the bundle does around its export (the
//     framework's frame objects and fills, the kit's walk and copies).
// EffectOverNullCore / Export is the framework's and kit's share of a frame;
// Effect / Export measures it too, where the machine is quiet enough.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fx_session.h"
#include "image/core/block_iterator.h"
#include "null_core_dir.h"
#include "png_io.h"
#include "tile_functions.h"
#include "vidproc.h"

namespace {

constexpr int kW = 720, kH = 576, kClip = 4;

// City frames mirrored out to 720 x 576 (every other copy flipped, so no
// seam is a hard edge), 8 bits a sample.
std::vector<vphost::Frame> makeClip() {
  std::vector<vphost::Frame> clip;
  for (int k = 0; k < kClip; ++k) {
    vphost::Frame city;
    std::string error;
    if (!vphost::readPng(std::string(VP_BENCH_DATA_DIR) + "/city_03" + std::to_string(k) + ".png", city, error))
      return {};
    vphost::Frame f;
    f.resize(kW, kH, 8);
    for (int y = 0; y < kH; ++y) {
      const int ty = y / city.height, sy = ty % 2 == 0 ? y % city.height : city.height - 1 - y % city.height;
      for (int x = 0; x < kW; ++x) {
        const int tx = x / city.width, sx = tx % 2 == 0 ? x % city.width : city.width - 1 - x % city.width;
        std::copy_n(city.rowPtr(sy) + 4 * sx, 4, f.rowPtr(y) + 4 * x);
      }
    }
    clip.push_back(std::move(f));
  }
  return clip;
}

const std::vector<vphost::Frame>& clip() {
  static const std::vector<vphost::Frame> c = makeClip();
  return c;
}

// The three bundles and the framework beside the null core library. The
// framework stays loaded once opened and opens the core library beside
// itself, so the null-core benchmarks need a process of their own
// (--benchmark_filter=NullCore).
class NullCoreBundles {
 public:
  static const std::string& path() {
    static const vpbench::NullCoreDir dir{"fx-wavelet.so", "fx-sharpen-yuv.so", "fx-deblock.so", "libFxHostBridge.so"};
    return dir.path();
  }
  // Whether this process's framework, if it has one yet, is the null core's.
  static bool usable() {
    static const bool fresh = [] {
      void* loaded = ::dlopen("libFxHostBridge.so", RTLD_LAZY | RTLD_NOLOAD);
      if (loaded != nullptr) ::dlclose(loaded);
      return loaded == nullptr;
    }();
    return fresh && !path().empty();
  }
};

// A filter made by vphost's FxPlug host over the clip, its parameters at
// their defaults; `ok` false with `error` when it could not be had.
struct Session {
  vphost::MemorySource source{clip()};
  vphost::FxModule module;
  std::string error;
  bool loaded;
  vphost::FxSession session;
  bool ok;
  explicit Session(const char* bundle, const std::string& dir = VP_PLUGIN_DIR)
      : loaded(load(bundle, dir)),
        session(module, source, vphost::FxOptions{}),
        ok(loaded && session.createFilter() && session.addParameters()) {
    if (loaded && !ok) error = "no filter";
  }

 private:
  bool load(const char* bundle, const std::string& dir) {
    if (clip().empty() || dir.empty()) {
      error = "no city frames or no plug-in directory";
      return false;
    }
    return module.load(dir + "/" + bundle + ".so", error);
  }
};

void throughHost(benchmark::State& state, const char* bundle) {
  Session s(bundle);
  if (!s.ok) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  vphost::Frame out;
  int i = 0;
  for (auto _ : state)
    if (s.session.render(i++ % kClip, out, 8) != vphost::FxRenderResult::kDone) {
      state.SkipWithError("render refused");
      return;
    }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void effect(benchmark::State& state, const char* bundle, bool nullCore = false) {
  if (nullCore && !NullCoreBundles::usable()) {
    state.SkipWithError("run the null-core benchmarks in a process of their own");
    return;
  }
  Session s(bundle, nullCore ? NullCoreBundles::path() : std::string(VP_PLUGIN_DIR));
  if (!s.ok) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  std::vector<FxRef<FxBitmap>> inputs;
  for (int k = 0; k < kClip; ++k) {
    FxBitmap* in = nullptr;
    if (!s.session.inputBitmap(&in, k)) {
      state.SkipWithError("no input");
      return;
    }
    inputs.push_back(FxRef<FxBitmap>::adopt(in));
  }
  FxRef<vphost::FrameBuffer> out = FxRef<vphost::FrameBuffer>::adopt(vphost::FrameBuffer::create(kW, kH, {}));
  FxRef<FxBitmap> output = FxRef<FxBitmap>::adopt(out->bitmap(kFxFieldOrderProgressive, kFxFieldNone));
  int i = 0;
  for (auto _ : state) {
    FxRenderInfo info;
    info.time = i % kClip;
    bool hw = false, sw = false;
    FxBitmap* in = inputs[static_cast<size_t>(i++ % kClip)].get();
    if (!s.session.filter()->frameSetup_inputInfo_hardware_software(info, in->imageInfo(), &hw, &sw) ||
        !s.session.filter()->renderOutput_withInput_withInfo(output.get(), in, info)) {
      state.SkipWithError("render refused");
      return;
    }
    static_cast<void>(s.session.filter()->parameterChanged(0));  // never a stored frame
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The clip as 8-bit ARGB frames, and an output frame.
struct Frames {
  std::vector<std::vector<uint8_t>> in;
  std::vector<uint8_t> out = std::vector<uint8_t>(size_t{4} * kW * kH);
  Frames() {
    for (const vphost::Frame& f : clip()) {
      std::vector<uint8_t> argb(size_t{4} * kW * kH);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const uint16_t* p = f.rowPtr(y) + 4 * x;
          uint8_t* d = argb.data() + (size_t{4} * kW * static_cast<size_t>(y)) + 4 * static_cast<size_t>(x);
          d[0] = static_cast<uint8_t>(p[3]), d[1] = static_cast<uint8_t>(p[0]), d[2] = static_cast<uint8_t>(p[1]);
          d[3] = static_cast<uint8_t>(p[2]);
        }
      in.push_back(std::move(argb));
    }
  }
};

template <class Fn>
Fn bound(void* lib, const char* name) {
  return lib != nullptr ? reinterpret_cast<Fn>(::dlsym(lib, name)) : nullptr;
}

// Tiles of blockW x blockH with `overlap` margins over the frame, cut from
// `in`, run through `tileFn` and written back into `out`.
template <class F>
void walkTiles8(const uint8_t* in, uint8_t* out, int blockW, int blockH, int overlap, std::vector<uint8_t>& tile,
                F&& tileFn) {
  blockIterator it;
  if (blockIterator_init(&it, blockW, blockH, overlap, overlap, 0, 0, kW, kH) == 0) return;
  do {
    static_cast<void>(copyToBlock_8uC48uC3(tile.data(), 3 * blockW, blockW, blockH, in, 4 * kW, kW, kH, it.x, it.y));
    tileFn(it);
    static_cast<void>(copyFromBlock_8uC48uC3(out, 4 * kW, it.x + overlap, it.y + overlap, it.curW, it.curH,
                                             tile.data(), 3 * blockW, overlap, overlap));
  } while (blockIterator_next(&it) != 0);
}

enum class Filter { kWavelet, kSharpen, kDeblock };

void exportDirectly(benchmark::State& state, Filter filter) {
  void* lib = ::dlopen((std::string(VP_PLUGIN_DIR) + "/" + VP_LIBRARY_FILE).c_str(), RTLD_LAZY | RTLD_LOCAL);
  const auto wavelet = bound<decltype(&mrwldn4scale_ARGBJointly)>(lib, "mrwldn4scale_ARGBJointly");
  const auto sharpen = bound<decltype(&mrwldnRGB_1s)>(lib, "mrwldnRGB_1s");
  const auto deJpeg = bound<decltype(&kxDeJpeg)>(lib, "kxDeJpeg");
  if (wavelet == nullptr || sharpen == nullptr || deJpeg == nullptr || clip().empty()) {
    state.SkipWithError("no core library or frames");
    return;
  }
  Frames frames;
  // The defaults' values for 8-bit frames.
  float thr[12] = {0.125f, 0.125f, 0.125f, 0.25f, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f, 0, 0, 0};
  float hardness[12];
  std::fill(hardness, hardness + 12, (1.000001f - 0.5f) * 6.0f);
  float gains[4] = {1, 1, 1, 0};
  float yRadius[2] = {1.25f, 1.25f}, cRadius[2] = {2, 1.25f}, bands[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  std::vector<uint8_t> tile(size_t{266} * 146 * 3 * 2);
  int i = 0;
  for (auto _ : state) {
    const uint8_t* in = frames.in[static_cast<size_t>(i++ % kClip)].data();
    switch (filter) {
      case Filter::kWavelet:
        for (int row = 0; row < 2; ++row)
          for (int col = 0; col < 2; ++col)
            static_cast<void>(wavelet(0, const_cast<uint8_t*>(in), 4 * kW, kW, kH, 362 * col, 290 * row, 362, 290,
                                      frames.out.data(), 4 * kW, thr, hardness, gains, 1.0f - 0.9f, 4, 3));
        break;
      case Filter::kSharpen:
        walkTiles8(in, frames.out.data(), 138, 132, 8, tile, [&](const blockIterator& it) {
          static_cast<void>(sharpen(0, tile.data(), 138, 132, 8, 8, it.curW, it.curH, 0, yRadius, 0.078125f, 1.25f, 1,
                                    0.125f, 8, 5, cRadius, 1, 0.125f, 0.125f, 1.0f, 0, 0, 1, bands));
        });
        break;
      case Filter::kDeblock:
        walkTiles8(in, frames.out.data(), 266, 140, 12, tile, [&](const blockIterator&) {
          static_cast<void>(deJpeg(0, tile.data(), 3, 3 * 266, 266, 140, 69, 1, 1, 0));
        });
        break;
    }
    benchmark::DoNotOptimize(frames.out.data());
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  ::dlclose(lib);
}

void BM_fxWaveletThroughHost(benchmark::State& s) { throughHost(s, "fx-wavelet"); }
void BM_fxWaveletEffect(benchmark::State& s) { effect(s, "fx-wavelet"); }
void BM_fxWaveletEffectOverNullCore(benchmark::State& s) { effect(s, "fx-wavelet", true); }
void BM_waveletExport(benchmark::State& s) { exportDirectly(s, Filter::kWavelet); }
void BM_fxSharpenYUVThroughHost(benchmark::State& s) { throughHost(s, "fx-sharpen-yuv"); }
void BM_fxSharpenYUVEffect(benchmark::State& s) { effect(s, "fx-sharpen-yuv"); }
void BM_fxSharpenYUVEffectOverNullCore(benchmark::State& s) { effect(s, "fx-sharpen-yuv", true); }
void BM_sharpenExport(benchmark::State& s) { exportDirectly(s, Filter::kSharpen); }
void BM_fxDeblockThroughHost(benchmark::State& s) { throughHost(s, "fx-deblock"); }
void BM_fxDeblockEffect(benchmark::State& s) { effect(s, "fx-deblock"); }
void BM_fxDeblockEffectOverNullCore(benchmark::State& s) { effect(s, "fx-deblock", true); }
void BM_deJpegExport(benchmark::State& s) { exportDirectly(s, Filter::kDeblock); }

BENCHMARK(BM_fxWaveletThroughHost)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_fxWaveletEffect)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_fxWaveletEffectOverNullCore)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_waveletExport)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_fxSharpenYUVThroughHost)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_fxSharpenYUVEffect)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_fxSharpenYUVEffectOverNullCore)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_sharpenExport)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_fxDeblockThroughHost)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_fxDeblockEffect)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_fxDeblockEffectOverNullCore)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_deJpegExport)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
