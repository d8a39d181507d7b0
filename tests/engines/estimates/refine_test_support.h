// The 8-bit and 16-bit members of the phase-image and refinement family behind
// one name per step, for tests that run over both sample types.
#pragma once

#include <cstdint>

#include "engines/candidates/candidate_test_support.h"
#include "engines/estimates/four_phase_refine.h"
#include "engines/estimates/pair_refine.h"
#include "engines/estimates/phase_images.h"

namespace refine {

// Maps a sample type to its Work record and its step functions, so typed tests write F::load or
// F::interpolate without the _8u or _16s suffix; only uint8_t and int16_t are specialised.
template <class T>
struct Family;

template <>
struct Family<uint8_t> {
  using Work = PairRefineWork_8u;
  // The largest sample value, used by tests as the upper bound of random fills.
  static constexpr int kMax = 255;
  // The 8-bit record is loaded by the free setByteWeights, the 16-bit one by its member
  // setGaussWeights; load hides that difference.
  static void load(Work& w, float cw, float sigma, int mode) { setByteWeights(w, cw, sigma, mode); }
  static int interpolate(Work& w, const PlanarImage<uint8_t>& s, PlanarImage<uint8_t>& e, int px, int py) {
    return pairInterpolatePhase_8u(w, s, e, px, py);
  }
  static void clamp(PlanarImage<uint8_t>& ph, int px, int py, int border, const PlanarImage<uint8_t>& ref) {
    // The same border is passed for both directions.
    clampPhaseToNeighbours_8u(ph, px, py, border, border, ref);
  }
  static void phase(const PlanarImage<uint8_t>& s, PlanarImage<uint8_t>& d, int px, int py) {
    // The success value 1 is checked here with a non-fatal EXPECT_EQ, so the calling test goes on
    // after a failure.
    EXPECT_EQ(makePhaseImage_8u(s, d, px, py), 1);
  }
  static void bilinear(const PlanarImage<uint8_t>& s, PlanarImage<uint8_t>& d, int px, int py) {
    EXPECT_EQ(makePhaseImageBilinear_8u(s, d, px, py), 1);
  }
  static int fuse4(const PlanarImage<uint8_t>& s, PlanarImage<uint8_t>* ph[4], const float* sigma,
                   const float* weight, int again) {
    // Unpacks the four pointers into references for the four phase outputs; the trailing argument
    // is always 0 here.
    return srFuse4_8u(s, *ph[0], *ph[1], *ph[2], *ph[3], sigma, weight, again, 0);
  }
};

template <>
struct Family<int16_t> {
  using Work = PairRefineWork_16s;
  static constexpr int kMax = 32767;
  static void load(Work& w, float cw, float sigma, int mode) { w.setGaussWeights(cw, sigma, mode); }
  static int interpolate(Work& w, const PlanarImage<int16_t>& s, PlanarImage<int16_t>& e, int px, int py) {
    return pairInterpolatePhase_16s(w, s, e, px, py);
  }
  static void clamp(PlanarImage<int16_t>& ph, int px, int py, int border, const PlanarImage<int16_t>& ref) {
    clampPhaseToNeighbours_16s(ph, px, py, border, border, ref);
  }
  static void phase(const PlanarImage<int16_t>& s, PlanarImage<int16_t>& d, int px, int py) {
    EXPECT_EQ(makePhaseImage_16s(s, d, px, py), 1);
  }
  static void bilinear(const PlanarImage<int16_t>& s, PlanarImage<int16_t>& d, int px, int py) {
    EXPECT_EQ(makePhaseImageBilinear_16s(s, d, px, py), 1);
  }
  static int fuse4(const PlanarImage<int16_t>& s, PlanarImage<int16_t>* ph[4], const float* sigma,
                   const float* weight, int again) {
    return srFuse4_16s(s, *ph[0], *ph[1], *ph[2], *ph[3], sigma, weight, again, 0);
  }
};

template <class T>
void copyInto(const PlanarImage<T>& a, PlanarImage<T>& b) {
  // b is reallocated to a's size first, so it need not be allocated beforehand; only the visible
  // samples of the three planes are copied.
  b.allocate(a.width, a.height);
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) cand::px(b, p, x, y) = cand::px(a, p, x, y);
}

template <class T>
bool same(const PlanarImage<T>& a, const PlanarImage<T>& b) {
  // A size mismatch is unequal at once; otherwise every visible sample of all three planes must
  // match, and row padding is never compared.
  if (a.width != b.width || a.height != b.height) return false;
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x)
        if (cand::px(a, p, x, y) != cand::px(b, p, x, y)) return false;
  return true;
}

}  // namespace refine
