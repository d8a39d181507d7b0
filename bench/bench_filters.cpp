// The filter collection and its primitives on 1920x1080 planes: the Gaussian
// filters, the 3x3 and 5x5 medians, and each primitive's fast path beside its
// scalar reference.
#include <benchmark/benchmark.h>

#include "bench_frames.h"
#include "image/smoothing/wzgauss11.h"
#include "vpp/vpp.h"

namespace {

using vpbench::kHeight;
using vpbench::kWidth;

// Builds a kWidth x kHeight plane of uniform samples in [lo, hi); with the same seed, two calls
// return identical frames, so src and img below start equal.
template <class T>
Image<T> frame(double lo, double hi, unsigned seed = 1) {
  Image<T> img(kWidth, kHeight);
  vpbench::fillSeeded(img, lo, hi, seed);
  return img;
}

// Counts whole frames: 1920 x 1080 = 2,073,600 pixels an iteration.
void items(benchmark::State& st) { st.SetItemsProcessed(st.iterations() * vpbench::pixels()); }

// ---- the collection ------------------------------------------------------------------------

// Runs fn(img, tmp) on a seeded frame; the float filters restore their input
// first, the others filter their own output again (same work each time). The
// members that allocate their scratch per call are measured after a warm-up:
// the first large blocks come fresh from the system, page faults included.
template <class T, bool restore, class Fn>
void runCollection(benchmark::State& st, double lo, double hi, Fn fn) {
  // src is never written, so the restoring instantiations can put img back before each call; tmp
  // is scratch handed only to the members that take one.
  const Image<T> src = frame<T>(lo, hi);
  Image<T> img = frame<T>(lo, hi), tmp(kWidth, kHeight);
  for (auto _ : st) {
    // The copy runs inside the timed loop, so the float filters' times include one frame copy
    // each.
    if constexpr (restore) vpp::copy<T, 1>(src.data, src.step, img.data, img.step, {kWidth, kHeight});
    // Every member answers 0 only when it filtered nothing.
    if (fn(img, tmp, int(st.range(0))) == 0) st.SkipWithError("a benchmarked call was refused");
    benchmark::DoNotOptimize(img.data);
  }
  items(st);
}

// The lambda's body is `call` itself, so each use must return the member's result and void-cast
// unused tmp or arg; arg is st.range(0), set by the ->Arg or ->DenseRange chained onto the
// BENCHMARK this macro ends with.
#define VP_COLLECTION(name, T, restore, lo, hi, call)                                              \
  void BM_##name(benchmark::State& st) {                                                          \
    runCollection<T, restore>(st, lo, hi, [](Image<T>& img, Image<T>& tmp, int arg) { call; });   \
  }                                                                                               \
  BENCHMARK(BM_##name)->MinWarmUpTime(0.3)

// Arg(0) only gives st.range(0) a value; this lambda ignores it.
VP_COLLECTION(gauss7_32f, float, true, 0, 255, (void)tmp; (void)arg; return gauss7_32f(img, 1.5f, 1.5f))
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
VP_COLLECTION(gauss9_8u_tmp, uint8_t, false, 0, 255, (void)arg; return gauss9_8u_tmp(img, 2.0f, 2.0f, tmp))
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
// The 16-bit members get the non-negative half of int16_t, 0 to 32767.
VP_COLLECTION(gauss9_16s_tmp, int16_t, false, 0, 32767, (void)arg; return gauss9_16s_tmp(img, 2.0f, 2.0f, tmp))
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
// Restored each iteration, so every call sees the same seeded input.
VP_COLLECTION(gaussN_32f, float, true, 0, 32767, (void)tmp; (void)arg; return gaussN_32f(img, 2.0f, 2.0f))
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
// medianMode 1 cross 3x3, 2 square 3x3, 3 square 5x5, 4 square 7x7
VP_COLLECTION(median_8u_tmp, uint8_t, false, 0, 255, return median_8u_tmp(img, arg, tmp))
    ->DenseRange(1, 4)
    ->Unit(benchmark::kMillisecond);
// DenseRange(1, 4) registers four runs, one per medianMode listed above, each passed through as
// arg.
VP_COLLECTION(median_16s_tmp, int16_t, false, 0, 32767, return median_16s_tmp(img, arg, tmp))
    ->DenseRange(1, 4)
    ->Unit(benchmark::kMillisecond);
VP_COLLECTION(medianSep3x3_8u, uint8_t, false, 0, 255, (void)arg; return medianSep3x3_8u(img, tmp))
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
VP_COLLECTION(medianSep5x5_8u, uint8_t, false, 0, 255, (void)arg; return medianSep5x5_8u(img, tmp))
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
VP_COLLECTION(medianSep5x5RowFirst_16s, int16_t, false, 0, 32767, (void)arg; return medianSep5x5RowFirst_16s(img, tmp))
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

// ---- primitives: fast path and scalar reference ---------------------------------------------
//
// Each runs over the frame inset by the kernel's reach; arg 0 is the fast
// path, arg 1 the reference.

constexpr int kReach = 8;
// 1904 x 1064: an 8-pixel border on every side keeps all reads of the 9-tap and 7x7 kernels below
// inside the frame.
constexpr vpp::Roi kInner{kWidth - 2 * kReach, kHeight - 2 * kReach};

// Points at pixel (8, 8); the step passed alongside stays the full frame's, so rows still advance
// over the whole image.
template <class T>
const T* inner(const Image<T>& img) {
  return img.rowPtr(kReach) + kReach;
}
template <class T>
T* inner(Image<T>& img) {
  return img.rowPtr(kReach) + kReach;
}

template <class T, class Fast, class Ref>
void runPair(benchmark::State& st, double lo, double hi, Fast fast, Ref ref) {
  const Image<T> src = frame<T>(lo, hi);
  Image<T> dst(kWidth, kHeight);
  // Arg(0) selects the fast path, Arg(1) the reference; chosen once, outside the timed loop.
  const bool useRef = st.range(0) != 0;
  for (auto _ : st) {
    if (useRef)
      ref(inner(src), src.step, inner(dst), dst.step, kInner);
    else
      fast(inner(src), src.step, inner(dst), dst.step, kInner);
    // Only the inset region of dst is written; its border keeps whatever the constructor left.
    benchmark::DoNotOptimize(dst.data);
  }
  // Tells the two registered runs apart in the output.
  st.SetLabel(useRef ? "reference" : "fast");
  // Counts only inset pixels, 1904 x 1064 = 2,025,856 an iteration, so both paths' rates cover the
  // same work.
  st.SetItemsProcessed(st.iterations() * int64_t(kInner.width) * kInner.height);
}

// fastCall and refCall use the lambda parameters s, ss, d, ds and r by name; Arg(0) and Arg(1)
// register both paths of each pair.
#define VP_PAIR(name, T, lo, hi, fastCall, refCall)                                                  \
  void BM_##name(benchmark::State& st) {                                                            \
    runPair<T>(                                                                                     \
        st, lo, hi, [](const T* s, int ss, T* d, int ds, vpp::Roi r) { fastCall; },                \
        [](const T* s, int ss, T* d, int ds, vpp::Roi r) { refCall; });                            \
  }                                                                                                 \
  BENCHMARK(BM_##name)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)

// Symmetric taps summing to 0.9999, so a flat float input comes out within 0.01% of itself.
const float kK7[7] = {0.0366f, 0.1113f, 0.2167f, 0.2707f, 0.2167f, 0.1113f, 0.0366f};
// The taps sum to 69+166+310+451+512+451+310+166+69 = 2504, the divisor passed below, so a flat
// input maps to itself.
const int32_t kK9[9] = {69, 166, 310, 451, 512, 451, 310, 166, 69};

// 7 is kK7's length and 3 its centre index.
VP_PAIR(filterColumn_32f_7tap, float, 0, 255, vpp::filterColumn<float>(s, ss, d, ds, r, kK7, 7, 3),
        vpp::filterColumnRef<float>(s, ss, d, ds, r, kK7, 7, 3));
VP_PAIR(filterRow_32f_7tap, float, 0, 255, vpp::filterRow<float>(s, ss, d, ds, r, kK7, 7, 3),
        vpp::filterRowRef<float>(s, ss, d, ds, r, kK7, 7, 3));
// 9 is kK9's length, 4 its centre index and 2504 its sum.
VP_PAIR(filterColumnDiv_8u_9tap, uint8_t, 0, 255, vpp::filterColumnDiv<uint8_t>(s, ss, d, ds, r, kK9, 9, 4, 2504),
        vpp::filterColumnDivRef<uint8_t>(s, ss, d, ds, r, kK9, 9, 4, 2504));
VP_PAIR(filterRowDiv_8u_9tap, uint8_t, 0, 255, vpp::filterRowDiv<uint8_t>(s, ss, d, ds, r, kK9, 9, 4, 2504),
        vpp::filterRowDivRef<uint8_t>(s, ss, d, ds, r, kK9, 9, 4, 2504));
VP_PAIR(filterColumnDiv_16s_9tap, int16_t, 0, 32767,
        vpp::filterColumnDiv<int16_t>(s, ss, d, ds, r, kK9, 9, 4, 2504),
        vpp::filterColumnDivRef<int16_t>(s, ss, d, ds, r, kK9, 9, 4, 2504));
VP_PAIR(filterRowDiv_16s_9tap, int16_t, 0, 32767, vpp::filterRowDiv<int16_t>(s, ss, d, ds, r, kK9, 9, 4, 2504),
        vpp::filterRowDivRef<int16_t>(s, ss, d, ds, r, kK9, 9, 4, 2504));
// A 5-sample median along each column.
VP_PAIR(medianColumn5_8u, uint8_t, 0, 255, vpp::medianColumn<uint8_t>(s, ss, d, ds, r, 5),
        vpp::medianColumnRef<uint8_t>(s, ss, d, ds, r, 5));
VP_PAIR(medianRow5_16s, int16_t, 0, 32767, vpp::medianRow<int16_t>(s, ss, d, ds, r, 5),
        vpp::medianRowRef<int16_t>(s, ss, d, ds, r, 5));
VP_PAIR(medianCross3x3_8u, uint8_t, 0, 255, vpp::medianCross3x3<uint8_t>(s, ss, d, ds, r),
        vpp::medianCross3x3Ref<uint8_t>(s, ss, d, ds, r));
VP_PAIR(medianSquare3_8u, uint8_t, 0, 255, vpp::medianSquare<uint8_t>(s, ss, d, ds, r, 3),
        vpp::medianSquareRef<uint8_t>(s, ss, d, ds, r, 3));
VP_PAIR(medianSquare5_8u, uint8_t, 0, 255, vpp::medianSquare<uint8_t>(s, ss, d, ds, r, 5),
        vpp::medianSquareRef<uint8_t>(s, ss, d, ds, r, 5));
VP_PAIR(medianSquare5_16s, int16_t, 0, 32767, vpp::medianSquare<int16_t>(s, ss, d, ds, r, 5),
        vpp::medianSquareRef<int16_t>(s, ss, d, ds, r, 5));
VP_PAIR(medianSquare7_16s, int16_t, 0, 32767, vpp::medianSquare<int16_t>(s, ss, d, ds, r, 7),
        vpp::medianSquareRef<int16_t>(s, ss, d, ds, r, 7));
// 1, 1 fits the 3x3 in the name: one pixel of half-width each way, 2 x 1 + 1 = 3.
VP_PAIR(filterMax3x3_8u, uint8_t, 0, 255, vpp::filterMax<uint8_t>(s, ss, d, ds, r, 1, 1),
        vpp::filterMaxRef<uint8_t>(s, ss, d, ds, r, 1, 1));
// Float samples in [0, 1); 2, 2 gives the 5 x 5 window.
VP_PAIR(filterMin5x5_32f, float, 0, 1, vpp::filterMin<float>(s, ss, d, ds, r, 2, 2),
        vpp::filterMinRef<float>(s, ss, d, ds, r, 2, 2));
// The fixed-size Gaussians take no kernel or divisor.
VP_PAIR(filterGauss3x3_8u, uint8_t, 0, 255, vpp::filterGauss3x3<uint8_t>(s, ss, d, ds, r),
        vpp::filterGauss3x3Ref<uint8_t>(s, ss, d, ds, r));
VP_PAIR(filterGauss3x3_16s, int16_t, 0, 32767, vpp::filterGauss3x3<int16_t>(s, ss, d, ds, r),
        vpp::filterGauss3x3Ref<int16_t>(s, ss, d, ds, r));
VP_PAIR(filterGauss5x5_8u, uint8_t, 0, 255, vpp::filterGauss5x5<uint8_t>(s, ss, d, ds, r),
        vpp::filterGauss5x5Ref<uint8_t>(s, ss, d, ds, r));

}  // namespace
