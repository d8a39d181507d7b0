// Lanczos-3 enlargement by 2, the plain reference the 2x engines are measured
// against.
#pragma once

#include <cstdint>

#include "image/core/image.h"

namespace vptest {

// dst (allocated here, 2w x 2h) samples src at (X / 2, Y / 2): even output
// positions repeat the source samples, odd ones lie half-way between two, so
// that it lines up with the half-pixel phases of the 2x engines. Separable
// 6-tap Lanczos-3 (sinc(t) sinc(t / 3), normalised), rows first, in double
// precision; samples past the edges are the edge samples; the result is
// rounded to nearest and clamped to 0..255.
void lanczos3Enlarge2x(const Image<uint8_t>& src, Image<uint8_t>& dst);

}  // namespace vptest
