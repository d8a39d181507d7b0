// Lanczos-3 and super-sampling resize of 8u and 16u planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "test_filter_common.h"
#include "vpp/resize.h"

namespace {

using vptest::Field;

enum class Kind { Lanczos, Super };

// Allocates a scratch buffer of resizeBufferSize bytes on each call and passes it to the fast
// form; the reference forms take no buffer.
template <class T>
int resizeFast(Kind k, const Field<T>& s, Field<T>& d, double fx, double fy) {
  std::vector<unsigned char> buf(size_t(vpp::resizeBufferSize({s.width, s.height}, {d.width, d.height})));
  return k == Kind::Lanczos
             ? vpp::resizeLanczos3<T>(s.origin(), s.step, {s.width, s.height}, d.origin(), d.step,
                                      {d.width, d.height}, fx, fy, buf.data())
             : vpp::resizeSuperSample<T>(s.origin(), s.step, {s.width, s.height}, d.origin(), d.step,
                                         {d.width, d.height}, fx, fy, buf.data());
}

template <class T>
int resizeRef(Kind k, const Field<T>& s, Field<T>& d, double fx, double fy) {
  return k == Kind::Lanczos ? vpp::resizeLanczos3Ref<T>(s.origin(), s.step, {s.width, s.height}, d.origin(), d.step,
                                                        {d.width, d.height}, fx, fy)
                            : vpp::resizeSuperSampleRef<T>(s.origin(), s.step, {s.width, s.height}, d.origin(),
                                                           d.step, {d.width, d.height}, fx, fy);
}

struct Case {
  Kind kind;
  int sw, sh, dw, dh;
};

const std::vector<Case>& cases() {
  // Built once on first use. Lanczos cases enlarge, shrink, keep the size, and start from a
  // one-column source; super-sample cases only shrink or keep the size, and RejectsWithoutWriting
  // expects that form to reject a factor of 1.5.
  static const std::vector<Case> c = {
      {Kind::Lanczos, 17, 11, 34, 22}, {Kind::Lanczos, 40, 30, 23, 17}, {Kind::Lanczos, 9, 9, 9, 9},
      {Kind::Lanczos, 1, 5, 4, 3},     {Kind::Lanczos, 64, 48, 153, 115}, {Kind::Super, 40, 30, 10, 7},
      {Kind::Super, 33, 17, 5, 8},     {Kind::Super, 100, 60, 13, 29},  {Kind::Super, 8, 8, 8, 8},
      {Kind::Super, 7, 3, 1, 1}};
  return c;
}

// The row pass and the per-pixel definition make the same sums in the same
// order; only the region is written.
template <class T>
void expectFastEqualsReference() {
  for (const Case& c : cases()) {
    // Destinations start at 77 so that untouchedOutside can spot any write beyond the dw x dh
    // region.
    Field<T> src(c.sw, c.sh, 0);
    // The random range is the full range of the sample type: 255 for 8u, 65535 for 16u.
    src.fillRandom(uint32_t(c.sw * 31 + c.dw), 0, std::is_same_v<T, uint8_t> ? 255 : 65535);
    Field<T> fast(c.dw, c.dh, 2, T(77)), ref(c.dw, c.dh, 2, T(77));
    // Factors follow from the sizes: 17 → 34 gives 2.0 and 40 → 23 gives 0.575.
    const double fx = double(c.dw) / c.sw, fy = double(c.dh) / c.sh;
    ASSERT_EQ(resizeFast(c.kind, src, fast, fx, fy), vpp::kOk);
    ASSERT_EQ(resizeRef(c.kind, src, ref, fx, fy), vpp::kOk);
    // The comparison is byte for byte, margins included, not within a tolerance.
    EXPECT_EQ(fast.bytes, ref.bytes) << int(c.kind) << " " << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
    EXPECT_TRUE(vptest::untouchedOutside(fast, 0, 0, c.dw, c.dh, T(77)));
  }
}

TEST(ResizeLanczosSuperSample, FastEqualsPerPixelReference8u) { expectFastEqualsReference<uint8_t>(); }
TEST(ResizeLanczosSuperSample, FastEqualsPerPixelReference16u) { expectFastEqualsReference<uint16_t>(); }

// Four samples a pixel: the row pass equals the per-pixel definition, and
// every sample is the one-sample resize of its own channel.
TEST(ResizeLanczosSuperSample, FourSamplesResizeEachChannelOnItsOwn) {
  for (const Case& c : cases()) {
    // Source and destinations are 4 × width samples wide, four interleaved channels a pixel.
    Field<uint8_t> src(4 * c.sw, c.sh, 0);
    src.fillRandom(uint32_t(c.sh * 17 + c.dh), 0, 255);
    Field<uint8_t> fast(4 * c.dw, c.dh, 0, 77), ref(4 * c.dw, c.dh, 0, 77);
    const double fx = double(c.dw) / c.sw, fy = double(c.dh) / c.sh;
    // The scratch size takes the channel count 4 as a third argument here.
    std::vector<unsigned char> buf(size_t(vpp::resizeBufferSize({c.sw, c.sh}, {c.dw, c.dh}, 4)));
    const bool lz = c.kind == Kind::Lanczos;
    // Both functions share one signature, so the kind only selects which one is called.
    ASSERT_EQ((lz ? vpp::resizeLanczos3_8u_C4 : vpp::resizeSuperSample_8u_C4)(
                  src.origin(), src.step, {c.sw, c.sh}, fast.origin(), fast.step, {c.dw, c.dh}, fx, fy, buf.data()),
              vpp::kOk);
    ASSERT_EQ((lz ? vpp::resizeLanczos3Ref<uint8_t, 4> : vpp::resizeSuperSampleRef<uint8_t, 4>)(
                  src.origin(), src.step, {c.sw, c.sh}, ref.origin(), ref.step, {c.dw, c.dh}, fx, fy),
              vpp::kOk);
    EXPECT_EQ(fast.bytes, ref.bytes) << int(c.kind) << " " << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
    // Each channel is extracted into a one-sample plane and resized with the single-channel fast
    // form; its output must equal sample 4x + ch of the four-channel result, so no channel may
    // leak into another.
    for (int ch = 0; ch < 4; ++ch) {
      Field<uint8_t> one(c.sw, c.sh, 0), out(c.dw, c.dh, 0);
      for (int y = 0; y < c.sh; ++y)
        for (int x = 0; x < c.sw; ++x) one.at(x, y) = src.at(4 * x + ch, y);
      ASSERT_EQ(resizeFast(c.kind, one, out, fx, fy), vpp::kOk);
      for (int y = 0; y < c.dh; ++y)
        for (int x = 0; x < c.dw; ++x) ASSERT_EQ(fast.at(4 * x + ch, y), out.at(x, y)) << ch << " " << x << "," << y;
    }
  }
}

// The kernel as a formula in double precision, two-dimensional, against
// the single-precision separable result.
TEST(ResizeLanczosSuperSample, LanczosAgreesWithTheKernelDefinition) {
  // The guard at 0 returns the limit 1 and avoids the 0/0 that sin(πx)/(πx) would give.
  auto sinc = [](double x) { return std::fabs(x) < 1e-12 ? 1.0 : std::sin(M_PI * x) / (M_PI * x); };
  auto weights = [&](double s, double* w, int* first) {
    *first = int(std::floor(s)) - 2;
    double sum = 0;
    for (int k = 0; k < 6; ++k) {
      const double d = s - (*first + k);
      sum += (w[k] = std::fabs(d) < 3 ? sinc(d) * sinc(d / 3) : 0.0);
    }
    for (int k = 0; k < 6; ++k) w[k] /= sum;
  };
  Field<uint16_t> src(29, 23, 0), dst(61, 41, 0);
  src.fillRandom(5, 0, 65535);
  // 29 → 61 and 23 → 41 give factors that are not whole or simple fractions, so the taps fall at
  // varied phases.
  const double fx = 61.0 / 29, fy = 41.0 / 23;
  ASSERT_EQ(resizeFast(Kind::Lanczos, src, dst, fx, fy), vpp::kOk);
  for (int y = 0; y < dst.height; ++y)
    for (int x = 0; x < dst.width; ++x) {
      double wx[6], wy[6];
      int x0, y0;
      weights((x + 0.5) / fx - 0.5, wx, &x0);
      weights((y + 0.5) / fy - 0.5, wy, &y0);
      double acc = 0;
      for (int j = 0; j < 6; ++j)
        for (int k = 0; k < 6; ++k)
          acc += wy[j] * wx[k] * src.at(std::clamp(x0 + k, 0, src.width - 1), std::clamp(y0 + j, 0, src.height - 1));
      // The lobes of the kernel can overshoot the range, so the expected value is saturated to [0,
      // 65535] before the comparison.
      const double expected = std::clamp(acc, 0.0, 65535.0);
      // The tolerance covers the final rounding to an integer (0.5) plus single-precision error
      // that grows with the value, about 0.066 more at 65535.
      ASSERT_NEAR(dst.at(x, y), expected, 0.51 + 1e-6 * std::fabs(expected)) << x << "," << y;
    }
}

// Factor 1 is the identity; constants stay constant; a reduction by 4 is the
// mean of each 4 x 4 block, rounded to nearest with ties to even.
TEST(ResizeLanczosSuperSample, FixedPointsAndBlockMeans) {
  Field<uint8_t> src(32, 24, 0), same(32, 24, 0);
  src.fillRandom(9, 0, 255);
  // At factor 1 the Lanczos form must return the source exactly.
  ASSERT_EQ(resizeFast(Kind::Lanczos, src, same, 1.0, 1.0), vpp::kOk);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(same.at(x, y), src.at(x, y)) << x << "," << y;
  for (const Kind k : {Kind::Lanczos, Kind::Super}) {
    // A constant of 40000 is reduced to 7 × 9 by super-sampling and enlarged to 71 × 45 by
    // Lanczos; either way every output must be exactly 40000.
    Field<uint16_t> flat(30, 20, 0, uint16_t(40000)), out(k == Kind::Super ? 7 : 71, k == Kind::Super ? 9 : 45, 0);
    ASSERT_EQ(resizeFast(k, flat, out, double(out.width) / 30, double(out.height) / 20), vpp::kOk);
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) ASSERT_EQ(out.at(x, y), 40000) << int(k);
  }
  Field<uint8_t> quarter(8, 6, 0);
  // With factor 0.25 the 32 × 24 source becomes 8 × 6, each output covering one 4 × 4 block.
  ASSERT_EQ(resizeFast(Kind::Super, src, quarter, 0.25, 0.25), vpp::kOk);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      int sum = 0;
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) sum += src.at(4 * x + i, 4 * y + j);
      // The block mean is rounded with ties to even: a sum of 40 gives 2.5 → 2 and a sum of 56
      // gives 3.5 → 4.
      ASSERT_EQ(quarter.at(x, y), int(std::nearbyint(sum / 16.0))) << x << "," << y;
    }
}

TEST(ResizeLanczosSuperSample, RejectsWithoutWriting) {
  Field<uint8_t> src(8, 8, 0, 1), dst(8, 8, 0, 7);
  std::vector<unsigned char> buf(size_t(vpp::resizeBufferSize({8, 8}, {8, 8})));
  // A copy of every destination byte, compared after all the rejected calls.
  const auto before = dst.bytes;
  auto lz = [&](const uint8_t* s, uint8_t* d, void* b, vpp::Roi ss, vpp::Roi ds, double fx, double fy) {
    return vpp::resizeLanczos3_8u_C1(s, src.step, ss, d, dst.step, ds, fx, fy, b);
  };
  auto ss = [&](const uint8_t* s, uint8_t* d, void* b, vpp::Roi sz, vpp::Roi ds, double fx, double fy) {
    return vpp::resizeSuperSample_8u_C1(s, src.step, sz, d, dst.step, ds, fx, fy, b);
  };
  EXPECT_EQ(lz(nullptr, dst.origin(), buf.data(), {8, 8}, {8, 8}, 1, 1), vpp::kNullPtrErr);
  EXPECT_EQ(lz(src.origin(), dst.origin(), nullptr, {8, 8}, {8, 8}, 1, 1), vpp::kNullPtrErr);
  EXPECT_EQ(lz(src.origin(), dst.origin(), buf.data(), {0, 8}, {8, 8}, 1, 1), vpp::kSizeErr);
  EXPECT_EQ(lz(src.origin(), dst.origin(), buf.data(), {8, 8}, {8, 0}, 1, 1), vpp::kSizeErr);
  EXPECT_EQ(lz(src.origin(), dst.origin(), buf.data(), {8, 8}, {8, 8}, std::nan(""), 1), vpp::kResizeFactorErr);
  EXPECT_EQ(ss(src.origin(), nullptr, buf.data(), {8, 8}, {8, 8}, 1, 1), vpp::kNullPtrErr);
  EXPECT_EQ(ss(src.origin(), dst.origin(), nullptr, {8, 8}, {8, 8}, 1, 1), vpp::kNullPtrErr);
  // The super-sample form rejects a factor of 1.5 in x and a factor of 0 in y.
  EXPECT_EQ(ss(src.origin(), dst.origin(), buf.data(), {8, 8}, {8, 8}, 1.5, 0.5), vpp::kResizeFactorErr);
  EXPECT_EQ(ss(src.origin(), dst.origin(), buf.data(), {8, 8}, {8, 8}, 0.5, 0.0), vpp::kResizeFactorErr);
  EXPECT_EQ(dst.bytes, before);
  // A source of zero width needs no scratch, so the reported size is 0.
  EXPECT_EQ(vpp::resizeBufferSize({0, 8}, {8, 8}), 0);
}

}  // namespace
