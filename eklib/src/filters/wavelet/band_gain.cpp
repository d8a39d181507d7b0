// The gain step of the directional denoisers, fused and stepwise.
#include "filters/wavelet/band_gain.h"

#include <algorithm>
#include <cmath>

#include "vpp/arith_32f.h"
#include "vpp/copy.h"
#include "vpp/threshold.h"

namespace {

// The numerator of f: three planes share the gain, so each adds a third.
template <int N>
constexpr float kShare = N == 3 ? 0.3333333f : 1.0f;

}  // namespace

// Copies each plane's threshold and derives its slope f = kShare / max(thr * gain, 1e-15), so a
// zero product gives a large finite slope and never a division by zero. For example, N = 3, thr 2
// and gain 1.5 give f = 0.3333333 / 3, about 0.1111111. gLo and gHi are copied unchanged.
template <int N>
BandGain<N> bandGain(const float* thr, const float* gain, float gLo, float gHi) {
  BandGain<N> g{};
  for (int c = 0; c < N; ++c) {
    g.thr[c] = thr[c];
    g.f[c] = kShare<N> / std::max(thr[c] * gain[c], 1e-15f);
  }
  g.gLo = gLo;
  g.gHi = gHi;
  return g;
}

namespace {

// One row, written so that the compiler vectorises it: the planes' rows as
// separate restrict pointers, the clamps as selects.
__attribute__((always_inline)) inline float clampGain(float sum, float lo, float hi) {
  // The floor is applied before the ceiling, so lo > hi yields hi. A NaN fails both comparisons
  // and passes through, the same as thresholdLT followed by thresholdGT in the stepwise form.
  sum = sum < lo ? lo : sum;
  return sum > hi ? hi : sum;
}

// The gain is (|u| + |v| - t) * f, clamped, and p gains gain * u in place. For example, t 2, f
// 0.5, u 3 and v -1 give (4 - 2) * 0.5 = 1, so p grows by 3 when lo <= 1 <= hi. The restrict rows
// must not overlap.
void gainRow1(const BandGain<1>& g, const float* __restrict u, const float* __restrict v, float* __restrict p, int w) {
  const float t = g.thr[0], f = g.f[0], lo = g.gLo, hi = g.gHi;
  for (int x = 0; x < w; ++x) {
    const float sum = clampGain(((std::fabs(u[x]) + std::fabs(v[x])) - t) * f, lo, hi);
    p[x] = p[x] + sum * u[x];
  }
}

// The sum starts at 0 and adds planes 0, 1, 2 in that fixed order, matching the stepwise
// accumulation bit for bit. A single clamped gain then scales all three line-band rows.
void gainRow3(const BandGain<3>& g, const float* __restrict u0, const float* __restrict u1,
              const float* __restrict u2, const float* __restrict v0, const float* __restrict v1,
              const float* __restrict v2, float* __restrict p0, float* __restrict p1, float* __restrict p2, int w) {
  const float t0 = g.thr[0], t1 = g.thr[1], t2 = g.thr[2], f0 = g.f[0], f1 = g.f[1], f2 = g.f[2];
  const float lo = g.gLo, hi = g.gHi;
  for (int x = 0; x < w; ++x) {
    float sum = 0.0f;
    sum = sum + ((std::fabs(u0[x]) + std::fabs(v0[x])) - t0) * f0;
    sum = sum + ((std::fabs(u1[x]) + std::fabs(v1[x])) - t1) * f1;
    sum = sum + ((std::fabs(u2[x]) + std::fabs(v2[x])) - t2) * f2;
    sum = clampGain(sum, lo, hi);
    p0[x] = p0[x] + sum * u0[x];
    p1[x] = p1[x] + sum * u1[x];
    p2[x] = p2[x] + sum * u2[x];
  }
}

}  // namespace

// Rows are half-open [y0, y1), so parallel callers can hand out disjoint ranges, and nothing runs
// when y1 <= y0. Each row pointer is the region origin plus y steps.
template <int N>
void addGainedBand(const BandGain<N>& g, const BandPlanes<N>& b, int w, int y0, int y1) {
  for (int y = y0; y < y1; ++y) {
    const auto u = [&](int c) { return vpp::row(b.u[c], b.uStep, y); };
    const auto v = [&](int c) { return vpp::row(b.v[c], b.vStep, y); };
    const auto p = [&](int c) { return vpp::row(b.p[c], b.pStep, y); };
    if constexpr (N == 1)
      gainRow1(g, u(0), v(0), p(0), w);
    else
      gainRow3(g, u(0), u(1), u(2), v(0), v(1), v(2), p(0), p(1), p(2), w);
  }
}

template <int N>
void addGainedBandStepwise(const BandGain<N>& g, const BandPlanes<N>& b, int w, int h, const BandScratch& t) {
  const vpp::Roi roi{w, h};
  if constexpr (N == 1) {
    vpp::abs_32f(b.u[0], b.uStep, t.g, t.gStep, roi);
    vpp::abs_32f(b.v[0], b.vStep, t.a, t.aStep, roi);
    vpp::add_32f(t.g, t.gStep, t.a, t.aStep, t.g, t.gStep, roi);
    vpp::subC_32f(t.g, t.gStep, g.thr[0], t.g, t.gStep, roi);
    vpp::mulC_32f(t.g, t.gStep, g.f[0], t.g, t.gStep, roi);
  } else {
    // G starts at 0 and takes the planes in order 0..N-1, the same accumulation order as gainRow3.
    vpp::set<float>(0.0f, t.g, t.gStep, roi);
    for (int c = 0; c < N; ++c) {
      vpp::abs_32f(b.u[c], b.uStep, t.s, t.sStep, roi);
      vpp::abs_32f(b.v[c], b.vStep, t.a, t.aStep, roi);
      vpp::add_32f(t.s, t.sStep, t.a, t.aStep, t.s, t.sStep, roi);
      vpp::subC_32f(t.s, t.sStep, g.thr[c], t.s, t.sStep, roi);
      vpp::mulC_32f(t.s, t.sStep, g.f[c], t.s, t.sStep, roi);
      vpp::add_32f(t.g, t.gStep, t.s, t.sStep, t.g, t.gStep, roi);
    }
  }
  // The floor comes before the ceiling, the same order as clampGain.
  vpp::thresholdLT<float>(t.g, t.gStep, t.g, t.gStep, roi, g.gLo);
  vpp::thresholdGT<float>(t.g, t.gStep, t.g, t.gStep, roi, g.gHi);
  // Each plane adds the shared gain times its own line band to its low-pass.
  for (int c = 0; c < N; ++c) vpp::addProduct<float>(t.g, t.gStep, b.u[c], b.uStep, b.p[c], b.pStep, roi);
}

// Explicit instantiations for one and three planes. The templates are defined only here, so any
// other N fails to link.
template BandGain<1> bandGain<1>(const float*, const float*, float, float);
template BandGain<3> bandGain<3>(const float*, const float*, float, float);
template void addGainedBand<1>(const BandGain<1>&, const BandPlanes<1>&, int, int, int);
template void addGainedBand<3>(const BandGain<3>&, const BandPlanes<3>&, int, int, int);
template void addGainedBandStepwise<1>(const BandGain<1>&, const BandPlanes<1>&, int, int, const BandScratch&);
template void addGainedBandStepwise<3>(const BandGain<3>&, const BandPlanes<3>&, int, int, const BandScratch&);
