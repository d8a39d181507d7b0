// A picture as files hold it: RGBA samples, 8 bits (0..255) or 16 bits
// (0..65535) a sample, rows without padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vphost {

struct Frame {
  int width = 0;
  int height = 0;
  int bits = 8;                  // 8 or 16
  std::vector<uint16_t> rgba;  // width * height * 4 samples

  void resize(int w, int h, int b) {
    width = w;
    height = h;
    bits = b;
    rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
  }
  uint16_t* rowPtr(int y) { return rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4; }
  const uint16_t* rowPtr(int y) const {
    return rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
  }
  uint32_t maxValue() const { return bits == 16 ? 65535u : 255u; }
};

// v on a scale of 0..from rescaled to 0..to, rounded to nearest (halves up).
constexpr uint32_t rescale(uint32_t v, uint32_t from, uint32_t to) {
  return static_cast<uint32_t>((static_cast<uint64_t>(v) * to + from / 2) / from);
}

}  // namespace vphost
