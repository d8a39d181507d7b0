// The enlarging filter's black-pixel diagnostic.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "enlarge/black_pixel.h"

namespace {

TEST(BlackPixel, AlphaZeroOrAllColourZero) {
  struct Case {
    std::array<unsigned char, 4> argb;
    bool black;
  };
  const Case cases[] = {
      {{0, 200, 100, 50}, true},   // transparent, whatever its colour
      {{255, 0, 0, 0}, true},      // opaque black
      {{0, 0, 0, 0}, true},
      {{255, 0, 0, 1}, false},     // one colour byte set
      {{255, 1, 0, 0}, false},
      {{255, 0, 1, 0}, false},
      {{1, 255, 255, 255}, false},
  };
  // A 5 x 3 frame with padded rows; the pixel under test at (3, 2), every
  // other pixel the opposite answer, so that a wrong address shows.
  const unsigned long rowBytes = 4 * 5 + 6;
  for (const Case& c : cases) {
    std::vector<unsigned char> frame(rowBytes * 3, c.black ? 255 : 0);
    for (int k = 0; k < 4; ++k) frame[2 * rowBytes + 4 * 3 + k] = c.argb[k];
    EXPECT_EQ(checkForBlackPixel8ARGB(frame.data(), 3, rowBytes, 2), c.black)
        << int(c.argb[0]) << " " << int(c.argb[1]) << " " << int(c.argb[2]) << " " << int(c.argb[3]);
    EXPECT_EQ(checkForBlackPixel8ARGB(frame.data(), 2, rowBytes, 2), !c.black);
    EXPECT_EQ(checkForBlackPixel8ARGB(frame.data(), 3, rowBytes, 1), !c.black);
  }
}

}  // namespace
