// Gaussian low/high splits: the smoother of the filter collection, then the
// low-pass taken off the source.
#include "filters/wavelet/gauss_split.h"

#include <algorithm>

#include "image/core/image_ops.h"
#include "image/core/parallel.h"
#include "image/core/planes.h"
#include "image/smoothing/wzgauss11.h"
#include "vpp/arith_32f.h"
#include "vpp/copy.h"
#include "vpp/filter_separable.h"

namespace {

// src = src - dst over the part of plane c that both records hold.
template <class R>
void subtractPlane(R& src, const R& dst, int c) {
  const int w = std::min(src.width, dst.width), h = std::min(src.height, dst.height);
  if (w < 1 || h < 1) return;
  const Plane<float> s = planeOf(src, c);
  const Plane<const float> d = planeOf(dst, c);
  vpp::sub_32f(s.data, s.step, d.data, d.step, s.data, s.step, {w, h});
}

}  // namespace

// The smoothers' results are not needed: a refused sigma leaves dst as it
// was, and the split still takes it off src. Nor is the copy's: only a
// source without samples is refused, and it has nothing to split.

int guassLPFHPF(PlanarImage<float>& src, PlanarImage<float>& dst, float sigma) {
  sameEitherWay(guassFilter(src, dst, sigma));
  parallelFor(3, [&](int c) { subtractPlane(src, dst, c); });
  return 1;
}

int guassLPFHPF_tmp(PlanarImage<float>& src, PlanarImage<float>& dst, float sigma, Image<float>& tmp) {
  sameEitherWay(gaussN_32fP3(src, dst, sigma, tmp));
  for (int c = 0; c < 3; ++c) subtractPlane(src, dst, c);
  return 1;
}

int guassLPFHPF_32f(Image<float>& src, Image<float>& dst, float sigma) {
  sameEitherWay(copyImage_32f(&src, &dst));
  sameEitherWay(gaussN_32f(dst, sigma, sigma));
  subtractPlane(src, dst, 0);
  return 1;
}

void splitPlane_32f(float* src, int srcStep, float* dst, int dstStep, int w, int h, float sigma, float* tmp,
                    int tmpStep) {
  if (src == nullptr || dst == nullptr || tmp == nullptr || w < 1 || h < 1) return;
  const auto subtract = [&](int y0, int y1) {
    if (y1 > y0) vpp::sub_32f(vpp::row(src, srcStep, y0), srcStep, vpp::row(dst, dstStep, y0), dstStep,
                              vpp::row(src, srcStep, y0), srcStep, {w, y1 - y0});
  };
  if (!gaussSigmaFilters(sigma)) {
    subtract(0, h);
    return;
  }
  const int n = gaussKernelLength_32f(sigma), a = n / 2;
  float k[17];
  makeGaussKernel_32f(k, n, sigma);
  const bool vertical = h - 2 * a >= 1, horizontal = w - 2 * a >= 1;
  // Strip by strip: the vertical pass (rows it cannot reach copied) into the
  // strip scratch, the horizontal pass into dst; a source row is taken off
  // once no later strip's vertical pass reads it.
  int done = 0;
  for (int y0 = 0; y0 < h; y0 += kSplitStrip) {
    const int y1 = std::min(h, y0 + kSplitStrip);
    const int v0 = vertical ? std::clamp(a, y0, y1) : y1, v1 = vertical ? std::clamp(h - a, v0, y1) : y1;
    const auto copyRows = [&](int r0, int r1) {
      if (r1 > r0) vpp::copy<float, 1>(vpp::row(src, srcStep, r0), srcStep, vpp::row(tmp, tmpStep, r0 - y0), tmpStep,
                                       {w, r1 - r0});
    };
    copyRows(y0, v0);
    if (v1 > v0)
      vpp::filterColumn<float>(vpp::row(src, srcStep, v0), srcStep, vpp::row(tmp, tmpStep, v0 - y0), tmpStep,
                               {w, v1 - v0}, k, n, a);
    copyRows(std::max(v0, v1), y1);
    if (horizontal)
      vpp::filterRow<float>(tmp + a, tmpStep, vpp::row(dst, dstStep, y0) + a, dstStep, {w - 2 * a, y1 - y0}, k, n, a);
    const int safe = std::min(h, y1 - a);
    subtract(done, safe);
    done = std::max(done, safe);
  }
  subtract(done, h);
}
