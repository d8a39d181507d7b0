// The 2x luma frame drivers, one routine over the sample type.
#include "engines/sr2x/sr2x_frames.h"

#include "engines/sr2x/sr2x_kernel.h"
#include "image/frames/frame_conversions.h"
#include "image/core/image_ops.h"
#include "image/frames/polyphase.h"

namespace {

constexpr int kFrames = 7;
constexpr int kM = kSr2xMargin;

// Frames present, with data and of one size.
template <class T>
[[nodiscard]] bool framesUsable(const Image<T>* const frames[]) {
  if (frames == nullptr) return false;
  for (int i = 0; i < kFrames; ++i) {
    const Image<T>* f = frames[i];
    if (f == nullptr || f->data == nullptr || f->width != frames[0]->width || f->height != frames[0]->height)
      return false;
  }
  return true;
}

}  // namespace

template <class T>
int sr2xFrames(const Image<T>* frames[], int count, int x, int y, int w, int h, Image<T>* dst,
               const Sr2xParams& params) {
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
                                  [&](int rx, int ry, Image<T>& img) { return tileFromImage(frames[i], rx, ry, &img) != 0; }))
      return 0;
  }
  // The kernel leaves the outer ring of its estimates unwritten; it never
  // reaches the rectangle, but nothing undefined is kept around either.
  Image<T> phase[4];
  for (Image<T>& p : phase) {
    p.allocate(ws.width, ws.height);
    assuredOk(setImage(T(0), &p));
  }
  Sr2xParams kernelParams = params;
  kernelParams.showWeights = 0;
  // A kernel that refuses its arguments hands back the centre in every
  // phase, which the rectangle then takes as it is.
  sameEitherWay(sr2xKernel(work, kFrames / 2, phase[0], phase[1], phase[2], phase[3], kernelParams));
  const Image<T>* const phases[4] = {&phase[0], &phase[1], &phase[2], &phase[3]};
  return mergePhasesAt(phases, kM, kM, dst, x, y, cw, ch) != 0 ? 1 : 0;
}

template int sr2xFrames<uint8_t>(const Image<uint8_t>*[], int, int, int, int, int, Image<uint8_t>*,
                                 const Sr2xParams&);
template int sr2xFrames<int16_t>(const Image<int16_t>*[], int, int, int, int, int, Image<int16_t>*,
                                 const Sr2xParams&);
