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

// The drivers never show the weight maps.
Sr2xParams withoutWeightView(Sr2xParams p) {
  p.showWeights = 0;
  return p;
}

}  // namespace

template <class T>
Sr2xTile<T>::Sr2xTile(const Image<T>* frames[], int count, int x, int y, int w, int h, Image<T>* dst,
                      const Sr2xParams& params)
    : steps_(work_, kFrames / 2, phaseOut_, withoutWeightView(params)), dst_(dst), x_(x), y_(y) {
  if (count != kFrames) return;
  if (!framesUsable<T>(frames) || dst == nullptr) return;
  const int fw = frames[0]->width, fh = frames[0]->height;
  if (x < 0 || y < 0 || x >= fw || y >= fh || w < 1 || h < 1) return;

  // Clipped at the right and bottom only.
  clippedW_ = int64_t(x) + w > fw ? fw - x : w;
  clippedH_ = int64_t(y) + h > fh ? fh - y : h;
  const Size ws = sr2xWorkSize(clippedW_, clippedH_);

  for (int i = 0; i < kFrames; ++i) {
    work_[i].allocate(ws.width, ws.height);
    if (!readWindowKeepingLastRow(fh, x - kM, y - kM, work_[i],
                                  [&](int rx, int ry, Image<T>& img) { return tileFromImage(frames[i], rx, ry, &img) != 0; }))
      return;
  }
  // The kernel leaves the outer ring of its estimates unwritten; it never
  // reaches the rectangle, but nothing undefined is kept around either.
  for (Image<T>& p : phase_) {
    p.allocate(ws.width, ws.height);
    assuredOk(setImage(T(0), &p));
  }
  read_ = true;
  // A kernel that refuses its arguments hands back the centre in every
  // phase, which the rectangle then takes as it is.
  sameEitherWay(steps_.prepare());
}

template <class T>
int Sr2xTile<T>::finish() {
  if (!read_) return 0;
  const Image<T>* const phases[4] = {&phase_[0], &phase_[1], &phase_[2], &phase_[3]};
  return mergePhasesAt(phases, kM, kM, dst_, x_, y_, clippedW_, clippedH_) != 0 ? 1 : 0;
}

template class Sr2xTile<uint8_t>;
template class Sr2xTile<int16_t>;

template <class T>
int sr2xFrames(const Image<T>* frames[], int count, int x, int y, int w, int h, Image<T>* dst,
               const Sr2xParams& params) {
  Sr2xTile<T> tile(frames, count, x, y, w, h, dst, params);
  for (int p = 0; p < tile.phases(); ++p) tile.phase(p);
  return tile.finish();
}

template int sr2xFrames<uint8_t>(const Image<uint8_t>*[], int, int, int, int, int, Image<uint8_t>*,
                                 const Sr2xParams&);
template int sr2xFrames<int16_t>(const Image<int16_t>*[], int, int, int, int, int, Image<int16_t>*,
                                 const Sr2xParams&);
