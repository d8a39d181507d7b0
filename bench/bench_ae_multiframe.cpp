// The three multi-frame effects at 720x576 (mirrored city frames with noise
// of sigma 10), frame 4 of 9 at their defaults: through the host library of
// vphost in this process (the input copied to the output, neighbours checked
// out, tiles walked by the kit, progress reported), against the core
// library's export called directly over the same windows and tiles with the
// same tile copies, spread over the cores the same way. The ratio of the two
// is the host's and kit's overhead.
//
//   bench_ae_multiframe --benchmark_filter=Host|Direct
#include <dlfcn.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "clean_settings.h"
#include "denoise_enhance_settings.h"
#include "multiframe_clip.h"
#include "tile_functions.h"
#include "vidproc.h"

namespace {

constexpr int kWidth = 720, kHeight = 576, kFrame = 4;

const std::vector<vphost::Frame>& clip() {
  static const std::vector<vphost::Frame> frames =
      vpbench::noisy(vpbench::mirrored(vpbench::cityFrames(), kWidth, kHeight), 10.0, 1);
  return frames;
}

// The clip as 8-bit host worlds.
struct Worlds {
  std::vector<std::unique_ptr<vphost::World>> w;
  Worlds() {
    for (const vphost::Frame& f : clip()) {
      w.push_back(std::make_unique<vphost::World>());
      w.back()->allocate(f.width, f.height, false);
      vphost::frameToWorld(f, w.back()->def());
    }
  }
  PF_LayerDef& operator[](int i) { return w[static_cast<size_t>(i)]->def(); }
};

void* core() {
  static void* lib = ::dlopen((std::string(VP_PLUGIN_DIR) + "/" + VP_LIBRARY_FILE).c_str(), RTLD_LAZY | RTLD_LOCAL);
  return lib;
}

void copyFrame(const PF_LayerDef& from, PF_LayerDef& to) {
  for (int y = 0; y < from.height; ++y)
    std::memcpy(static_cast<uint8_t*>(to.data) + int64_t{y} * to.rowbytes,
                static_cast<const uint8_t*>(from.data) + int64_t{y} * from.rowbytes, size_t(from.width) * 4);
}

void cleanDirect(Worlds& frames, PF_LayerDef& out, CleanSpace space) {
  static const auto sndn = reinterpret_cast<decltype(&kxsndn_8uRGBFn)>(::dlsym(core(), "kxsndn_8uRGBFn"));
  copyFrame(frames[kFrame], out);
  CleanParams p;
  p.space = space;
  if (space == CleanSpace::kYc) p.adjust1 = p.adjust2 = 1.5f;
  const CleanValues v = cleanValues(p);
  const FrameWindow w = *cleanWindowForChoice(2);
  const CleanTiles t = cleanTiles(kWidth, kHeight);
  float thresholds[3] = {v.thresholds[0], v.thresholds[1], v.thresholds[2]};
  float radii[3] = {v.radii[0], v.radii[1], v.radii[2]};
  std::vector<blockIterator> jobs;
  blockIterator it;
  if (blockIterator_init(&it, t.blockW, t.blockH, t.overlapX, t.overlapY, 0, 0, kWidth, kHeight) == 1) do {
      jobs.push_back(it);
    } while (blockIterator_next(&it) == 1);
  // The tiles spread over the cores as the effects spread them, each thread
  // with tile buffers of its own.
#pragma omp parallel
  {
    std::vector<std::vector<uint8_t>> buffers(size_t(w.count), std::vector<uint8_t>(size_t(t.blockW) * t.blockH * 3));
    void* tiles[5];
    for (int i = 0; i < w.count; ++i) tiles[i] = buffers[size_t(i)].data();
#pragma omp for schedule(dynamic, 1)
    for (size_t j = 0; j < jobs.size(); ++j) {
      const blockIterator& b = jobs[j];
      for (int i = 0; i < w.count; ++i) {
        const PF_LayerDef& f = frames[kFrame + i - w.current];
        static_cast<void>(copyToBlock_8uC48uC3(static_cast<unsigned char*>(tiles[i]), 3 * t.blockW, t.blockW,
                                               t.blockH, static_cast<const unsigned char*>(f.data), f.rowbytes,
                                               f.width, f.height, b.x, b.y));
      }
      static_cast<void>(sndn(tiles, w.count, w.current, t.blockW, t.blockH, b.overlapX, b.overlapY, b.curW, b.curH,
                             thresholds, radii, v.iteration, v.mode));
      static_cast<void>(copyFromBlock_8uC48uC3(static_cast<unsigned char*>(out.data), out.rowbytes,
                                               b.x + b.overlapX, b.y + b.overlapY, b.curW, b.curH,
                                               static_cast<const unsigned char*>(tiles[w.current]), 3 * t.blockW,
                                               b.overlapX, b.overlapY));
    }
  }
}

void denoiseEnhanceDirect(Worlds& frames, PF_LayerDef& out) {
  static const auto filt = reinterpret_cast<decltype(&kxSRFilt_NFrames_YC)>(::dlsym(core(), "kxSRFilt_NFrames_YC"));
  copyFrame(frames[kFrame], out);
  void* data[9];
  int pitches[9];
  for (int k = -4; k <= 4; ++k) {
    data[4 + k] = frames[kFrame + k].data;
    pitches[4 + k] = frames[kFrame + k].rowbytes;
  }
  const DenoiseEnhanceValues v = denoiseEnhanceValues({}, false);
  const DenoiseEnhanceTiles t = denoiseEnhanceTiles(kWidth, kHeight);
#pragma omp parallel for schedule(dynamic, 1)
  for (int j = 0; j < t.cols * t.rows; ++j) {
    const int x = (j % t.cols) * t.blockW, y = (j / t.cols) * t.blockH;
    int strength[2] = {v.strength[0], v.strength[1]};
    static_cast<void>(filt(0, data, pitches, kWidth, kHeight, 9, x, y, std::min(t.blockW, kWidth - x),
                           std::min(t.blockH, kHeight - y), out.data, out.rowbytes, v.threshold, v.sharpness,
                           v.pixelWeight, v.chromaWeight, strength, v.balance, 0));
  }
}

enum Effect { kDenoiseEnhance, kCleanYc, kCleanRgb };
constexpr const char* kPlugins[] = {"ae-denoise-enhance", "ae-clean-yc", "ae-clean-rgb"};

void BM_Host(benchmark::State& state) {
  const Effect e = static_cast<Effect>(state.range(0));
  vpbench::EffectRun run(kPlugins[e], clip());
  if (!run.ok()) {
    state.SkipWithError("the plug-in cannot be loaded");
    return;
  }
  vphost::World out;
  for (auto _ : state)
    if (run.render(kFrame, out) != 0) state.SkipWithError("render failed");
  state.SetLabel(kPlugins[e]);
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Direct(benchmark::State& state) {
  const Effect e = static_cast<Effect>(state.range(0));
  if (core() == nullptr) {
    state.SkipWithError("no core library");
    return;
  }
  Worlds frames;
  vphost::World out;
  out.allocate(kWidth, kHeight, false);
  for (auto _ : state) {
    if (e == kDenoiseEnhance)
      denoiseEnhanceDirect(frames, out.def());
    else
      cleanDirect(frames, out.def(), e == kCleanYc ? CleanSpace::kYc : CleanSpace::kRgb);
  }
  state.SetLabel(kPlugins[e]);
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// What the host itself costs a render: one 720x576 frame read into a world
// (the input and every checked-out neighbour).
void BM_HostFrameLoad(benchmark::State& state) {
  const vphost::Frame& frame = clip()[kFrame];
  vphost::World w;
  w.allocate(kWidth, kHeight, false);
  for (auto _ : state) vphost::frameToWorld(frame, w.def());
}

BENCHMARK(BM_Host)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Direct)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HostFrameLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
