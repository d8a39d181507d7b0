#include "image/edge_map.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>

#include "image/parallel.h"
#include "image/wzgauss11.h"
#include "vpp/copy.h"

namespace {

constexpr float kLumaSwitch = 1.0f;     // offset and gain
constexpr double kLumaSigmaSwitch = 0.45;
constexpr int kShiftLimit = 7;
constexpr int kMaxBleedRadius = 6;
constexpr float kNoMatch = 1e9f;
constexpr int kStripRows = 16;
constexpr int kBlock = 512;  // columns of the colour-bleed search at a time

bool sameSize(const Image<float>& img, const Image<float>& y) {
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
int windowRadius(float radius) {
  const double t = static_cast<double>(radius) + 0.4;
  if (!(t >= 1.0)) return 0;
  return t >= kMaxBleedRadius ? kMaxBleedRadius : static_cast<int>(t);
}

// a where the mask is all ones, b where it is 0. Two selects on one
// condition written as ?: become a branch that keeps the loop scalar; the
// bitwise form vectorises and picks the same values.
inline float blend(uint32_t mask, float a, float b) {
  return std::bit_cast<float>((std::bit_cast<uint32_t>(a) & mask) | (std::bit_cast<uint32_t>(b) & ~mask));
}
inline uint32_t maskOf(bool c) { return 0u - static_cast<uint32_t>(c); }

struct BleedSearch {
  const Image<float>& y;
  const Image<float>& smooth;
  const Image<float>& cb;
  const Image<float>& cr;
  Image<float>& outCb;
  Image<float>& outCr;
  int rx, ry;
  float threshold;

  // Interior rows y0..y1-1, in column blocks that keep the rows a block
  // reads in the first-level cache over all offsets; best holds the running
  // minimum of one block.
  void rows(int y0, int y1) const {
    alignas(32) float best[kBlock];
    for (int r = y0; r < y1; ++r)
      for (int b0 = rx; b0 < y.width - rx; b0 += kBlock) {
        const int b1 = std::min(b0 + kBlock, y.width - rx);
        const int n = b1 - b0;
        const float* luma = y.rowPtr(r) + b0;
        float* oCb = outCb.rowPtr(r) + b0;
        float* oCr = outCr.rowPtr(r) + b0;
        std::fill(best, best + n, kNoMatch);
        for (int dy = -ry; dy <= ry; ++dy) {
          const float* s = smooth.rowPtr(r + dy) + b0;
          const float* sCb = cb.rowPtr(r + dy) + b0;
          const float* sCr = cr.rowPtr(r + dy) + b0;
          for (int dx = -rx; dx <= rx; ++dx) {
            const float weight = static_cast<float>(1.0 + 0.3 * (std::abs(dx) + std::abs(dy)) / (rx + ry));
            match(s + dx, sCb + dx, sCr + dx, luma, best, oCb, oCr, n, weight);
          }
        }
        keepWhereSmooth(smooth.rowPtr(r) + b0, luma, cb.rowPtr(r) + b0, cr.rowPtr(r) + b0, oCb, oCr, n);
      }
  }

  // One offset over one row: where the weighted distance is strictly below
  // the best so far, take it and the neighbour's chroma.
  static void match(const float* __restrict s, const float* __restrict sCb, const float* __restrict sCr,
                    const float* __restrict luma, float* __restrict best, float* __restrict oCb,
                    float* __restrict oCr, int n, float weight) {
    for (int x = 0; x < n; ++x) {
      float d = std::fabs(s[x] - luma[x]);
      d = d * weight;
      const uint32_t take = maskOf(d < best[x]);
      best[x] = blend(take, d, best[x]);
      oCb[x] = blend(take, sCb[x], oCb[x]);
      oCr[x] = blend(take, sCr[x], oCr[x]);
    }
  }

  // Pixels whose luma lies within the threshold of its smoothing keep their
  // own chroma.
  void keepWhereSmooth(const float* __restrict s, const float* __restrict luma, const float* __restrict ownCb,
                       const float* __restrict ownCr, float* __restrict oCb, float* __restrict oCr,
                       int n) const {
    for (int x = 0; x < n; ++x) {
      const uint32_t keep = maskOf(std::fabs(s[x] - luma[x]) < threshold);
      oCb[x] = blend(keep, ownCb[x], oCb[x]);
      oCr[x] = blend(keep, ownCr[x], oCr[x]);
    }
  }
};

}  // namespace

int fixColorBleed_32f(const float settings[3], const Image<float>& y, const Image<float>& cb,
                      const Image<float>& cr, Image<float>& outCb, Image<float>& outCr) {
  const int w = y.width, h = y.height;
  if (!sameSize(cb, y) || !sameSize(cr, y)) return 0;
  // Outputs that are also inputs would be read after they were written.
  if (&outCb == &cb || &outCb == &cr || &outCr == &cb || &outCr == &cr || &outCb == &outCr || &outCb == &y ||
      &outCr == &y) {
    Image<float> tCb, tCr;
    fixColorBleed_32f(settings, y, cb, cr, tCb, tCr);
    reallocImage_32f(outCb, w, h);
    reallocImage_32f(outCr, w, h);
    copyPlane(tCb, outCb, w, h);
    copyPlane(tCr, outCr, w, h);
    return 1;
  }

  reallocImage_32f(outCb, w, h);
  reallocImage_32f(outCr, w, h);
  if (y.data == nullptr) return 1;
  copyPlane(cb, outCb, w, h);
  copyPlane(cr, outCr, w, h);
  const int rx = windowRadius(settings[0]), ry = windowRadius(settings[1]);
  // Without a window the only candidate is the pixel itself; without an
  // interior nothing is searched.
  if ((rx == 0 && ry == 0) || w < 2 * rx + 1 || h < 2 * ry + 1) return 1;

  Image<float> smooth(w, h);
  copyPlane(y, smooth, w, h);
  gauss7_32f(smooth, settings[0], settings[1]);
  const BleedSearch search{y, smooth, cb, cr, outCb, outCr, rx, ry, settings[2]};
  parallelRows(ry, h - ry, kStripRows, [&](int y0, int y1) { search.rows(y0, y1); });
  return 1;
}

int edgeMap(EdgeMapParams& params, Image<float>& y, Image<float>& cb, Image<float>& cr) {
  const int w = y.width, h = y.height;
  if (!sameSize(cb, y) || !sameSize(cr, y)) return 0;
  if (y.data == nullptr) return 1;

  if (params.offset > kLumaSwitch || params.gain > kLumaSwitch ||
      static_cast<double>(params.sigmaX) > kLumaSigmaSwitch || static_cast<double>(params.sigmaY) > kLumaSigmaSwitch)
    params.process(y, y);

  Image<float>* chroma[2] = {&cb, &cr};
  if (gaussSigmaFilters(params.prefilterX) || gaussSigmaFilters(params.prefilterY))
    parallelFor(2, [&](int k) { gauss7_32f(*chroma[k], params.prefilterX, params.prefilterY); });

  if (params.shiftX != 0 || params.shiftY != 0) {
    params.shiftX = std::clamp(params.shiftX, -kShiftLimit, kShiftLimit);
    params.shiftY = std::clamp(params.shiftY, -kShiftLimit, kShiftLimit);
    Image<float> tmp[2];
    for (auto& t : tmp) t.allocate(w, h);
    parallelFor(2, [&](int k) { shiftPlane(*chroma[k], w, h, params.shiftX, params.shiftY, tmp[k]); });
  }

  if (gaussSigmaFilters(params.bleedRadiusX) || gaussSigmaFilters(params.bleedRadiusY)) {
    float settings[3];
    params.bleedSettings(settings);
    Image<float> outCb, outCr;
    fixColorBleed_32f(settings, y, cb, cr, outCb, outCr);
    copyPlane(outCb, cb, w, h);
    copyPlane(outCr, cr, w, h);
  }
  return 1;
}
