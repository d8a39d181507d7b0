// Deinterlaced frames.
#include "pipeline/frames/FrameDIY.h"

#include <algorithm>
#include <type_traits>

#include "engines/di5/di5_frames.h"
#include "image/core/image_ops.h"
#include "image/core/parallel.h"
#include "pipeline/frames/tile_progress.h"
#include "vpp/arith.h"

DiTileGrid diTileGrid(int W, int H) {
  DiTileGrid g;
  g.nx = std::max(2, W / 128);
  g.ny = std::max(2, H / 128);
  const int w = std::min(W / g.nx + 2, W);
  const int h = std::min(H / g.ny + 2, H);
  g.tileW = (w + 1) & ~1;
  g.tileH = (h + 3) & ~3;
  return g;
}

int diFieldParity(int32_t time, int32_t step, int fieldFlag, int lowerFieldFirst) {
  const int64_t r = static_cast<int64_t>(time) % step;  // sign of the time
  const int f = (r <= step / 4 || r >= (3 * static_cast<int64_t>(step)) / 4) ? 1 : fieldFlag;
  if (f == 1) return lowerFieldFirst == 0 ? 1 : 0;
  return lowerFieldFirst;
}

namespace {

// The 2-sample frame of src's luma into dst's, narrowed on planes too small
// for it so that nothing is written outside the plane.
template <class T>
void copyLumaBorder(const Image<T>& src, Image<T>& dst) {
  if (src.empty() || dst.empty()) return;
  const int bx = std::min(2, src.width), by = std::min(2, src.height);
  assuredOk(copyBorder<T>(&src, &dst, bx, by));
}

// Rows 2i + 1 + c of dst become the mean of rows 2i + c and 2i + 2 + c of
// src (c = 0 keeps the even field, 1 the odd one), i < M; the rest of dst
// is a copy of src.
template <class T>
void rebuildChromaRows(const Image<T>& src, Image<T>& dst, int c) {
  if (src.empty()) return;
  assuredOk(copyImage(&src, &dst));
  const int M = src.height / 2 - 2;
  for (int i = 0; i < M; ++i)
    vpp::addRow<T>(src.rowPtr(2 * i + c), src.rowPtr(2 * i + 2 + c), dst.rowPtr(2 * i + 1 + c), src.width, 1);
}

}  // namespace

template <class T>
CFrameDIP<T>::CFrameDIP(int w, int h, int32_t tol, FrameList* in, DependTimes* dep, DIParams* p, ProgressCallback cb,
                        void* userData)
    : CFrameP<T>(w, h, tol, in, dep), params(p), progress(cb), user(userData) {}

template <class T>
int CFrameDIP<T>::computeFrame() {
  DependTimes* d = this->deps;
  if (d == nullptr || d->count != kDi5Frames || d->step < 1 || params == nullptr || this->inputs == nullptr)
    return ERR_BAD_DI_DEPENDS;
  const DIParams pr = *params;
  const int p = diFieldParity(this->time, d->step, d->fieldFlag, pr.lowerFieldFirst);

  const Image<T>& own = this->planes[0];
  const int W = own.width, H = own.height;
  CFrameP<T>* in[kDi5Frames];
  for (int i = 0; i < kDi5Frames; ++i) {
    in[i] = dynamic_cast<CFrameP<T>*>(this->inputs->get(i));
    if (in[i] == nullptr || in[i]->planes[0].width != W || in[i]->planes[0].height != H) return ERR_BAD_DI_DEPENDS;
  }
  const DiTileGrid grid = diTileGrid(W, H);

  float balance = pr.balance;
  for (int i = 0; i < kDi5Frames; ++i) {
    if (in[i]->time >= 0) continue;
    if (in[2]->time < 0) {
      this->time = TIME_NONE;
      return 0;
    }
    balance = 0.0f;
    break;
  }

  copyLumaBorder(in[2]->planes[0], this->planes[0]);

  const Image<T>* luma[kDi5Frames];
  for (int i = 0; i < kDi5Frames; ++i) luma[i] = &in[i]->planes[0];
  const int upperFirst = pr.lowerFieldFirst == 0 ? 1 : 0;
  const float threshold = std::is_same_v<T, uint8_t> ? pr.threshold : 128.0f * pr.threshold;
  // Fewer than 3 rows hold no missing line between two kept ones: the
  // border copy above is then the whole luma, and the engine, which has no
  // field to make, is not run (the tiles still ask progress).
  const bool rebuilds = H >= 3;
  // The chroma planes, which need nothing of the luma, are the loop's last
  // iterations, on the workers the last row of tiles leaves idle; they ask
  // no progress. A cancel skips those not yet started: they are made after
  // the loop. An exception of a tile is rethrown after the loop; the chroma
  // is then not all made and the frame stays uncached.
  const int tiles = grid.count();
  const int chromaPlanes = this->planeCount >= 3 ? 2 : 0;
  const int c = p != 0 ? 0 : 1;
  bool chromaMade[2] = {false, false};
  const auto makeChroma = [&](int k) {
    rebuildChromaRows(in[2]->planes[1 + k], this->planes[1 + k], c);
    chromaMade[k] = true;
  };
  const int status = parallelForAsking(
      tiles + chromaPlanes, [&](int i) { return i < tiles ? askProgress<T>(progress, user) : 0; },
      [&](int t) {
        if (t >= tiles) {
          makeChroma(t - tiles);
          return;
        }
        const int x = grid.originX(t), y = grid.originY(t);
        if (!rebuilds || x >= W || y >= H) return;
        // The fields and the plane are sized for each other: no tile is refused.
        assuredDone(di5Frames<T>(luma, kDi5Frames, &this->planes[0], x, y, grid.tileW, grid.tileH, p, upperFirst,
                                 threshold, pr.fusion, pr.motionCandidates, balance));
      });

  for (int k = 0; k < chromaPlanes; ++k)
    if (!chromaMade[k]) makeChroma(k);
  return this->cancelledBy(status);
}

template class CFrameDIP<uint8_t>;
template class CFrameDIP<short>;
