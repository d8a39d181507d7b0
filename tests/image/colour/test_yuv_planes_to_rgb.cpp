// Float YUV planes to packed RGB with aspect resize: the 8-bit rounding and
// the fixed-point conversion bit for bit, the output sizes, the region and
// the rejected calls.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "image/colour/yuv_planes_to_rgb.h"
#include "support/colour_reference.h"
#include "vpp/resize.h"

namespace {

using vptest::Px;

// Three float planes of one size. run passes them with the parameters and lets the function size
// and fill dst.
struct Planes {
  Image<float> y, u, v;
  Planes(int w, int h) : y(w, h), u(w, h), v(w, h) {}
  void fill(float fy, float fu, float fv) {
    for (Image<float>* p : {&y, &u, &v})
      for (int r = 0; r < p->height; ++r)
        for (int x = 0; x < p->width; ++x) p->rowPtr(r)[x] = p == &y ? fy : (p == &u ? fu : fv);
  }
  // A fixed seed gives each test the same samples; the planes are drawn one after another from a
  // single generator.
  void randomize(uint32_t seed, float lo, float hi) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(lo, hi);
    for (Image<float>* p : {&y, &u, &v})
      for (int r = 0; r < p->height; ++r)
        for (int x = 0; x < p->width; ++x) p->rowPtr(r)[x] = d(rng);
  }
  int run(const YuvToRgbParams& p, Image<uint8_t, 3>& dst) const { return yuvPlanesToRgb_32f8u(&p, &y, &u, &v, &dst); }
};

YuvToRgbParams neutral() {
  YuvToRgbParams p;
  initYuvToRgbParams(&p);
  return p;
}

// Nearest, ties to even, saturated to 0..255.
int round8(float v) { return v <= 0.0f ? 0 : (v >= 255.0f ? 255 : int(std::nearbyint(v))); }

// Pixel x begins at byte 3*x of its row.
Px pixel(const Image<uint8_t, 3>& img, int x, int y) {
  const uint8_t* p = img.rowPtr(y) + 3 * x;
  return {p[0], p[1], p[2]};
}

TEST(YuvPlanesToRgb, NeutralSettings) {
  const YuvToRgbParams p = neutral();
  EXPECT_EQ(p.yOffset, 0.0f);
  EXPECT_EQ(p.yGain, 1.0f);
  EXPECT_EQ(p.chromaGain, 1.0f);
  EXPECT_EQ(p.uCentre, 1.0f);
  EXPECT_EQ(p.aspect, 1.0f);
  EXPECT_EQ(p.roi.x | p.roi.y | p.roi.width | p.roi.height, 0);
  Planes in(5, 4);
  // Y 100 with U and V at the 128 centre must give grey 100 in every channel.
  in.fill(100, 128, 128);
  Image<uint8_t, 3> dst;
  ASSERT_EQ(in.run(p, dst), 1);
  ASSERT_EQ(dst.width, 5);
  ASSERT_EQ(dst.height, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(pixel(dst, x, y), (Px{100, 100, 100}));
}

// Gains, offsets and the U centre, one product and one sum a sample in
// single precision, rounded to 8 bits, then the 16.16 conversion.
TEST(YuvPlanesToRgb, BitExactAgainstTheFormulas) {
  struct Case { float yOffset, yGain, chromaGain, uCentre; };
  for (const Case c : {Case{0, 1, 1, 1}, Case{-16.5f, 1.164f, 1.3f, 1.0f}, Case{12.25f, 0.8f, 0.7f, 0.9f},
                       Case{0, 1, 2.5f, 1.1f}, Case{300, -1, -1, 0}}) {
    Planes in(37, 23);
    // The range goes past 0..255, so round8 saturates at both ends.
    in.randomize(7, -20.0f, 275.0f);
    // Exact halves, where ties to even decide.
    for (int x = 0; x < 37; ++x) in.y.rowPtr(0)[x] = in.u.rowPtr(1)[x] = in.v.rowPtr(2)[x] = 0.5f + float(x);
    YuvToRgbParams p = neutral();
    p.yOffset = c.yOffset, p.yGain = c.yGain, p.chromaGain = c.chromaGain, p.uCentre = c.uCentre;
    Image<uint8_t, 3> dst;
    ASSERT_EQ(in.run(p, dst), 1);
    // The offsets keep 128 fixed when uCentre is 1. Gain 1.3 gives uOff -38.4, and 128*1.3 - 38.4
    // = 128. Gain 1 with uCentre 0.9 gives uOff 12.8, so U 100 becomes 112.8.
    const float uOff = 128.0f * (1.0f - c.chromaGain * c.uCentre), vOff = 128.0f * (1.0f - c.chromaGain);
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x) {
        const int Y = round8(in.y.rowPtr(y)[x] * c.yGain + c.yOffset);
        const int U = round8(in.u.rowPtr(y)[x] * c.chromaGain + uOff);
        const int V = round8(in.v.rowPtr(y)[x] * c.chromaGain + vOff);
        ASSERT_EQ(pixel(dst, x, y), vptest::refRgbFromYuv8(Y, U, V)) << x << "," << y;
      }
  }
}

TEST(YuvPlanesToRgb, UCentreShiftsUOnly) {
  Planes in(4, 2);
  in.fill(120, 100, 100);
  YuvToRgbParams p = neutral();
  p.uCentre = 0.9f;
  Image<uint8_t, 3> dst;
  ASSERT_EQ(in.run(p, dst), 1);
  // U becomes 112.8, rounded 113; V stays 100.
  EXPECT_EQ(pixel(dst, 3, 1), vptest::refRgbFromYuv8(120, 113, 100));
}

TEST(YuvPlanesToRgb, OutputSizesFollowTheAspect) {
  Planes in(100, 50);
  in.randomize(3, 0, 255);
  struct Case { float aspect; int w, h; };
  // Above 1 the width is multiplied, below 1 the height is divided, and the result is truncated.
  // 1.017 gives 101.7, so 101; 0.3 gives 166.67, so 166. Within 0.0001 of 1 the size stays
  // unchanged.
  for (const Case c : {Case{1.00005f, 100, 50}, Case{0.99995f, 100, 50}, Case{1.5f, 150, 50}, Case{0.5f, 100, 100},
                       Case{1.01f, 101, 50}, Case{0.3f, 100, 166}, Case{1.017f, 101, 50}}) {
    YuvToRgbParams p = neutral();
    p.aspect = c.aspect;
    Image<uint8_t, 3> dst;
    ASSERT_EQ(in.run(p, dst), 1) << c.aspect;
    EXPECT_EQ(dst.width, c.w) << c.aspect;
    EXPECT_EQ(dst.height, c.h) << c.aspect;
  }
}

// The stretched picture is the cubic resize of the unstretched one, also
// for a stretch just beyond the 0.0001 that counts as none.
TEST(YuvPlanesToRgb, AStretchIsTheCubicResizeOfTheConversion) {
  Planes in(40, 30);
  in.randomize(9, 30, 220);
  Image<uint8_t, 3> plain;
  ASSERT_EQ(in.run(neutral(), plain), 1);
  struct Case { float aspect; double fx, fy; };
  // By the same truncation, 40*1.0002 still gives width 40, so the size alone would not show that
  // a resize ran.
  for (const Case c : {Case{1.5f, 1.5, 1.0}, Case{0.7f, 1.0, 1.0 / double(0.7f)}, Case{1.0002f, double(1.0002f), 1.0},
                       Case{0.9998f, 1.0, 1.0 / double(0.9998f)}}) {
    YuvToRgbParams p = neutral();
    p.aspect = c.aspect;
    Image<uint8_t, 3> got;
    ASSERT_EQ(in.run(p, got), 1);
    Image<uint8_t, 3> want(got.width, got.height);
    ASSERT_EQ(vpp::resizeCubic_8u_C3(plain.data, plain.step, {40, 30}, want.data, want.step, {got.width, got.height},
                                     c.fx, c.fy),
              vpp::kOk);
    bool moved = false;
    for (int y = 0; y < got.height; ++y)
      for (int x = 0; x < got.width; ++x) {
        ASSERT_EQ(pixel(got, x, y), pixel(want, x, y)) << x << "," << y;
        // The case counts as moved if any pixel differs from the plain conversion or lies outside
        // its size. This proves the near-1 aspects were not treated as no stretch.
        moved = moved || y >= plain.height || x >= plain.width || pixel(want, x, y) != pixel(plain, x, y);
      }
    EXPECT_TRUE(moved) << c.aspect << ": the resize must differ from the plain conversion";
  }
}

TEST(YuvPlanesToRgb, TheRegionIsReadFromItsOrigin) {
  Planes in(20, 16);
  in.randomize(5, 0, 255);
  Image<uint8_t, 3> whole;
  ASSERT_EQ(in.run(neutral(), whole), 1);
  YuvToRgbParams p = neutral();
  // Origin (3, 5) with size 9x7, so part(x, y) must equal whole(3 + x, 5 + y).
  p.roi = Rect{3, 5, 9, 7};
  Image<uint8_t, 3> part;
  ASSERT_EQ(in.run(p, part), 1);
  ASSERT_EQ(part.width, 9);
  ASSERT_EQ(part.height, 7);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) ASSERT_EQ(pixel(part, x, y), pixel(whole, 3 + x, 5 + y));
  // A zero width means the whole Y plane, whatever the other fields hold.
  for (const Rect r : {Rect{7, 9, 0, 5}, Rect{-4, 100, 8, 0}}) {
    p.roi = r;
    Image<uint8_t, 3> all;
    ASSERT_EQ(in.run(p, all), 1);
    ASSERT_EQ(all.width, 20);
    ASSERT_EQ(all.height, 16);
    // The bottom-right pixel matches the full conversion, so no offset was applied.
    EXPECT_EQ(pixel(all, 19, 15), pixel(whole, 19, 15));
  }
}

TEST(YuvPlanesToRgb, ADestinationOfTheRightSizeKeepsItsBlock) {
  Planes in(8, 8);
  in.fill(50, 128, 128);
  // A destination already 8x8 keeps its data pointer, while the 3x3 one is resized to the plane's
  // 8x8.
  Image<uint8_t, 3> dst(8, 8);
  const uint8_t* before = dst.data;
  ASSERT_EQ(in.run(neutral(), dst), 1);
  EXPECT_EQ(dst.data, before);
  Image<uint8_t, 3> other(3, 3);
  ASSERT_EQ(in.run(neutral(), other), 1);
  EXPECT_EQ(other.width, 8);
}

TEST(YuvPlanesToRgb, RejectedCallsLeaveTheDestination) {
  Planes in(16, 8);
  in.fill(10, 128, 128);
  Image<float> smallU(16, 4);
  Image<uint8_t, 3> dst(2, 2);
  // Each row of the 2x2 three-channel image is 6 bytes, all set to 77, so rowPtr(1)[5] is its last
  // byte.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 6; ++x) dst.rowPtr(y)[x] = 77;
  const uint8_t* block = dst.data;
  auto untouched = [&] { return dst.data == block && dst.width == 2 && dst.rowPtr(1)[5] == 77; };
  const float inf = std::numeric_limits<float>::infinity();
  // Besides zero, negative, NaN and infinite aspects, 1e30 would make the width about 16e30 and
  // 1e-30 would make the height about 8e30. Both are far past int range, and denorm_min is further
  // still.
  for (const float a : {0.0f, -1.5f, std::nanf(""), inf, -inf, 1e-30f, 1e30f, std::numeric_limits<float>::denorm_min()}) {
    YuvToRgbParams p = neutral();
    p.aspect = a;
    EXPECT_EQ(in.run(p, dst), 0) << a;
    EXPECT_TRUE(untouched()) << a;
  }
  // Negative sizes and origins are refused. So is x 13 + 4 = 17 past width 16, y 5 + 4 = 9 past
  // height 8, and an x of INT_MAX whose end overflows int.
  for (const Rect r : {Rect{0, 0, -3, 4}, Rect{0, 0, 4, -1}, Rect{-1, 0, 4, 4}, Rect{13, 0, 4, 4}, Rect{0, 5, 4, 4},
                       Rect{2147483647, 0, 4, 4}}) {
    YuvToRgbParams p = neutral();
    p.roi = r;
    EXPECT_EQ(in.run(p, dst), 0) << r.x << "," << r.y << " " << r.width << "x" << r.height;
    EXPECT_TRUE(untouched());
  }
  const YuvToRgbParams p = neutral();
  // A U plane of half the height, a null plane, null parameters, a null destination and an empty Y
  // plane are each refused. After all of these the destination is still untouched.
  EXPECT_EQ(yuvPlanesToRgb_32f8u(&p, &in.y, &smallU, &in.v, &dst), 0);
  EXPECT_EQ(yuvPlanesToRgb_32f8u(&p, &in.y, nullptr, &in.v, &dst), 0);
  EXPECT_EQ(yuvPlanesToRgb_32f8u(nullptr, &in.y, &in.u, &in.v, &dst), 0);
  EXPECT_EQ(yuvPlanesToRgb_32f8u(&p, &in.y, &in.u, &in.v, nullptr), 0);
  Image<float> empty;
  EXPECT_EQ(yuvPlanesToRgb_32f8u(&p, &empty, &in.u, &in.v, &dst), 0);
  EXPECT_TRUE(untouched());
}

}  // namespace
