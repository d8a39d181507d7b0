// The single-channel denoise-and-enhance driver: read at the 15-bit scale,
// median, range-weighted filter, three scales of shrinkage, blend.
#include "filters/range/denoise_enhance.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "filters/range/range_filter.h"
#include "filters/wavelet/dir_band_shrink.h"
#include "image/core/assured.h"
#include "image/core/image_ops.h"
#include "image/smoothing/wzgauss11.h"

namespace {

// Samples of the channel: strides counted in samples.
template <class T>
struct Channel {
  T* data;
  int pixelStride, rowStride;
  T& at(int x, int y) const {
    return data[static_cast<std::ptrdiff_t>(y) * rowStride + static_cast<std::ptrdiff_t>(x) * pixelStride];
  }
};

template <class T>
int16_t toWork(T v) {
  if constexpr (sizeof(T) == 1)
    return static_cast<int16_t>(v * 128);
  else
    return static_cast<int16_t>(std::min<int>(v, 32767));
}

// The range-weighted filter of step 2 on the work image.
void rangeFilter(Image<int16_t>& work, float rangeStrength, float spatialSigma) {
  const int w = work.width, h = work.height;
  Image<float> a(w, h), b(w, h);
  assuredOk(convertImage_16s32f(&work, &a));  // all three of one size
  assuredOk(copyImage_32f(&a, &b));
  Image<float>* frames[1] = {&b};
  const int roi[4] = {6, 6, w - 12, h - 12};
  const float weights[1] = {1.0f};
  // A channel under 13 samples in a direction gives a negative side, which
  // the filter refuses, leaving a as it was.
  sameEitherWay(mfRangeFilter_32f_C1(frames, 1, &a, roi, static_cast<float>(rangeStrength * 128.0), spatialSigma,
                                         weights, 0));
  assuredOk(convertImage_32f16s(&a, &work));
}

// Step 6: the blend into the channel.
template <class T>
void blend(const Image<int16_t>& work, const Channel<T>& ch, float origWeight) {
  constexpr float kCap = sizeof(T) == 1 ? 255.0f : 32767.0f;
  float p = 1.0f - origWeight;
  if constexpr (sizeof(T) == 1) p *= 0.0078125f;
  for (int y = 0; y < work.height; ++y) {
    const int16_t* s = work.rowPtr(y);
    for (int x = 0; x < work.width; ++x) {
      T& d = ch.at(x, y);
      const float v = static_cast<float>(s[x]) * p + static_cast<float>(d) * origWeight;
      d = !(v >= 0.0f) ? T(0) : static_cast<T>(v < kCap ? v : kCap);
    }
  }
}

template <class T>
int run(const Channel<T>& ch, int width, int height, int medianMode, float rangeStrength, float spatialSigma,
        const float* thr, const float* sharp, float lineAccent, float origWeight) {
  Image<int16_t> work(width, height);
  for (int y = 0; y < height; ++y) {
    int16_t* d = work.rowPtr(y);
    for (int x = 0; x < width; ++x) d[x] = toWork(ch.at(x, y));
  }

  if (medianMode > 0) assuredDone(median_16s(work, std::min(medianMode, 4)));
  if (static_cast<double>(rangeStrength) > 0.2) rangeFilter(work, rangeStrength, spatialSigma);
  // The shrinkage steps refuse a channel of 16 samples or less in a
  // direction; the work then goes on unchanged.
  const float coarse[2] = {5.0f, 5.0f}, middle[2] = {2.0f, 2.0f}, fine[2] = {0.75f, 0.75f};
  if (static_cast<double>(thr[0]) > 0.1 || static_cast<double>(sharp[0]) > 1.01)
    sameEitherWay(dirBandShrink_16s(work, coarse, 0, 128.0f * thr[0], 3.0f, sharp[0], 0.0f, 4));
  if (static_cast<double>(thr[1]) > 0.1 || static_cast<double>(sharp[1]) > 1.01)
    sameEitherWay(dirBandShrink_16s(work, middle, 0, 128.0f * thr[1], 3.0f, sharp[1], 0.0f, 4));
  if (static_cast<double>(thr[2]) > 0.01 || static_cast<double>(sharp[2]) > 1.01) {
    static constexpr float kAxesHalf[8] = {0.5f, 1.0f, 1.0f, 1.0f, 0.5f, 1.0f, 1.0f, 1.0f};
    sameEitherWay(
        dirBandShrinkW_16s(work, fine, 0, 128.0f * thr[2], sharp[2], lineAccent, kAxesHalf, 0.0f, 8));
  }

  blend(work, ch, origWeight);
  return 1;
}

}  // namespace

int denoiseEnhance_C1(int is16, void* data, int pixelStride, int rowStride, int width, int height, int medianMode,
                      float rangeStrength, float spatialSigma, const float thr[3], const float sharp[3],
                      float lineAccent, float origWeight) {
  if (data == nullptr || thr == nullptr || sharp == nullptr || width < 0 || height < 0 || pixelStride < 1) return 0;
  if (static_cast<int64_t>(rowStride) < static_cast<int64_t>(pixelStride) * width) return 0;
  if (is16 != 0 && reinterpret_cast<uintptr_t>(data) % sizeof(uint16_t) != 0) return 0;
  if (width == 0 || height == 0) return 1;
  if (is16 != 0)
    return run(Channel<uint16_t>{static_cast<uint16_t*>(data), pixelStride, rowStride}, width, height, medianMode,
               rangeStrength, spatialSigma, thr, sharp, lineAccent, origWeight);
  return run(Channel<uint8_t>{static_cast<uint8_t*>(data), pixelStride, rowStride}, width, height, medianMode,
             rangeStrength, spatialSigma, thr, sharp, lineAccent, origWeight);
}
