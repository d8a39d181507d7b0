/*
 * Checks the 8-bit single-channel lookup-table primitive. Each destination sample must equal the
 * table entry indexed by its source sample, and no sample outside the region may change. The
 * source may also serve as the destination. An empty size or a null table returns an error code
 * and writes nothing.
 */
#include <gtest/gtest.h>

#include "test_filter_common.h"
#include "vpp/lut.h"

namespace {

using vptest::Field;

TEST(Lut, MapsEverySampleAndWorksInPlace) {
  uint8_t table[256];
  // The table maps i to 255 - i/2: for example 0 and 1 both give 255, and 255 gives 128. Because
  // it is not the identity, a skipped lookup shows up as a wrong value.
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(255 - i / 2);
  Field<uint8_t> src(16, 16, 0), dst(16, 16, 1, 7);
  // The value 16*y + x gives each of the 256 byte values exactly once in the 16x16 region, so
  // every table entry is read.
  src.fillAll([](int x, int y) { return uint8_t(16 * y + x); });
  ASSERT_EQ(vpp::lut_8u_C1(src.origin(), src.step, dst.origin(), dst.step, {16, 16}, table), vpp::kOk);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(dst.at(x, y), table[16 * y + x]);
  EXPECT_TRUE(vptest::untouchedOutside(dst, 0, 0, 16, 16, uint8_t(7)));
  // This runs in place, with src as both source and destination. The result must equal the
  // out-of-place output already in dst.
  ASSERT_EQ(vpp::lut_8u_C1(src.origin(), src.step, src.origin(), src.step, {16, 16}, table), vpp::kOk);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(src.at(x, y), dst.at(x, y));
}

TEST(Lut, RejectedCallsWriteNothing) {
  uint8_t table[256] = {};
  Field<uint8_t> src(4, 4, 0), dst(4, 4, 0, 1);
  const auto before = dst.bytes;
  EXPECT_EQ(vpp::lut_8u_C1(src.origin(), src.step, dst.origin(), dst.step, {0, 4}, table), vpp::kSizeErr);
  EXPECT_EQ(vpp::lut_8u_C1(src.origin(), src.step, dst.origin(), dst.step, {4, 4}, nullptr), vpp::kNullPtrErr);
  EXPECT_EQ(dst.bytes, before);
}

}  // namespace
