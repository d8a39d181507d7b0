#include "engines/estimates/prefilter_planar.h"

#include <algorithm>

#include "image/core/image_ops.h"
#include "image/smoothing/wzgauss11.h"
#include "vpp/arith.h"

namespace {

// One row of a detail layer: f takes its difference from the blur g.
void detailRow(uint8_t* __restrict f, const uint8_t* __restrict g, int n) {
  for (int x = 0; x < n; ++x) {
    const int half = vpp::subRef<int16_t>(int16_t(f[x]), int16_t(g[x]), 1);
    f[x] = static_cast<uint8_t>(std::clamp(half + 127, 0, 255));
  }
}
void detailRow(int16_t* f, const int16_t* g, int n) { vpp::subRow<int16_t>(f, g, f, n, 0); }

template <class T>
void blurPlanes(PlanarImage<T>& work, float sigma, Image<T>& scratch) {
  const float s[3] = {sigma, sigma, sigma};
  if constexpr (std::is_same_v<T, uint8_t>) {
    // Answers 1 for every sigma; one at or below 0.4 copies work onto itself.
    assuredDone(gauss9_8uP3_tmp(work, s, s, scratch));
  } else {
    // A sigma at or below 0.4 filters nothing and answers 0 with work
    // untouched: the frame is then its own blur, as in 8 bits, and its
    // detail is 0 throughout.
    sameEitherWay(gauss9_16sP3_tmp(work, s, s, scratch));
  }
}

}  // namespace

template <class T>
int prefilterPlanar(PlanarImage<T> frames[], int n, PlanarImage<T>& work, float sigma) {
  if (n < 0) return 1;
  Image<T> scratch(work.width, work.height);
  for (int k = 0; k <= 2 * n; ++k) {
    const int i = k < n ? k : (k < 2 * n ? k + 1 : n);  // the centre last
    PlanarImage<T>& f = frames[i];
    // Only a frame without samples is refused, and it has no rows to filter.
    sameEitherWay(copyPlanar<T>(&f, &work));
    blurPlanes(work, sigma, scratch);
    for (int p = 0; p < 3; ++p)
      for (int y = 0; y < f.height; ++y) detailRow(f.rowPtr(p, y), work.rowPtr(p, y), f.width);
  }
  return 1;
}

template int prefilterPlanar<uint8_t>(PlanarImage<uint8_t>[], int, PlanarImage<uint8_t>&, float);
template int prefilterPlanar<int16_t>(PlanarImage<int16_t>[], int, PlanarImage<int16_t>&, float);
