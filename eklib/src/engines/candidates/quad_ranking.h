// How the planar k-best kernels rank a pair candidate: the median-filtered
// planar pair cost smoothed by a 5x5 box (quadCostSpatial_8u /
// quadCostTemporal_8u, or their one-pass rows with the same results), or by a
// 9-tap Gaussian of a width per candidate kind (the B maps; none at or below
// 0.8). Either way the weighting cost is the median-filtered cost the map
// leaves in its first scratch. A kernel is written once over the ranking and
// instantiated with each.
#pragma once

#include <cstdint>

#include "engines/candidates/cost_maps.h"
#include "engines/candidates/quad_cost_rows.h"
#include "image/core/image.h"

// The 5x5 box ranking; `rows` takes the one-pass row form, otherwise the
// whole-image maps (the definition the rows are tested against).
struct QuadBoxRanking {
  bool rows = true;
  CostRowsScratch<uint8_t> ring;

  void spatial(const PlanarImage<uint8_t>& r, const PlanarImage<uint8_t>& s, uint8_t wC, uint8_t wS, int rx, int ry,
               int ax, int ay, int bx, int by, Image<uint8_t>& cost, PlanarImage<uint8_t>& value,
               Image<uint8_t>& weightCost, Image<uint8_t>& scratch) {
    if (rows)
      quadCandidateRows_8u(r, s, s, wC, wS, rx, ry, ax, ay, bx, by, cost, value, weightCost, ring);
    else
      static_cast<void>(quadCostSpatial_8u(r, s, wC, wS, rx, ry, ax, ay, bx, by, cost, value, weightCost, scratch));
  }
  void temporal(const PlanarImage<uint8_t>& r, const PlanarImage<uint8_t>& a, const PlanarImage<uint8_t>& b,
                uint8_t wC, uint8_t wT, int rx, int ry, int ax, int ay, int bx, int by, Image<uint8_t>& cost,
                PlanarImage<uint8_t>& value, Image<uint8_t>& weightCost, Image<uint8_t>& scratch) {
    if (rows)
      quadCandidateRows_8u(r, a, b, wC, wT, rx, ry, ax, ay, bx, by, cost, value, weightCost, ring);
    else
      static_cast<void>(
          quadCostTemporal_8u(r, a, b, wC, wT, rx, ry, ax, ay, bx, by, cost, value, weightCost, scratch));
  }
};

// The Gaussian ranking, one width for spatial and one for temporal candidates.
struct QuadGaussRanking {
  float spatialSigma;
  float temporalSigma;

  void spatial(const PlanarImage<uint8_t>& r, const PlanarImage<uint8_t>& s, uint8_t wC, uint8_t wS, int rx, int ry,
               int ax, int ay, int bx, int by, Image<uint8_t>& cost, PlanarImage<uint8_t>& value,
               Image<uint8_t>& weightCost, Image<uint8_t>& scratch) const {
    static_cast<void>(quadCostSpatialB_8u(r, s, spatialSigma, wC, wS, rx, ry, ax, ay, bx, by, cost, value,
                                          weightCost, scratch));
  }
  void temporal(const PlanarImage<uint8_t>& r, const PlanarImage<uint8_t>& a, const PlanarImage<uint8_t>& b,
                uint8_t wC, uint8_t wT, int rx, int ry, int ax, int ay, int bx, int by, Image<uint8_t>& cost,
                PlanarImage<uint8_t>& value, Image<uint8_t>& weightCost, Image<uint8_t>& scratch) const {
    static_cast<void>(quadCostTemporalB_8u(r, a, b, temporalSigma, wC, wT, rx, ry, ax, ay, bx, by, cost, value,
                                           weightCost, scratch));
  }
};
