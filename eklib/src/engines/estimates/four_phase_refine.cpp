#include "engines/estimates/four_phase_refine.h"

#include <algorithm>

#include "engines/estimates/pair_refine.h"
#include "engines/estimates/phase_images.h"

namespace {

// The refinement window leaves this many pixels on every side for the pairs.
constexpr int kMargin = 6;

template <class T>
[[nodiscard]] int fuse4(const PlanarImage<T>& src, PlanarImage<T>* const phases[4], const float sigma[4],
                        const float weight[4], int clampAgain) {
  if (makePhaseImage(src, *phases[0], 0, 0) == 0) return 0;
  // An image of 12 pixels or less across gives an empty window: nothing to
  // refine, the phases keep their spatial estimates.
  PairRefineWork<T> work(std::max(src.width - 2 * kMargin, 0), std::max(src.height - 2 * kMargin, 0), kMargin, kMargin);
  for (int p = 0; p < 4; ++p) {
    const int px = p & 1, py = p >> 1;
    PlanarImage<T>& P = *phases[p];
    if (p != 0 && makePhaseImage(src, P, px, py) == 0) return 0;
    const float s = sigma[p];
    if (!(s > 0.1f)) continue;
    const int medianMode = p == 0 ? 0 : 3;
    setPassWeights(work, weight[p], s, medianMode);
    if (pairInterpolatePhase(work, src, P, px, py) == 0) return 0;
    // Phase (0,0) is refined first, so the clamps see its refined samples.
    if (p != 0) clampPhaseToNeighbours(P, px, py, kMargin, kMargin, *phases[0]);
    setPassWeights(work, weight[p], 0.75f * s, medianMode);
    if (pairInterpolatePhase(work, src, P, px, py) == 0) return 0;
    if (p != 0 && clampAgain != 0) clampPhaseToNeighbours(P, px, py, kMargin, kMargin, *phases[0]);
  }
  return 1;
}

}  // namespace

template <class T>
int srFuse4(const PlanarImage<T>& source, PlanarImage<T>& phase00, PlanarImage<T>& phase10, PlanarImage<T>& phase01,
            PlanarImage<T>& phase11, const float sigma[4], const float weight[4], int clampAgain, int /*spare*/) {
  PlanarImage<T>* const phases[4] = {&phase00, &phase10, &phase01, &phase11};
  return fuse4<T>(source, phases, sigma, weight, clampAgain);
}
template int srFuse4<uint8_t>(const PlanarImage<uint8_t>&, PlanarImage<uint8_t>&, PlanarImage<uint8_t>&,
                              PlanarImage<uint8_t>&, PlanarImage<uint8_t>&, const float[4], const float[4], int, int);
template int srFuse4<int16_t>(const PlanarImage<int16_t>&, PlanarImage<int16_t>&, PlanarImage<int16_t>&,
                              PlanarImage<int16_t>&, PlanarImage<int16_t>&, const float[4], const float[4], int, int);
