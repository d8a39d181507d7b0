#include "engines/estimates/four_phase_refine.h"

#include <algorithm>

#include "engines/estimates/pair_refine.h"
#include "engines/estimates/phase_images.h"

namespace {

// The refinement window leaves this many pixels on every side for the pairs.
constexpr int kMargin = 6;

// One pass's weights: the byte table or the curve of sigma s.
void loadPass(PairRefineWork_8u& w, float weight, float s, int medianMode) {
  setByteWeights(w, weight, s, medianMode);
}
void loadPass(PairRefineWork_16s& w, float weight, float s, int medianMode) {
  w.setGaussWeights(weight, s, medianMode);
}

int makePhase(const PlanarImage<uint8_t>& s, PlanarImage<uint8_t>& d, int px, int py) {
  return makePhaseImage_8u(s, d, px, py);
}
int makePhase(const PlanarImage<int16_t>& s, PlanarImage<int16_t>& d, int px, int py) {
  return makePhaseImage_16s(s, d, px, py);
}
int refine(PairRefineWork_8u& w, const PlanarImage<uint8_t>& s, PlanarImage<uint8_t>& d, int px, int py) {
  return pairInterpolatePhase_8u(w, s, d, px, py);
}
int refine(PairRefineWork_16s& w, const PlanarImage<int16_t>& s, PlanarImage<int16_t>& d, int px, int py) {
  return pairInterpolatePhase_16s(w, s, d, px, py);
}
void clampToNeighbours(PlanarImage<uint8_t>& ph, int px, int py, const PlanarImage<uint8_t>& ref) {
  clampPhaseToNeighbours_8u(ph, px, py, kMargin, kMargin, ref);
}
void clampToNeighbours(PlanarImage<int16_t>& ph, int px, int py, const PlanarImage<int16_t>& ref) {
  clampPhaseToNeighbours_16s(ph, px, py, kMargin, kMargin, ref);
}

template <class Work, class T>
int fuse4(const PlanarImage<T>& src, PlanarImage<T>* const phases[4], const float sigma[4], const float weight[4],
          int clampAgain) {
  makePhase(src, *phases[0], 0, 0);
  // An image of 12 pixels or less across gives an empty window: nothing to
  // refine, the phases keep their spatial estimates.
  Work work(std::max(src.width - 2 * kMargin, 0), std::max(src.height - 2 * kMargin, 0), kMargin, kMargin);
  for (int p = 0; p < 4; ++p) {
    const int px = p & 1, py = p >> 1;
    PlanarImage<T>& P = *phases[p];
    if (p != 0) makePhase(src, P, px, py);
    const float s = sigma[p];
    if (!(s > 0.1f)) continue;
    const int medianMode = p == 0 ? 0 : 3;
    loadPass(work, weight[p], s, medianMode);
    refine(work, src, P, px, py);
    // Phase (0,0) is refined first, so the clamps see its refined samples.
    if (p != 0) clampToNeighbours(P, px, py, *phases[0]);
    loadPass(work, weight[p], 0.75f * s, medianMode);
    refine(work, src, P, px, py);
    if (p != 0 && clampAgain != 0) clampToNeighbours(P, px, py, *phases[0]);
  }
  return 1;
}

}  // namespace

int srFuse4_8u(const PlanarImage<uint8_t>& source, PlanarImage<uint8_t>& phase00, PlanarImage<uint8_t>& phase10,
               PlanarImage<uint8_t>& phase01, PlanarImage<uint8_t>& phase11, const float sigma[4],
               const float weight[4], int clampAgain, int /*spare*/) {
  PlanarImage<uint8_t>* const phases[4] = {&phase00, &phase10, &phase01, &phase11};
  return fuse4<PairRefineWork_8u>(source, phases, sigma, weight, clampAgain);
}

int srFuse4_16s(const PlanarImage<int16_t>& source, PlanarImage<int16_t>& phase00, PlanarImage<int16_t>& phase10,
                PlanarImage<int16_t>& phase01, PlanarImage<int16_t>& phase11, const float sigma[4],
                const float weight[4], int clampAgain, int /*spare*/) {
  PlanarImage<int16_t>* const phases[4] = {&phase00, &phase10, &phase01, &phase11};
  return fuse4<PairRefineWork_16s>(source, phases, sigma, weight, clampAgain);
}
