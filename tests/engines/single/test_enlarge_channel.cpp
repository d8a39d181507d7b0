// One channel of an interleaved image doubled: the factor pairs, the
// edge-replicated last line and column, the untouched other channels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engines/single/enlarge_channel.h"

namespace {

int mean(int a, int b) { return int(std::nearbyint((a + b) / 2.0)); }

// An interleaved buffer of w x h pixels of `stride` bytes, rows `step` apart.
struct Interleaved {
  int w, h, stride, step;
  std::vector<uint8_t> bytes;
  Interleaved(int w_, int h_, int stride_, int pad, uint8_t fillByte)
      : w(w_), h(h_), stride(stride_), step(w_ * stride_ + pad), bytes(size_t(step) * h_, fillByte) {}
  uint8_t& at(int x, int y, int c = 0) { return bytes[size_t(y) * step + size_t(x) * stride + c]; }
};

// The channel's sample with the edge repeated beyond the picture.
int edge(Interleaved& s, int c, int x, int y) { return s.at(std::min(x, s.w - 1), std::min(y, s.h - 1), c); }

TEST(EnlargeChannel, BothFactorPairsEqualTheMeansWithTheEdgeRepeated) {
  std::mt19937 rng(2);
  std::uniform_int_distribution<int> d(0, 255);
  for (const int stride : {1, 3, 4})
    for (const int fx : {1, 2}) {
      const int c = stride - 1;  // the last byte of each pixel
      Interleaved src(7, 5, stride, 3, 0);
      for (auto& b : src.bytes) b = uint8_t(d(rng));
      Interleaved dst(fx * 7, 10, stride, 5, 0xC3);
      ASSERT_EQ(enlargeChannel_8u(&src.at(0, 0, c), stride, src.step, 7, 5, &dst.at(0, 0, c), dst.step, fx, 2), 1);
      for (int y = 0; y < 10; ++y)
        for (int x = 0; x < fx * 7; ++x) {
          const int i = y / 2, j = fx == 2 ? x / 2 : x;
          const bool down = y % 2 == 1, right = fx == 2 && x % 2 == 1;
          auto s = [&](int xx, int yy) { return edge(src, c, xx, yy); };
          int want = s(j, i);
          if (!down && right) want = mean(s(j, i), s(j + 1, i));
          if (down && !right) want = mean(s(j, i), s(j, i + 1));
          if (down && right) want = mean(mean(s(j, i), s(j + 1, i)), mean(s(j, i + 1), s(j + 1, i + 1)));
          ASSERT_EQ(dst.at(x, y, c), want) << "stride " << stride << " factor " << fx << " at " << x << "," << y;
          for (int k = 0; k < stride; ++k) {
            if (k == c) continue;
            ASSERT_EQ(dst.at(x, y, k), 0xC3);
          }
        }
      // Nothing beyond the rows' pixels.
      for (int y = 0; y < 10; ++y)
        for (int k = fx * 7 * stride; k < dst.step; ++k) ASSERT_EQ(dst.bytes[size_t(y) * dst.step + k], 0xC3);
    }
}

// (1, 2) on a 4 x 3 channel: lines 0, 2, 4 are the source lines, 1 and 3
// their means, and the last line repeats the bottom line.
TEST(EnlargeChannel, LineDoublingOfAFourByThreeChannel) {
  Interleaved src(4, 3, 1, 0, 0), dst(4, 6, 1, 0, 0);
  const int rows[3][4] = {{10, 20, 30, 40}, {11, 21, 31, 41}, {200, 0, 7, 8}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) src.at(x, y) = uint8_t(rows[y][x]);
  ASSERT_EQ(enlargeChannel_8u(src.bytes.data(), 1, 4, 4, 3, dst.bytes.data(), 4, 1, 2), 1);
  const int want[6][4] = {{10, 20, 30, 40}, {10, 20, 30, 40}, {11, 21, 31, 41},
                          {106, 10, 19, 24}, {200, 0, 7, 8},  {200, 0, 7, 8}};
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.at(x, y), want[y][x]) << x << "," << y;
}

TEST(EnlargeChannel, RejectedCallsLeaveTheDestination) {
  Interleaved src(6, 4, 4, 0, 9), dst(12, 8, 4, 0, 0x5A);
  auto call = [&](int stride, int srcStep, int w, int h, int dstStep, int fx, int fy) {
    return enlargeChannel_8u(src.bytes.data(), stride, srcStep, w, h, dst.bytes.data(), dstStep, fx, fy);
  };
  struct Case { int stride, srcStep, w, h, dstStep, fx, fy; };
  for (const Case c : {Case{4, 24, 6, 4, 48, 3, 2}, Case{4, 24, 6, 4, 48, 1, 1}, Case{4, 24, 6, 4, 48, 2, 1},
                       Case{4, 24, 6, 4, 48, 2, 0}, Case{0, 24, 6, 4, 48, 2, 2}, Case{4, 24, 0, 4, 48, 2, 2},
                       Case{4, 24, 6, -1, 48, 2, 2}, Case{4, 20, 6, 4, 48, 2, 2}, Case{4, 24, 6, 4, 44, 2, 2},
                       Case{4, -24, 6, 4, 48, 1, 2}})
    EXPECT_EQ(call(c.stride, c.srcStep, c.w, c.h, c.dstStep, c.fx, c.fy), 0)
        << c.stride << " " << c.srcStep << " " << c.w << "x" << c.h << " " << c.fx << "," << c.fy;
  EXPECT_EQ(enlargeChannel_8u(nullptr, 4, 24, 6, 4, dst.bytes.data(), 48, 2, 2), 0);
  EXPECT_EQ(enlargeChannel_8u(src.bytes.data(), 4, 24, 6, 4, nullptr, 48, 2, 2), 0);
  for (const uint8_t b : dst.bytes) ASSERT_EQ(b, 0x5A);
  // The shortest rows that hold a channel: (w - 1) stride + 1 bytes.
  EXPECT_EQ(call(4, 21, 6, 4, 45, 2, 2), 1);
}

}  // namespace
