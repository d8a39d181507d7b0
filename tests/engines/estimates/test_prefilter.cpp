/*
 * Tests the 8-bit and 16-bit frame prefilter, in single-plane and three-plane forms, against a
 * scalar reference. The reference blurs the interior, gains the difference between each sample and
 * its blur, and writes the result back. Each test compares every sample exactly. Other tests check
 * that the AVX2 rows equal the portable rows, pin down printed gains, check how the work images
 * are sized, check that the ring is kept and that each plane takes its own strength, check the 5x5
 * rounding, and check that frames run on several threads equal the serial results.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engines/estimates/prefilter.h"
#include "image/core/parallel.h"
#include "support/test_images.h"
#include "vpp/cpu.h"
#include "vpp/filter_kernel.h"

namespace {

using vptest::fillRandom;
using vptest::samples;

// ---- the reference, one whole-image step at a time

int32_t m32(int32_t p) { return (p + 15 + ((p >> 5) & 1)) >> 5; }

// Weighted sum over the neighbourhood: a separable 1-2-1 kernel whose weights total 16, or the 5x5
// table whose weights total 571.
template <class T>
T blurAt(const Image<T>& f, int x, int y, bool wide) {
  static const int g3[3] = {1, 2, 1};
  static const int g5[25] = {2, 7, 12, 7, 2, 7, 31, 52, 31, 7, 12, 52, 127, 52, 12, 7, 31, 52, 31, 7, 2, 7, 12, 7, 2};
  int32_t s = 0;
  if (!wide) {
    for (int j = -1; j <= 1; ++j)
      for (int i = -1; i <= 1; ++i) s += g3[j + 1] * g3[i + 1] * f.at(x + i, y + j);
    // Divides by 16 and rounds halves to even: s = 24 (1.5) gives 2, s = 40 (2.5) gives 2.
    return T((s + ((s >> 4) & 1) + 7) >> 4);
  }
  for (int j = -2; j <= 2; ++j)
    for (int i = -2; i <= 2; ++i) s += g5[(j + 2) * 5 + i + 2] * f.at(x + i, y + j);
  if constexpr (std::is_same_v<T, uint8_t>) {
    // Adds 286, about half of 571, then multiplies by a fixed-point reciprocal to round s / 571 to
    // the nearest integer.
    return T((uint32_t(s + 286) * 29382u) >> 24);  // fits 32 bits unsigned
  } else {
    // 18710814 is 571 * 32768 + 286, so the most negative reachable sum becomes non-negative
    // before the unsigned multiply.
    const uint64_t bracket = uint64_t(uint32_t(s + 18710814)) * 7521834u;
    // Subtracting 32768 undoes the offset folded into the bracket above.
    return T(int64_t(bracket >> 32) - 32768);
  }
}

template <class T>
void referencePrefilter(Image<T>& f, float strength, bool wide) {
  // Written as a negated comparison, so a NaN strength also returns unchanged, as the printed NaN
  // case expects.
  if (!(double(strength) > 1.05)) return;
  // The gain in 32nds, with strength capped at 8: a strength of 2.0 gives k = 64, and 40.0 gives
  // 256.
  int k = int(std::min(strength, 8.0f) * 32.0f);
  if (std::is_same_v<T, uint8_t>) k = std::min(k, 255);
  // Pixels closer than r to any edge have no full neighbourhood and are never written, so frames
  // of size 2r or less come back unchanged.
  const int r = wide ? 2 : 1, W = f.width, H = f.height;
  Image<T> blur(W, H), up(W, H), down(W, H);
  for (int y = r; y < H - r; ++y)
    for (int x = r; x < W - r; ++x) blur.at(x, y) = blurAt(f, x, y, wide);
  // Only the interior has a blur; the ring keeps its values.
  for (int y = r; y < H - r; ++y)
    for (int x = r; x < W - r; ++x) {
      const int fv = f.at(x, y), bv = blur.at(x, y);
      if constexpr (std::is_same_v<T, uint8_t>) {
        // In the 8-bit path, positive and negative detail are gained, rounded and saturated at 255
        // separately. For sample 120, blur 100 and k = 64, up is m32(20 * 64) = 40, which gives
        // 140.
        up.at(x, y) = T(std::max(fv - bv, 0));
        up.at(x, y) = T(std::min(m32(up.at(x, y) * k), 255));
        down.at(x, y) = T(std::max(bv - fv, 0));
        down.at(x, y) = T(std::min(m32(down.at(x, y) * k), 255));
        // Adds the upward detail and clamps, then subtracts the downward detail and clamps, so
        // each saturation is applied on its own.
        int v = std::min(bv + up.at(x, y), 255);
        f.at(x, y) = T(std::max(v - down.at(x, y), 0));
      } else {
        // In the 16-bit path there is one signed difference, and the difference, the gained detail
        // and the result are each clamped to the int16 range.
        int d = std::clamp(fv - bv, -32768, 32767);
        d = std::clamp(m32(d * k), -32768, 32767);
        f.at(x, y) = T(std::clamp(bv + d, -32768, 32767));
      }
    }
}

template <class T>
class PrefilterTest : public ::testing::Test {};
using SampleTypes = ::testing::Types<uint8_t, int16_t>;
TYPED_TEST_SUITE(PrefilterTest, SampleTypes);

// Overloads map each sample type to its entry point, so the typed tests can call one name.
void run(PrefilterWork<uint8_t>& w, Image<uint8_t>& f, float s, int wide) { prefilterFrame_8u(w, f, s, wide); }
void run(PrefilterWork<int16_t>& w, Image<int16_t>& f, float s, int wide) { prefilterFrame_16s(w, f, s, wide); }

TYPED_TEST(PrefilterTest, MatchesTheStepByStepDefinition) {
  using T = TypeParam;
  const double hi = std::is_same_v<T, uint8_t> ? 255 : 32767;
  PrefilterWork<T> work;
  uint32_t seed = 1;
  for (int wide : {0, 1})
    for (float strength : {1.0f, 1.05f, 1.0500001f, 1.5f, 2.0f, 3.3f, 7.99f, 8.0f, 40.0f})
      for (int size : {5, 6, 17, 40}) {
        // Three columns wider than tall, so that mixing up width and height shows as a mismatch.
        Image<T> f(size + 3, size), want(size + 3, size);
        fillRandom(f, seed++, 0, hi);
        for (int y = 0; y < f.height; ++y)
          for (int x = 0; x < f.width; ++x) want.at(x, y) = f.at(x, y);
        referencePrefilter(want, strength, wide != 0);
        run(work, f, strength, wide);
        ASSERT_EQ(samples(f), samples(want)) << "wide " << wide << " strength " << strength << " size " << size;
      }
}

// The detail rows compiled for AVX2 against the portable rows at widths
// that leave every tail of the compiler's vectors, both blurs, gains that
// saturate and samples at the extremes.
TYPED_TEST(PrefilterTest, VectorRowsEqualThePortableRows) {
  using T = TypeParam;
  if (!vpp::cpu::hasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  const double lo = std::is_same_v<T, uint8_t> ? 0 : -32768, hi = std::is_same_v<T, uint8_t> ? 255 : 32767;
  PrefilterWork<T> work;
  uint32_t seed = 50;
  for (int wide : {0, 1})
    for (float strength : {1.5f, 3.3f, 8.0f})
      for (int width : {9, 31, 33, 47, 64, 65, 100, 154}) {
        Image<T> portable(width, 12), vector(width, 12);
        fillRandom(portable, seed++, lo, hi);
        for (int y = 0; y < 12; ++y)
          for (int x = 0; x < width; ++x) vector.at(x, y) = portable.at(x, y);
        // Runs the portable rows first and the AVX2 rows second on equal copies, both with the
        // same work record. AVX2 is left allowed afterwards.
        vpp::cpu::allowAvx2(false);
        run(work, portable, strength, wide);
        vpp::cpu::allowAvx2(true);
        run(work, vector, strength, wide);
        ASSERT_EQ(samples(vector), samples(portable)) << "wide " << wide << " strength " << strength << " width "
                                                      << width;
      }
}

// Printed cases: a centre pixel over a 3x3 neighbourhood whose blur at the
// centre is exactly 100 (centre c, edges 100, corners chosen to make the
// weighted sum 1600).
template <class T>
int centreAfter(int centre, float strength) {
  Image<T> f(5, 5);
  // The 1-2-1 weights give centre 4, edges 2 each and corners 1 each, so 4c + 800 + 4 * corners =
  // 1600 gives corners = 200 - c. For c = 120, the corners are 80.
  const int corners = (1600 - 4 * centre - 800) / 4;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) f.at(x, y) = T(100);
  for (int y : {1, 3})
    for (int x : {1, 3}) f.at(x, y) = T(corners);
  f.at(2, 2) = T(centre);
  PrefilterWork<T> w;
  run(w, f, strength, 0);
  return f.at(2, 2);
}

TEST(Prefilter, PrintedGains) {
  EXPECT_EQ(centreAfter<uint8_t>(120, 2.0f), 140);
  EXPECT_EQ(centreAfter<uint8_t>(80, 2.0f), 60);
  EXPECT_EQ(centreAfter<int16_t>(120, 2.0f), 140);
  EXPECT_EQ(centreAfter<int16_t>(80, 2.0f), 60);
  // The next float above 1.05: k = 33, gain 1.03125; 16 * 33 / 32 = 16.5 goes to 16.
  EXPECT_EQ(centreAfter<uint8_t>(116, 1.0500001f), 116);
  // The 8-bit up-detail for centre 132 is 32, and 32 * 33 / 32 = 33.
  EXPECT_EQ(centreAfter<uint8_t>(132, 1.0500001f), 133);  // 32 * 33 / 32 = 33
  EXPECT_EQ(centreAfter<uint8_t>(120, 1.05f), 120) << "1.05f is not above 1.05";
  // Strength 8 or more: 8-bit k = 255 (20 * 255 / 32 = 159.4, clamped at 255),
  // 16-bit k = 256 (gain 8).
  EXPECT_EQ(centreAfter<uint8_t>(120, 8.0f), 255);
  // 100.0 is capped like 8.0: the down-detail is m32(20 * 255) = 159, and 100 - 159 clamps at 0.
  EXPECT_EQ(centreAfter<uint8_t>(80, 100.0f), 0);
  EXPECT_EQ(centreAfter<int16_t>(120, 8.0f), 260);
  // 9.0 is capped at 8, so k = 256 and the detail is -20 * 8 = -160, giving 100 - 160 = -60.
  EXPECT_EQ(centreAfter<int16_t>(80, 9.0f), -60) << "16-bit results may go negative";
  EXPECT_EQ(centreAfter<uint8_t>(120, std::nanf("")), 120);
}

TEST(Prefilter, WorkImagesFollowTheFrameSize) {
  PrefilterWork<uint8_t> w;
  EXPECT_TRUE(w.blur.empty() && w.detailUp.empty() && w.detailDown.empty());
  Image<uint8_t> a(20, 10), b(21, 10);
  fillRandom(a, 1, 0, 255);
  fillRandom(b, 2, 0, 255);
  // The work images take the frame's size even when the strength is at or below the threshold and
  // nothing is filtered.
  prefilterFrame_8u(w, a, 1.0f, 0);  // below the threshold, still sized
  EXPECT_EQ(w.blur.width, 20);
  EXPECT_EQ(w.detailDown.height, 10);
  const uint8_t* blur = w.blur.data;
  prefilterFrame_8u(w, a, 2.0f, 0);
  EXPECT_EQ(w.blur.data, blur) << "same size: reused";
  // A new width resizes all three work images, whatever the strength.
  prefilterFrame_8u(w, b, 0.5f, 0);
  EXPECT_EQ(w.blur.width, 21);
  EXPECT_EQ(w.detailUp.width, 21);
  EXPECT_EQ(w.detailDown.width, 21);
  // Another height alone reallocates too.
  Image<uint8_t> c(21, 13);
  fillRandom(c, 3, 0, 255);
  prefilterFrame_8u(w, c, 2.0f, 0);
  EXPECT_EQ(w.blur.height, 13);
  EXPECT_EQ(w.detailUp.height, 13);
  EXPECT_EQ(w.detailDown.height, 13);
  Image<uint8_t> empty;
  // An empty frame leaves the work images empty.
  prefilterFrame_8u(w, empty, 2.0f, 0);
  EXPECT_TRUE(w.blur.empty());
}

TYPED_TEST(PrefilterTest, RingAndTinyFramesKeepTheirValues) {
  using T = TypeParam;
  for (int wide : {0, 1}) {
    const int r = wide ? 2 : 1;
    for (int size : {2, 3, 4, 5, 12}) {
      Image<T> f(size, size), orig(size, size);
      // Seeded per size so that each size uses different samples.
      fillRandom(f, 40 + size, 0, 250);
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) orig.at(x, y) = f.at(x, y);
      PrefilterWork<T> w;
      run(w, f, 4.0f, wide);
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
          if (x < r || y < r || x >= size - r || y >= size - r || size <= 2 * r) {
            ASSERT_EQ(f.at(x, y), orig.at(x, y)) << x << "," << y;
          }
    }
  }
}

TEST(Prefilter, PlanesTakeTheirOwnStrength) {
  PlanarImage<uint8_t> f(16, 12);
  Image<uint8_t> planes[3];
  for (int p = 0; p < 3; ++p) {
    planes[p].allocate(16, 12);
    fillRandom(planes[p], 60 + p, 0, 255);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x) f.plane(p)[y * f.step + x] = planes[p].at(x, y);
  }
  const float strength[3] = {2.5f, 1.0f, 3.0f};
  PrefilterWork<uint8_t> w;
  // Plane 1 has strength 1.0, which is not above the threshold, so the reference leaves it
  // untouched as well.
  prefilterFrame_8uP3(w, f, strength, 0);
  for (int p = 0; p < 3; ++p) {
    referencePrefilter(planes[p], strength[p], false);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x) ASSERT_EQ(f.plane(p)[y * f.step + x], planes[p].at(x, y)) << p;
  }
  PlanarImage<int16_t> g(9, 9);
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 9; ++x) g.plane(p)[y * g.step / 2 + x] = int16_t((x * 37 + y * 11 + p * 5) % 300);
  Image<int16_t> g0(9, 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) g0.at(x, y) = g.plane(0)[y * g.step / 2 + x];
  const float s16[3] = {4.0f, 1.0f, 1.0f};
  PrefilterWork<int16_t> w16;
  // Wide blur with strength 4 on plane 0 only. The planes are 9 x 9, which leaves a 5 x 5
  // interior.
  prefilterFrame_16sP3(w16, g, s16, 1);
  referencePrefilter(g0, 4.0f, true);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) ASSERT_EQ(g.plane(0)[y * g.step / 2 + x], g0.at(x, y));
  EXPECT_EQ(g.plane(1)[3], int16_t((3 * 37 + 5) % 300)) << "strength 1 leaves the plane";
}

// The filter's division by 571 (float reciprocal for 8-bit, double division
// for 16-bit) agrees with the integer forms over every reachable sum.
TEST(Prefilter, Gauss5RoundingAgreesWithTheIntegerForms) {
  const float recip = 1.0f / 571.0f;
  // Covers every sum an 8-bit 5x5 blur can reach, from 0 to 571 * 255.
  for (int32_t s = 0; s <= 571 * 255; ++s)
    ASSERT_EQ((vpp::detail::quotientRound<uint8_t, int32_t>(s, 571, recip)), (uint32_t(s + 286) * 29382u) >> 24) << s;
  // Covers every reachable 16-bit sum and stops at the first sum that differs.
  for (int32_t s = -571 * 32768; s <= 571 * 32767; ++s) {
    const int want = int(int64_t((uint64_t(uint32_t(s + 18710814)) * 7521834u) >> 32) - 32768);
    if ((vpp::detail::quotientRound<int16_t, int32_t>(s, 571, recip)) != want) FAIL() << s;
  }
}

// Frames prefiltered on several threads at once, each with its own work
// record, equal the single-thread results.
TEST(Prefilter, ParallelFramesMatchSerial) {
  constexpr int kFrames = 12;
  std::vector<Image<int16_t>> serial(kFrames), parallel(kFrames);
  for (int t = 0; t < kFrames; ++t) {
    serial[t].allocate(50 + t, 30);
    parallel[t].allocate(50 + t, 30);
    fillRandom(serial[t], 300 + t, 0, 32767);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 50 + t; ++x) parallel[t].at(x, y) = serial[t].at(x, y);
  }
  PrefilterWork<int16_t> w;
  // One work record is reused while the frame width grows, so each call resizes it. Strengths run
  // from 1.5 to 7.0 and the blur alternates between 3x3 and 5x5.
  for (int t = 0; t < kFrames; ++t) prefilterFrame_16s(w, serial[t], 1.5f + t * 0.5f, t % 2);
  parallelFor(kFrames, [&](int t) {
    // Each task owns its work record, so no two calls share buffers.
    PrefilterWork<int16_t> own;
    prefilterFrame_16s(own, parallel[t], 1.5f + t * 0.5f, t % 2);
  }, 4);
  for (int t = 0; t < kFrames; ++t) EXPECT_EQ(samples(serial[t]), samples(parallel[t]));
}

}  // namespace
