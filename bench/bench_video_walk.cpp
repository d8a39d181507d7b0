// The video objects and the 2x tile export over real footage, driven as a
// host drives them: the night-city frames of tests/data (city_030..038),
// played forward and back so that the walk never cuts, enlarged to the
// benchmark's size and served from memory by the frame callback.
//
//   - deinterlacing object, 704 x 400, 8 and 16 bits: the frames are woven
//     from two successive pictures (even rows first) and the host asks one
//     output a field (Proc at every half frame step), so that every Proc
//     rebuilds one new field and fetches a new source every other call;
//   - 2x object, PAL 720 x 576 -> 1440 x 1152, at the default edge
//     sharpening (1.1) and without it (1.0), one Proc a frame;
//   - kxSR2X_NFrames_8uRGB_Y on a 352 x 200 frame cut into four tiles of
//     176 x 100, the tiles of successive frames handed to host threads as a
//     plug-in host does (each call then runs on its own thread).
//
// Each run makes 100 outputs after a few untimed ones (the objects' caches
// filled); the counter "faults" is the page faults (minor and major) of the
// process during those 100 outputs. The label
// carries an FNV-1a hash of the last output, which a change that keeps the
// output bit for bit keeps too. Args: threads (1..8, 0 for all cores), and
// the bits or the sharpening.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench_checked.h"
#include "engines/sr2x/sr2x_kernel.h"
#include "png_io.h"
#include "vidproc.h"
#include "video_clip.h"

namespace {

using vpbench::library;
using vpbench::pageFaults;
using vpbench::threadsOf;
using vpbench::timeOutputs;
constexpr int kStep = 8;         // time units a frame
constexpr int kPictures = 9;     // city_030 .. city_038
constexpr int kOutputs = 100;    // timed outputs a run
constexpr int kPeriod = 2 * (kPictures - 1);

// Picture n of the forward-and-back walk over the clip.
int pictureAt(int n) {
  const int r = n % kPeriod;
  return r < kPictures ? r : kPeriod - r;
}

// The clip's pictures as RGB rows, enlarged bilinearly to w x h (sample
// centres aligned), 8-bit.
std::vector<std::vector<uint8_t>> cityPictures(int w, int h) {
  std::vector<std::vector<uint8_t>> out;
  for (int k = 0; k < kPictures; ++k) {
    vphost::Frame f;
    std::string error;
    const std::string path = std::string(VP_BENCH_DATA_DIR) + "/city_03" + std::to_string(k) + ".png";
    if (!vphost::readPng(path, f, error)) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
      return {};
    }
    const uint32_t maxValue = f.maxValue();
    std::vector<uint8_t> p(size_t(3) * w * h);
    for (int y = 0; y < h; ++y) {
      const double sy = std::clamp((y + 0.5) * f.height / h - 0.5, 0.0, f.height - 1.0);
      const int y0 = int(sy), y1 = std::min(y0 + 1, f.height - 1);
      const double fy = sy - y0;
      for (int x = 0; x < w; ++x) {
        const double sx = std::clamp((x + 0.5) * f.width / w - 0.5, 0.0, f.width - 1.0);
        const int x0 = int(sx), x1 = std::min(x0 + 1, f.width - 1);
        const double fx = sx - x0;
        for (int c = 0; c < 3; ++c) {
          auto at = [&](int xx, int yy) { return double(f.rowPtr(yy)[4 * xx + c]) * 255.0 / maxValue; };
          const double v = (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x1, y0)) +
                           fy * ((1 - fx) * at(x0, y1) + fx * at(x1, y1));
          p[(size_t(y) * w + x) * 3 + c] = uint8_t(std::clamp(v + 0.5, 0.0, 255.0));
        }
      }
    }
    out.push_back(std::move(p));
  }
  return out;
}

// ARGB frames of the walk, 8-bit or 16-bit (0..32768) samples; interlaced
// frames weave pictures 2k (even rows) and 2k + 1 (odd rows).
struct RealClip {
  int w, h, bytes;
  std::vector<std::vector<uint8_t>> frames;  // one period of the walk
  RealClip(int width, int height, int bytesPerSample, bool interlaced) : w(width), h(height), bytes(bytesPerSample) {
    const auto pictures = cityPictures(w, h);
    if (pictures.empty()) return;
    const int count = interlaced ? kPeriod / 2 : kPeriod;
    for (int k = 0; k < count; ++k) {
      std::vector<uint8_t> f(size_t(4) * bytes * w * h);
      for (int y = 0; y < h; ++y) {
        const int n = interlaced ? 2 * k + (y & 1) : k;
        const uint8_t* src = &pictures[size_t(pictureAt(n))][size_t(y) * w * 3];
        for (int x = 0; x < w; ++x)
          for (int c = 0; c < 4; ++c) {
            const unsigned v = c == 0 ? 255u : src[3 * x + c - 1];
            const size_t i = (size_t(y) * w + x) * 4 + c;
            if (bytes == 1)
              f[i] = uint8_t(v);
            else
              reinterpret_cast<uint16_t*>(f.data())[i] = uint16_t((v * 32768u + 127u) / 255u);
          }
      }
      frames.push_back(std::move(f));
    }
  }
};

int serveRealClip(void* user, int32_t time, void* dst, int rowBytes, int w, int h, int* bytesPerSample) {
  const RealClip& clip = *static_cast<const RealClip*>(user);
  if (time < 0 || w != clip.w || h != clip.h || clip.frames.empty()) return KX_CB_NO_FRAME;
  const std::vector<uint8_t>& f = clip.frames[size_t(time / kStep) % clip.frames.size()];
  const size_t row = size_t(4) * clip.bytes * w;
  for (int y = 0; y < h; ++y) std::copy_n(&f[size_t(y) * row], row, static_cast<uint8_t*>(dst) + size_t(y) * rowBytes);
  *bytesPerSample = clip.bytes;
  return 0;
}

std::string hashLabel(const std::vector<uint8_t>& bytes) {
  uint32_t h = 2166136261u;
  for (const uint8_t b : bytes) h = (h ^ b) * 16777619u;
  char text[16];
  std::snprintf(text, sizeof text, "%08x", h);
  return text;
}

// Args: threads, bits (8 or 16).
void BM_deinterlaceWalk(benchmark::State& st) {
  constexpr int kW = 704, kH = 400;
  const int threads = threadsOf(st, 0);
  const int bytes = st.range(1) == 16 ? 2 : 1;
  const auto init = library().bind<decltype(&kxDeInterlaceInit)>("kxDeInterlaceInit");
  const auto param = library().bind<decltype(&kxDeInterlaceParam)>("kxDeInterlaceParam");
  const auto proc = library().bind<decltype(&kxDeInterlaceProc)>("kxDeInterlaceProc");
  const auto release = library().bind<decltype(&kxObjFree)>("kxObjFree");
  if (!init || !param || !proc || !release) {
    st.SkipWithError("libvidproc not found");
    return;
  }
  static RealClip clips[2] = {RealClip(kW, kH, 1, true), RealClip(kW, kH, 2, true)};
  RealClip& clip = clips[bytes - 1];
  ObjHandle* obj = init(serveRealClip, nullptr, &clip, kStep, 1, kW, kH, bytes);
  std::vector<uint8_t> out(size_t(4) * bytes * kW * kH);
  // The effect's defaults: lower field first, three candidates, threshold 5,
  // balance 0.65.
  timeOutputs(st, threads, 4 * kStep, kStep / 2, 6, "fields/s", [&](int32_t t) {
    vpbench::expectResult(st, param(obj, 1, 3, 5.0f, 0.025f, 0.65f, kStep), 0);
    return proc(obj, &clip, t, out.data(), 4 * bytes * kW, kW, kH);
  });
  st.SetLabel(hashLabel(out));
  vpbench::expectResult(st, release(obj), 1);
}

// Args: threads, sharpEdge x 100.
void BM_rez2xWalk(benchmark::State& st) {
  constexpr int kW = 720, kH = 576;
  const int threads = threadsOf(st, 0);
  const float sharpEdge = float(st.range(1)) / 100.0f;
  const auto init = library().bind<decltype(&kxRez2XInit)>("kxRez2XInit");
  const auto param = library().bind<decltype(&kxRez2XParam)>("kxRez2XParam");
  const auto proc = library().bind<decltype(&kxRez2XProc)>("kxRez2XProc");
  const auto release = library().bind<decltype(&kxObjFree)>("kxObjFree");
  if (!init || !param || !proc || !release) {
    st.SkipWithError("libvidproc not found");
    return;
  }
  static RealClip clip(kW, kH, 1, false);
  ObjHandle* obj = init(serveRealClip, nullptr, &clip, kStep, 1, kW, kH, 1);
  std::vector<uint8_t> out(size_t(16) * kW * kH);
  timeOutputs(st, threads, 3 * kStep, kStep, 6, "frames/s", [&](int32_t t) {
    vpbench::expectResult(st, param(obj, kStep, 4.0f, 0.0f, 0.65f, 1.1f, sharpEdge, 3, 1, 0, 0), 0);
    return proc(obj, &clip, t, out.data(), 8 * kW, 2 * kW, 2 * kH);
  });
  st.SetLabel(hashLabel(out));
  vpbench::expectResult(st, release(obj), 1);
}

// The tile export as a host with its own threads calls it: every benchmark
// iteration is one frame (four tiles of 176 x 100), and the host threads
// take the tiles of the next frames as they come free. Arg: host threads.
void BM_sr2xExportTiles(benchmark::State& st) {
  constexpr int kW = 352, kH = 200, kTileW = 176, kTileH = 100, kFrames = 7;
  constexpr int kTiles = (kW / kTileW) * (kH / kTileH);
  const int threads = threadsOf(st, 0);
  const auto sr2x = library().bind<decltype(&kxSR2X_NFrames_8uRGB_Y)>("kxSR2X_NFrames_8uRGB_Y");
  if (!sr2x) {
    st.SkipWithError("libvidproc not found");
    return;
  }
  static RealClip clip(kW, 224, 1, false);  // the pictures as they are, cut to 200 rows
  int rowBytes[kFrames];
  std::fill(rowBytes, rowBytes + kFrames, 4 * kW);
  std::vector<uint8_t> out(size_t(16) * kW * kH);
  // The engine's defaults, sharpness 1.1 included.
  const Sr2xParams p;
  std::atomic<int> refused{0};
  // One tile of frame n (its seven pictures centred on n).
  auto tile = [&](int n, int k, std::vector<uint8_t>& dst) {
    const void* frames[kFrames];
    for (int i = 0; i < kFrames; ++i)
      frames[i] = clip.frames[size_t(n + i) % clip.frames.size()].data() + size_t(12) * 4 * kW;
    float balance[4] = {p.balance[0], p.balance[1], p.balance[2], p.balance[3]};
    const int x = (k % (kW / kTileW)) * kTileW, y = (k / (kW / kTileW)) * kTileH;
    if (sr2x(frames, rowBytes, kW, kH, kFrames, x, y, kTileW, kTileH, dst.data(), 8 * kW, p.threshold, p.sharpness,
             p.estimateWeight, p.counts, balance, 0) != 1)
      refused.fetch_add(1);
  };
  // The host's threads live for the whole run, as a host's pool does; every
  // iteration hands them one frame each (their tiles taken as threads come
  // free), between two meetings at a barrier.
  std::vector<std::vector<uint8_t>> dsts(size_t(threads), std::vector<uint8_t>(out.size()));
  std::atomic<int> next{0};
  std::atomic<bool> stop{false};
  int n = 0;
  std::barrier meet(threads + 1);
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);  // each call on its own host thread
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i)
    pool.emplace_back([&, i] {
      omp_set_num_threads(1);
      for (;;) {
        meet.arrive_and_wait();
        if (stop.load()) return;
        for (int j = next++; j < threads * kTiles; j = next++) tile(n + j / kTiles, j % kTiles, dsts[size_t(i)]);
        meet.arrive_and_wait();
      }
    });
  for (int i = 0; i < kTiles; ++i) tile(0, i, out);
  const int64_t faults = pageFaults();
  for (auto _ : st) {
    next = 0;
    meet.arrive_and_wait();  // go
    meet.arrive_and_wait();  // done
    n += threads;
  }
  st.counters["faults"] = double(pageFaults() - faults);
  stop = true;
  meet.arrive_and_wait();
  for (std::thread& t : pool) t.join();
  omp_set_num_threads(saved);
  if (refused.load() != 0) st.SkipWithError("a tile was refused");
  st.SetLabel(hashLabel(out));
  st.counters["threads"] = threads;
  st.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(st.iterations()) * threads, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_deinterlaceWalk)
    ->ArgsProduct({{1, 2, 4, 8}, {8, 16}})
    ->Iterations(kOutputs)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_rez2xWalk)
    ->ArgsProduct({{1, 2, 4, 8}, {110, 100}})
    ->Iterations(kOutputs)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_sr2xExportTiles)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(kOutputs / 4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
