#include "BaseCleanerRender.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tile_functions.h"
#include "vidproc.h"

namespace {

// "Use frames" entries: the window's length and the rendered frame's place
// in it, centred (the later frame left out for two).
constexpr CleanerWindow kWindows[] = {{1, 0}, {2, 1}, {3, 1}, {5, 2}};

// A window length shrunk by a (whole) number of frames.
int truncated(double v) { return static_cast<int>(std::trunc(v)); }

int evenUp(int v) { return v + (v & 1); }

// The margin every tile has left and right; above and below it doubles for
// interlaced frames, whose rows of one field lie two apart.
constexpr int kOverlap = 6;
// Interior a tile aims at: 244 columns, 116 rows (232 interlaced).
constexpr int kTileColumns = 244;
constexpr int kTileRows = 116;

}  // namespace

CleanerWindow cleanerWindow(int useFrames, double t, std::optional<double> duration) {
  if (useFrames < 0 || useFrames > 3) return {1, 0, "Program error, 'ekFrame'"};
  CleanerWindow w = kWindows[useFrames];
  // The clip's start: the frames before frame 0 are dropped from the front.
  if (w.current > t) {
    const double m = w.current - t;
    w.count = truncated(w.count - m);
    w.current = truncated(w.current - m);
  }
  if (!duration) {
    w.message = "Could not load 'FxTimingAPI'";
    return w;
  }
  const double d = *duration;
  if (w.current > d) return {1, 0, "Program error, 'curFrame > duration'"};
  // The clip's end: the frames past it are dropped from the back.
  if (w.count + t - w.current > d) w.count = truncated(w.current + d - t);
  w.count = std::max(w.count, 1);
  w.current = std::min(w.current, w.count - 1);
  return w;
}

CleanerTiles cleanerTiles(int width, int height, bool interlaced) {
  CleanerTiles t;
  t.overlapY = interlaced ? 2 * kOverlap : kOverlap;
  const int cols = std::max(1, width / kTileColumns);
  const int rows = height / (interlaced ? 2 * kTileRows : kTileRows);
  t.blockW = evenUp(std::min(width, width / cols + 2 * kOverlap + 1));
  t.blockH = evenUp(std::min(height, height / std::max(1, rows) + 2 * t.overlapY + 1));
  return t;
}

void BaseCleanerRender::adjustFrameNumbers(int* current, int* count) {
  const CleanerWindow w = cleanerWindow(getIntValue(kCleanerUseFrames), getRenderTime(), getInputDuration());
  if (w.message != nullptr) setErrorMessage(w.message);
  *current = w.current;
  *count = w.count;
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
  std::optional<CleanerValues> values = readValues(deep);
  if (!values) return false;

  int current = 0, count = 1;
  adjustFrameNumbers(&current, &count);
  const int W = getExtentWidth(), H = getExtentHeight();
  const CleanerTiles tiles = cleanerTiles(W, H, interlaced());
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
                                it.curW, it.curH, values->thresholds, values->radii, values->iteration, values->mode));
    else
      static_cast<void>(clean8(tilePtrs, count, current, tiles.blockW, tiles.blockH, it.overlapX, it.overlapY, it.curW,
                               it.curH, values->thresholds, values->radii, values->iteration, values->mode));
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
