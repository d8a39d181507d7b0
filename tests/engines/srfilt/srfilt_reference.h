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
#include <vector>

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
    cost_.assign(size_t(K) * n_, 255);
    key_.assign(size_t(K) * n_, 255);
    value_.assign(size_t(K) * n_ * 3, 0);

    const bool temporal = double(p.balance) > 0.05, spatial = double(p.balance) < 0.95;
    if (temporal) EXPECT_EQ(globalShiftB_8u(f_.data(), c, bx_, by_, {ww_, wh_}, rx, ry, &gx, &gy), 1);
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
  static int mean(int a, int b) { return int(vpp::scaleRound<uint8_t>(int64_t(a) + b, 1)); }
  static int weigh(int v, int w) { return int(vpp::scaleRound<uint8_t>(int64_t(v) * w, 6)); }
  static int px(const Planar& img, int k, int x, int y) { return FrameSet::at(img, k, x, y); }

  // The pair A at p + (ax, ay), B at p + (bx, by) for every interior p, into
  // slots i0..i1.
  void candidate(const Planar& ref, const Planar& A, int ax, int ay, const Planar& B, int bx, int by, int w,
                 float sigma, int i0, int i1) {
    std::vector<int> raw(n_), med(n_), rank(n_), v(size_t(n_) * 3);
    for (int y = 0; y < wh_; ++y)
      for (int x = 0; x < ww_; ++x) {
        const int X = bx_ + x, Y = by_ + y;
        auto diffs = [&](int k) {
          const int r = px(ref, k, X, Y), a = px(A, k, X + ax, Y + ay), b = px(B, k, X + bx, Y + by);
          return std::array<int, 3>{std::abs(r - a), std::abs(r - b), std::abs(a - b)};
        };
        const auto l = diffs(0);
        int cost = mean(mean(l[0], l[1]), l[2]);
        if (wC_ > 8) {
          const auto cb = diffs(1), cr = diffs(2);
          int t = mean(mean(cr[0], cr[1]), mean(cb[0], cb[1]));
          if (wC_ != 64) t = weigh(t, wC_);
          cost = std::min(cost + t, 255);
        }
        if (w > 64) cost = weigh(cost, w);
        raw[y * ww_ + x] = cost;
        for (int k = 0; k < 3; ++k)
          v[size_t(y * ww_ + x) * 3 + k] = mean(px(A, k, X + ax, Y + ay), px(B, k, X + bx, Y + by));
      }
    // 3x3 cross median inside a one-sample ring; then the ranking cost: the
    // 5x5 box (rounded to nearest) inside a two-sample ring, or the
    // Gaussian of the other unit.
    med = raw;
    for (int y = 1; y < wh_ - 1; ++y)
      for (int x = 1; x < ww_ - 1; ++x) {
        int s[5] = {raw[y * ww_ + x], raw[(y - 1) * ww_ + x], raw[(y + 1) * ww_ + x], raw[y * ww_ + x - 1],
                    raw[y * ww_ + x + 1]};
        std::sort(s, s + 5);
        med[y * ww_ + x] = s[2];
      }
    rank = med;
    if (!p_.gaussRanking) {
      for (int y = 2; y < wh_ - 2; ++y)
        for (int x = 2; x < ww_ - 2; ++x) {
          int s = 0;
          for (int j = -2; j <= 2; ++j)
            for (int i = -2; i <= 2; ++i) s += med[(y + j) * ww_ + x + i];
          rank[y * ww_ + x] = (s + 12) / 25;
        }
    } else if (double(sigma) > 0.8) {
      Image<uint8_t> g(ww_, wh_), tmp(ww_, wh_);
      for (int i = 0; i < n_; ++i) g.at(i % ww_, i / ww_) = uint8_t(med[i]);
      EXPECT_EQ(gauss9_8u_tmp(g, sigma, sigma, tmp), 1);
      for (int i = 0; i < n_; ++i) rank[i] = g.at(i % ww_, i / ww_);
    }
    for (int i = 0; i < n_; ++i) insert(i, i0, i1, rank[i], med[i], &v[size_t(i) * 3]);
  }

  void insert(int at, int i0, int i1, int c, int k, const int* v) {
    for (int i = i1; i >= i0; --i) {
      int& cs = cost_[size_t(i) * n_ + at];
      if (!(c < cs)) continue;
      if (i < i1) {
        cost_[size_t(i + 1) * n_ + at] = cs;
        key_[size_t(i + 1) * n_ + at] = key_[size_t(i) * n_ + at];
        for (int p = 0; p < 3; ++p) value_[(size_t(i + 1) * n_ + at) * 3 + p] = value_[(size_t(i) * n_ + at) * 3 + p];
      }
      cs = c;
      key_[size_t(i) * n_ + at] = k;
      for (int p = 0; p < 3; ++p) value_[(size_t(i) * n_ + at) * 3 + p] = v[p];
    }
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
        float acc[3], ws = w0;
        for (int k = 0; k < 3; ++k) acc[k] = float(px(out, k, bx_ + x, by_ + y)) * w0;
        for (int s = 0; s < K; ++s) {
          const float w = cost_[size_t(s) * n_ + i] == 255 ? 0.0f : weight(key_[size_t(s) * n_ + i]);
          ws += w;
          for (int k = 0; k < 3; ++k) acc[k] += w * float(value_[(size_t(s) * n_ + i) * 3 + k]);
        }
        for (int k = 0; k < 3; ++k) FrameSet::at(out, k, bx_ + x, by_ + y) = vpp::saturate<uint8_t>(acc[k] * (1.0f / ws));
        if (p_.showWeights != 0) FrameSet::at(out, 2, bx_ + x, by_ + y) = vpp::saturate<uint8_t>((ws - w0) * (1.0f / K));
      }
  }

  std::vector<Planar>& f_;
  Params p_;
  int bx_, by_, ww_, wh_, n_;
  int wC_, wS_, wT_;
  std::vector<int> cost_, key_, value_;
};

}  // namespace srfilttest
