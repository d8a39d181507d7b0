// What the video-object benchmarks share: a clip of textured ARGB frames
// served through the frame callback, and the core library opened by file
// name as the plug-ins open it.
#pragma once

#include <dlfcn.h>
#include <omp.h>
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_checked.h"
#include "bench_frames.h"
#include "image/core/image.h"
#include "vidproc.h"

namespace vpbench {

constexpr int kClipStep = 8;  // time units a frame
constexpr int kClipLength = 16;

// A textured scene panning by (1.5, -0.5) samples per picture with seeded
// noise, as ARGB frames and as their luma. A progressive clip shows one
// picture a frame; an interlaced one weaves two, the even rows first.
struct ArgbClip {
  int w, h;
  std::vector<std::vector<uint8_t>> argb;
  std::vector<Image<uint8_t>> luma;
  ArgbClip(int width, int height, bool interlaced = false)
      : w(width), h(height), argb(kClipLength), luma(kClipLength) {
    for (int k = 0; k < kClipLength; ++k) {
      Image<uint8_t> noise(w, h);
      fillSeeded(noise, 0, 12, 7 + k);
      argb[k].resize(size_t(4) * w * h);
      luma[k].allocate(w, h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const double picture = interlaced ? 2 * k + (y & 1) : k;
          const double u = x - 1.5 * picture, v = y + 0.5 * picture;
          const double s = 110 + 60 * std::sin(0.21 * u + 0.07 * v) * std::cos(0.05 * u - 0.19 * v);
          const auto g = static_cast<uint8_t>(s + noise.at(x, y));
          uint8_t* p = &argb[k][(size_t(y) * w + x) * 4];
          p[0] = 255, p[1] = g, p[2] = uint8_t(g * 3 / 4 + 40), p[3] = uint8_t(255 - g);
          luma[k].at(x, y) = g;
        }
    }
  }
};

// The frame callback over an ArgbClip (the user pointer), repeating it.
inline int serveClip(void* user, int32_t time, void* dst, int rowBytes, int w, int h, int* bytesPerSample) {
  const ArgbClip& clip = *static_cast<const ArgbClip*>(user);
  if (time < 0 || w != clip.w || h != clip.h) return KX_CB_NO_FRAME;
  const std::vector<uint8_t>& f = clip.argb[size_t(time / kClipStep) % kClipLength];
  for (int y = 0; y < h; ++y)
    std::copy_n(&f[size_t(y) * w * 4], size_t(4) * w, static_cast<uint8_t*>(dst) + size_t(y) * rowBytes);
  *bytesPerSample = 1;
  return 0;
}

struct Library {
  void* handle = ::dlopen((std::string(VP_LIBRARY_DIR) + "/" + VP_LIBRARY_FILE).c_str(), RTLD_LAZY | RTLD_LOCAL);
  template <class Fn>
  Fn bind(const char* name) const {
    return handle != nullptr ? reinterpret_cast<Fn>(::dlsym(handle, name)) : nullptr;
  }
};

inline const Library& library() {
  static const Library lib;
  return lib;
}

// The threads a benchmark argument asks for: 0 means all cores.
inline int threadsOf(const benchmark::State& st, int arg) {
  return st.range(arg) > 0 ? static_cast<int>(st.range(arg)) : omp_get_num_procs();
}

// The page faults (minor and major) of the process so far.
inline int64_t pageFaults() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return int64_t(u.ru_minflt) + int64_t(u.ru_majflt);
}

// Times one output a benchmark iteration, as a plug-in asks for them: at
// start, start + step, ... on `threads` threads, the first `warm` outputs
// untimed (they fill the object's cache). render(t) makes the output at t
// (Param, then Proc) and answers Proc's status. The rate is reported under
// rateName, and the page faults of the timed outputs under "faults".
template <class Render>
void timeOutputs(benchmark::State& st, int threads, int32_t start, int32_t step, int warm, const char* rateName,
                 Render&& render) {
  const int saved = omp_get_max_threads();
  omp_set_num_threads(threads);
  int32_t t = start;
  for (int i = 0; i < warm; ++i, t += step) expectResult(st, render(t), 0);
  const int64_t faults = pageFaults();
  for (auto _ : st) {
    if (render(t) != 0) st.SkipWithError("Proc failed");
    t += step;
    benchmark::ClobberMemory();
  }
  st.counters["faults"] = double(pageFaults() - faults);
  omp_set_num_threads(saved);
  st.counters["threads"] = threads;
  st.counters[rateName] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace vpbench
