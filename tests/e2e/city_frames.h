// The city frames of tests/data as the end-to-end tests read them, and the
// comparison of the frames a host wrote with the expected ones.
#pragma once

#include <gtest/gtest.h>

#include <string>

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
