// A per-pixel reference of the same-size N-frame filter kernels, written from
// their definition: the directions and offset sets, the matching cost with
// its chroma term, balance factor, median and box rings, the sorted lists
// and the fusion are plain loops here. Only the steps that belong to other
// units are called as they are: the global shift search, the prefilter and
// the 9-tap Gaussian of the Gaussian-ranked variant.
//
// It covers the filtering path of accepted arguments (threshold 0.50001 or
// more).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engines/candidates/quad_pair_model.h"
#include "engines/estimates/prefilter.h"
#include "engines/estimates/shift_search.h"
#include "image/smoothing/wzgauss11.h"
#include "srfilt_test_support.h"
#include "vpp/core.h"

namespace srfilttest {

class SrFiltReference {
 public:
  // frames are changed (sharpened) as the kernel changes them; out is
  // allocated here. shift receives the global shift used.
  SrFiltReference(std::vector<Planar>& frames, const Params& p, Planar& out) : f_(frames), p_(p) {
    const int c = int(f_.size()) / 2;
    const Planar& centre = f_[c];
    const int rx = p.shiftRange[0], ry = p.shiftRange[1];
    bx_ = c * rx + 8, by_ = c * ry + 8;
    ww_ = centre.width - 2 * bx_, wh_ = centre.height - 2 * by_;
    n_ = ww_ * wh_;
    const int nS = p.counts[0], K = p.counts[0] + p.counts[1];
    lists_ = std::make_unique<cand::QuadPairLists>(bx_, by_, ww_, wh_, K);

    const bool temporal = double(p.balance) > 0.05, spatial = double(p.balance) < 0.95;
    if (temporal) {
      EXPECT_EQ(globalShiftB_8u(f_.data(), c, bx_, by_, {ww_, wh_}, rx, ry, &gx, &gy), 1);
    }
    {
      PrefilterWork<uint8_t> w;
      const float s[3] = {p.sharpness, 1.0f, 1.0f};
      for (Planar& f : f_) prefilterFrame_8uP3(w, f, s, 0);
    }
    FrameSet::copy(f_[c], out);

    wC_ = std::min(int(64.0f * p.chromaWeight), 255);
    wS_ = p.balance > 0.5f ? int(128.0f * p.balance) : 64;
    wT_ = p.balance > 0.5f ? 64 : int(128.0f * (1.0f - p.balance));

    static const int kDir[16][2] = {{0, -1}, {1, -3}, {1, -2}, {1, -1}, {1, 0},  {1, 1},  {1, 2},  {1, 3},
                                    {2, -3}, {2, -1}, {2, 1},  {2, 3},  {3, -2}, {3, -1}, {3, 1},  {3, 2}};
    if (spatial)
      for (const auto& d : kDir) candidate(out, f_[c], d[0], d[1], f_[c], -d[0], -d[1], wS_, p.sigmas[0], 0, nS - 1);
    if (temporal) {
      // Still; every component at most 1 (signed); anything else.
      static const int kCounts[3][4] = {{7, 5, 5, 3}, {7, 5, 3, 3}, {7, 5, 3, 0}};
      set = gx == 0 && gy == 0 ? 0 : (gx <= 1 && gy <= 1 ? 1 : 2);
      for (int d = 1; d <= c; ++d) {
        const int n = kCounts[set][d - 1];
        for (int oy = -(n - 1) / 2; n > 0 && oy <= (n - 1) / 2; ++oy)
          for (int ox = -(n - 1) / 2; ox <= (n - 1) / 2; ++ox)
            candidate(out, f_[c - d], -d * gx + ox, -d * gy + oy, f_[c + d], d * gx - ox, d * gy - oy, wT_,
                      p.sigmas[1], nS, K - 1);
      }
    }
    fuse(out);
  }

  int gx = 0, gy = 0, set = -1;

 private:
  static int px(const Planar& img, int k, int x, int y) { return FrameSet::at(img, k, x, y); }

  // The pair A at p + (ax, ay), B at p + (bx, by) for every interior p, into
  // slots i0..i1.
  void candidate(const Planar& ref, const Planar& A, int ax, int ay, const Planar& B, int bx, int by, int w,
                 float sigma, int i0, int i1) {
    lists_->candidate(ref, A, ax, ay, B, bx, by, wC_, w, p_.gaussRanking, sigma, i0, i1);
  }

  float weight(int key) const {
    if (key >= 255) return 0.0f;
    const double q = double(key) / double(p_.threshold);
    return float(uint8_t(int64_t(255.0 * std::exp(-(q * q)))));
  }

  void fuse(Planar& out) const {
    const int K = p_.counts[0] + p_.counts[1];
    // The centre weight, held so that it is at least 1e-6 (and finite).
    const float scaled = p_.centreWeight * 255.0f;
    const float cw = scaled >= 1e-6f && scaled <= 1e30f ? p_.centreWeight : (scaled > 1e30f ? 1e30f : 1e-6f) / 255.0f;
    const float w0 = cw * 255.0f;
    for (int y = 0; y < wh_; ++y)
      for (int x = 0; x < ww_; ++x) {
        const int i = y * ww_ + x;
        float acc[3], ws = w0, candidates = 0.0f;
        for (int k = 0; k < 3; ++k) acc[k] = float(px(out, k, bx_ + x, by_ + y)) * w0;
        for (int s = 0; s < K; ++s) {
          const float w = lists_->cost(s, i) == 255 ? 0.0f : weight(lists_->key(s, i));
          ws += w;
          candidates += w;
          for (int k = 0; k < 3; ++k) acc[k] += w * float(lists_->value(s, i, k));
        }
        for (int k = 0; k < 3; ++k) FrameSet::at(out, k, bx_ + x, by_ + y) = vpp::saturate<uint8_t>(acc[k] * (1.0f / ws));
        if (p_.showWeights != 0) FrameSet::at(out, 2, bx_ + x, by_ + y) = vpp::saturate<uint8_t>(candidates * (1.0f / K));
      }
  }

  std::vector<Planar>& f_;
  Params p_;
  int bx_, by_, ww_, wh_, n_;
  int wC_, wS_, wT_;
  std::unique_ptr<cand::QuadPairLists> lists_;
};

}  // namespace srfilttest
