// Noise levels of the middle frame of a set.
#include <gtest/gtest.h>

#include "filters/v5/srdizoom.h"
#include "v5_frames.h"
#include "vpp/colour.h"

namespace {

using v5test::Frame;
using v5test::FrameSet;

// The median rule from its definition: channel c's differences two pixels
// apart over [x0, x1) x [y0, y1), bins 1..254.
float referenceLevel(const Frame& f, int c, int x0, int x1, int y0, int y1) {
  auto ycc = [&](int x, int y) {
    uint8_t v[3];
    vpp::rgbToYCbCrPixel_8u(f.at(x, y, 0), f.at(x, y, 1), f.at(x, y, 2), v[0], v[1], v[2]);
    return int(v[c]);
  };
  std::vector<int> bins(256, 0);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) ++bins[std::abs(ycc(x + 2, y) - ycc(x, y))];
  int total = 0;
  for (int v = 1; v <= 254; ++v) total += bins[v];
  int running = 0;
  for (int v = 1; v <= 254; ++v)
    if (2 * (running += bins[v]) > total) return float(v);
  return 254.0f;
}

TEST(NoiseStats, FlatMiddleFrameGivesTheTopLevel) {
  FrameSet set(std::vector<Frame>(8, v5test::flatFrame(64, 48, 90, 120, 30)));
  v5test::addNoise(set.frames[3], 20, 1);
  v5test::addNoise(set.frames[5], 20, 2);
  float out[3] = {-1, -1, -1};
  ASSERT_EQ(noiseStats_v5(set.cdata(), 8, set.step(), 64, 48, out), 1);
  for (float v : out) EXPECT_EQ(v, 254.0f);
}

// With 8 frames the middle is frame 4, and only it counts.
TEST(NoiseStats, OnlyTheMiddleFrameCounts) {
  FrameSet set(std::vector<Frame>(8, v5test::flatFrame(64, 48, 90, 120, 30)));
  v5test::addNoise(set.frames[4], 12, 3);
  float out[3];
  ASSERT_EQ(noiseStats_v5(set.cdata(), 8, set.step(), 64, 48, out), 1);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(out[c], referenceLevel(set.frames[4], c, 8, 56, 8, 40)) << c;
    EXPECT_LT(out[c], 254.0f);
  }
}

// Larger sides leave 8 pixels out on each side; sides of 32 or less count
// every computed difference (x < width - 4, y < height - 4) and nothing
// beyond: the last columns here hold steps that would move the median.
TEST(NoiseStats, CountsComputedDifferencesOnly) {
  struct Case {
    int w, h;
  };
  for (const Case c : {Case{24, 24}, Case{32, 40}, Case{33, 20}, Case{70, 33}}) {
    Frame f(c.w, c.h);
    std::mt19937 rng(uint32_t(c.w * 100 + c.h));
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        for (int k = 0; k < 3; ++k)
          f.at(x, y, k) = uint8_t(x >= c.w - 3 || y >= c.h - 3 ? 250 : 100 + int(rng() % 7));
    FrameSet set(std::vector<Frame>(1, f));
    float out[3];
    ASSERT_EQ(noiseStats_v5(set.cdata(), 1, f.step(), c.w, c.h, out), 1);
    const int x0 = c.w > 32 ? 8 : 0, x1 = c.w > 32 ? c.w - 8 : c.w - 4;
    const int y0 = c.h > 32 ? 8 : 0, y1 = c.h > 32 ? c.h - 8 : c.h - 4;
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(out[k], referenceLevel(f, k, x0, x1, y0, y1)) << c.w << "x" << c.h << " channel " << k;
  }
}

TEST(NoiseStats, TinyAndRefusedFrames) {
  FrameSet tiny(std::vector<Frame>(1, v5test::flatFrame(4, 4, 1, 2, 3)));
  float out[3] = {3, 3, 3};
  ASSERT_EQ(noiseStats_v5(tiny.cdata(), 1, 16, 4, 4, out), 1);  // no difference exists
  for (float v : out) EXPECT_EQ(v, 254.0f);
  float keep[3] = {3, 3, 3};
  EXPECT_EQ(noiseStats_v5(tiny.cdata(), 0, 16, 4, 4, keep), 0);
  EXPECT_EQ(noiseStats_v5(tiny.cdata(), 1, 15, 4, 4, keep), 0);
  EXPECT_EQ(noiseStats_v5(tiny.cdata(), 1, 16, 0, 4, keep), 0);
  EXPECT_EQ(noiseStats_v5(nullptr, 1, 16, 4, 4, keep), 0);
  for (float v : keep) EXPECT_EQ(v, 3.0f);
}

// Noise of sigma on R, G, B of a flat frame: the luma level is about the
// median of |N(0, 2 sY^2)|, 0.954 sY with sY = 0.574 sigma, and grows with
// sigma.
TEST(NoiseStats, LevelFollowsTheNoise) {
  float previous = 0;
  for (const double sigma : {4.0, 8.0, 16.0}) {
    Frame f = v5test::flatFrame(200, 120, 100, 120, 110);
    v5test::addNoise(f, sigma, 7);
    FrameSet set(std::vector<Frame>(1, f));
    float out[3];
    ASSERT_EQ(noiseStats_v5(set.cdata(), 1, f.step(), f.width, f.height, out), 1);
    EXPECT_NEAR(out[0], 0.954 * 0.574 * sigma, 1.0) << sigma;
    EXPECT_GT(out[0], previous) << sigma;
    previous = out[0];
  }
}

}  // namespace
