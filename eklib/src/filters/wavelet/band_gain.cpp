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

template <int N>
void addGainedBand(const BandGain<N>& g, const BandPlanes<N>& b, int w, int y0, int y1) {
  for (int y = y0; y < y1; ++y) {
    const float* u[N];
    const float* v[N];
    float* p[N];
    for (int c = 0; c < N; ++c) {
      u[c] = vpp::row(b.u[c], b.uStep, y);
      v[c] = vpp::row(b.v[c], b.vStep, y);
      p[c] = vpp::row(b.p[c], b.pStep, y);
    }
    for (int x = 0; x < w; ++x) {
      float sum;
      if constexpr (N == 1) {
        sum = ((std::fabs(u[0][x]) + std::fabs(v[0][x])) - g.thr[0]) * g.f[0];
      } else {
        sum = 0.0f;
        for (int c = 0; c < N; ++c) sum = sum + ((std::fabs(u[c][x]) + std::fabs(v[c][x])) - g.thr[c]) * g.f[c];
      }
      sum = sum < g.gLo ? g.gLo : sum;
      sum = sum > g.gHi ? g.gHi : sum;
      for (int c = 0; c < N; ++c) p[c][x] = p[c][x] + sum * u[c][x];
    }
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
  vpp::thresholdLT<float>(t.g, t.gStep, t.g, t.gStep, roi, g.gLo);
  vpp::thresholdGT<float>(t.g, t.gStep, t.g, t.gStep, roi, g.gHi);
  for (int c = 0; c < N; ++c) vpp::addProduct<float>(t.g, t.gStep, b.u[c], b.uStep, b.p[c], b.pStep, roi);
}

template BandGain<1> bandGain<1>(const float*, const float*, float, float);
template BandGain<3> bandGain<3>(const float*, const float*, float, float);
template void addGainedBand<1>(const BandGain<1>&, const BandPlanes<1>&, int, int, int);
template void addGainedBand<3>(const BandGain<3>&, const BandPlanes<3>&, int, int, int);
template void addGainedBandStepwise<1>(const BandGain<1>&, const BandPlanes<1>&, int, int, const BandScratch&);
template void addGainedBandStepwise<3>(const BandGain<3>&, const BandPlanes<3>&, int, int, const BandScratch&);
