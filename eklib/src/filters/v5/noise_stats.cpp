// Noise levels of the middle frame: the median horizontal difference two
// pixels apart in each of Y, Cb, Cr.
#include <cstdint>
#include <memory>
#include <new>

#include "filters/v5/srdizoom.h"
#include "image/core/host_frame.h"
#include "vpp/colour.h"
#include "vpp/core.h"

namespace {

constexpr int kBorder = 8;      // left out on each side of a larger side
constexpr int kSmallSide = 32;  // a side this short keeps every difference
constexpr int kReach = 2;       // the difference's pixel distance
constexpr int kComputed = 4;    // differences exist for x < width - 4, y < height - 4

// The counted range of one direction: [lo, hi). A short side counts every
// computed difference (none when the side is 4 or less).
struct Span {
  int lo, hi;
};
Span countedSpan(int side) {
  if (side > kSmallSide) return {kBorder, side - kBorder};
  return {0, side > kComputed ? side - kComputed : 0};
}

// The level of one histogram: the first bin from 1 up at which the running
// count of bins 1.. exceeds half the count of bins 1..254; 254 when none does.
int medianLevel(const uint64_t (&hist)[256]) {
  uint64_t total = 0;
  for (int v = 1; v <= 254; ++v) total += hist[v];
  uint64_t running = 0;
  for (int v = 1; v <= 254; ++v) {
    running += hist[v];
    if (static_cast<double>(running) > 0.5 * static_cast<double>(total)) return v;
  }
  return 254;
}

}  // namespace

int noiseStats_v5(const uint8_t* const* frames, int nFrames, int step, int width, int height, float out[3]) {
  if (frames == nullptr || out == nullptr || nFrames < 1) return 0;
  const uint8_t* frame = frames[nFrames / 2];
  if (!hostFrameUsable(frame, step, width, height)) return 0;

  const int ycStep = 4 * width;
  std::unique_ptr<uint8_t[]> ycc(new (std::nothrow) uint8_t[static_cast<size_t>(ycStep) * height]);
  if (!ycc) return 0;
  if (vpp::rgbToYCbCr_8u_AC4(frame, step, ycc.get(), ycStep, {width, height}) != vpp::kOk) return 0;

  uint64_t hist[3][256] = {};
  const Span xs = countedSpan(width), ys = countedSpan(height);
  for (int y = ys.lo; y < ys.hi; ++y) {
    const uint8_t* r = vpp::row(ycc.get(), ycStep, y);
    for (int x = xs.lo; x < xs.hi; ++x)
      for (int c = 0; c < 3; ++c) {
        const int a = r[4 * (x + kReach) + c], b = r[4 * x + c];
        ++hist[c][a > b ? a - b : b - a];
      }
  }
  for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(medianLevel(hist[c]));
  return 1;
}
