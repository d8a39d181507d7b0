// The same-size N-frame filter for whole packed RGB frames.
#include "engines/srfilt/srfilt_rgb.h"

#include <climits>

#include "engines/srfilt/srfilt_kernel.h"
#include "image/core/image.h"
#include "image/frames/frame_conversions.h"

namespace {

constexpr int kShiftRange[2] = {4, 4};

// 2c + 1 non-NULL frames of a size whose rows of 3 samples a pixel fit an int.
template <class T>
[[nodiscard]] bool framesUsable(T* const* frames, int c, int maxCentre, int width, int height) {
  if (frames == nullptr || c < 0 || c > maxCentre) return false;
  if (width < 1 || height < 1 || width > INT_MAX / 3) return false;
  for (int i = 0; i <= 2 * c; ++i)
    if (frames[i] == nullptr) return false;
  return true;
}

}  // namespace

int srFiltFrames_8uRGB(unsigned char* const* frames, int c, int width, int height, float threshold, float sharpness,
                       float estimateWeight, float chromaWeight, const int* candidateCounts, float balance,
                       const float* costSmoothing, int rawPlanes) {
  if (!framesUsable(frames, c, 4, width, height) || candidateCounts == nullptr || costSmoothing == nullptr) return 0;

  PlanarImage<uint8_t> scratch(width, height);
  PlanarImage<uint8_t> work[9];
  for (int i = 0; i <= 2 * c; ++i) {
    work[i].allocate(width, height);
    rgbToPlanar_8u(frames[i], 3 * width, width, height, &work[i], &scratch);
  }
  PlanarImage<uint8_t> out(width, height);
  // A kernel that refuses its arguments hands back the centre, which is
  // then written back as it is.
  sameEitherWay(srFiltKernelB_8u(work, c, out, threshold, sharpness, estimateWeight, chromaWeight, candidateCounts,
                                 balance, costSmoothing, kShiftRange, rawPlanes));
  planarYCbCrToRGB_8u(&out, frames[c], width, height, rawPlanes == 0 ? 1 : 0, &scratch);
  return 1;
}

int srFiltFrames_16sRGB(short* const* frames, int c, int w, int h, float, float, float, float, const int*, float,
                        const float*, int rawPlanes) {
  if (!framesUsable(frames, c, 3, w, h)) return 0;
  // Only the centre reaches the result, so only the centre is converted.
  PlanarImage<int16_t> result(w, h);
  rgbToPlanarYuv_16s(frames[c], 3 * w, w, h, &result);
  yuvPlanarToRgb_16s(&result, frames[c], w, h, rawPlanes == 0 ? 1 : 0);
  return 1;
}
