// The city frames of tests/data as the end-to-end tests read them, and the
// comparison of the frames a host wrote with the expected ones.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <string>
#include <vector>

#include "png_io.h"
#include "support/test_images.h"

namespace e2e {

constexpr int kCityFirst = 30;
constexpr int kCityCount = 9;

inline std::string cityPath(int i) { return vptest::dataPath("city_0" + std::to_string(kCityFirst + i) + ".png"); }

inline vphost::Frame readFrame(const std::string& path) {
  vphost::Frame f;
  std::string error;
  EXPECT_TRUE(vphost::readPng(path, f, error)) << error;
  return f;
}

// The first `count` city frames.
inline std::vector<vphost::Frame> cityFrames(int count = kCityCount) {
  std::vector<vphost::Frame> frames;
  for (int i = 0; i < count; ++i) frames.push_back(readFrame(cityPath(i)));
  return frames;
}

// The w x h of `f` from (x, y), of f's depth.
inline vphost::Frame crop(const vphost::Frame& f, int x, int y, int w, int h) {
  vphost::Frame c;
  c.resize(w, h, f.bits);
  for (int r = 0; r < h; ++r) std::copy(f.rowPtr(y + r) + 4 * x, f.rowPtr(y + r) + 4 * (x + w), c.rowPtr(r));
  return c;
}

// An interlaced frame: the even rows of `first` (field one) with the odd
// rows of `second` (field two).
inline vphost::Frame woven(vphost::Frame first, const vphost::Frame& second) {
  for (int y = 1; y < first.height; y += 2)
    std::copy(second.rowPtr(y), second.rowPtr(y) + 4 * first.width, first.rowPtr(y));
  return first;
}

// The file name vphost gives output frame i (from 0) of the pattern out_%03d.png.
inline std::string outName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "out_%03d.png", i + 1);
  return name;
}

// How many samples differ; SIZE_MAX when the size or depth does.
inline size_t differing(const vphost::Frame& a, const vphost::Frame& b) {
  if (a.width != b.width || a.height != b.height || a.bits != b.bits) return SIZE_MAX;
  size_t n = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i) n += a.rgba[i] != b.rgba[i];
  return n;
}

// Same size, depth and every sample.
inline void expectSame(const vphost::Frame& a, const vphost::Frame& b, const std::string& what) {
  ASSERT_EQ(a.width, b.width) << what;
  ASSERT_EQ(a.height, b.height) << what;
  ASSERT_EQ(a.bits, b.bits) << what;
  size_t differ = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i) differ += a.rgba[i] != b.rgba[i];
  EXPECT_EQ(differ, 0u) << what;
}

}  // namespace e2e
