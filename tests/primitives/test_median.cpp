/*
 * Compares median filters over five window shapes for 8-bit and 16-bit signed samples: column,
 * row, 3x3 cross, 5x5 cross and square. runMedian dispatches on the shape to the fast function or
 * its reference. expectFastEqualsReference checks byte equality, including samples outside the
 * region. An exhaustive 0/1 test covers the small windows, a single outlier on a constant
 * background must vanish, and rejected calls must leave the destination unchanged.
 */
#include <gtest/gtest.h>

#include <vector>

#include "test_filter_common.h"
#include "vpp/median.h"

namespace {

using vptest::Field;

enum class Kind { Column, Row, Cross, Cross5, Square };

// The region is taken from the destination's size. n is ignored for the two cross shapes, whose
// size is fixed.
template <class T>
int runMedian(bool fast, Kind kind, const Field<T>& s, Field<T>& d, int n) {
  const vpp::Roi roi{d.width, d.height};
  switch (kind) {
    case Kind::Column:
      return fast ? vpp::medianColumn<T>(s.origin(), s.step, d.origin(), d.step, roi, n)
                  : vpp::medianColumnRef<T>(s.origin(), s.step, d.origin(), d.step, roi, n);
    case Kind::Row:
      return fast ? vpp::medianRow<T>(s.origin(), s.step, d.origin(), d.step, roi, n)
                  : vpp::medianRowRef<T>(s.origin(), s.step, d.origin(), d.step, roi, n);
    case Kind::Cross:
      return fast ? vpp::medianCross3x3<T>(s.origin(), s.step, d.origin(), d.step, roi)
                  : vpp::medianCross3x3Ref<T>(s.origin(), s.step, d.origin(), d.step, roi);
    case Kind::Cross5:
      return fast ? vpp::medianCross5x5<T>(s.origin(), s.step, d.origin(), d.step, roi)
                  : vpp::medianCross5x5Ref<T>(s.origin(), s.step, d.origin(), d.step, roi);
    case Kind::Square:
      return fast ? vpp::medianSquare<T>(s.origin(), s.step, d.origin(), d.step, roi, n)
                  : vpp::medianSquareRef<T>(s.origin(), s.step, d.origin(), d.step, roi, n);
  }
  // This line is reached only for a Kind outside the five listed.
  return -1;
}

struct Shape {
  Kind kind;
  int n;
};

const std::vector<Shape>& shapes() {
  // Column 1 and square 1 are single-tap windows. Column 31 is the longest window in the table.
  static const std::vector<Shape> s = {{Kind::Column, 1}, {Kind::Column, 3}, {Kind::Column, 5}, {Kind::Column, 31},
                                       {Kind::Row, 3},    {Kind::Row, 5},    {Kind::Row, 9},    {Kind::Cross, 3},
                                       {Kind::Cross5, 5},
                                       {Kind::Square, 1}, {Kind::Square, 3}, {Kind::Square, 5}, {Kind::Square, 7},
                                       {Kind::Square, 9}, {Kind::Square, 11}};
  return s;
}

template <class T>
void expectFastEqualsReference(double lo, double hi) {
  for (const Shape& sh : shapes())
    for (const int w : {1, 5, 63, 64, 65, 200}) {
      const int h = 4;
      // The source's third argument is 16, which is above the largest half-window in shapes(): 15
      // for column 31.
      Field<T> src(w, h, 16);
      src.fillRandom(uint32_t(w * 7 + sh.n), lo, hi);
      Field<T> fast(w, h, 2, T(11)), ref(w, h, 2, T(11));
      ASSERT_EQ(runMedian(true, sh.kind, src, fast, sh.n), vpp::kOk);
      ASSERT_EQ(runMedian(false, sh.kind, src, ref, sh.n), vpp::kOk);
      EXPECT_EQ(fast.bytes, ref.bytes) << "kind " << int(sh.kind) << " n " << sh.n << " width " << w;
      EXPECT_TRUE(vptest::untouchedOutside(fast, 0, 0, w, h, T(11)));
    }
}

TEST(Median, FastPathEqualsSortedReference8u) {
  expectFastEqualsReference<uint8_t>(0, 255);
  // Five possible values over wide rows produce many equal samples. The selection must then match
  // the reference even among duplicates.
  expectFastEqualsReference<uint8_t>(100, 104);  // many ties
}
TEST(Median, FastPathEqualsSortedReference16s) {
  expectFastEqualsReference<int16_t>(-32768, 32767);
  expectFastEqualsReference<int16_t>(-2, 2);
}

// Every 0/1 window: a network that selects correctly on all of them selects
// correctly on any input (the 0-1 principle). The median of 0/1 values is 1
// exactly when more than half of them are 1.
TEST(Median, EveryZeroOneWindowOfTheSmallShapes) {
  struct Case { Kind kind; int n; std::vector<std::pair<int, int>> taps; };
  const std::vector<std::pair<int, int>> square3 = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0},
                                                    {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
  const std::vector<Case> cases = {
      {Kind::Column, 3, {{0, -1}, {0, 0}, {0, 1}}},
      {Kind::Column, 5, {{0, -2}, {0, -1}, {0, 0}, {0, 1}, {0, 2}}},
      {Kind::Row, 7, {{-3, 0}, {-2, 0}, {-1, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {Kind::Cross, 3, {{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}}},
      {Kind::Cross5, 5, {{0, -2}, {0, -1}, {-2, 0}, {-1, 0}, {0, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 2}}},
      {Kind::Square, 3, square3},
  };
  for (const Case& c : cases) {
    const int taps = int(c.taps.size());
    // Every pattern of the taps is tried. For example, 9 taps give 512 fields, with bit k of p
    // setting tap k.
    for (int p = 0; p < (1 << taps); ++p) {
      // A 1x1 field with the third argument 4: the tap offsets, up to 2 away, address samples
      // around the single output position.
      Field<uint8_t> one(1, 1, 4, 0);
      int ones = 0;
      for (int k = 0; k < taps; ++k) {
        const uint8_t bit = uint8_t((p >> k) & 1);
        one.at(c.taps[k].first, c.taps[k].second) = bit;
        ones += bit;
      }
      Field<uint8_t> d(1, 1, 0, 9);
      ASSERT_EQ(runMedian(true, c.kind, one, d, c.n), vpp::kOk);
      // taps/2 uses integer division. For 9 taps, the median is 1 exactly when at least 5 taps are
      // 1.
      ASSERT_EQ(d.at(0, 0), ones > taps / 2 ? 1 : 0) << "kind " << int(c.kind) << " pattern " << p;
    }
  }
}

TEST(Median, ImpulseIsRemovedAndConstantsStay) {
  for (const Shape& sh : shapes()) {
    // n = 1 shapes are skipped: their window is the sample alone, so the impulse would pass
    // through.
    if (sh.n < 3) continue;
    // The third argument is n, and every sample starts at -700 except the one set to 30000.
    Field<int16_t> src(20, 20, sh.n, int16_t(-700)), dst(20, 20, 0);
    src.at(10, 10) = 30000;
    ASSERT_EQ(runMedian(true, sh.kind, src, dst, sh.n), vpp::kOk);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) ASSERT_EQ(dst.at(x, y), -700) << int(sh.kind) << " " << sh.n;
  }
}

TEST(Median, RejectedCallsWriteNothing) {
  Field<uint8_t> src(8, 8, 8), dst(8, 8, 0, 3);
  const auto before = dst.bytes;
  const vpp::Roi ok{8, 8};
  // An even length of 4 is rejected here, while odd column lengths up to 31 are accepted above.
  EXPECT_EQ(vpp::medianColumn_8u_C1(src.origin(), src.step, dst.origin(), dst.step, ok, 4), vpp::kMaskSizeErr);
  EXPECT_EQ(vpp::medianRow_8u_C1(src.origin(), src.step, dst.origin(), dst.step, ok, 0), vpp::kMaskSizeErr);
  EXPECT_EQ(vpp::medianRow_8u_C1(src.origin(), src.step, dst.origin(), dst.step, ok, vpp::kMaxMedianLen + 2),
            vpp::kMaskSizeErr);
  // A square of 13 is refused here, while 11 is accepted in shapes().
  EXPECT_EQ(vpp::medianSquare_8u_C1(src.origin(), src.step, dst.origin(), dst.step, ok, 13), vpp::kMaskSizeErr);
  EXPECT_EQ(vpp::medianSquare_8u_C1(src.origin(), src.step, dst.origin(), dst.step, ok, -3), vpp::kMaskSizeErr);
  EXPECT_EQ(vpp::medianCross3x3_8u_C1(nullptr, src.step, dst.origin(), dst.step, ok), vpp::kNullPtrErr);
  EXPECT_EQ(vpp::medianSquare_8u_C1(src.origin(), src.step, dst.origin(), dst.step, {0, 8}, 3), vpp::kSizeErr);
  EXPECT_EQ(vpp::medianColumn_8u_C1(src.origin(), src.step, nullptr, dst.step, ok, 3), vpp::kNullPtrErr);
  EXPECT_EQ(dst.bytes, before);
}

}  // namespace
