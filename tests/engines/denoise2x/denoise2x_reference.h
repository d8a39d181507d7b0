// A per-pixel reference of the denoising 2x kernels, written from their
// definition: the pair and offset tables, the shift sets, the matching cost
// with its chroma term and penalty, the median and box rings, the sorted
// lists, the gradient allowance and the fusion are plain loops here. Only
// the steps that belong to other units are called as they are: the global
// shift search, the prefilter, the phase estimates and the 9-tap Gaussian
// (of the gradient map and of the Gaussian ranking).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engines/candidates/candidate_test_support.h"
#include "engines/candidates/quad_pair_model.h"
#include "engines/denoise2x/denoise2x_kernel.h"
#include "engines/estimates/phase_images.h"
#include "engines/estimates/prefilter.h"
#include "engines/estimates/shift_search.h"
#include "image/core/image_ops.h"
#include "image/smoothing/wzgauss11.h"
#include "vpp/core.h"

namespace d2xtest {

using cand::px;
using Planar = PlanarImage<uint8_t>;

// Border width on each side of the centre frame; only the w_ x h_ interior inside it is denoised
// and fused.
constexpr int kB = 22;

// The kernel's parameters, and which kernel runs them.
struct Params : Denoise2xParams {
  Params() { std::fill(sigma, sigma + 4, 8.0f); }
  // Set: denoise2xKernelB_8u with the cost widths.
  bool gaussRanking = false;

  void sigmas(float a, float b, float c, float d) { sigma[0] = a, sigma[1] = b, sigma[2] = c, sigma[3] = d; }
  void balances(float b) { std::fill(balance, balance + 4, b); }

  // Picks the kernel under test: the Gaussian-ranking one, which also takes the spatial and
  // temporal cost sigmas, or the plain one.
  int run(Planar frames[], int centre, Planar out[4]) const {
    if (gaussRanking)
      return denoise2xKernelB_8u(frames, centre, out[0], out[1], out[2], out[3], sigma, sharpness, estimateWeight,
                                 chromaWeight, counts, balance, costSigmaSpatial, costSigmaTemporal, showWeights);
    return denoise2xKernel_8u(frames, centre, out[0], out[1], out[2], out[3], sigma, sharpness, estimateWeight,
                              chromaWeight, counts, balance, showWeights);
  }
};

// The spatial pairs per phase (dx list, dy list) and the temporal offsets per
// set, axis kind and distance, as the definition gives them.
struct PairTable {
  std::vector<int> dx, dy;
};
// Per phase, the spatial pair offsets; candidate() pairs the centre at (dx, dy) with the centre at
// (phase - dx, phase - dy), mirrored about the phase position.
inline const PairTable kPairs[4] = {
    {{0, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}, {-1, -3, -2, -1, 0, 1, 2, 3, -3, -1, 1, 3, -2, -1, 1, 2}},
    {{1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 4, 4}, {-3, -2, -1, 0, 1, 2, 3, -3, -1, 1, 3, -1, 1, -1, 1}},
    {{0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3}, {0, -3, -2, -1, 0, 1, 2, 3, 4, -1, 0, 1, 2, 0, 1}},
    {{1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4}, {-3, -2, -1, 0, 1, 2, 3, 4, -2, 0, 1, 3, -1, 0, 1, 2, 0, 1}},
};
// [set][half][d - 1]
inline std::vector<int> temporalOffsets(int set, bool half, int d) {
  // For d = 1 and 2 the list does not depend on the set; half-pixel axes get lists skewed toward
  // positive offsets, and set 2 has none at distance 4 or more.
  if (d == 1) return half ? std::vector<int>{-2, -1, 0, 1, 2, 3} : std::vector<int>{-2, -1, 0, 1, 2};
  if (d == 2) return half ? std::vector<int>{-2, 0, 1, 3} : std::vector<int>{-3, -1, 1, 3};
  if (d == 3) {
    if (set == 0) return half ? std::vector<int>{-1, 0, 1, 2} : std::vector<int>{-2, -1, 1, 2};
    return half ? std::vector<int>{0, 1} : std::vector<int>{-1, 1};
  }
  if (set == 2) return {};
  return half ? std::vector<int>{0, 1} : std::vector<int>{-1, 1};
}
// Set 0 when there is no global shift, set 1 when both components are at most 2, set 2 otherwise.
inline int shiftSet(int gx, int gy) {
  if (gx == 0 && gy == 0) return 0;
  return gx <= 2 && gy <= 2 ? 1 : 2;
}

inline int roundEvenHalf(int v) { return int(vpp::scaleRound<uint8_t>(int64_t(v), 1)); }

class Denoise2xReference {
 public:
  // frames are changed (sharpened) as the kernel changes them; out[4] are
  // written at the centre's size over the caller's content.
  Denoise2xReference(std::vector<Planar>& f, const Params& p, Planar out[4]) : f_(f), p_(p) {
    const int c = int(f_.size()) / 2;
    const Planar& centre = f_[c];
    w_ = centre.width - 2 * kB, h_ = centre.height - 2 * kB, n_ = w_ * h_;
    K_ = p.counts[0] + p.counts[1];
    bool any = false, temporal = false;
    for (int ph = 0; ph < 4; ++ph)
      if (p.sigma[ph] >= 0.51f) any = true, temporal = temporal || double(p.balance[ph]) > 0.05;
    if (!any) {
      EXPECT_EQ(copyPlanar_8u(&centre, &out[0]), vpp::kOk);
      for (int ph = 1; ph < 4; ++ph) EXPECT_EQ(makePhaseImage_8u(centre, out[ph], ph & 1, ph >> 1), 1);
      return;
    }
    // The shift search needs frames on both sides of the centre; otherwise gx and gy stay 0 and
    // shiftSet picks set 0.
    if (temporal && c >= 1) {
      EXPECT_EQ(globalShiftB_8u(f_.data(), c, kB, kB, {w_, h_}, 4, 4, &gx, &gy), 1);
    }
    {
      PrefilterWork<uint8_t> w;
      // The sharpness applies to the luma plane only; both chroma planes get 1.
      const float s[3] = {p.sharpness, 1.0f, 1.0f};
      for (Planar& fr : f_) prefilterFrame_8uP3(w, fr, s, 0);
    }
    gradient(centre);
    lists_ = std::make_unique<cand::QuadPairLists>(kB, kB, w_, h_, K_);
    conf_.assign(n_, 0);
    for (int ph = 0; ph < 4; ++ph) phase(c, ph, out[ph]);
    // Every phase shows the gradient in plane 1, and out[3] shows the confidence left by the last
    // phase in plane 2.
    if (p.showWeights != 0) {
      show(conf_, out[3], 2);
      for (int ph = 3; ph >= 0; --ph) show(g_, out[ph], 1);
    }
  }

  int gx = 0, gy = 0;

 private:
  // Truncates toward zero and clamps to [0, 255]; NaN and values at or below 0 give 0, and the
  // 1000 cap keeps the int conversion in range.
  static int byte(float v) { return v > 0 ? std::min(int(std::min(v, 1000.0f)), 255) : 0; }

  void gradient(const Planar& c) {
    Image<uint8_t> g(w_, h_), tmp(w_, h_);
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        const int X = kB + x, Y = kB + y, v = px(c, 0, X, Y);
        // Sum of the absolute right and down luma differences, scaled down one bit with rounding;
        // X + 1 and Y + 1 still fall inside the border.
        g.at(x, y) = uint8_t(roundEvenHalf(std::abs(px(c, 0, X + 1, Y) - v) + std::abs(px(c, 0, X, Y + 1) - v)));
      }
    EXPECT_EQ(gauss9_8u_tmp(g, 1.2f, 1.2f, tmp), 1);
    g_.resize(n_);
    for (int i = 0; i < n_; ++i) g_[i] = g.at(i % w_, i / w_);
  }

  void show(const std::vector<int>& img, Planar& o, int k) const {
    for (int i = 0; i < n_; ++i) px(o, k, kB + i % w_, kB + i / w_) = uint8_t(img[i]);
  }

  void phase(int c, int ph, Planar& o) {
    const Planar& centre = f_[c];
    const int pxh = ph & 1, pyh = ph >> 1;
    // The negated test also treats a NaN sigma as inactive, leaving the phase as the plain centre
    // or phase image.
    if (!(p_.sigma[ph] >= 0.51f)) {
      if (ph == 0)
        EXPECT_EQ(copyPlanar_8u(&centre, &o), 1);
      else
        EXPECT_EQ(makePhaseImage_8u(centre, o, pxh, pyh), 1);
      return;
    }
    EXPECT_EQ(makePhaseImage_8u(centre, o, pxh, pyh), 1);
    lists_->reset();
    const float b = p_.balance[ph];
    const bool spatial = double(b) < 0.95, temporal = double(b) > 0.05;
    // Balance above 0.5 raises the spatial weight, otherwise the temporal one: b = 0.62 gives wS =
    // 79 and wT = 64, and b = 0.4 gives wS = 64 and wT = 76.
    const int wS = b > 0.5f ? int(128.0f * b) : 64, wT = b > 0.5f ? 64 : int(128.0f * (1.0f - b));
    wC_ = std::min(int(64.0f * p_.chromaWeight[ph]), 255);
    // Slots 0 to nS - 1 take spatial candidates; the temporal ones fill nS to K_ - 1.
    const int nS = p_.counts[0];
    if (spatial)
      for (size_t i = 0; i < kPairs[ph].dx.size(); ++i) {
        const int dx = kPairs[ph].dx[i], dy = kPairs[ph].dy[i];
        candidate(o, centre, dx, dy, centre, pxh - dx, pyh - dy, wS, p_.costSigmaSpatial[ph], 0, nS - 1);
      }
    if (temporal) {
      const int set = shiftSet(gx, gy);
      for (int d = 1; d <= c; ++d)
        for (int ox : temporalOffsets(set, pxh == 1, d))
          for (int oy : temporalOffsets(set, pyh == 1, d))
            candidate(o, f_[c - d], ox - d * gx, oy - d * gy, f_[c + d], pxh - ox + d * gx, pyh - oy + d * gy, wT,
                      p_.costSigmaTemporal[ph], nS, K_ - 1);
    }
    // The allowance of the half-pixel phases.
    std::vector<int> m(n_, 0);
    if (ph > 0) {
      const float s = p_.sigma[ph];
      // The allowance is (gradient - sigma) scaled down two bits, capped at 2 sigma: at sigma 8,
      // gradient 40 gives 32 / 4 = 8, under the cap 16.
      const int s8 = byte(s), cap = byte(2.0f * s);
      for (int i = 0; i < n_; ++i) {
        const int d = std::max(g_[i] - s8, 0);
        m[i] = std::min(int(vpp::scaleRound<uint8_t>(int64_t(d), 2)), cap);
      }
    }
    fuse(o, ph, m);
    // Phase 3's confidence is written by the constructor once every phase is done.
    if (p_.showWeights != 0 && ph < 3) show(conf_, o, 2);
  }

  void candidate(const Planar& ref, const Planar& A, int ax, int ay, const Planar& B, int bx, int by, int w,
                 float sigma, int i0, int i1) {
    lists_->candidate(ref, A, ax, ay, B, bx, by, wC_, w, p_.gaussRanking, sigma, i0, i1);
  }

  void fuse(Planar& o, int ph, const std::vector<int>& m) {
    const float sigma = p_.sigma[ph];
    float table[256];
    for (int j = 0; j < 255; ++j) {
      const double q = double(j) / double(sigma);
      // Weights are 255 * exp(-(j / sigma)^2) truncated through uint8_t; cost 255 gets weight 0.
      table[j] = float(uint8_t(int64_t(255.0 * std::exp(-(q * q)))));
    }
    table[255] = 0;
    const float ew = p_.estimateWeight[ph], scaled = ew * 255.0f;
    // Keeps ew * 255 within [1e-6, 1e30]; a NaN estimate weight fails both tests and takes the
    // lower limit.
    const float held = scaled >= 1e-6f && scaled <= 1e30f ? ew : (scaled > 1e30f ? 1e30f : 1e-6f) / 255.0f;
    const float w0 = held * 255.0f;
    for (int i = 0; i < n_; ++i) {
      const int X = kB + i % w_, Y = kB + i / w_;
      float acc[3], ws = w0, candidates = 0.0f;
      for (int k = 0; k < 3; ++k) acc[k] = float(px(o, k, X, Y)) * w0;
      for (int s = 0; s < K_; ++s) {
        // A slot no candidate reached weighs nothing.
        if (lists_->cost(s, i) == 255) continue;
        // The key is lowered by the pixel's allowance before the lookup, never below 0, so
        // high-gradient pixels accept costlier candidates.
        const float wt = table[std::max(lists_->key(s, i) - m[i], 0)];
        ws += wt;
        candidates += wt;
        for (int k = 0; k < 3; ++k) acc[k] += wt * float(lists_->value(s, i, k));
      }
      // Mean candidate weight per slot, saturated to a byte; empty slots add nothing but still
      // count in K_.
      conf_[i] = vpp::saturate<uint8_t>(candidates * (1.0f / float(K_)));
      const float r = 1.0f / ws;
      for (int k = 0; k < 3; ++k) px(o, k, X, Y) = vpp::saturate<uint8_t>(acc[k] * r);
    }
  }

  // The caller's frames, which the constructor prefilters in place.
  std::vector<Planar>& f_;
  Params p_;
  int w_, h_, n_, K_, wC_ = 0;
  std::vector<int> g_, conf_;
  std::unique_ptr<cand::QuadPairLists> lists_;
};

}  // namespace d2xtest
