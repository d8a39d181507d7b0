// Helpers shared by the tests: fixtures from tests/data, seeded images,
// comparisons.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "image/core/image.h"

namespace vptest {

// An 8-bit picture read from a PNG file, interleaved with `channels` samples a
// pixel (1 grey, 3 RGB, 4 RGBA as stored in the file order).
struct Picture {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<uint8_t> pixels;  // rows of width * channels bytes, no padding
  const uint8_t* rowPtr(int y) const { return pixels.data() + static_cast<size_t>(y) * width * channels; }
};

// Path of a file in tests/data.
std::string dataPath(const std::string& name);

// Reads a PNG as 8-bit grey (channels 1), RGB (3) or ARGB (4, alpha first).
// Fails the current test when the file cannot be read.
Picture loadPng(const std::string& path, int channels);

// Copies channel c of a picture into a 1-channel image (allocated here).
void pictureChannel(const Picture& pic, int c, Image<uint8_t>& out);

// Fills an image with seeded uniform values in [lo, hi].
template <class T, int n>
void fillRandom(Image<T, n>& img, uint32_t seed, double lo, double hi) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(lo, hi);
  for (int y = 0; y < img.height; ++y) {
    T* r = img.rowPtr(y);
    for (int x = 0; x < img.width * n; ++x) {
      if constexpr (std::is_integral_v<T>)
        r[x] = static_cast<T>(std::lround(dist(rng)));
      else
        r[x] = static_cast<T>(dist(rng));
    }
  }
}

// Every sample of an image, row by row, padding excluded.
template <class T, int n>
std::vector<T> samples(const Image<T, n>& img) {
  std::vector<T> v;
  v.reserve(static_cast<size_t>(img.width) * img.height * n);
  for (int y = 0; y < img.height; ++y) v.insert(v.end(), img.rowPtr(y), img.rowPtr(y) + img.width * n);
  return v;
}

// Peak signal-to-noise ratio of two equally sized 8-bit planes, in dB.
double psnr8u(const Image<uint8_t>& a, const Image<uint8_t>& b);

}  // namespace vptest
