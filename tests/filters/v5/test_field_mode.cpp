// Field-order detection and its per-pair field norms.
#include <gtest/gtest.h>

#include <cmath>

#include "filters/v5/srdizoom.h"
#include "v5_frames.h"

namespace {

using v5test::Frame;
using v5test::FrameSet;

constexpr double kThreshold = double(0.015f);

// Interlaced frame i from two consecutive progressive pictures: one field
// from picture 2i, the other from 2i + 1; topFirst puts 2i on the even rows.
FrameSet wovenCity(bool topFirst, int w, int h) {
  std::vector<Frame> frames;
  for (int i = 0; i < 4; ++i) {
    const Frame first = v5test::cityFrame(30 + 2 * i, w, h), second = v5test::cityFrame(31 + 2 * i, w, h);
    Frame f(w, h);
    for (int y = 0; y < h; ++y) {
      const Frame& src = ((y % 2 == 0) == topFirst) ? first : second;
      std::copy_n(src.px.begin() + size_t(y) * f.step(), f.step(), f.px.begin() + size_t(y) * f.step());
    }
    frames.push_back(std::move(f));
  }
  return FrameSet(std::move(frames));
}

TEST(DetectFieldMode, SmallFramesAreProgressiveWithoutBeingRead) {
  const uint8_t* none[8] = {};
  EXPECT_EQ(detectFieldMode_v5(none, 8, 4 * 499, 499, 1080, kThreshold), 1);
  EXPECT_EQ(detectFieldMode_v5(none, 8, 4 * 1920, 1920, 399, kThreshold), 1);
}

TEST(DetectFieldMode, RefusesWhatItCannotRead) {
  FrameSet set(std::vector<Frame>(4, v5test::flatFrame(500, 400, 10, 20, 30)));
  EXPECT_EQ(detectFieldMode_v5(set.cdata(), 3, set.step(), 500, 400, kThreshold), -1);
  EXPECT_EQ(detectFieldMode_v5(set.cdata(), 4, set.step() - 1, 500, 400, kThreshold), -1);
  EXPECT_EQ(detectFieldMode_v5(nullptr, 4, set.step(), 500, 400, kThreshold), -1);
  set.ptr[2] = nullptr;
  EXPECT_EQ(detectFieldMode_v5(set.cdata(), 4, set.step(), 500, 400, kThreshold), -1);
}

TEST(DetectFieldMode, IdenticalFramesAreProgressive) {
  FrameSet set(std::vector<Frame>(4, v5test::cityFrame(33, 704, 448)));
  EXPECT_EQ(detectFieldMode_v5(set.cdata(), 4, set.step(), 704, 448, kThreshold), 1);
}

// The two weaving orders of the same pictures give the two field modes.
TEST(DetectFieldMode, TellsTheTwoFieldOrdersApart) {
  const FrameSet top = wovenCity(true, 704, 448), bottom = wovenCity(false, 704, 448);
  const int topMode = detectFieldMode_v5(top.cdata(), 4, top.step(), 704, 448, kThreshold);
  const int bottomMode = detectFieldMode_v5(bottom.cdata(), 4, bottom.step(), 704, 448, kThreshold);
  EXPECT_EQ(topMode, 3);
  EXPECT_EQ(bottomMode, 2);
}

// The decision value D of four frames from its definition: grey
// (1225 R + 2404 G + 467 B) >> 12; each field smoothed by the 5 x 5 Gaussian
// over frame rows 4 + p, 6 + p, ... (h / 2 - 6 of them) and columns
// 2 .. w - 3, zero elsewhere; the six field norms summed over the three
// pairs; D = 2 (|S1 - S0| - |S4 - S3|) / (S2 + S5).
double referenceDecision(const FrameSet& set) {
  const int w = set.width(), h = set.height();
  static const int k5[5][5] = {
      {2, 7, 12, 7, 2}, {7, 31, 52, 31, 7}, {12, 52, 127, 52, 12}, {7, 31, 52, 31, 7}, {2, 7, 12, 7, 2}};
  std::vector<std::vector<uint8_t>> smooth;
  for (int i = 0; i < 4; ++i) {
    const Frame& f = set.frames[i];
    std::vector<int> grey(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        grey[size_t(y) * w + x] = (1225 * f.at(x, y, 0) + 2404 * f.at(x, y, 1) + 467 * f.at(x, y, 2)) >> 12;
    std::vector<uint8_t> z(size_t(w) * h, 0);
    for (int p = 0; p < 2; ++p)
      for (int r = 0; r < h / 2 - 6; ++r) {
        const int y = 4 + p + 2 * r;
        for (int x = 2; x < w - 2; ++x) {
          int64_t sum = 0;
          for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) sum += k5[dy + 2][dx + 2] * grey[size_t(y + 2 * dy) * w + x + dx];
          z[size_t(y) * w + x] = uint8_t(((sum + 286) * 29382) >> 24);
        }
      }
    smooth.push_back(std::move(z));
  }
  double S[6] = {};
  for (int i = 0; i < 3; ++i) {
    double out[6];
    EXPECT_EQ(fieldStats_v5(smooth[i].data(), smooth[i + 1].data(), w, w, h, out), 1);
    for (int j = 0; j < 6; ++j) S[j] += out[j];
  }
  return 2.0 * (std::fabs(S[1] - S[0]) - std::fabs(S[4] - S[3])) / (1e-15 + S[2] + S[5]);
}

// The decision is D against the threshold: just below |D| the footage is
// interlaced (mode 2 for a positive D, 3 for a negative one), just above it
// progressive.
TEST(DetectFieldMode, DecidesOnTheFieldNormsOfSmoothedGreyFields) {
  for (const bool topFirst : {true, false}) {
    const FrameSet set = wovenCity(topFirst, 704, 448);
    const double D = referenceDecision(set);
    ASSERT_GT(std::fabs(D), 1e-3);
    EXPECT_EQ(detectFieldMode_v5(set.cdata(), 4, set.step(), 704, 448, 0.999 * std::fabs(D)), D > 0 ? 2 : 3) << D;
    EXPECT_EQ(detectFieldMode_v5(set.cdata(), 4, set.step(), 704, 448, 1.001 * std::fabs(D)), 1) << D;
  }
}

// Grey images a (constant) and b = a + 5: the interpolations of a are a
// itself, so the norms against a's own rows are 0 and all others 5 per
// counted sample: (h / 2 - 8) rows by (w - 16) columns.
TEST(FieldStats, NormsOfAConstantStep) {
  const int w = 40, h = 30, step = 48;
  std::vector<uint8_t> a(size_t(step) * h, 70), b(size_t(step) * h, 75);
  double out[6];
  ASSERT_EQ(fieldStats_v5(a.data(), b.data(), step, w, h, out), 1);
  const double expected = 5.0 * std::sqrt(double((h / 2 - 8) * (w - 16)));
  const double want[6] = {0, expected, expected, 0, expected, expected};
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(out[i], want[i]) << i;
  // Too small a region counts nothing.
  ASSERT_EQ(fieldStats_v5(a.data(), b.data(), step, 16, h, out), 1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], 0.0) << i;
}

// The interpolation rounds its mean to nearest with ties to even: even
// rows 0, odd rows alternating 10 and 13 (mean 11.5 -> 12) or 10 and 11
// (10.5 -> 10); counted: half rows 4 and 5 of one column.
TEST(FieldStats, InterpolationRoundsTiesToEven) {
  const int w = 17, h = 20;
  for (const int hi : {13, 11}) {
    std::vector<uint8_t> a(size_t(w) * h);
    for (int y = 0; y < h; ++y) std::fill_n(a.begin() + y * w, w, uint8_t(y % 2 == 0 ? 0 : (y % 4 == 1 ? 10 : hi)));
    double out[6];
    ASSERT_EQ(fieldStats_v5(a.data(), a.data(), w, w, h, out), 1);
    const double mean = hi == 13 ? 12 : 10;
    EXPECT_DOUBLE_EQ(out[0], mean * std::sqrt(2.0)) << hi;
    EXPECT_DOUBLE_EQ(out[1], out[0]);
    EXPECT_EQ(out[2], 0.0);
    // Odd rows 9 and 11 (half rows 4 and 5) against the even rows' mean 0.
    EXPECT_DOUBLE_EQ(out[3], std::sqrt(double(hi * hi + 10 * 10))) << hi;
  }
}

}  // namespace
