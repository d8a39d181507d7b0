// The deinterlace luma drivers, one routine over the sample type.
#include "engines/di5/di5_frames.h"

#include "engines/di5/di5_kernel.h"
#include "image/core/image_ops.h"
#include "image/frames/field_tiles.h"

namespace {

constexpr int kM = kDi5Margin;
constexpr int kTiles = 11;  // nine fields, the kept lines, the rebuilt lines

template <class T>
struct Di5FramesOps;

template <>
struct Di5FramesOps<uint8_t> {
  using T = uint8_t;
  static int read(const Image<T>& f, int fw, int fh, int x0, int y0, int o, Image<T>* dst) {
    return fieldTileFromImage_8u(f.data, f.step, fw, fh, x0, y0, o, dst);
  }
  static int clear(Image<T>& img) { return setImage_8u(0, &img); }
  static int kernel(Image<T> t[kTiles], float thr, float fusion, int candidates, float balance) {
    return di5Kernel_8u(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], thr, fusion, candidates,
                        balance, 0);
  }
  static int weave(const Image<T> t[kTiles], Image<T>* dst, int fw, int fh, int x, int y, int w, int h, int c) {
    return weaveFieldTiles_8u(&t[9], &t[10], kM, kM, dst->data, dst->step, fw, fh, x, y, w, h, c);
  }
};

template <>
struct Di5FramesOps<int16_t> {
  using T = int16_t;
  static int read(const Image<T>& f, int fw, int fh, int x0, int y0, int o, Image<T>* dst) {
    return fieldTileFromImage_16s(f.data, f.step, fw, fh, x0, y0, o, dst);
  }
  static int clear(Image<T>& img) { return setImage_16s(0, &img); }
  static int kernel(Image<T> t[kTiles], float thr, float fusion, int candidates, float balance) {
    return di5Kernel_16s(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], thr, fusion, candidates,
                         balance, 0);
  }
  static int weave(const Image<T> t[kTiles], Image<T>* dst, int fw, int fh, int x, int y, int w, int h, int c) {
    return weaveFieldTiles_16s(&t[9], &t[10], kM, kM, dst->data, dst->step, fw, fh, x, y, w, h, c);
  }
};

template <class T>
[[nodiscard]] bool covers(const Image<T>* img, int w, int h) {
  return img != nullptr && img->data != nullptr && img->width >= w && img->height >= h;
}

template <class T>
[[nodiscard]] int di5Frames(const Image<T>* const frames[], int count, Image<T>* dst, int x, int y, int w, int h,
                            int parity, int upperFirst, float threshold, float fusion, int candidates, float balance) {
  using Ops = Di5FramesOps<T>;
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
    if (Ops::read(*frames[s.frame], fw, fh, plan.x0, plan.y0, s.rowOffset, &tile[i]) == 0) return 0;
  }
  // The kernel leaves the last rebuilt row as it finds it (and its prefilter
  // reads it): it starts defined.
  Ops::clear(tile[10]);
  // A rejection has left the kept lines in tile 10 too: the weave goes on.
  Ops::kernel(tile, threshold, fusion, candidates, balance);
  return Ops::weave(tile, dst, fw, fh, x, y, plan.clippedW, plan.clippedH, plan.c) != 0 ? 1 : 0;
}

}  // namespace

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

int di5Frames_8u_Y(const Image<uint8_t>* const frames[], int count, Image<uint8_t>* dst, int x, int y, int w, int h,
                   int parity, int upperFirst, float threshold, float fusion, int candidates, float balance) {
  return di5Frames<uint8_t>(frames, count, dst, x, y, w, h, parity, upperFirst, threshold, fusion, candidates,
                            balance);
}

int di5Frames_16s_Y(const Image<int16_t>* const frames[], int count, Image<int16_t>* dst, int x, int y, int w, int h,
                    int parity, int upperFirst, float threshold, float fusion, int candidates, float balance) {
  return di5Frames<int16_t>(frames, count, dst, x, y, w, h, parity, upperFirst, threshold, fusion, candidates,
                            balance);
}
