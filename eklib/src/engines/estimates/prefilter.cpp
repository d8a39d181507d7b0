// The blur is a whole-frame pass (it reads the neighbours that the detail step
// then rewrites); the detail steps define each pixel from the same pixel of the
// frame and the blur, so they run as one fused row loop that keeps every
// intermediate saturation and rounding of the step-by-step definition.
#include "engines/estimates/prefilter.h"
#include "image/edge/enh_edge.h"

#include <algorithm>

#include "engines/estimates/prefilter_rows.h"
#include "image/core/planes.h"
#include "vpp/filter_fixed.h"
#include "vpp/filter_kernel.h"

namespace {

template <class T>
void sizeWork(PrefilterWork<T>& w, int width, int height) {
  if (w.blur.width == width && w.blur.height == height) return;
  try {
    w.blur.allocate(width, height);
    w.detailUp.allocate(width, height);
    w.detailDown.allocate(width, height);
  } catch (...) {
    // Leave no half-sized record behind: the next frame allocates afresh.
    w.detailDown.release();
    w.detailUp.release();
    w.blur.release();
    throw;
  }
}

// The gain multiplier, or 0 when the strength does not ask for sharpening.
template <class T>
[[nodiscard]] int gainOf(float strength) {
  if (!sharpens(strength)) return 0;
  const int k = static_cast<int>(std::min(strength, 8.0f) * 32.0f);
  return std::is_same_v<T, uint8_t> ? std::min(k, 255) : k;
}

// The 3x3 (1 2 1) or 5x5 Gaussian of the interior, rounded to nearest (ties
// to even for the divisor 16; 571 is odd and has no ties).
template <class T>
void blurInterior(const T* src, int srcStep, T* dst, int dstStep, vpp::Roi roi, int wide) {
  if (!wide) {
    vpp::filterGauss3x3<T>(src, srcStep, dst, dstStep, roi);
  } else if constexpr (std::is_same_v<T, uint8_t>) {
    vpp::filterGauss5x5<T>(src, srcStep, dst, dstStep, roi);
  } else {
    vpp::filterKernel<T>(src, srcStep, dst, dstStep, roi, &vpp::kGauss5x5[0][0], 5, 5, 2, 2, vpp::kGauss5x5Divisor);
  }
}

template <class T>
void prefilterPlane(PrefilterWork<T>& w, Plane<T> frame, int W, int H, float strength, int wide) {
  const int k = gainOf<T>(strength);
  if (k == 0) return;
  const int r = wide ? 2 : 1;
  if (W <= 2 * r || H <= 2 * r || frame.data == nullptr) return;
  Plane<T> blur{w.blur.data, w.blur.step};
  blurInterior<T>(frame.rowPtr(r) + r, frame.step, blur.rowPtr(r) + r, blur.step, {W - 2 * r, H - 2 * r}, wide);
  const T* b = blur.rowPtr(r) + r;
  T* f = frame.rowPtr(r) + r;
  if (vpp::cpu::avx2())
    prefilter_rows::avx2::sharpenRows<T>(b, blur.step, f, frame.step, W - 2 * r, H - 2 * r, k);
  else
    prefilter_rows::sharpenRows<T>(b, blur.step, f, frame.step, W - 2 * r, H - 2 * r, k);
}

template <class R>
void prefilter(PrefilterWork<typename R::Sample>& work, R& frame, const float* strength, int wide) {
  sizeWork(work, frame.width, frame.height);
  for (int p = 0; p < kPlanes<R>; ++p)
    prefilterPlane(work, planeOf(frame, p), frame.width, frame.height, strength[p], wide);
}

}  // namespace

template <class R>
void prefilterFrame(PrefilterWork<typename R::Sample>& work, R& frame, const float strength[], int wide) {
  prefilter(work, frame, strength, wide);
}
template void prefilterFrame<Image<uint8_t>>(PrefilterWork<uint8_t>&, Image<uint8_t>&, const float[], int);
template void prefilterFrame<Image<int16_t>>(PrefilterWork<int16_t>&, Image<int16_t>&, const float[], int);
template void prefilterFrame<PlanarImage<uint8_t>>(PrefilterWork<uint8_t>&, PlanarImage<uint8_t>&, const float[],
                                                   int);
template void prefilterFrame<PlanarImage<int16_t>>(PrefilterWork<int16_t>&, PlanarImage<int16_t>&, const float[],
                                                   int);
