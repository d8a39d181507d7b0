// Cubic resampling, scalar: the weights of a row are computed once per output
// row, those of the columns once per call.
#include "vpp/resize.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vpp/convert.h"

namespace vpp {

template <class T, int C>
int resizeCubic(const T* src, int srcStep, Roi srcSize, T* dst, int dstStep, Roi dstSize, double xFactor,
                double yFactor) {
  if (int st = check(srcSize, src, dst); st != kOk) return st;
  if (dstSize.width < 1 || dstSize.height < 1) return kSizeErr;
  if (!(xFactor > 0.0) || !(yFactor > 0.0) || !std::isfinite(xFactor) || !std::isfinite(yFactor))
    return kResizeFactorErr;
  struct Column {
    int64_t offset[4];  // samples from the row start
    float w[4];
  };
  std::vector<Column> columns(static_cast<size_t>(dstSize.width));
  for (int x = 0; x < dstSize.width; ++x) {
    const CubicTaps tx = cubicTaps(x, xFactor, srcSize.width);
    for (int k = 0; k < 4; ++k) {
      columns[x].offset[k] = C * clampIndex(tx.first + k, srcSize.width);
      columns[x].w[k] = tx.w[k];
    }
  }
  for (int y = 0; y < dstSize.height; ++y) {
    const CubicTaps ty = cubicTaps(y, yFactor, srcSize.height);
    const T* rows[4];
    for (int k = 0; k < 4; ++k) rows[k] = row(src, srcStep, static_cast<int>(clampIndex(ty.first + k, srcSize.height)));
    T* d = row(dst, dstStep, y);
    for (int x = 0; x < dstSize.width; ++x) {
      const Column& col = columns[x];
      for (int c = 0; c < C; ++c) {
        float acc = 0.0f;
        for (int j = 0; j < 4; ++j) {
          float sum = 0.0f;
          for (int k = 0; k < 4; ++k) sum += col.w[k] * static_cast<float>(rows[j][col.offset[k] + c]);
          acc += ty.w[j] * sum;
        }
        d[C * x + c] = saturate<T>(acc);
      }
    }
  }
  return kOk;
}

template int resizeCubic<float, 1>(const float*, int, Roi, float*, int, Roi, double, double);
template int resizeCubic<uint8_t, 3>(const uint8_t*, int, Roi, uint8_t*, int, Roi, double, double);

}  // namespace vpp

// ---- Lanczos-3 and super-sampling ---------------------------------------------------
//
// The x taps of every output column are laid out once per call in the
// caller's buffer; each output row then combines its source rows into one
// single-precision row (a loop over whole rows, which vectorises) and reads
// the x taps from it.
namespace vpp {
namespace {

struct XSpan {
  int offset, count;
};

constexpr int64_t kBufferAlign = 64;

int64_t alignUp(int64_t n) { return (n + kBufferAlign - 1) / kBufferAlign * kBufferAlign; }

// Taps of all output columns together: Lanczos has six a column, a
// super-sampled column at most its span, and consecutive spans share at
// most one source sample.
int64_t maxTaps(int64_t sw, int64_t dw) { return std::max(kLanczosTaps * dw, sw + 2 * dw + 1); }

// The caller's buffer cut into the x spans, tap indices (samples from the row
// start) and weights, the combined row and the output row before rounding;
// the two rows hold `channels` samples a pixel.
struct Work {
  XSpan* spans;
  int* index;
  float* weight;
  float* acc;
  float* out;
  Work(void* buffer, int64_t sw, int64_t dw, int64_t channels) {
    auto* p = reinterpret_cast<unsigned char*>(
        (reinterpret_cast<uintptr_t>(buffer) + kBufferAlign - 1) / kBufferAlign * kBufferAlign);
    const int64_t taps = maxTaps(sw, dw);
    spans = reinterpret_cast<XSpan*>(p);
    p += alignUp(dw * int64_t(sizeof(XSpan)));
    index = reinterpret_cast<int*>(p);
    p += alignUp(taps * int64_t(sizeof(int)));
    weight = reinterpret_cast<float*>(p);
    p += alignUp(taps * int64_t(sizeof(float)));
    acc = reinterpret_cast<float*>(p);
    p += alignUp(sw * channels * int64_t(sizeof(float)));
    out = reinterpret_cast<float*>(p);
  }
  static int64_t bytes(int64_t sw, int64_t dw, int64_t channels) {
    const int64_t taps = maxTaps(sw, dw);
    return kBufferAlign + alignUp(dw * int64_t(sizeof(XSpan))) + alignUp(taps * int64_t(sizeof(int))) +
           alignUp(taps * int64_t(sizeof(float))) + alignUp(sw * channels * int64_t(sizeof(float))) +
           alignUp(dw * channels * int64_t(sizeof(float)));
  }
};

// Adds w * src to every sample of acc.
template <class T>
void accumulateRow(float* __restrict acc, const T* __restrict src, float w, int n) {
  for (int i = 0; i < n; ++i) acc[i] += w * static_cast<float>(src[i]);
}

// The fast form of resizeTapsRef: the same sums in the same order.
template <class T, int C, class Taps>
int resizeSeparable(const T* src, int srcStep, Roi srcSize, T* dst, int dstStep, Roi dstSize, double xFactor,
                    double yFactor, bool reduceOnly, Taps (*tapsOf)(int, double, int), void* buffer) {
  if (buffer == nullptr) return kNullPtrErr;
  if (int st = resizeFactorsOk(srcSize, src, dst, dstSize, xFactor, yFactor, reduceOnly); st != kOk) return st;
  const int sw = srcSize.width, dw = dstSize.width;
  Work work(buffer, sw, dw, C);
  int offset = 0;
  for (int x = 0; x < dw; ++x) {
    const Taps t = tapsOf(x, xFactor, sw);
    work.spans[x] = {offset, t.size()};
    for (int k = 0; k < t.size(); ++k) {
      work.index[offset + k] = C * t.index(k, sw);
      work.weight[offset + k] = t.weight(k);
    }
    offset += t.size();
  }
  for (int y = 0; y < dstSize.height; ++y) {
    const Taps ty = tapsOf(y, yFactor, srcSize.height);
    std::fill(work.acc, work.acc + static_cast<ptrdiff_t>(sw) * C, 0.0f);
    for (int j = 0; j < ty.size(); ++j)
      accumulateRow(work.acc, row(src, srcStep, ty.index(j, srcSize.height)), ty.weight(j), sw * C);
    for (int x = 0; x < dw; ++x) {
      const XSpan sp = work.spans[x];
      const int* idx = work.index + sp.offset;
      const float* w = work.weight + sp.offset;
      for (int c = 0; c < C; ++c) {
        float s = 0.0f;
        for (int k = 0; k < sp.count; ++k) s += w[k] * work.acc[idx[k] + c];
        work.out[C * x + c] = s;
      }
    }
    // Rounded and saturated a whole row at a time, as saturate<T> does.
    convertRow(work.out, row(dst, dstStep, y), dw * C);
  }
  return kOk;
}

}  // namespace

int64_t resizeBufferSize(Roi srcSize, Roi dstSize, int channels) {
  if (srcSize.width < 1 || srcSize.height < 1 || dstSize.width < 1 || dstSize.height < 1 || channels < 1) return 0;
  return Work::bytes(srcSize.width, dstSize.width, channels);
}

template <class T, int C>
int resizeLanczos3(const T* src, int srcStep, Roi srcSize, T* dst, int dstStep, Roi dstSize, double xFactor,
                   double yFactor, void* buffer) {
  return resizeSeparable<T, C>(src, srcStep, srcSize, dst, dstStep, dstSize, xFactor, yFactor, false, &lanczosTaps,
                               buffer);
}

template <class T, int C>
int resizeSuperSample(const T* src, int srcStep, Roi srcSize, T* dst, int dstStep, Roi dstSize, double xFactor,
                      double yFactor, void* buffer) {
  return resizeSeparable<T, C>(src, srcStep, srcSize, dst, dstStep, dstSize, xFactor, yFactor, true,
                               &superSampleSpan, buffer);
}

#define VPP_RESIZE_INSTANTIATE(T, C)                                                                \
  template int resizeLanczos3<T, C>(const T*, int, Roi, T*, int, Roi, double, double, void*); \
  template int resizeSuperSample<T, C>(const T*, int, Roi, T*, int, Roi, double, double, void*);
VPP_RESIZE_INSTANTIATE(uint8_t, 1)
VPP_RESIZE_INSTANTIATE(uint16_t, 1)
VPP_RESIZE_INSTANTIATE(uint8_t, 4)
#undef VPP_RESIZE_INSTANTIATE

}  // namespace vpp
