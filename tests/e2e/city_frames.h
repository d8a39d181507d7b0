// The city frames of tests/data as the end-to-end tests read them.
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

}  // namespace e2e
