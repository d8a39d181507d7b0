// 2-D complex FFT against the direct sum, round trips and step handling.
#include <gtest/gtest.h>

#include <complex>
#include <random>
#include <vector>

#include "vpp/fft.h"

namespace {

using C = std::complex<float>;

// A fixed seed gives the same block for the same seed; both parts are uniform in [-100, 100).
std::vector<C> randomBlock(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-100.0f, 100.0f);
  std::vector<C> v(size_t(w) * h);
  for (auto& c : v) c = C(d(rng), d(rng));
  return v;
}

TEST(Fft2d, MatchesTheDirectSum) {
  struct Size {
    int w, h;
  };
  // Includes non-power-of-two sides (6 and 10) and a single column.
  for (Size s : {Size{8, 8}, Size{16, 4}, Size{6, 10}, Size{1, 5}}) {
    const auto x = randomBlock(s.w, s.h, 3);
    // Steps are in bytes, for a packed row of w complex floats.
    const int step = s.w * int(sizeof(C));
    std::vector<C> got(x.size()), want(x.size());
    for (bool inverse : {false, true}) {
      ASSERT_EQ((inverse ? vpp::fft2dInverse_32fc : vpp::fft2dForward_32fc)(x.data(), step, got.data(), step,
                                                                          {s.w, s.h}),
                vpp::kOk);
      vpp::dft2dRef_32fc(x.data(), step, want.data(), step, {s.w, s.h}, inverse);
      const float tol = inverse ? 1e-3f : 0.05f;
      for (size_t i = 0; i < x.size(); ++i) {
        EXPECT_NEAR(got[i].real(), want[i].real(), tol) << s.w << "x" << s.h << " " << i;
        EXPECT_NEAR(got[i].imag(), want[i].imag(), tol) << s.w << "x" << s.h << " " << i;
      }
    }
  }
}

TEST(Fft2d, RoundTripInPlaceAndThroughPaddedRows) {
  const int w = 128, h = 128;
  const auto x = randomBlock(w, h, 9);
  auto y = x;
  const int step = w * int(sizeof(C));
  // Forward then inverse, both in place, must return the input within 1e-3, so the inverse as
  // called undoes the forward's scale.
  ASSERT_EQ(vpp::fft2dForward_32fc(y.data(), step, y.data(), step, {w, h}), vpp::kOk);
  ASSERT_EQ(vpp::fft2dInverse_32fc(y.data(), step, y.data(), step, {w, h}), vpp::kOk);
  for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(std::abs(y[i] - x[i]), 0.0f, 1e-3f);

  // Rows 3 samples longer than the block: the padding is never written.
  const int pw = w + 3, pstep = pw * int(sizeof(C));
  // padded and spectrum start as (7, 7) and (5, 5), so a read or write of the padding shows in the
  // comparisons below.
  std::vector<C> padded(size_t(pw) * h, C(7, 7)), spectrum(size_t(pw) * h, C(5, 5)), packed(x.size());
  for (int r = 0; r < h; ++r) std::copy(&x[size_t(r) * w], &x[size_t(r) * w] + w, &padded[size_t(r) * pw]);
  ASSERT_EQ(vpp::fft2dForward_32fc(padded.data(), pstep, spectrum.data(), pstep, {w, h}), vpp::kOk);
  ASSERT_EQ(vpp::fft2dForward_32fc(x.data(), step, packed.data(), step, {w, h}), vpp::kOk);
  for (int r = 0; r < h; ++r) {
    // The padded-row spectrum must equal the packed one exactly, not just within a tolerance.
    for (int c = 0; c < w; ++c) ASSERT_EQ(spectrum[size_t(r) * pw + c], packed[size_t(r) * w + c]);
    for (int c = w; c < pw; ++c) ASSERT_EQ(spectrum[size_t(r) * pw + c], C(5, 5));
  }
}

TEST(Fft2d, Refusals) {
  C a[4] = {};
  // A null source, a null destination and a zero width are each refused.
  EXPECT_EQ(vpp::fft2dForward_32fc(nullptr, 16, a, 16, {2, 2}), vpp::kNullPtrErr);
  EXPECT_EQ(vpp::fft2dInverse_32fc(a, 16, nullptr, 16, {2, 2}), vpp::kNullPtrErr);
  EXPECT_EQ(vpp::fft2dForward_32fc(a, 16, a, 16, {0, 2}), vpp::kSizeErr);
}

}  // namespace
