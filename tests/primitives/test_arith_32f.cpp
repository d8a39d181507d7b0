// Float arithmetic over regions: each operation against its per-sample
// statement, special values included, in place, and the written region.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

#include "test_filter_common.h"
#include "vpp/vpp.h"

namespace {

using vptest::Field;

// The sentinel marks the samples outside the region, which must keep it.
constexpr float kSentinel = -777.0f;
constexpr int kW = 37, kH = 5;

// Random samples with signed zeros, infinities, NaN, denormals and values
// close to one another (where sums and differences round) mixed in.
void fillSpecial(Field<float>& f, uint32_t seed) {
  f.fillRandom(seed, -1000.0, 1000.0);
  const float special[] = {0.0f, -0.0f, std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                           1e-40f, -1e-40f, 1.0f + 1e-7f, 16777217.0f, -3.0f};
  // The positions step by 7 across the 37 columns and by 1 down the rows. The samples that land in
  // the border rows are used only by the tests whose region is the whole field.
  for (int i = 0; i < 10; ++i) f.at((i * 7) % kW, i % kH) = special[i];
}

// Bit comparison treats NaN as equal to the same NaN and tells -0 from +0, where == would not.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// All operations share one call signature; the single-source operations ignore the second source
// and its step.
struct Case {
  const char* name;
  // Runs the operation on (a, b) into d; the expectation of one sample.
  std::function<int(const float*, int, const float*, int, float*, int, vpp::Roi)> run;
  // Only the accumulating operation reads the previous destination sample.
  std::function<float(float, float, float)> expect;  // (a, b, previous d)
};

// The constant is not exactly representable, so products with it round.
const float kC = 0.3333333f;

std::vector<Case> cases() {
  return {
      {"abs", [](auto a, int as, auto, int, auto d, int ds, vpp::Roi r) { return vpp::abs_32f(a, as, d, ds, r); },
       [](float a, float, float) { return vpp::absRef_32f(a); }},
      {"add", [](auto a, int as, auto b, int bs, auto d, int ds, vpp::Roi r) { return vpp::add_32f(a, as, b, bs, d, ds, r); },
       [](float a, float b, float) { return vpp::addRef_32f(a, b); }},
      {"sub", [](auto a, int as, auto b, int bs, auto d, int ds, vpp::Roi r) { return vpp::sub_32f(a, as, b, bs, d, ds, r); },
       [](float a, float b, float) { return vpp::subRef_32f(a, b); }},
      {"subC", [](auto a, int as, auto, int, auto d, int ds, vpp::Roi r) { return vpp::subC_32f(a, as, kC, d, ds, r); },
       [](float a, float, float) { return vpp::subCRef_32f(a, kC); }},
      {"mulC", [](auto a, int as, auto, int, auto d, int ds, vpp::Roi r) { return vpp::mulC_32f(a, as, kC, d, ds, r); },
       [](float a, float, float) { return a * kC; }},
      {"addProduct",
       [](auto a, int as, auto b, int bs, auto d, int ds, vpp::Roi r) { return vpp::addProduct_32f_C1(a, as, b, bs, d, ds, r); },
       [](float a, float b, float d) { return vpp::addProductRef_32f(d, a, b); }},
      {"thresholdLT",
       [](auto a, int as, auto, int, auto d, int ds, vpp::Roi r) { return vpp::thresholdLT_32f_C1(a, as, d, ds, r, kC); },
       [](float a, float, float) { return a < kC ? kC : a; }},
      {"thresholdGT",
       [](auto a, int as, auto, int, auto d, int ds, vpp::Roi r) { return vpp::thresholdGT_32f_C1(a, as, d, ds, r, kC); },
       [](float a, float, float) { return a > kC ? kC : a; }},
  };
}

TEST(Arith32f, EverySampleAsItsStatementAndNothingOutsideTheRegion) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    Field<float> a(kW, kH, 2), b(kW, kH, 2), d(kW, kH, 2), prev(kW, kH, 2);
    fillSpecial(a, 1);
    fillSpecial(b, 2);
    // An exact x - x at one sample checks that the difference is +0 and not -0.
    b.at(3, 1) = a.at(3, 1);  // x - x
    d.fillRandom(3, -10.0, 10.0);
    prev = d;
    // The region leaves a sentinel frame of one sample in d.
    d.fillAll([&](int x, int y) {
      return (x >= 1 && x < kW - 1 && y >= 1 && y < kH - 1) ? prev.rowp(y)[x] : kSentinel;
    });
    prev = d;
    const vpp::Roi roi{kW - 2, kH - 2};
    // All three pointers start at (1, 1), and the region stops one sample short of each edge.
    ASSERT_EQ(c.run(&a.at(1, 1), a.step, &b.at(1, 1), b.step, &d.at(1, 1), d.step, roi), vpp::kOk);
    for (int y = 1; y < kH - 1; ++y)
      for (int x = 1; x < kW - 1; ++x)
        ASSERT_TRUE(sameBits(d.at(x, y), c.expect(a.at(x, y), b.at(x, y), prev.at(x, y))))
            << x << "," << y << ": " << d.at(x, y);
    EXPECT_TRUE(vptest::untouchedOutside(d, 1, 1, kW - 2, kH - 2, kSentinel));
  }
}

TEST(Arith32f, InPlaceEqualsOutOfPlace) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    Field<float> a(kW, kH, 0), b(kW, kH, 0), out(kW, kH, 0);
    fillSpecial(a, 4);
    fillSpecial(b, 5);
    // Starting out from a gives the accumulating operation the same initial destination in both
    // runs. In the second run, the destination is a itself.
    out = a;  // the accumulating operation starts from a as well
    ASSERT_EQ(c.run(a.origin(), a.step, b.origin(), b.step, out.origin(), out.step, {kW, kH}), vpp::kOk);
    ASSERT_EQ(c.run(a.origin(), a.step, b.origin(), b.step, a.origin(), a.step, {kW, kH}), vpp::kOk);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) ASSERT_TRUE(sameBits(a.at(x, y), out.at(x, y))) << x << "," << y;
  }
}

TEST(Arith32f, RejectsNullPointersAndEmptyRegionsWithoutWriting) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // d starts as the sentinel everywhere, so an empty region in the check below demands that
    // every sample is unchanged.
    Field<float> a(4, 4, 0, 1.0f), d(4, 4, 0, kSentinel);
    EXPECT_EQ(c.run(a.origin(), a.step, a.origin(), a.step, nullptr, d.step, {4, 4}), vpp::kNullPtrErr);
    EXPECT_EQ(c.run(nullptr, a.step, a.origin(), a.step, d.origin(), d.step, {4, 4}), vpp::kNullPtrErr);
    EXPECT_EQ(c.run(a.origin(), a.step, a.origin(), a.step, d.origin(), d.step, {0, 4}), vpp::kSizeErr);
    EXPECT_EQ(c.run(a.origin(), a.step, a.origin(), a.step, d.origin(), d.step, {4, -1}), vpp::kSizeErr);
    EXPECT_TRUE(vptest::untouchedOutside(d, 0, 0, 0, 0, kSentinel));
  }
}

}  // namespace
