#include "image/edge/enh_edge.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>


#include "image/core/image_ops.h"
#include "image/core/parallel.h"
#include "vpp/arith.h"
#include "image/smoothing/wzgauss11.h"
#include "vpp/convert.h"
#include "vpp/copy.h"
#include "vpp/filter_separable.h"
#include "vpp/morphology.h"
#include "vpp/resize.h"

namespace {

constexpr float kEpsFloor = 1e-5f;
constexpr double kScaleTolerance = 0.0001;
constexpr float kLimitSwitch = 99.0f;
constexpr float kRangeSigmaFactor = 2.0f;
constexpr int kTaps = 7;
constexpr int kAnchor = 3;  // also the frame where base equals W
constexpr int kStripRows = 16;

// ---- per-row steps ----------------------------------------------------------------------

// The bound of the gain term as a value: +inf unless limit < 99. Nothing is
// above +inf, so bounding by it leaves every value (NaN too) as it was.
float effectiveLimit(float limit) {
  return limit < kLimitSwitch ? limit : std::numeric_limits<float>::infinity();
}

// A positive eps keeps the range division away from 0 / 0 in flat regions.
float effectiveEps(float eps) { return eps > 0.0f ? eps : kEpsFloor; }

void detailRow(const float* __restrict w, const float* __restrict base, float* __restrict detail, int n) {
  for (int x = 0; x < n; ++x) detail[x] = w[x] - base[x];
}

// ratio = min(dilate - W, W - erode) / (range + eps); the blurred range
// arrives in `ratio` and is replaced.
void ratioRow(const float* __restrict w, const float* __restrict dil, const float* __restrict ero,
              float* __restrict ratio, int n, float eps) {
  for (int x = 0; x < n; ++x) {
    const float up = dil[x] - w[x];
    const float down = w[x] - ero[x];
    const float nearer = up < down ? up : down;
    ratio[x] = nearer / (ratio[x] + eps);
  }
}

// out = (min(ratio x gain, limit) + offset) x detail + base, one rounding per
// operation in this order.
void combineRow(const float* __restrict ratio, const float* __restrict detail, const float* __restrict base,
                float* __restrict out, int n, float gain, float limit, float offset) {
  for (int x = 0; x < n; ++x) {
    float t = ratio[x] * gain;
    t = t > limit ? limit : t;
    t = t + offset;
    t = t * detail[x];
    out[x] = t + base[x];
  }
}

void copyRow(const float* s, float* d, int n) { std::copy(s, s + n, d); }

// Row y of a w-wide row filter with the 7-tap kernel: columns 3..w-4 filtered
// from `src`, the three outer columns on each side taken from `edge`. Rows
// narrower than the kernel are copies of `edge`.
void filterRowFramed(const float* src, const float* edge, float* dst, int w, const float* kernel) {
  if (w < kTaps) {
    copyRow(edge, dst, w);
    return;
  }
  vpp::filterRow<float>(src + kAnchor, 0, dst + kAnchor, 0, {w - 2 * kAnchor, 1}, kernel, kTaps, kAnchor);
  copyRow(edge, dst, kAnchor);
  copyRow(edge + w - kAnchor, dst + w - kAnchor, kAnchor);
}

// ---- the strip pipeline -----------------------------------------------------------------

struct Plane {
  const float* data;
  int step;
  const float* row(int y) const { return vpp::row(data, step, y); }
};

// One thread's rows: the vertical passes of a strip, and the local extremes
// and range of the strip with the three rows around it that the range blur
// reads.
struct StripScratch {
  Image<float> vertical;  // kStripRows rows
  Image<float> dil, ero, range;  // kStripRows + 6 rows

  void fit(int w) {
    if (vertical.width == w) return;
    vertical.allocate(w, kStripRows);
    dil.allocate(w, kStripRows + 2 * kAnchor);
    ero.allocate(w, kStripRows + 2 * kAnchor);
    range.allocate(w, kStripRows + 2 * kAnchor);
  }
};

struct Kernels {
  const float* baseY;  // nullptr: the pass copies
  const float* baseX;
  const float* rangeY;
  const float* rangeX;
};

class Pipeline {
 public:
  Pipeline(Plane W, int w, int h, const Kernels& k, EnhEdge& e, Image<float>& dst)
      : W_(W), w_(w), h_(h), k_(k), e_(e), dst_(dst), eps_(effectiveEps(e.eps)), limit_(effectiveLimit(e.limit)) {}

  // Rows y0..y1-1 of base, detail, ratio and dst.
  void strip(int y0, int y1, StripScratch& s) const {
    // Rows the vertical passes reach: 3..h-4.
    const int c0 = std::max(y0, kAnchor), c1 = std::min(y1, h_ - kAnchor);
    // Rows of the extremes and the range: the strip and 3 rows around it.
    const int a0 = std::max(0, y0 - kAnchor), a1 = std::min(h_, y1 + kAnchor);
    extremes(a0, a1, s);
    baseRows(y0, y1, c0, c1, s);
    rangeRows(y0, y1, c0, c1, a0, s);
    for (int y = y0; y < y1; ++y) {
      const float* w = W_.row(y);
      float* base = e_.base.rowPtr(y);
      float* detail = e_.detail.rowPtr(y);
      float* ratio = e_.ratio.rowPtr(y);
      detailRow(w, base, detail, w_);
      ratioRow(w, s.dil.rowPtr(y - a0), s.ero.rowPtr(y - a0), ratio, w_, eps_);
      combineRow(ratio, detail, base, dst_.rowPtr(y), w_, e_.gain, limit_, e_.offset);
    }
  }

 private:
  // 3x3 maximum and minimum of W for rows a0..a1-1, W itself on the
  // one-pixel frame; range = dilate - erode.
  void extremes(int a0, int a1, StripScratch& s) const {
    const int r0 = std::max(a0, 1), r1 = std::min(a1, h_ - 1);
    const bool inner = w_ >= 3 && r1 > r0;
    if (inner) {
      const vpp::Roi roi{w_ - 2, r1 - r0};
      vpp::filterMax<float>(W_.row(r0) + 1, W_.step, s.dil.rowPtr(r0 - a0) + 1, s.dil.step, roi, 1, 1);
      vpp::filterMin<float>(W_.row(r0) + 1, W_.step, s.ero.rowPtr(r0 - a0) + 1, s.ero.step, roi, 1, 1);
    }
    for (int y = a0; y < a1; ++y) {
      const float* w = W_.row(y);
      float* d = s.dil.rowPtr(y - a0);
      float* e = s.ero.rowPtr(y - a0);
      if (inner && y >= r0 && y < r1) {
        d[0] = e[0] = w[0];
        d[w_ - 1] = e[w_ - 1] = w[w_ - 1];
      } else {
        copyRow(w, d, w_);
        copyRow(w, e, w_);
      }
      float* r = s.range.rowPtr(y - a0);
      for (int x = 0; x < w_; ++x) r[x] = d[x] - e[x];
    }
  }

  // base: the column pass over rows c0..c1-1, the row pass over columns
  // 3..w-4, W on the three-pixel frame.
  void baseRows(int y0, int y1, int c0, int c1, StripScratch& s) const {
    if (k_.baseY != nullptr && c1 > c0)
      vpp::filterColumn<float>(W_.row(c0), W_.step, s.vertical.rowPtr(c0 - y0), s.vertical.step, {w_, c1 - c0},
                               k_.baseY, kTaps, kAnchor);
    for (int y = y0; y < y1; ++y) {
      const float* w = W_.row(y);
      float* base = e_.base.rowPtr(y);
      if (y < c0 || y >= c1) {
        copyRow(w, base, w_);
        continue;
      }
      const float* v = k_.baseY != nullptr ? s.vertical.rowPtr(y - y0) : w;
      if (k_.baseX != nullptr) {
        filterRowFramed(v, w, base, w_, k_.baseX);
      } else {
        copyRow(v, base, w_);
        copyRow(w, base, std::min(kAnchor, w_));
        if (w_ > kAnchor) copyRow(w + w_ - kAnchor, base + w_ - kAnchor, kAnchor);
      }
    }
  }

  // The blurred range into the ratio layer: the column pass over rows
  // c0..c1-1 (other rows take the range itself), then the row pass over
  // columns 3..w-4 (the outer columns keep the range).
  void rangeRows(int y0, int y1, int c0, int c1, int a0, StripScratch& s) const {
    if (c1 > c0)
      vpp::filterColumn<float>(s.range.rowPtr(c0 - a0), s.range.step, s.vertical.rowPtr(c0 - y0), s.vertical.step,
                               {w_, c1 - c0}, k_.rangeY, kTaps, kAnchor);
    for (int y = y0; y < y1; ++y) {
      const float* r = s.range.rowPtr(y - a0);
      const float* v = (y >= c0 && y < c1) ? s.vertical.rowPtr(y - y0) : r;
      filterRowFramed(v, r, e_.ratio.rowPtr(y), w_, k_.rangeX);
    }
  }

  Plane W_;
  int w_, h_;
  Kernels k_;
  EnhEdge& e_;
  Image<float>& dst_;
  float eps_, limit_;
};

template <class Fn>
void forStrips(int h, Fn&& fn) {
  parallelRows(0, h, kStripRows, fn);
}

// trunc(n x scale), 0 for a product below 1 (or NaN); a size no image can
// have fails like exhausted memory.
[[nodiscard]] int scaledSize(int n, double scale) {
  const double p = static_cast<double>(n) * scale;
  if (!(p >= 1.0)) return 0;
  if (p >= 2147483648.0) throw MemoryException();
  return static_cast<int>(p);
}

}  // namespace

EnhEdge::EnhEdge(float sigmaX_, float sigmaY_, float eps_, double scaleX_, double scaleY_)
    : sigmaX(sigmaX_), sigmaY(sigmaY_), eps(eps_ < kEpsFloor ? kEpsFloor : eps_), scaleX(scaleX_), scaleY(scaleY_) {}

EnhEdge::~EnhEdge() {
  ratio.release();
  detail.release();
  base.release();
}

int EnhEdge::process(const Image<float>& src, Image<float>& dst) {
  const bool resample = !(std::fabs(scaleX - 1.0) <= kScaleTolerance && std::fabs(scaleY - 1.0) <= kScaleTolerance);
  const int w = resample ? scaledSize(src.width, scaleX) : src.width;
  const int h = resample ? scaledSize(src.height, scaleY) : src.height;

  // W is the source itself unless it is resampled, or unless the source is
  // one of the images written here, which then works on a copy of it.
  Image<float> own;
  Plane W{src.data, src.step};
  const bool aliased = &src == &dst || &src == &base || &src == &detail || &src == &ratio;
  if (resample || aliased) {
    own.allocate(w, h);
    W = {own.data, own.step};
    if (own.data != nullptr && src.data != nullptr) {
      if (resample)
        vpp::resizeCubic<float>(src.data, src.step, {src.width, src.height}, own.data, own.step, {w, h}, scaleX,
                                scaleY);
      else
        forStrips(h, [&](int y0, int y1) {
          vpp::copy<float, 1>(src.rowPtr(y0), src.step, own.rowPtr(y0), own.step, {w, y1 - y0});
        });
    }
  }

  workWidth = w;
  workHeight = h;
  reallocImage_32f(dst, w, h);
  reallocImage_32f(base, w, h);
  reallocImage_32f(detail, w, h);
  reallocImage_32f(ratio, w, h);
  if (w < 1 || h < 1 || W.data == nullptr) return 1;

  const Kernels k{gaussSigmaFilters(sigmaY) ? getGaussKernel7(sigmaY) : nullptr,
                  gaussSigmaFilters(sigmaX) ? getGaussKernel7(sigmaX) : nullptr,
                  getGaussKernel7(kRangeSigmaFactor * sigmaY), getGaussKernel7(kRangeSigmaFactor * sigmaX)};
  const Pipeline pipeline(W, w, h, k, *this, dst);
  parallelRowsScratch(0, h, kStripRows, [] { return StripScratch{}; }, [&](StripScratch& s, int y0, int y1) {
    s.fit(w);
    pipeline.strip(y0, y1, s);
  });
  return 1;
}

int EnhEdge::combine(Image<float>& dst) {
  reallocImage_32f(dst, workWidth, workHeight);
  if (dst.data == nullptr || base.data == nullptr) return 1;
  const float lim = effectiveLimit(limit);
  forStrips(workHeight, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      combineRow(ratio.rowPtr(y), detail.rowPtr(y), base.rowPtr(y), dst.rowPtr(y), workWidth, gain, lim, offset);
  });
  return 1;
}

template <class T>
void sharpenEnlargedLuma(Image<T>& plane, float s, LumaSharpening& work) {
  if (plane.empty()) return;
  constexpr float kFull = sizeof(T) == 1 ? 255.0f : 32767.0f;
  const vpp::Roi roi{plane.width, plane.height};
  // The plane holds samples (checked above), so the conversions, which size
  // their targets, cannot refuse; process() answers 1.
  // The conversions and scalings are per sample: they run in the strips of
  // the sharpener itself, each row as a whole-plane pass would make it.
  Image<float>& in = work.in;
  Image<float>& out = work.out;
  reallocImage_32f(in, roi.width, roi.height);
  forStrips(roi.height, [&](int y0, int y1) {
    const vpp::Roi part{roi.width, y1 - y0};
    (void)vpp::convert<T, float, 1>(plane.rowPtr(y0), plane.step, in.rowPtr(y0), in.step, part);
    (void)vpp::mulC_32f(in.rowPtr(y0), in.step, 1.0f / kFull, in.rowPtr(y0), in.step, part);
  });
  work.edges.offset = s;
  work.edges.gain = 3.0f * s;
  assuredDone(work.edges.process(in, out));
  // process() made out the plane's size (no resampling).
  forStrips(roi.height, [&](int y0, int y1) {
    const vpp::Roi part{roi.width, y1 - y0};
    (void)vpp::mulC_32f(out.rowPtr(y0), out.step, kFull, out.rowPtr(y0), out.step, part);
    (void)vpp::convert<float, T, 1>(out.rowPtr(y0), out.step, plane.rowPtr(y0), plane.step, part);
  });
  if (int64_t(5) * int64_t(sizeof(float)) * plane.width * plane.height > LumaSharpening::kKeptBytes) work.release();
}

void LumaSharpening::release() {
  in.release();
  out.release();
  edges.base.release();
  edges.detail.release();
  edges.ratio.release();
}

template <class T>
void sharpenEnlargedLuma(Image<T>& plane, float s) {
  LumaSharpening work;
  sharpenEnlargedLuma(plane, s, work);
}

template void sharpenEnlargedLuma<uint8_t>(Image<uint8_t>&, float);
template void sharpenEnlargedLuma<int16_t>(Image<int16_t>&, float);
template void sharpenEnlargedLuma<uint8_t>(Image<uint8_t>&, float, LumaSharpening&);
template void sharpenEnlargedLuma<int16_t>(Image<int16_t>&, float, LumaSharpening&);
