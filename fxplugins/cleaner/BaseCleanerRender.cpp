#include "BaseCleanerRender.h"

#include <cmath>
#include <cstdint>

#include "tile_functions.h"
#include "vidproc.h"

CleanerWindow cleanerWindow(int useFrames, double t, std::optional<double> duration) {
  const std::optional<FrameWindow> chosen = cleanWindowForChoice(useFrames);
  if (!chosen) return {{1, 0}, "Program error, 'ekFrame'"};
  const auto time = static_cast<int64_t>(std::floor(t));
  // The clip's start first: frames before frame 0 leave the window's front.
  const FrameWindow w = clipFrameWindow(*chosen, time, 1, INT64_MAX);
  if (!duration) return {w, "Could not load 'FxTimingAPI'"};
  if (w.current > *duration) return {{1, 0}, "Program error, 'curFrame > duration'"};
  // The last frame of the clip is the whole frame below its duration.
  return {clipFrameWindow(w, time, 1, static_cast<int64_t>(std::floor(*duration - 1.0))), nullptr};
}

void BaseCleanerRender::adjustFrameNumbers(int* current, int* count) {
  const CleanerWindow w = cleanerWindow(getIntValue(kCleanerUseFrames), getRenderTime(), getInputDuration());
  if (w.message != nullptr) setErrorMessage(w.message);
  *current = w.window.current;
  *count = w.window.count;
}

bool BaseCleanerRender::render() {
  if (!conditionsValid()) return false;
  const bool deep = isDeep();
  const auto clean16 = reinterpret_cast<decltype(&kxsndn_RGBFn)>(getDLLFunctionPtr("kxsndn_RGBFn"));
  if (clean16 == nullptr) {
    setErrorMessage("Could not find function 'kxsndn_RGBFn'");
    return false;
  }
  const auto clean8 = reinterpret_cast<decltype(&kxsndn_8uRGBFn)>(getDLLFunctionPtr("kxsndn_8uRGBFn"));
  if (clean8 == nullptr) {
    setErrorMessage("Could not find function 'kxsndn_8uRGBFn'");
    return false;
  }
  const CleanParams params = readParams(deep);
  if (cleanNothingToFilter(params)) return false;
  CleanValues values = cleanValues(params);

  int current = 0, count = 1;
  adjustFrameNumbers(&current, &count);
  const int W = getExtentWidth(), H = getExtentHeight();
  const CleanTiles tiles = cleanTiles(W, H, interlaced());
  // No tile fits: the output keeps the input it was filled with.
  if (!tiles.walkable()) return true;
  if (!loadImageData(count, current)) return false;

  blockIterator it;
  if (!blockIterator_init(&it, tiles.blockW, tiles.blockH, tiles.overlapX, tiles.overlapY, getExtentLeft(),
                          getExtentTop(), W, H)) {
    releaseImageData();
    return true;
  }
  const int sample = deep ? 2 : 1;
  const int tilePitch = tiles.blockW * 3;  // samples
  unsigned char** buffers =
      allocatePtrData(count, static_cast<unsigned long>(tiles.blockW) * static_cast<unsigned long>(tiles.blockH) * 3u *
                                 static_cast<unsigned long>(sample));
  if (buffers == nullptr) {
    releaseImageData();
    return false;
  }
  unsigned char* out = getOutputImagePtr();
  const int outPitch = getOutputRowBytes();
  void* tilePtrs[kCleanerSlots] = {};
  for (int i = 0; i < count; ++i) tilePtrs[i] = buffers[i];

  do {
    for (int i = 0; i < count; ++i) {
      unsigned char* frame = getInputImagePtr(i);
      const int pitch = getInputImageRowBytes(i);
      const int fw = getInputImageWidth(i), fh = getInputImageHeight(i);
      if (deep)
        static_cast<void>(copyToBlock_16uC4_16uC3(reinterpret_cast<uint16_t*>(buffers[i]), tilePitch, tiles.blockW,
                                                  tiles.blockH, reinterpret_cast<const uint16_t*>(frame), pitch / 2,
                                                  fw, fh, it.x, it.y));
      else
        static_cast<void>(copyToBlock_8uC48uC3(buffers[i], tilePitch, tiles.blockW, tiles.blockH, frame, pitch, fw, fh,
                                               it.x, it.y));
    }
    // The cleaner's result is not examined: a refused tile stays as it was
    // copied, which is the input.
    if (deep)
      static_cast<void>(clean16(1, tilePtrs, count, current, tiles.blockW, tiles.blockH, it.overlapX, it.overlapY,
                                it.curW, it.curH, values.thresholds, values.radii, values.iteration, values.mode));
    else
      static_cast<void>(clean8(tilePtrs, count, current, tiles.blockW, tiles.blockH, it.overlapX, it.overlapY, it.curW,
                               it.curH, values.thresholds, values.radii, values.iteration, values.mode));
    if (deep)
      static_cast<void>(copyFromBlock_16uC4_16uC3(reinterpret_cast<uint16_t*>(out), outPitch / 2, it.x + it.overlapX,
                                                  it.y + it.overlapY, it.curW, it.curH,
                                                  reinterpret_cast<const uint16_t*>(buffers[current]), tilePitch,
                                                  it.overlapX, it.overlapY));
    else
      static_cast<void>(copyFromBlock_8uC48uC3(out, outPitch, it.x + it.overlapX, it.y + it.overlapY, it.curW, it.curH,
                                               buffers[current], tilePitch, it.overlapX, it.overlapY));
    // Only 8-bit renders report progress and can be cancelled between tiles.
    if (!deep && progress(it.blockNo, it.blockTotal)) {
      releasePtrData();
      releaseImageData();
      if (cancelShowsMessage()) setErrorMessage("User Cancelled");
      return false;
    }
  } while (blockIterator_next(&it));
  releasePtrData();
  releaseImageData();
  return true;
}
