// Candidate cost maps: every member against a per-pixel reference of its
// sequence of operations, on random images; the rules for weights, chroma,
// offsets, sigma and rings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "engines/candidates/cost_maps.h"
#include "support/test_images.h"
#include "vpp/vpp.h"

namespace {

// ---- the reference: plain integer grids and per-pixel operations ----------------

// A plane of samples held as ints, with the range of its sample type.
struct Grid {
  // lo and hi bound what fit saturates to. gridOf takes them from the sample type: 0 and 255 for
  // uint8_t, -32768 and 32767 for int16_t. Equality below ignores them.
  int w = 0, h = 0, lo = 0, hi = 255;
  std::vector<int> v;
  // Only the flat index y * w + x is checked, by vector::at, which throws std::out_of_range once
  // the index passes the end of the samples.
  int& at(int x, int y) { return v.at(size_t(y) * w + x); }
  int at(int x, int y) const { return v.at(size_t(y) * w + x); }
  // Size and samples alone decide equality. costsMove and the invariance test compare outputs with
  // it.
  bool operator==(const Grid& o) const { return w == o.w && h == o.h && v == o.v; }
};

template <class T>
Grid gridOf(const T* data, int step, int w, int h) {
  // Samples are read row by row through vpp::row with the image's step and pushed in row-major
  // order, which is the index at uses.
  Grid g{w, h, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) g.v.push_back(vpp::row(data, step, y)[x]);
  return g;
}
template <class T>
Grid gridOf(const Image<T>& img) { return gridOf(img.data, img.step, img.width, img.height); }
template <class T>
Grid gridOf(const PlanarImage<T>& img, int k) { return gridOf(img.plane(k), img.step, img.width, img.height); }

// A window of a grid from (x, y) on.
struct Win {
  Grid* g;
  int x, y;
  // Offsets are added to the window origin, so a window at (3, 2) reads sample (3 + i, 2 + j). The
  // operator is const, but the samples stay writable through the pointer.
  int& operator()(int i, int j) const { return g->at(x + i, y + j); }
};
Win win(Grid& g, int x = 0, int y = 0) { return {&g, x, y}; }

struct Sz {
  int w, h;
};

// The nearest integer (ties to even), saturated to the destination's range.
int fit(const Grid& d, double v) { return int(std::clamp(std::nearbyint(v), double(d.lo), double(d.hi))); }

// Visits the map row-major. A map with zero or negative width or height visits nothing.
template <class F>
void each(Sz m, F f) {
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) f(x, y);
}

// The difference is taken in int and only then saturated, so for int16_t, |(-32768) - 32767| =
// 65535 comes out as 32767.
void opAbs(Win d, Win p, Win q, Sz m) { each(m, [&](int x, int y) { d(x, y) = fit(*d.g, std::abs(p(x, y) - q(x, y))); }); }
// Halves in double, then rounds ties to even: (1 + 2) / 2 = 1.5 gives 2, (2 + 3) / 2 = 2.5 also
// gives 2, and (-1 - 2) / 2 = -1.5 gives -2.
void opMean(Win d, Win p, Win q, Sz m) { each(m, [&](int x, int y) { d(x, y) = fit(*d.g, (p(x, y) + q(x, y)) / 2.0); }); }
// Saturating sum: 200 + 100 into a byte grid gives 255.
void opSum(Win d, Win p, Win q, Sz m) { each(m, [&](int x, int y) { d(x, y) = fit(*d.g, p(x, y) + q(x, y)); }); }
// Scales by w / 64, so 64 is the identity. With w = 96, d = 3 gives 4.5, which rounds to 4; with w
// = 40, d = 2 gives 1.25, which becomes 1.
void opWeigh(Win d, int w, Sz m) { each(m, [&](int x, int y) { d(x, y) = fit(*d.g, d(x, y) * w / 64.0); }); }
// Adds c and saturates: a byte cost of 250 with c = 10 becomes 255.
void opOffset(Win d, int c, Sz m) { each(m, [&](int x, int y) { d(x, y) = fit(*d.g, d(x, y) + c); }); }
// Copies without saturation. Every caller copies between grids of the same sample type.
void opCopy(Win d, Win s, Sz m) { each(m, [&](int x, int y) { d(x, y) = s(x, y); }); }
// cost = max(cost, v), the comparison into the mask.
void opMax(Win cost, Win v, Win mask, Sz m) {
  // Only a strictly greater v wins: on a tie the cost stays and the mask gets 0. Every mask sample
  // in the map is written either way.
  each(m, [&](int x, int y) {
    const bool greater = v(x, y) > cost(x, y);
    mask(x, y) = greater ? 255 : 0;
    if (greater) cost(x, y) = v(x, y);
  });
}
// t = p; p(row y) = mean(t(row y + 1), p(row y)) for every row but the last.
void opRowMean(Win p, Win t, Sz m) {
  // The copy comes first, so each row is averaged with the original row below it, not with one
  // already replaced. Rows 4, 6, 8 become 5, 7, 8; the last row keeps its value.
  opCopy(t, p, m);
  each({m.w, m.h - 1}, [&](int x, int y) { p(x, y) = fit(*p.g, (t(x, y + 1) + p(x, y)) / 2.0); });
}
// The scratch becomes a copy of the whole of P (its size too), then the
// cross median of the scratch goes into P inside the map's one-sample ring.
void opMedian(Grid& p, Grid& scratch, Sz m) {
  // The full copy leaves the scratch holding the pre-median map, which the ring test reads back
  // from scratch2. It also means every median reads only unfiltered neighbours.
  scratch = p;
  // Maps under 3 rows or columns get no median at all, and the outer ring always keeps the
  // pre-median values.
  for (int y = 1; y < m.h - 1; ++y)
    for (int x = 1; x < m.w - 1; ++x) {
      int c[5] = {scratch.at(x, y - 1), scratch.at(x - 1, y), scratch.at(x, y), scratch.at(x + 1, y),
                  scratch.at(x, y + 1)};
      std::sort(c, c + 5);
      // Takes the middle of the five sorted samples: up 9, left 1, centre 5, right 3, down 7 gives
      // 5.
      p.at(x, y) = c[2];
    }
}
// The K x K mean of src into dst inside dst's own two-sample ring.
void opBox(Grid& dst, const Grid& src, int k) {
  // The bounds come from dst's grid, not from a map, so a dst larger than the map is boxed and
  // read beyond it. A grid of 4 or fewer rows or columns gets no box, and for k = 3 the region
  // still starts at (2, 2).
  for (int y = 2; y < dst.h - 2; ++y)
    for (int x = 2; x < dst.w - 2; ++x) {
      double s = 0;
      for (int j = -k / 2; j <= k / 2; ++j)
        for (int i = -k / 2; i <= k / 2; ++i) s += src.at(x + i, y + j);
      // The K x K sum is divided in double and rounded ties to even: a 5 x 5 sum of 62 gives 2.48,
      // so 2.
      dst.at(x, y) = fit(dst, s / (k * k));
    }
}
void opBox5(Grid& p, Grid& scratch) {
  // The snapshot makes every average read pre-box values. It also leaves the scratch holding the
  // map the box started from, which is the median in the pair and plain quad maps.
  scratch = p;
  opBox(p, scratch, 5);
}
// The 9-tap integer Gaussian of sigma both ways, in place through t: taps
// trunc(512 exp(-k^2 / (2 sigma^2))), the sum divided by the taps' sum (a
// power of two exactly, otherwise through its single-precision reciprocal),
// rounded to nearest; vertical pass into t on rows 4 .. h - 5 (the four
// rows at either end copied from p, so t is defined everywhere), horizontal
// pass back on columns 4 .. w - 5 of every row.
void opGauss9(Grid& p, float sigma, Grid& t) {
  // Sigma is squared in single precision before the taps are computed in double. The centre tap is
  // always 512, so the divisor is never zero.
  const float s2 = sigma * sigma;
  int k[9], div = 0;
  // The taps pair up symmetrically, k[0] = k[8] and so on. For a very small sigma every tap but
  // the centre truncates to 0, leaving a divisor of 512 and an exact identity.
  for (int i = -4; i <= 4; ++i) div += (k[i + 4] = int(512.0 * std::exp(-double(i * i) / (2.0 * double(s2)))));
  auto divide = [&](const Grid& d, int sum) {
    if ((div & (div - 1)) == 0) return fit(d, double(sum) / div);
    return fit(d, double(float(sum) * (1.0f / float(div))));
  };
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      // t must be at least p's size, or t.at throws. Copying the end rows keeps every row of t
      // defined for the horizontal pass.
      if (y < 4 || y >= p.h - 4) {
        t.at(x, y) = p.at(x, y);
        continue;
      }
      int s = 0;
      // Tap j reads row y + 4 - j. Because the taps are symmetric, this order changes nothing in
      // the integer sum.
      for (int j = 0; j < 9; ++j) s += k[j] * p.at(x, y + 4 - j);
      t.at(x, y) = divide(t, s);
    }
  // The horizontal pass covers every row, so the top and bottom four rows get horizontal smoothing
  // only. The four columns at each side of p keep their unsmoothed values.
  for (int y = 0; y < p.h; ++y)
    for (int x = 4; x < p.w - 4; ++x) {
      int s = 0;
      for (int j = 0; j < 9; ++j) s += k[j] * t.at(x + 4 - j, y);
      p.at(x, y) = divide(p, s);
    }
}
// The caller decides whether sigma smooths. refQuad compares double(sigma) > 0.8, and double(0.8f)
// is about 0.8000000119, so 0.8f smooths there. The spatial C case compares in float, where 0.8f >
// 0.8f is false.
void opGauss(Grid& p, float sigma, bool applies, Grid& t) {
  if (applies) opGauss9(p, sigma, t);
}
// Float taps summed in single precision in tap order, rounded to nearest:
// column pass into t over the rows it reaches, row pass back over the
// columns it reaches, on those rows.
void opFixedGauss(Grid& p, Grid& t, const std::vector<float>& col, const std::vector<float>& row) {
  // The radii are half the tap counts, rounded down: 3 taps give 1, 5 give 2 and 9 give 4. Only
  // rows rc .. h - 1 - rc of p change, and in the second pass only columns rr .. w - 1 - rr.
  const int rc = int(col.size()) / 2, rr = int(row.size()) / 2;
  for (int y = rc; y < p.h - rc; ++y)
    for (int x = 0; x < p.w; ++x) {
      float a = 0.0f;
      // The float sum is accumulated in tap order, since a float result depends on the order of
      // its additions.
      for (int j = 0; j < int(col.size()); ++j) a += col[j] * float(p.at(x, y + rc - j));
      t.at(x, y) = fit(t, a);
    }
  for (int y = rc; y < p.h - rc; ++y)
    for (int x = rr; x < p.w - rr; ++x) {
      float a = 0.0f;
      // Every column of the rows read here was written by the column pass, so t's other rows are
      // never read.
      for (int j = 0; j < int(row.size()); ++j) a += row[j] * float(t.at(x + rr - j, y));
      p.at(x, y) = fit(p, a);
    }
}

// ---- the images every member runs on ------------------------------------------------

constexpr int kInputs = 7;
// Every input is 64 x 52, and randomParams keeps each window of the map inside it.
constexpr int kInW = 64, kInH = 52;

struct Pt {
  int x, y;
};

// Parameters of one run: byte (or 16-bit) weights, sigma, offset and the
// window positions a member may use.
struct Params {
  // Members receive these cast to their sample type, uint8_t or int16_t, while the reference uses
  // the int. Every value the tests use fits both, so the two agree.
  int weight, chroma, luma, offset;
  float sigma;
  // Window origins. Each member reads only some of them, but the unused ones still consume random
  // draws.
  Pt r, a, b, c, g1, g2, f, g, h;
  // Explicit-size members are passed this size. The others take their size from the cost image,
  // which the tests make equal to it.
  Sz map;
};

// The records a member reads and writes.
struct Env {
  PlanarImage<uint8_t> p8[kInputs];
  Image<uint8_t> i8[kInputs];
  Image<int16_t> i16[kInputs];
  // Byte outputs and scratch. cand1 is the one-plane candidate and cand3 the planar one.
  Image<uint8_t> cost, costB, s1, s2, copy, cand1;
  PlanarImage<uint8_t> cand3;
  // There is no 16-bit copy or planar candidate.
  Image<int16_t> cost16, costB16, s1_16, s2_16, cand16;
};

// The same as grids, named as the members name them.
struct Ref {
  // Grid copies of every input, with the planes of p8 kept apart, so a reference never touches the
  // images the member runs on.
  Grid p8[kInputs][3], i8[kInputs], i16[kInputs];
  // Outputs are keyed by the names outputsOf gives. operator[] uses map::at, so a misspelt name
  // throws.
  std::map<std::string, Grid> out;
  Grid& operator[](const std::string& name) { return out.at(name); }
  Win in8(int k, Pt p, int plane = 0) { return win(p8[k][plane], p.x, p.y); }
};

// Byte members get the copy output and either the three candidate planes or the one-plane
// candidate. 16-bit members get no copy and only cand0.
std::map<std::string, Grid> outputsOf(const Env& e, bool is16, bool planar) {
  std::map<std::string, Grid> m;
  if (is16) {
    m["cost"] = gridOf(e.cost16), m["costB"] = gridOf(e.costB16), m["scratch1"] = gridOf(e.s1_16);
    m["scratch2"] = gridOf(e.s2_16), m["cand0"] = gridOf(e.cand16);
  } else {
    m["cost"] = gridOf(e.cost), m["costB"] = gridOf(e.costB), m["scratch1"] = gridOf(e.s1);
    m["scratch2"] = gridOf(e.s2), m["copy"] = gridOf(e.copy);
    if (planar)
      for (int k = 0; k < 3; ++k) m["cand" + std::to_string(k)] = gridOf(e.cand3, k);
    else
      m["cand0"] = gridOf(e.cand1);
  }
  return m;
}

// Random inputs; outputs and scratch of (w, h) hold random values too, so
// whatever a member leaves unwritten (or reads outside the map) shows.
void makeEnv(Env& e, std::mt19937& rng, int w, int h, int scratchW, int scratchH, bool fullRange16) {
  // Each image is filled from its own seed drawn from rng, so one seed reproduces the whole
  // environment, inputs and prior output contents alike. runWith and the invariance test depend on
  // that.
  for (int k = 0; k < kInputs; ++k) {
    e.p8[k] = PlanarImage<uint8_t>(kInW, kInH);
    for (int p = 0; p < 3; ++p) {
      Image<uint8_t> t(kInW, kInH);
      // Planar images are filled plane by plane through a temporary single-plane image, then
      // copied in with the planar step.
      vptest::fillRandom(t, rng(), 0, 255);
      vpp::copy_8u_C1(t.data, t.step, e.p8[k].plane(p), e.p8[k].step, {kInW, kInH});
    }
    e.i8[k] = Image<uint8_t>(kInW, kInH);
    vptest::fillRandom(e.i8[k], rng(), 0, 255);
    e.i16[k] = Image<int16_t>(kInW, kInH);
    // fullRange16 lets 16-bit inputs go negative, so differences can pass 32767 and saturate. The
    // outputs below always start in 0 .. 32767.
    vptest::fillRandom(e.i16[k], rng(), fullRange16 ? -32768 : 0, 32767);
  }
  auto out8 = [&](Image<uint8_t>& img, int iw, int ih) {
    img = Image<uint8_t>(iw, ih);
    vptest::fillRandom(img, rng(), 0, 255);
  };
  auto out16 = [&](Image<int16_t>& img, int iw, int ih) {
    img = Image<int16_t>(iw, ih);
    vptest::fillRandom(img, rng(), 0, 32767);
  };
  // Cost, costB and the candidates take (w, h). Copy and the two scratch images take the scratch
  // size, which may differ.
  out8(e.cost, w, h), out8(e.costB, w, h), out8(e.cand1, w, h), out8(e.copy, scratchW, scratchH);
  out8(e.s1, scratchW, scratchH), out8(e.s2, scratchW, scratchH);
  e.cand3 = PlanarImage<uint8_t>(w, h);
  for (int k = 0; k < 3; ++k) {
    Image<uint8_t> t(w, h);
    vptest::fillRandom(t, rng(), 0, 255);
    vpp::copy_8u_C1(t.data, t.step, e.cand3.plane(k), e.cand3.step, {w, h});
  }
  out16(e.cost16, w, h), out16(e.costB16, w, h), out16(e.cand16, w, h);
  out16(e.s1_16, scratchW, scratchH), out16(e.s2_16, scratchW, scratchH);
}

// Must run before the member. The reference outputs start from the same random contents, so any
// sample the reference leaves alone must also come out of the member untouched.
void makeRef(Ref& r, const Env& e, bool is16, bool planar) {
  for (int k = 0; k < kInputs; ++k) {
    for (int p = 0; p < 3; ++p) r.p8[k][p] = gridOf(e.p8[k], p);
    r.i8[k] = gridOf(e.i8[k]);
    r.i16[k] = gridOf(e.i16[k]);
  }
  r.out = outputsOf(e, is16, planar);
}

// ---- the members and their references -----------------------------------------------

const std::vector<float> kG3(kFieldGauss3, kFieldGauss3 + 3), kG5(kFieldGauss5, kFieldGauss5 + 5),
    kG9(kFieldGauss9, kFieldGauss9 + 9);

// Pair maps: in 0 is the reference, 1 and 2 the frames (the spatial member
// takes both pixels from 1).
template <bool is16>
void refPair(Ref& r, const Params& p, bool spatial) {
  // The map size is the cost image's, since pair members take no explicit size.
  Grid* in = is16 ? r.i16 : r.i8;
  Grid &cost = r["cost"], &s1 = r["scratch1"], &s2 = r["scratch2"];
  const Sz m{cost.w, cost.h};
  const Win ref = win(in[0], p.r.x, p.r.y), a = win(in[1], p.a.x, p.a.y),
            b = win(in[spatial ? 1 : 2], p.b.x, p.b.y);
  // The three means round one at a time. |ref - a| = 1 and |ref - b| = 2 give 1.5, so 2; with |a -
  // b| = 1 the cost is then mean(1, 2) = 1.5, so 2 again.
  opAbs(win(cost), ref, a, m);
  opAbs(win(s2), ref, b, m);
  opMean(win(cost), win(s2), win(cost), m);
  opAbs(win(s1), a, b, m);
  opMean(win(cost), win(s1), win(cost), m);
  // Only weights above 64 scale the pair cost; 64 and below leave it as it is.
  if (p.weight > 64) opWeigh(win(cost), p.weight, m);
  // Leaves scratch2 holding the weighted raw cost, which the ring test compares against the outer
  // ring.
  opMedian(cost, s2, m);
  // Leaves scratch1 holding the median. The box changes only ring 2 and inwards.
  opBox5(cost, s1);
  // The candidate depends only on the two pixels, not on any cost.
  opMean(win(r["cand0"]), a, b, m);
}

// Planar pair maps: in 0 reference, 1 and 2 frames, 3 frame C or guide, 5
// and 6 the D members' value images.
enum class Quad { Plain, B, C, D, E, SpatialC };

// Plain, B and D size the map from the cost image; C, E and spatial C take p.map.
void refQuad(Ref& r, const Params& p, Quad kind, bool spatial) {
  Grid &cost = r["cost"], &s1 = r["scratch1"], &s2 = r["scratch2"], &copy = r["copy"];
  Grid* cands[3] = {&r["cand0"], &r["cand1"], &r["cand2"]};
  const bool explicitSize = kind == Quad::C || kind == Quad::E || kind == Quad::SpatialC;
  const Sz m = explicitSize ? p.map : Sz{cost.w, cost.h};
  // The spatial variants take both pixels from frame 1, as the pair maps do.
  const int A = 1, B = spatial ? 1 : 2;
  auto ref = [&](int k) { return r.in8(0, p.r, k); };
  auto a = [&](int k) { return r.in8(A, p.a, k); };
  auto b = [&](int k) { return r.in8(B, p.b, k); };
  // The candidate planes serve as chroma scratch first. The final loop of each case overwrites all
  // three with the candidate means.
  auto c = [&](int k) { return win(*cands[k]); };
  // The chroma term from t1, t2: t1 = mean(t2, t1), weighted unless 64, added.
  auto addChroma = [&](Win t1, Win t2) {
    opMean(t1, t2, t1, m);
    // Chroma weights below 64 scale the term down too; only 64 itself skips the weighting. A
    // weight of 100 turns 5 into 7.8125, which rounds to 8.
    if (p.chroma != 64) opWeigh(t1, p.chroma, m);
    opSum(win(cost), t1, win(cost), m);
  };
  // Chroma weights of 8 and below leave the chroma term out entirely; 9 adds it.
  const bool chroma = p.chroma > 8;
  const bool gaussDouble = double(p.sigma) > 0.8;
  switch (kind) {
    case Quad::Plain:
    case Quad::B:
      // Plain and B compute the luma cost on plane 0 exactly as the pair maps do.
      opAbs(win(cost), ref(0), a(0), m);
      opAbs(win(s2), ref(0), b(0), m);
      opMean(win(cost), win(s2), win(cost), m);
      opAbs(win(s1), a(0), b(0), m);
      opMean(win(cost), win(s1), win(cost), m);
      if (chroma) {
        // For each chroma plane, the mean of |ref - a| and |ref - b| goes into candidate plane 1
        // or 2, with scratch2 holding the second term.
        opAbs(c(1), ref(1), a(1), m);
        opAbs(win(s2), ref(1), b(1), m);
        opMean(c(1), win(s2), c(1), m);
        opAbs(c(2), ref(2), a(2), m);
        opAbs(win(s2), ref(2), b(2), m);
        opMean(c(2), win(s2), c(2), m);
        addChroma(c(1), c(2));
      }
      // The luma weight applies after the chroma term is added, so it scales both.
      if (p.luma > 64) opWeigh(win(cost), p.luma, m);
      opMedian(cost, s2, m);
      if (kind == Quad::Plain) {
        opBox5(cost, s1);
      } else {
        // B keeps the median in scratch1 in place of the box's snapshot. scratch2 is left out of
        // B's compared outputs, since the Gaussian uses it.
        s1 = cost;
        opGauss(cost, p.sigma, gaussDouble, s2);
      }
      // This overwrites the chroma scratch in planes 1 and 2, so the candidates never depend on
      // the chroma weight.
      for (int k = 0; k < 3; ++k) opMean(c(k), a(k), b(k), m);
      break;
    case Quad::C: {
      // C takes b before a, but the mean is symmetric, so the cost equals the plain order's. C's
      // chroma lands in planes 0 and 1.
      Grid& scratch = s1;
      opAbs(win(cost), ref(0), b(0), m);
      opAbs(win(scratch), ref(0), a(0), m);
      opMean(win(cost), win(scratch), win(cost), m);
      if (chroma) {
        for (int k = 1; k <= 2; ++k) {
          opAbs(c(k - 1), ref(k), b(k), m);
          opAbs(win(scratch), ref(k), a(k), m);
          opMean(c(k - 1), win(scratch), c(k - 1), m);
        }
        addChroma(c(0), c(1));
      }
      // C smooths the median before the luma weight, so the weight scales smoothed values.
      opMedian(cost, scratch, m);
      opGauss(cost, p.sigma, gaussDouble, scratch);
      if (p.luma > 64) opWeigh(win(cost), p.luma, m);
      for (int k = 0; k < 3; ++k) opMean(c(k), a(k), b(k), m);
      break;
    }
    case Quad::D: {
      // D adds the differences instead of halving them. scratch1 carries the second difference
      // and, at the end, |a - b|.
      Grid& pairDiff = s1;
      opAbs(win(cost), ref(0), a(0), m);
      opAbs(win(pairDiff), ref(0), b(0), m);
      opSum(win(cost), win(pairDiff), win(cost), m);
      if (chroma) {
        for (int k = 1; k <= 2; ++k) {
          opAbs(c(k), ref(k), a(k), m);
          opAbs(win(pairDiff), ref(k), b(k), m);
          opSum(c(k), win(pairDiff), c(k), m);
        }
        addChroma(c(1), c(2));
      }
      if (p.luma > 64) opWeigh(win(cost), p.luma, m);
      // D smooths without a median step.
      opGauss(cost, p.sigma, gaussDouble, pairDiff);
      // After the Gaussian, scratch1 is rewritten as |a - b| of plane 0, the value compared as D's
      // scratch1 output.
      opAbs(win(pairDiff), a(0), b(0), m);
      // Only the spatial D member takes an offset. It shifts the cost and the pair difference
      // alike, with saturation.
      if (spatial && p.offset != 0) {
        opOffset(win(cost), p.offset, m);
        opOffset(win(pairDiff), p.offset, m);
      }
      // The candidate means come from value images 5 and 6 (5 alone when spatial), at the same
      // windows as a and b.
      const int vA = 5, vB = spatial ? 5 : 6;
      for (int k = 0; k < 3; ++k) opMean(c(k), r.in8(vA, p.a, k), r.in8(vB, p.b, k), m);
      break;
    }
    case Quad::E: {
      Grid& scratch = s1;
      opAbs(win(cost), ref(0), a(0), m);
      // Guide plane 0 is compared at g1 against frame B and at g2 against frame C. The mean of the
      // two is the candidate for the maximum.
      opAbs(c(1), r.in8(4, p.g1), r.in8(2, p.b), m);
      opAbs(c(2), r.in8(4, p.g2), r.in8(3, p.c), m);
      opMean(c(1), c(2), c(1), m);
      // The second maximum compares with the same mean one row lower, over all rows but the last.
      // The cost ends as the largest of |ref - a| and the means of rows y and y + 1. scratch1
      // holds the second comparison's mask except on the last row.
      opMax(win(cost), c(1), win(scratch), m);
      opMax(win(cost), win(*cands[1], 0, 1), win(scratch), {m.w, m.h - 1});
      if (chroma) {
        // E's chroma term compares ref with a only.
        opAbs(c(1), ref(1), a(1), m);
        opAbs(c(2), ref(2), a(2), m);
        addChroma(c(1), c(2));
      }
      if (p.luma > 64) opWeigh(win(cost), p.luma, m);
      opMedian(cost, scratch, m);
      // copy keeps the weighted median before smoothing, and it is one of E's compared outputs.
      copy = cost;
      opGauss(cost, p.sigma, gaussDouble, scratch);
      // E's candidates average the reference and frame a, not a and b.
      for (int k = 0; k < 3; ++k) opMean(c(k), ref(k), a(k), m);
      break;
    }
    case Quad::SpatialC: {
      Grid& scratch = s1;
      // Spatial C's cost is the single difference |a - b|, and its chroma goes into planes 0 and
      // 1.
      opAbs(win(cost), a(0), b(0), m);
      if (chroma) {
        opAbs(c(0), a(1), b(1), m);
        opAbs(c(1), a(2), b(2), m);
        addChroma(c(0), c(1));
      }
      // Unlike the other quad maps, any luma weight but 64 scales here, so weights below 64 lower
      // the cost.
      if (p.luma != 64) opWeigh(win(cost), p.luma, m);
      opMedian(cost, scratch, m);
      copy = cost;
      opGauss(cost, p.sigma, p.sigma > 0.8f, scratch);
      for (int k = 0; k < 3; ++k) opMean(c(k), a(k), b(k), m);
      break;
    }
  }
}

// One-plane field maps. Temporal: in 0 refB, 1 refA, 2 value, 3 F, 4 G, 5 H.
// Spatial: in 0 src, 1 field, 2 ref.
template <bool is16>
void refFieldTemporal(Ref& r, const Params& p) {
  // Outputs may be larger than the map for these explicit-size members, and the box below then
  // works over the output's size.
  Grid* in = is16 ? r.i16 : r.i8;
  Grid &costA = r["cost"], &costB = r["costB"], &cand = r["cand0"], &scratch = r["scratch1"];
  const Sz m = p.map;
  const Win f = win(in[3], p.f.x, p.f.y), g = win(in[4], p.g.x, p.g.y);
  opAbs(win(costA), win(in[1], p.r.x, p.r.y), f, m);
  opAbs(win(costB), win(in[0], p.r.x, p.r.y), g, m);
  // costB becomes |refA - F| + |refB - G|, saturating.
  opSum(win(costB), win(costA), win(costB), m);
  // The 5 x 5 box of the sum lands in costA from ring 2 of costA's grid inwards. The two outer
  // rings keep |refA - F|.
  opBox(costA, costB, 5);
  // Any weight but 64 scales, including weights below it.
  if (p.weight != 64) opWeigh(win(costA), p.weight, m);
  // costB is rebuilt from |refB - G| alone, then averaged with the row below, using the candidate
  // as scratch.
  opAbs(win(costB), win(in[0], p.r.x, p.r.y), g, m);
  opRowMean(win(costB), win(cand), m);
  opAbs(win(scratch), f, win(in[5], p.h.x, p.h.y), m);
  opMean(win(costB), win(scratch), win(costB), m);
  if (p.weight != 64) opWeigh(win(costB), p.weight, m);
  // The candidate is the value image at F's window, overwriting the row-mean scratch.
  opCopy(win(cand), win(in[2], p.f.x, p.f.y), m);
}

// Reads the source frame at a and b, the field at a and b, and ref at r.
template <bool is16>
void refFieldSpatial(Ref& r, const Params& p) {
  Grid* in = is16 ? r.i16 : r.i8;
  Grid &costA = r["cost"], &costB = r["costB"], &cand = r["cand0"];
  const Sz m = p.map;
  const Win ref = win(in[2], p.r.x, p.r.y), a = win(in[0], p.a.x, p.a.y), b = win(in[0], p.b.x, p.b.y);
  opAbs(win(costB), ref, win(in[1], p.a.x, p.a.y), m);
  opAbs(win(costA), ref, win(in[1], p.b.x, p.b.y), m);
  opMean(win(costB), win(costA), win(costB), m);
  // The 3 x 3 box of the field-difference mean goes into costA from ring 2 inwards, the region
  // opBox fixes whatever K is. costA's outer rings keep |ref - field(b)|.
  opBox(costA, costB, 3);
  opAbs(win(costB), a, b, m);
  // costB is replaced by the source difference, which costA also gains.
  opSum(win(costA), win(costB), win(costA), m);
  // Weighting comes first, then the saturating offset, on both costs.
  if (p.weight != 64) opWeigh(win(costB), p.weight, m), opWeigh(win(costA), p.weight, m);
  if (p.offset != 0) opOffset(win(costB), p.offset, m), opOffset(win(costA), p.offset, m);
  // The candidate is the mean of the two source pixels, so 250 and 0 give 125.
  opMean(win(cand), a, b, m);
}

// Planar field maps. Temporal: planar in 6 refPlanar, 2 value, 4 planarG;
// one-plane in 0 refB, 1 refA, 3 F, 4 G, 5 H. Spatial: planar in 0 src,
// one-plane in 1 field, 2 ref.
void refFieldTemporalP3(Ref& r, const Params& p, bool fixed) {
  Grid &costA = r["cost"], &costB = r["costB"], &scratch = r["scratch1"];
  Grid* c[3] = {&r["cand0"], &r["cand1"], &r["cand2"]};
  const Sz m = p.map;
  const Win f = win(r.i8[3], p.f.x, p.f.y), g = win(r.i8[4], p.g.x, p.g.y);
  opAbs(win(costA), win(r.i8[1], p.r.x, p.r.y), f, m);
  opAbs(win(costB), win(r.i8[0], p.r.x, p.r.y), g, m);
  opSum(win(costA), win(costB), win(costA), m);
  // The smoothing follows the sum. The B member uses fixed taps, kG5 down the columns and kG9
  // along the rows; the other uses the sigma Gaussian.
  if (fixed) opFixedGauss(costA, scratch, kG5, kG9);
  else opGauss(costA, p.sigma, double(p.sigma) > 0.8, scratch);
  // costB repeats the one-plane temporal steps: |refB - G|, the row mean through cand0, then |F -
  // H| halved in.
  opAbs(win(costB), win(r.i8[0], p.r.x, p.r.y), g, m);
  opRowMean(win(costB), win(*c[0]), m);
  opAbs(win(scratch), f, win(r.i8[5], p.h.x, p.h.y), m);
  opMean(win(costB), win(scratch), win(costB), m);
  // The chroma term adds to costB only. It is the mean of the plane 1 and plane 2 differences
  // between refPlanar and planarG, weighted unless 64.
  if (p.chroma > 8) {
    opAbs(win(*c[1]), r.in8(6, p.r, 1), r.in8(4, p.g, 1), m);
    opAbs(win(*c[2]), r.in8(6, p.r, 2), r.in8(4, p.g, 2), m);
    opMean(win(*c[2]), win(*c[1]), win(*c[2]), m);
    if (p.chroma != 64) opWeigh(win(*c[2]), p.chroma, m);
    opSum(win(costB), win(*c[2]), win(costB), m);
  }
  // Luma scales both costs, and only above 64.
  if (p.luma > 64) opWeigh(win(costB), p.luma, m), opWeigh(win(costA), p.luma, m);
  // The candidates copy all three planes of the planar value image at F's window.
  for (int k = 0; k < 3; ++k) opCopy(win(*c[k]), r.in8(2, p.f, k), m);
}

void refFieldSpatialP3(Ref& r, const Params& p, bool fixed) {
  Grid &costA = r["cost"], &costB = r["costB"], &scratch = r["scratch1"];
  Grid* c[3] = {&r["cand0"], &r["cand1"], &r["cand2"]};
  const Sz m = p.map;
  const Win ref = win(r.i8[2], p.r.x, p.r.y);
  opAbs(win(costB), ref, win(r.i8[1], p.a.x, p.a.y), m);
  opAbs(win(costA), ref, win(r.i8[1], p.b.x, p.b.y), m);
  // Unlike the one-plane map, the field-difference mean goes into costA. It is smoothed (kG3 down,
  // kG5 along for the B member) before the source difference is added.
  opMean(win(costA), win(costB), win(costA), m);
  if (fixed) opFixedGauss(costA, scratch, kG3, kG5);
  else opGauss(costA, p.sigma, double(p.sigma) > 0.8, scratch);
  opAbs(win(costB), r.in8(0, p.a), r.in8(0, p.b), m);
  opSum(win(costA), win(costB), win(costA), m);
  // Chroma goes into costB only, after costA took its copy of the luma source difference, so costA
  // never carries chroma.
  if (p.chroma > 8) {
    opAbs(win(*c[0]), r.in8(0, p.a, 1), r.in8(0, p.b, 1), m);
    opAbs(win(*c[1]), r.in8(0, p.a, 2), r.in8(0, p.b, 2), m);
    opMean(win(*c[0]), win(*c[1]), win(*c[0]), m);
    if (p.chroma != 64) opWeigh(win(*c[0]), p.chroma, m);
    opSum(win(costB), win(*c[0]), win(costB), m);
  }
  // Weights below 64 scale here too. The offset follows, on both costs.
  if (p.luma != 64) opWeigh(win(costB), p.luma, m), opWeigh(win(costA), p.luma, m);
  if (p.offset != 0) opOffset(win(costB), p.offset, m), opOffset(win(costA), p.offset, m);
  for (int k = 0; k < 3; ++k) opMean(win(*c[k]), r.in8(0, p.a, k), r.in8(0, p.b, k), m);
}

// ---- the table ---------------------------------------------------------------------------

Size sizeOf(Sz m) { return {m.w, m.h}; }

// One row of the table: how to call a member, which reference mirrors it and which named outputs
// to compare.
struct Member {
  std::string name;
  // explicitSize marks members given the map size as an argument; the tests give them outputs
  // larger than the map.
  bool is16, planar, explicitSize;
  std::vector<std::string> outputs;  // compared after the run
  // Returns the member's status.
  std::function<int(Env&, const Params&)> run;
  std::function<void(Ref&, const Params&)> reference;
};

// Scratch images are listed only where the reference defines their final contents. kQuadBOut and
// kQuadDOut hold the same names.
const std::vector<std::string> kPairOut = {"cost", "cand0", "scratch1", "scratch2"};
const std::vector<std::string> kQuadOut = {"cost", "cand0", "cand1", "cand2", "scratch1", "scratch2"};
const std::vector<std::string> kQuadBOut = {"cost", "cand0", "cand1", "cand2", "scratch1"};
const std::vector<std::string> kQuadOnly = {"cost", "cand0", "cand1", "cand2"};
const std::vector<std::string> kQuadDOut = {"cost", "cand0", "cand1", "cand2", "scratch1"};
const std::vector<std::string> kQuadCopyOut = {"cost", "copy", "cand0", "cand1", "cand2"};
const std::vector<std::string> kFieldOut = {"cost", "costB", "cand0"};
const std::vector<std::string> kFieldP3Out = {"cost", "costB", "cand0", "cand1", "cand2"};

// Each entry binds Env images and Params fields to the member's argument order, casting weights
// and offsets to the sample type. The reference lambda picks the variant.
std::vector<Member> members() {
  using P = const Params&;
  std::vector<Member> t;
  t.push_back({"pairCostTemporal_8u", false, false, false, kPairOut, [](Env& e, P p) {
    return pairCostTemporal_8u(e.i8[0], e.i8[1], e.i8[2], uint8_t(p.weight), p.r.x, p.r.y, p.a.x, p.a.y, p.b.x, p.b.y,
                               e.cost, e.cand1, e.s1, e.s2);
  }, [](Ref& r, P p) { refPair<false>(r, p, false); }});
  t.push_back({"pairCostSpatial_8u", false, false, false, kPairOut, [](Env& e, P p) {
    return pairCostSpatial_8u(e.i8[0], e.i8[1], uint8_t(p.weight), p.r.x, p.r.y, p.a.x, p.a.y, p.b.x, p.b.y, e.cost,
                              e.cand1, e.s1, e.s2);
  }, [](Ref& r, P p) { refPair<false>(r, p, true); }});
  t.push_back({"pairCostTemporal_16s", true, false, false, kPairOut, [](Env& e, P p) {
    return pairCostTemporal_16s(e.i16[0], e.i16[1], e.i16[2], int16_t(p.weight), p.r.x, p.r.y, p.a.x, p.a.y, p.b.x,
                                p.b.y, e.cost16, e.cand16, e.s1_16, e.s2_16);
  }, [](Ref& r, P p) { refPair<true>(r, p, false); }});
  t.push_back({"pairCostSpatial_16s", true, false, false, kPairOut, [](Env& e, P p) {
    return pairCostSpatial_16s(e.i16[0], e.i16[1], int16_t(p.weight), p.r.x, p.r.y, p.a.x, p.a.y, p.b.x, p.b.y,
                               e.cost16, e.cand16, e.s1_16, e.s2_16);
  }, [](Ref& r, P p) { refPair<true>(r, p, true); }});
  t.push_back({"quadCostTemporal_8u", false, true, false, kQuadOut, [](Env& e, P p) {
    return quadCostTemporal_8u(e.p8[0], e.p8[1], e.p8[2], uint8_t(p.chroma), uint8_t(p.luma), p.r.x, p.r.y, p.a.x,
                               p.a.y, p.b.x, p.b.y, e.cost, e.cand3, e.s1, e.s2);
  }, [](Ref& r, P p) { refQuad(r, p, Quad::Plain, false); }});
  t.push_back({"quadCostSpatial_8u", false, true, false, kQuadOut, [](Env& e, P p) {
    return quadCostSpatial_8u(e.p8[0], e.p8[1], uint8_t(p.chroma), uint8_t(p.luma), p.r.x, p.r.y, p.a.x, p.a.y,
                              p.b.x, p.b.y, e.cost, e.cand3, e.s1, e.s2);
  }, [](Ref& r, P p) { refQuad(r, p, Quad::Plain, true); }});
  t.push_back({"quadCostTemporalB_8u", false, true, false, kQuadBOut, [](Env& e, P p) {
    return quadCostTemporalB_8u(e.p8[0], e.p8[1], e.p8[2], p.sigma, uint8_t(p.chroma), uint8_t(p.luma), p.r.x, p.r.y,
                                p.a.x, p.a.y, p.b.x, p.b.y, e.cost, e.cand3, e.s1, e.s2);
  }, [](Ref& r, P p) { refQuad(r, p, Quad::B, false); }});
  t.push_back({"quadCostSpatialB_8u", false, true, false, kQuadBOut, [](Env& e, P p) {
    return quadCostSpatialB_8u(e.p8[0], e.p8[1], p.sigma, uint8_t(p.chroma), uint8_t(p.luma), p.r.x, p.r.y, p.a.x,
                               p.a.y, p.b.x, p.b.y, e.cost, e.cand3, e.s1, e.s2);
  }, [](Ref& r, P p) { refQuad(r, p, Quad::B, true); }});
  t.push_back({"quadCostTemporalC_8u", false, true, true, kQuadOnly, [](Env& e, P p) {
    return quadCostTemporalC_8u(e.p8[0], sizeOf(p.map), p.sigma, uint8_t(p.chroma), uint8_t(p.luma), p.r.x, p.r.y,
                                e.p8[1], p.a.x, p.a.y, e.p8[2], p.b.x, p.b.y, e.cost, e.cand3, e.s1);
  }, [](Ref& r, P p) { refQuad(r, p, Quad::C, false); }});
  t.push_back({"quadCostTemporalD_8u", false, true, false, kQuadDOut, [](Env& e, P p) {
    return quadCostTemporalD_8u(e.p8[0], e.p8[1], e.p8[2], e.p8[5], e.p8[6], p.sigma, uint8_t(p.chroma),
                                uint8_t(p.luma), p.r.x, p.r.y, p.a.x, p.a.y, p.b.x, p.b.y, e.cost, e.cand3, e.s1);
  }, [](Ref& r, P p) { refQuad(r, p, Quad::D, false); }});
  t.push_back({"quadCostSpatialD_8u", false, true, false, kQuadDOut, [](Env& e, P p) {
    return quadCostSpatialD_8u(e.p8[0], e.p8[1], e.p8[5], p.sigma, uint8_t(p.chroma), uint8_t(p.luma),
                               uint8_t(p.offset), p.r.x, p.r.y, p.a.x, p.a.y, p.b.x, p.b.y, e.cost, e.cand3, e.s1);
  }, [](Ref& r, P p) { refQuad(r, p, Quad::D, true); }});
  // E reads planar inputs 0 to 4: 4 is the guide at g1 and g2, 0 the reference, 1 frame a, 2 frame
  // b and 3 frame c.
  t.push_back({"quadCostTemporalE_8u", false, true, true, kQuadCopyOut, [](Env& e, P p) {
    return quadCostTemporalE_8u(e.p8[4], sizeOf(p.map), p.sigma, uint8_t(p.chroma), uint8_t(p.luma), e.p8[0], p.r.x,
                                p.r.y, e.p8[1], p.a.x, p.a.y, p.g1.x, p.g1.y, e.p8[2], p.b.x, p.b.y, p.g2.x, p.g2.y,
                                e.p8[3], p.c.x, p.c.y, e.cost, e.copy, e.cand3, e.s1);
  }, [](Ref& r, P p) { refQuad(r, p, Quad::E, false); }});
  t.push_back({"quadCostSpatialC_8u", false, true, true, kQuadCopyOut, [](Env& e, P p) {
    return quadCostSpatialC_8u(e.p8[1], sizeOf(p.map), p.sigma, uint8_t(p.chroma), uint8_t(p.luma), p.a.x, p.a.y,
                               p.b.x, p.b.y, e.cost, e.copy, e.cand3, e.s1);
  }, [](Ref& r, P p) { refQuad(r, p, Quad::SpatialC, true); }});
  // The one-plane temporal field members get input 6 in three extra image positions. Their
  // references never read input 6.
  t.push_back({"fieldCostTemporal_8u", false, false, true, kFieldOut, [](Env& e, P p) {
    return fieldCostTemporal_8u(e.i8[6], e.i8[0], e.i8[1], p.r.x, p.r.y, sizeOf(p.map), uint8_t(p.weight), e.i8[2],
                                e.i8[3], p.f.x, p.f.y, e.i8[6], e.i8[4], p.g.x, p.g.y, e.i8[6], e.i8[5], p.h.x, p.h.y,
                                e.cost, e.costB, e.cand1, e.s1);
  }, [](Ref& r, P p) { refFieldTemporal<false>(r, p); }});
  t.push_back({"fieldCostTemporal_16s", true, false, true, kFieldOut, [](Env& e, P p) {
    return fieldCostTemporal_16s(e.i16[6], e.i16[0], e.i16[1], p.r.x, p.r.y, sizeOf(p.map), int16_t(p.weight),
                                 e.i16[2], e.i16[3], p.f.x, p.f.y, e.i16[6], e.i16[4], p.g.x, p.g.y, e.i16[6],
                                 e.i16[5], p.h.x, p.h.y, e.cost16, e.costB16, e.cand16, e.s1_16);
  }, [](Ref& r, P p) { refFieldTemporal<true>(r, p); }});
  t.push_back({"fieldCostSpatial_8u", false, false, true, kFieldOut, [](Env& e, P p) {
    return fieldCostSpatial_8u(e.i8[0], e.i8[1], e.i8[2], sizeOf(p.map), uint8_t(p.weight), uint8_t(p.offset), p.r.x,
                               p.r.y, p.a.x, p.a.y, p.b.x, p.b.y, e.cost, e.costB, e.cand1);
  }, [](Ref& r, P p) { refFieldSpatial<false>(r, p); }});
  t.push_back({"fieldCostSpatial_16s", true, false, true, kFieldOut, [](Env& e, P p) {
    return fieldCostSpatial_16s(e.i16[0], e.i16[1], e.i16[2], sizeOf(p.map), int16_t(p.weight), int16_t(p.offset),
                                p.r.x, p.r.y, p.a.x, p.a.y, p.b.x, p.b.y, e.cost16, e.costB16, e.cand16);
  }, [](Ref& r, P p) { refFieldSpatial<true>(r, p); }});
  t.push_back({"fieldCostTemporal_8uP3", false, true, true, kFieldP3Out, [](Env& e, P p) {
    return fieldCostTemporal_8uP3(e.p8[6], e.i8[0], e.i8[1], p.r.x, p.r.y, sizeOf(p.map), p.sigma, uint8_t(p.chroma),
                                  uint8_t(p.luma), e.p8[2], e.i8[3], p.f.x, p.f.y, e.p8[4], e.i8[4], p.g.x, p.g.y,
                                  e.p8[5], e.i8[5], p.h.x, p.h.y, e.cost, e.costB, e.cand3, e.s1);
  }, [](Ref& r, P p) { refFieldTemporalP3(r, p, false); }});
  t.push_back({"fieldCostTemporalB_8uP3", false, true, true, kFieldP3Out, [](Env& e, P p) {
    return fieldCostTemporalB_8uP3(e.p8[6], e.i8[0], e.i8[1], p.r.x, p.r.y, sizeOf(p.map), p.sigma,
                                   uint8_t(p.chroma), uint8_t(p.luma), e.p8[2], e.i8[3], p.f.x, p.f.y, e.p8[4],
                                   e.i8[4], p.g.x, p.g.y, e.p8[5], e.i8[5], p.h.x, p.h.y, e.cost, e.costB, e.cand3,
                                   e.s1);
  }, [](Ref& r, P p) { refFieldTemporalP3(r, p, true); }});
  t.push_back({"fieldCostSpatial_8uP3", false, true, true, kFieldP3Out, [](Env& e, P p) {
    return fieldCostSpatial_8uP3(e.p8[0], e.i8[1], e.i8[2], sizeOf(p.map), p.sigma, uint8_t(p.chroma),
                                 uint8_t(p.luma), uint8_t(p.offset), p.r.x, p.r.y, p.a.x, p.a.y, p.b.x, p.b.y, e.cost,
                                 e.costB, e.cand3, e.s1);
  }, [](Ref& r, P p) { refFieldSpatialP3(r, p, false); }});
  t.push_back({"fieldCostSpatialB_8uP3", false, true, true, kFieldP3Out, [](Env& e, P p) {
    return fieldCostSpatialB_8uP3(e.p8[0], e.i8[1], e.i8[2], sizeOf(p.map), p.sigma, uint8_t(p.chroma),
                                  uint8_t(p.luma), uint8_t(p.offset), p.r.x, p.r.y, p.a.x, p.a.y, p.b.x, p.b.y,
                                  e.cost, e.costB, e.cand3, e.s1);
  }, [](Ref& r, P p) { refFieldSpatialP3(r, p, true); }});
  return t;
}

// Random positions keeping every window of a map inside the inputs.
Params randomParams(std::mt19937& rng, Sz map, int weight, int chroma, int luma, int offset, float sigma) {
  // The upper bounds are inclusive. A 36-wide map gets x in 0 .. 28, so x + 35 stays within the 64
  // columns.
  std::uniform_int_distribution<int> px(0, kInW - map.w), py(0, kInH - map.h);
  auto pt = [&] { return Pt{px(rng), py(rng)}; };
  // A braced list evaluates left to right, so the nine points draw from rng in the order r, a, b,
  // c, g1, g2, f, g, h, and a seed gives the same positions.
  Params p{weight, chroma, luma, offset, sigma, pt(), pt(), pt(), pt(), pt(), pt(), pt(), pt(), pt(), map};
  return p;
}

// Formats the parameters for failure messages.
std::string describe(const Params& p) {
  return "weight " + std::to_string(p.weight) + " chroma " + std::to_string(p.chroma) + " luma " +
         std::to_string(p.luma) + " offset " + std::to_string(p.offset) + " sigma " + std::to_string(p.sigma) +
         " map " + std::to_string(p.map.w) + "x" + std::to_string(p.map.h);
}

// Runs a member on fresh random images and its reference on their grids.
// Returns the member's status; the outputs must agree exactly.
int runAndCompare(const Member& mem, const Params& p, std::mt19937& rng, Sz outSize, Sz scratchSize, bool fullRange) {
  // Each call gets a fresh Env. The reference runs on grid copies made before the member runs, so
  // both start from the same contents.
  Env e;
  makeEnv(e, rng, outSize.w, outSize.h, scratchSize.w, scratchSize.h, fullRange);
  Ref r;
  makeRef(r, e, mem.is16, mem.planar);
  const int status = mem.run(e, p);
  mem.reference(r, p);
  const auto got = outputsOf(e, mem.is16, mem.planar);
  for (const std::string& name : mem.outputs) {
    const Grid &a = got.at(name), &b = r.out.at(name);
    EXPECT_EQ(a.w, b.w) << mem.name << " " << name;
    EXPECT_EQ(a.h, b.h) << mem.name << " " << name;
    // The sample comparison needs equal sizes; a size mismatch has already been reported.
    if (a.w != b.w || a.h != b.h) continue;
    int bad = 0;
    // At most three mismatches are reported per output.
    for (int y = 0; y < a.h && bad < 3; ++y)
      for (int x = 0; x < a.w && bad < 3; ++x)
        if (a.at(x, y) != b.at(x, y)) {
          ++bad;
          ADD_FAILURE() << mem.name << " " << name << " at " << x << "," << y << ": " << a.at(x, y) << " expected "
                        << b.at(x, y) << " (" << describe(p) << ")";
        }
  }
  // The status is returned, not checked here, so each caller decides what it expects.
  return status;
}

// Every member runs under six settings and two trials, each on its own random images and
// positions.
TEST(CostMaps, EveryMemberAgreesWithItsPerPixelReference) {
  struct Setting { int weight, chroma, luma, offset; float sigma; };
  // Weights below, at and above 64; chroma weights that skip the term, add
  // it unscaled and scale it; sigmas below, at and above 0.8; offsets.
  const Setting settings[] = {
      {96, 64, 96, 10, 1.3f}, {64, 8, 64, 0, 0.8f}, {40, 9, 40, 3, 0.5f},
      {200, 130, 150, 250, 2.0f}, {63, 100, 30, 0, 0.79f}, {65, 0, 65, 1, 0.81f},
  };
  // A fixed seed, so a failure repeats from run to run.
  std::mt19937 rng(2024);
  for (const Member& mem : members())
    for (const Setting& s : settings)
      for (int trial = 0; trial < 2; ++trial) {
        const Sz map = trial == 0 ? Sz{36, 28} : Sz{23, 17};
        // Explicit-size members get outputs larger than their map; the
        // others' scratch images are re-allocated to the cost's size.
        const Sz out = mem.explicitSize ? Sz{map.w + 3 * trial + 1, map.h + 2} : map;
        const Sz scratch = mem.explicitSize ? out : Sz{map.w + 2 * trial, map.h + trial};
        // The 16-bit members' second trial triples the weight and multiplies the offset by 99: 200
        // becomes 600 and 250 becomes 24750, both beyond a byte.
        const int weight = mem.is16 && trial == 1 ? s.weight * 3 : s.weight;
        const Params p = randomParams(rng, map, weight, s.chroma, s.luma, mem.is16 && trial ? s.offset * 99 : s.offset,
                                      s.sigma);
        // Every member must succeed under every setting.
        EXPECT_EQ(runAndCompare(mem, p, rng, out, scratch, trial == 1), vpp::kOk) << mem.name;
      }
}

// ---- the stated rules, member by member ------------------------------------------------

const Member& member(const std::string& name) {
  // The table is built once, on first use. An unknown name throws instead of returning some
  // member.
  static const std::vector<Member> all = members();
  for (const Member& m : all)
    if (m.name == name) return m;
  throw std::runtime_error("no member " + name);
}

// The outputs of one run on the random images of `seed`.
std::map<std::string, Grid> runWith(const Member& mem, const Params& p, uint32_t seed) {
  // A fixed seed gives the same inputs and prior output contents on every call, so two runs differ
  // only by their parameters. Explicit-size members get outputs two samples wider and taller than
  // the map.
  std::mt19937 rng(seed);
  Env e;
  const Sz out = mem.explicitSize ? Sz{p.map.w + 2, p.map.h + 2} : p.map;
  makeEnv(e, rng, out.w, out.h, out.w, out.h, false);
  EXPECT_EQ(mem.run(e, p), vpp::kOk) << mem.name;
  return outputsOf(e, mem.is16, mem.planar);
}

// The same run with one setting changed: do the costs move?
bool costsMove(const Member& mem, const Params& base, const Params& changed) {
  const auto a = runWith(mem, base, 77), b = runWith(mem, changed, 77);
  // Reports a move in either cost. Members not given costB leave it as makeEnv filled it, so only
  // cost can move for them.
  return !(a.at("cost") == b.at("cost")) || !(a.at("costB") == b.at("costB"));
}

// The same seed each time, so every test reads the same positions. Weight and luma share one
// value, chroma is 64 (the term added, unscaled) and sigma 1.5 smooths.
Params baseParams(int weight) {
  std::mt19937 rng(5);
  return randomParams(rng, {30, 24}, weight, 64, weight, 0, 1.5f);
}

TEST(CostMaps, A64WeightIsNeutralAndOnlySomeMembersScaleBelowIt) {
  // Members that weigh whenever the weight is not 64 (the others only above).
  const std::vector<std::string> scaleDown = {"fieldCostTemporal_8u",  "fieldCostTemporal_16s", "fieldCostSpatial_8u",
                                              "fieldCostSpatial_16s",  "fieldCostSpatial_8uP3", "fieldCostSpatialB_8uP3",
                                              "quadCostSpatialC_8u"};
  for (const Member& mem : members()) {
    // With a weight of 40 the costs must move only for the members listed; with 96 they must move
    // for every member.
    const bool down = std::count(scaleDown.begin(), scaleDown.end(), mem.name) > 0;
    const Params at64 = baseParams(64);
    Params below = at64, above = at64;
    // Both change, since one-plane members read the weight and planar ones the luma.
    below.weight = below.luma = 40;
    above.weight = above.luma = 96;
    EXPECT_EQ(costsMove(mem, at64, below), down) << mem.name << " with a weight below 64";
    EXPECT_TRUE(costsMove(mem, at64, above)) << mem.name << " with a weight above 64";
  }
}

TEST(CostMaps, TheChromaTermNeedsAWeightAbove8) {
  for (const Member& mem : members()) {
    // Only planar members have a chroma term.
    if (!mem.planar) continue;
    const Params base = baseParams(64);
    Params c0 = base, c8 = base, c9 = base;
    c0.chroma = 0, c8.chroma = 8, c9.chroma = 9;
    // Chroma 0 and 8 both leave the term out, so the costs must match, while 9 adds it.
    EXPECT_FALSE(costsMove(mem, c0, c8)) << mem.name;
    EXPECT_TRUE(costsMove(mem, c8, c9)) << mem.name;
    // Without the term the candidate's chroma planes hold only the means.
    const auto out = runWith(mem, c8, 3);
    const auto again = runWith(mem, c0, 3);
    EXPECT_TRUE(out.at("cand1") == again.at("cand1") && out.at("cand2") == again.at("cand2")) << mem.name;
  }
}

TEST(CostMaps, ASigmaOf0_8fSmoothsExceptInTheSingleComparison) {
  // These members' Gaussians depend on sigma. The pair maps, the plain quad maps and the B field
  // maps have no sigma-driven smoothing.
  const std::vector<std::string> smoothing = {"quadCostTemporalB_8u", "quadCostSpatialB_8u",  "quadCostTemporalC_8u",
                                              "quadCostTemporalD_8u", "quadCostSpatialD_8u",  "quadCostTemporalE_8u",
                                              "quadCostSpatialC_8u",  "fieldCostTemporal_8uP3", "fieldCostSpatial_8uP3"};
  for (const std::string& name : smoothing) {
    const Member& mem = member(name);
    Params none = baseParams(64), below = none, at = none, above = none;
    // 0.3 and 0.79 both stay below the threshold, so neither smooths, and 0.81 smooths for every
    // member listed.
    none.sigma = 0.3f, below.sigma = 0.79f, at.sigma = 0.8f, above.sigma = 0.81f;
    EXPECT_FALSE(costsMove(mem, none, below)) << name << ": 0.79 never smooths";
    // Only the spatial C member compares in float, where 0.8f is not above 0.8f.
    EXPECT_EQ(costsMove(mem, none, at), name != "quadCostSpatialC_8u") << name << ": 0.8f";
    EXPECT_TRUE(costsMove(mem, none, above)) << name << ": 0.81";
  }
  // The fixed Gaussians of the B field maps ignore sigma.
  for (const char* name : {"fieldCostTemporalB_8uP3", "fieldCostSpatialB_8uP3"}) {
    // Sigma 0.3 and 3.0 would give very different taps if sigma were used.
    Params a = baseParams(64), b = a;
    a.sigma = 0.3f, b.sigma = 3.0f;
    EXPECT_FALSE(costsMove(member(name), a, b)) << name;
  }
}

// Uniform images: ref, A and B each one value everywhere.
template <class T>
void uniformPair(T refV, T aV, T bV, T weight, Image<T>& cost, Image<T>& cand, Image<T>& s1, Image<T>& s2) {
  // The windows at r (4, 3), a (2, 2) and b (5, 4) of a 12 x 10 map fit inside the 20 x 16 inputs,
  // and uniform inputs make every window read one value.
  Image<T> ref(20, 16), a(20, 16), b(20, 16);
  vpp::set<T>(refV, ref.data, ref.step, {20, 16});
  vpp::set<T>(aV, a.data, a.step, {20, 16});
  vpp::set<T>(bV, b.data, b.step, {20, 16});
  cost = Image<T>(12, 10), cand = Image<T>(12, 10), s1 = Image<T>(12, 10), s2 = Image<T>(12, 10);
  if constexpr (std::is_same_v<T, uint8_t>)
    EXPECT_EQ(pairCostTemporal_8u(ref, a, b, weight, 4, 3, 2, 2, 5, 4, cost, cand, s1, s2), vpp::kOk);
  else
    EXPECT_EQ(pairCostTemporal_16s(ref, a, b, weight, 4, 3, 2, 2, 5, 4, cost, cand, s1, s2), vpp::kOk);
}

template <class T>
void checkPrintedRounding() {
  // |ref - a| = |ref - b| = d, a = b: cost = mean(d, 0) = d / 2 with ties to
  // even, then times weight / 64: d = 2 gives 1, and 2 with a weight of 96
  // (1.5); d = 6 gives 3, and 4 with 96 (4.5); d = 2 with a weight of 40
  // stays 1 (weights of 64 or less leave the pair cost alone).
  struct Case { int d, weight, cost; };
  // Uniform inputs make every cost sample equal, so the median and box leave it unchanged. d = 5
  // halves to 2.5, which rounds to 2.
  for (const Case c : {Case{2, 64, 1}, Case{2, 96, 2}, Case{6, 64, 3}, Case{6, 96, 4}, Case{2, 40, 1}, Case{5, 64, 2}}) {
    Image<T> cost, cand, s1, s2;
    uniformPair<T>(T(10), T(10 + c.d), T(10 + c.d), T(c.weight), cost, cand, s1, s2);
    for (int y = 0; y < cost.height; ++y)
      for (int x = 0; x < cost.width; ++x) {
        ASSERT_EQ(cost.at(x, y), c.cost) << "d " << c.d << " weight " << c.weight;
        // The candidate is mean(a, b) with a = b, so it is 10 + d.
        ASSERT_EQ(cand.at(x, y), 10 + c.d);
      }
  }
  // The candidate is the halving mean: mean(1, 2) = 2, mean(2, 3) = 2.
  for (const auto& [a, b, m] : {std::tuple{1, 2, 2}, std::tuple{2, 3, 2}}) {
    Image<T> cost, cand, s1, s2;
    uniformPair<T>(T(0), T(a), T(b), T(64), cost, cand, s1, s2);
    // One sample is enough, since the inputs are uniform.
    EXPECT_EQ(cand.at(3, 3), m);
  }
}

TEST(CostMaps, PairMapsRoundTheirHalvingsAndWeightsAsPrinted) {
  // Both sample types must follow the same rounding.
  checkPrintedRounding<uint8_t>();
  checkPrintedRounding<int16_t>();
}

TEST(CostMaps, PairAndQuadMapsKeepTheirRings) {
  // Outer ring: the weighted raw cost (left in scratch2); second ring: the
  // median (left in scratch1); box average only from (2, 2) inwards.
  for (const char* name : {"pairCostTemporal_8u", "pairCostSpatial_16s", "quadCostTemporal_8u", "quadCostSpatial_8u"}) {
    // Weight 96 makes the weighting step run, so the raw cost left in scratch2 is already
    // weighted.
    const auto out = runWith(member(name), baseParams(96), 11);
    const Grid &cost = out.at("cost"), &raw = out.at("scratch2"), &med = out.at("scratch1");
    for (int y = 0; y < cost.h; ++y)
      for (int x = 0; x < cost.w; ++x) {
        // The ring is the distance to the nearest edge. Samples at ring 2 and deeper are not
        // checked here.
        const int ring = std::min(std::min(x, y), std::min(cost.w - 1 - x, cost.h - 1 - y));
        if (ring == 0) {
          ASSERT_EQ(cost.at(x, y), raw.at(x, y)) << name << " " << x << "," << y;
        } else if (ring == 1) {
          ASSERT_EQ(cost.at(x, y), med.at(x, y)) << name << " " << x << "," << y;
        }
      }
  }
}

TEST(CostMaps, OffsetsAndSumsSaturate) {
  // fieldCostSpatial_8u: costB = |src(a) - src(b)| + offset: 250 + 10 = 255.
  Image<uint8_t> src(16, 12), field(16, 12), ref(16, 12), costA(8, 6), costB(8, 6), cand(8, 6);
  vpp::set_8u_C1(0, src.data, src.step, {16, 12});
  vpp::set_8u_C1(250, &src.at(8, 0), src.step, {8, 12});
  vpp::set_8u_C1(7, field.data, field.step, {16, 12});
  vpp::set_8u_C1(7, ref.data, ref.step, {16, 12});
  // Map 8 x 6, weight 64 and offset 10. ref is at (4, 4), a at (8, 3) in the 250 half and b at (0,
  // 3) in the 0 half.
  ASSERT_EQ(fieldCostSpatial_8u(src, field, ref, {8, 6}, 64, 10, 4, 4, 8, 3, 0, 3, costA, costB, cand), vpp::kOk);
  EXPECT_EQ(costB.at(3, 3), 255);
  EXPECT_EQ(costA.at(3, 3), 255);  // 0 + 250 + 10, saturated
  // mean(250, 0) = 125.
  EXPECT_EQ(cand.at(3, 3), 125);
  // The 16-bit twin stops at 32767.
  Image<int16_t> s16(16, 12), f16(16, 12), r16(16, 12), a16(8, 6), b16(8, 6), c16(8, 6);
  vpp::set_16s_C1(0, s16.data, s16.step, {16, 12});
  vpp::set_16s_C1(32000, &s16.at(8, 0), s16.step, {8, 12});
  vpp::set_16s_C1(7, f16.data, f16.step, {16, 12});
  vpp::set_16s_C1(7, r16.data, r16.step, {16, 12});
  // 32000 + 1000 = 33000 passes 32767.
  ASSERT_EQ(fieldCostSpatial_16s(s16, f16, r16, {8, 6}, 64, 1000, 4, 4, 8, 3, 0, 3, a16, b16, c16), vpp::kOk);
  EXPECT_EQ(b16.at(3, 3), 32767);
  // Field and ref are equal, so the box is 0 and costA is 0 + 32000 + 1000, saturated.
  EXPECT_EQ(a16.at(3, 3), 32767);
}

TEST(CostMaps, SmallMapsSkipTheBoxAndTheLastOperationGivesTheStatus) {
  // A 4 x 4 map: the box has no region; the cost is the median, the routine
  // still succeeds.
  Image<uint8_t> ref(12, 12), a(12, 12), cost(4, 4), cand(4, 4), s1(4, 4), s2(4, 4);
  vptest::fillRandom(ref, 1, 0, 255);
  vptest::fillRandom(a, 2, 0, 255);
  // The median changes only the 2 x 2 centre, and the box's loops from 2 to 1 never run, so the
  // cost equals the median snapshot in scratch1.
  ASSERT_EQ(pairCostSpatial_8u(ref, a, 64, 3, 3, 2, 2, 5, 4, cost, cand, s1, s2), vpp::kOk);
  EXPECT_EQ(vptest::samples(cost), vptest::samples(s1));
  // A candidate without pixels: its mean is the last operation and rejects it.
  Image<uint8_t> none;
  // The default-constructed image has no data, so only the final candidate mean fails.
  EXPECT_EQ(pairCostSpatial_8u(ref, a, 64, 3, 3, 2, 2, 5, 4, cost, none, s1, s2), vpp::kNullPtrErr);
  // The map still came out.
  EXPECT_EQ(vptest::samples(cost), vptest::samples(s1));
}

// Every output and scratch sample of an environment set to one value.
void fillOutputs(Env& e, int v) {
  // Every output and scratch image gets the value, whatever its size. 16-bit images get the same
  // number, so 255 stays 255.
  for (Image<uint8_t>* img : {&e.cost, &e.costB, &e.s1, &e.s2, &e.copy, &e.cand1})
    vpp::set_8u_C1(uint8_t(v), img->data, img->step, {img->width, img->height});
  for (int k = 0; k < 3; ++k) vpp::set_8u_C1(uint8_t(v), e.cand3.plane(k), e.cand3.step, {e.cand3.width, e.cand3.height});
  for (Image<int16_t>* img : {&e.cost16, &e.costB16, &e.s1_16, &e.s2_16, &e.cand16})
    vpp::set_16s_C1(int16_t(v), img->data, img->step, {img->width, img->height});
}

TEST(CostMaps, OutputsDependOnlyOnTheInputsWhenImagesHaveTheMapSize) {
  // Whatever the caller's output and scratch images held before, every
  // output comes out the same: nothing reads a sample the member did not
  // write first (the kernels hand over scratch of the map's size).
  for (const Member& mem : members()) {
    std::mt19937 rng(31);
    // Chroma 100 and weights of 96 make every optional step run, and sigma 1.5 smooths.
    const Params p = randomParams(rng, {26, 20}, 96, 100, 96, 5, 1.5f);
    std::map<std::string, Grid> first;
    for (int fill : {0, 255}) {
      // The same input seed in each pass, so only the prior output contents differ between the two
      // runs.
      std::mt19937 inputs(8);
      Env e;
      makeEnv(e, inputs, 26, 20, 26, 20, false);
      fillOutputs(e, fill);
      // The status is not checked here; the first test checks it.
      mem.run(e, p);
      const auto out = outputsOf(e, mem.is16, mem.planar);
      if (fill == 0) {
        first = out;
        continue;
      }
      // Only the listed outputs are compared, so unlisted scratch may differ between the two
      // fills.
      for (const std::string& name : mem.outputs) EXPECT_TRUE(out.at(name) == first.at(name)) << mem.name << " " << name;
    }
  }
}

}  // namespace
