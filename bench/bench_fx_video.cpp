// The two video-object FxPlug filters as a host drives them (vphost's FxPlug
// host over PAL frames held in memory, one render a frame, a forward
// sequence), beside the same core objects driven directly with the same
// frames and values: the difference is the framework's share of a frame
// (the region fetched through the input frame object, the output and alpha
// passes, for interlaced clips the weave and the store's second field).
//   fx-enlarge at its defaults: 720 x 576, region 360 x 288 at (180, 144).
//   fx-di5f in Final Cut Pro on an upper-field-first clip: 720 x 576.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fx_host_clip.h"
#include "fx_session.h"
#include "vidproc.h"

namespace {

constexpr int kW = vpbench::kFxClipWidth, kH = vpbench::kFxClipHeight, kClip = vpbench::kFxClipLength;

const std::vector<vphost::Frame>& clip() { return vpbench::fxHostClip(); }

void renderThroughHost(benchmark::State& state, const char* bundle, vphost::FieldOrder order) {
  vphost::FxOptions options;
  options.fieldOrder = order;
  vpbench::renderClipThroughHost(state, bundle, options, 0, kClip);
}

// The clip's frames cut to a region, served as ARGB at 8 units a frame.
struct RegionClip {
  int x, y, w, h;
  static int fetch(void* user, int32_t time, void* dst, int rowBytes, int w, int h, int* bytesPerSample) {
    const auto& r = *static_cast<const RegionClip*>(user);
    *bytesPerSample = 1;
    if (time < 0 || time / 8 >= kClip) return KX_CB_NO_FRAME;
    const vphost::Frame& f = clip()[static_cast<size_t>(time / 8)];
    for (int yy = 0; yy < h; ++yy) {
      const uint16_t* s = f.rowPtr(r.y + yy) + 4 * r.x;
      auto* d = static_cast<uint8_t*>(dst) + static_cast<size_t>(yy) * rowBytes;
      for (int xx = 0; xx < w; ++xx) {
        d[4 * xx] = static_cast<uint8_t>(s[4 * xx + 3]);
        for (int c = 0; c < 3; ++c) d[4 * xx + 1 + c] = static_cast<uint8_t>(s[4 * xx + c]);
      }
    }
    return 0;
  }
  static int progress(void*) { return 0; }
};

void renderDirectly(benchmark::State& state, bool enlarge) {
  void* lib = ::dlopen((std::string(VP_PLUGIN_DIR) + "/" + VP_LIBRARY_FILE).c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (lib == nullptr) {
    state.SkipWithError("no core library");
    return;
  }
  RegionClip region = enlarge ? RegionClip{180, 144, 360, 288} : RegionClip{0, 0, kW, kH};
  ObjHandle* h = nullptr;
  if (enlarge) {
    h = reinterpret_cast<decltype(&kxRez2XInit)>(::dlsym(lib, "kxRez2XInit"))(
        &RegionClip::fetch, &RegionClip::progress, &region, 8, 1, region.w, region.h, 1);
    static_cast<void>(reinterpret_cast<decltype(&kxRez2XParam)>(::dlsym(lib, "kxRez2XParam"))(
        h, 8, 4.0f, 2.0f, 0.625f, 1.125f, 1.125f, 2, 0, 0, 2));
  } else {
    h = reinterpret_cast<decltype(&kxDeInterlaceInit)>(::dlsym(lib, "kxDeInterlaceInit"))(
        &RegionClip::fetch, &RegionClip::progress, &region, 8, 1, kW, kH, 1);
    static_cast<void>(reinterpret_cast<decltype(&kxDeInterlaceParam)>(::dlsym(lib, "kxDeInterlaceParam"))(
        h, 0, 3, 5.0f, 0.025f, 0.65f, 8));
  }
  const auto proc =
      reinterpret_cast<decltype(&kxRez2XProc)>(::dlsym(lib, enlarge ? "kxRez2XProc" : "kxDeInterlaceProc"));
  std::vector<uint8_t> out(size_t{4} * kW * kH);
  int i = 0;
  for (auto _ : state) {
    if (proc(h, &region, 8 * (i++ % kClip), out.data(), 4 * kW, kW, kH) != 0) {
      state.SkipWithError("Proc failed");
      break;
    }
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  static_cast<void>(reinterpret_cast<decltype(&kxObjFree)>(::dlsym(lib, "kxObjFree"))(h));
  ::dlclose(lib);
}

void BM_fxEnlargeThroughHost(benchmark::State& s) { renderThroughHost(s, "fx-enlarge.so", vphost::FieldOrder::kProgressive); }
void BM_rez2XObjectOnTheRegion(benchmark::State& s) { renderDirectly(s, true); }
void BM_fxDI5fThroughHostFields(benchmark::State& s) { renderThroughHost(s, "fx-di5f.so", vphost::FieldOrder::kUpperFirst); }
void BM_deInterlaceObject(benchmark::State& s) { renderDirectly(s, false); }

BENCHMARK(BM_fxEnlargeThroughHost)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_rez2XObjectOnTheRegion)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_fxDI5fThroughHostFields)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_deInterlaceObject)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
