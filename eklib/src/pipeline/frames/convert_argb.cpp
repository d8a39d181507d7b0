// A frame's planes into the caller's interleaved buffer: resize, YCbCr to
// RGB, grain.
#include <algorithm>
#include <atomic>
#include <limits>
#include <vector>

#include "image/core/parallel.h"
#include "image/frames/frame_conversions.h"
#include "pipeline/frames/FrameP_tsp.h"
#include "vpp/noise.h"
#include "vpp/resize.h"
#include "vpp/threshold.h"

namespace {

constexpr int kMax16 = 32767;

// Grain is drawn in strips of fixed height, each with its own seed made from
// the frame's time and the strip's number, so that the strips can run in
// parallel and the grain of a time is the same whatever the thread count.
constexpr int kGrainRows = 32;

uint32_t grainSeed(int32_t time, int strip) {
  return static_cast<uint32_t>(time) ^ (static_cast<uint32_t>(strip) * 0x9E3779B9u);
}

// The write runs in strips of fixed height; every strip is a window of the
// same per-pixel conversion, so the output is that of one window over all.
// They are the grain's strips too, so that a strip is finished at once.
constexpr int kWriteRows = kGrainRows;

// Rows [y0, y1) of the planes into the same rows of dst. 8-bit: the scratch
// is addressed at the strip's own rows (one scratch of the frame's size
// serves every strip); 16-bit: the scratch is used from its origin, so each
// strip has its own.
template <class T>
[[nodiscard]] int writePlaneRows(const Image<T>* planes, T* dst, int rowBytes, int w, int h, int y0, int y1,
                                 bool ycc2rgb, PlanarImage<T>* scratch) {
  if constexpr (std::is_same_v<T, uint8_t>)
    return planesToARGB_8u(&planes[0], &planes[1], &planes[2], 0, y0, dst, rowBytes, w, h, 0, y0, w, y1 - y0,
                           ycc2rgb, scratch);
  else
    return planesToARGB_16s(&planes[0], &planes[1], &planes[2], 0, y0, dst, rowBytes, w, h, 0, y0, w, y1 - y0,
                            ycc2rgb, scratch);
}

// The srcSize part of a plane of the frame resized into out. 16-bit: that
// part bounded below at 0 in place, resized as unsigned samples, the result
// bounded at 32767.
template <class T>
void resizePlane(Image<T>& src, vpp::Roi srcSize, Image<T>& out, double xf, double yf, bool superSample,
                 void* buffer) {
  using R = std::conditional_t<std::is_same_v<T, uint8_t>, uint8_t, uint16_t>;
  if constexpr (!std::is_same_v<T, uint8_t>)
    for (int y = 0; y < srcSize.height; ++y) {
      T* r = src.rowPtr(y);
      for (int x = 0; x < srcSize.width; ++x) r[x] = r[x] < 0 ? T(0) : r[x];
    }
  const R* s = reinterpret_cast<const R*>(src.data);
  R* d = reinterpret_cast<R*>(out.data);
  const vpp::Roi dstSize{out.width, out.height};
  // Sizes, factors and buffer are checked by the caller: the status is kOk.
  if (superSample)
    (void)vpp::resizeSuperSample<R>(s, src.step, srcSize, d, out.step, dstSize, xf, yf, buffer);
  else
    (void)vpp::resizeLanczos3<R>(s, src.step, srcSize, d, out.step, dstSize, xf, yf, buffer);
  if constexpr (!std::is_same_v<T, uint8_t>)
    (void)vpp::thresholdGT<uint16_t>(d, out.step, d, out.step, dstSize, uint16_t(kMax16));
}

}  // namespace

template <class T>
int convertARGB(CFrameP<T>& frame, void* dst, int dstRowBytes, int dstWidth, int dstHeight, bool ycc2rgb, int grain) {
  if (frame.planeCount < 3) return ERR_BAD_PLANE;
  const int srcW = frame.planes[0].width, srcH = frame.planes[0].height;
  // Nothing to write, or nothing to write from: the resize would divide by a
  // zero size.
  if (dst == nullptr || dstWidth <= 0 || dstHeight <= 0 || srcW <= 0 || srcH <= 0) return 0;
  for (int k = 1; k < 3; ++k)
    if (frame.planes[k].width < srcW || frame.planes[k].height < srcH) return ERR_BAD_PLANE;
  if (static_cast<int64_t>(dstRowBytes) < static_cast<int64_t>(dstWidth) * 4 * int64_t(sizeof(T)))
    return ERR_BAD_PLANE;
  T* out = static_cast<T*>(dst);

  // Every allocation before the first write.
  const int strips = (dstHeight + kWriteRows - 1) / kWriteRows;
  std::vector<PlanarImage<T>> scratch;
  if constexpr (std::is_same_v<T, uint8_t>) {
    scratch.emplace_back(dstWidth, dstHeight);
  } else {
    scratch.reserve(static_cast<size_t>(strips));
    for (int i = 0; i < strips; ++i) scratch.emplace_back(dstWidth, std::min(kWriteRows, dstHeight - i * kWriteRows));
  }
  const bool resize = srcW != dstWidth || srcH != dstHeight;
  Image<T> resized[3];
  Image<uint8_t> buffers;
  if (resize) {
    for (Image<T>& r : resized) r.allocate(dstWidth, dstHeight);
    const int64_t bytes = vpp::resizeBufferSize({srcW, srcH}, {dstWidth, dstHeight});
    if (bytes > std::numeric_limits<int32_t>::max()) throw MemoryException();
    buffers.allocate(static_cast<int>(bytes), 3);
    const double xf = static_cast<double>(dstWidth) / srcW, yf = static_cast<double>(dstHeight) / srcH;
    const bool superSample = xf < kSuperSampleBelow && yf < kSuperSampleBelow;
    // Planes 1 and 2 are read with plane 0's size.
    parallelFor(3, [&](int k) {
      resizePlane(frame.planes[k], {srcW, srcH}, resized[k], xf, yf, superSample, buffers.rowPtr(k));
    });
  }
  const Image<T>* planes = resize ? resized : frame.planes;
  // Each strip is written, grained and (16-bit) bounded before the next is
  // taken, while its rows are in cache; the steps are per strip, so the
  // output is that of three passes over the whole buffer.
  using Dev = typename CFrameP<T>::NoiseDeviation;
  const double sigma = static_cast<double>(static_cast<Dev>(grain));
  std::atomic<bool> refused{false};
  parallelRows(0, dstHeight, kWriteRows, [&](int y0, int y1) {
    PlanarImage<T>& tmp = scratch[scratch.size() == 1 ? 0 : static_cast<size_t>(y0 / kWriteRows)];
    if (writePlaneRows<T>(planes, out, dstRowBytes, dstWidth, dstHeight, y0, y1, ycc2rgb, &tmp) == 0) {
      refused.store(true, std::memory_order_relaxed);
      return;
    }
    if (grain != 0)
      (void)vpp::addNoiseGauss<T, 4>(vpp::row(out, dstRowBytes, y0) + 1, dstRowBytes, {dstWidth, y1 - y0}, sigma,
                                     grainSeed(frame.time, y0 / kGrainRows));
    if constexpr (!std::is_same_v<T, uint8_t>)
      for (int y = y0; y < y1; ++y) {
        T* r = vpp::row(out, dstRowBytes, y);
        for (int x = 0; x < dstWidth; ++x)
          for (int c = 1; c < 4; ++c) r[4 * x + c] = r[4 * x + c] < 0 ? T(0) : r[4 * x + c];
      }
  });
  if (refused.load()) return ERR_BAD_PLANE;
  return 0;
}

template int convertARGB<uint8_t>(CFrameP<uint8_t>&, void*, int, int, int, bool, int);
template int convertARGB<short>(CFrameP<short>&, void*, int, int, int, bool, int);
