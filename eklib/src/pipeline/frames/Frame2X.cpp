// The 2x frame of a video object.
#include "pipeline/frames/Frame2X.h"

#include <optional>
#include <vector>

#include "engines/sr2x/sr2x_frames.h"
#include "image/core/image_ops.h"
#include "image/edge/enh_edge.h"
#include "image/frames/polyphase.h"
#include "pipeline/frames/tile_progress.h"
#include "vpp/arith.h"
#include "vpp/copy.h"

namespace {

constexpr int kInputs = 7;
constexpr int kMiddle = 3;

// The sample largest in T (the start of every sorted list).
template <class T>
constexpr T kTop = sizeof(T) == 1 ? T(255) : T(32767);

template <class T>
void replicateLastRowAndColumn(Image<T>& img) {
  if (img.empty()) return;
  replicateBorderPlane(img.data, img.step, img.width, img.height, 0, 1, 0, 1);
}

// Column x (all rows) or row y (all columns) of src copied into dst.
template <class T>
void copyColumn(const Image<T>& src, Image<T>& dst, int x) {
  (void)vpp::copy<T, 1>(src.rowPtr(0) + x, src.step, dst.rowPtr(0) + x, dst.step, {1, src.height});
}
template <class T>
void copyRow(const Image<T>& src, Image<T>& dst, int y) {
  (void)vpp::copy<T, 1>(src.rowPtr(y), src.step, dst.rowPtr(y), dst.step, {src.width, 1});
}

// (a + b) / 2, ties to even, over w x h from the given origins.
template <class T>
void meanOf(const T* a, int aStep, const T* b, int bStep, T* d, int dStep, int w, int h) {
  if (w < 1 || h < 1) return;
  (void)vpp::add<T>(a, aStep, b, bStep, d, dStep, {w, h}, 1);
}

}  // namespace

Sr2xParams frame2XSettings(const Rez2XParams& p, bool sixteenBit, bool spatialOnly) {
  Sr2xParams s;
  s.threshold[0] = p.lumaThreshold;
  s.threshold[1] = s.threshold[2] = s.threshold[3] = p.threshold;
  s.sharpness = p.sharpKernel;
  for (float& w : s.estimateWeight) w = 1.0f / 255.0f;
  s.counts[0] = s.counts[1] = p.nrLevel;
  for (float& b : s.balance) b = spatialOnly ? 0.0f : p.temporal;
  s.showWeights = 0;
  return sixteenBit ? s.for16Bit() : s;
}

template <class T>
CFrame2XP<T>::CFrame2XP(int w, int h, int32_t tol, FrameList* in, DependTimes* dep, const Rez2XParams* p,
                        ProgressCallback cb, void* userData)
    : CFrameP<T>(w, h, tol, in, dep), params(p), progress(cb), user(userData) {}

template <class T>
int CFrame2XP<T>::computeFrame() {
  FrameList* in = this->inputs;
  if (this->deps == nullptr || this->deps->count != kInputs || in == nullptr || in->count < kInputs ||
      params == nullptr)
    return ERR_BAD_2X_DEPENDS;
  for (int i = 0; i < kInputs; ++i)
    if (in->get(i) == nullptr) return ERR_BAD_2X_DEPENDS;
  const Rez2XParams p = *params;
  const bool spatialOnly = in->allTimesValid(kInputs) == 0;
  if (spatialOnly && in->get(kMiddle)->time < 0) {
    this->time = TIME_NONE;
    return 0;
  }
  // An input without a frame holds stale or never-written planes: the middle
  // input stands in for it (the luma ignores it anyway, being spatial-only).
  const auto* middle = static_cast<const CFrameP<T>*>(in->get(kMiddle));
  const CFrameP<T>* src[kInputs];
  const Image<T>* luma[kInputs];
  for (int i = 0; i < kInputs; ++i) {
    src[i] = in->get(i)->time < 0 ? middle : static_cast<const CFrameP<T>*>(in->get(i));
    luma[i] = &src[i]->planes[0];
  }
  computedWith = p;
  const bool makesChroma = chroma && middle->planeCount >= 3 && this->planeCount >= 3;
  const bool chromaModeOk = p.chromaTemporal >= 0 && p.chromaTemporal <= 2;
  int chromaRc[2] = {0, 0};
  const ChromaWork chromaWork{src, makesChroma && chromaModeOk ? 2 : 0, p.chromaTemporal, chromaRc};
  if (const int rc = enlargeLuma(luma, frame2XSettings(p, sizeof(T) == 2, spatialOnly), chromaWork); rc != 0)
    return this->cancelledBy(rc);

  Image<T>& y = this->planes[0];
  replicateLastRowAndColumn(y);
  if (sharpens(p.sharpEdge)) sharpenEnlargedLuma(y, p.sharpEdge, sharpening);

  if (!makesChroma) return 0;
  if (!chromaModeOk) return ERR_BAD_CHROMA_MODE;
  return chromaRc[0] != 0 ? chromaRc[0] : chromaRc[1];
}

template <class T>
int CFrame2XP<T>::enlargeLuma(const Image<T>* luma[], const Sr2xParams& settings, const ChromaWork& chromaWork) {
  const int W = luma[0]->width, H = luma[0]->height;
  const Frame2XGrid grid(W, H);
  const int tiles = grid.count();
  Image<T>* dst = &this->planes[0];
  // The chroma planes, which need nothing of the luma, are the loop's last
  // iterations: they run on the workers the last row of tiles leaves idle.
  // They ask no progress, but a cancel of a tile before them skips them.
  // The four phases of a tile are its parts: the workers the last tiles
  // leave idle refine phases of the tiles still running.
  std::vector<std::optional<Sr2xTile<T>>> jobs(static_cast<size_t>(tiles));
  return parallelForAskingParts(
      tiles + chromaWork.planes, [&](int i) { return i < tiles ? askProgress<T>(progress, user) : 0; },
      [&](int i) {
        if (i >= tiles) {
          chromaWork.rc[i - tiles] = makeChroma(chromaWork.src, 1 + i - tiles, chromaWork.mode);
          return 0;
        }
        const int x = grid.originX(i), y = grid.originY(i);
        if (x >= W || y >= H) return 0;
        return jobs[static_cast<size_t>(i)].emplace(luma, kInputs, x, y, grid.tileW, grid.tileH, dst, settings).phases();
      },
      [&](int i, int p) { jobs[static_cast<size_t>(i)]->phase(p); },
      [&](int i) {
        if (i >= tiles || !jobs[static_cast<size_t>(i)]) return;
        std::optional<Sr2xTile<T>>& job = jobs[static_cast<size_t>(i)];
        // Inputs and destination are sized for each other by construction:
        // the driver refuses nothing here.
        assuredDone(job->finish());
        job.reset();
      },
      threads);
}

// Plane k from the inputs' plane k: the phase images of W x H, then merged.
// The two last-row/column overwrites of P10 keep what the enlarged chroma
// always looked like; they need a second column and row to exist.
template <class T>
int CFrame2XP<T>::makeChroma(const CFrameP<T>* const src[], int k, int mode) {
  const auto input = [&](int i) -> const Image<T>& { return src[i]->planes[k]; };
  const Image<T>& centre = input(kMiddle);
  Image<T>& plane = this->planes[k];
  const int W = centre.width, H = centre.height;
  if (W < 1 || H < 1 || plane.empty()) return 0;
  // Every input plane holds W x H samples and every work image was
  // allocated here, so the copies, fills, insertions and the merge into the
  // plane (twice the inputs' size) cannot refuse.
  Image<T> p00(W, H), p10(W, H), p01(W, H), p11(W, H);

  if (mode == 0) {
    assuredOk(copyImage<T>(&centre, &p00));
  } else {
    const int n = mode == 1 ? 3 : 5, first = kMiddle - n / 2;
    Image<T> lists[5];
    Image<uint8_t> mask(W, H);
    for (int j = 0; j < n; ++j) {
      lists[j].allocate(W, H);
      assuredOk(setImage<T>(kTop<T>, &lists[j]));
    }
    for (int j = 0; j < n; ++j) assuredOk(insertSorted<T>(&input(first + j), lists, n, &mask));
    assuredOk(copyImage<T>(&lists[n / 2], &p00));
  }

  // The last column of P10 and the last row of P01 have no right or lower
  // neighbour; they start as P00's so nothing undefined reaches P11.
  copyColumn(p00, p10, W - 1);
  copyRow(p00, p01, H - 1);
  meanOf(p00.rowPtr(0), p00.step, p00.rowPtr(0) + 1, p00.step, p10.rowPtr(0), p10.step, W - 1, H);
  if (W >= 2) copyColumn(p00, p10, W - 2);
  meanOf(p00.rowPtr(0), p00.step, p00.rowPtr(1), p00.step, p01.rowPtr(0), p01.step, W, H - 1);
  if (H >= 2) copyRow(p00, p10, H - 2);
  meanOf(p01.rowPtr(0), p01.step, p10.rowPtr(0), p10.step, p11.rowPtr(0), p11.step, W, H);
  assuredDone(mergePhases<T>(&p00, &p10, &p01, &p11, &plane));
  replicateLastRowAndColumn(plane);
  return 0;
}

template class CFrame2XP<uint8_t>;
template class CFrame2XP<short>;
