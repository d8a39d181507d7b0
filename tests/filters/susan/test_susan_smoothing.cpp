// SUSAN smoothing kernels and drivers: tables, masks, refusals, the region
// contract and per-pixel agreement with the formulas.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "filters/susan/kxsnfilter.h"
#include "filters/susan/susan_plan.h"
#include "susan_reference.h"

namespace {

// Deterministic for a given seed. The uniform range lo..hi is inclusive at both ends.
std::vector<uint8_t> randomBytes(size_t n, uint32_t seed, int lo = 0, int hi = 255) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(lo, hi);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(d(rng));
  return v;
}

TEST(SusanTables, BrightnessEntriesAsTabled) {
  uint8_t* t20 = nullptr;
  // The table is read at negative differences such as t20[−256], so the returned pointer addresses
  // the middle of its storage. It is released with the paired free function.
  susan_brightness_table(&t20, 20, 2);
  ASSERT_NE(t20, nullptr);
  // For example, 43 gives (43/20)² = 4.62 and exp(−4.62)·100 = 0.98, which truncates to 0.
  const int d20[][2] = {{0, 100}, {5, 93}, {10, 77}, {20, 36}, {30, 10}, {40, 1}, {43, 0}, {255, 0}, {256, 0}};
  for (const auto& e : d20) {
    EXPECT_EQ(t20[e[0]], e[1]) << e[0];
    EXPECT_EQ(t20[-e[0]], e[1]) << -e[0];
  }
  EXPECT_EQ(t20[-256], 0);
  susan_free_brightness_table(t20);

  uint8_t* t10 = nullptr;
  susan_brightness_table(&t10, 10, 2);
  ASSERT_NE(t10, nullptr);
  EXPECT_EQ(t10[0], 100);
  EXPECT_EQ(t10[10], 36);
  EXPECT_EQ(t10[20], 1);
  EXPECT_EQ(t10[22], 0);
  susan_free_brightness_table(t10);

  // The sixth power keeps more of the near differences and drops the far ones.
  uint8_t* t6 = nullptr;
  susan_brightness_table(&t6, 20, 6);
  ASSERT_NE(t6, nullptr);
  EXPECT_EQ(t6[0], 100);
  // Sixth power at 10: 0.5⁶ = 0.0156, and exp(−0.0156)·100 = 98.4 → 98. At 30, 1.5⁶ = 11.4 drives
  // the weight to 0.
  EXPECT_EQ(t6[10], 98);
  EXPECT_EQ(t6[20], 36);
  EXPECT_EQ(t6[30], 0);
  susan_free_brightness_table(t6);

  // The pointer is preset to a non-null value so that the test shows threshold 0 actively writes
  // nullptr.
  uint8_t* bad = reinterpret_cast<uint8_t*>(1);
  susan_brightness_table(&bad, 0, 2);
  EXPECT_EQ(bad, nullptr);
}

TEST(SusanTables, MaskOfSigmaOne) {
  const int row[5] = {1, 36, 100, 36, 1};
  // The same values as susanref::maskEntry for s = 1: exp(−1) → 36, exp(−4) → 1 and exp(−8) → 0.
  for (int j = -2; j <= 2; ++j) EXPECT_EQ(susan::maskWeight(0, j, 1.0f), row[j + 2]) << j;
  EXPECT_EQ(susan::maskWeight(-2, -2, 1.0f), 0);
  EXPECT_EQ(susan::maskWeight(2, 2, 1.0f), 0);
}

TEST(SusanMedian, DirectionalMedianAndTies) {
  // 3x3 images: the centre is the region.
  struct Case {
    uint8_t img[9];
    int out;
  };
  const Case cases[] = {
      {{0, 50, 0, 10, 200, 12, 0, 250, 0}, 12},  // SH 190 < SV 200: horizontal
      {{0, 10, 0, 50, 200, 250, 0, 12, 0}, 12},  // SV 190 < SH 200: vertical
      {{0, 10, 0, 10, 200, 10, 0, 10, 0}, 10},   // an impulse goes
      {{0, 40, 0, 10, 30, 20, 0, 50, 0}, 20},    // SH = SV = 20: horizontal (20, not 40)
  };
  for (const Case& c : cases) {
    uint8_t dst[9];
    std::memcpy(dst, c.img, 9);
    // Arguments after the width are x, y, region width and region height, the same order as the Cn
    // call further down.
    ASSERT_EQ(susan_median3_hv_8u(c.img, dst, 3, 1, 1, 1, 1), 1);
    EXPECT_EQ(dst[4], c.out);
    for (int i = 0; i < 9; ++i) {
      if (i != 4) {
        EXPECT_EQ(dst[i], c.img[i]);
      }
    }
  }
  uint8_t img[9] = {};
  // A region at column 0, or two pixels wide, would put the 3-wide window outside the 3x3 image;
  // the channel-count variant refuses five channels.
  EXPECT_EQ(susan_median3_hv_8u(img, img, 3, 0, 1, 1, 1), 0);
  EXPECT_EQ(susan_median3_hv_8u(img, img, 3, 1, 1, 2, 1), 0);
  EXPECT_EQ(susan_median3_hv_8uCn(img, img, 5, 1, 1, 1, 1, 1), 0);
}

TEST(SusanSmoothing, SingleKernelMatchesTheFormulaPerPixel) {
  const int w = 41, h = 33;
  // These sigmas cover radii 1, 2, 4 and 6. The region starts at row R + 1 and leaves R + 1 rows
  // below, so it is not centred on the image.
  for (float sigma : {0.5f, 1.0f, 2.2f, 3.5f}) {
    for (int t : {5, 20, 60}) {
      const auto src = randomBytes(size_t(w) * h, 7 + t);
      auto estimate = randomBytes(size_t(w) * h, 99 + t);
      // Estimate close to the source so that the tables matter.
      for (size_t i = 0; i < estimate.size(); ++i) estimate[i] = uint8_t((src[i] + estimate[i] / 8) & 255);
      auto want = estimate, got = estimate;
      const int R = susanref::radius(sigma);
      // want and got start from the same estimate, and src is never written, so the results must
      // match byte for byte.
      susanref::passC1(src, want, w, R, R + 1, w - 2 * R, h - 2 * R - 2, t, sigma);
      ASSERT_EQ(susan_smoothing_8uC1(src.data(), got.data(), w, h, R, R + 1, w - 2 * R, h - 2 * R - 2, t, sigma), 1);
      EXPECT_EQ(got, want) << sigma << " " << t;
    }
  }
}

TEST(SusanSmoothing, PackedKernelsAgreeWithTheSingleKernelPerChannel) {
  const int w = 30, h = 24, R = 2;
  const int th[4] = {12, 25, 40, 8};
  const float sg[4] = {1.0f, 0.8f, 1.2f, 0.6f};  // all radius 2
  for (int nCh = 1; nCh <= 4; ++nCh) {
    const auto src = randomBytes(size_t(w) * h * nCh, 3 + nCh);
    // The estimate is the source itself. The kernel reads src and writes a separate copy.
    auto got = src;
    ASSERT_EQ(susan_smoothing_8uCn(src.data(), got.data(), nCh, w, h, R, R, w - 2 * R, h - 2 * R, th, sg), 1);
    for (int k = 0; k < nCh; ++k) {
      std::vector<uint8_t> plane(size_t(w) * h);
      // De-interleaves channel k, so the single-plane reference can run on it with that channel's
      // threshold and sigma.
      for (size_t p = 0; p < plane.size(); ++p) plane[p] = src[p * nCh + k];
      auto want = plane;
      susanref::passC1(plane, want, w, R, R, w - 2 * R, h - 2 * R, th[k], sg[k]);
      for (size_t p = 0; p < plane.size(); ++p) ASSERT_EQ(got[p * nCh + k], want[p]) << nCh << " " << k << " " << p;
    }
    // The three-channel kernel must give the same bytes as the general one with three channels.
    if (nCh == 3) {
      auto c3 = src;
      ASSERT_EQ(susan_smoothing_8uC3(src.data(), c3.data(), w, h, R, R, w - 2 * R, h - 2 * R, th, sg), 1);
      EXPECT_EQ(c3, got);
    }
  }
}

TEST(SusanSmoothing, FramesOfOneRepeatedPictureWeighLikeOneFrame) {
  // Every frame equal: each sum is nFrames times the single-frame sum, so the
  // quotient is the same.
  const int w = 20, h = 18, R = 2, n = 4;
  const int th[3] = {15, 30, 9};
  const float sg[3] = {1.0f, 1.0f, 1.0f};
  const auto pic = randomBytes(size_t(w) * h * 3, 11);
  std::vector<uint8_t> frames(pic.size() * n);
  for (size_t p = 0; p < size_t(w) * h; ++p)
    for (int f = 0; f < n; ++f) std::memcpy(&frames[(p * n + f) * 3], &pic[p * 3], 3);
  auto one = pic, many = pic;
  ASSERT_EQ(susan_smoothing_8uC3(pic.data(), one.data(), w, h, R, R, w - 2 * R, h - 2 * R, th, sg), 1);
  ASSERT_EQ(susan_smoothing_8uC3_frames(frames.data(), many.data(), w, h, n, R, R, w - 2 * R, h - 2 * R, th, sg), 1);
  EXPECT_EQ(many, one);
  auto lumaOne = pic, lumaMany = pic;
  ASSERT_EQ(susan_smoothing_8uC3_luma(pic.data(), lumaOne.data(), w, h, R, R, w - 2 * R, h - 2 * R, th, sg, 0), 1);
  ASSERT_EQ(susan_smoothing_8uC3_luma_frames(frames.data(), lumaMany.data(), w, h, n, R, R, w - 2 * R, h - 2 * R, th,
                                             sg),
            1);
  EXPECT_EQ(lumaMany, lumaOne);
  // A single frame is refused by this smoothing variant.
  EXPECT_EQ(susan_smoothing_8uC3_frames(frames.data(), many.data(), w, h, 1, R, R, 1, 1, th, sg), 0);
}

TEST(SusanSmoothing, ManyFramesAtTheLargestRadiusDoNotOverflow) {
  // 8 frames at radius 6: 1352 terms, past what 32-bit sums hold. A picture
  // of 255 with the estimate 255 must stay 255.
  const int w = 15, h = 15, n = 8;
  const int th[3] = {10, 10, 10};
  // Sigma 4 gives radius 6, and the 3x3 region at 6,6 reaches exactly column and row 14 of the
  // 15x15 image.
  const float sg[3] = {4.0f, 4.0f, 4.0f};
  std::vector<uint8_t> frames(size_t(w) * h * 3 * n, 255);
  std::vector<uint8_t> dst(size_t(w) * h * 3, 255);
  dst[(7 * w + 7) * 3] = 254;  // table entry 1 of 100
  ASSERT_EQ(susan_smoothing_8uC3_frames(frames.data(), dst.data(), w, h, n, 6, 6, 3, 3, th, sg), 1);
  // Every neighbour is 255, so total/area is exactly 255 whatever the weights; any wrapped sum
  // would break that.
  for (uint8_t v : dst) EXPECT_EQ(v, 255);
  ASSERT_EQ(susan_smoothing_8uC3_luma_frames(frames.data(), dst.data(), w, h, n, 6, 6, 3, 3, th, sg), 1);
  for (uint8_t v : dst) EXPECT_EQ(v, 255);
}

TEST(SusanSmoothing, LumaGuidesChroma) {
  // Chroma weights come from channel 0 only: a chroma step under flat luma
  // is averaged away completely.
  const int w = 12, h = 12, R = 2;
  std::vector<uint8_t> img(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &img[(y * w + x) * 3];
      p[0] = 100;
      p[1] = x < 6 ? 0 : 200;
      p[2] = 50;
    }
  const int th[3] = {10, 10, 0};  // the third threshold takes no part
  const float sg[3] = {1.0f, 1.0f, 1.0f};
  auto chroma = img, lumaOnly = img;
  // Luma is flat, so every brightness weight from channel 0 is 100, and chroma is averaged with
  // the spatial mask alone.
  ASSERT_EQ(susan_smoothing_8uC3_luma(img.data(), chroma.data(), w, h, R, R, w - 2 * R, h - 2 * R, th, sg, 0), 1);
  ASSERT_EQ(susan_smoothing_8uC3_luma(img.data(), lumaOnly.data(), w, h, R, R, w - 2 * R, h - 2 * R, th, sg, 1), 1);
  // With the last argument 1, the result must equal the input. Flat luma stays 100 and the chroma
  // bytes are not changed.
  EXPECT_EQ(lumaOnly, img);
  // At x = 5 the window sees columns 3..7, the mask row 1 36 100 36 1.
  const uint8_t* p = &chroma[(6 * w + 5) * 3];
  EXPECT_EQ(p[0], 100);
  EXPECT_GT(p[1], 0);
  EXPECT_LT(p[1], 200);
  EXPECT_EQ(p[2], 50);
}

TEST(SusanSmoothing, PlanarStackWithOneUnitPlaneIsTheSingleKernel) {
  const int w = 25, h = 21;
  const auto plane = randomBytes(size_t(w) * h, 5);
  std::vector<uint8_t> stack = plane;
  stack.insert(stack.end(), plane.begin(), plane.end());
  auto single = plane, one = plane, two = plane;
  const float unit[2] = {1.0f, 1.0f}, half[2] = {0.5f, 0.5f};
  ASSERT_EQ(susan_smoothing_8uC1(plane.data(), single.data(), w, h, 2, 2, w - 4, h - 4, 20, 1.0f), 1);
  ASSERT_EQ(susan_smoothing_8uPn(stack.data(), one.data(), w, h, 1, 2, 2, w - 4, h - 4, 20, 1.0f, unit), 1);
  // Two identical planes weighted 0.5 each must act like one plane weighted 1. Both must equal the
  // single-plane kernel.
  ASSERT_EQ(susan_smoothing_8uPn(stack.data(), two.data(), w, h, 2, 2, 2, w - 4, h - 4, 20, 1.0f, half), 1);
  EXPECT_EQ(one, single);
  EXPECT_EQ(two, single);
  const float inf[1] = {std::numeric_limits<float>::infinity()};
  // An infinite plane weight is refused.
  EXPECT_EQ(susan_smoothing_8uPn(stack.data(), one.data(), w, h, 1, 2, 2, 1, 1, 20, 1.0f, inf), 0);
}

// Every kernel and driver, as one callable over a packed image of nCh
// channels (planar for Pn: nCh planes).
struct Member {
  const char* name;
  int nCh;
  // Runs in place on img. Kernels with separate source and destination get a copy of img as their
  // source.
  int (*run)(std::vector<uint8_t>& img, int w, int h, int x, int y, int rw, int rh, int t, float s);
};

const int kT3[3] = {20, 20, 20};

int runC1(std::vector<uint8_t>& img, int w, int h, int x, int y, int rw, int rh, int t, float s) {
  const auto src = img;
  return susan_smoothing_8uC1(src.data(), img.data(), w, h, x, y, rw, rh, t, s);
}
int runPn(std::vector<uint8_t>& img, int w, int h, int x, int y, int rw, int rh, int t, float s) {
  const float pw[2] = {1.0f, 1.0f};
  // Source and destination are the same buffer here; only plane 0 is expected to change.
  return susan_smoothing_8uPn(img.data(), img.data(), w, h, 2, x, y, rw, rh, t, s, pw);
}
int runC3(std::vector<uint8_t>& img, int w, int h, int x, int y, int rw, int rh, int t, float s) {
  const auto src = img;
  const int th[3] = {t, t, t};
  const float sg[3] = {s, s, s};
  return susan_smoothing_8uC3(src.data(), img.data(), w, h, x, y, rw, rh, th, sg);
}
int runLuma(std::vector<uint8_t>& img, int w, int h, int x, int y, int rw, int rh, int t, float s) {
  const auto src = img;
  const int th[3] = {t, t, t};
  const float sg[3] = {s, s, s};
  return susan_smoothing_8uC3_luma(src.data(), img.data(), w, h, x, y, rw, rh, th, sg, 0);
}
// Repeats each pixel's three bytes as three adjacent frames, in the layout of the frames test
// above.
std::vector<uint8_t> threeFrames(const std::vector<uint8_t>& img) {
  std::vector<uint8_t> f(img.size() * 3);
  for (size_t p = 0; p < img.size() / 3; ++p)
    for (int k = 0; k < 3; ++k) std::memcpy(&f[(p * 3 + k) * 3], &img[p * 3], 3);
  return f;
}
int runFrames(std::vector<uint8_t>& img, int w, int h, int x, int y, int rw, int rh, int t, float s) {
  const auto f = threeFrames(img);
  const int th[3] = {t, t, t};
  const float sg[3] = {s, s, s};
  return susan_smoothing_8uC3_frames(f.data(), img.data(), w, h, 3, x, y, rw, rh, th, sg);
}
int runLumaFrames(std::vector<uint8_t>& img, int w, int h, int x, int y, int rw, int rh, int t, float s) {
  const auto f = threeFrames(img);
  const int th[3] = {t, t, t};
  const float sg[3] = {s, s, s};
  return susan_smoothing_8uC3_luma_frames(f.data(), img.data(), w, h, 3, x, y, rw, rh, th, sg);
}
int runCn(std::vector<uint8_t>& img, int w, int h, int x, int y, int rw, int rh, int t, float s) {
  const auto src = img;
  const int th[4] = {t, t, t, t};
  const float sg[4] = {s, s, s, s};
  return susan_smoothing_8uCn(src.data(), img.data(), 4, w, h, x, y, rw, rh, th, sg);
}
int runFilterC1(std::vector<uint8_t>& img, int w, int h, int x, int y, int rw, int rh, int t, float s) {
  // The filter drivers run three passes, and their last argument 1 turns on the median prefilter
  // used in the impulse test.
  return susan_filter_8uC1(img.data(), w, h, x, y, rw, rh, t, s, 3, 1);
}
int runFilterPn(std::vector<uint8_t>& img, int w, int h, int x, int y, int rw, int rh, int t, float s) {
  const float pw[2] = {1.0f, 1.0f};
  return susan_filter_8uPn(img.data(), w, h, 2, 0, x, y, rw, rh, t, s, pw, 3, 1);
}
int runFilterFrames(std::vector<uint8_t>& img, int w, int h, int x, int y, int rw, int rh, int t, float s) {
  const auto f = threeFrames(img);
  const int th[3] = {t, t, t};
  const float sg[3] = {s, s, s};
  return susan_filter_8uC3_frames(img.data(), f.data(), w, h, 3, x, y, rw, rh, 1, th, sg, 3, 0x11);
}
int runFilterLuma(std::vector<uint8_t>& img, int w, int h, int x, int y, int rw, int rh, int t, float s) {
  const int th[3] = {t, t, t};
  const float sg[3] = {s, s, s};
  return susan_filter_8uC3_luma(img.data(), w, h, x, y, rw, rh, th, sg, 3, 1);
}
int runFilterCn(std::vector<uint8_t>& img, int w, int h, int x, int y, int rw, int rh, int t, float s) {
  const int th[4] = {t, t, t, t};
  const float sg[4] = {s, s, s, s};
  return susan_filter_8uCn(img.data(), 4, w, h, x, y, rw, rh, th, sg, 3, 1);
}

// Twelve callables: seven smoothing kernels and five filter drivers. Each test below loops over
// all of them.
const Member kMembers[] = {
    {"8uC1", 1, runC1},          {"8uPn", 2, runPn},           {"8uC3", 3, runC3},
    {"8uC3_luma", 3, runLuma},   {"8uC3_frames", 3, runFrames}, {"8uC3_luma_frames", 3, runLumaFrames},
    {"8uCn", 4, runCn},          {"filter_8uC1", 1, runFilterC1}, {"filter_8uPn", 2, runFilterPn},
    {"filter_8uC3_frames", 3, runFilterFrames}, {"filter_8uC3_luma", 3, runFilterLuma},
    {"filter_8uCn", 4, runFilterCn},
};

TEST(SusanSmoothing, FlatImagesComeBackUnchanged) {
  const int w = 24, h = 20;
  for (const Member& m : kMembers) {
    std::vector<uint8_t> img(size_t(w) * h * m.nCh, 137);
    // Every brightness difference is 0, so each weight pair is uniform and each quotient is 137.
    ASSERT_EQ(m.run(img, w, h, 3, 3, w - 6, h - 6, 12, 1.5f), 1) << m.name;
    for (uint8_t v : img) ASSERT_EQ(v, 137) << m.name;
  }
}

TEST(SusanSmoothing, RegionsWriteNothingOutsideThemselves) {
  const int w = 26, h = 22, x0 = 5, y0 = 6, rw = 11, rh = 7;
  for (const Member& m : kMembers) {
    auto img = randomBytes(size_t(w) * h * m.nCh, 21);
    const auto before = img;
    ASSERT_EQ(m.run(img, w, h, x0, y0, rw, rh, 30, 2.0f), 1) << m.name;
    int changedInside = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool inside = x >= x0 && x < x0 + rw && y >= y0 && y < y0 + rh;
        // Planar: only plane 0 is written (Pn kernels: the guide, here plane 0).
        for (int k = 0; k < m.nCh; ++k) {
          // Planar members (nCh 2) use plane-major indices; the others use interleaved pixels.
          const size_t i = m.nCh == 2 ? size_t(k) * w * h + size_t(y) * w + x : (size_t(y) * w + x) * m.nCh + k;
          if (!inside || (m.nCh == 2 && k == 1))
            ASSERT_EQ(img[i], before[i]) << m.name << " " << x << "," << y;
          else
            changedInside += img[i] != before[i];
        }
      }
    // Each member must also change at least one byte inside the region.
    EXPECT_GT(changedInside, 0) << m.name;
  }
}

TEST(SusanSmoothing, RefusalsWriteNothing) {
  const int w = 20, h = 20;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Bad {
    int x, y, rw, rh, t;
    float s;
  };
  // sigma 1 has radius 2; sigma 2 radius 4.
  const Bad bad[] = {
      {1, 2, 5, 5, 20, 1.0f},  {2, 1, 5, 5, 20, 1.0f},  {2, 2, 17, 5, 20, 1.0f}, {2, 2, 5, 17, 20, 1.0f},
      {3, 3, 5, 5, 20, 2.0f},  {2, 2, -1, 5, 20, 1.0f}, {2, 2, 5, -3, 20, 1.0f}, {2, 2, 5, 5, 0, 1.0f},
      {2, 2, 5, 5, -4, 1.0f},  {2, 2, 5, 5, 20, 0.0f},  {2, 2, 5, 5, 20, -1.0f}, {2, 2, 5, 5, 20, nan},
      {2, 2, 5, 5, 20, 1e-30f},
  };
  for (const Member& m : kMembers) {
    for (const Bad& b : bad) {
      auto img = randomBytes(size_t(w) * h * m.nCh, 4);
      const auto before = img;
      EXPECT_EQ(m.run(img, w, h, b.x, b.y, b.rw, b.rh, b.t, b.s), 0) << m.name << " " << b.x << " " << b.t;
      // A refusal must leave every byte as it was.
      EXPECT_EQ(img, before) << m.name;
    }
  }
}

TEST(SusanSmoothing, EmptyRegionsAnswerOne) {
  const int w = 16, h = 16;
  for (const Member& m : kMembers) {
    for (int side = 0; side < 2; ++side) {
      auto img = randomBytes(size_t(w) * h * m.nCh, 8);
      const auto before = img;
      // A zero width or a zero height, inside valid margins, answers 1 and writes nothing.
      ASSERT_EQ(m.run(img, w, h, 3, 3, side == 0 ? 0 : 4, side == 0 ? 4 : 0, 20, 1.0f), 1) << m.name;
      EXPECT_EQ(img, before) << m.name;
    }
  }
}

TEST(SusanFilter, PlanarResultIsTheGuideOutsideTheRegion) {
  // The whole guide buffer replaces plane 0, even for an empty region.
  const int w = 16, h = 16;
  const float pw[2] = {1, 1};
  for (int rw : {0, 6}) {
    auto img = randomBytes(size_t(w) * h * 2, 6);
    const auto before = img;
    // The guide index is 1, so plane 0 outside the region must equal the original plane 1, and
    // plane 1 must be untouched.
    ASSERT_EQ(susan_filter_8uPn(img.data(), w, h, 2, 1, 4, 4, rw, 6, 20, 1.0f, pw, 1, 0), 1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (x >= 4 && x < 4 + rw && y >= 4 && y < 10) continue;
        ASSERT_EQ(img[y * w + x], before[w * h + y * w + x]) << rw << " " << x << "," << y;
      }
    EXPECT_TRUE(std::equal(img.begin() + w * h, img.end(), before.begin() + w * h));
  }
}

TEST(SusanSmoothing, IndexAndCountRefusals) {
  const int w = 16, h = 16;
  std::vector<uint8_t> img = randomBytes(size_t(w) * h * 5 * 3, 2);
  const auto before = img;
  const float pw[3] = {1, 1, 1};
  const int th[5] = {20, 20, 20, 20, 20};
  const float sg[5] = {1, 1, 1, 1, 1};
  std::vector<uint8_t> dst(size_t(w) * h * 3, 9);
  const auto dstBefore = dst;
  // Plane indices −1 and 3 of three planes, and zero planes, are refused. The frames driver
  // refuses frame indices −1 and 2 of two frames.
  EXPECT_EQ(susan_filter_8uPn(img.data(), w, h, 3, -1, 2, 2, 4, 4, 20, 1.0f, pw, 1, 0), 0);
  EXPECT_EQ(susan_filter_8uPn(img.data(), w, h, 3, 3, 2, 2, 4, 4, 20, 1.0f, pw, 1, 0), 0);
  EXPECT_EQ(susan_filter_8uPn(img.data(), w, h, 0, 0, 2, 2, 4, 4, 20, 1.0f, pw, 1, 0), 0);
  EXPECT_EQ(susan_smoothing_8uPn(img.data(), img.data(), w, h, 0, 2, 2, 4, 4, 20, 1.0f, pw), 0);
  EXPECT_EQ(susan_filter_8uC3_frames(dst.data(), img.data(), w, h, 2, 2, 2, 4, 4, -1, th, sg, 1, 0), 0);
  EXPECT_EQ(susan_filter_8uC3_frames(dst.data(), img.data(), w, h, 2, 2, 2, 4, 4, 2, th, sg, 1, 0), 0);
  // Frame counts whose interleaved row, w x 3 x nFrames bytes, no int32 step
  // addresses: the first wraps 3 x nFrames itself. Refused before any read.
  for (const int nFrames : {715827883, 44739243}) {
    EXPECT_EQ(susan_smoothing_8uC3_frames(img.data(), dst.data(), w, h, nFrames, 2, 2, 4, 4, th, sg), 0) << nFrames;
    EXPECT_EQ(susan_smoothing_8uC3_luma_frames(img.data(), dst.data(), w, h, nFrames, 2, 2, 4, 4, th, sg), 0)
        << nFrames;
    EXPECT_EQ(susan_filter_8uC3_frames(dst.data(), img.data(), w, h, nFrames, 2, 2, 4, 4, 0, th, sg, 1, 0), 0)
        << nFrames;
  }
  // Five and zero channels are refused by both the general kernel and its driver.
  EXPECT_EQ(susan_smoothing_8uCn(img.data(), img.data(), 5, w, h, 2, 2, 4, 4, th, sg), 0);
  EXPECT_EQ(susan_smoothing_8uCn(img.data(), img.data(), 0, w, h, 2, 2, 4, 4, th, sg), 0);
  EXPECT_EQ(susan_filter_8uCn(img.data(), 5, w, h, 2, 2, 4, 4, th, sg, 2, 0), 0);
  EXPECT_EQ(susan_filter_8uCn(img.data(), 0, w, h, 2, 2, 4, 4, th, sg, 2, 0), 0);
  // A null source is refused.
  EXPECT_EQ(susan_smoothing_8uC1(nullptr, img.data(), w, h, 2, 2, 4, 4, 20, 1.0f), 0);
  // The margins of an empty region fit, but the window of 5 does not.
  EXPECT_EQ(susan_smoothing_8uC1(img.data(), img.data(), 4, 4, 2, 2, 0, 0, 20, 1.0f), 0);
  EXPECT_EQ(img, before);
  EXPECT_EQ(dst, dstBefore);
}

TEST(SusanFilter, PassesShrinkTheThreshold) {
  // iterations passes with thresholds t0, trunc(t0 f), ...: the driver equals
  // the kernel run by hand with 20, 17, 14 (and 10, 7).
  const int w = 30, h = 26, R = 2;
  const auto img = randomBytes(size_t(w) * h, 31);
  struct Case {
    int t0, iterations;
    std::vector<int> ts;
  };
  const Case cases[] = {{20, 3, {20, 17, 14}}, {10, 2, {10, 7}}, {20, 1, {20}}, {20, 0, {20}}};
  for (const Case& c : cases) {
    auto want = img;
    // Every hand-run pass reads neighbours from the original img and refines want as the estimate.
    // Zero iterations runs one pass, like one.
    for (int t : c.ts) ASSERT_EQ(susan_smoothing_8uC1(img.data(), want.data(), w, h, R, R, w - 2 * R, h - 2 * R, t, 1.0f), 1);
    auto got = img;
    ASSERT_EQ(susan_filter_8uC1(got.data(), w, h, R, R, w - 2 * R, h - 2 * R, c.t0, 1.0f, c.iterations, 0), 1);
    EXPECT_EQ(got, want) << c.t0 << " x" << c.iterations;
  }
}

TEST(SusanFilter, PrefilterRemovesAnImpulseThatSmoothingKeeps) {
  const int w = 15, h = 15;
  std::vector<uint8_t> img(size_t(w) * h, 40);
  img[7 * w + 7] = 220;
  auto plain = img, pre = img;
  // At threshold 10, the 180 step from the impulse gives every neighbour weight 0, so without the
  // prefilter the centre keeps 220. The directional median replaces it with 40.
  ASSERT_EQ(susan_filter_8uC1(plain.data(), w, h, 3, 3, 9, 9, 10, 1.0f, 1, 0), 1);
  ASSERT_EQ(susan_filter_8uC1(pre.data(), w, h, 3, 3, 9, 9, 10, 1.0f, 1, 1), 1);
  EXPECT_EQ(plain[7 * w + 7], 220);
  EXPECT_EQ(pre[7 * w + 7], 40);
}

TEST(SusanFilter, SingleFrameGivesThePrefilteredCurrentFrame) {
  const int w = 14, h = 12;
  auto frame = randomBytes(size_t(w) * h * 3, 12);
  const int th[3] = {20, 20, 20};
  const float sg[3] = {1, 1, 1};
  std::vector<uint8_t> dst(frame.size(), 0);
  ASSERT_EQ(susan_filter_8uC3_frames(dst.data(), frame.data(), w, h, 1, 2, 2, w - 4, h - 4, 0, th, sg, 1, 0), 1);
  // With one frame, iterations 0 and no prefilter, the result is a copy of the frame.
  EXPECT_EQ(dst, frame);
  auto want = frame;
  ASSERT_EQ(susan_median3_hv_8uCn(frame.data(), want.data(), 3, w, 2, 2, w - 4, h - 4), 1);
  ASSERT_EQ(susan_filter_8uC3_frames(dst.data(), frame.data(), w, h, 1, 2, 2, w - 4, h - 4, 0, th, sg, 1, 1), 1);
  // With the prefilter on, the result equals the three-channel directional median over the same
  // region.
  EXPECT_EQ(dst, want);
}

TEST(SusanFilter, CallerThresholdsAreKept) {
  const int w = 16, h = 16;
  auto img = randomBytes(size_t(w) * h * 3, 3);
  const int th[3] = {20, 21, 22};
  const float sg[3] = {1, 1, 1};
  // The threshold arrays are const, and four passes must leave the caller's values unchanged.
  ASSERT_EQ(susan_filter_8uC3_luma(img.data(), w, h, 2, 2, 4, 4, th, sg, 4, 0), 1);
  ASSERT_EQ(susan_filter_8uCn(img.data(), 3, w, h, 2, 2, 4, 4, th, sg, 4, 0), 1);
  EXPECT_EQ(th[0], 20);
  EXPECT_EQ(th[1], 21);
  EXPECT_EQ(th[2], 22);
}

}  // namespace
