// Single-frame 2x enlargement of a planar three-plane image as four refined
// half-pixel phase images.
//
// Each phase starts from its spatial estimate (the phase kernels) and, when its
// sigma asks for it, is refined by two passes of edge-directed pair
// interpolation (the second with sigma x 0.75); the half-pixel phases are
// clamped to the range of their refined full-pixel neighbours after the first
// pass, and again after the second when `clampAgain` is set. Phase (0,0) is
// refined first and never clamped. Only the source frame is consulted.
#pragma once

#include <cstdint>

#include "image/core/image.h"

// source: W x H; phase00, phase10, phase01, phase11: images of the source's
// size for the phases (0,0), (1,0), (0,1), (1,1). sigma[p]: strength of phase
// p's refinement in sample units (the cost at which a pair's weight falls to
// exp(-1)); a phase whose sigma is not above 0.1 keeps its spatial estimate.
// weight[p]: weight of the current estimate against the pairs (0..1). The
// outer 6 pixels of every phase keep the spatial estimate (the outer 3 are not
// written at all). `spare` is not used. Returns 1; throws MemoryException
// when the work images cannot be allocated.
template <class T>
[[nodiscard]] int srFuse4(const PlanarImage<T>& source, PlanarImage<T>& phase00, PlanarImage<T>& phase10,
                          PlanarImage<T>& phase01, PlanarImage<T>& phase11, const float sigma[4], const float weight[4],
                          int clampAgain, int spare);
inline constexpr auto srFuse4_8u = &srFuse4<uint8_t>;
inline constexpr auto srFuse4_16s = &srFuse4<int16_t>;
