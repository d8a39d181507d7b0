// Luma range checks of phase images: the bounds of each neighbourhood
// against a per-pixel model, margins 0 and 255, ties, the 2x2 order, the
// range check and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <cstdint>
#include <random>
#include <vector>

#include "engines/candidates/candidate_test_support.h"
#include "engines/denoise2x/luma_range.h"
#include "image/core/image_ops.h"

namespace {

using cand::fillWith;
using cand::px;
using cand::randomize;
using Planar = PlanarImage<uint8_t>;

using RangeFn = int (*)(const Planar&, int, int, uint8_t, Planar&, Planar&, Image<uint8_t>&);
// A range function, paired with the offsets its model compares.
struct Kind {
  const char* name;
  RangeFn fn;
  std::vector<std::pair<int, int>> neighbours;  // after P(0, 0), in order
};
// The vertical kind compares each pixel with the one below it, the horizontal kind with the one to
// its right, and the 2x2 kind with all three.
const Kind kKinds[] = {
    {"vertical", lumaRangeV_8uP3, {{0, 1}}},
    {"horizontal", lumaRangeH_8uP3, {{1, 0}}},
    {"2x2", lumaRange2x2_8uP3, {{1, 0}, {0, 1}, {1, 1}}},
};

// The bound pixel of (i, j): the first neighbour of highest (hi) or lowest
// (lo) luma, then the margin on every plane.
std::array<int, 3> boundOf(const Planar& src, int x, int y, const Kind& k, bool high, int margin) {
  // The search starts at P(0, 0) and moves only on a strictly higher or lower luma, so a tie keeps
  // the earlier pixel.
  int bx = x, by = y;
  for (auto [dx, dy] : k.neighbours) {
    const int l = px(src, 0, x + dx, y + dy), b = px(src, 0, bx, by);
    if (high ? l > b : l < b) bx = x + dx, by = y + dy;
  }
  std::array<int, 3> v;
  // All three planes come from the one chosen pixel, moved by the margin and clamped: luma 250
  // with margin 7 gives a high bound of 255, and luma 3 gives a low bound of 0.
  for (int p = 0; p < 3; ++p) v[p] = std::clamp(px(src, p, bx, by) + (high ? margin : -margin), 0, 255);
  return v;
}

TEST(LumaRange, BoundsMatchThePerPixelModel) {
  std::mt19937 rng(11);
  for (const Kind& k : kKinds)
    for (int margin : {0, 1, 7, 200, 255})
      for (int levels : {3, 256}) {
        SCOPED_TRACE(std::string(k.name) + " margin " + std::to_string(margin) + " levels " + std::to_string(levels));
        // The 21 x 17 window at (4, 5) reaches source column 25 and row 22 with its last
        // neighbour, both inside 30 x 24.
        Planar src(30, 24), lo(21, 17), hi(21, 17);
        Image<uint8_t> mask(25, 20);
        randomize(src, rng, 0, levels - 1);
        // A 0x5A prefill shows any bound sample that was never written.
        fillWith(lo, 0x5A), fillWith(hi, 0x5A);
        ASSERT_EQ(k.fn(src, 4, 5, uint8_t(margin), lo, hi, mask), 1);
        for (int j = 0; j < 17; ++j)
          for (int i = 0; i < 21; ++i) {
            const auto h = boundOf(src, 4 + i, 5 + j, k, true, margin), l = boundOf(src, 4 + i, 5 + j, k, false, margin);
            for (int p = 0; p < 3; ++p) {
              ASSERT_EQ(px(hi, p, i, j), h[p]) << i << ", " << j << " plane " << p;
              ASSERT_EQ(px(lo, p, i, j), l[p]) << i << ", " << j << " plane " << p;
            }
          }
      }
}

TEST(LumaRange, TiesKeepTheEarlierPixelAndThe2x2OrderHolds) {
  // P(0,0), P(1,0), P(0,1), P(1,1) of one window pixel, as (Y, Cb, Cr).
  struct Case {
    const char* what;
    int p[4][3];
    int hi, lo;  // index of the expected bound pixel
  } cases[] = {
      {"all equal: P(0,0) both ways", {{50, 1, 2}, {50, 3, 4}, {50, 5, 6}, {50, 7, 8}}, 0, 0},
      {"(x+1,y) brightest, (x,y+1) between", {{10, 1, 1}, {90, 2, 2}, {60, 3, 3}, {20, 4, 4}}, 1, 0},
      {"tie for the maximum: the earlier", {{10, 1, 1}, {90, 2, 2}, {90, 3, 3}, {90, 4, 4}}, 1, 0},
      {"tie for the minimum after P(0,0)", {{70, 1, 1}, {40, 2, 2}, {90, 3, 3}, {40, 4, 4}}, 2, 1},
  };
  for (const Case& c : cases) {
    Planar src(2, 2), lo(1, 1), hi(1, 1);
    Image<uint8_t> mask(1, 1);
    const int at[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int n = 0; n < 4; ++n)
      for (int p = 0; p < 3; ++p) px(src, p, at[n][0], at[n][1]) = uint8_t(c.p[n][p]);
    // With margin 0 each bound is the chosen pixel's three samples unchanged.
    ASSERT_EQ(lumaRange2x2_8uP3(src, 0, 0, 0, lo, hi, mask), 1);
    for (int p = 0; p < 3; ++p) {
      EXPECT_EQ(px(hi, p, 0, 0), c.p[c.hi][p]) << c.what;
      EXPECT_EQ(px(lo, p, 0, 0), c.p[c.lo][p]) << c.what;
    }
  }
}

TEST(LumaRange, RevertOutsideTheRangeTakesTheFallbackPixel) {
  std::mt19937 rng(12);
  for (const Kind& k : kKinds)
    for (int margin : {0, 3, 255}) {
      SCOPED_TRACE(std::string(k.name) + " margin " + std::to_string(margin));
      Planar src(26, 22), fallback(26, 22), img(26, 22), lo(18, 15), hi(18, 15);
      Image<uint8_t> mask(18, 15);
      randomize(src, rng, 60, 200);
      randomize(fallback, rng, 0, 255);
      randomize(img, rng, 40, 220);
      // Some samples exactly on a bound.
      for (int j = 0; j < 15; j += 3) px(img, 0, 3 + j, 2 + j) = px(src, 0, 3 + j, 2 + j);
      ASSERT_EQ(k.fn(src, 3, 2, uint8_t(margin), lo, hi, mask), 1);
      Planar before;
      copyPlanar_8u(&img, &before);
      ASSERT_EQ(revertOutsideLumaRange_8uP3(fallback, img, 3, 2, lo, hi, mask), 1);
      int reverted = 0;
      for (int j = 0; j < 22; ++j)
        for (int i = 0; i < 26; ++i) {
          // The window is 18 x 15 at (3, 2); image samples outside it are never touched.
          const bool inWindow = i >= 3 && i < 21 && j >= 2 && j < 17;
          const int y = px(before, 0, i, j);
          // The comparisons are strict: a luma equal to a bound stays.
          const bool out = inWindow && (y > px(hi, 0, i - 3, j - 2) || y < px(lo, 0, i - 3, j - 2));
          reverted += out;
          for (int p = 0; p < 3; ++p)
            ASSERT_EQ(px(img, p, i, j), out ? px(fallback, p, i, j) : px(before, p, i, j)) << i << ", " << j;
        }
      // At margin 255 the clamp sets every high bound to 255 and every low bound to 0, so nothing
      // reverts; at margin 0 random data must revert some pixels.
      if (margin == 255) EXPECT_EQ(reverted, 0);
      if (margin == 0) EXPECT_GT(reverted, 0);
    }
}

TEST(LumaRange, AFlatNeighbourhoodAtMarginZeroKeepsOnlyItsOwnLuma) {
  Planar src(3, 3), fallback(3, 3), img(3, 3), lo(2, 2), hi(2, 2);
  Image<uint8_t> mask(2, 2);
  fillWith(src, 100), fillWith(fallback, 7);
  // Over flat 100 at margin 0, every window pixel gets lo = hi = 100.
  ASSERT_EQ(lumaRange2x2_8uP3(src, 0, 0, 0, lo, hi, mask), 1);
  fillWith(img, 100);
  px(img, 0, 1, 0) = 101, px(img, 0, 0, 1) = 99;
  ASSERT_EQ(revertOutsideLumaRange_8uP3(fallback, img, 0, 0, lo, hi, mask), 1);
  EXPECT_EQ(px(img, 0, 0, 0), 100);
  // 101 and 99 both leave the one-value range and take the fallback's 7.
  EXPECT_EQ(px(img, 0, 1, 0), 7);
  EXPECT_EQ(px(img, 0, 0, 1), 7);
  // Chroma reverts along with the luma.
  EXPECT_EQ(px(img, 1, 1, 0), 7);
  EXPECT_EQ(px(img, 0, 1, 1), 100);
}

TEST(LumaRange, RefusalsWriteNothing) {
  // Each call below carries one defect: a 4 x 5 hi against a 5 x 5 lo, a negative origin, a 5 x 4
  // mask, or an empty source or fallback.
  Planar src(10, 10), lo(5, 5), hi(5, 5), smallHi(4, 5), img(10, 10), none;
  Image<uint8_t> mask(5, 5), smallMask(5, 4);
  fillWith(src, 50), fillWith(lo, 9), fillWith(hi, 9), fillWith(img, 250);
  EXPECT_EQ(lumaRangeV_8uP3(src, 0, 0, 0, lo, smallHi, mask), 0);
  EXPECT_EQ(lumaRangeH_8uP3(src, -1, 0, 0, lo, hi, mask), 0);
  EXPECT_EQ(lumaRange2x2_8uP3(src, 0, 0, 0, lo, hi, smallMask), 0);
  EXPECT_EQ(lumaRange2x2_8uP3(none, 0, 0, 0, lo, hi, mask), 0);
  // After the refusals the bounds still hold their 9 prefill.
  EXPECT_EQ(px(lo, 0, 2, 2), 9);
  EXPECT_EQ(px(hi, 1, 2, 2), 9);
  EXPECT_EQ(revertOutsideLumaRange_8uP3(src, img, 0, -2, lo, hi, mask), 0);
  EXPECT_EQ(revertOutsideLumaRange_8uP3(none, img, 0, 0, lo, hi, mask), 0);
  EXPECT_EQ(revertOutsideLumaRange_8uP3(src, img, 0, 0, lo, smallHi, mask), 0);
  // The refused reverts left the image at 250.
  EXPECT_EQ(px(img, 0, 1, 1), 250);
}

}  // namespace
