#include "BaseCleanerRender.h"

#include <cmath>
#include <cstdint>

#include "tiled_algorithm.h"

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

CleanParams BaseCleanerRender::readSharedParams(CleanSpace space, int adjust1, int adjust2, bool deep) {
  CleanParams p;
  p.space = space;
  p.threshold = getFloatValue(kCleanerThreshold);
  p.radius = getFloatValue(kCleanerRadius);
  p.adjust1 = getFloatValue(adjust1);
  p.adjust2 = getFloatValue(adjust2);
  p.iterationIndex = getIntValue(kCleanerIterations);
  p.despeckle = getBoolValue(kCleanerDespeckles);
  p.deep = deep;
  return p;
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
  // Both exports must be there, whichever the frame's depth calls.
  const auto clean16 = bind<decltype(&kxsndn_RGBFn)>("kxsndn_RGBFn", "Could not find function 'kxsndn_RGBFn'");
  if (clean16 == nullptr) return false;
  const auto clean8 = bind<decltype(&kxsndn_8uRGBFn)>("kxsndn_8uRGBFn", "Could not find function 'kxsndn_8uRGBFn'");
  if (clean8 == nullptr) return false;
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

  const TileSpec spec{tiles.blockW, tiles.blockH, tiles.overlapX, tiles.overlapY, getExtentLeft(), getExtentTop(),
                      W, H};
  unsigned char** buffers = allocateTileBuffers(count, spec.tileBytes(deep));
  if (buffers == nullptr) {
    releaseImageData();
    return false;
  }
  HostFrameView frames[kCleanerSlots];
  void* tilePtrs[kCleanerSlots] = {};
  for (int i = 0; i < count; ++i) {
    frames[i] = windowFrame(i);
    tilePtrs[i] = buffers[i];
  }
  // The cleaner's result is not examined: a refused tile stays as it was
  // copied, which is the input.
  const auto cleanTile = [&](const TileStep& t) {
    if (deep)
      static_cast<void>(clean16(1, t.tiles.data(), count, current, t.spec.blockW, t.spec.blockH, t.at.overlapX,
                                t.at.overlapY, t.at.curW, t.at.curH, values.thresholds, values.radii,
                                values.iteration, values.mode));
    else
      static_cast<void>(clean8(t.tiles.data(), count, current, t.spec.blockW, t.spec.blockH, t.at.overlapX,
                               t.at.overlapY, t.at.curW, t.at.curH, values.thresholds, values.radii, values.iteration,
                               values.mode));
  };
  const std::span<const HostFrameView> sources(frames, static_cast<size_t>(count));
  const std::span<void*> tileSpan(tilePtrs, static_cast<size_t>(count));
  // Only 8-bit renders report progress and can be cancelled between tiles.
  const WalkResult r = deep ? walkTiles(spec, sources, current, outputFrame(*this), tileSpan, cleanTile)
                            : walkTiles(spec, sources, current, outputFrame(*this), tileSpan, cleanTile,
                                        hostProgress(*this));
  releasePtrData();
  releaseImageData();
  if (r.end == WalkEnd::kStopped) {
    if (cancelShowsMessage()) setErrorMessage("User Cancelled");
    return false;
  }
  // Frames the walk cannot take (a neighbour of another sample size) refuse
  // the render without a message; the output keeps the input.
  return r.end != WalkEnd::kRejected;
}
