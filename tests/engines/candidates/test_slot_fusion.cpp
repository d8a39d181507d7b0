// The float fusion of slot arrays and its weight tables.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engines/candidates/candidate_test_support.h"
#include "engines/candidates/slot_fusion.h"

namespace {

using cand::px;
using cand::randomize;

// With sigma 5 each entry is 255 * exp(-(j / 5)^2) truncated: j = 2 gives 255 * exp(-0.16) =
// 217.3, stored as 217, and from j = 12 on the product is below 1.
TEST(SlotFusion, GaussTableTruncatesAndHasALimitForZeroAndNaN) {
  float t[256];
  gaussWeightTable(5.0f, t);  // the detail kernel's table at sigma 10
  const float head[12] = {255, 245, 217, 177, 134, 93, 60, 35, 19, 9, 4, 2};
  for (int j = 0; j < 12; ++j) EXPECT_EQ(t[j], head[j]) << j;
  for (int j = 12; j < 256; ++j) EXPECT_EQ(t[j], 0.0f) << j;
  gaussWeightTable(0.250005f, t);  // 0.5 x 0.50001: only cost 0 weighs
  // At j = 1 the exponent is about -16, so the product is far below 1 and truncates to 0.
  EXPECT_EQ(t[0], 255.0f);
  EXPECT_EQ(t[1], 0.0f);
  gaussWeightTable(200.0f, t);
  // At sigma 200 the last entry follows the formula and is not forced to zero: 255 * exp(-1.6256)
  // is about 50.2, stored as 50.
  EXPECT_EQ(t[255], std::trunc(255.0 * std::exp(-(255.0 / 200.0) * (255.0 / 200.0))));
  // Zero, negative zero and NaN all give the limit of a vanishing sigma: weight 255 for cost 0,
  // none for any other cost.
  for (float s : {0.0f, -0.0f, NAN}) {
    gaussWeightTable(s, t);
    EXPECT_EQ(t[0], 255.0f);
    for (int j = 1; j < 256; ++j) ASSERT_EQ(t[j], 0.0f) << s;
  }
}

TEST(SlotFusion, DetailTable16FollowsTheKnots) {
  std::vector<float> t(32768);
  detailWeightTable16(1000.0f, t.data());
  // Knots at 0, 150, 250, 500, 1000, ... with values 32767, 32038, 30782, ...
  EXPECT_EQ(t[0], 32767.0f);
  EXPECT_EQ(t[150], 32038.0f);
  EXPECT_EQ(t[250], 30782.0f);
  EXPECT_EQ(t[1000], 12054.0f);
  EXPECT_EQ(t[5000], 0.0f);
  EXPECT_EQ(t[32767], 0.0f);
  // Half-way between the first two knots, plus a half, truncated.
  EXPECT_EQ(t[75], std::trunc(32767 + 75 * (32038.0 - 32767.0) / 150.0 + 0.5));
  // Knots capped at 32767 collapse; the curve still ends at 0.
  detailWeightTable16(30000.0f, t.data());
  EXPECT_EQ(t[32767], 0.0f);
  EXPECT_GT(t[32766], 0.0f);
}

template <class T>
void accumulateMatchesReference() {
  constexpr int W = 11, H = 5, K = 4, Ex = 2, Ey = 3;
  std::mt19937 rng(9);
  SlotArrays<T> slots;
  slots.allocate(K, W, H);
  const int top = sizeof(T) == 1 ? 255 : 32767;
  for (int s = 0; s < K; ++s) {
    randomize(slots.cost[s], rng, 0, 255);
    randomize(slots.value[s], rng, 0, top);
    // Each slot gets one empty sample in a different column, so the reference must skip it there
    // and weigh it everywhere else.
    slots.cost[s].at(s, 0) = SlotArrays<T>::kEmpty;  // a slot no candidate reached
  }
  PlanarImage<T> est(W + 4, H + 5), out(W + 4, H + 5);
  randomize(est, rng, 0, top);
  std::vector<float> table(sizeof(T) == 1 ? 256 : 32768);
  // Distinct weights per key, with key 0 weighing 0, so a slot read with the wrong key changes the
  // sum.
  for (size_t j = 0; j < table.size(); ++j) table[j] = float((j * 37) % 251);
  FusionSums sums;
  sums.allocate(W, H);
  const float w0 = 3.5f;
  accumulateSlots(slots, table.data(), est, Ex, Ey, w0, sums);
  writeFusedMean(sums, out, Ex, Ey);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // The reference adds in a fixed float order: the estimate at weight w0 first, then the slots
      // by index, each scaled by its table weight.
      float total = w0, acc[3];
      for (int p = 0; p < 3; ++p) acc[p] = float(px(est, p, Ex + x, Ey + y)) * w0;
      for (int s = 0; s < K; ++s) {
        const T c = slots.cost[s].at(x, y);
        const float v = c == SlotArrays<T>::kEmpty ? 0.0f : table[c];
        total += v;
        for (int p = 0; p < 3; ++p) acc[p] += v * float(px(slots.value[s], p, x, y));
      }
      for (int p = 0; p < 3; ++p) {
        const float m = acc[p] * (1.0f / total);
        // The result is rounded to the nearest integer and clamped to [0, top], and must match the
        // fused output exactly.
        ASSERT_EQ(px(out, p, Ex + x, Ey + y), T(std::clamp<float>(std::nearbyint(m), 0, float(top))));
      }
    }
}

TEST(SlotFusion, AccumulationMatchesThePerSampleOrderAndSkipsEmptySlots) {
  accumulateMatchesReference<uint8_t>();
  accumulateMatchesReference<int16_t>();
}

}  // namespace
