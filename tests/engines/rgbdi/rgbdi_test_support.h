// Packed RGB frames and planar fields for the deinterlace tests of packed
// RGB video.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "engines/candidates/candidate_test_support.h"
#include "image/core/image.h"
#include "vpp/colour.h"

namespace rgbdi {

using Planar = PlanarImage<uint8_t>;

// A packed RGB frame: rows of 3 x width bytes.
struct Rgb {
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;
  Rgb(int w, int h) : width(w), height(h), bytes(size_t(3) * w * h) {}
  uint8_t* row(int y) { return bytes.data() + size_t(3) * width * y; }
  const uint8_t* row(int y) const { return bytes.data() + size_t(3) * width * y; }
  uint8_t& at(int x, int y, int c) { return row(y)[3 * x + c]; }
  uint8_t at(int x, int y, int c) const { return row(y)[3 * x + c]; }
};

inline Rgb noiseRgb(int w, int h, uint32_t seed) {
  Rgb f(w, h);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(0, 255);
  for (uint8_t& b : f.bytes) b = uint8_t(d(rng));
  return f;
}

// Y, Cb, Cr of one RGB pixel by the scalar definition.
struct Ycc {
  uint8_t v[3];
};
inline Ycc ycc(const Rgb& f, int x, int y) {
  Ycc o;
  vpp::rgbToYCbCrPixel_8u(f.at(x, y, 0), f.at(x, y, 1), f.at(x, y, 2), o.v[0], o.v[1], o.v[2]);
  return o;
}
// An RGB pixel through YCbCr and back.
struct Px {
  uint8_t v[3];
  bool operator==(const Px& o) const { return v[0] == o.v[0] && v[1] == o.v[1] && v[2] == o.v[2]; }
};
inline Px toRgb(const uint8_t y, uint8_t cb, uint8_t cr) {
  Px p;
  vpp::yCbCrToRgbPixel_8u(y, cb, cr, p.v[0], p.v[1], p.v[2]);
  return p;
}
inline Px roundTrip(const Rgb& f, int x, int y) {
  const Ycc c = ycc(f, x, y);
  return toRgb(c.v[0], c.v[1], c.v[2]);
}
inline Px pixel(const Rgb& f, int x, int y) { return {{f.at(x, y, 0), f.at(x, y, 1), f.at(x, y, 2)}}; }

}  // namespace rgbdi
