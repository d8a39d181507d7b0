// Sorted insertion into caller-owned slot arrays of three-plane candidates.
//
// The planar kernels keep, per pixel, the k cheapest candidates of one pass in
// k cost images (slot 0 the cheapest) and k three-plane value images, all of
// one size. keepBestP3 inserts one candidate (cost, value) over the size of
// `cost`: at every pixel it goes in front of the first slot whose cost is
// strictly greater, the later slots move down by one and the last one's entry
// drops out; a candidate whose cost equals a slot's goes after it, so among
// equal costs the earlier candidate stays ahead, and one not below the last
// slot's cost changes nothing. k <= 0 does nothing.
//
// Defined as, for s = k - 1 down to 0: mask = cost < slotCosts[s]; where the
// mask is set, slot s + 1 (when s < k - 1) takes slot s and slot s takes the
// candidate. The mask ends holding the comparison with slot 0. Nothing is
// validated: every image reaches over cost's size; k records of each array.
#pragma once

#include <cstdint>

#include "image/core/image.h"

template <class T>
void keepBestP3(const Image<T>& cost, Image<T> slotCosts[], const PlanarImage<T>& value, PlanarImage<T> slotValues[],
                int k, Image<uint8_t>& mask);
inline constexpr auto keepBestP3_8u = &keepBestP3<uint8_t>;
inline constexpr auto keepBestP3_16s = &keepBestP3<int16_t>;
