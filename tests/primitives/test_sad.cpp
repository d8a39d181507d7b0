// 16 x 16 SAD, whole and half pixel, against the definition.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "vpp/sad.h"

namespace {

// The reference pixel of the definition, means rounded half up.
int interpolated(const std::vector<uint8_t>& r, int step, int x, int y, int mode) {
  const int a = r[size_t(y) * step + x];
  switch (mode) {
    case 1: return (a + r[size_t(y) * step + x + 1] + 1) / 2;
    case 2: return (a + r[size_t(y + 1) * step + x] + 1) / 2;
    case 3:
      return (a + r[size_t(y) * step + x + 1] + r[size_t(y + 1) * step + x] + r[size_t(y + 1) * step + x + 1] + 2) / 4;
    default: return a;
  }
}

int definition(const std::vector<uint8_t>& b, int bStep, const std::vector<uint8_t>& r, int rStep, int mode) {
  int s = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) s += std::abs(b[size_t(y) * bStep + x] - interpolated(r, rStep, x, y, mode));
  return s;
}

// The reference block holds exactly the samples a mode reads (16 or 17
// columns and rows, the last row no longer than it must be), so that a read
// beyond them shows under the sanitizers.
std::vector<uint8_t> referenceFor(int mode, int step, std::mt19937& rng, int lo, int hi) {
  const int rows = mode & 2 ? 17 : 16, cols = mode & 1 ? 17 : 16;
  std::vector<uint8_t> r(size_t(rows - 1) * step + cols);
  std::uniform_int_distribution<int> d(lo, hi);
  for (auto& v : r) v = uint8_t(d(rng));
  return r;
}

TEST(Sad16x16, EveryModeEqualsTheDefinitionAndTheScalarForm) {
  std::mt19937 rng(29);
  struct Range { int lo, hi; };
  for (const Range range : {Range{0, 255}, Range{0, 1}, Range{254, 255}, Range{0, 0}, Range{100, 140}})
    for (int mode = vpp::kSadWhole; mode <= vpp::kSadHalfXY; ++mode)
      for (int trial = 0; trial < 40; ++trial) {
        const int bStep = 16 + trial % 5, rStep = 17 + trial % 7;
        std::vector<uint8_t> b(size_t(15) * bStep + 16);
        std::uniform_int_distribution<int> d(0, 255);
        for (auto& v : b) v = uint8_t(trial % 3 == 0 ? 255 - range.lo : d(rng));
        const std::vector<uint8_t> r = referenceFor(mode, rStep, rng, range.lo, range.hi);
        int fast = -1, scalar = -1;
        ASSERT_EQ(vpp::sad16x16_8u(b.data(), bStep, r.data(), rStep, &fast, mode), vpp::kOk);
        ASSERT_EQ(vpp::sad16x16Ref(b.data(), bStep, r.data(), rStep, &scalar, mode), vpp::kOk);
        const int want = definition(b, bStep, r, rStep, mode);
        ASSERT_EQ(fast, want) << "mode " << mode << " trial " << trial;
        ASSERT_EQ(scalar, want) << "mode " << mode << " trial " << trial;
      }
}

// The four-sample mean is not the mean of two two-sample means: 0, 1, 1, 1
// gives (3 + 2) / 4 = 1 while the means of means round 0.5 up twice.
TEST(Sad16x16, HalfPixelMeansRoundHalfUp) {
  std::vector<uint8_t> block(16 * 16, 0), ref(17 * 17, 1);
  for (int y = 0; y < 17; y += 2)
    for (int x = 0; x < 17; x += 2) ref[size_t(y) * 17 + x] = 0;
  int s = 0;
  ASSERT_EQ(vpp::sad16x16_8u(block.data(), 16, ref.data(), 17, &s, vpp::kSadHalfX), vpp::kOk);
  EXPECT_EQ(s, 256);  // every mean is 1: a pair of 0 and 1 rounds up
  std::vector<uint8_t> four(17 * 17, 0);
  four[0] = 3;  // one 2 x 2 group of 3, 0, 0, 0: (3 + 2) / 4 = 1
  ASSERT_EQ(vpp::sad16x16_8u(block.data(), 16, four.data(), 17, &s, vpp::kSadHalfXY), vpp::kOk);
  EXPECT_EQ(s, 1);
  four[0] = 1;  // 1, 0, 0, 0: (1 + 2) / 4 = 0
  ASSERT_EQ(vpp::sad16x16_8u(block.data(), 16, four.data(), 17, &s, vpp::kSadHalfXY), vpp::kOk);
  EXPECT_EQ(s, 0);
}

TEST(Sad16x16, RejectionsLeaveTheResult) {
  std::vector<uint8_t> b(16 * 16, 1), r(17 * 17, 2);
  int s = 77;
  for (auto fn : {vpp::sad16x16_8u, vpp::sad16x16Ref}) {
    EXPECT_EQ(fn(nullptr, 16, r.data(), 17, &s, 0), vpp::kNullPtrErr);
    EXPECT_EQ(fn(b.data(), 16, nullptr, 17, &s, 0), vpp::kNullPtrErr);
    EXPECT_EQ(fn(b.data(), 16, r.data(), 17, nullptr, 0), vpp::kNullPtrErr);
    EXPECT_EQ(fn(b.data(), 16, r.data(), 17, &s, 4), vpp::kSadModeErr);
    EXPECT_EQ(fn(b.data(), 16, r.data(), 17, &s, -1), vpp::kSadModeErr);
    EXPECT_EQ(s, 77);
  }
}

}  // namespace
