// The 2x luma frame drivers, one routine over the sample type.
#include "engines/sr2x/sr2x_frames.h"

#include "engines/sr2x/sr2x_kernel.h"
#include "image/frames/frame_conversions.h"
#include "image/core/image_ops.h"
#include "image/frames/polyphase.h"

namespace {

constexpr int kFrames = 7;
constexpr int kM = kSr2xMargin;

template <class T>
struct FramesOps;

template <>
struct FramesOps<uint8_t> {
  using T = uint8_t;
  static int tile(const Image<T>* src, int x, int y, Image<T>* dst) { return tileFromImage_8u(src, x, y, dst); }
  static int clear(Image<T>& img) { return setImage_8u(0, &img); }
  static int kernel(Image<T> frames[], Image<T> out[4], const float thr[4], float s, const float ew[4],
                    const int counts[2], const float bal[4]) {
    return sr2xKernel_8u(frames, kFrames / 2, out[0], out[1], out[2], out[3], thr, s, ew, counts, bal, 0);
  }
  static int merge(const Image<T> p[4], Image<T>* dst, int x, int y, int w, int h) {
    return mergePhasesAt_8u(&p[0], &p[1], &p[2], &p[3], kM, kM, dst, x, y, w, h);
  }
};

template <>
struct FramesOps<int16_t> {
  using T = int16_t;
  static int tile(const Image<T>* src, int x, int y, Image<T>* dst) { return tileFromImage_16s(src, x, y, dst); }
  static int clear(Image<T>& img) { return setImage_16s(0, &img); }
  static int kernel(Image<T> frames[], Image<T> out[4], const float thr[4], float s, const float ew[4],
                    const int counts[2], const float bal[4]) {
    return sr2xKernel_16s(frames, kFrames / 2, out[0], out[1], out[2], out[3], thr, s, ew, counts, bal, 0);
  }
  static int merge(const Image<T> p[4], Image<T>* dst, int x, int y, int w, int h) {
    return mergePhasesAt_16s(&p[0], &p[1], &p[2], &p[3], kM, kM, dst, x, y, w, h);
  }
};

// Frames present, with data and of one size.
template <class T>
bool framesUsable(const Image<T>* const frames[]) {
  if (frames == nullptr) return false;
  for (int i = 0; i < kFrames; ++i) {
    const Image<T>* f = frames[i];
    if (f == nullptr || f->data == nullptr || f->width != frames[0]->width || f->height != frames[0]->height)
      return false;
  }
  return true;
}

template <class T>
int sr2xFrames(const Image<T>* frames[], int count, int x, int y, int w, int h, Image<T>* dst,
               const float phaseThreshold[4], float prefilterStrength, const float estimateWeight[4],
               const int candidateCounts[2], const float temporalBalance[4]) {
  using Ops = FramesOps<T>;
  if (count != kFrames) return 0;
  if (!framesUsable<T>(frames) || dst == nullptr) return 0;
  const int fw = frames[0]->width, fh = frames[0]->height;
  if (x < 0 || y < 0 || x >= fw || y >= fh || w < 1 || h < 1) return 0;

  // Clipped at the right and bottom only.
  const int cw = int64_t(x) + w > fw ? fw - x : w;
  const int ch = int64_t(y) + h > fh ? fh - y : h;
  const Size ws = sr2xWorkSize(cw, ch);

  Image<T> work[kFrames];
  for (int i = 0; i < kFrames; ++i) {
    work[i].allocate(ws.width, ws.height);
    if (!readWindowKeepingLastRow(fh, x - kM, y - kM, work[i],
                                  [&](int rx, int ry, Image<T>& img) { return Ops::tile(frames[i], rx, ry, &img) != 0; }))
      return 0;
  }
  // The kernel leaves the outer ring of its estimates unwritten; it never
  // reaches the rectangle, but nothing undefined is kept around either.
  Image<T> phase[4];
  for (Image<T>& p : phase) {
    p.allocate(ws.width, ws.height);
    Ops::clear(p);
  }
  Ops::kernel(work, phase, phaseThreshold, prefilterStrength, estimateWeight, candidateCounts, temporalBalance);
  Ops::merge(phase, dst, x, y, cw, ch);
  return 1;
}

}  // namespace

int sr2xFrames_8u(const Image<uint8_t>* frames[], int count, int x, int y, int w, int h, Image<uint8_t>* dst,
                  const float phaseThreshold[4], float prefilterStrength, const float estimateWeight[4],
                  const int candidateCounts[2], const float temporalBalance[4]) {
  return sr2xFrames<uint8_t>(frames, count, x, y, w, h, dst, phaseThreshold, prefilterStrength, estimateWeight,
                             candidateCounts, temporalBalance);
}

int sr2xFrames_16s(const Image<int16_t>* frames[], int count, int x, int y, int w, int h, Image<int16_t>* dst,
                   const float phaseThreshold[4], float prefilterStrength, const float estimateWeight[4],
                   const int candidateCounts[2], const float temporalBalance[4]) {
  return sr2xFrames<int16_t>(frames, count, x, y, w, h, dst, phaseThreshold, prefilterStrength, estimateWeight,
                             candidateCounts, temporalBalance);
}
