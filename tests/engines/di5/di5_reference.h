// A per-pixel model of the deinterlace kernels, written from their
// definition with plain integer loops: the line mean, the 3x3 prefilter, the
// displacement search by sums of absolute differences, every spatial and
// temporal candidate with its two costs, the stable k-best insertion, the
// clamp of the spatial values and the Gaussian fusion. The kernels must match
// it bit for bit.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engines/candidates/weight_curve.h"
#include "image/core/image.h"

namespace di5ref {

// A plane of ints, read outside its rectangle only by mistake.
struct Plane {
  int w = 0, h = 0;
  std::vector<int> v;
  Plane() = default;
  Plane(int w_, int h_, int fill = 0) : w(w_), h(h_), v(size_t(w_) * h_, fill) {}
  int& at(int x, int y) { return v.at(size_t(y) * w + x); }
  int at(int x, int y) const { return v.at(size_t(y) * w + x); }
};

template <class T>
Plane fromImage(const Image<T>& img) {
  Plane p(img.width, img.height);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) p.at(x, y) = img.at(x, y);
  return p;
}

// The arithmetic of the maps on samples 0..top.
struct Arith {
  int top;
  int sat(int64_t v) const { return int(v < 0 ? 0 : (v > top ? top : v)); }
  // (a + b) / 2, ties to even.
  static int mean(int a, int b) {
    const int s = a + b, q = s >> 1;
    return (s & 1) && (q & 1) ? q + 1 : q;
  }
  // c * w / 64, ties to even, saturated.
  int weigh(int c, int w) const {
    const int64_t p = int64_t(c) * w, q = p >> 6, r = p & 63;
    return sat(r > 32 || (r == 32 && (q & 1)) ? q + 1 : q);
  }
  static int absDiff(int a, int b) { return std::abs(a - b); }
};

// 1 2 1 / 2 4 2 / 1 2 1 over 16, ties to even, inside a one-sample ring
// (left 0).
inline Plane blur(const Plane& s) {
  Plane d(s.w, s.h);
  for (int y = 1; y < s.h - 1; ++y)
    for (int x = 1; x < s.w - 1; ++x) {
      const int sum = s.at(x - 1, y - 1) + 2 * s.at(x, y - 1) + s.at(x + 1, y - 1) + 2 * s.at(x - 1, y) +
                      4 * s.at(x, y) + 2 * s.at(x + 1, y) + s.at(x - 1, y + 1) + 2 * s.at(x, y + 1) +
                      s.at(x + 1, y + 1);
      const int q = sum >> 4, r = sum & 15;
      d.at(x, y) = r > 8 || (r == 8 && (q & 1)) ? q + 1 : q;
    }
  return d;
}

// The n x n box mean (n odd, rounded to nearest) written inside a two-sample
// ring of `into`.
inline void boxInside(const Plane& s, int n, Plane& into) {
  const int r = n / 2, div = n * n;
  for (int y = 2; y < s.h - 2; ++y)
    for (int x = 2; x < s.w - 2; ++x) {
      int sum = 0;
      for (int j = -r; j <= r; ++j)
        for (int i = -r; i <= r; ++i) sum += s.at(x + i, y + j);
      into.at(x, y) = (sum + div / 2) / div;
    }
}

struct Slot {
  int cost, value, weightCost;
};

struct Settings {
  float threshold = 5.0f;
  float estimateWeight = 0.025f;
  int slots = 3;
  float balance = 0.65f;
};

struct Result {
  Plane rebuilt;
  int gx = 0, gy = 0;
};

// fields: kept, prev1..prev4, next1..next4. rebuilt: the output as handed in
// (its last row stays). top: 255 or 32767.
inline Result kernel(const Plane fields[9], const Plane& rebuiltIn, const Settings& s, int top) {
  const Arith A{top};
  const Plane& f = fields[0];
  const int W = f.w, H = f.h, B = 32, iw = W - 64, ih = H - 64;
  Result res;
  res.rebuilt = rebuiltIn;
  Plane& E = res.rebuilt;
  for (int y = 0; y + 1 < H; ++y)
    for (int x = 0; x < W; ++x) E.at(x, y) = Arith::mean(f.at(x, y), f.at(x, y + 1));
  if (!(s.threshold >= 0.50001f)) return res;

  const Plane Fp = blur(f), Ep = blur(E);
  Plane pre[9];
  for (int i = 1; i < 9; ++i) pre[i] = blur(fields[i]);
  // Neighbour d (-4..-1 before, 1..4 after): unfiltered and prefiltered.
  auto raw = [&](int d) -> const Plane& { return d < 0 ? fields[-d] : fields[4 + d]; };
  auto flt = [&](int d) -> const Plane& { return d < 0 ? pre[-d] : pre[4 + d]; };

  // Balance.
  const double b = s.balance;
  const bool temporal = b > 0.05, spatial = b < 0.95;
  int spatialBase = 64, temporalBase = 64;
  if (s.balance > 0.5f)
    spatialBase = int(s.balance * 2.0f * 64.0f);
  else
    temporalBase = int((1.0f - s.balance) * 2.0f * 64.0f);
  auto weightOf = [](double factor, int base) { return int(factor * base + 0.499); };

  std::vector<std::vector<Slot>> lists(size_t(iw) * ih, std::vector<Slot>(s.slots, Slot{top, 0, top}));
  auto insert = [&](const Plane& rank, const Plane& wcost, const Plane& value) {
    for (int y = 0; y < ih; ++y)
      for (int x = 0; x < iw; ++x) {
        std::vector<Slot>& l = lists[size_t(y) * iw + x];
        for (int i = 0; i < s.slots; ++i)
          if (rank.at(x, y) < l[i].cost) {
            l.insert(l.begin() + i, Slot{rank.at(x, y), value.at(x, y), wcost.at(x, y)});
            l.pop_back();
            break;
          }
      }
  };

  // Spatial candidates.
  if (spatial) {
    const int dirs[5] = {-2, -1, 0, 1, 2};
    const double factors[5] = {1.1, 1.0, 1.0, 1.0, 1.1};
    const int offset = int(s.threshold) & (top == 255 ? 0xff : 0xffff);
    for (int k = 0; k < 5; ++k) {
      const int dx = dirs[k], w = weightOf(factors[k], spatialBase);
      Plane meanDiff(iw, ih), rank(iw, ih), wcost(iw, ih), value(iw, ih);
      for (int y = 0; y < ih; ++y)
        for (int x = 0; x < iw; ++x) {
          const int X = B + x, Y = B + y;
          const int lower = Arith::absDiff(Ep.at(X, Y), Fp.at(X - dx, Y + 1));
          meanDiff.at(x, y) = Arith::mean(lower, Arith::absDiff(Ep.at(X, Y), Fp.at(X + dx, Y)));
          rank.at(x, y) = lower;
        }
      boxInside(meanDiff, 3, rank);
      for (int y = 0; y < ih; ++y)
        for (int x = 0; x < iw; ++x) {
          const int X = B + x, Y = B + y, up = f.at(X + dx, Y), lo = f.at(X - dx, Y + 1);
          int c2 = Arith::absDiff(up, lo), c1 = A.sat(int64_t(c2) + rank.at(x, y));
          if (w != 64) c2 = A.weigh(c2, w), c1 = A.weigh(c1, w);
          if (offset != 0) c2 = A.sat(int64_t(c2) + offset), c1 = A.sat(int64_t(c1) + offset);
          rank.at(x, y) = c1;
          wcost.at(x, y) = c2;
          value.at(x, y) = Arith::mean(up, lo);
        }
      insert(rank, wcost, value);
    }
  }

  // Clamp between the kept lines above and below.
  for (int y = 0; y < ih; ++y)
    for (int x = 0; x < iw; ++x) {
      const int a = f.at(B + x, B + y), c = f.at(B + x, B + y + 1);
      const int lo = a < c ? a : c, hi = a < c ? c : a;
      for (Slot& sl : lists[size_t(y) * iw + x]) {
        if (sl.value > hi) sl.value = hi;
        if (sl.value < lo) sl.value = lo;
      }
    }

  // Temporal candidates.
  if (temporal) {
    // Displacement per field interval.
    auto l1 = [&](const Plane& r, const Plane& o, int ox, int oy) {
      double sum = 0;
      for (int y = 20; y < H - 20; ++y)
        for (int x = 20; x < W - 20; ++x) sum += std::abs(r.at(x, y) - o.at(x + ox, y + oy));
      return sum;
    };
    auto score = [&](int dx, int dy) {
      double sum = 0;
      for (int d = 1; d <= 4; ++d) {
        const Plane& r = d % 2 == 1 ? Ep : Fp;
        sum += l1(r, flt(-d), -d * dx, -d * dy);
        sum += l1(r, flt(d), d * dx, d * dy);
      }
      return sum;
    };
    double best = 1e50;
    int gx = 0, gy = 0;
    for (int dy = -3; dy < 4; dy += 2)
      for (int dx = -3; dx < 4; dx += 2) {
        const double sc = score(dx, dy);
        if (sc < best) best = sc, gx = dx, gy = dy;
      }
    const int cx = gx, cy = gy;
    for (int k = 0; k < 4; ++k) {
      const int dx = cx + (k % 2 == 0 ? -1 : 1), dy = cy + (k < 2 ? -1 : 1);
      const double sc = score(dx, dy);
      if (sc < best) best = sc, gx = dx, gy = dy;
    }
    res.gx = gx, res.gy = gy;

    const double dist[6] = {1.0, 1.0, 1.05, 1.1, 1.15, 1.2};
    auto candidate = [&](int w, int dv, int vx, int vy, int ds, int sx, int sy, int dt, int tx, int ty) {
      const Plane &V = raw(dv), &Vp = flt(dv), &Gp = flt(ds), &Hp = flt(dt);
      Plane sum(iw, ih), rank(iw, ih), second(iw, ih), wcost(iw, ih), value(iw, ih);
      for (int y = 0; y < ih; ++y)
        for (int x = 0; x < iw; ++x) {
          const int X = B + x, Y = B + y;
          const int a = Arith::absDiff(Ep.at(X, Y), Vp.at(X + vx, Y + vy));
          const int g = Arith::absDiff(Fp.at(X, Y), Gp.at(X + sx, Y + sy));
          rank.at(x, y) = a;
          sum.at(x, y) = A.sat(int64_t(a) + g);
          second.at(x, y) = g;
        }
      boxInside(sum, 5, rank);
      for (int y = 0; y < ih; ++y)
        for (int x = 0; x < iw; ++x) {
          const int X = B + x, Y = B + y;
          const int g = y + 1 < ih ? Arith::mean(second.at(x, y), second.at(x, y + 1)) : second.at(x, y);
          const int t = Arith::absDiff(Vp.at(X + vx, Y + vy), Hp.at(X + tx, Y + ty));
          int c2 = Arith::mean(t, g), c1 = rank.at(x, y);
          if (w != 64) c1 = A.weigh(c1, w), c2 = A.weigh(c2, w);
          rank.at(x, y) = c1;
          wcost.at(x, y) = c2;
          value.at(x, y) = V.at(X + vx, Y + vy);
        }
      insert(rank, wcost, value);
    };
    for (int dx = -3; dx <= 3; ++dx)
      for (int dy = -2; dy <= 2; ++dy) {
        const double cx2 = dist[std::abs(dx)], cy2 = dist[std::abs(dy)];
        const int w = weightOf(std::sqrt(cx2 * cx2 + cy2 * cy2), temporalBase);
        const int ax = dx - gx, ay = dy - gy, bx = dx + gx, by = dy + gy;
        candidate(w, -1, ax, ay, -2, 2 * ax, 2 * ay, 1, -ax, -ay);
        candidate(w, 1, bx, by, 2, 2 * bx, 2 * by, -1, -bx, -by);
      }
    for (int o = -3; o <= 3; o += 2)
      for (int i = 0; i <= 1; ++i) {
        const double co = dist[std::abs(o)];
        const int w = weightOf(std::sqrt(co * co + 1.0), temporalBase);
        candidate(w, -2, o - 2 * gx, i - 2 * gy, -4, 2 * o - 4 * gx, 2 * i - 4 * gy - 1, 2, 2 * gx - o,
                  2 * gy - i + 1);
        candidate(w, 2, o + 2 * gx, i + 2 * gy, 4, 2 * o + 4 * gx, 2 * i + 4 * gy - 1, -2, -o - 2 * gx,
                  1 - i - 2 * gy);
      }
  }

  // Fusion: 8-bit byte weights trunc(255 exp(-(c / threshold)^2)) against
  // 255 x estimateWeight; 16-bit the 13-knot curve of max(c, 1) against
  // estimateWeight. A slot no candidate reached weighs nothing.
  float knots[kGaussLevels];
  gaussKnots(s.threshold, 131072.0f, knots);
  const WeightCurve curve(knots, kFusionLevels);
  auto weightOfCost = [&](int c) -> float {
    if (top == 255) {
      if (c >= 255) return 0.0f;
      const double q = double(c) / double(s.threshold);
      return float(uint32_t(255.0 * std::exp(-q * q)));
    }
    return curve.at(float(c < 1 ? 1 : c));
  };
  const float w0 = top == 255 ? s.estimateWeight * 255.0f : s.estimateWeight;
  for (int y = 0; y < ih; ++y)
    for (int x = 0; x < iw; ++x) {
      const int X = B + x, Y = B + y;
      float acc = float(E.at(X, Y)) * w0, ws = w0;
      for (const Slot& sl : lists[size_t(y) * iw + x]) {
        const float wt = sl.cost == top ? 0.0f : weightOfCost(sl.weightCost);
        ws += wt;
        acc += wt * float(sl.value);
      }
      const float r = std::nearbyint(acc * (1.0f / ws));
      E.at(X, Y) = r < 0 ? 0 : (r > top ? top : int(r));
    }
  return res;
}

}  // namespace di5ref
