/*
 * Tests the vpp primitives for 2-D allocation, status codes, region copy, float and integer
 * conversion with rounding and saturation, scaled rounding, comparison masks and plane
 * interleaving. Each test builds small buffers, calls one primitive and checks the output against
 * hand-written tables or the library's scalar reference rows. The Buf helper pads every row and
 * fills it with a sentinel, so a sample written outside the requested region shows up. Tests of
 * rejected calls also check that the destination bytes are unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "vpp/vpp.h"

namespace {

// Aligned scratch for a primitive: rows of `width` samples with a padded step,
// filled with a sentinel so untouched samples show.
template <class T>
struct Buf {
  int width, height, step;
  std::vector<uint8_t> bytes;
  Buf(int w, int h, T fill = T(0x5A)) : width(w), height(h) {
    // Rounds the row bytes up to a multiple of 32 and then adds 32 more: 8 int16 samples are 16
    // bytes, (16 + 31) / 32 = 1, plus 1, giving a step of 64.
    step = ((w * int(sizeof(T)) + 31) / 32 + 1) * 32;  // a spare 32 bytes a row
    bytes.assign(size_t(step) * h, 0);
    // The sentinel covers the whole step, padding included, so checks that scan to step /
    // sizeof(T) also see writes past the width.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < step / int(sizeof(T)); ++x) rowp(y)[x] = fill;
  }
  // step counts bytes, so the row offset is taken on the byte vector before the cast to T.
  T* rowp(int y) { return reinterpret_cast<T*>(bytes.data() + size_t(y) * step); }
  T* data() { return rowp(0); }
};

TEST(Memory, StepRoundsTo32AndBlockIsAligned) {
  struct Case { int64_t rowBytes, rows; int step; };
  // The expected step is the row bytes rounded up to a multiple of 32: 33 and 36 give 64, and 1920
  // × 4 = 7680 is already a multiple.
  for (const Case c : {Case{1, 1, 32}, Case{10, 4, 32}, Case{32, 2, 32}, Case{33, 1, 64}, Case{36, 1, 64},
                       Case{1920 * 4, 1080, 7680}}) {
    int step = -1;
    void* p = vpp::malloc2d(c.rowBytes, c.rows, &step);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(step, c.step) << c.rowBytes;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
    vpp::free2d(p);
  }
}

TEST(Memory, RejectsEmptyNegativeAndUnaddressableBlocks) {
  struct Case { int64_t rowBytes, rows; };
  // Sizes of zero or below fail, and so do blocks of 2^32 bytes or more: 65536 × 65536 and 2^20 ×
  // 2^12 are both 2^32, and a single row of 2^31 bytes is already too long.
  for (const Case c : {Case{0, 5}, Case{5, 0}, Case{-1, 5}, Case{5, -3},
                       // step fits but step x rows exceeds what 32-bit row arithmetic addresses
                       Case{65536, 65536}, Case{int64_t(1) << 31, 1}, Case{1 << 20, 1 << 12}}) {
    // step starts at 77 so the test sees that a failed allocation sets it to 0.
    int step = 77;
    EXPECT_EQ(vpp::malloc2d(c.rowBytes, c.rows, &step), nullptr) << c.rowBytes << "x" << c.rows;
    EXPECT_EQ(step, 0);
  }
  vpp::free2d(nullptr);  // accepted
}

TEST(Status, NullPointerAndSizeErrorsWriteNothing) {
  Buf<uint8_t> a(8, 4), b(8, 4, 7);
  // A copy of every byte of the destination, padding included, compared after all the rejected
  // calls.
  const auto before = b.bytes;
  EXPECT_EQ(vpp::copy_8u_C1(nullptr, a.step, b.data(), b.step, {8, 4}), vpp::kNullPtrErr);
  EXPECT_EQ(vpp::copy_8u_C1(a.data(), a.step, nullptr, b.step, {8, 4}), vpp::kNullPtrErr);
  EXPECT_EQ(vpp::copy_8u_C1(a.data(), a.step, b.data(), b.step, {0, 4}), vpp::kSizeErr);
  EXPECT_EQ(vpp::copy_8u_C1(a.data(), a.step, b.data(), b.step, {8, -1}), vpp::kSizeErr);
  // a NULL pointer is reported before a bad size
  EXPECT_EQ(vpp::set_8u_C1(1, nullptr, b.step, {0, 0}), vpp::kNullPtrErr);
  EXPECT_EQ(vpp::set_8u_C1(1, b.data(), b.step, {-2, 3}), vpp::kSizeErr);
  EXPECT_EQ(vpp::convert_32f8u_C1(nullptr, 64, b.data(), b.step, {8, 4}), vpp::kNullPtrErr);
  EXPECT_EQ(vpp::compare_8u_C1(a.data(), a.step, a.data(), a.step, b.data(), b.step, {8, 0}, vpp::Cmp::Less),
            vpp::kSizeErr);
  EXPECT_EQ(b.bytes, before);
}

TEST(Copy, WritesOnlyTheRegion) {
  // The destination starts at -1 so that only the 6 × 3 region at column 2, row 1 may take the
  // values 100y + x.
  Buf<int16_t> src(10, 5), dst(10, 5, int16_t(-1));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 10; ++x) src.rowp(y)[x] = int16_t(100 * y + x);
  ASSERT_EQ(vpp::copy_16s_C1(src.rowp(1) + 2, src.step, dst.rowp(1) + 2, dst.step, {6, 3}), vpp::kOk);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < dst.step / 2; ++x) {
      const bool inside = y >= 1 && y < 4 && x >= 2 && x < 8;
      EXPECT_EQ(dst.rowp(y)[x], inside ? 100 * y + x : -1) << x << "," << y;
    }
}

TEST(Convert, FloatToIntegerRoundsTiesToEvenSaturatesAndZeroesNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Conversions round to nearest with ties to even (0.5 → 0, 2.5 → 2, -1.5 → -2), map NaN to 0 and
  // saturate: 32767.5 rounds to 32768, which 16s clamps to 32767 and 16u keeps, and 65535.5 rounds
  // to 65536, which 16u clamps to 65535.
  const std::vector<float> in = {-3.0f, 0.5f, 1.5f, 2.5f, 254.5f, 300.0f, nan, -inf, inf, 127.49999f,
                                 -0.5f, -1.5f, 32766.5f, 32767.5f, -32768.5f, 65534.5f, 65535.5f, 1e20f};
  const std::vector<int> to8u = {0, 0, 2, 2, 254, 255, 0, 0, 255, 127, 0, 0, 255, 255, 0, 255, 255, 255};
  const std::vector<int> to16s = {-3, 0, 2, 2, 254, 300, 0, -32768, 32767, 127,
                                  0, -2, 32766, 32767, -32768, 32767, 32767, 32767};
  const std::vector<int> to16u = {0, 0, 2, 2, 254, 300, 0, 0, 65535, 127, 0, 0, 32766, 32768, 0, 65534, 65535, 65535};
  // Repeat the table so both the vector body and the scalar tail see every value.
  const int reps = 5, n = int(in.size()) * reps;
  std::vector<float> src;
  for (int r = 0; r < reps; ++r) src.insert(src.end(), in.begin(), in.end());
  std::vector<uint8_t> d8(n);
  std::vector<int16_t> d16s(n);
  std::vector<uint16_t> d16u(n);
  // A step of 0 is enough for a region of one row.
  ASSERT_EQ(vpp::convert_32f8u_C1(src.data(), 0, d8.data(), 0, {n, 1}), vpp::kOk);
  ASSERT_EQ(vpp::convert_32f16s_C1(src.data(), 0, d16s.data(), 0, {n, 1}), vpp::kOk);
  ASSERT_EQ(vpp::convert_32f16u_C1(src.data(), 0, d16u.data(), 0, {n, 1}), vpp::kOk);
  for (int i = 0; i < n; ++i) {
    const int k = i % int(in.size());
    EXPECT_EQ(d8[i], to8u[k]) << in[k];
    EXPECT_EQ(d16s[i], to16s[k]) << in[k];
    EXPECT_EQ(d16u[i], to16u[k]) << in[k];
  }
}

TEST(Convert, VectorRowsAgreeWithTheScalarDefinition) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> wide(-70000.f, 70000.f), halves(-600.f, 600.f);
  std::vector<float> src(4099);
  for (size_t i = 0; i < src.size(); ++i)
    src[i] = (i % 3 == 0) ? std::round(halves(rng)) + 0.5f : (i % 3 == 1 ? wide(rng) : halves(rng) / 7.f);
  // Widths just below, at and above multiples of 8 and 16, plus a long odd one, so that both the
  // full-vector part and each length of leftover tail are compared with the reference.
  for (int n : {1, 7, 8, 15, 16, 17, 4099}) {
    std::vector<uint8_t> a8(n), r8(n);
    std::vector<int16_t> a16(n), r16(n);
    std::vector<uint16_t> au(n), ru(n);
    vpp::convertRow(src.data(), a8.data(), n);
    vpp::convertRowRef(src.data(), r8.data(), n);
    vpp::convertRow(src.data(), a16.data(), n);
    vpp::convertRowRef(src.data(), r16.data(), n);
    vpp::convertRow(src.data(), au.data(), n);
    vpp::convertRowRef(src.data(), ru.data(), n);
    EXPECT_EQ(a8, r8) << n;
    EXPECT_EQ(a16, r16) << n;
    EXPECT_EQ(au, ru) << n;
  }
}

TEST(Convert, IntegerConversionsClampOrExtend) {
  const std::vector<int16_t> s = {-32768, -5, 0, 128, 255, 256, 300, 32767};
  std::vector<uint8_t> d(s.size());
  // 16s to 8u clamps to [0, 255]; the widening conversions below must be exact.
  ASSERT_EQ(vpp::convert_16s8u_C1(s.data(), 0, d.data(), 0, {int(s.size()), 1}), vpp::kOk);
  EXPECT_EQ(d, (std::vector<uint8_t>{0, 0, 0, 128, 255, 255, 255, 255}));
  const std::vector<uint8_t> b = {0, 1, 255};
  std::vector<uint16_t> w(3);
  std::vector<float> f(3);
  vpp::convert_8u16u_C1(b.data(), 0, w.data(), 0, {3, 1});
  vpp::convert_8u32f_C1(b.data(), 0, f.data(), 0, {3, 1});
  EXPECT_EQ(w, (std::vector<uint16_t>{0, 1, 255}));
  EXPECT_EQ(f, (std::vector<float>{0.f, 1.f, 255.f}));
}

TEST(ScaleRound, ExactQuotientTiesToEvenSaturated) {
  struct Case { int64_t v; int sf; int expect; };
  // scaleRound divides v by 2^sf, rounds ties to even and saturates: 5/2 = 2.5 → 2, 7/2 = 3.5 → 4,
  // 10/4 = 2.5 → 2, 11/4 = 2.75 → 3; a negative sf multiplies, so 3 with -2 gives 12; -2^20 / 16 =
  // -65536 clamps to -32768.
  for (const Case c : {Case{5, 1, 2}, Case{7, 1, 4}, Case{6, 2, 2}, Case{-5, 1, -2}, Case{-7, 1, -4},
                       Case{3, 0, 3}, Case{3, -2, 12}, Case{1 << 20, 0, 32767}, Case{-(1 << 20), 4, -32768},
                       Case{9, 2, 2}, Case{10, 2, 2}, Case{11, 2, 3}, Case{14, 2, 4}}) {
    EXPECT_EQ(vpp::scaleRound<int16_t>(c.v, c.sf), c.expect) << c.v << ">>" << c.sf;
  }
  EXPECT_EQ(vpp::scaleRound<uint8_t>(-3, 0), 0);
  // 511 / 2 = 255.5 ties to 256, which 8u clamps to 255.
  EXPECT_EQ(vpp::scaleRound<uint8_t>(511, 1), 255);
}

TEST(Compare, MaskHoldsTheRelationAndMaskedCopyFollowsIt) {
  const std::vector<int16_t> a = {1, 5, 3, -2, 7};
  const std::vector<int16_t> b = {2, 5, 1, -2, 8};
  struct Case { vpp::Cmp op; std::vector<uint8_t> mask; };
  for (const Case& c : {Case{vpp::Cmp::Less, {255, 0, 0, 0, 255}}, Case{vpp::Cmp::LessEq, {255, 255, 0, 255, 255}},
                        Case{vpp::Cmp::Eq, {0, 255, 0, 255, 0}}, Case{vpp::Cmp::GreaterEq, {0, 255, 255, 255, 0}},
                        Case{vpp::Cmp::Greater, {0, 0, 255, 0, 0}}}) {
    // The mask starts at 9 so that every byte must be overwritten with 255 or 0.
    std::vector<uint8_t> m(5, 9);
    ASSERT_EQ(vpp::compare_16s_C1(a.data(), 0, b.data(), 0, m.data(), 0, {5, 1}, c.op), vpp::kOk);
    EXPECT_EQ(m, c.mask) << int(c.op);
    std::vector<int16_t> d = b;
    // The masked copy takes a where the mask is nonzero and leaves b elsewhere, so d must equal
    // whichever of the two the relation selected.
    vpp::copyMasked_16s_C1(a.data(), 0, d.data(), 0, {5, 1}, m.data(), 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d[i], m[i] ? a[i] : b[i]);
  }
}

TEST(Planes, InterleaveAndSplitRoundTrip) {
  // c3 holds 15 samples a row, three interleaved channels for each of the 5 pixels.
  Buf<int16_t> p0(5, 2), p1(5, 2), p2(5, 2), c3(15, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) {
      p0.rowp(y)[x] = int16_t(x + 10 * y);
      p1.rowp(y)[x] = int16_t(100 + x);
      p2.rowp(y)[x] = int16_t(-x);
    }
  const int16_t* const in[3] = {p0.data(), p1.data(), p2.data()};
  ASSERT_EQ(vpp::copyP3C3<int16_t>(in, p0.step, c3.data(), c3.step, {5, 2}), vpp::kOk);
  // Pixel 4 of row 1 interleaves p0 = 4 + 10, p1 = 100 + 4 and p2 = -4.
  EXPECT_EQ(c3.rowp(1)[3 * 4 + 0], 14);
  EXPECT_EQ(c3.rowp(1)[3 * 4 + 1], 104);
  EXPECT_EQ(c3.rowp(1)[3 * 4 + 2], -4);
  Buf<int16_t> q0(5, 2), q1(5, 2), q2(5, 2);
  int16_t* const out[3] = {q0.data(), q1.data(), q2.data()};
  ASSERT_EQ(vpp::copyC3P3<int16_t>(c3.data(), c3.step, out, q0.step, {5, 2}), vpp::kOk);
  // Whole byte vectors are compared, so the split must also have left the padding sentinels of the
  // fresh planes as they were.
  EXPECT_EQ(q0.bytes, p0.bytes);
  EXPECT_EQ(q1.bytes, p1.bytes);
  EXPECT_EQ(q2.bytes, p2.bytes);
}

}  // namespace
