// The deinterlace driver for 8-bit ARGB frames.
#include "engines/di5/di5_argb.h"

#include <cstdint>

#include "engines/di5/di5_frames.h"
#include "engines/di5/di5_kernel.h"
#include "image/core/host_frame.h"
#include "image/core/image_ops.h"
#include "image/frames/field_tiles.h"
#include "vpp/arith.h"
#include "vpp/copy.h"

namespace {

constexpr int kM = kDi5Margin;
constexpr int kTiles = 11;

using Frame = const uint8_t*;

[[nodiscard]] bool callUsable(const void* const* frames, const int* rowBytes, const void* dst, int dstRowBytes,
                              int width, int height, int x, int y, int w, int h) {
  if (frames == nullptr || rowBytes == nullptr) return false;
  for (int k = 0; k < kDi5Frames; ++k)
    if (!hostFrameUsable(static_cast<Frame>(frames[k]), rowBytes[k], width, height)) return false;
  if (!hostFrameUsable(static_cast<const uint8_t*>(dst), dstRowBytes, width, height)) return false;
  return x >= 0 && y >= 0 && x <= width && y <= height && w >= 1 && h >= 1;
}

// Sample (x, y) of plane k.
uint8_t* planeAt(PlanarImage<uint8_t>& p, int k, int x, int y) { return p.plane(k) + int64_t(y) * p.step + x; }

}  // namespace

int di5Frames_8uARGB_Y(const void* const* frames, const int* rowBytes, int count, void* dst, int dstRowBytes,
                       int width, int height, int x, int y, int w, int h, int parity, int upperFirst, float threshold,
                       float fusion, int candidates, float balance, int yuvOut) {
  if (count != kDi5Frames || !callUsable(frames, rowBytes, dst, dstRowBytes, width, height, x, y, w, h)) return 0;
  if (x == width || y == height) return 1;

  Di5TilePlan plan;
  if (!planDi5Tile(width, height, x, y, w, h, parity, upperFirst, plan)) return 0;
  const Size ts = plan.fieldTile;
  const int x0 = plan.x0, y0 = plan.y0, cw = plan.clippedW, ch = plan.clippedH;

  Image<uint8_t> tile[kTiles];
  for (Image<uint8_t>& t : tile) t.allocate(ts.width, ts.height);
  PlanarImage<uint8_t> lines(ts.width, ts.height), missing(ts.width, ts.height), scratch(ts.width, ts.height);

  // The kept field in colour, then the luma of the nine fields.
  const Frame middle = static_cast<Frame>(frames[2]);
  if (argbToPlanarFieldTile_8u(middle, rowBytes[2], width, height, x0, y0, plan.c, &lines, &scratch) == 0) return 0;
  for (int i = 0; i < 9; ++i) {
    const int k = plan.source[i].frame;
    if (argbToLumaFieldTile_8u(static_cast<Frame>(frames[k]), rowBytes[k], width, height, x0, y0,
                               plan.source[i].rowOffset, &tile[i]) == 0)
      return 0;
  }
  // The tiles were allocated above, so the fill cannot refuse.
  assuredOk(setImage_8u(0, &tile[10]));  // the kernel leaves its last row as it finds it
  // A kernel that refuses its arguments still hands back the kept field as
  // the rebuilt lines, which the weave below uses as they are.
  sameEitherWay(di5Kernel_8u(tile[0], tile[1], tile[2], tile[3], tile[4], tile[5], tile[6], tile[7], tile[8], tile[9],
                             tile[10], threshold, fusion, candidates, balance, yuvOut));

  // The luma of both line sets from the kernel; the rebuilt lines' chroma
  // from the kept lines above and below. Rows kM .. kM + h' of the windows.
  const uint8_t grey[3] = {0, 128, 128};
  assuredOk(setPlanar_8u(grey, &missing));
  const vpp::Roi rows{cw, ch / 2 + 1};
  vpp::copy<uint8_t, 1>(tile[9].rowPtr(kM) + kM, tile[9].step, planeAt(lines, 0, kM, kM), lines.step, rows);
  vpp::copy<uint8_t, 1>(tile[10].rowPtr(kM) + kM, tile[10].step, planeAt(missing, 0, kM, kM), missing.step, rows);
  for (int k = 1; k <= 2; ++k)
    vpp::add<uint8_t>(planeAt(lines, k, kM, kM), lines.step, planeAt(lines, k, kM, kM + 1), lines.step,
                      planeAt(missing, k, kM, kM), missing.step, rows, 1);

  return weavePlanarFieldsToARGB_8u(&lines, &missing, kM, kM, static_cast<uint8_t*>(dst), dstRowBytes, width, height,
                                    x, y, cw, ch, plan.c, yuvOut == 0 ? 1 : 0, &scratch) != 0
             ? 1
             : 0;
}
