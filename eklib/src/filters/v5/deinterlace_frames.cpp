// Deinterlacing of the frame slots: frames 0..6 of eight rebuilt in place,
// each from a window of five, all seven together at the end.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "filters/v5/srdizoom.h"
#include "filters/v5/v5_tiles.h"
#include "vpp/core.h"

namespace {

constexpr int kFrames = 8;
constexpr int kSlots = 7;
constexpr int kWindow = 5;
constexpr float kMinThreshold = 5.0f, kMaxThreshold = 8.0f;

bool nothingToDo(int fieldMode) { return fieldMode == 0 || fieldMode == 1 || fieldMode == 4; }

}  // namespace

float deinterlaceThreshold_v5(const float noise[3]) {
  return std::min(kMaxThreshold, std::max(kMinThreshold, noise[0]));
}

int DeinterlaceFrames(uint8_t* const* frames, int nFrames, int step, int width, int height, const float noise[3],
                      int fieldMode, PipelineProgressCallback callback, void* user, int progressFrom, int progressTo) {
  if (nothingToDo(fieldMode)) return 1;
  if (fieldMode != 2 && fieldMode != 3) return fieldMode;
  if (nFrames < kFrames || noise == nullptr || frames == nullptr ||
      !v5::framesUsable(frames, kFrames, step, width, height, frames[0], step, width, height))
    return -1;

  // Each buffer starts as its frame, so that the bytes the engine leaves
  // (the fourth of every pixel) come back unchanged.
  const size_t rowBytes = 4 * static_cast<size_t>(width);
  const size_t bufBytes = rowBytes * static_cast<size_t>(height);
  std::unique_ptr<uint8_t[]> buffers[kSlots];
  for (int k = 0; k < kSlots; ++k) {
    buffers[k].reset(new (std::nothrow) uint8_t[bufBytes]);
    if (!buffers[k]) return -1;
    for (int y = 0; y < height; ++y)
      std::memcpy(buffers[k].get() + y * rowBytes, vpp::row(frames[k], step, y), rowBytes);
  }

  const float threshold = deinterlaceThreshold_v5(noise);
  const int64_t progressStep = (int64_t(progressTo) - progressFrom) / kSlots;
  int64_t progress = progressFrom;
  const int secondFlag = fieldMode != 2 ? 1 : 0;
  for (int k = 0; k < kSlots; ++k) {
    const uint8_t* window[kWindow];
    for (int i = 0; i < kWindow; ++i) window[i] = frames[k / 2 + i];
    const int firstFlag = (k % 2 == 0) == (fieldMode != 2) ? 1 : 0;
    try {
      v5::deinterlaceTiles(window, step, width, height, buffers[k].get(), static_cast<int>(rowBytes), firstFlag,
                           secondFlag, threshold);
    } catch (...) {
      return -1;  // the frames are still as they came
    }
    progress += progressStep;
    if (callback != nullptr && callback(user, v5::progressValue(progress)) == 0) return 1;
  }
  for (int k = 0; k < kSlots; ++k)
    for (int y = 0; y < height; ++y)
      std::memcpy(vpp::row(frames[k], step, y), buffers[k].get() + y * rowBytes, rowBytes);
  return 1;
}
