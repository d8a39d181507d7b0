// A per-pixel model of the deinterlace kernels, written from their
// definition with plain integer loops: the line mean, the 3x3 prefilter, the
// displacement search by sums of absolute differences, every spatial and
// temporal candidate with its two costs, the stable k-best insertion, the
// clamp of the spatial values and the Gaussian fusion. The kernels must match
// it bit for bit.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engines/candidates/weight_curve.h"
#include "engines/estimates/phase_images.h"
#include "image/core/image.h"
#include "image/core/image_ops.h"
#include "image/smoothing/wzgauss11.h"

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

// Which kinds of candidate a balance makes, and their base cost weights (64
// leaves a cost as it is): spatial below 0.95 and temporal above 0.05, both
// compared in double precision; the kind on the other side of 0.5 than the
// balance gets 2 x 64 x its distance from the far end, in single precision.
struct Balance {
  bool spatial, temporal;
  int spatialBase = 64, temporalBase = 64;
};
inline Balance balanceOf(float balance) {
  Balance b{double(balance) < 0.95, double(balance) > 0.05};
  if (balance > 0.5f)
    b.spatialBase = int(balance * 2.0f * 64.0f);
  else
    b.temporalBase = int((1.0f - balance) * 2.0f * 64.0f);
  return b;
}
// A candidate's cost weight from its factor and its kind's base weight.
inline int weightOf(double factor, int base) { return int(factor * base + 0.499); }

// Per pixel of an iw x ih window the slots in ascending ranking cost: a new
// entry goes in front of the first slot that costs strictly more, the last
// slot drops out.
template <class S, class Make>
void insertSorted(std::vector<std::vector<S>>& lists, int iw, int ih, const Plane& rank, const Make& make) {
  for (int y = 0; y < ih; ++y)
    for (int x = 0; x < iw; ++x) {
      std::vector<S>& l = lists[size_t(y) * iw + x];
      for (size_t i = 0; i < l.size(); ++i)
        if (rank.at(x, y) < l[i].cost) {
          l.insert(l.begin() + i, make(x, y));
          l.pop_back();
          break;
        }
    }
}

// The displacement per field interval of the prefiltered fields: the sum of
// absolute differences over the region 20 in from every edge, the fields at
// odd distance against E', at even distance against F'; the odd shifts of
// -3..3 row by row, then the diagonals of the best, each taken only when
// strictly better.
template <class Flt>
void displacement(const Plane& Ep, const Plane& Fp, const Flt& flt, int& gx, int& gy) {
  const int W = Fp.w, H = Fp.h;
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
  gx = gy = 0;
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
}

// The byte weight and the (field distance, position) of the value, second
// and third field of every temporal candidate, in the order they are made:
// set 1 by dx = -reach..reach, then dy = -2..2, set 2 by o = -3, -1, 1, 3,
// then i = 0, 1, each backward before forward.
template <class Cand>
void temporalCandidates(int reach, int gx, int gy, int temporalBase, const Cand& candidate) {
  const double dist[6] = {1.0, 1.0, 1.05, 1.1, 1.15, 1.2};
  for (int dx = -reach; dx <= reach; ++dx)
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

// The 8-bit fusion weight of a weighting cost: trunc(255 exp(-(c / t)^2)),
// 0 from 255 on.
inline float byteWeight(int c, float threshold) {
  if (c >= 255) return 0.0f;
  const double q = double(c) / double(threshold);
  return float(uint32_t(255.0 * std::exp(-q * q)));
}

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

  const Balance bal = balanceOf(s.balance);
  const bool temporal = bal.temporal, spatial = bal.spatial;
  const int spatialBase = bal.spatialBase, temporalBase = bal.temporalBase;

  std::vector<std::vector<Slot>> lists(size_t(iw) * ih, std::vector<Slot>(s.slots, Slot{top, 0, top}));
  auto insert = [&](const Plane& rank, const Plane& wcost, const Plane& value) {
    insertSorted(lists, iw, ih, rank, [&](int x, int y) { return Slot{rank.at(x, y), value.at(x, y), wcost.at(x, y)}; });
  };

  // Spatial candidates.
  if (spatial) {
    const int dirs[5] = {-2, -1, 0, 1, 2};
    const double factors[5] = {1.1, 1.0, 1.0, 1.0, 1.1};
    // The threshold's integer part, held to the sample range.
    const int offset = int(std::min(std::trunc(double(s.threshold)), double(top)));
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
    int gx = 0, gy = 0;
    displacement(Ep, Fp, flt, gx, gy);
    res.gx = gx, res.gy = gy;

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
    temporalCandidates(3, gx, gy, temporalBase, candidate);
  }

  // Fusion: 8-bit byte weights trunc(255 exp(-(c / threshold)^2)) against
  // 255 x estimateWeight; 16-bit the 13-knot curve of max(c, 1) against
  // estimateWeight. A slot no candidate reached weighs nothing.
  float knots[kGaussLevels];
  gaussKnots(s.threshold, 131072.0f, knots);
  const WeightCurve curve(knots, kFusionLevels);
  auto weightOfCost = [&](int c) -> float {
    if (top == 255) return byteWeight(c, s.threshold);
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

// ---- the three-plane kernel ----------------------------------------------------------
//
// Luma alone is prefiltered, searched and bounds the candidates (whole pixels
// chosen by luma); the spatial ranking cost is the Gaussian of the mean
// reference difference plus the luma pair difference, the spatial weighting
// cost the luma pair difference plus the chroma term; the temporal ranking
// cost is the Gaussian of the two reference differences, the weighting cost
// as in one plane plus the chroma term of the second field against the kept
// field. The first estimate (the half-row phase image) and the 9-tap
// Gaussian are the library's own, tested on their own.

struct Pixel {
  int v[3];
};
struct Slot3 {
  int cost, weightCost;
  Pixel value;
};
using Field3 = PlanarImage<uint8_t>;

struct SettingsP3 : Settings {
  float chromaWeight = 1.0f;
  float sigmas[2] = {4.0f, 4.0f};
};

inline Plane planeOf(const Field3& f, int k) {
  Plane p(f.width, f.height);
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) p.at(x, y) = f.rowPtr(k, y)[x];
  return p;
}

// The 9-tap Gaussian of sigma both ways when sigma (in double precision)
// exceeds 0.8.
inline void gauss9(Plane& p, float sigma) {
  if (!(double(sigma) > 0.8)) return;
  Image<uint8_t> img(p.w, p.h), tmp(p.w, p.h);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) img.at(x, y) = uint8_t(p.at(x, y));
  EXPECT_EQ(gauss9_8u_tmp(img, sigma, sigma, tmp), 1);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) p.at(x, y) = img.at(x, y);
}

// fields: kept, prev1..prev4, next1..next4. rebuilt: the output as handed in
// (its 3-sample rim stays); it comes back rebuilt.
inline void kernelP3(const Field3* const fields[9], Field3& rebuilt, const SettingsP3& s) {
  const Arith A{255};
  const Field3& kept = *fields[0];
  const int W = kept.width, H = kept.height, B = 32, iw = W - 64, ih = H - 64;
  EXPECT_EQ(makePhaseImage_8u(kept, rebuilt, 0, 1), 1);
  if (!(s.threshold >= 0.50001f)) return;

  Plane f[3], E[3];
  for (int k = 0; k < 3; ++k) f[k] = planeOf(kept, k), E[k] = planeOf(rebuilt, k);
  const Plane Fp = blur(f[0]), Ep = blur(E[0]);
  Plane pre[9];
  for (int i = 1; i < 9; ++i) pre[i] = blur(planeOf(*fields[i], 0));
  auto raw = [&](int d) -> const Field3& { return d < 0 ? *fields[-d] : *fields[4 + d]; };
  auto flt = [&](int d) -> const Plane& { return d < 0 ? pre[-d] : pre[4 + d]; };
  auto pixel = [](const Field3& g, int x, int y) {
    return Pixel{{g.rowPtr(0, y)[x], g.rowPtr(1, y)[x], g.rowPtr(2, y)[x]}};
  };
  const float cw = s.chromaWeight * 64.0f;
  const int chroma = !(cw > 0.0f) ? 0 : (cw >= 255.0f ? 255 : int(cw));
  // The chroma term: the mean of the two chroma differences, weighted unless 64.
  auto chromaTerm = [&](const Pixel& p, const Pixel& q) {
    const int t = Arith::mean(Arith::absDiff(p.v[1], q.v[1]), Arith::absDiff(p.v[2], q.v[2]));
    return chroma == 64 ? t : A.weigh(t, chroma);
  };

  const Balance bal = balanceOf(s.balance);
  std::vector<std::vector<Slot3>> lists(size_t(iw) * ih, std::vector<Slot3>(s.slots, Slot3{255, 255, {}}));
  auto insert = [&](const Plane& rank, const Plane& wcost, const std::vector<Pixel>& value) {
    insertSorted(lists, iw, ih, rank,
                 [&](int x, int y) { return Slot3{rank.at(x, y), wcost.at(x, y), value[size_t(y) * iw + x]}; });
  };

  if (bal.spatial) {
    const int dirs[5] = {-2, -1, 0, 1, 2};
    const double factors[5] = {1.1, 1.0, 1.0, 1.0, 1.1};
    const int offset = int(std::min(std::trunc(double(s.threshold)), 255.0));
    for (int k = 0; k < 5; ++k) {
      const int dx = dirs[k], w = weightOf(factors[k], bal.spatialBase);
      Plane rank(iw, ih), wcost(iw, ih);
      std::vector<Pixel> value(size_t(iw) * ih);
      for (int y = 0; y < ih; ++y)
        for (int x = 0; x < iw; ++x) {
          const int X = B + x, Y = B + y;
          rank.at(x, y) = Arith::mean(Arith::absDiff(Ep.at(X, Y), Fp.at(X + dx, Y)),
                                      Arith::absDiff(Ep.at(X, Y), Fp.at(X - dx, Y + 1)));
        }
      gauss9(rank, s.sigmas[0]);
      for (int y = 0; y < ih; ++y)
        for (int x = 0; x < iw; ++x) {
          const int X = B + x, Y = B + y;
          const Pixel up = pixel(kept, X + dx, Y), lo = pixel(kept, X - dx, Y + 1);
          const int pair = Arith::absDiff(up.v[0], lo.v[0]);
          int c1 = A.sat(int64_t(pair) + rank.at(x, y)), c2 = pair;
          if (chroma > 8) c2 = A.sat(int64_t(c2) + chromaTerm(up, lo));
          if (w != 64) c2 = A.weigh(c2, w), c1 = A.weigh(c1, w);
          if (offset != 0) c2 = A.sat(int64_t(c2) + offset), c1 = A.sat(int64_t(c1) + offset);
          rank.at(x, y) = c1;
          wcost.at(x, y) = c2;
          Pixel& v = value[size_t(y) * iw + x];
          for (int p = 0; p < 3; ++p) v.v[p] = Arith::mean(up.v[p], lo.v[p]);
        }
      insert(rank, wcost, value);
    }
  }

  // Whole pixels by luma: lo and hi start as the kept pixel below and take the
  // one above where its luma is strictly lower (higher); a value above hi's
  // luma becomes hi, then one below lo's luma becomes lo.
  for (int y = 0; y < ih; ++y)
    for (int x = 0; x < iw; ++x) {
      const Pixel above = pixel(kept, B + x, B + y), below = pixel(kept, B + x, B + y + 1);
      const Pixel lo = above.v[0] < below.v[0] ? above : below, hi = above.v[0] > below.v[0] ? above : below;
      for (Slot3& sl : lists[size_t(y) * iw + x]) {
        if (sl.value.v[0] > hi.v[0]) sl.value = hi;
        if (sl.value.v[0] < lo.v[0]) sl.value = lo;
      }
    }

  if (bal.temporal) {
    int gx = 0, gy = 0;
    displacement(Ep, Fp, flt, gx, gy);
    auto candidate = [&](int w, int dv, int vx, int vy, int ds, int sx, int sy, int dt, int tx, int ty) {
      const Field3 &V = raw(dv), &G = raw(ds);
      const Plane &Vp = flt(dv), &Gp = flt(ds), &Hp = flt(dt);
      Plane rank(iw, ih), second(iw, ih), wcost(iw, ih);
      std::vector<Pixel> value(size_t(iw) * ih);
      for (int y = 0; y < ih; ++y)
        for (int x = 0; x < iw; ++x) {
          const int X = B + x, Y = B + y;
          second.at(x, y) = Arith::absDiff(Fp.at(X, Y), Gp.at(X + sx, Y + sy));
          rank.at(x, y) = A.sat(int64_t(Arith::absDiff(Ep.at(X, Y), Vp.at(X + vx, Y + vy))) + second.at(x, y));
        }
      gauss9(rank, s.sigmas[1]);
      for (int y = 0; y < ih; ++y)
        for (int x = 0; x < iw; ++x) {
          const int X = B + x, Y = B + y;
          const int g = y + 1 < ih ? Arith::mean(second.at(x, y + 1), second.at(x, y)) : second.at(x, y);
          int c2 = Arith::mean(Arith::absDiff(Vp.at(X + vx, Y + vy), Hp.at(X + tx, Y + ty)), g);
          if (chroma > 8) c2 = A.sat(int64_t(c2) + chromaTerm(pixel(kept, X, Y), pixel(G, X + sx, Y + sy)));
          int c1 = rank.at(x, y);
          if (w > 64) c2 = A.weigh(c2, w), c1 = A.weigh(c1, w);
          rank.at(x, y) = c1;
          wcost.at(x, y) = c2;
          value[size_t(y) * iw + x] = pixel(V, X + vx, Y + vy);
        }
      insert(rank, wcost, value);
    };
    temporalCandidates(4, gx, gy, bal.temporalBase, candidate);
  }

  // Fusion of every plane with the weights of the weighting costs; a slot no
  // candidate reached weighs nothing.
  const float w0 = s.estimateWeight * 255.0f;
  for (int y = 0; y < ih; ++y)
    for (int x = 0; x < iw; ++x)
      for (int p = 0; p < 3; ++p) {
        const int X = B + x, Y = B + y;
        float acc = float(E[p].at(X, Y)) * w0, ws = w0;
        for (const Slot3& sl : lists[size_t(y) * iw + x]) {
          const float wt = sl.cost == 255 ? 0.0f : byteWeight(sl.weightCost, s.threshold);
          ws += wt;
          acc += wt * float(sl.value.v[p]);
        }
        const float r = std::nearbyint(acc * (1.0f / ws));
        rebuilt.rowPtr(p, Y)[X] = uint8_t(r < 0 ? 0 : (r > 255 ? 255 : r));
      }
}

}  // namespace di5ref
