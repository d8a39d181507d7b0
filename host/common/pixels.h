// Four-channel pixels as the host meets them, described once: the RGBA frames
// of files, the ARGB worlds of effects and the ARGB or RGBA bitmaps of
// filters differ only in sample type, full-scale value, channel order and
// row pitch. One conversion serves every pair of them, so that a frame goes
// from a file to a plug-in and back with one pass per hop and no copy of its
// own in between.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "frame.h"

namespace vphost {

enum class SampleType { kU8, kU16, kF32 };

inline size_t sampleBytes(SampleType t) { return t == SampleType::kU8 ? 1 : t == SampleType::kU16 ? 2 : 4; }

struct PixelView {
  uint8_t* data = nullptr;
  ptrdiff_t rowBytes = 0;
  int width = 0;
  int height = 0;
  SampleType type = SampleType::kU8;
  // The value of full scale for integer samples (255, 32767, 32768, 65535);
  // float samples run 0.0 .. 1.0. Integer samples above it count as it.
  uint32_t max = 255;
  // Where red, green, blue and alpha sit within a pixel.
  std::array<uint8_t, 4> at{0, 1, 2, 3};

  uint8_t* row(int y) const { return data + static_cast<ptrdiff_t>(y) * rowBytes; }
};

inline constexpr std::array<uint8_t, 4> kOrderRGBA{0, 1, 2, 3};
inline constexpr std::array<uint8_t, 4> kOrderARGB{1, 2, 3, 0};

// A file frame's samples (16-bit storage of 8- or 16-bit values).
PixelView viewOf(const Frame& frame);

// src into dst over the region both cover, each sample rescaled to dst's full
// scale (integers round to nearest, halves up; floats to integers round to
// nearest and saturate, anything not above 0 becoming 0) and moved to dst's
// channel order.
void convertPixels(const PixelView& src, const PixelView& dst);

// The same, the rows shared among the host's cores (row_strips.h): for whole
// frames on the render thread. Identical samples.
void convertPixelsInStrips(const PixelView& src, const PixelView& dst);

// Every sample of the view set to 0.
void clearPixels(const PixelView& v);

// Rows [first, end) of a view (0 <= first <= end <= height).
PixelView rowsOf(const PixelView& v, int first, int end);

// True when every pixel's alpha is at full scale.
[[nodiscard]] bool opaque(const PixelView& v);

}  // namespace vphost
