// The range-weighted filters against their per-pixel references, their
// argument rejections and the properties that need no reference.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "filters/range/range_filter.h"
#include "filters/range/sndn.h"
#include "range_reference.h"
#include "range_test_images.h"

namespace {

using rangeref::Kind;
using namespace rangetest;

// Quiet NaN, used as a range width and as a sample to check that not-a-number inputs are handled.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Maps a sample type and a Kind to the matching library entry point and to the per-pixel
// reference, so the tests are written once for all six members.
template <class T, Kind K>
struct Member {
  using Rec = std::conditional_t<K == Kind::kC1, Image<T>, PlanarImage<T>>;
  // The single-plane members take one width and one sigma, so only h[0] and s[0] are passed; the
  // three-plane members take the whole arrays.
  static int lib(Rec* f[], int n, Rec* c, const int* roi, const float* h, const float* s, const float* fw, int inc) {
    // uint8_t selects the 8u entry points; any other sample type goes to the 32f ones.
    if constexpr (std::is_same_v<T, uint8_t>) {
      if constexpr (K == Kind::kC1) return mfRangeFilter_8u_C1(f, n, c, roi, h[0], s[0], fw, inc);
      if constexpr (K == Kind::kP3) return mfRangeFilter_8u_P3(f, n, c, roi, h, s, fw, inc);
      if constexpr (K == Kind::kYC) return mfRangeFilterYC_8u_P3(f, n, c, roi, h, s, fw, inc);
    } else {
      if constexpr (K == Kind::kC1) return mfRangeFilter_32f_C1(f, n, c, roi, h[0], s[0], fw, inc);
      if constexpr (K == Kind::kP3) return mfRangeFilter_32f_P3(f, n, c, roi, h, s, fw, inc);
      if constexpr (K == Kind::kYC) return mfRangeFilterYC_32f_P3(f, n, c, roi, h, s, fw, inc);
    }
  }
  // The reference takes the Kind as an argument instead of having one function per member.
  static int ref(Rec* f[], int n, Rec* c, const int* roi, const float* h, const float* s, const float* fw, int inc) {
    if constexpr (std::is_same_v<T, uint8_t>)
      return rangeref::filter8u(K, f, n, c, roi, h, s, fw, inc);
    else
      return rangeref::filter32f(K, f, n, c, roi, h, s, fw, inc);
  }
};

// One parameter set for the reference comparison, shared by the 8-bit and the float members.
struct Setting {
  std::string name;
  // Number of frames handed to the filter.
  int n;
  // Range widths, one per plane; single-plane members use only the first.
  float h[3];
  // Spatial sigmas, one per plane; single-plane members use only the first.
  float s[3];
  // Per-frame weights; passWeights always yields seven entries, even when n is smaller.
  std::vector<float> fw;
  // 0 selects despeckle mode and 1 keeps the centre sample, going by the property tests below.
  int inc;
  // When set, the current image replaces the middle frame in the frame list.
  bool currentAmongFrames;
  double scale;  // sample scale: 1 (8-bit range) or 128 (the float path's 16-bit range)
};

// Seven frame weights for the given current position; by the weights test, position 1 yields 0.9,
// 1, 0.9, 0.81, 1, 1, 1.
std::vector<float> passWeights(int current) {
  std::vector<float> w(7);
  cleaningFrameWeights(current, w.data());
  return w;
}

const std::vector<Setting>& settings() {
  // Function-local static, built once, so ValuesIn and the test names refer to storage that lives
  // for the whole run.
  static const std::vector<Setting> s = {
      {"OneFrame", 1, {4, 4, 4}, {2.5f, 2.5f, 2.5f}, {1.0f}, 1, false, 1},
      {"ThreeFrames", 3, {3, 3, 3}, {2.5f, 2.5f, 2.5f}, passWeights(1), 1, false, 1},
      {"DespeckleFive", 5, {6, 9, 12}, {1.0f, 2.0f, 3.0f}, passWeights(2), 0, false, 1},
      {"WideWidths", 2, {40, 120, 300}, {4.0f, 0.5f, 1.5f}, passWeights(1), 1, false, 1},
      {"ChromaWiderWindow", 3, {5, 7.5f, 7.5f}, {2.5f, 3.75f, 3.75f}, passWeights(1), 0, false, 1},
      {"LumaWiderWindow", 3, {5, 7.5f, 20}, {3.0f, 1.0f, 1.0f}, passWeights(1), 1, false, 1},
      {"VanishingWidths", 2, {0, kNaN, -1}, {2, 2, 2}, passWeights(1), 1, false, 1},
      {"SevenFrames", 7, {8, 8, 8}, {1.2f, 1.2f, 1.2f}, passWeights(3), 1, false, 1},
      {"CurrentAmongFrames", 3, {10, 6, 6}, {1.5f, 1.5f, 2.0f}, passWeights(1), 0, true, 1},
      {"SixteenBitScale", 3, {384, 576, 576}, {2.5f, 3.75f, 3.75f}, passWeights(1), 1, false, 128},
      {"SixteenBitDespeckle", 2, {512, 512, 512}, {2.0f, 2.0f, 2.0f}, {0.9f, 1.0f}, 0, false, 128},
  };
  return s;
}

// Runs the library member and the reference on identical copies of the same inputs and requires
// identical results. Non-current frames must also stay unwritten.
template <class M>
void compareWithReference(const Setting& st) {
  using Rec = typename M::Rec;
  using T = typename Rec::Sample;
  constexpr bool isFloat = std::is_floating_point_v<T>;
  // The 128-scale settings apply only to float members; 8-bit members return at once for them.
  if (!isFloat && st.scale != 1) return;
  const int W = 64, H = 40;
  std::vector<Rec> frames(st.n);
  for (int f = 0; f < st.n; ++f) {
    frames[f].allocate(W, H);
    // Each frame gets its own seed so that the frames differ from one another and from the current
    // image (seed 5).
    fill(frames[f], 11 + f, st.scale, 8.0 * st.scale);
  }
  Rec cur, curRef;
  cur.allocate(W, H);
  fill(cur, 5, st.scale, 8.0 * st.scale);
  // The middle frame index, for example 5 / 2 = 2 or 3 / 2 = 1; with currentAmongFrames set, that
  // slot points at the current image, so the filter reads the image it is writing.
  const int mid = st.n / 2;
  std::vector<Rec*> fl(st.n), flRef(st.n);
  std::vector<Rec> framesRef(st.n);
  // The reference works on its own copies, so its writes can never reach the inputs of the library
  // call that follows.
  for (int f = 0; f < st.n; ++f) copyInto(frames[f], framesRef[f]);
  copyInto(cur, curRef);
  for (int f = 0; f < st.n; ++f) {
    fl[f] = &frames[f];
    flRef[f] = &framesRef[f];
  }
  if (st.currentAmongFrames) {
    fl[mid] = &cur;
    flRef[mid] = &curRef;
  }
  // Left, top, width, height: columns 6..50 and rows 6..32 of the 64 x 40 image, leaving 13
  // columns on the right and 7 rows at the bottom.
  const int roi[4] = {6, 6, 45, 27};
  // Both calls must accept the arguments before their outputs are compared; ASSERT stops this
  // member on failure.
  ASSERT_EQ(M::ref(flRef.data(), st.n, &curRef, roi, st.h, st.s, st.fw.data(), st.inc), 1);
  ASSERT_EQ(M::lib(fl.data(), st.n, &cur, roi, st.h, st.s, st.fw.data(), st.inc), 1);
  EXPECT_TRUE(samePixels(cur, curRef));
  // Every frame except the current image must come back unchanged; the slot aliased to the current
  // image is skipped.
  for (int f = 0; f < st.n; ++f)
    if (fl[f] != &cur) {
      EXPECT_TRUE(samePixels(frames[f], framesRef[f])) << "frame " << f << " was written";
    }
}

class RangeFilterReference : public ::testing::TestWithParam<Setting> {};

// Each setting is checked against all three 8-bit members in turn.
TEST_P(RangeFilterReference, EightBitMembersMatchBitForBit) {
  compareWithReference<Member<uint8_t, Kind::kC1>>(GetParam());
  compareWithReference<Member<uint8_t, Kind::kP3>>(GetParam());
  compareWithReference<Member<uint8_t, Kind::kYC>>(GetParam());
}

TEST_P(RangeFilterReference, FloatMembersMatchBitForBit) {
  compareWithReference<Member<float, Kind::kC1>>(GetParam());
  compareWithReference<Member<float, Kind::kP3>>(GetParam());
  compareWithReference<Member<float, Kind::kYC>>(GetParam());
}

// Each instance is named after Setting::name, for example
// Settings/RangeFilterReference.FloatMembersMatchBitForBit/OneFrame.
INSTANTIATE_TEST_SUITE_P(Settings, RangeFilterReference, ::testing::ValuesIn(settings()),
                         [](const auto& info) { return info.param.name; });

// ---- rejections ---------------------------------------------------------------------

struct Rejection {
  // Printed with each failure to identify the row.
  std::string name;
  // Frame count passed to the filter; the table exercises 0, 1 and 8.
  int n;
  // Left, top, width, height; for example, RightGapFour ends at 6 + 30 = 36, four columns short of
  // 40, and is accepted, while width 31 leaves three and is rejected.
  int roi[4];
  // Spatial sigma for all planes; it sets the margin the rectangle must keep from each edge.
  float sigma;
  // 1 when the call must accept the arguments, 0 when it must reject them.
  int expected;
};

// Sigma 2 gives radius 4 on a 40 x 30 image.
const std::vector<Rejection> kRejections = {
    {"NoFrame", 0, {6, 6, 20, 10}, 2.0f, 0},
    {"EightFrames", 8, {6, 6, 20, 10}, 2.0f, 0},
    {"LeftAtThree", 1, {3, 6, 20, 10}, 2.0f, 0},
    {"LeftAtFour", 1, {4, 6, 20, 10}, 2.0f, 1},
    {"TopAtThree", 1, {6, 3, 20, 10}, 2.0f, 0},
    {"RightGapThree", 1, {6, 6, 31, 10}, 2.0f, 0},
    {"RightGapFour", 1, {6, 6, 30, 10}, 2.0f, 1},
    {"BottomGapThree", 1, {6, 6, 20, 21}, 2.0f, 0},
    {"BottomGapFour", 1, {6, 6, 20, 20}, 2.0f, 1},
    {"NegativeWidth", 1, {6, 6, -5, 10}, 2.0f, 0},
    {"NegativeHeight", 1, {6, 6, 20, -1}, 2.0f, 0},
    {"HugeWidthWraps", 1, {6, 6, 2147483647, 10}, 2.0f, 0},
    {"SigmaHalfRadiusOne", 1, {1, 1, 38, 28}, 0.5f, 1},
    {"SigmaFourRadiusSix", 1, {5, 6, 20, 10}, 4.0f, 0},
    {"SigmaNineRadiusSix", 1, {6, 6, 28, 18}, 9.0f, 1},
};

template <class M>
void checkRejection(const Rejection& r) {
  using Rec = typename M::Rec;
  // Eight frames are always built so that the EightFrames row has valid pointers; r.n decides how
  // many of them the call sees.
  std::vector<Rec> frames(8);
  std::vector<Rec*> fl(8);
  for (int f = 0; f < 8; ++f) {
    frames[f].allocate(40, 30);
    fill(frames[f], 3 + f);
    fl[f] = &frames[f];
  }
  Rec cur, before;
  cur.allocate(40, 30);
  fill(cur, 99);
  copyInto(cur, before);
  const float h[3] = {8, 8, 8}, s[3] = {r.sigma, r.sigma, r.sigma};
  const std::vector<float> fw(8, 1.0f);
  EXPECT_EQ(M::lib(fl.data(), r.n, &cur, r.roi, h, s, fw.data(), 1), r.expected) << r.name;
  // A rejected call must leave the current image untouched; accepted rows are checked only for
  // their return value.
  if (r.expected == 0) {
    EXPECT_TRUE(samePixels(cur, before)) << r.name;
  }
}

TEST(RangeFilterArguments, BoundsAndCountsAsTabled) {
  for (const Rejection& r : kRejections) {
    checkRejection<Member<uint8_t, Kind::kC1>>(r);
    checkRejection<Member<uint8_t, Kind::kP3>>(r);
    checkRejection<Member<uint8_t, Kind::kYC>>(r);
    checkRejection<Member<float, Kind::kC1>>(r);
    checkRejection<Member<float, Kind::kP3>>(r);
    checkRejection<Member<float, Kind::kYC>>(r);
  }
}

// Each call breaks exactly one argument, and every call writes to b, so b is compared once at the
// end to show that no rejected call wrote to it.
TEST(RangeFilterArguments, NullPointersAndMismatchedFramesAreRejected) {
  // none is default-constructed, and small is one column narrower than the others, to test frames
  // that do not match the current image.
  PlanarImage<uint8_t> a(40, 30), b(40, 30), small(39, 30), none;
  fill(a, 1);
  fill(b, 2);
  fill(small, 3);
  PlanarImage<uint8_t> before;
  copyInto(b, before);
  const int roi[4] = {6, 6, 20, 10};
  const float h[3] = {8, 8, 8}, s[3] = {1, 1, 1}, fw[2] = {1, 1};
  // Both entries point at the same image; this list serves the calls that break arguments other
  // than the frames.
  PlanarImage<uint8_t>* ok[2] = {&a, &a};
  PlanarImage<uint8_t>* withNull[2] = {&a, nullptr};
  PlanarImage<uint8_t>* withSmall[2] = {&a, &small};
  PlanarImage<uint8_t>* withEmpty[2] = {&a, &none};
  EXPECT_EQ(mfRangeFilter_8u_P3(nullptr, 1, &b, roi, h, s, fw, 1), 0);
  EXPECT_EQ(mfRangeFilter_8u_P3(withNull, 2, &b, roi, h, s, fw, 1), 0);
  EXPECT_EQ(mfRangeFilter_8u_P3(withSmall, 2, &b, roi, h, s, fw, 1), 0);
  EXPECT_EQ(mfRangeFilter_8u_P3(withEmpty, 2, &b, roi, h, s, fw, 1), 0);
  EXPECT_EQ(mfRangeFilter_8u_P3(ok, 2, nullptr, roi, h, s, fw, 1), 0);
  EXPECT_EQ(mfRangeFilter_8u_P3(ok, 2, &none, roi, h, s, fw, 1), 0);
  EXPECT_EQ(mfRangeFilter_8u_P3(ok, 2, &b, nullptr, h, s, fw, 1), 0);
  EXPECT_EQ(mfRangeFilter_8u_P3(ok, 2, &b, roi, nullptr, s, fw, 1), 0);
  EXPECT_EQ(mfRangeFilter_8u_P3(ok, 2, &b, roi, h, nullptr, fw, 1), 0);
  EXPECT_EQ(mfRangeFilter_8u_P3(ok, 2, &b, roi, h, s, nullptr, 1), 0);
  EXPECT_EQ(mfRangeFilterYC_32f_P3(nullptr, 1, nullptr, roi, h, s, fw, 1), 0);
  // b must be unchanged after all of the rejected calls.
  EXPECT_TRUE(samePixels(b, before));
}

// An empty rectangle is accepted rather than rejected.
TEST(RangeFilterArguments, EmptyRectangleAnswersOneAndTouchesNothing) {
  Image<float> a(30, 30), before;
  fill(a, 4);
  copyInto(a, before);
  Image<float>* fl[1] = {&a};
  const float fw[1] = {1.0f};
  // Zero width, then zero height; here the single frame is also the current image.
  for (const auto& roi : {std::vector<int>{8, 8, 0, 10}, std::vector<int>{8, 8, 10, 0}}) {
    EXPECT_EQ(mfRangeFilter_32f_C1(fl, 1, &a, roi.data(), 10, 1, fw, 0), 1);
    EXPECT_TRUE(samePixels(a, before));
  }
}

// ---- properties ---------------------------------------------------------------------

// Equal samples; float samples within a relative tolerance, since the means
// are finished with single-precision products and quotients.
template <class R>
bool nearPixels(R& a, R& b, double rel) {
  using T = typename R::Sample;
  if constexpr (std::is_integral_v<T>) {
    return samePixels(a, b);
  } else {
    // Single-plane images have one plane, planar images three.
    const int nP = std::is_same_v<R, Image<T>> ? 1 : 3;
    for (int p = 0; p < nP; ++p)
      for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
          const double u = rangeref::view(a).p[p].rowPtr(y)[x], v = rangeref::view(b).p[p].rowPtr(y)[x];
          // The tolerance is rel * |v|, but never less than 1e-6, for example 1e-4 at v = 100 with
          // rel 1e-6; the negated comparison makes a NaN on either side count as a mismatch.
          if (!(std::fabs(u - v) <= std::max(rel * std::fabs(v), 1e-6))) return false;
        }
    return true;
  }
}

// Filters a flat image whose current image is also the second frame, and requires that every
// sample keeps its value.
template <class M>
void flatStaysFlat(int inc) {
  using Rec = typename M::Rec;
  Rec a, b;
  a.allocate(32, 24);
  b.allocate(32, 24);
  // Both images get identical constant planes of 77, 97 and 117, so every range difference is 0.
  for (Rec* r : {&a, &b})
    for (int p = 0; p < rangeref::planesOf(M::kind); ++p) {
      const auto pl = rangeref::view(*r).p[p];
      for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) pl.rowPtr(y)[x] = static_cast<typename Rec::Sample>(77 + 20 * p);
    }
  Rec before;
  copyInto(b, before);
  Rec* fl[2] = {&a, &b};
  const float h[3] = {5, 5, 5}, s[3] = {2.5f, 2.5f, 3.75f}, fw[2] = {0.9f, 1.0f};
  const int roi[4] = {6, 6, 20, 12};
  ASSERT_EQ(M::lib(fl, 2, &b, roi, h, s, fw, inc), 1);
  EXPECT_TRUE(nearPixels(b, before, 1e-6)) << int(M::kind) << " inc " << inc;
}

// Adds the Kind as a constant so that flatStaysFlat can ask how many planes to fill.
template <class T, Kind K>
struct Kinded : Member<T, K> {
  static constexpr Kind kind = K;
};

TEST(RangeFilterProperties, FlatImagesStayFlatInBothModes) {
  for (int inc : {0, 1}) {
    flatStaysFlat<Kinded<uint8_t, Kind::kC1>>(inc);
    flatStaysFlat<Kinded<uint8_t, Kind::kP3>>(inc);
    flatStaysFlat<Kinded<uint8_t, Kind::kYC>>(inc);
    flatStaysFlat<Kinded<float, Kind::kC1>>(inc);
    flatStaysFlat<Kinded<float, Kind::kP3>>(inc);
    flatStaysFlat<Kinded<float, Kind::kYC>>(inc);
  }
}

// A lone outlier on a gentle ramp finds no similar sample in despeckle mode
// and takes the 3x3 median; its neighbours keep close to the ramp.
TEST(RangeFilterProperties, DespeckleReplacesALoneOutlierByTheMedian) {
  // Horizontal ramp 100 + x + p, so at column 15 the planes hold 115, 116 and 117.
  PlanarImage<uint8_t> img(30, 24), ref;
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 30; ++x) planeOf(img, p).rowPtr(y)[x] = static_cast<uint8_t>(100 + x + p);
  // Only planes 0 and 1 get the outlier; plane 2 keeps its ramp value, which is also its median.
  planeOf(img, 0).rowPtr(12)[15] = 250;
  planeOf(img, 1).rowPtr(12)[15] = 10;
  copyInto(img, ref);
  // The frame is an unfiltered copy that still holds the outlier; only img is written.
  PlanarImage<uint8_t>* fl[1] = {&ref};
  const float h[3] = {6, 6, 6}, s[3] = {1.5f, 1.5f, 1.5f}, fw[1] = {1.0f};
  const int roi[4] = {5, 5, 20, 14};
  ASSERT_EQ(mfRangeFilter_8u_P3(fl, 1, &img, roi, h, s, fw, 0), 1);
  // The median of the 3x3 around (15, 12): the ramp values 114, 115, 116 three times.
  EXPECT_EQ(planeOf(img, 0).rowPtr(12)[15], 115);
  EXPECT_EQ(planeOf(img, 1).rowPtr(12)[15], 116);
  EXPECT_EQ(planeOf(img, 2).rowPtr(12)[15], 117);
  // With the centre kept, the outlier is its own support and stays.
  PlanarImage<uint8_t> again;
  copyInto(ref, again);
  // The same frame and rectangle with inc 1, so only the mode differs.
  ASSERT_EQ(mfRangeFilter_8u_P3(fl, 1, &again, roi, h, s, fw, 1), 1);
  EXPECT_EQ(planeOf(again, 0).rowPtr(12)[15], 250);
}

// Frames below full weight still lend their own sample in despeckle mode.
TEST(RangeFilterProperties, DespeckleSkipsTheCentreOnlyOfFullWeightFrames) {
  // Ramp 50 + 2x with a single 200 at (10, 10); with h = 5, no neighbour comes within range of it.
  Image<uint8_t> img(20, 20), ref;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) img.rowPtr(y)[x] = static_cast<uint8_t>(50 + 2 * x);
  img.rowPtr(10)[10] = 200;
  copyInto(img, ref);
  Image<uint8_t>* fl[1] = {&ref};
  const int roi[4] = {4, 4, 12, 12};
  // 0.80999994 is 0.9 * 0.9 in float, the weight cleaningFrameWeights assigns two positions away.
  for (float fw : {0.9f, 0.80999994f}) {
    Image<uint8_t> cur;
    copyInto(img, cur);
    ASSERT_EQ(mfRangeFilter_8u_C1(fl, 1, &cur, roi, 5.0f, 1.5f, &fw, 0), 1);
    EXPECT_EQ(cur.rowPtr(10)[10], 200) << fw;
  }
}

// A vanishing range width keeps only identical samples: the centre always
// counts, so a picture comes back as it was instead of black or box-blurred.
TEST(RangeFilterProperties, VanishingWidthsKeepThePicture) {
  // Zero, negative and NaN widths must all behave like a vanishing width.
  for (float h : {0.0f, -3.0f, kNaN}) {
    PlanarImage<uint8_t> a(32, 24), ref8;
    fill(a, 21);
    copyInto(a, ref8);
    PlanarImage<uint8_t>* f8[1] = {&ref8};
    const float hh[3] = {h, h, h}, s[3] = {2, 2, 2}, fw[1] = {1.0f};
    const int roi[4] = {6, 6, 20, 12};
    ASSERT_EQ(mfRangeFilter_8u_P3(f8, 1, &a, roi, hh, s, fw, 1), 1);
    EXPECT_TRUE(samePixels(a, ref8)) << h;
    PlanarImage<float> b(32, 24), ref32;
    fill(b, 22);
    copyInto(b, ref32);
    PlanarImage<float>* f32[1] = {&ref32};
    ASSERT_EQ(mfRangeFilter_32f_P3(f32, 1, &b, roi, hh, s, fw, 1), 1);
    EXPECT_TRUE(nearPixels(b, ref32, 1e-6)) << h;
    // The float YC member runs on the output of the P3 call, and each result is compared with the
    // original.
    ASSERT_EQ(mfRangeFilterYC_32f_P3(f32, 1, &b, roi, hh, s, fw, 1), 1);
    EXPECT_TRUE(nearPixels(b, ref32, 1e-6)) << h;
  }
}

// Frames too light for any offset to be visited leave the luma/chroma sums at
// 0: the float YC member keeps current's values instead of writing 0 / 0.
TEST(RangeFilterProperties, FloatYcWithoutWeightKeepsCurrent) {
  PlanarImage<float> a(24, 20), ref, before;
  fill(a, 31);
  copyInto(a, ref);
  copyInto(a, before);
  PlanarImage<float>* fl[1] = {&ref};
  const float h[3] = {10, 10, 10}, s[3] = {1, 1, 1}, fw[1] = {0.01f};
  const int roi[4] = {4, 4, 16, 12};
  ASSERT_EQ(mfRangeFilterYC_32f_P3(fl, 1, &a, roi, h, s, fw, 1), 1);
  // Compared exactly, not within tolerance, since the values must be kept rather than recomputed.
  EXPECT_TRUE(samePixels(a, before));
}

// A sample that is not a number weighs 0 and adds nothing to its neighbours.
TEST(RangeFilterProperties, FloatNotANumberStaysWhereItIs) {
  PlanarImage<float> f(24, 20), cur;
  fill(f, 41);
  copyInto(f, cur);
  // The NaN is placed only in the frame; the current image stays finite, and the whole image,
  // including outside the rectangle, must stay free of NaN.
  planeOf(f, 1).rowPtr(10)[12] = kNaN;
  PlanarImage<float>* fl[1] = {&f};
  const float h[3] = {10, 10, 10}, s[3] = {1.5f, 1.5f, 1.5f}, fw[1] = {1.0f};
  const int roi[4] = {4, 4, 16, 12};
  ASSERT_EQ(mfRangeFilter_32f_P3(fl, 1, &cur, roi, h, s, fw, 1), 1);
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 24; ++x) EXPECT_FALSE(std::isnan(planeOf(cur, p).rowPtr(y)[x])) << p << " " << x << " " << y;
}

// Only the rectangle changes (8-bit, despeckle included: the median reads the
// ring around it but writes only inside).
TEST(RangeFilterProperties, EightBitWritesOnlyTheRectangle) {
  for (int inc : {0, 1}) {
    PlanarImage<uint8_t> f(40, 30), cur, before;
    fill(f, 51);
    fill(cur, 52);
    cur.allocate(40, 30);
    fill(cur, 52);
    copyInto(cur, before);
    PlanarImage<uint8_t>* fl[1] = {&f};
    const float h[3] = {30, 30, 30}, s[3] = {1.5f, 1.5f, 1.5f}, fw[1] = {1.0f};
    const int roi[4] = {7, 5, 21, 13};
    ASSERT_EQ(mfRangeFilterYC_8u_P3(fl, 1, &cur, roi, h, s, fw, inc), 1);
    int changedInside = 0;
    for (int p = 0; p < 3; ++p)
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
          // The rectangle spans columns 7..27 (7 + 21 = 28 excluded) and rows 5..17 (5 + 13 = 18
          // excluded).
          const bool inside = x >= 7 && x < 28 && y >= 5 && y < 18;
          const bool same = planeOf(cur, p).rowPtr(y)[x] == planeOf(before, p).rowPtr(y)[x];
          if (!inside) {
            EXPECT_TRUE(same) << p << " " << x << " " << y;
          }
          changedInside += inside && !same;
        }
    // The frame (seed 51) differs from the current image (seed 52), and h = 30 admits its samples,
    // so more than 100 changed samples show that the rectangle really was filtered and the outside
    // check is not vacuous.
    EXPECT_GT(changedInside, 100);
  }
}

}  // namespace
