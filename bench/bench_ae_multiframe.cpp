// The three multi-frame effects at 720x576 over a clip rendered frame after
// frame, as vphost renders it (the nine city frames going back and forth for
// 36 frames, each with noise of sigma 10 of its own; the effects at their
// defaults), through the host library of vphost in this process (frame
// set-up, render and set-down; the input copied to the output, neighbours
// checked out, tiles walked by the kit, progress reported) against the core
// library's export called directly over the same frames, already in memory
// as worlds, with the same windows, tiles and tile copies, spread over the
// cores the same way. Each iteration is the next frame of the clip, the last
// followed by the first. The ratio of the two is the host's and kit's
// overhead; BM_HostWork is the host's own share, measured apart: the same
// walk through an effect that only checks out its window and copies its
// input.
//
//   bench_ae_multiframe --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//   OMP_WAIT_POLICY=passive bench_ae_multiframe ...   (idle workers asleep, as vphost runs effects)
#include <dlfcn.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "clean_settings.h"
#include "denoise_enhance_settings.h"
#include "multiframe_clip.h"
#include "tile_functions.h"
#include "vidproc.h"

namespace {

constexpr int kWidth = 720, kHeight = 576, kClipFrames = 36;
constexpr int64_t kFrameTime = 1000;  // host units a frame, as vphost times a clip
constexpr int64_t kClipTime = kClipFrames * kFrameTime;

const std::vector<vphost::Frame>& clip() {
  static const std::vector<vphost::Frame> frames = vpbench::noisy(
      vpbench::mirrored(vpbench::backAndForth(vpbench::cityFrames(), kClipFrames), kWidth, kHeight), 10.0, 1);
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
  // The frame shown at host time t: the last one is held up to the clip's
  // end, as the host holds it.
  PF_LayerDef& shownAt(int64_t t) { return (*this)[static_cast<int>(std::min<int64_t>(t / kFrameTime, kClipFrames - 1))]; }
};

void* core() {
  static void* lib = ::dlopen((std::string(VP_PLUGIN_DIR) + "/" + VP_LIBRARY_FILE).c_str(), RTLD_LAZY | RTLD_LOCAL);
  return lib;
}

// The effects' first step, on all cores as the host's copy does it.
void copyFrame(const PF_LayerDef& from, PF_LayerDef& to) {
#pragma omp parallel for schedule(static)
  for (int y = 0; y < from.height; ++y)
    std::memcpy(static_cast<uint8_t*>(to.data) + int64_t{y} * to.rowbytes,
                static_cast<const uint8_t*>(from.data) + int64_t{y} * from.rowbytes, size_t(from.width) * 4);
}

void cleanDirect(Worlds& frames, int n, PF_LayerDef& out, CleanSpace space) {
  static const auto sndn = reinterpret_cast<decltype(&kxsndn_8uRGBFn)>(::dlsym(core(), "kxsndn_8uRGBFn"));
  copyFrame(frames[n], out);
  CleanParams p;
  p.space = space;
  if (space == CleanSpace::kYc) p.adjust1 = p.adjust2 = 1.5f;
  const CleanValues v = cleanValues(p);
  const FrameWindow w = clipFrameWindow(*cleanWindowForChoice(2), n * kFrameTime, kFrameTime, kClipTime);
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
        const PF_LayerDef& f = frames.shownAt(windowFrameTime(w, i, n * kFrameTime, kFrameTime));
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

void denoiseEnhanceDirect(Worlds& frames, int n, PF_LayerDef& out) {
  static const auto filt = reinterpret_cast<decltype(&kxSRFilt_NFrames_YC)>(::dlsym(core(), "kxSRFilt_NFrames_YC"));
  copyFrame(frames[n], out);
  const bool spatial = denoiseEnhanceSpatialOnly(n * kFrameTime, kFrameTime, kClipTime, false);
  void* data[9];
  int pitches[9];
  for (int k = -4; k <= 4; ++k) {
    const PF_LayerDef& f = frames[spatial ? n : n + k];
    data[4 + k] = f.data;
    pitches[4 + k] = f.rowbytes;
  }
  const DenoiseEnhanceValues v = denoiseEnhanceValues({}, spatial);
  const DenoiseEnhanceTiles t = denoiseEnhanceTiles(kWidth, kHeight);
#pragma omp parallel for schedule(dynamic, 1)
  for (int j = 0; j < t.cols * t.rows; ++j) {
    const int x = (j % t.cols) * t.blockW, y = (j / t.cols) * t.blockH;
    int strength[2] = {v.strength[0], v.strength[1]};
    static_cast<void>(filt(v.mode, data, pitches, kWidth, kHeight, 9, x, y, std::min(t.blockW, kWidth - x),
                           std::min(t.blockH, kHeight - y), out.data, out.rowbytes, v.threshold, v.sharpness,
                           v.pixelWeight, v.chromaWeight, strength, v.balance, 0));
  }
}

enum Effect { kDenoiseEnhance, kCleanYc, kCleanRgb };
constexpr const char* kPlugins[] = {"ae-denoise-enhance", "ae-clean-yc", "ae-clean-rgb"};

void framesPerSecond(benchmark::State& state, Effect e) {
  state.SetLabel(kPlugins[e]);
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Host(benchmark::State& state) {
  const Effect e = static_cast<Effect>(state.range(0));
  vpbench::EffectRun run(kPlugins[e], clip());
  if (!run.ok()) {
    state.SkipWithError("the plug-in cannot be loaded");
    return;
  }
  vphost::World out;
  int n = 0;
  for (auto _ : state) {
    if (run.render(n, out) != 0) state.SkipWithError("render failed");
    n = (n + 1) % kClipFrames;
  }
  framesPerSecond(state, e);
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
  int n = 0;
  for (auto _ : state) {
    if (e == kDenoiseEnhance)
      denoiseEnhanceDirect(frames, n, out.def());
    else
      cleanDirect(frames, n, out.def(), e == kCleanYc ? CleanSpace::kYc : CleanSpace::kRgb);
    n = (n + 1) % kClipFrames;
  }
  framesPerSecond(state, e);
}

// An effect that does only what the host serves a multi-frame render: it
// copies its input and checks out the frames of its window (the frames up to
// `g_reach` on either side that lie within the clip), nearest first.
int g_reach = 4;

PF_Err windowOnly(PF_Cmd cmd, PF_InData* in, PF_OutData*, PF_ParamDef* params[], PF_LayerDef* output, void*) {
  if (cmd != PF_Cmd_RENDER) return PF_Err_NONE;
  if (const PF_Err err = in->utils->copy(in->effect_ref, &params[0]->u.ld, output, nullptr, nullptr); err != 0)
    return err;
  PF_ParamDef frames[8];
  int count = 0;
  for (int k = 1; k <= g_reach; ++k)
    for (const int side : {-1, 1}) {
      const A_long t = in->current_time + side * k * in->time_step;
      if (t < 0 || t >= in->total_time) continue;
      if (const PF_Err err = in->inter.checkout_param(in->effect_ref, 0, t, in->time_step, in->time_scale,
                                                      &frames[count]);
          err != PF_Err_NONE)
        return err;
      ++count;
    }
  while (count > 0) static_cast<void>(in->inter.checkin_param(in->effect_ref, &frames[--count]));
  return PF_Err_NONE;
}

void BM_HostWork(benchmark::State& state) {
  g_reach = static_cast<int>(state.range(0));
  static const PF_Registration reg{PF_REGISTRATION_REVISION, "Window", "Window", "bench", 0x118000, 0};
  vphost::MemorySource source(clip());
  vphost::AeEffect effect;
  effect.attach(windowOnly, &reg);
  vphost::AeSession session(effect, source, vphost::AeOptions{});
  if (session.globalSetup() != 0) state.SkipWithError("set-up failed");
  vphost::World out;
  int n = 0;
  for (auto _ : state) {
    if (session.render(n, out) != 0) state.SkipWithError("render failed");
    n = (n + 1) % kClipFrames;
  }
  state.SetLabel(std::to_string(2 * g_reach + 1) + "-frame window");
}

// One frame read into a world by the host's conversion, on one core and in
// strips on all (what a render costs the host for each frame it has not
// kept).
void BM_HostFrameRead(benchmark::State& state) {
  const vphost::Frame& frame = clip()[4];
  vphost::World w;
  w.allocate(kWidth, kHeight, false);
  for (auto _ : state) {
    if (state.range(0) == 0)
      vphost::convertPixels(vphost::viewOf(frame), vphost::viewOf(w.def()));
    else
      vphost::convertPixelsInStrips(vphost::viewOf(frame), vphost::viewOf(w.def()));
  }
  state.SetLabel(state.range(0) == 0 ? "one core" : "strips");
}

BENCHMARK(BM_Host)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Direct)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HostWork)->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HostFrameRead)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
