// The video objects alone on the frames of a PNG sequence, as the effects
// drive them at their defaults: the yardstick of bench/road.sh, which times
// vphost on the same files. The frames are read before the timing, so no
// PNG work is in the figure; each iteration renders the whole sequence with
// a fresh object (its frame cache starts empty, as in a vphost run).
//
//   VP_ROAD_FRAMES=dir/in_%03d.png VP_ROAD_COUNT=20 bench_road
//
// BM_roadRez2x: the 2x object (Enlarge at zoom 2), one output a frame.
// BM_roadDeinterlace: the deinterlacing object (Deinterlace, top field
// first), one output a field, as vphost -r 50 on a 25 frames/s clip.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "png_io.h"
#include "video_clip.h"

namespace {

constexpr int32_t kFrameTime = 1000;  // host time units a frame

struct RoadFrames {
  int w = 0, h = 0;
  std::vector<std::vector<uint8_t>> argb;
  std::string error;
};

const RoadFrames& roadFrames() {
  static const RoadFrames frames = [] {
    RoadFrames f;
    const char* pattern = std::getenv("VP_ROAD_FRAMES");
    const char* count = std::getenv("VP_ROAD_COUNT");
    if (pattern == nullptr || count == nullptr) {
      f.error = "set VP_ROAD_FRAMES (a printf pattern) and VP_ROAD_COUNT";
      return f;
    }
    for (int i = 1; i <= std::atoi(count); ++i) {
      char name[4096];
      std::snprintf(name, sizeof name, pattern, i);
      vphost::PngInfo info;
      if (!vphost::readPngInfo(name, info, f.error)) return f;
      f.w = info.width;
      f.h = info.height;
      std::vector<uint8_t>& px = f.argb.emplace_back(static_cast<size_t>(f.w) * f.h * 4);
      vphost::PixelView v;
      v.data = px.data();
      v.rowBytes = f.w * 4;
      v.width = f.w;
      v.height = f.h;
      v.at = vphost::kOrderARGB;
      if (!vphost::readPng(name, v, f.error)) return f;
    }
    return f;
  }();
  return frames;
}

int serveRoad(void* user, int32_t time, void* dst, int rowBytes, int w, int h, int* bytesPerSample) {
  const RoadFrames& f = *static_cast<const RoadFrames*>(user);
  if (time < 0 || w != f.w || h != f.h) return KX_CB_NO_FRAME;
  const size_t index = std::min(static_cast<size_t>(time / kFrameTime), f.argb.size() - 1);
  for (int y = 0; y < h; ++y)
    std::copy_n(&f.argb[index][size_t(y) * w * 4], size_t(4) * w, static_cast<uint8_t*>(dst) + size_t(y) * rowBytes);
  *bytesPerSample = 1;
  return 0;
}

// Times whole runs over the frames: an object from make(), step(object, i,
// output) for each of `outputs` outputs, the object freed; `bound` says
// whether the object's functions were found.
template <class Make, class Step>
void timeRuns(benchmark::State& st, bool bound, size_t outputs, size_t outBytes, Make&& make, Step&& step) {
  const RoadFrames& f = roadFrames();
  const auto release = vpbench::library().bind<decltype(&kxObjFree)>("kxObjFree");
  if (!f.error.empty() || f.argb.empty() || !bound || !release) {
    st.SkipWithError(f.error.empty() ? "libvidproc not found" : f.error.c_str());
    return;
  }
  std::vector<uint8_t> out(outBytes);
  for (auto _ : st) {
    ObjHandle* obj = make(f);
    for (size_t i = 0; i < outputs; ++i) vpbench::expectResult(st, step(obj, static_cast<int32_t>(i), out.data()), 0);
    vpbench::expectResult(st, release(obj), 1);
  }
  st.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(st.iterations() * outputs), benchmark::Counter::kIsRate);
}

void BM_roadRez2x(benchmark::State& st) {
  const auto& lib = vpbench::library();
  const auto init = lib.bind<decltype(&kxRez2XInit)>("kxRez2XInit");
  const auto param = lib.bind<decltype(&kxRez2XParam)>("kxRez2XParam");
  const auto proc = lib.bind<decltype(&kxRez2XProc)>("kxRez2XProc");
  RoadFrames& f = const_cast<RoadFrames&>(roadFrames());
  timeRuns(
      st, init && param && proc, f.argb.size(), size_t(16) * f.w * f.h,
      [&](const RoadFrames&) { return init(serveRoad, nullptr, &f, kFrameTime, kFrameTime / 8, f.w, f.h, 1); },
      [&](ObjHandle* obj, int32_t i, uint8_t* out) {
        // Enlarge's defaults: threshold 4, luma noise 0.5 x 4, temporal
        // 0.625, sharpness 1.25 -> 1.125, noise level 2, no chroma
        // filtering, grain 2.
        const int set = param(obj, kFrameTime, 4.0f, 2.0f, 0.625f, 1.125f, 1.125f, 2, 0, 0, 2);
        return set != 0 ? set : proc(obj, &f, i * kFrameTime, out, 8 * f.w, 2 * f.w, 2 * f.h);
      });
}

void BM_roadDeinterlace(benchmark::State& st) {
  const auto& lib = vpbench::library();
  const auto init = lib.bind<decltype(&kxDeInterlaceInit)>("kxDeInterlaceInit");
  const auto param = lib.bind<decltype(&kxDeInterlaceParam)>("kxDeInterlaceParam");
  const auto proc = lib.bind<decltype(&kxDeInterlaceProc)>("kxDeInterlaceProc");
  RoadFrames& f = const_cast<RoadFrames&>(roadFrames());
  timeRuns(
      st, init && param && proc, 2 * f.argb.size(), size_t(4) * f.w * f.h,
      [&](const RoadFrames&) { return init(serveRoad, nullptr, &f, kFrameTime, kFrameTime / 8, f.w, f.h, 1); },
      [&](ObjHandle* obj, int32_t i, uint8_t* out) {
        // Deinterlace's defaults, top field first: 3 candidates, threshold
        // 5, fusion 0.025, balance 0xA666.
        const int set = param(obj, 0, 3, 5.0f, 0.025f, 0xA666 / 65536.0f, kFrameTime);
        return set != 0 ? set : proc(obj, &f, i * kFrameTime / 2, out, 4 * f.w, f.w, f.h);
      });
}

// One iteration is a whole sequence: seconds for the 2x object. Repeat with
// --benchmark_repetitions.
BENCHMARK(BM_roadRez2x)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_roadDeinterlace)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
