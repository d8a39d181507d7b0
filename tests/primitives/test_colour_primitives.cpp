// Colour, channel, threshold and truncating-conversion primitives against
// scalar references written from the formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "support/colour_reference.h"
#include "vpp/vpp.h"

namespace {

using namespace vptest;

// Compares the object representations, so the check is bit for bit: +0 and -0 differ, and two NaNs
// match only when their bits do.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A batch of planar triples: pixel i of the batch is triple `first + i`,
// packed as (c0 << 16) | (c1 << 8) | c2.
constexpr int kBatchW = 4096, kBatchH = 256, kBatch = kBatchW * kBatchH;

// Three byte planes of kBatch samples each. Since kBatch = 4096 * 256 = 2^20, sixteen calls of
// fill, with first stepping by kBatch, cover all 2^24 triples.
struct Planes8 {
  std::vector<uint8_t> p[3];
  Planes8() {
    for (auto& v : p) v.resize(kBatch);
  }
  // The uint8_t casts keep the low byte of each shift. For example, t = 65793 (1 * 65536 + 1 * 256
  // + 1) gives the triple (1, 1, 1), and t = 255 gives (0, 0, 255).
  void fill(int first) {
    for (int i = 0; i < kBatch; ++i) {
      const int t = first + i;
      p[0][i] = uint8_t(t >> 16);
      p[1][i] = uint8_t(t >> 8);
      p[2][i] = uint8_t(t);
    }
  }
  Px at(int i) const { return {p[0][i], p[1][i], p[2][i]}; }
  // Returns the table that bind fills; until bind runs, its three entries are null.
  uint8_t* const* ptrs() { return ptr_; }
  // The vectors are sized once, in the constructor, and never resized, so one bind keeps the
  // pointers valid for the object's life.
  void bind() {
    for (int k = 0; k < 3; ++k) ptr_[k] = p[k].data();
  }

 private:
  uint8_t* ptr_[3] = {};
};

using Ref8 = Px (*)(int, int, int);
using Prim8P3 = int (*)(const uint8_t* const*, int, uint8_t* const*, int, vpp::Roi);
using Prim8Cn = int (*)(const uint8_t*, int, uint8_t*, int, vpp::Roi);

// One conversion direction: the same transform as planar, four-byte (AC4) and three-byte (C3)
// entry points, plus the scalar reference that all three must equal sample for sample.
struct Conversion8 {
  const char* name;
  Prim8P3 p3;
  Prim8Cn ac4;
  Prim8Cn c3;
  Ref8 ref;
};

class Bt601AllTriples : public ::testing::TestWithParam<Conversion8> {};

// Every one of the 2^24 input triples, through the planar, AC4 and C3 layouts.
TEST_P(Bt601AllTriples, EveryLayoutMatchesTheFormulas) {
  const Conversion8 conv = GetParam();
  Planes8 in, out;
  in.bind();
  out.bind();
  std::vector<uint8_t> ac4(4 * size_t(kBatch)), c3(3 * size_t(kBatch));
  const vpp::Roi roi{kBatchW, kBatchH};
  // Sixteen batches of 2^20 triples. Each batch goes through all three layouts before the next
  // batch overwrites the inputs.
  for (int first = 0; first < (1 << 24); first += kBatch) {
    in.fill(first);
    // Planar runs out of place. Steps are in bytes at one byte per sample, so a row step equals
    // kBatchW.
    ASSERT_EQ(conv.p3(in.ptrs(), kBatchW, out.ptrs(), kBatchW, roi), vpp::kOk);
    for (int i = 0; i < kBatch; ++i) {
      ac4[4 * size_t(i) + 3] = uint8_t(i * 7);  // the sample the AC4 layout never touches
      // The interleaved buffers get the same triple as the planes, beside the fourth AC4 byte set
      // just above.
      for (int k = 0; k < 3; ++k) ac4[4 * size_t(i) + k] = c3[3 * size_t(i) + k] = in.p[k][i];
    }
    // The packed layouts run in place, with the source and destination being the same buffer, and
    // with row steps of 4 and 3 bytes per pixel.
    ASSERT_EQ(conv.ac4(ac4.data(), 4 * kBatchW, ac4.data(), 4 * kBatchW, roi), vpp::kOk);
    ASSERT_EQ(conv.c3(c3.data(), 3 * kBatchW, c3.data(), 3 * kBatchW, roi), vpp::kOk);
    int bad = 0;
    // Checking stops after five mismatches, so a broken conversion reports a handful of cases
    // rather than a million. The ASSERT below then ends the test.
    for (int i = 0; i < kBatch && bad < 5; ++i) {
      const Px t = in.at(i);
      const Px want = conv.ref(t.a, t.b, t.c);
      const Px gotAc4{ac4[4 * size_t(i)], ac4[4 * size_t(i) + 1], ac4[4 * size_t(i) + 2]};
      const Px gotC3{c3[3 * size_t(i)], c3[3 * size_t(i) + 1], c3[3 * size_t(i) + 2]};
      // A pixel passes only when all three layouts equal the reference and the AC4 fourth byte
      // still holds i * 7 truncated to a byte.
      const bool ok = out.at(i) == want && gotAc4 == want && gotC3 == want && ac4[4 * size_t(i) + 3] == uint8_t(i * 7);
      if (!ok) {
        ++bad;
        ADD_FAILURE() << conv.name << " input (" << t.a << ", " << t.b << ", " << t.c << ") want (" << want.a
                      << ", " << want.b << ", " << want.c << ") planar (" << out.at(i).a << ", " << out.at(i).b
                      << ", " << out.at(i).c << ")";
      }
    }
    ASSERT_EQ(bad, 0);
  }
}

// Each instance is named from Conversion8::name, so failures read as .../rgbToYCbCr or
// .../yCbCrToRgb.
INSTANTIATE_TEST_SUITE_P(Directions, Bt601AllTriples,
                         ::testing::Values(Conversion8{"rgbToYCbCr", vpp::rgbToYCbCr_8u_P3, vpp::rgbToYCbCr_8u_AC4,
                                                       vpp::rgbToYCbCr_8u_C3, refYCbCr8},
                                           Conversion8{"yCbCrToRgb", vpp::yCbCrToRgb_8u_P3, vpp::yCbCrToRgb_8u_AC4,
                                                       vpp::yCbCrToRgb_8u_C3, refRgb8}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every one of the 2^24 YUV triples into packed RGB, whose rows carry a
// sentinel byte past the region.
TEST(YuvToRgb8u, EveryTripleMatchesTheFixedPointFormula) {
  Planes8 in;
  in.bind();
  // Each destination row holds 3 * 4096 colour bytes plus 5 padding bytes. The padding starts as
  // 0xA5 and is checked after the last batch.
  const int step = 3 * kBatchW + 5;
  std::vector<uint8_t> rgb(size_t(step) * kBatchH, 0xA5);
  for (int first = 0; first < (1 << 24); first += kBatch) {
    in.fill(first);
    ASSERT_EQ(vpp::yuvToRgb_8u_P3C3(in.ptrs(), kBatchW, rgb.data(), step, {kBatchW, kBatchH}), vpp::kOk);
    int bad = 0;
    for (int i = 0; i < kBatch && bad < 5; ++i) {
      const Px t = in.at(i);
      // Pixel i sits in row i / kBatchW, at byte 3 * (i % kBatchW) of that row, so the padded step
      // decides its address. For example, i = 4097 lands at byte step + 3.
      const uint8_t* px = rgb.data() + size_t(i / kBatchW) * step + 3 * (i % kBatchW);
      const Px got{px[0], px[1], px[2]};
      if (got != refRgbFromYuv8(t.a, t.b, t.c)) {
        ++bad;
        ADD_FAILURE() << "YUV " << t << " gives " << got << ", want " << refRgbFromYuv8(t.a, t.b, t.c);
      }
    }
    ASSERT_EQ(bad, 0);
  }
  for (int y = 0; y < kBatchH; ++y)
    for (int k = 3 * kBatchW; k < step; ++k) ASSERT_EQ(rgb[size_t(y) * step + k], 0xA5);
}

// Every one of the 2^24 RGB triples from packed RGB into three planes,
// whose rows carry a sentinel byte past the region.
TEST(RgbToYuv8u, EveryTripleMatchesTheFixedPointFormula) {
  Planes8 in;
  // Each plane row has 3 padding bytes after its 4096 samples; they start as 0xA5 and are checked
  // once all batches are done.
  const int step = kBatchW + 3;
  std::vector<uint8_t> rgb(size_t(3) * kBatch), plane[3];
  for (auto& p : plane) p.assign(size_t(step) * kBatchH, 0xA5);
  uint8_t* const planes[3] = {plane[0].data(), plane[1].data(), plane[2].data()};
  for (int first = 0; first < (1 << 24); first += kBatch) {
    in.fill(first);
    // Interleaves the planar triples into packed RGB with no row padding, three bytes per pixel.
    for (int i = 0; i < kBatch; ++i)
      for (int k = 0; k < 3; ++k) rgb[size_t(3) * i + k] = in.p[k][i];
    ASSERT_EQ(vpp::rgbToYuv_8u_C3P3(rgb.data(), 3 * kBatchW, planes, step, {kBatchW, kBatchH}), vpp::kOk);
    int bad = 0;
    for (int i = 0; i < kBatch && bad < 5; ++i) {
      const Px t = in.at(i);
      const size_t at = size_t(i / kBatchW) * step + i % kBatchW;
      const Px got{plane[0][at], plane[1][at], plane[2][at]};
      if (got != refYuv8(t.a, t.b, t.c)) {
        ++bad;
        ADD_FAILURE() << "RGB " << t << " gives " << got << ", want " << refYuv8(t.a, t.b, t.c);
      }
    }
    ASSERT_EQ(bad, 0);
  }
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < kBatchH; ++y)
      for (int x = kBatchW; x < step; ++x) ASSERT_EQ(plane[k][size_t(y) * step + x], 0xA5);
  EXPECT_EQ(refYuv8(100, 100, 100), (Px{100, 128, 128}));  // grey stays grey: the weights sum to 65536
  uint8_t keep[3] = {1, 2, 3};
  // Only the middle plane pointer is null. The first plane points at keep, whose first byte must
  // survive the refused call.
  uint8_t* const missing[3] = {keep, nullptr, keep};
  EXPECT_EQ(vpp::rgbToYuv_8u_C3P3(rgb.data(), 3, missing, 1, {1, 1}), vpp::kNullPtrErr);
  EXPECT_EQ(vpp::rgbToYuv_8u_C3P3(rgb.data(), 3, planes, 1, {1, 0}), vpp::kSizeErr);
  EXPECT_EQ(keep[0], 1);
}

TEST(YuvToRgb8u, StatedValuesAndRejections) {
  // Grey stays grey; full-scale chroma saturates; the floor rounds down.
  EXPECT_EQ(refRgbFromYuv8(100, 128, 128), (Px{100, 100, 100}));
  // Pixel 0 is the grey case; pixel 1 is the extreme-chroma case, checked below against both the
  // reference and fixed numbers.
  uint8_t y[2] = {100, 200}, u[2] = {128, 255}, v[2] = {128, 0};
  const uint8_t* planes[3] = {y, u, v};
  uint8_t rgb[6] = {};
  // Source plane steps are 2 bytes, one row of 2 samples. The packed destination step is 6 bytes,
  // at 3 per pixel.
  ASSERT_EQ(vpp::yuvToRgb_8u_P3C3(planes, 2, rgb, 6, {2, 1}), vpp::kOk);
  EXPECT_EQ((Px{rgb[0], rgb[1], rgb[2]}), (Px{100, 100, 100}));
  // V = 0: R = 200 - 145.9 (floor 54); U = 255: B saturates.
  EXPECT_EQ((Px{rgb[3], rgb[4], rgb[5]}), refRgbFromYuv8(200, 255, 0));
  EXPECT_EQ(rgb[3], 54);
  EXPECT_EQ(rgb[5], 255);
  // Two refusals, a null U plane and a zero width. The first and last bytes of keep show that
  // neither call wrote to the destination.
  uint8_t keep[6] = {1, 2, 3, 4, 5, 6};
  const uint8_t* missing[3] = {y, nullptr, v};
  EXPECT_EQ(vpp::yuvToRgb_8u_P3C3(missing, 2, keep, 6, {2, 1}), vpp::kNullPtrErr);
  EXPECT_EQ(vpp::yuvToRgb_8u_P3C3(planes, 2, keep, 6, {0, 1}), vpp::kSizeErr);
  EXPECT_EQ(keep[0], 1);
  EXPECT_EQ(keep[5], 6);
}

TEST(Bt601, StatedValues) {
  // In studio range, Y = 16 with neutral chroma (128, 128) is black.
  EXPECT_EQ(refRgb8(16, 128, 128), (Px{0, 0, 0}));
  EXPECT_EQ(refRgb8(235, 128, 128), (Px{254, 254, 254}));  // the floor: not 255
  EXPECT_EQ(refYCbCr8(255, 255, 255), (Px{235, 128, 128}));
  EXPECT_EQ(refYCbCr8(0, 0, 0), (Px{16, 128, 128}));
  uint8_t r, g, b;
  // Writes through its three reference arguments. The two cases push one channel far below 0 and
  // one far above 255.
  vpp::yCbCrToRgbPixel_8u(0, 128, 0, r, g, b);
  EXPECT_EQ(r, 0);  // quotient -223, saturated without wrap-around
  vpp::yCbCrToRgbPixel_8u(255, 255, 128, r, g, b);
  EXPECT_EQ(b, 255);  // quotient 534
}

// The largest change a round trip RGB -> YCbCr -> RGB makes to any sample,
// over every triple: the bound the frame tests hold the exports to.
TEST(Bt601, RoundTripErrorIsAtMostTwo) {
  // Walks all 2^24 triples forward and back through the scalar references. Expecting exactly 2
  // makes the test fail if the worst error changes in either direction.
  int worst = 0;
  for (int r = 0; r < 256; ++r)
    for (int g = 0; g < 256; ++g)
      for (int b = 0; b < 256; ++b) {
        const Px y = refYCbCr8(r, g, b);
        const Px back = refRgb8(y.a, y.b, y.c);
        worst = std::max({worst, std::abs(back.a - r), std::abs(back.b - g), std::abs(back.c - b)});
      }
  EXPECT_EQ(worst, 2);
}

// The vector rows against the reference rows: every length around the vector
// block and unaligned starts.
TEST(Bt601, VectorRowsEqualReferenceRows) {
  std::mt19937 rng(7);
  std::vector<uint8_t> in[3], got[3], want[3];
  for (int k = 0; k < 3; ++k) {
    in[k].resize(80);
    got[k].resize(80);
    want[k].resize(80);
    for (auto& v : in[k]) v = uint8_t(rng());
  }
  // Start offsets 0 to 2 move the inputs off any alignment. Lengths run from the empty row to 70
  // samples, so every tail length of a vector block up to that size is run.
  for (int off = 0; off < 3; ++off)
    for (int n = 0; n <= 70; ++n) {
      vpp::rgbToYCbCrRow_8u(in[0].data() + off, in[1].data() + off, in[2].data() + off, got[0].data(),
                            got[1].data(), got[2].data(), n);
      vpp::rgbToYCbCrRowRef_8u(in[0].data() + off, in[1].data() + off, in[2].data() + off, want[0].data(),
                               want[1].data(), want[2].data(), n);
      // Only the first n outputs are compared; entries past n hold values from earlier iterations
      // in both got and want.
      for (int k = 0; k < 3; ++k) ASSERT_TRUE(std::equal(got[k].begin(), got[k].begin() + n, want[k].begin()));
      vpp::yCbCrToRgbRow_8u(in[0].data() + off, in[1].data() + off, in[2].data() + off, got[0].data(),
                            got[1].data(), got[2].data(), n);
      vpp::yCbCrToRgbRowRef_8u(in[0].data() + off, in[1].data() + off, in[2].data() + off, want[0].data(),
                               want[1].data(), want[2].data(), n);
      for (int k = 0; k < 3; ++k) ASSERT_TRUE(std::equal(got[k].begin(), got[k].begin() + n, want[k].begin()));
    }
}

// An ARGB row addressed from its first colour byte: the AC4 conversion reads
// and writes bytes 1..3 of each pixel and nothing else, in a buffer that ends
// exactly at the last pixel (the sanitizer build sees any byte beyond).
TEST(Bt601, Ac4OnArgbTouchesColourBytesOnly) {
  for (int w : {1, 5, 16, 17, 300}) {
    const int h = 3;
    // Addressed from byte 1, AC4 pixel p spans bytes 4p+1 to 4p+4. Its untouched fourth byte is
    // therefore the next pixel's alpha, and for the last pixel it lies one past the end.
    std::vector<uint8_t> frame(4 * size_t(w) * h);
    // Neighbouring bytes differ, so a byte written to the wrong slot shows.
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 37 + 11);
    const std::vector<uint8_t> before = frame;
    ASSERT_EQ(vpp::rgbToYCbCr_8u_AC4(frame.data() + 1, 4 * w, frame.data() + 1, 4 * w, {w, h}), vpp::kOk);
    for (size_t p = 0; p < frame.size() / 4; ++p) {
      EXPECT_EQ(frame[4 * p], before[4 * p]) << "alpha of pixel " << p;
      const Px want = refYCbCr8(before[4 * p + 1], before[4 * p + 2], before[4 * p + 3]);
      EXPECT_EQ((Px{frame[4 * p + 1], frame[4 * p + 2], frame[4 * p + 3]}), want);
    }
  }
}

TEST(Bt601, OutOfPlaceEqualsInPlaceAndRejectionsWriteNothing) {
  const int w = 37, h = 4;
  // dst starts as 0xAB everywhere, so the untouched fourth samples can be recognised.
  std::vector<uint8_t> src(4 * w * h), dst(4 * w * h, 0xAB), inplace;
  for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 13);
  inplace = src;
  // The same source is converted out of place into dst and in place into a copy; both routes must
  // give the same colour bytes.
  vpp::yCbCrToRgb_8u_AC4(src.data(), 4 * w, dst.data(), 4 * w, {w, h});
  vpp::yCbCrToRgb_8u_AC4(inplace.data(), 4 * w, inplace.data(), 4 * w, {w, h});
  for (size_t i = 0; i < dst.size(); ++i) {
    if (i % 4 == 3)
      EXPECT_EQ(dst[i], 0xAB);  // the fourth sample of dst is left alone
    else
      EXPECT_EQ(dst[i], inplace[i]);
  }
  // Snapshot taken so that any byte changed by the refused calls below is caught.
  std::vector<uint8_t> untouched(dst);
  EXPECT_EQ(vpp::yCbCrToRgb_8u_AC4(nullptr, 4 * w, dst.data(), 4 * w, {w, h}), vpp::kNullPtrErr);
  EXPECT_EQ(vpp::yCbCrToRgb_8u_AC4(src.data(), 4 * w, dst.data(), 4 * w, {0, h}), vpp::kSizeErr);
  // The third destination plane is null. Source planes at offsets 0, 100 and 200 of src are each
  // valid for one 37-sample row.
  uint8_t* const planes[3] = {dst.data(), dst.data() + 100, nullptr};
  const uint8_t* const cplanes[3] = {src.data(), src.data() + 100, src.data() + 200};
  EXPECT_EQ(vpp::rgbToYCbCr_8u_P3(cplanes, w, planes, w, {w, 1}), vpp::kNullPtrErr);
  EXPECT_EQ(vpp::rgbToYCbCr_8u_P3(cplanes, w, nullptr, w, {w, 1}), vpp::kNullPtrErr);
  EXPECT_EQ(dst, untouched);
}

TEST(Luma12, EveryPxMatchesTheFormula) {
  // Each batch holds 4096 * 64 = 2^18 pixels, so 64 batches cover every colour triple.
  const int w = 4096, h = 64;
  std::vector<uint8_t> argb(4 * size_t(w) * h), y(size_t(w) * h);
  for (int first = 0; first < (1 << 24); first += w * h) {
    for (int i = 0; i < w * h; ++i) {
      const int t = first + i;
      argb[4 * size_t(i)] = 0;
      argb[4 * size_t(i) + 1] = uint8_t(t >> 16);
      argb[4 * size_t(i) + 2] = uint8_t(t >> 8);
      argb[4 * size_t(i) + 3] = uint8_t(t);
    }
    // Reads the three colour bytes after each alpha byte (step 4 * w) and writes one luma byte per
    // pixel (step w).
    ASSERT_EQ(vpp::rgbToLuma_8u_AC4C1(argb.data() + 1, 4 * w, y.data(), w, {w, h}), vpp::kOk);
    for (int i = 0; i < w * h; ++i) {
      const int t = first + i;
      ASSERT_EQ(y[i], vptest::refLuma12(t >> 16, (t >> 8) & 255, t & 255)) << t;
    }
  }
  EXPECT_EQ(vptest::refLuma12(255, 255, 255), 235);
  EXPECT_EQ(vptest::refLuma12(0, 0, 0), 16);
}

// ---- float conversions -------------------------------------------------------------

struct FloatPlanes {
  int w, h;
  std::vector<float> p[3];
  // Fills each of the three tightly packed planes of w * h floats from one seeded generator,
  // uniform over [lo, hi).
  FloatPlanes(int w_, int h_, uint32_t seed, float lo, float hi) : w(w_), h(h_) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(lo, hi);
    for (auto& v : p) {
      v.resize(size_t(w) * h);
      for (auto& x : v) x = d(rng);
    }
  }
  // The table is rebuilt on every call because FloatPlanes gets copied (fwd = in), and a copied
  // ptr_ would still point into the source object's vectors.
  float* const* ptrs() {
    for (int k = 0; k < 3; ++k) ptr_[k] = p[k].data();
    return ptr_;
  }

 private:
  float* ptr_[3] = {};
};

TEST(Studio32f, BothDirectionsAreBitExactAtEveryRange) {
  for (float range : {255.0f, 32767.0f, 32768.0f}) {
    // Inputs run from 20% below 0 to 20% above range, so out-of-range values go through both
    // directions.
    FloatPlanes in(61, 9, 3, -0.2f * range, 1.2f * range);
    FloatPlanes fwd = in, back = in;
    // Both directions work in place on the three planes; the step is the width times 4 bytes per
    // float.
    ASSERT_EQ(vpp::rgbToYCbCr_32f_P3(fwd.ptrs(), fwd.w * 4, range, {fwd.w, fwd.h}), vpp::kOk);
    ASSERT_EQ(vpp::yCbCrToRgb_32f_P3(back.ptrs(), back.w * 4, range, {back.w, back.h}), vpp::kOk);
    for (size_t i = 0; i < in.p[0].size(); ++i) {
      // The references take the untouched input, so each direction is checked independently.
      const F3 f = refYCbCr32f(in.p[0][i], in.p[1][i], in.p[2][i], range);
      const F3 b = refRgb32f(in.p[0][i], in.p[1][i], in.p[2][i], range);
      ASSERT_TRUE(sameBits(fwd.p[0][i], f.a) && sameBits(fwd.p[1][i], f.b) && sameBits(fwd.p[2][i], f.c)) << i;
      ASSERT_TRUE(sameBits(back.p[0][i], b.a) && sameBits(back.p[1][i], b.b) && sameBits(back.p[2][i], b.c)) << i;
    }
  }
}

// On the 8-bit scale the float formulas are the integer ones in real arithmetic.
TEST(Studio32f, AgreesWithTheIntegerFormulasWithinOne) {
  // Steps of 5, 3 and 7 give a grid of about 165 thousand triples.
  for (int r = 0; r < 256; r += 5)
    for (int g = 0; g < 256; g += 3)
      for (int b = 0; b < 256; b += 7) {
        const F3 f = refYCbCr32f(float(r), float(g), float(b), 255.0f);
        const Px t = refYCbCr8(r, g, b);
        // The integer results are whole numbers, while the float results keep their fraction.
        EXPECT_LE(std::fabs(f.a - t.a), 1.0f);
        EXPECT_LE(std::fabs(f.b - t.b), 1.0f);
        EXPECT_LE(std::fabs(f.c - t.c), 1.0f);
      }
}

TEST(Yuv32f, BothDirectionsAreBitExact) {
  const int w = 53, h = 7;
  FloatPlanes rgbPlanes(w, h, 5, -100.0f, 40000.0f);
  std::vector<float> rgb(3 * size_t(w) * h);
  for (size_t i = 0; i < rgbPlanes.p[0].size(); ++i)
    for (int k = 0; k < 3; ++k) rgb[3 * i + k] = rgbPlanes.p[k][i];
  FloatPlanes yuv(w, h, 0, 0, 0);
  // Packed rows are 12 * w bytes (three 4-byte floats per pixel), and plane rows are 4 * w bytes.
  ASSERT_EQ(vpp::rgbToYuv_32f_C3P3(rgb.data(), 12 * w, yuv.ptrs(), 4 * w, {w, h}), vpp::kOk);
  std::vector<float> back(rgb.size());
  const float* const src[3] = {rgbPlanes.p[0].data(), rgbPlanes.p[1].data(), rgbPlanes.p[2].data()};
  // The inverse reads the random planes directly as YUV, rather than the forward output, so each
  // direction is checked on its own.
  ASSERT_EQ(vpp::yuvToRgb_32f_P3C3(src, 4 * w, back.data(), 12 * w, {w, h}), vpp::kOk);
  for (size_t i = 0; i < yuv.p[0].size(); ++i) {
    const F3 f = refYuv32f(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    ASSERT_TRUE(sameBits(yuv.p[0][i], f.a) && sameBits(yuv.p[1][i], f.b) && sameBits(yuv.p[2][i], f.c)) << i;
    const F3 b = refRgbFromYuv32f(rgbPlanes.p[0][i], rgbPlanes.p[1][i], rgbPlanes.p[2][i]);
    ASSERT_TRUE(sameBits(back[3 * i], b.a) && sameBits(back[3 * i + 1], b.b) && sameBits(back[3 * i + 2], b.c));
  }
}

TEST(Yuv32f, ChainedFactorsGiveTheStatedCoefficients) {
  // With only G set, the outputs isolate G's coefficients, 1000 * -0.289 and 1000 * -0.515.
  const F3 g = refYuv32f(0.0f, 1000.0f, 0.0f);
  EXPECT_NEAR(g.b, -289.0f, 0.01f);
  EXPECT_NEAR(g.c, -515.0f, 0.01f);
  const F3 b = refYuv32f(0.0f, 0.0f, 1000.0f);
  EXPECT_NEAR(b.b, 436.0f, 0.01f);
  EXPECT_NEAR(b.c, -100.0f, 0.01f);
  // With only the third input, V, set, the second output has coefficient -0.581. The F3 fields a,
  // b and c are component positions, not colours.
  const F3 back = refRgbFromYuv32f(0.0f, 0.0f, 1000.0f);
  EXPECT_NEAR(back.b, -581.0f, 0.01f);
}

// ---- channels, thresholds, truncation ------------------------------------------------

TEST(Channels, ExtractAndInsertTouchOneSample) {
  const int w = 9, h = 2;
  // px[i] = i, so each 16-bit sample's value is its own position.
  std::vector<uint16_t> px(4 * w * h);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint16_t(i);
  std::vector<uint16_t> plane(w * h, 0);
  // Starts at sample 2 of the first pixel. The source step is 8 * w bytes (4 samples of 2 bytes),
  // and the plane step is 2 * w.
  ASSERT_EQ(vpp::copy_16u_C4C1(px.data() + 2, 8 * w, plane.data(), 2 * w, {w, h}), vpp::kOk);
  for (int i = 0; i < w * h; ++i) EXPECT_EQ(plane[i], 4 * i + 2);
  for (auto& v : plane) v = 60000;
  const std::vector<uint16_t> before = px;
  // Inserts into sample 3 only; every other sample must keep its old value.
  ASSERT_EQ(vpp::copy_16u_C1C4(plane.data(), 2 * w, px.data() + 3, 8 * w, {w, h}), vpp::kOk);
  for (size_t i = 0; i < px.size(); ++i) EXPECT_EQ(px[i], i % 4 == 3 ? 60000 : before[i]);
}

TEST(Channels, PlanesToEveryOtherPixelAndBack) {
  // Stride 8: every other ARGB pixel, colour samples only.
  const int w = 5;
  // 8 bytes per pixel, all starting as 0xEE, so a write outside samples 1 to 3 shows.
  std::vector<uint8_t> a(w), b(w), c(w), row(8 * w, 0xEE);
  for (int i = 0; i < w; ++i) a[i] = uint8_t(10 + i), b[i] = uint8_t(20 + i), c[i] = uint8_t(30 + i);
  const uint8_t* const src[3] = {a.data(), b.data(), c.data()};
  // The second template argument is the pixel stride in samples. The extra parentheses stop the
  // template comma from splitting the macro arguments.
  ASSERT_EQ((vpp::copyP3Cn<uint8_t, 8>(src, w, row.data() + 1, 8 * w, {w, 1})), vpp::kOk);
  for (int i = 0; i < 8 * w; ++i) {
    const int p = i / 8, s = i % 8;
    // Samples 1, 2 and 3 of pixel p get the a, b and c of p; every other byte keeps 0xEE.
    const int want = s == 1 ? 10 + p : s == 2 ? 20 + p : s == 3 ? 30 + p : 0xEE;
    EXPECT_EQ(row[i], want) << i;
  }
  std::vector<uint8_t> x(w), y(w), z(w);
  uint8_t* const dst[3] = {x.data(), y.data(), z.data()};
  ASSERT_EQ((vpp::copyCnP3<uint8_t, 8>(row.data() + 1, 8 * w, dst, w, {w, 1})), vpp::kOk);
  EXPECT_EQ(x, a);
  EXPECT_EQ(y, b);
  EXPECT_EQ(z, c);
  EXPECT_EQ((vpp::copyCnP3<uint8_t, 8>(row.data(), 8 * w, nullptr, w, {w, 1})), vpp::kNullPtrErr);
}

TEST(Threshold, BoundsFromAboveOnly) {
  // -5 and 32767.5 lie below the threshold, 32768 equals it, and the next two lie above it.
  std::vector<float> v = {-5.0f, 32767.5f, 32768.0f, 32768.5f, 1e9f, std::numeric_limits<float>::quiet_NaN()};
  const int n = int(v.size());
  ASSERT_EQ(vpp::thresholdGT_32f_C1(v.data(), 4 * n, v.data(), 4 * n, {n, 1}, 32768.0f), vpp::kOk);
  EXPECT_EQ(v[0], -5.0f);
  EXPECT_EQ(v[1], 32767.5f);
  EXPECT_EQ(v[2], 32768.0f);
  EXPECT_EQ(v[3], 32768.0f);
  EXPECT_EQ(v[4], 32768.0f);
  // NaN is not greater than 32768, so it must come out still NaN.
  EXPECT_TRUE(std::isnan(v[5]));
}

TEST(ConvertTrunc, TruncatesTowardZeroAndSaturates) {
  // Truncation sends ±100.9 to ±100 and ±0.5 to 0. 40000 and -1e9 saturate to the int16 ends, and
  // NaN is expected to give 0.
  std::vector<float> v = {100.9f, -100.9f, 0.5f, -0.5f, 32767.9f, 40000.0f, -32768.5f, -1e9f,
                          std::numeric_limits<float>::quiet_NaN()};
  std::vector<int16_t> d(v.size());
  const int n = int(v.size());
  ASSERT_EQ(vpp::convertTrunc_32f16s_C1(v.data(), 4 * n, d.data(), 2 * n, {n, 1}), vpp::kOk);
  EXPECT_EQ(d, (std::vector<int16_t>{100, -100, 0, 0, 32767, 32767, -32768, -32768, 0}));
  std::mt19937 rng(2);
  std::uniform_real_distribution<float> dist(-40000.0f, 40000.0f);
  // 100000 random values within ±40000 are compared with a double reference that truncates and
  // then clamps to [-32768, 32767].
  for (int i = 0; i < 100000; ++i) {
    const float x = dist(rng);
    // Every float converts exactly to double, so the reference adds no rounding of its own.
    const double t = std::clamp(std::trunc(double(x)), -32768.0, 32767.0);
    ASSERT_EQ(vpp::saturateTrunc<int16_t>(x), int16_t(t)) << x;
  }
}

}  // namespace
