// Cubic resampling, scalar: the weights of a row are computed once per output
// row, those of a column once per output pixel.
#include "vpp/resize.h"

#include <algorithm>
#include <cmath>

namespace vpp {

template <class T>
int resizeCubic(const T* src, int srcStep, Roi srcSize, T* dst, int dstStep, Roi dstSize, double xFactor,
                double yFactor) {
  if (int st = check(srcSize, src, dst); st != kOk) return st;
  if (dstSize.width < 1 || dstSize.height < 1) return kSizeErr;
  if (!(xFactor > 0.0) || !(yFactor > 0.0) || !std::isfinite(xFactor) || !std::isfinite(yFactor))
    return kResizeFactorErr;
  for (int y = 0; y < dstSize.height; ++y) {
    const CubicTaps ty = cubicTaps(y, yFactor, srcSize.height);
    const T* rows[4];
    for (int k = 0; k < 4; ++k) rows[k] = row(src, srcStep, static_cast<int>(clampIndex(ty.first + k, srcSize.height)));
    T* d = row(dst, dstStep, y);
    for (int x = 0; x < dstSize.width; ++x) {
      const CubicTaps tx = cubicTaps(x, xFactor, srcSize.width);
      int cols[4];
      for (int k = 0; k < 4; ++k) cols[k] = static_cast<int>(clampIndex(tx.first + k, srcSize.width));
      float acc = 0.0f;
      for (int j = 0; j < 4; ++j) {
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k) sum += tx.w[k] * static_cast<float>(rows[j][cols[k]]);
        acc += ty.w[j] * sum;
      }
      d[x] = saturate<T>(acc);
    }
  }
  return kOk;
}

template int resizeCubic<float>(const float*, int, Roi, float*, int, Roi, double, double);

}  // namespace vpp

// ---- Lanczos-3 and super-sampling ---------------------------------------------------
//
// The x taps of every output column are laid out once per call in the
// caller's buffer; each output row then combines its source rows into one
// single-precision row (a loop over whole rows, which vectorises) and reads
// the x taps from it.
namespace vpp {
namespace {

struct XTaps {
  int idx[kLanczosTaps];
  float w[kLanczosTaps];
};

struct XSpan {
  int first, count, offset;
};

constexpr int64_t kBufferAlign = 64;

int64_t alignUp(int64_t n) { return (n + kBufferAlign - 1) / kBufferAlign * kBufferAlign; }

// Adds w * src to every sample of acc.
template <class T>
void accumulateRow(float* __restrict acc, const T* __restrict src, float w, int n) {
  for (int i = 0; i < n; ++i) acc[i] += w * static_cast<float>(src[i]);
}

}  // namespace

int64_t resizeBufferSize(Roi srcSize, Roi dstSize) {
  if (srcSize.width < 1 || srcSize.height < 1 || dstSize.width < 1 || dstSize.height < 1) return 0;
  const int64_t sw = srcSize.width, dw = dstSize.width;
  const int64_t lanczos = alignUp(dw * int64_t(sizeof(XTaps)));
  const int64_t super = alignUp(dw * int64_t(sizeof(XSpan))) + alignUp((sw + 2 * dw + 1) * int64_t(sizeof(float)));
  return std::max(lanczos, super) + alignUp(sw * int64_t(sizeof(float))) + kBufferAlign;
}

template <class T>
int resizeLanczos3(const T* src, int srcStep, Roi srcSize, T* dst, int dstStep, Roi dstSize, double xFactor,
                   double yFactor, void* buffer) {
  if (buffer == nullptr) return kNullPtrErr;
  if (int st = resizeFactorsOk(srcSize, src, dst, dstSize, xFactor, yFactor, false); st != kOk) return st;
  const int sw = srcSize.width, dw = dstSize.width;
  auto* base = reinterpret_cast<unsigned char*>(
      (reinterpret_cast<uintptr_t>(buffer) + kBufferAlign - 1) / kBufferAlign * kBufferAlign);
  auto* xt = reinterpret_cast<XTaps*>(base);
  auto* acc = reinterpret_cast<float*>(base + alignUp(int64_t(dw) * int64_t(sizeof(XTaps))));
  for (int x = 0; x < dw; ++x) {
    const LanczosTaps t = lanczosTaps(x, xFactor, sw);
    for (int k = 0; k < kLanczosTaps; ++k) {
      xt[x].idx[k] = static_cast<int>(clampIndex(t.first + k, sw));
      xt[x].w[k] = t.w[k];
    }
  }
  for (int y = 0; y < dstSize.height; ++y) {
    const LanczosTaps ty = lanczosTaps(y, yFactor, srcSize.height);
    std::fill(acc, acc + sw, 0.0f);
    for (int j = 0; j < kLanczosTaps; ++j)
      accumulateRow(acc, row(src, srcStep, static_cast<int>(clampIndex(ty.first + j, srcSize.height))), ty.w[j], sw);
    T* d = row(dst, dstStep, y);
    for (int x = 0; x < dw; ++x) {
      const XTaps& t = xt[x];
      float s = 0.0f;
      for (int k = 0; k < kLanczosTaps; ++k) s += t.w[k] * acc[t.idx[k]];
      d[x] = saturate<T>(s);
    }
  }
  return kOk;
}

template <class T>
int resizeSuperSample(const T* src, int srcStep, Roi srcSize, T* dst, int dstStep, Roi dstSize, double xFactor,
                      double yFactor, void* buffer) {
  if (buffer == nullptr) return kNullPtrErr;
  if (int st = resizeFactorsOk(srcSize, src, dst, dstSize, xFactor, yFactor, true); st != kOk) return st;
  const int sw = srcSize.width, dw = dstSize.width;
  auto* base = reinterpret_cast<unsigned char*>(
      (reinterpret_cast<uintptr_t>(buffer) + kBufferAlign - 1) / kBufferAlign * kBufferAlign);
  auto* spans = reinterpret_cast<XSpan*>(base);
  const int64_t spanBytes = alignUp(int64_t(dw) * int64_t(sizeof(XSpan)));
  auto* weights = reinterpret_cast<float*>(base + spanBytes);
  const int64_t weightBytes = alignUp((int64_t(sw) + 2 * int64_t(dw) + 1) * int64_t(sizeof(float)));
  const int64_t lanczosBytes = alignUp(int64_t(dw) * int64_t(sizeof(XTaps)));
  auto* acc = reinterpret_cast<float*>(base + std::max(lanczosBytes, spanBytes + weightBytes));
  int offset = 0;
  for (int x = 0; x < dw; ++x) {
    const SuperSampleSpan sp = superSampleSpan(x, xFactor, sw);
    spans[x] = {sp.first, sp.count, offset};
    for (int k = 0; k < sp.count; ++k) weights[offset + k] = sp.weight(k);
    offset += sp.count;
  }
  for (int y = 0; y < dstSize.height; ++y) {
    const SuperSampleSpan sy = superSampleSpan(y, yFactor, srcSize.height);
    std::fill(acc, acc + sw, 0.0f);
    for (int j = 0; j < sy.count; ++j) accumulateRow(acc, row(src, srcStep, sy.first + j), sy.weight(j), sw);
    T* d = row(dst, dstStep, y);
    for (int x = 0; x < dw; ++x) {
      const XSpan& sp = spans[x];
      const float* w = weights + sp.offset;
      const float* a = acc + sp.first;
      float s = 0.0f;
      for (int k = 0; k < sp.count; ++k) s += w[k] * a[k];
      d[x] = saturate<T>(s);
    }
  }
  return kOk;
}

#define VPP_RESIZE_INSTANTIATE(T)                                                              \
  template int resizeLanczos3<T>(const T*, int, Roi, T*, int, Roi, double, double, void*); \
  template int resizeSuperSample<T>(const T*, int, Roi, T*, int, Roi, double, double, void*);
VPP_RESIZE_INSTANTIATE(uint8_t)
VPP_RESIZE_INSTANTIATE(uint16_t)
#undef VPP_RESIZE_INSTANTIATE

}  // namespace vpp
