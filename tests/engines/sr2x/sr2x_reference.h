// A per-pixel reference of the 2x luma kernels, written from their
// definition: the pair geometry, the matching costs with their median and box
// rings, the sorted slots, the detail offset and the fusion are plain loops
// here. Only the steps that belong to other units are called as they are: the
// phase estimates, the prefilter, the global shift search, the 9-tap Gaussian
// and the 16-bit weight curve.
//
// It covers the refining path (at least one threshold of 0.51 or more) of
// accepted arguments; the outputs are written over their whole interior
// (3 samples in from every edge).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engines/estimates/pair_refine.h"
#include "engines/estimates/shift_search.h"
#include "engines/candidates/weight_curve.h"
#include "image/smoothing/wzgauss11.h"
#include "sr2x_test_support.h"
#include "vpp/core.h"

namespace sr2xtest {

template <class T>
class Sr2xReference {
 public:
  static constexpr int kB = 26;
  static constexpr int kFill = std::numeric_limits<T>::max();

  // frames are changed (sharpened) as the kernel changes them.
  Sr2xReference(Image<T> frames[kFrames], const Params& p, Image<T> out[4]) : f_(frames), p_(p) {
    const Image<T>& c = f_[3];
    W_ = c.width, H_ = c.height, ww_ = W_ - 2 * kB, wh_ = H_ - 2 * kB;
    const int K = p.counts[0] + p.counts[1];
    n_ = ww_ * wh_;
    cost_.assign(size_t(K) * n_, kFill);
    key_.assign(size_t(K) * n_, kFill);
    value_.assign(size_t(K) * n_, 0);

    bool temporal[4], spatial[4];
    int wS[4], wT[4];
    bool anyTemporal = false;
    for (int q = 0; q < 4; ++q) {
      const float b = p.balance[q];
      temporal[q] = double(b) > 0.05;
      spatial[q] = double(b) < 0.95;
      wS[q] = wT[q] = 64;
      if (b > 0.5f)
        wS[q] = int(T(int64_t(b * 2.0f * 64.0f)));
      else
        wT[q] = int(T(int64_t((1.0f - b) * 2.0f * 64.0f)));
      anyTemporal = anyTemporal || temporal[q];
    }
    int gx = 0, gy = 0;
    if (anyTemporal) shift(gx, gy);
    for (int k = 0; k < kFrames; ++k) prefilterAsTheKernel(f_[k], p.sharpness);
    gradient();

    static const int kInt[3][6] = {{-2, -1, 0, 1, 2}, {-3, -1, 1, 3}, {-2, -1, 1, 2}};
    static const int kHalf[3][6] = {{-2, -1, 0, 1, 2, 3}, {-2, 0, 1, 3}, {-1, 0, 1, 2}};
    static const int kIntN[3] = {5, 4, 4}, kHalfN[3] = {6, 4, 4};
    static const int kIntMoving[2] = {-1, 1}, kHalfMoving[2] = {0, 1};
    const bool still = gx == 0 && gy == 0;

    for (int q = 0; q < 4; ++q) {
      const int px = q & 1, py = q >> 1;
      Image<T>& o = out[q];
      fill(o, W_, H_, 0);
      const bool refined = p.threshold[q] >= 0.51f;
      if (q == 0 && !refined) {
        copyInto(f_[3], o);
        continue;
      }
      EXPECT_EQ(makePhaseImage(f_[3], o, px, py), 1);
      if (!refined) continue;
      std::fill(cost_.begin(), cost_.end(), kFill);
      std::fill(key_.begin(), key_.end(), kFill);
      if (spatial[q]) {
        const PairOffsets& po = pairOffsets[q];
        for (int j = 0; j < po.count; ++j)
          candidate(o, f_[3], po.dx[j], po.dy[j], f_[3], px - po.dx[j], py - po.dy[j], wS[q], 0, p.counts[0] - 1);
      }
      if (temporal[q])
        for (int d = 1; d <= 3; ++d) {
          const int* xs = px ? kHalf[d - 1] : kInt[d - 1];
          const int* ys = py ? kHalf[d - 1] : kInt[d - 1];
          int nx = px ? kHalfN[d - 1] : kIntN[d - 1], ny = py ? kHalfN[d - 1] : kIntN[d - 1];
          if (d == 3 && !still) {
            xs = px ? kHalfMoving : kIntMoving, ys = py ? kHalfMoving : kIntMoving;
            nx = ny = 2;
          }
          for (int i = 0; i < nx; ++i)
            for (int k = 0; k < ny; ++k) {
              const int ox = xs[i], oy = ys[k];
              candidate(o, f_[3 - d], ox - d * gx, oy - d * gy, f_[3 + d], px - ox + d * gx, py - oy + d * gy, wT[q],
                        p.counts[0], K - 1);
            }
        }
      fuse(o, q);
    }
  }

 private:
  int at(const Image<T>& img, int x, int y) const { return img.at(x, y); }
  static int mean(int a, int b) { return int(vpp::scaleRound<T>(int64_t(a) + b, 1)); }
  static int absDiff(int a, int b) { return std::min(std::abs(a - b), int(std::numeric_limits<T>::max())); }

  void shift(int& gx, int& gy) {
    if constexpr (std::is_same_v<T, uint8_t>)
      EXPECT_EQ(globalShift_8u(f_, 3, kB, kB, {ww_, wh_}, 4, 4, &gx, &gy), 1);
    else
      EXPECT_EQ(globalShift_16s(f_, 3, kB, kB, {ww_, wh_}, 4, 4, &gx, &gy), 1);
  }

  void gradient() {
    Image<T> g(ww_, wh_), tmp(ww_, wh_);
    const Image<T>& c = f_[3];
    for (int y = 0; y < wh_; ++y)
      for (int x = 0; x < ww_; ++x) {
        const int v = at(c, kB + x, kB + y);
        g.at(x, y) = T(mean(absDiff(v, at(c, kB + x + 1, kB + y)), absDiff(v, at(c, kB + x, kB + y + 1))));
      }
    if constexpr (std::is_same_v<T, uint8_t>)
      EXPECT_EQ(gauss9_8u_tmp(g, 1.2f, 1.2f, tmp), 1);
    else
      EXPECT_EQ(gauss9_16s_tmp(g, 1.2f, 1.2f, tmp), 1);
    grad_.assign(size_t(n_), 0);
    for (int y = 0; y < wh_; ++y)
      for (int x = 0; x < ww_; ++x) grad_[size_t(y) * ww_ + x] = g.at(x, y);
  }

  // One candidate pair, A at (x + ax, y + ay) and B at (x + bx, y + by) of
  // the window position (x, y), into slots i0..i1.
  void candidate(const Image<T>& ref, const Image<T>& A, int ax, int ay, const Image<T>& B, int bx, int by, int w,
                 int i0, int i1) {
    std::vector<int> c(n_), m(n_), box(n_), v(n_);
    for (int y = 0; y < wh_; ++y)
      for (int x = 0; x < ww_; ++x) {
        const int r = at(ref, kB + x, kB + y);
        const int a = at(A, kB + x + ax, kB + y + ay), b = at(B, kB + x + bx, kB + y + by);
        int cc = mean(mean(absDiff(r, a), absDiff(r, b)), absDiff(a, b));
        if (w > 64) cc = int(vpp::scaleRound<T>(int64_t(cc) * w, 6));
        c[y * ww_ + x] = cc;
        v[y * ww_ + x] = mean(a, b);
      }
    // 3x3 cross median inside a one-sample ring, then the 5x5 box (rounded
    // to nearest) inside a two-sample ring; the rings keep what they held.
    m = c;
    for (int y = 1; y < wh_ - 1; ++y)
      for (int x = 1; x < ww_ - 1; ++x) {
        int s[5] = {c[y * ww_ + x], c[(y - 1) * ww_ + x], c[(y + 1) * ww_ + x], c[y * ww_ + x - 1], c[y * ww_ + x + 1]};
        std::sort(s, s + 5);
        m[y * ww_ + x] = s[2];
      }
    box = m;
    for (int y = 2; y < wh_ - 2; ++y)
      for (int x = 2; x < ww_ - 2; ++x) {
        int s = 0;
        for (int j = -2; j <= 2; ++j)
          for (int i = -2; i <= 2; ++i) s += m[(y + j) * ww_ + x + i];
        box[y * ww_ + x] = (s + 12) / 25;
      }
    for (int i = 0; i < n_; ++i) insert(i, i0, i1, box[i], m[i], v[i]);
  }

  void insert(int px, int i0, int i1, int c, int k, int v) {
    for (int i = i1; i >= i0; --i) {
      int* cs = &cost_[size_t(i) * n_ + px];
      if (!(c < *cs)) continue;
      if (i < i1) {
        cost_[size_t(i + 1) * n_ + px] = *cs;
        key_[size_t(i + 1) * n_ + px] = key_[size_t(i) * n_ + px];
        value_[size_t(i + 1) * n_ + px] = value_[size_t(i) * n_ + px];
      }
      *cs = c;
      key_[size_t(i) * n_ + px] = k;
      value_[size_t(i) * n_ + px] = v;
    }
  }

  float weight(int key, int offset, float sigma) const {
    if constexpr (std::is_same_v<T, uint8_t>) {
      const int j = key > offset ? key - offset : 0;
      if (j >= 255) return 0.0f;
      const double q = double(j) / double(sigma);
      return float(uint8_t(int64_t(255.0 * std::exp(-(q * q)))));
    } else {
      const int j = std::max(std::clamp(key - offset, -32768, 32767), 1);
      float knots[kGaussLevels];
      gaussKnots(sigma, 131072.0f, knots);
      return WeightCurve(knots, kFusionLevels).at(float(j));
    }
  }

  void fuse(Image<T>& o, int q) {
    const float sigma = p_.threshold[q];
    const int K = p_.counts[0] + p_.counts[1];
    // trunc(threshold) and trunc(2 threshold), held to the sample range.
    const auto held = [](double v) {
      return int(std::clamp(std::trunc(v), double(std::numeric_limits<T>::min()), double(std::numeric_limits<T>::max())));
    };
    const int t1 = held(sigma), t2 = held(2.0f * sigma);
    const float w0 = std::is_same_v<T, uint8_t> ? p_.estimateWeight[q] * 255.0f : p_.estimateWeight[q];
    const float scale = std::is_same_v<T, uint8_t> ? 1.0f / float(K) : 32767.0f / float(K);
    for (int y = 0; y < wh_; ++y)
      for (int x = 0; x < ww_; ++x) {
        const int i = y * ww_ + x;
        const int offset = q == 0 ? 0 : std::min(int(vpp::scaleRound<T>(int64_t(grad_[i]) - t1, 2)), t2);
        const float e = float(at(o, kB + x, kB + y));
        float acc = e * w0, ws = w0, candidates = 0.0f;
        for (int s = 0; s < K; ++s) {
          const float w = weight(key_[size_t(s) * n_ + i], offset, sigma);
          ws += w;
          candidates += w;
          acc += w * float(value_[size_t(s) * n_ + i]);
        }
        T result = vpp::saturate<T>(acc * (1.0f / ws));
        if (p_.showWeights != 0) result = std::max<T>(vpp::saturate<T>(candidates * scale), 0);
        o.at(kB + x, kB + y) = result;
      }
  }

  Image<T>* f_;
  Params p_;
  int W_, H_, ww_, wh_, n_;
  std::vector<int> cost_, key_, value_, grad_;
};

}  // namespace sr2xtest
