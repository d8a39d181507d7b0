#include "BaseWaveletRender.h"

#include "tiled_algorithm.h"

bool BaseWaveletRender::render() {
  if (!conditionsValid()) return false;
  const bool is16 = isDeep();
  const auto denoise = bind<decltype(&mrwldn4scale_ARGBJointly)>("mrwldn4scale_ARGBJointly");
  if (denoise == nullptr) return false;

  WaveletControls c{};
  c.noiseThreshold = getFloatValue(kWaveletNoiseThreshold);
  c.sharpness = getFloatValue(kWaveletSharpness);
  // By scale (R = 4.5, 2.2, 1.0) and by channel (R, G, B), ids in order.
  for (size_t i = 0; i < 3; ++i) {
    const int step = static_cast<int>(i);
    c.scaleThreshold[i] = getFloatValue(kWaveletThresholdAdj45 + step);
    c.scaleSharpness[i] = getFloatValue(kWaveletSharpAdj45 + step);
    c.channelThreshold[i] = getFloatValue(kWaveletRThresholdAdj + step);
  }
  c.maxSuppression = getFloatValue(kWaveletMaxSuppression);
  c.hardness = getFloatValue(kWaveletThresholdHardness);
  // The core takes the arrays by non-const pointer.
  WaveletArrays a = waveletArrays(c, is16, kFxWaveletRounding);

  unsigned char* in = getInputImagePtr();
  unsigned char* out = getOutputImagePtr();
  if (in == nullptr || out == nullptr) return false;
  const int inRowBytes = getInputImageRowBytes();
  const int inWidth = getInputImageWidth();
  const int inHeight = getInputImageHeight();
  const int outRowBytes = getOutputRowBytes();
  const GridSpec grid = waveletGrid(getExtentLeft(), getExtentTop(), getExtentWidth(), getExtentHeight());
  // The core bounds a tile reaching past the frame by the input size and
  // leaves one starting past it alone; its answer changes nothing here.
  const WalkResult r = walkGrid(
      grid,
      [&](const GridTile& t) {
        static_cast<void>(denoise(is16 ? 1 : 0, in, inRowBytes, inWidth, inHeight, t.x, t.y, t.width, t.height, out,
                                  outRowBytes, a.thresholds.data(), a.hardness.data(), a.gains.data(), a.suppression,
                                  kWaveletOrientations, kWaveletScales));
      },
      hostProgress(*this), ProgressAt::kAfterTileCountingBefore);
  // A cancel answers NO without a message; the finished tiles stay.
  return r.end != WalkEnd::kStopped;
}
