// Median, fixed and detail filters of the filter collection: separable and
// mode-selected medians, fixed 3x3 and 5x5 Gaussians, detail enhancement with
// coring, local minimum and maximum filters and the byte look-up.
#include <algorithm>
#include <cmath>

#include "image/core/image_ops.h"
#include "image/smoothing/wzgauss11.h"
#include "vpp/convert.h"
#include "vpp/copy.h"
#include "vpp/filter_fixed.h"
#include "vpp/lut.h"
#include "vpp/median.h"
#include "vpp/morphology.h"

namespace {

// A region of a plane: its top-left sample, step and size.
template <class T>
struct Window {
  T* at;
  int step;
  vpp::Roi roi;
  bool empty() const { return at == nullptr || roi.width < 1 || roi.height < 1; }
};

// The part of a w x h plane inset by (bx, by); empty when nothing is left.
template <class T>
Window<T> inset(T* data, int step, int w, int h, int bx, int by) {
  const vpp::Roi roi{w - 2 * bx, h - 2 * by};
  if (data == nullptr || bx < 0 || by < 0 || roi.width < 1 || roi.height < 1) return {nullptr, step, roi};
  return {vpp::row(data, step, by) + bx, step, roi};
}
template <class T>
Window<T> inset(Image<T>& img, int bx, int by) {
  return inset(img.data, img.step, img.width, img.height, bx, by);
}
template <class T>
Window<const T> inset(const Image<T>& img, int bx, int by) {
  return inset<const T>(img.data, img.step, img.width, img.height, bx, by);
}

// A caller's scratch must reach over w x h; a smaller one is reallocated, and
// the answer is true then: its content is new and undefined.
template <class T>
bool fitScratch(Image<T>& tmp, int w, int h) {
  if (tmp.width >= w && tmp.height >= h) return false;
  tmp.allocate(w, h);
  return true;
}

// Only an image without samples is refused: it has no frame to copy, and
// the callers then write nothing either.
void copyFrame(const Image<uint8_t>& s, Image<uint8_t>& d, int bx, int by) {
  sameEitherWay(copyBorder_8u(&s, &d, std::min(bx, s.width), std::min(by, s.height)));
}
void copyFrame(const Image<int16_t>& s, Image<int16_t>& d, int bx, int by) {
  sameEitherWay(copyBorder_16s(&s, &d, std::min(bx, s.width), std::min(by, s.height)));
}
void copyWhole(const Image<uint8_t>& s, Image<uint8_t>& d) { sameEitherWay(copyImage_8u(&s, &d)); }  // as copyFrame
void copyWhole(const Image<int16_t>& s, Image<int16_t>& d) { sameEitherWay(copyImage_16s(&s, &d)); }

// ---- separable medians ---------------------------------------------------------------

// The frame of width b of img goes into tmp, then the first 1-D median from
// img into tmp and the second from tmp back into img, both over the region
// inset by b; the second pass reads tmp's frame, which holds img's.
template <class T>
[[nodiscard]] int medianSep(Image<T>& img, Image<T>& tmp, int b, bool rowsFirst, int firstLen, int secondLen) {
  fitScratch(tmp, img.width, img.height);
  copyFrame(img, tmp, b, b);
  const Window<T> a = inset(img, b, b), t = inset(tmp, b, b);
  if (a.empty()) return 1;
  if (rowsFirst) {
    vpp::medianRow<T>(a.at, a.step, t.at, t.step, a.roi, firstLen);
    vpp::medianColumn<T>(t.at, t.step, a.at, a.step, a.roi, secondLen);
  } else {
    vpp::medianColumn<T>(a.at, a.step, t.at, t.step, a.roi, firstLen);
    vpp::medianRow<T>(t.at, t.step, a.at, a.step, a.roi, secondLen);
  }
  return 1;
}

// ---- medians by mode -----------------------------------------------------------------

// The median of `mode` read from src around the mode's region and written
// into the same region of dst (both w x h planes).
template <class T>
void medianByMode(const T* src, int srcStep, T* dst, int dstStep, int w, int h, int mode) {
  const int b = medianModeInset(mode);
  if (b == 0) return;
  const Window<const T> s = inset(src, srcStep, w, h, b, b);
  const Window<T> d = inset(dst, dstStep, w, h, b, b);
  if (s.empty() || d.empty()) return;
  if (mode == 1)
    vpp::medianCross3x3<T>(s.at, s.step, d.at, d.step, d.roi);
  else
    vpp::medianSquare<T>(s.at, s.step, d.at, d.step, d.roi, 2 * b + 1);
}

template <class T>
[[nodiscard]] int medianViaScratch(Image<T>& img, int mode, Image<T>& tmp) {
  copyWhole(img, tmp);
  medianByMode<T>(tmp.data, tmp.step, img.data, img.step, img.width, img.height, mode);
  return 1;
}

// ---- fixed Gaussians -------------------------------------------------------------------

// The fixed Gaussian of size 2b+1 from a w x h source plane into a dst plane
// of at least that size; 0 and nothing written when dst is smaller.
template <class T, class Filter>
[[nodiscard]] int fixedGauss(const T* src, int srcStep, int w, int h, T* dst, int dstStep, int dw, int dh, int b,
                             Filter filter) {
  if (dw < w || dh < h) return 0;
  const Window<const T> s = inset(src, srcStep, w, h, b, b);
  const Window<T> d = inset(dst, dstStep, w, h, b, b);
  if (!s.empty() && !d.empty()) filter(s.at, s.step, d.at, d.step, d.roi);
  return 1;
}

[[nodiscard]] int luma(const PlanarImage<uint8_t>& src, Image<uint8_t>& dst, int b) {
  return fixedGauss(src.p0, src.step, src.width, src.height, dst.data, dst.step, dst.width, dst.height, b,
                    b == 1 ? vpp::filterGauss3x3<uint8_t> : vpp::filterGauss5x5<uint8_t>);
}

// ---- detail enhancement ----------------------------------------------------------------

inline int16_t sat16(int32_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }

// trunc(v) as an int without overflow (NaN counts as 0).
[[nodiscard]] inline int64_t truncClamped(double v) {
  if (!(v == v)) return 0;
  return static_cast<int64_t>(std::clamp(v, -9.0e18, 9.0e18));
}

// A gain as a 16-bit multiplier: the low 16 bits of trunc(scale x gain).
inline int16_t gainConstant(float gain, float scale) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(truncClamped(scale * gain)) & 0xFFFF));
}

// ---- local extremes --------------------------------------------------------------------

template <bool isMax>
[[nodiscard]] int morph(const Image<uint8_t>& src, Image<uint8_t>& dst, int rx, int ry) {
  if (rx < 0 || ry < 0) return vpp::kMaskSizeErr;
  if (src.data == nullptr || dst.data == nullptr) return vpp::kNullPtrErr;
  if (dst.width < src.width || dst.height < src.height) return vpp::kSizeErr;
  copyFrame(src, dst, rx, ry);
  const Window<const uint8_t> s = inset(src, rx, ry);
  const Window<uint8_t> d = inset(dst, rx, ry);
  if (s.empty()) return vpp::kSizeErr;
  return isMax ? vpp::filterMax<uint8_t>(s.at, s.step, d.at, d.step, s.roi, rx, ry)
               : vpp::filterMin<uint8_t>(s.at, s.step, d.at, d.step, s.roi, rx, ry);
}

}  // namespace

// ---- separable medians -------------------------------------------------------------------

int medianSep3x3_8u(Image<uint8_t>& img, Image<uint8_t>& tmp) { return medianSep(img, tmp, 1, false, 3, 3); }
int medianSep5x3_8u(Image<uint8_t>& img, Image<uint8_t>& tmp) { return medianSep(img, tmp, 2, false, 3, 5); }
int medianSep5x3_16s(Image<int16_t>& img, Image<int16_t>& tmp) { return medianSep(img, tmp, 2, false, 3, 5); }
template <class T>
int medianSep5x5(Image<T>& img, Image<T>& tmp) {
  return medianSep(img, tmp, 2, false, 5, 5);
}
template int medianSep5x5<uint8_t>(Image<uint8_t>&, Image<uint8_t>&);
template int medianSep5x5<int16_t>(Image<int16_t>&, Image<int16_t>&);
int medianSep5x5RowFirst_16s(Image<int16_t>& img, Image<int16_t>& tmp) {
  return medianSep(img, tmp, 2, true, 5, 5);
}

// ---- medians by mode -------------------------------------------------------------------

int medianModeInset(int medianMode) {
  switch (medianMode) {
    case 1:
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    default: return 0;
  }
}

int median_8u_tmp(Image<uint8_t>& img, int medianMode, Image<uint8_t>& tmp) {
  return medianViaScratch(img, medianMode, tmp);
}
int median_16s_tmp(Image<int16_t>& img, int medianMode, Image<int16_t>& tmp) {
  return medianViaScratch(img, medianMode, tmp);
}
int median_8u(Image<uint8_t>& img, int medianMode) {
  Image<uint8_t> tmp(img.width, img.height);
  return medianViaScratch(img, medianMode, tmp);
}
int median_16s(Image<int16_t>& img, int medianMode) {
  Image<int16_t> tmp(img.width, img.height);
  return medianViaScratch(img, medianMode, tmp);
}

int median_16sP3(PlanarImage<int16_t>& planes, int medianMode) {
  const int w = planes.width, h = planes.height;
  Image<int16_t> tmp(w, h);
  for (int p = 0; p < 3; ++p) {
    vpp::copy<int16_t, 1>(planes.plane(p), planes.step, tmp.data, tmp.step, {w, h});
    medianByMode<int16_t>(tmp.data, tmp.step, planes.plane(p), planes.step, w, h, medianMode);
  }
  return 1;
}

int median_32f(Image<float>& img, int medianMode) {
  Image<int16_t> s;
  // Only an image without samples is refused, and it has nothing to filter.
  sameEitherWay(convertImage_32f16s(&img, &s));
  assuredDone(median_16s(s, medianMode));
  sameEitherWay(convertImage_16s32f(&s, &img));
  return 1;
}

int median_32fP3(PlanarImage<float>& planes, const int modes[3]) {
  const int w = planes.width, h = planes.height;
  Image<int16_t> s(w, h);
  for (int p = 0; p < 3; ++p) {
    vpp::convert<float, int16_t, 1>(planes.plane(p), planes.step, s.data, s.step, {w, h});
    assuredDone(median_16s(s, modes[p]));
    vpp::convert<int16_t, float, 1>(s.data, s.step, planes.plane(p), planes.step, {w, h});
  }
  return 1;
}

// ---- fixed Gaussians -------------------------------------------------------------------

template <class T>
int gauss3x3(const Image<T>& src, Image<T>& dst) {
  return fixedGauss(src.data, src.step, src.width, src.height, dst.data, dst.step, dst.width, dst.height, 1,
                    vpp::filterGauss3x3<T>);
}
template int gauss3x3<uint8_t>(const Image<uint8_t>&, Image<uint8_t>&);
template int gauss3x3<int16_t>(const Image<int16_t>&, Image<int16_t>&);
int gauss3x3Luma_8u(const PlanarImage<uint8_t>& src, Image<uint8_t>& dst) { return luma(src, dst, 1); }
int gauss5x5Luma_8u(const PlanarImage<uint8_t>& src, Image<uint8_t>& dst) { return luma(src, dst, 2); }

int gauss5x5_8uP3(const PlanarImage<uint8_t>& src, PlanarImage<uint8_t>& dst) {
  if (dst.width < src.width || dst.height < src.height) return 0;
  for (int p = 0; p < 3; ++p)  // dst reaches over src, as checked
    assuredDone(fixedGauss(src.plane(p), src.step, src.width, src.height, dst.plane(p), dst.step, dst.width, dst.height,
                           2, vpp::filterGauss5x5<uint8_t>));
  return 1;
}

// ---- detail enhancement ------------------------------------------------------------------

int enhanceDetail_16s(Image<int16_t>& img, const float sigmas[2], float strongGain, float detailThreshold,
                      float weakGain) {
  const float diff = strongGain - weakGain;
  const float f = diff > 0.0f ? diff : 0.0f;
  const int w = img.width, h = img.height;
  Image<int16_t> blur(w, h);
  vpp::copy<int16_t, 1>(img.data, img.step, blur.data, blur.step, {w, h});
  // Sigmas at or below 0.4 leave the blur a copy, which is the blur then.
  sameEitherWay(gauss9_16s(blur, sigmas[0], sigmas[1]));

  const int32_t m1 = gainConstant(weakGain, 256.0f);
  const int32_t m2 = gainConstant(f, 8.0f);
  const double t = static_cast<double>(f * detailThreshold);
  // The coring offsets enter 16-bit arithmetic: saturated, so that a huge
  // threshold cores everything rather than wrapping around.
  const int32_t s1 = sat16(static_cast<int32_t>(std::clamp<int64_t>(truncClamped(t + 0.49), -65536, 65536)));
  const int32_t s2 = sat16(static_cast<int32_t>(std::clamp<int64_t>(truncClamped(t + 0.5), -65536, 65536)));

  // Each step of the chain is one saturating 16-bit image operation; they
  // are applied per sample in their order.
  for (int y = 0; y < h; ++y) {
    int16_t* __restrict p = img.rowPtr(y);
    const int16_t* __restrict g = blur.rowPtr(y);
    for (int x = 0; x < w; ++x) {
      const int32_t d = sat16(int32_t(p[x]) - g[x]);                   // detail
      const int32_t weak = vpp::scaleRound<int16_t>(int64_t(d) * m1, 8);  // about weakGain x D
      const int32_t base = sat16(int32_t(g[x]) + weak);
      const int32_t strong = vpp::scaleRound<int16_t>(int64_t(d) * m2, 3);  // about f x D
      const int32_t above = std::max<int32_t>(sat16(strong - s1), 0);
      const int32_t below = std::min<int32_t>(sat16(strong + s2), 0);
      p[x] = sat16(sat16(above + below) + base);
    }
  }
  return 1;
}

// ---- local extremes ----------------------------------------------------------------------

int toggleContrast_8u(Image<uint8_t>& img, int rx, int ry, Image<uint8_t>& minImg, Image<uint8_t>& maxImg,
                      Image<uint8_t>& mask) {
  const Window<uint8_t> r = inset(img, rx, ry);
  if (r.empty()) return 1;
  const int rw = r.roi.width, rh = r.roi.height;
  fitScratch(minImg, rw, rh);
  fitScratch(maxImg, rw, rh);
  fitScratch(mask, rw, rh);
  vpp::filterMin<uint8_t>(r.at, r.step, minImg.data, minImg.step, r.roi, rx, ry);
  vpp::filterMax<uint8_t>(r.at, r.step, maxImg.data, maxImg.step, r.roi, rx, ry);
  for (int y = 0; y < rh; ++y) {
    uint8_t* __restrict p = vpp::row(r.at, r.step, y);
    const uint8_t* __restrict lo = minImg.rowPtr(y);
    const uint8_t* __restrict hi = maxImg.rowPtr(y);
    uint8_t* __restrict m = mask.rowPtr(y);
    for (int x = 0; x < rw; ++x) {
      const int sum = lo[x] + hi[x];
      const int mid = (sum + ((sum >> 1) & 1)) >> 1;  // halved, ties to even
      const bool above = p[x] > mid;
      p[x] = above ? hi[x] : lo[x];
      m[x] = above ? 0 : 255;  // the complemented comparison
    }
  }
  return 1;
}

int closing_8u(Image<uint8_t>& img, Image<uint8_t>& tmp, int rx, int ry, int outX, int outY) {
  if (rx < 0 || ry < 0) return vpp::kMaskSizeErr;
  if (img.data == nullptr) return vpp::kNullPtrErr;
  const int w = img.width, h = img.height;
  const Window<uint8_t> r = inset(img, rx, ry);
  if (r.empty()) return vpp::kSizeErr;
  if (outX < 0 || outY < 0 || outX + r.roi.width > w || outY + r.roi.height > h) return vpp::kSizeErr;
  // The minimum pass reads rx columns and ry rows of tmp around the region,
  // which the maximum pass does not write: the caller prepares them. A tmp
  // too small for that is replaced, and its new frame, which nobody could
  // prepare, starts as img's frame rather than as whatever memory held.
  if (fitScratch(tmp, w, h)) copyFrame(img, tmp, rx, ry);
  const Window<uint8_t> t = inset(tmp.data, tmp.step, w, h, rx, ry);
  vpp::filterMax<uint8_t>(r.at, r.step, t.at, t.step, r.roi, rx, ry);
  return vpp::filterMin<uint8_t>(t.at, t.step, vpp::row(img.data, img.step, outY) + outX, img.step, r.roi, rx, ry);
}

int erode_8u(const Image<uint8_t>& src, Image<uint8_t>& dst, int rx, int ry) { return morph<false>(src, dst, rx, ry); }
int dilate_8u(const Image<uint8_t>& src, Image<uint8_t>& dst, int rx, int ry) { return morph<true>(src, dst, rx, ry); }

void applyLUT_8u(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, const Size* size,
                 const uint8_t table[256]) {
  if (size == nullptr) return;
  vpp::lut_8u_C1(src, srcStep, dst, dstStep, {size->width, size->height}, table);
}
