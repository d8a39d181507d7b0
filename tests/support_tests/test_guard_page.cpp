// The guard page: its bytes are there to use, and the byte after them faults.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/guard_page.h"

namespace {

TEST(GuardPage, TheByteAfterTheRegionFaults) {
  for (const size_t bytes : {size_t{1}, size_t{4096}, size_t{5000}}) {
    vptest::GuardPage g(bytes);
    ASSERT_NE(g.data(), nullptr);
    EXPECT_TRUE(std::all_of(g.data(), g.data() + bytes, [](uint8_t v) { return v == 0; }));
    std::fill(g.data(), g.data() + bytes, uint8_t{7});
    EXPECT_EQ(g.data()[bytes - 1], 7);
    volatile const uint8_t* past = g.data() + bytes;
    EXPECT_DEATH(static_cast<void>(*past), "") << bytes;
  }
}

}  // namespace
