// The gain step of the directional denoisers: a per-pixel gain from the
// magnitudes of a band pair (line band U, edge band V), taken jointly over N
// planes, and the line band added to the low-pass with that gain.
//
//   G = gLo <= sum <= gHi, sum = sum over c of (|U_c| + |V_c| - thr_c) * f_c
//   P_c = P_c + G * U_c
//
// with f_c = 0.3333333 / max(thr_c gain_c, 1e-15) for three planes and
// 1 / max(thr gain, 1e-15) for one. Every step is one single-precision
// operation in the order the stepwise form writes it: for three planes the
// sum starts from 0 and takes the planes in the order 0, 1, 2; the floor gLo
// is applied before the ceiling gHi, so gLo > gHi gives gHi; a NaN passes
// both. The fused form computes G pixel by pixel without a gain plane and
// agrees with the stepwise form bit for bit.
#pragma once

#include "vpp/core.h"

template <int N>
struct BandGain {
  float thr[N];
  float f[N];
  float gLo;
  float gHi;
};

// thr and gain point at the N values of the scale.
template <int N>
BandGain<N> bandGain(const float* thr, const float* gain, float gLo, float gHi);

// The region's origin in the band and low-pass planes (one step each).
template <int N>
struct BandPlanes {
  const float* u[N];
  const float* v[N];
  float* p[N];
  int uStep, vStep, pStep;
};

// Rows [y0, y1) of a region w wide, fused.
template <int N>
void addGainedBand(const BandGain<N>& g, const BandPlanes<N>& b, int w, int y0, int y1);

// Three scratch planes of the stepwise form, each reaching over the region.
struct BandScratch {
  float* g;  // the gain
  float* s;  // one plane's share
  float* a;  // an absolute value
  int gStep, sStep, aStep;
};

// The whole region h rows high through image primitives: G = 0; per plane
// S = |U_c|, S = S + |V_c|, S = S - thr_c, S = S * f_c, G = G + S; G below
// gLo to gLo, then above gHi to gHi; P_c = P_c + G * U_c. One plane builds G
// directly: G = |U|, G = G + |V|, G = G - thr, G = G * f.
template <int N>
void addGainedBandStepwise(const BandGain<N>& g, const BandPlanes<N>& b, int w, int h, const BandScratch& t);
