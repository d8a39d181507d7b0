// Colour conversions on 1920x1080 frames: the ARGB <-> AYCbCr round trip of
// the exports (8-bit and 16-bit), the planar BT.601 rows (vector and scalar
// reference), and the frame readers and writers of the frame pipeline.
#include <benchmark/benchmark.h>

#include "bench_checked.h"
#include "bench_frames.h"
#include "image/colour/colour_space.h"
#include "image/frames/frame_conversions.h"
#include "image/frames/polyphase.h"
#include "vpp/vpp.h"

namespace {

using vpbench::kHeight;
using vpbench::kWidth;

// An ARGB frame of 8-bit or 16-bit samples, rows padded past 4 x width.
template <class T>
struct Frame {
  Image<T> img{4 * kWidth + 16, kHeight};
  Frame(double hi) { vpbench::fillSeeded(img, 0, hi); }
  int rowBytes() const { return img.step; }
};

// The exports' bodies: ARGB to AYCbCr and back, in place (mode 0: 8-bit, 1: 16-bit).
template <class T>
void BM_roundTrip(benchmark::State& st) {
  constexpr int mode = sizeof(T) == 1 ? 0 : 1;
  Frame<T> f(mode == 0 ? 255 : 32768);
  for (auto _ : st) {
    vpbench::expectResult(st, argb2AyCbCr(mode, f.img.data, f.rowBytes(), kWidth, kHeight), 1);
    vpbench::expectResult(st, ayCbCr2Argb(mode, f.img.data, f.rowBytes(), kWidth, kHeight), 1);
    benchmark::DoNotOptimize(f.img.data);
  }
  st.SetItemsProcessed(st.iterations() * vpbench::pixels());
}
BENCHMARK(BM_roundTrip<uint8_t>)->Name("BM_roundTrip_8u")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_roundTrip<uint16_t>)->Name("BM_roundTrip_16u")->Unit(benchmark::kMillisecond);

// The planar rows the conversions are built on: the vector rows and the
// scalar definition they are checked against.
template <bool reference>
void BM_yCbCrToRgb_8u_P3(benchmark::State& st) {
  Planar8u src(kWidth, kHeight), dst(kWidth, kHeight);
  for (int k = 0; k < 3; ++k) {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) vpp::row(src.plane(k), src.step, y)[x] = uint8_t((x * 7 + y * 3 + k * 50) & 255);
  }
  for (auto _ : st) {
    for (int y = 0; y < kHeight; ++y) {
      const uint8_t* s[3] = {vpp::row(src.p0, src.step, y), vpp::row(src.p1, src.step, y),
                             vpp::row(src.p2, src.step, y)};
      uint8_t* d[3] = {vpp::row(dst.p0, dst.step, y), vpp::row(dst.p1, dst.step, y), vpp::row(dst.p2, dst.step, y)};
      if constexpr (reference)
        vpp::yCbCrToRgbRowRef_8u(s[0], s[1], s[2], d[0], d[1], d[2], kWidth);
      else
        vpp::yCbCrToRgbRow_8u(s[0], s[1], s[2], d[0], d[1], d[2], kWidth);
    }
    benchmark::DoNotOptimize(dst.p0);
  }
  st.SetItemsProcessed(st.iterations() * vpbench::pixels());
}
BENCHMARK(BM_yCbCrToRgb_8u_P3<false>)->Name("BM_yCbCrToRgb_8u_P3")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_yCbCrToRgb_8u_P3<true>)->Name("BM_yCbCrToRgb_8u_P3_scalar")->Unit(benchmark::kMillisecond);

// Three working planes and the scratch of the frame pipeline's readers and writers.
template <class T>
struct Planes {
  Image<T> y{kWidth, kHeight}, cb{kWidth, kHeight}, cr{kWidth, kHeight};
  PlanarImage<T> tmp{kWidth, kHeight};
  Planes(double lo, double hi) {
    vpbench::fillSeeded(y, lo, hi);
    vpbench::fillSeeded(cb, lo, hi, 2);
    vpbench::fillSeeded(cr, lo, hi, 3);
  }
};

int read(Frame<uint8_t>& f, Planes<uint8_t>& p) {
  return argbToPlanes_8u(f.img.data, f.rowBytes(), kWidth, kHeight, 0, 0, &p.y, &p.cb, &p.cr, &p.tmp);
}
int read(Frame<int16_t>& f, Planes<int16_t>& p) {
  return argbToPlanes_16s(f.img.data, f.rowBytes(), kWidth, kHeight, 0, 0, &p.y, &p.cb, &p.cr, &p.tmp);
}
int write(Planes<uint8_t>& p, Frame<uint8_t>& f) {
  return planesToARGB_8u(&p.y, &p.cb, &p.cr, 0, 0, f.img.data, f.rowBytes(), kWidth, kHeight, 0, 0, kWidth, kHeight,
                         1, &p.tmp);
}
int write(Planes<int16_t>& p, Frame<int16_t>& f) {
  return planesToARGB_16s(&p.y, &p.cb, &p.cr, 0, 0, f.img.data, f.rowBytes(), kWidth, kHeight, 0, 0, kWidth,
                          kHeight, 1, &p.tmp);
}

// A whole 1920x1080 frame to Y, Cb, Cr planes (reading) or back (writing).
template <class T, bool reading>
void BM_framePlanes(benchmark::State& st) {
  const double hi = sizeof(T) == 1 ? 255 : 32767;
  Frame<T> f(hi);
  Planes<T> p(0.06 * hi, 0.92 * hi);
  for (auto _ : st) {
    if constexpr (reading)
      read(f, p);
    else
      write(p, f);
    benchmark::DoNotOptimize(f.img.data);
    benchmark::DoNotOptimize(p.y.data);
  }
  st.SetItemsProcessed(st.iterations() * vpbench::pixels());
}
BENCHMARK(BM_framePlanes<uint8_t, true>)->Name("BM_argbToPlanes_8u")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_framePlanes<uint8_t, false>)->Name("BM_planesToARGB_8u")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_framePlanes<int16_t, true>)->Name("BM_argbToPlanes_16s")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_framePlanes<int16_t, false>)->Name("BM_planesToARGB_16s")->Unit(benchmark::kMillisecond);

// Four 960x540 phases of YCbCr into a 1920x1080 ARGB frame.
void BM_phasesToARGB_8u(benchmark::State& st) {
  const int w = kWidth / 2, h = kHeight / 2;
  Planar8u p[4];
  for (auto& q : p) {
    q.allocate(w, h);
    for (int k = 0; k < 3; ++k)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) vpp::row(q.plane(k), q.step, y)[x] = uint8_t(16 + (x + y + 40 * k) % 200);
  }
  Planar8u tmp(w, h);
  Frame<uint8_t> f(255);
  for (auto _ : st) {
    vpbench::expectResult(st,
                          phasesToARGB_8u(&p[0], &p[1], &p[2], &p[3], 0, 0, f.img.data, f.rowBytes(), kWidth, kHeight,
                                          0, 0, w, h, 1, &tmp),
                          1);
    benchmark::DoNotOptimize(f.img.data);
  }
  st.SetItemsProcessed(st.iterations() * vpbench::pixels());
}
BENCHMARK(BM_phasesToARGB_8u)->Unit(benchmark::kMillisecond);

}  // namespace
