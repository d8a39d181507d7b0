// Planar frames and source frames.
#include "pipeline/frames/FrameP_tsp.h"

#include "image/core/parallel.h"
#include "image/frames/frame_conversions.h"
#include "vpp/copy.h"
#include "vpp/median.h"
#include "vpp/noise.h"

namespace {

// The conversion runs in strips of this many rows; each is a window of the
// same per-pixel conversion, so the planes are those of one pass.
constexpr int kReadRows = 32;

// One median of the chroma modes over a w x h part starting at src and dst.
template <class T>
void chromaMedian(int mode, const T* src, int srcStep, T* dst, int dstStep, int w, int h) {
  if (w <= 0 || h <= 0) return;
  const vpp::Roi roi{w, h};
  // The part lies inside the plane with its reach; the status can only be kOk.
  if (mode == 1)
    (void)vpp::medianCross3x3<T>(src, srcStep, dst, dstStep, roi);
  else if (mode == 2)
    (void)vpp::medianCross5x5<T>(src, srcStep, dst, dstStep, roi);
  else
    (void)vpp::medianSquare<T>(src, srcStep, dst, dstStep, roi, 7);
}

}  // namespace

// ---- CFrameP -------------------------------------------------------------------------------

template <class T>
CFrameP<T>::CFrameP(int w, int h, int32_t tol, FrameList* in, DependTimes* dep) : Frame(tol, in, dep) {
  for (int k = 0; k < 3; ++k) planes[k].allocate(w, h);
}

template <class T>
int CFrameP<T>::addNoise(int k, NoiseDeviation stdDev) {
  if (k < 0 || k >= planeCount || k >= 4) return ERR_BAD_PLANE;
  Image<T>& p = planes[k];
  if (p.empty()) return 0;
  (void)vpp::addNoiseGauss<T, 1>(p.data, p.step, {p.width, p.height}, static_cast<double>(stdDev),
                                 static_cast<uint32_t>(this->time));
  return 0;
}

// ---- CFrameYUVfromARGB --------------------------------------------------------------------

template <class T>
CFrameYUVfromARGB<T>::CFrameYUVfromARGB(int w, int h, int32_t tol, FrameGetCallback cb, void* userData)
    : CFrameP<T>(w, h, tol), getFrame(cb), user(userData) {}

template <class T>
int CFrameYUVfromARGB<T>::computeFrame() {
  if (getFrame == nullptr) return ERR_NO_FRAME_CALLBACK;
  const int w = this->planes[0].width, h = this->planes[0].height;
  // Four samples a pixel; the block's rows are 32-byte aligned and their step
  // a multiple of 32.
  Image<T> buffer(4 * w, h);
  PlanarImage<T> scratch(w, h);
  int bytesPerSample = 0;  // a callback that never sets it reports a wrong depth
  const int rc = getFrame(user, this->time, buffer.data, buffer.step, w, h, &bytesPerSample);
  if (rc == KX_CB_NO_FRAME) return ERR_FRAME_UNAVAILABLE;
  if (rc == KX_CB_INTERRUPTED) return ERR_FRAME_CANCELLED;
  if (rc != 0) return ERR_FRAME_FETCH;
  if (bytesPerSample != 1 && bytesPerSample != 2) return ERR_BAD_DEPTH;
  if (w == 0 || h == 0) return 0;
  // The buffer and planes are sized for each other: the reader cannot refuse.
  parallelRows(0, h, kReadRows, [&](int y0, int y1) {
    assuredDone(argbRowsToPlanes<T>(buffer.data, buffer.step, w, h, y0, y1, &this->planes[0], &this->planes[1],
                                    &this->planes[2], &scratch));
  });
  if (chromaFilter > 0 && this->planeCount >= 3) {
    // Planes 1 and 2 exist and the mode is one of 1..3: nothing is refused.
    chromaFilter = chromaFilter < 3 ? chromaFilter : 3;
    // The two planes share nothing: they are filtered side by side.
    const int mode = chromaFilter;
    parallelFor(2, [&](int i) { assuredOk(filterChroma(1 + i, mode, interlaced)); });
  }
  return 0;
}

template <class T>
int CFrameYUVfromARGB<T>::filterChroma(int k, int mode, int interlacedFields) {
  if (k < 0 || k >= this->planeCount || k >= 4) return ERR_BAD_PLANE;
  if (mode == 0) return 0;
  if (mode < 1 || mode > 3) return ERR_BAD_PLANE;
  Image<T>& plane = this->planes[k];
  if (plane.empty()) return 0;
  const int w = plane.width, h = plane.height, r = mode;  // the radius of each mode is its number
  Image<T> copy(w, h);
  (void)vpp::copy<T, 1>(plane.data, plane.step, copy.data, copy.step, {w, h});
  if (interlacedFields == 0) {
    if (w - 2 * r > 0 && h - 2 * r > 0)
      chromaMedian<T>(mode, copy.rowPtr(r) + r, copy.step, plane.rowPtr(r) + r, plane.step, w - 2 * r, h - 2 * r);
    return 0;
  }
  // Each field as an image of its own: rows of one parity, the step doubled.
  const int fieldRows = ((h - 1) >> 1) - 2 * r;
  for (int f = 0; f < 2; ++f)
    if (w - 2 * r > 0 && fieldRows > 0)
      chromaMedian<T>(mode, copy.rowPtr(2 * r + f) + r, 2 * copy.step, plane.rowPtr(2 * r + f) + r, 2 * plane.step,
                      w - 2 * r, fieldRows);
  return 0;
}

template class CFrameP<uint8_t>;
template class CFrameP<short>;
template class CFrameYUVfromARGB<uint8_t>;
template class CFrameYUVfromARGB<short>;
