#include "image/edge/edge_map.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "image/core/parallel.h"
#include "image/smoothing/wzgauss11.h"
#include "vpp/copy.h"

namespace {

constexpr float kLumaSwitch = 1.0f;  // offset and gain
constexpr double kLumaSigmaSwitch = 0.45;
constexpr int kShiftLimit = 7;
constexpr int kMaxBleedRadius = 6;
constexpr float kNoMatch = 1e9f;         // the initial minimum of the search
constexpr uint32_t kNone = 0xFFFFFFFFu;  // no candidate went below it
constexpr int kVectors = 2;              // 4-lane vectors of the search held in registers
constexpr int kStripRows = 16;

[[nodiscard]] bool sameSize(const Image<float>& img, const Image<float>& y) {
  return img.width == y.width && img.height == y.height;
}

// dst = src over w x h, rows in parallel strips.
void copyPlane(const Image<float>& src, Image<float>& dst, int w, int h) {
  parallelRows(0, h, 64, [&](int y0, int y1) {
    vpp::copy<float, 1>(src.rowPtr(y0), src.step, dst.rowPtr(y0), dst.step, {w, y1 - y0});
  });
}

// ---- chroma shift -----------------------------------------------------------------------

// new(x, y) = old(clamp(x - sx), clamp(y - sy)) over w x h, through tmp.
void shiftPlane(Image<float>& p, int w, int h, int sx, int sy, Image<float>& tmp) {
  copyPlane(p, tmp, w, h);
  const int left = std::clamp(sx, 0, w);        // columns repeating column 0
  const int right = std::clamp(w + sx, 0, w);   // first column repeating column w-1
  parallelRows(0, h, 64, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const float* s = tmp.rowPtr(std::clamp(y - sy, 0, h - 1));
      float* d = p.rowPtr(y);
      std::fill(d, d + left, s[0]);
      if (right > left) std::copy(s + left - sx, s + right - sx, d + left);
      std::fill(d + std::max(left, right), d + w, s[w - 1]);
    }
  });
}

// ---- colour bleeding ---------------------------------------------------------------------

// trunc(radius + 0.4) in double, cut to 0..6 (negative and NaN radii give 0).
[[nodiscard]] int windowRadius(float radius) {
  const double t = static_cast<double>(radius) + 0.4;
  if (!(t >= 1.0)) return 0;
  return t >= kMaxBleedRadius ? kMaxBleedRadius : static_cast<int>(t);
}

// Four float lanes (the compiler's vector extension, SSE2 on x86-64): lane
// arithmetic is the scalar single-precision arithmetic; comparisons give
// all-ones or zero lanes.
using f32x4 = float __attribute__((vector_size(16)));
using u32x4 = uint32_t __attribute__((vector_size(16)));

inline f32x4 load4(const float* p) {
  f32x4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline f32x4 splat(float a) { return f32x4{a, a, a, a}; }
// |v|: the sign bit cleared, as fabs does.
inline f32x4 abs4(f32x4 v) { return f32x4(u32x4(v) & u32x4{0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu}); }
// a in the lanes where the mask is set, b elsewhere.
inline f32x4 select4(u32x4 mask, f32x4 a, f32x4 b) { return f32x4((u32x4(a) & mask) | (u32x4(b) & ~mask)); }

// One candidate of the window for one row: the rows of the smoothed luma and
// of the chroma at the offset, and its distance weight.
struct Candidate {
  const float* smooth;
  const float* cb;
  const float* cr;
  float weight;
};

struct BleedSearch {
  const Image<float>& y;
  const Image<float>& smooth;
  const Image<float>& cb;
  const Image<float>& cr;
  Image<float>& outCb;
  Image<float>& outCr;
  int rx, ry;
  float threshold;

  // Rows y0..y1-1 of the outputs: the chroma itself outside the interior,
  // the search inside it.
  void rows(int y0, int y1) const {
    const int w = y.width, h = y.height;
    Candidate window[(2 * kMaxBleedRadius + 1) * (2 * kMaxBleedRadius + 1)];
    for (int r = y0; r < y1; ++r) {
      const bool inner = r >= ry && r < h - ry;
      for (int k = 0; k < 2; ++k) {
        const float* own = (k == 0 ? cb : cr).rowPtr(r);
        float* out = (k == 0 ? outCb : outCr).rowPtr(r);
        if (!inner) {
          std::copy(own, own + w, out);
        } else {
          std::copy(own, own + rx, out);
          std::copy(own + w - rx, own + w, out + w - rx);
        }
      }
      if (!inner) continue;
      // Offsets in scan order, dy outer and dx inner: the first strict
      // minimum wins.
      int n = 0;
      for (int dy = -ry; dy <= ry; ++dy)
        for (int dx = -rx; dx <= rx; ++dx)
          window[n++] = {smooth.rowPtr(r + dy) + dx, cb.rowPtr(r + dy) + dx, cr.rowPtr(r + dy) + dx,
                         static_cast<float>(1.0 + 0.3 * (std::abs(dx) + std::abs(dy)) / (rx + ry))};
      int x = rx;
      for (; x + 4 * kVectors <= w - rx; x += 4 * kVectors) pixels<kVectors>(r, x, window, n);
      for (; x < w - rx; ++x) pixel(r, x, window, n);
    }
  }

  // Pixel x of row r: over the window, where the weighted distance
  // |S(p + d) - y(p)| x weight is strictly below the best so far the
  // candidate's chroma is taken; then a pixel whose luma lies within the
  // threshold of its smoothing keeps its own chroma. The definition the
  // vector form below follows lane by lane.
  void pixel(int r, int x, const Candidate* window, int n) const {
    const float luma = y.rowPtr(r)[x];
    const float ownCb = cb.rowPtr(r)[x], ownCr = cr.rowPtr(r)[x];
    float best = kNoMatch, oCb = ownCb, oCr = ownCr;
    for (int k = 0; k < n; ++k) {
      const Candidate& c = window[k];
      float d = std::fabs(c.smooth[x] - luma);
      d = d * c.weight;
      if (d < best) {
        best = d;
        oCb = c.cb[x];
        oCr = c.cr[x];
      }
    }
    const bool keep = std::fabs(smooth.rowPtr(r)[x] - luma) < threshold;
    outCb.rowPtr(r)[x] = keep ? ownCb : oCb;
    outCr.rowPtr(r)[x] = keep ? ownCr : oCr;
  }

  // Pixels x .. x + 4 V - 1 at once, their running minimum and the index of
  // the candidate that gave it held in registers over the whole window: the
  // same single-precision steps and strict comparisons as pixel(), four
  // lanes a vector; the chroma of the winning candidates is fetched at the
  // end. Where every pixel of the group keeps its own chroma (smooth luma,
  // the common case) the search is skipped: its result would be discarded.
  template <int V>
  void pixels(int r, int x, const Candidate* window, int n) const {
    const float* luma = y.rowPtr(r) + x;
    const float* s = smooth.rowPtr(r) + x;
    f32x4 l[V], best[V];
    u32x4 winner[V], keep[V], searched{0, 0, 0, 0};
    const f32x4 limit = splat(threshold);
    for (int v = 0; v < V; ++v) {
      l[v] = load4(luma + 4 * v);
      keep[v] = u32x4(abs4(load4(s + 4 * v) - l[v]) < limit);
      searched |= ~keep[v];
      best[v] = splat(kNoMatch);
      winner[v] = u32x4{kNone, kNone, kNone, kNone};
    }
    if ((searched[0] | searched[1] | searched[2] | searched[3]) != 0)
      for (int k = 0; k < n; ++k) {
        const Candidate& c = window[k];
        const f32x4 weight = splat(c.weight);
        const u32x4 index{uint32_t(k), uint32_t(k), uint32_t(k), uint32_t(k)};
        for (int v = 0; v < V; ++v) {
          f32x4 d = abs4(load4(c.smooth + x + 4 * v) - l[v]);
          d = d * weight;
          const u32x4 take = u32x4(d < best[v]);
          best[v] = select4(take, d, best[v]);
          winner[v] = (index & take) | (winner[v] & ~take);
        }
      }
    const float* ownCb = cb.rowPtr(r) + x;
    const float* ownCr = cr.rowPtr(r) + x;
    float* dCb = outCb.rowPtr(r) + x;
    float* dCr = outCr.rowPtr(r) + x;
    for (int v = 0; v < V; ++v)
      for (int i = 0; i < 4; ++i) {
        const int p = 4 * v + i;
        const uint32_t k = winner[v][i];
        const bool own = keep[v][i] != 0 || k == kNone;
        dCb[p] = own ? ownCb[p] : window[k].cb[x + p];
        dCr[p] = own ? ownCr[p] : window[k].cr[x + p];
      }
  }
};

// The window radii of the bleed settings, and whether they search at all:
// without a window the only candidate is the pixel itself, without an
// interior there is nothing to search.
struct BleedWindow {
  int rx, ry;
  bool searches(int w, int h) const { return (rx > 0 || ry > 0) && w >= 2 * rx + 1 && h >= 2 * ry + 1; }
};
BleedWindow bleedWindow(const float settings[3]) { return {windowRadius(settings[0]), windowRadius(settings[1])}; }

// The luma smoothed with the bleed radii, into `smooth` (y's size).
void smoothLuma(const float settings[3], const Image<float>& y, Image<float>& smooth) {
  copyPlane(y, smooth, y.width, y.height);
  assuredDone(gauss7_32f(smooth, settings[0], settings[1]));
}

// The search over outputs of y's size.
void searchBleed(const float settings[3], BleedWindow window, const Image<float>& y, const Image<float>& smooth,
                 const Image<float>& cb, const Image<float>& cr, Image<float>& outCb, Image<float>& outCr) {
  const BleedSearch search{y, smooth, cb, cr, outCb, outCr, window.rx, window.ry, settings[2]};
  parallelRows(0, y.height, kStripRows, [&](int y0, int y1) { search.rows(y0, y1); });
}

}  // namespace

int fixColorBleed_32f(const float settings[3], const Image<float>& y, const Image<float>& cb,
                      const Image<float>& cr, Image<float>& outCb, Image<float>& outCr) {
  const int w = y.width, h = y.height;
  if (!sameSize(cb, y) || !sameSize(cr, y)) return 0;
  // Outputs that are also inputs would be read after they were written.
  if (&outCb == &cb || &outCb == &cr || &outCr == &cb || &outCr == &cr || &outCb == &outCr || &outCb == &y ||
      &outCr == &y) {
    Image<float> tCb, tCr;
    assuredDone(fixColorBleed_32f(settings, y, cb, cr, tCb, tCr));  // the sizes agree, as checked
    reallocImage_32f(outCb, w, h);
    reallocImage_32f(outCr, w, h);
    copyPlane(tCb, outCb, w, h);
    copyPlane(tCr, outCr, w, h);
    return 1;
  }

  reallocImage_32f(outCb, w, h);
  reallocImage_32f(outCr, w, h);
  if (y.data == nullptr) return 1;
  const BleedWindow window = bleedWindow(settings);
  if (!window.searches(w, h)) {
    copyPlane(cb, outCb, w, h);
    copyPlane(cr, outCr, w, h);
    return 1;
  }
  Image<float> smooth(w, h);
  smoothLuma(settings, y, smooth);
  searchBleed(settings, window, y, smooth, cb, cr, outCb, outCr);
  return 1;
}

int edgeMap(EdgeMapParams& params, Image<float>& y, Image<float>& cb, Image<float>& cr) {
  const int w = y.width, h = y.height;
  if (!sameSize(cb, y) || !sameSize(cr, y)) return 0;
  if (y.data == nullptr) return 1;

  if (params.offset > kLumaSwitch || params.gain > kLumaSwitch ||
      static_cast<double>(params.sigmaX) > kLumaSigmaSwitch || static_cast<double>(params.sigmaY) > kLumaSigmaSwitch)
    assuredDone(params.process(y, y));

  float settings[3];
  params.bleedSettings(settings);
  const bool prefilter = gaussSigmaFilters(params.prefilterX) || gaussSigmaFilters(params.prefilterY);
  const bool bleed = gaussSigmaFilters(params.bleedRadiusX) || gaussSigmaFilters(params.bleedRadiusY);
  const BleedWindow window = bleedWindow(settings);
  // Without a search the correction gives the chroma back as it is.
  const bool search = bleed && window.searches(w, h);

  // The chroma prefilter and the smoothing of the (final) luma for the
  // colour-bleed search do not depend on each other: they run side by side.
  Image<float>* chroma[2] = {&cb, &cr};
  Image<float> smooth;
  if (search) smooth.allocate(w, h);
  parallelFor(3, [&](int k) {
    if (k < 2 && prefilter) assuredDone(gauss7_32f(*chroma[k], params.prefilterX, params.prefilterY));
    if (k == 2 && search) smoothLuma(settings, y, smooth);
  });

  if (params.shiftX != 0 || params.shiftY != 0) {
    params.shiftX = std::clamp(params.shiftX, -kShiftLimit, kShiftLimit);
    params.shiftY = std::clamp(params.shiftY, -kShiftLimit, kShiftLimit);
    Image<float> tmp[2];
    for (auto& t : tmp) t.allocate(w, h);
    parallelFor(2, [&](int k) { shiftPlane(*chroma[k], w, h, params.shiftX, params.shiftY, tmp[k]); });
  }

  if (search) {
    Image<float> outCb(w, h), outCr(w, h);
    searchBleed(settings, window, y, smooth, cb, cr, outCb, outCr);
    copyPlane(outCb, cb, w, h);
    copyPlane(outCr, cr, w, h);
  }
  return 1;
}
