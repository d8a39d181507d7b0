// A per-pixel model of the planar pair candidates and their sorted lists, for
// the references of the kernels built on them: the matching cost of a pair
// (luma, chroma term, penalty), the 3x3 cross median inside a one-sample ring
// (the weighting key), the ranking cost (5x5 box inside a two-sample ring, or
// the 9-tap Gaussian of another unit), and the sorted insertion, as plain
// loops over a window.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engines/candidates/candidate_test_support.h"
#include "image/smoothing/wzgauss11.h"
#include "vpp/core.h"

namespace cand {

class QuadPairLists {
 public:
  using Planar = PlanarImage<uint8_t>;

  // Lists of `slots` entries for every pixel of the w x h window at (x0, y0).
  QuadPairLists(int x0, int y0, int w, int h, int slots)
      : x0_(x0), y0_(y0), w_(w), h_(h), n_(w * h), slots_(slots) {
    cost_.assign(size_t(slots) * n_, 255);
    key_.assign(size_t(slots) * n_, 255);
    value_.assign(size_t(slots) * n_ * 3, 0);
  }

  // Every cost and key back to 255 (no candidate); values stay.
  void reset() {
    std::fill(cost_.begin(), cost_.end(), 255);
    std::fill(key_.begin(), key_.end(), 255);
  }

  // The pair A at p + (ax, ay), B at p + (bx, by) rated against ref at p,
  // for every window pixel p, into slots i0..i1. wC is the chroma byte, w
  // the penalty (both in 64ths); gauss ranks by the Gaussian of width sigma.
  void candidate(const Planar& ref, const Planar& A, int ax, int ay, const Planar& B, int bx, int by, int wC, int w,
                 bool gauss, float sigma, int i0, int i1) {
    std::vector<int> raw(n_), med(n_), rank(n_), v(size_t(n_) * 3);
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        const int X = x0_ + x, Y = y0_ + y;
        auto diffs = [&](int k) {
          const int r = px(ref, k, X, Y), a = px(A, k, X + ax, Y + ay), b = px(B, k, X + bx, Y + by);
          return std::array<int, 3>{std::abs(r - a), std::abs(r - b), std::abs(a - b)};
        };
        const auto l = diffs(0);
        int cost = mean(mean(l[0], l[1]), l[2]);
        if (wC > 8) {
          const auto cb = diffs(1), cr = diffs(2);
          int t = mean(mean(cr[0], cr[1]), mean(cb[0], cb[1]));
          if (wC != 64) t = weigh(t, wC);
          cost = std::min(cost + t, 255);
        }
        if (w > 64) cost = weigh(cost, w);
        raw[y * w_ + x] = cost;
        for (int k = 0; k < 3; ++k)
          v[size_t(y * w_ + x) * 3 + k] = mean(px(A, k, X + ax, Y + ay), px(B, k, X + bx, Y + by));
      }
    med = raw;
    for (int y = 1; y < h_ - 1; ++y)
      for (int x = 1; x < w_ - 1; ++x) {
        int s[5] = {raw[y * w_ + x], raw[(y - 1) * w_ + x], raw[(y + 1) * w_ + x], raw[y * w_ + x - 1],
                    raw[y * w_ + x + 1]};
        std::sort(s, s + 5);
        med[y * w_ + x] = s[2];
      }
    rank = med;
    if (!gauss) {
      for (int y = 2; y < h_ - 2; ++y)
        for (int x = 2; x < w_ - 2; ++x) {
          int s = 0;
          for (int j = -2; j <= 2; ++j)
            for (int i = -2; i <= 2; ++i) s += med[(y + j) * w_ + x + i];
          rank[y * w_ + x] = (s + 12) / 25;
        }
    } else if (double(sigma) > 0.8) {
      Image<uint8_t> g(w_, h_), tmp(w_, h_);
      for (int i = 0; i < n_; ++i) g.at(i % w_, i / w_) = uint8_t(med[i]);
      EXPECT_EQ(gauss9_8u_tmp(g, sigma, sigma, tmp), 1);
      for (int i = 0; i < n_; ++i) rank[i] = g.at(i % w_, i / w_);
    }
    for (int i = 0; i < n_; ++i) insert(i, i0, i1, rank[i], med[i], &v[size_t(i) * 3]);
  }

  // Slot s of window pixel i (row-major).
  int cost(int s, int i) const { return cost_[size_t(s) * n_ + i]; }
  int key(int s, int i) const { return key_[size_t(s) * n_ + i]; }
  int value(int s, int i, int k) const { return value_[(size_t(s) * n_ + i) * 3 + k]; }
  int slots() const { return slots_; }

  static int mean(int a, int b) { return int(vpp::scaleRound<uint8_t>(int64_t(a) + b, 1)); }
  static int weigh(int v, int w) { return int(vpp::scaleRound<uint8_t>(int64_t(v) * w, 6)); }

 private:
  // Sorted insertion: strictly below a stored cost; the earlier of equals
  // stays ahead.
  void insert(int at, int i0, int i1, int c, int k, const int* v) {
    for (int i = i1; i >= i0; --i) {
      int& cs = cost_[size_t(i) * n_ + at];
      if (!(c < cs)) continue;
      if (i < i1) {
        cost_[size_t(i + 1) * n_ + at] = cs;
        key_[size_t(i + 1) * n_ + at] = key_[size_t(i) * n_ + at];
        for (int q = 0; q < 3; ++q) value_[(size_t(i + 1) * n_ + at) * 3 + q] = value_[(size_t(i) * n_ + at) * 3 + q];
      }
      cs = c;
      key_[size_t(i) * n_ + at] = k;
      for (int q = 0; q < 3; ++q) value_[(size_t(i) * n_ + at) * 3 + q] = v[q];
    }
  }

  int x0_, y0_, w_, h_, n_, slots_;
  std::vector<int> cost_, key_, value_;
};

}  // namespace cand
