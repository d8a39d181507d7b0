// Gaussian low/high splits: the smoother of the filter collection, then the
// low-pass taken off the source.
#include "filters/wavelet/gauss_split.h"

#include <algorithm>

#include "image/core/image_ops.h"
#include "image/core/parallel.h"
#include "image/core/planes.h"
#include "image/smoothing/wzgauss11.h"
#include "vpp/arith_32f.h"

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
// was, and the split still takes it off src.

int guassLPFHPF(PlanarImage<float>& src, PlanarImage<float>& dst, float sigma) {
  guassFilter(src, dst, sigma);
  parallelFor(3, [&](int c) { subtractPlane(src, dst, c); });
  return 1;
}

int guassLPFHPF_tmp(PlanarImage<float>& src, PlanarImage<float>& dst, float sigma, Image<float>& tmp) {
  gaussN_32fP3(src, dst, sigma, tmp);
  for (int c = 0; c < 3; ++c) subtractPlane(src, dst, c);
  return 1;
}

int guassLPFHPF_32f(Image<float>& src, Image<float>& dst, float sigma) {
  copyImage_32f(&src, &dst);
  gaussN_32f(dst, sigma, sigma);
  subtractPlane(src, dst, 0);
  return 1;
}

void splitPlane_32f(float* src, int srcStep, float* dst, int dstStep, int w, int h, float sigma, float* tmp,
                    int tmpStep) {
  gaussPlane_32f(src, srcStep, dst, dstStep, w, h, sigma, tmp, tmpStep);
  if (w >= 1 && h >= 1) vpp::sub_32f(src, srcStep, dst, dstStep, src, srcStep, {w, h});
}
