// The window-radius rule of the range-weighted and smoothing filters.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "filters/susan/kxsnfilter.h"

namespace {

TEST(RadiusFromSigma, OneSigmaAsTabled) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float sigma;
    int radius;
  };
  // Boundaries sit where 1.5σ crosses an integer: 0.66 gives 0.99 and radius 1, while 0.67 gives
  // 1.005 and radius 2. Large and infinite sigmas clamp to 6; zero, negative, minus infinity and
  // NaN give 1.
  const Case cases[] = {
      {0.5f, 1},  {0.66f, 1}, {0.67f, 2}, {1.0f, 2},  {2.0f, 4},  {2.5f, 4},  {3.0f, 5},   {3.33f, 5},
      {3.34f, 6}, {4.0f, 6},  {100, 6},   {inf, 6},   {0.0f, 1},  {-2.0f, 1}, {-inf, 1},   {nan, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(radiusFromSigma(&c.sigma, 1), c.radius) << c.sigma;
}

TEST(RadiusFromSigma, ListsTakeTheLargestAndEmptyListsZero) {
  const float s[3] = {0.5f, 2.5f, 1.0f};
  // Only the first count entries are read, so a count of 2 sees 0.5 and 2.5. A zero or negative
  // count, and a null list, give 0.
  EXPECT_EQ(radiusFromSigma(s, 3), 4);
  EXPECT_EQ(radiusFromSigma(s, 2), 4);
  EXPECT_EQ(radiusFromSigma(s, 1), 1);
  EXPECT_EQ(radiusFromSigma(s, 0), 0);
  EXPECT_EQ(radiusFromSigma(s, -1), 0);
  EXPECT_EQ(radiusFromSigma(nullptr, 0), 0);
}

}  // namespace
