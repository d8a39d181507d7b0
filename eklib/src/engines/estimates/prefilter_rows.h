// The detail step of the prefilter over the blurred interior, row by row:
// each pixel sharpened from itself and its blur, every intermediate
// saturation and rounding of the step-by-step definition kept. The rows are
// always inlined, so that prefilter_rows_avx2.cpp compiles the same loops
// for AVX2 (the same integers, so the same samples); prefilter.cpp runs
// those where vpp::cpu::avx2() says so.
#pragma once

#include <algorithm>
#include <cstdint>

#include "vpp/core.h"
#include "vpp/cpu.h"

namespace prefilter_rows {

// p / 32 rounded to nearest, ties to even (an arithmetic shift for negatives).
[[nodiscard]] VP_ROWS_INLINE int32_t div32(int32_t p) { return (p + 15 + ((p >> 5) & 1)) >> 5; }

VP_ROWS_INLINE void sharpenRow(const uint8_t* __restrict b, uint8_t* __restrict f, int n, int k) {
  for (int x = 0; x < n; ++x) {
    const int fv = f[x], bv = b[x];
    const int up = std::min(div32(std::max(fv - bv, 0) * k), 255);
    const int down = std::min(div32(std::max(bv - fv, 0) * k), 255);
    f[x] = static_cast<uint8_t>(std::max(std::min(bv + up, 255) - down, 0));
  }
}

VP_ROWS_INLINE void sharpenRow(const int16_t* __restrict b, int16_t* __restrict f, int n, int k) {
  auto sat = [](int32_t v) VP_ROWS_LAMBDA { return std::clamp(v, -32768, 32767); };
  for (int x = 0; x < n; ++x) {
    const int32_t d = sat(div32(sat(int32_t(f[x]) - b[x]) * k));
    f[x] = static_cast<int16_t>(sat(int32_t(b[x]) + d));
  }
}

// Rows [y0, y1) of the region: frame sharpened from blur, n samples a row
// from the region's first column.
template <class T>
VP_ROWS_INLINE void sharpenRows(const T* blur, int blurStep, T* frame, int frameStep, int n, int rows, int k) {
  for (int y = 0; y < rows; ++y) sharpenRow(vpp::row(blur, blurStep, y), vpp::row(frame, frameStep, y), n, k);
}

namespace avx2 {
template <class T>
VP_AVX2 void sharpenRows(const T* blur, int blurStep, T* frame, int frameStep, int n, int rows, int k);
}  // namespace avx2

}  // namespace prefilter_rows
