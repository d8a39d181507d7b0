// The 8-bit fusion's slot weights: the AVX2 row against the portable row,
// float for float, with and without a cost offset, over every key of random
// tables, at the widths around whole vectors (the last vector of a row
// overlaps the one before) and the kernels' tile widths.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engines/candidates/slot_weight_rows.h"
#include "vpp/cpu.h"

namespace {

TEST(SlotWeightRows, VectorRowEqualsThePortableRow) {
  if (!vpp::cpu::hasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 rng(3);
  for (const int n : {32, 33, 47, 63, 64, 65, 154, 256, 300})
    for (const bool withOffset : {false, true}) {
      SCOPED_TRACE(testing::Message() << "width " << n << (withOffset ? ", offset" : ""));
      uint8_t table[256];
      for (uint8_t& t : table) t = uint8_t(rng());
      std::vector<uint8_t> key(n), offset(n);
      for (int x = 0; x < n; ++x) {
        key[x] = uint8_t(x < 256 ? x : rng());  // every key once where the row is wide enough
        offset[x] = uint8_t(rng() % 3 == 0 ? 0 : rng());
      }
      std::vector<float> portable(n + 1, -1.0f), vector(n + 1, -1.0f);
      slot_weights::row(key.data(), withOffset ? offset.data() : nullptr, table, portable.data(), n);
      slot_weights::avx2::row(key.data(), withOffset ? offset.data() : nullptr, table, vector.data(), n);
      EXPECT_EQ(vector, portable);  // the sample past the row untouched by both
    }
}

}  // namespace
