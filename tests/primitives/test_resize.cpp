/*
 * Tests the bicubic resize for float planes and for packed 8-bit RGB. Guarded planes put a
 * four-sample NaN frame around the image, so a read outside the source makes an output NaN and a
 * write outside the destination replaces a frame NaN. cubicAt recomputes each output in double
 * from the kernel formula, with clamped taps, for comparison with the library. Other tests check
 * that a factor of 1 copies exactly, that linear ramps stay linear, that rejected calls write
 * nothing, and that each RGB channel equals the rounded float resize.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "vpp/resize.h"

namespace {

// A float plane with a frame of NaN around it, so that any read outside the
// source shows in the result.
struct Guarded {
  int w, h, step;
  std::vector<float> buf;
  // The buffer is (w + 8) × (h + 8) floats, all NaN at first; step is in bytes, 4 × (w + 8).
  Guarded(int w_, int h_) : w(w_), h(h_), step(int(sizeof(float)) * (w_ + 8)), buf(size_t(w_ + 8) * (h_ + 8), NAN) {}
  // Skips four frame rows and four frame columns to reach pixel (0,0).
  float* origin() { return buf.data() + 4 * (w + 8) + 4; }
  float& at(int x, int y) { return origin()[y * (w + 8) + x]; }
};

// The cubic convolution in double precision, straight from its definition.
double cubicAt(Guarded& src, double sx, double sy) {
  // The kernel weighs 1 at t = 0 and 0 at t = 1 and t = 2 (at t = 2, -4 + 10 - 8 + 2 = 0), so a
  // sample that falls exactly on a source pixel reproduces it.
  auto k = [](double t) {
    t = std::fabs(t);
    if (t <= 1) return 1.5 * t * t * t - 2.5 * t * t + 1;
    if (t < 2) return -0.5 * t * t * t + 2.5 * t * t - 4 * t + 2;
    return 0.0;
  };
  const double fx = std::floor(sx), fy = std::floor(sy);
  double acc = 0;
  for (int j = -1; j <= 2; ++j)
    for (int i = -1; i <= 2; ++i) {
      // Taps run from floor − 1 to floor + 2; clamping the coordinate repeats the edge pixels
      // instead of reading the frame.
      const int x = std::clamp(int(fx) + i, 0, src.w - 1), y = std::clamp(int(fy) + j, 0, src.h - 1);
      acc += k(sx - (fx + i)) * k(sy - (fy + j)) * src.at(x, y);
    }
  return acc;
}

TEST(ResizeCubic, AgreesWithTheKernelDefinition) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> d(0, 1);
  struct Case { int sw, sh, dw, dh; double fx, fy; };
  for (const Case c : {Case{17, 11, 34, 22, 2.0, 2.0}, Case{40, 30, 13, 21, 1.0 / 3, 0.7}, Case{9, 9, 9, 9, 1.0002, 1.0},
                       Case{1, 5, 4, 3, 4.0, 0.6}}) {
    Guarded src(c.sw, c.sh), dst(c.dw, c.dh);
    for (int y = 0; y < c.sh; ++y)
      for (int x = 0; x < c.sw; ++x) src.at(x, y) = d(rng);
    ASSERT_EQ(vpp::resizeCubic<float>(src.origin(), src.step, {c.sw, c.sh}, dst.origin(), dst.step, {c.dw, c.dh}, c.fx,
                                      c.fy),
              vpp::kOk);
    for (int y = 0; y < c.dh; ++y)
      for (int x = 0; x < c.dw; ++x)
        ASSERT_NEAR(dst.at(x, y), cubicAt(src, (x + 0.5) / c.fx - 0.5, (y + 0.5) / c.fy - 0.5), 1e-5)
            << c.sw << " " << x << "," << y;
    // Only the region is written.
    for (int x = -4; x < c.dw + 4; ++x) EXPECT_TRUE(std::isnan(dst.at(x, -1)) && std::isnan(dst.at(x, c.dh)));
  }
}

TEST(ResizeCubic, FactorOneIsACopyAndRampsStayRamps) {
  Guarded src(23, 19), same(23, 19), big(46, 38);
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x < 23; ++x) src.at(x, y) = 0.25f * x - 0.5f * y;
  vpp::resizeCubic<float>(src.origin(), src.step, {23, 19}, same.origin(), same.step, {23, 19}, 1.0, 1.0);
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x < 23; ++x) ASSERT_EQ(same.at(x, y), src.at(x, y));
  vpp::resizeCubic<float>(src.origin(), src.step, {23, 19}, big.origin(), big.step, {46, 38}, 2.0, 2.0);
  // Cubic convolution reproduces a linear function whenever no tap is clamped; x = 4 maps to 1.75
  // (taps 0 to 3) and x = 41 maps to 20.25 (taps 19 to 22), both inside the 23-wide source, and
  // rows 4 to 33 likewise.
  for (int y = 4; y < 34; ++y)
    for (int x = 4; x < 42; ++x)
      ASSERT_NEAR(big.at(x, y), 0.25f * ((x + 0.5f) / 2 - 0.5f) - 0.5f * ((y + 0.5f) / 2 - 0.5f), 1e-5);
}

TEST(ResizeCubic, RejectsWithoutWriting) {
  Guarded src(8, 8), dst(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) src.at(x, y) = 1.0f, dst.at(x, y) = 7.0f;
  auto call = [&](const float* s, float* d, vpp::Roi ss, vpp::Roi ds, double fx, double fy) {
    return vpp::resizeCubic<float>(s, src.step, ss, d, dst.step, ds, fx, fy);
  };
  EXPECT_EQ(call(nullptr, dst.origin(), {8, 8}, {8, 8}, 1, 1), vpp::kNullPtrErr);
  EXPECT_EQ(call(src.origin(), nullptr, {8, 8}, {8, 8}, 1, 1), vpp::kNullPtrErr);
  EXPECT_EQ(call(src.origin(), dst.origin(), {0, 8}, {8, 8}, 1, 1), vpp::kSizeErr);
  EXPECT_EQ(call(src.origin(), dst.origin(), {8, 8}, {8, -1}, 1, 1), vpp::kSizeErr);
  for (const double f : {0.0, -2.0, std::nan(""), std::numeric_limits<double>::infinity()})
    EXPECT_EQ(call(src.origin(), dst.origin(), {8, 8}, {8, 8}, f, 1), vpp::kResizeFactorErr) << f;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(dst.at(x, y), 7.0f);
  // A tiny factor samples far outside the source: every tap is the edge.
  EXPECT_EQ(call(src.origin(), dst.origin(), {8, 8}, {8, 8}, 1e-300, 1e-300), vpp::kOk);
  // The four weights sum to 1, so when every tap is clamped to the same constant 1 the output
  // stays 1.
  EXPECT_NEAR(dst.at(3, 3), 1.0f, 1e-6f);
}

// Packed 8-bit RGB: each channel is the float resize of that channel rounded
// to nearest (ties to even) and saturated, bit for bit, and the rows end
// where the region does.
TEST(ResizeCubic, PackedRgbIsThePerChannelFloatResizeRounded) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> d(0, 255);
  struct Case { int sw, sh, dw, dh; double fx, fy; };
  for (const Case c : {Case{21, 13, 31, 13, 1.5, 1.0}, Case{16, 10, 16, 20, 1.0, 2.0}, Case{7, 5, 3, 9, 0.4, 1.9}}) {
    // Both row steps are longer than 3 × width, and the destination starts at 0xEE, so padding
    // bytes that change are caught.
    const int sStep = 3 * c.sw + 3, dStep = 3 * c.dw + 6;
    std::vector<uint8_t> src(size_t(sStep) * c.sh), dst(size_t(dStep) * c.dh, 0xEE);
    // Black and white at random: the cubic overshoots both ends.
    for (auto& v : src) v = uint8_t(d(rng) % 2 ? 255 : 0);
    ASSERT_EQ(vpp::resizeCubic_8u_C3(src.data(), sStep, {c.sw, c.sh}, dst.data(), dStep, {c.dw, c.dh}, c.fx, c.fy),
              vpp::kOk);
    for (int ch = 0; ch < 3; ++ch) {
      std::vector<float> plane(size_t(c.sw) * c.sh), out(size_t(c.dw) * c.dh);
      for (int y = 0; y < c.sh; ++y)
        for (int x = 0; x < c.sw; ++x) plane[size_t(y) * c.sw + x] = src[size_t(y) * sStep + 3 * x + ch];
      ASSERT_EQ(vpp::resizeCubic_32f_C1(plane.data(), 4 * c.sw, {c.sw, c.sh}, out.data(), 4 * c.dw, {c.dw, c.dh},
                                        c.fx, c.fy),
                vpp::kOk);
      for (int y = 0; y < c.dh; ++y)
        for (int x = 0; x < c.dw; ++x) {
          const float f = out[size_t(y) * c.dw + x];
          // Clamp first, then round to nearest; std::nearbyint in the default rounding mode sends
          // ties to even.
          const int want = f <= 0 ? 0 : (f >= 255 ? 255 : int(std::nearbyint(f)));
          ASSERT_EQ(dst[size_t(y) * dStep + 3 * x + ch], want) << x << "," << y << " channel " << ch;
        }
    }
    for (int y = 0; y < c.dh; ++y)
      for (int k = 3 * c.dw; k < dStep; ++k) ASSERT_EQ(dst[size_t(y) * dStep + k], 0xEE);
  }
}

}  // namespace
