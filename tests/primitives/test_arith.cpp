// Integer arithmetic with scale factors, absolute values and differences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "support/test_images.h"
#include "vpp/vpp.h"

namespace {

// The test's own statement of the arithmetic: the exact value divided by
// 2^sf in double (exact for every value and scale factor used here), rounded
// to nearest with ties to even, then clamped to the sample range.
template <class T>
T scaledExpect(double exact, int sf) {
  // ldexp divides by 2^sf exactly, and a negative sf multiplies. nearbyint, under the default
  // rounding mode, sends ties to even: for sf 1, 3 gives 1.5 and rounds to 2, while 5 gives 2.5
  // and rounds to 2. A very large sf sends every value to zero.
  const double q = std::nearbyint(std::ldexp(exact, -sf));
  const double lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
  // The clamp lets sums that run past the type saturate, for example 255 + 10 with sf 0 gives 255.
  return T(q < lo ? lo : (q > hi ? hi : q));
}

// Samples with the extremes of the type mixed into random values.
template <class T>
std::vector<T> randomRow(int n, uint32_t seed) {
  std::mt19937 rng(seed);
  // The distribution is drawn in int, which holds every uint8_t and int16_t value, so each draw
  // fits T when cast back.
  std::uniform_int_distribution<int> d(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
  std::vector<T> v(n);
  const T lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
  const T special[] = {lo, hi, T(0), T(1), T(lo + 1), T(hi - 1), T(64), T(255)};
  // Every fifth sample cycles through the special values: index 0 takes the minimum, index 5 the
  // maximum, index 10 zero, and so on through the eight entries.
  for (int i = 0; i < n; ++i) v[i] = (i % 5 == 0) ? special[(i / 5) % 8] : T(d(rng));
  return v;
}

enum class Op { Add, Sub, AddC, SubC, MulC, AbsDiff, Abs };

const char* name(Op op) {
  // The array is indexed by the enum's integer value, so its order must match Op.
  const char* names[] = {"add", "sub", "addC", "subC", "mulC", "absDiff", "abs"};
  return names[int(op)];
}

// One operation applied through the image interface on a region of n samples.
template <class T>
int apply(Op op, const T* a, const T* b, T c, T* d, int n, int sf) {
  // The region is a single row, so the step only has to cover n samples of T.
  const vpp::Roi roi{n, 1};
  const int s = int(sizeof(T)) * n;
  switch (op) {
    case Op::Add: return vpp::add<T>(a, s, b, s, d, s, roi, sf);
    case Op::Sub: return vpp::sub<T>(a, s, b, s, d, s, roi, sf);
    case Op::AddC: return vpp::addC<T>(a, s, c, d, s, roi, sf);
    case Op::SubC: return vpp::subC<T>(a, s, c, d, s, roi, sf);
    case Op::MulC: return vpp::mulC<T>(a, s, c, d, s, roi, sf);
    // absDiff and abs take no scale factor; the expectations use a scale factor of 0 for them to
    // match.
    case Op::AbsDiff: return vpp::absDiff<T>(a, s, b, s, d, s, roi);
    case Op::Abs: return vpp::abs<T>(a, s, d, s, roi);
  }
  // This is reached only for a value outside the enum. -1 is not kOk, so the assertion on the
  // status fails.
  return -1;
}

template <class T>
T expected(Op op, T a, T b, T c, int sf) {
  switch (op) {
    case Op::Add: return scaledExpect<T>(double(a) + double(b), sf);
    case Op::Sub: return scaledExpect<T>(double(a) - double(b), sf);
    case Op::AddC: return scaledExpect<T>(double(a) + double(c), sf);
    case Op::SubC: return scaledExpect<T>(double(a) - double(c), sf);
    case Op::MulC: return scaledExpect<T>(double(a) * double(c), sf);
    // The exact distance can exceed the type's range, as with -32768 and 32767 in 16 bits;
    // scaledExpect then clamps it to the maximum.
    case Op::AbsDiff: return scaledExpect<T>(std::fabs(double(a) - double(b)), 0);
    case Op::Abs: return scaledExpect<T>(std::fabs(double(a)), 0);
  }
  return T(0);
}

// The per-sample references of the header, which the fast rows must equal.
template <class T>
T headerRef(Op op, T a, T b, T c, int sf) {
  switch (op) {
    case Op::Add: return vpp::addRef(a, b, sf);
    case Op::Sub: return vpp::subRef(a, b, sf);
    // The constant forms share the per-sample references of the two-operand forms, with the
    // constant as the second operand.
    case Op::AddC: return vpp::addRef(a, c, sf);
    case Op::SubC: return vpp::subRef(a, c, sf);
    case Op::MulC: return vpp::mulCRef(a, c, sf);
    case Op::AbsDiff: return vpp::absDiffRef(a, b);
    case Op::Abs: return vpp::absRef(a);
  }
  return T(0);
}

template <class T>
void checkAllOps() {
  const Op ops[] = {Op::Add, Op::Sub, Op::AddC, Op::SubC, Op::MulC, Op::AbsDiff, Op::Abs};
  // Scale factors run from negative through the type's bit width and well beyond, where every
  // quotient rounds to zero.
  const int sfs[] = {-3, -1, 0, 1, 2, 3, 6, 7, 8, 13, 14, 15, 16, 17, 29, 30, 31, 40, 70};
  // For an unsigned T the last two entries are both 0; for a signed T they give min + 1 and min.
  const T constants[] = {T(0), T(1), T(64), T(96), T(std::numeric_limits<T>::max()),
                         T(std::numeric_limits<T>::min() + (std::is_signed_v<T> ? 1 : 0)),
                         std::numeric_limits<T>::min()};
  // The lengths fall on both sides of 16 and 32 samples, plus one long row.
  for (int n : {1, 15, 16, 33, 1001}) {
    const std::vector<T> a = randomRow<T>(n, 11 + n), b = randomRow<T>(n, 97 + n);
    for (Op op : ops)
      for (int sf : sfs)
        for (T c : constants) {
          // The output is prefilled with a fixed nonzero value, so a sample the call skips fails
          // the comparison unless that value happens to be expected.
          std::vector<T> d(n, T(0x5A));
          ASSERT_EQ(apply<T>(op, a.data(), b.data(), c, d.data(), n, sf), vpp::kOk);
          for (int i = 0; i < n; ++i) {
            const T e = expected<T>(op, a[i], b[i], c, sf);
            ASSERT_EQ(d[i], e) << name(op) << " sf " << sf << " c " << +c << " a " << +a[i] << " b " << +b[i];
            // The header's per-sample reference must give the same value as the double-precision
            // statement.
            ASSERT_EQ(headerRef<T>(op, a[i], b[i], c, sf), e) << name(op) << " reference, sf " << sf;
          }
          // In place on the first operand gives the same samples.
          std::vector<T> inPlace = a;
          // Here the destination aliases the first operand. The status is not checked, only the
          // samples.
          apply<T>(op, inPlace.data(), b.data(), c, inPlace.data(), n, sf);
          ASSERT_EQ(inPlace, d) << name(op) << " in place, sf " << sf;
        }
  }
}

TEST(Arith, EveryOperationMatchesTheExactArithmetic8u) { checkAllOps<uint8_t>(); }
TEST(Arith, EveryOperationMatchesTheExactArithmetic16s) { checkAllOps<int16_t>(); }

TEST(Arith, HalvingMeanAndWeightRoundTiesToEven) {
  const std::vector<uint8_t> a = {1, 2, 0, 255, 254};
  const std::vector<uint8_t> b = {2, 3, 1, 255, 255};
  std::vector<uint8_t> mean(5);
  // With sf 1 the sums are halved: 3/2 = 1.5 becomes 2, 5/2 = 2.5 becomes 2, 1/2 = 0.5 becomes 0,
  // 510/2 becomes 255 and 509/2 = 254.5 becomes 254.
  vpp::add_8u_C1(a.data(), 5, b.data(), 5, mean.data(), 5, {5, 1}, 1);
  EXPECT_EQ(mean, (std::vector<uint8_t>{2, 2, 0, 255, 254}));
  // A weight of 96 (1.5): 1 -> 1.5 -> 2, 3 -> 4.5 -> 4; 64 is the identity.
  const std::vector<uint8_t> cost = {1, 3, 5, 200};
  std::vector<uint8_t> w96(4), w64(4);
  // With sf 6 the constant is divided by 64: 5 * 96 / 64 = 7.5 becomes 8, and 200 * 96 / 64 = 300
  // saturates to 255.
  vpp::mulC_8u_C1(cost.data(), 4, 96, w96.data(), 4, {4, 1}, 6);
  vpp::mulC_8u_C1(cost.data(), 4, 64, w64.data(), 4, {4, 1}, 6);
  EXPECT_EQ(w96, (std::vector<uint8_t>{2, 4, 8, 255}));
  EXPECT_EQ(w64, cost);
  // An offset of 10 added to 250 saturates at 255.
  uint8_t c = 250;
  vpp::addC_8u_C1(&c, 1, 10, &c, 1, {1, 1}, 0);
  EXPECT_EQ(c, 255);
}

// The per-sample weight that fused row loops use is mulC's, sample for
// sample, over every 8-bit pair and the scale factors the engines use.
TEST(Arith, SampleWeightIsMulCsStep) {
  // All 65536 pairs of 8-bit values are checked at each of the three scale factors.
  for (int sf : {1, 6, 8})
    for (int c = 0; c < 256; ++c)
      for (int a = 0; a < 256; ++a)
        ASSERT_EQ(vpp::mulCSample<uint8_t>(uint8_t(a), uint8_t(c), sf), vpp::mulCRef<uint8_t>(uint8_t(a), uint8_t(c), sf))
            << a << " * " << c << " sf " << sf;
  // The 16-bit check is limited to the extremes and a few small values, at sf 6.
  for (int a : {-32768, -3, -1, 0, 1, 3, 32767})
    for (int c : {-32768, -2, 2, 96, 32767})
      ASSERT_EQ(vpp::mulCSample<int16_t>(int16_t(a), int16_t(c), 6), vpp::mulCRef<int16_t>(int16_t(a), int16_t(c), 6));
}

TEST(Arith, SixteenBitDifferencesSaturateTo32767) {
  const std::vector<int16_t> a = {-32768, 32767, 0, -32768, 100};
  const std::vector<int16_t> b = {32767, -32768, -32768, -32768, 300};
  std::vector<int16_t> d(5), s(5), m(5);
  // The step is 10 bytes, which is five int16_t samples. Distances of 65535 and 32768 saturate to
  // 32767, equal values give 0, and 100 against 300 gives 200.
  vpp::absDiff_16s_C1(a.data(), 10, b.data(), 10, d.data(), 10, {5, 1});
  EXPECT_EQ(d, (std::vector<int16_t>{32767, 32767, 32767, 0, 200}));
  vpp::sub_16s_C1(b.data(), 10, a.data(), 10, s.data(), 10, {5, 1}, 0);
  // Whatever the sign of the saturated difference, abs maps -32768 to 32767, so the two-step form
  // matches absDiff even at the extremes.
  vpp::abs_16s_C1(s.data(), 10, m.data(), 10, {5, 1});
  EXPECT_EQ(m, d);  // the two-step form agrees
  const std::vector<int16_t> sums = {30000, -30000};
  std::vector<int16_t> twice(2);
  // 30000 + 30000 saturates to 32767, and -30000 + -30000 saturates to -32768.
  vpp::add_16s_C1(sums.data(), 4, sums.data(), 4, twice.data(), 4, {2, 1}, 0);
  EXPECT_EQ(twice, (std::vector<int16_t>{32767, -32768}));
}

TEST(Arith, RejectedCallsWriteNothing) {
  Image<uint8_t> a(6, 3), d(6, 3);
  vptest::fillRandom(a, 1, 0, 255);
  vptest::fillRandom(d, 2, 0, 255);
  const auto before = vptest::samples(d);
  using Call = std::function<int(const uint8_t*, uint8_t*, vpp::Roi)>;
  // Each call passes the same source pointer as both operands, so one null covers every input.
  const std::vector<Call> calls = {
      [&](const uint8_t* s, uint8_t* o, vpp::Roi r) { return vpp::add_8u_C1(s, a.step, s, a.step, o, d.step, r, 1); },
      [&](const uint8_t* s, uint8_t* o, vpp::Roi r) { return vpp::sub_8u_C1(s, a.step, s, a.step, o, d.step, r, 0); },
      [&](const uint8_t* s, uint8_t* o, vpp::Roi r) { return vpp::addC_8u_C1(s, a.step, 3, o, d.step, r, 0); },
      [&](const uint8_t* s, uint8_t* o, vpp::Roi r) { return vpp::subC_8u_C1(s, a.step, 3, o, d.step, r, 0); },
      [&](const uint8_t* s, uint8_t* o, vpp::Roi r) { return vpp::mulC_8u_C1(s, a.step, 3, o, d.step, r, 6); },
      [&](const uint8_t* s, uint8_t* o, vpp::Roi r) { return vpp::absDiff_8u_C1(s, a.step, s, a.step, o, d.step, r); },
  };
  for (const Call& call : calls) {
    // Each call is tried with a null source, a null destination, a zero width and a negative
    // height, and each must return its error.
    EXPECT_EQ(call(nullptr, d.data, {6, 3}), vpp::kNullPtrErr);
    EXPECT_EQ(call(a.data, nullptr, {6, 3}), vpp::kNullPtrErr);
    EXPECT_EQ(call(a.data, d.data, {0, 3}), vpp::kSizeErr);
    EXPECT_EQ(call(a.data, d.data, {6, -1}), vpp::kSizeErr);
  }
  // After all the rejected calls, the destination must still match the snapshot taken before them.
  EXPECT_EQ(vptest::samples(d), before);
}

TEST(Arith, WritesOnlyTheRegion) {
  Image<int16_t> a(12, 6), b(12, 6), d(12, 6);
  vptest::fillRandom(a, 3, -500, 500);
  vptest::fillRandom(b, 4, -500, 500);
  vpp::set_16s_C1(-7, d.data, d.step, {12, 6});
  // The region is 7 x 3 at (2, 1); the rest of the destination keeps the -7 that set wrote.
  ASSERT_EQ(vpp::add_16s_C1(&a.at(2, 1), a.step, &b.at(2, 1), b.step, &d.at(2, 1), d.step, {7, 3}, 1), vpp::kOk);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool inside = x >= 2 && x < 9 && y >= 1 && y < 4;
      EXPECT_EQ(d.at(x, y), inside ? vpp::addRef<int16_t>(a.at(x, y), b.at(x, y), 1) : -7) << x << "," << y;
    }
}

// Integer accumulation: the row loop equals the exact sum capped at the
// accumulator's maximum, writes only the region, and rejects like the rest.
TEST(Arith, AccumulationIsExactAndSaturates) {
  Image<uint8_t> src(37, 5);
  Image<uint16_t> acc(37, 5), wide(37, 5);
  vptest::fillRandom(src, 11, 0, 255);
  vptest::fillRandom(acc, 12, 0, 65535);
  // The diagonal is set just below the maximum. At (1, 1), (2, 2) and (3, 3), which lie inside the
  // region, adding a source sample can pass 65535 and saturate.
  for (int y = 0; y < 5; ++y) acc.at(y, y) = 65535 - y;  // sums that cap
  vptest::fillRandom(wide, 13, 0, 65535);
  const std::vector<uint16_t> acc0 = vptest::samples(acc), wide0 = vptest::samples(wide);

  // The second accumulation reads the updated acc over the whole image, so it also checks the
  // samples the first call left alone.
  ASSERT_EQ(vpp::accumulate_8u16u_C1(&src.at(1, 1), src.step, &acc.at(1, 1), acc.step, {35, 3}), vpp::kOk);
  ASSERT_EQ(vpp::accumulate_16u16u_C1(acc.data, acc.step, wide.data, wide.step, {37, 5}), vpp::kOk);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 37; ++x) {
      const size_t i = size_t(y) * 37 + x;
      const bool inside = x >= 1 && x < 36 && y >= 1 && y < 4;
      // The sum is taken in 64 bits so that it can exceed 65535 before the cap.
      const int64_t sum = int64_t(acc0[i]) + (inside ? src.at(x, y) : 0);
      EXPECT_EQ(acc.at(x, y), uint16_t(std::min<int64_t>(sum, 65535))) << x << "," << y;
      EXPECT_EQ(acc.at(x, y), (inside ? vpp::accumulateRef<uint8_t, uint16_t>(src.at(x, y), acc0[i]) : acc0[i]));
      EXPECT_EQ(wide.at(x, y), uint16_t(std::min<int64_t>(int64_t(wide0[i]) + acc.at(x, y), 65535)));
    }

  // A null source or a zero width is rejected.
  EXPECT_EQ(vpp::accumulate_8u16u_C1(nullptr, 37, acc.data, acc.step, {3, 3}), vpp::kNullPtrErr);
  EXPECT_EQ(vpp::accumulate_8u16u_C1(src.data, src.step, acc.data, acc.step, {0, 3}), vpp::kSizeErr);
}

}  // namespace
