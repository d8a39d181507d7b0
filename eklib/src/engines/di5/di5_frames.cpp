// The deinterlace luma drivers, one routine over the sample type.
#include "engines/di5/di5_frames.h"

#include "engines/di5/di5_kernel.h"
#include "image/core/assured.h"
#include "image/core/image_ops.h"
#include "image/frames/field_tiles.h"

namespace {

constexpr int kM = kDi5Margin;
constexpr int kTiles = 11;  // nine fields, the kept lines, the rebuilt lines

template <class T>
[[nodiscard]] bool covers(const Image<T>* img, int w, int h) {
  return img != nullptr && img->data != nullptr && img->width >= w && img->height >= h;
}

}  // namespace

template <class T>
int di5Frames(const Image<T>* const frames[], int count, Image<T>* dst, int x, int y, int w, int h, int parity,
              int upperFirst, float threshold, float fusion, int candidates, float balance) {
  if (count != kDi5Frames || frames == nullptr || frames[0] == nullptr) return 0;
  const int fw = frames[0]->width, fh = frames[0]->height;
  for (int k = 0; k < kDi5Frames; ++k)
    if (!covers(frames[k], fw, fh)) return 0;
  if (!covers(dst, fw, fh)) return 0;
  Di5TilePlan plan;
  if (!planDi5Tile(fw, fh, x, y, w, h, parity, upperFirst, plan)) return 0;
  const Size ts = plan.fieldTile;

  Image<T> tile[kTiles];
  for (Image<T>& t : tile) t.allocate(ts.width, ts.height);
  for (int i = 0; i < 9; ++i) {
    const FieldSource& s = plan.source[i];
    const Image<T>& f = *frames[s.frame];
    if (fieldTileFromImage<T>(f.data, f.step, fw, fh, plan.x0, plan.y0, s.rowOffset, &tile[i]) == 0) return 0;
  }
  // The kernel leaves the last rebuilt row as it finds it (and its prefilter
  // reads it): it starts defined.
  sameEitherWay(setImage<T>(T(0), &tile[10]));
  // A rejection has left the kept lines in tile 10 too: the weave goes on.
  sameEitherWay(di5Kernel<T>(tile[0], tile[1], tile[2], tile[3], tile[4], tile[5], tile[6], tile[7], tile[8], tile[9],
                             tile[10], threshold, fusion, candidates, balance, 0));
  const int woven = weaveFieldTiles<T>(&tile[9], &tile[10], kM, kM, dst->data, dst->step, fw, fh, x, y, plan.clippedW,
                                       plan.clippedH, plan.c);
  return woven != 0 ? 1 : 0;
}
template int di5Frames<uint8_t>(const Image<uint8_t>* const[], int, Image<uint8_t>*, int, int, int, int, int, int,
                                float, float, int, float);
template int di5Frames<int16_t>(const Image<int16_t>* const[], int, Image<int16_t>*, int, int, int, int, int, int,
                                float, float, int, float);

bool planDi5Tile(int frameW, int frameH, int x, int y, int w, int h, int parity, int upperFirst, Di5TilePlan& plan) {
  if (x < 0 || y < 0 || x >= frameW || y >= frameH || w < 1 || h < 1) return false;
  // Clipped at the right and bottom only.
  plan.clippedW = int64_t(x) + w > frameW ? frameW - x : w;
  plan.clippedH = int64_t(y) + h > frameH ? frameH - y : h;
  plan.fieldTile = di5FieldTileSize(plan.clippedW, plan.clippedH);
  plan.x0 = x - kM;
  plan.y0 = y - 2 * kM;
  plan.c = keptRowOffset(parity);
  for (int i = 0; i < 9; ++i) {
    plan.source[i] = fieldSource(i, parity, upperFirst);
    if (!fieldWindowMeetsFrame(frameW, frameH, plan.x0, plan.y0, plan.source[i].rowOffset, plan.fieldTile.width,
                               plan.fieldTile.height))
      return false;
  }
  return true;
}
