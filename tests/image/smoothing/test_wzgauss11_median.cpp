/*
 * Tests the separable medians, the mode-selected medians, the fixed 3x3 and 5x5 Gaussians, detail
 * enhancement, the minimum and maximum filters and the LUT. Each is checked against a direct
 * reference computed here from the wzt window helpers. Most checks also cover the frame handling:
 * pixels within the inset keep their input or destination value, and the scratch ends in a stated
 * state. Members that filter answer 1, while erode_8u, dilate_8u and closing_8u answer 0 on
 * success and a negative value on rejected arguments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "image/smoothing/wzgauss11.h"
#include "test_wzgauss11_common.h"

namespace {

using wzt::clone;
using wzt::firstDifference;

// ---- separable medians ----------------------------------------------------------------

struct SepCase {
  // The name selects the member in runSep.
  const char* name;
  // This is the width of the frame that both passes leave as the input.
  int border;
  // The first pass gets line(..., !rowsFirst) and the second line(..., rowsFirst), so the two
  // passes run along different axes.
  bool rowsFirst;
  // These are the window lengths of the first and second pass; the radius is the length halved.
  int firstLen, secondLen;
};

// The direct computation: the first 1-D median of every pixel of the region
// from the input, then the second from that intermediate, the frame kept.
template <class T>
Image<T> separableReference(const Image<T>& in, const SepCase& c) {
  // Both passes cover the same region. The second reads mid, whose frame still holds the input, so
  // outputs near the frame mix in unfiltered frame values.
  const int b = c.border, w = in.width, h = in.height;
  Image<T> mid = clone(in), out = clone(in);
  for (int y = b; y < h - b; ++y)
    for (int x = b; x < w - b; ++x) mid.at(x, y) = wzt::windowMedian(in, x, y, wzt::line(c.firstLen / 2, !c.rowsFirst));
  for (int y = b; y < h - b; ++y)
    for (int x = b; x < w - b; ++x) out.at(x, y) = wzt::windowMedian(mid, x, y, wzt::line(c.secondLen / 2, c.rowsFirst));
  return out;
}

// In the 5x3 case the first pass is 3 long and the second 5, with a border of 2.
const std::vector<SepCase> kSep8u = {{"medianSep3x3_8u", 1, false, 3, 3},
                                     {"medianSep5x3_8u", 2, false, 3, 5},
                                     {"medianSep5x5_8u", 2, false, 5, 5}};
const std::vector<SepCase> kSep16s = {{"medianSep5x3_16s", 2, false, 3, 5},
                                      {"medianSep5x5_16s", 2, false, 5, 5},
                                      {"medianSep5x5RowFirst_16s", 2, true, 5, 5}};

// Dispatch is by name; any name not matched earlier falls to the last member.
int runSep(const SepCase& c, Image<uint8_t>& img, Image<uint8_t>& tmp) {
  const std::string n = c.name;
  if (n == "medianSep3x3_8u") return medianSep3x3_8u(img, tmp);
  if (n == "medianSep5x3_8u") return medianSep5x3_8u(img, tmp);
  return medianSep5x5_8u(img, tmp);
}
int runSep(const SepCase& c, Image<int16_t>& img, Image<int16_t>& tmp) {
  const std::string n = c.name;
  if (n == "medianSep5x3_16s") return medianSep5x3_16s(img, tmp);
  if (n == "medianSep5x5_16s") return medianSep5x5_16s(img, tmp);
  return medianSep5x5RowFirst_16s(img, tmp);
}

template <class T>
void expectSeparableMatchesDirect(const std::vector<SepCase>& cases, const Image<T>& photo) {
  for (const SepCase& c : cases) {
    // tmp is created at the photograph's size.
    Image<T> img = clone(photo), tmp(photo.width, photo.height);
    ASSERT_EQ(runSep(c, img, tmp), 1) << c.name;
    EXPECT_EQ(firstDifference(img, separableReference(photo, c)), -1) << c.name;
    // tmp's frame holds the input's frame (the second pass reads it)
    const int b = c.border;
    // The frame of tmp ends equal to the input's frame, since the second pass reads it.
    EXPECT_TRUE(wzt::sameOutside(tmp, photo, b, b, photo.width - 2 * b, photo.height - 2 * b)) << c.name;
  }
}

TEST(MedianSeparable, PhotographMatchesTheDirectComputationAndKeepsTheFrame) {
  expectSeparableMatchesDirect(kSep8u, wzt::photo8u(173, 91));
  expectSeparableMatchesDirect(kSep16s, wzt::photo16s(173, 91));
}

// Vertical-first and row-first 5x5 medians give different images on the photograph, so the pass
// order cannot be swapped.
TEST(MedianSeparable, PassOrderMatters) {
  Image<int16_t> a = wzt::photo16s(120, 80), b = clone(a), tmp;
  EXPECT_EQ(medianSep5x5_16s(a, tmp), 1);
  EXPECT_EQ(medianSep5x5RowFirst_16s(b, tmp), 1);
  EXPECT_NE(firstDifference(a, b), -1);
}

TEST(MedianSeparable, ConstantsStayAndAnImpulseIsRemoved) {
  for (const SepCase& c : kSep8u) {
    Image<uint8_t> img = wzt::filled<uint8_t>(30, 20, 90), tmp;
    // medianSep3x3_8u is applied on each iteration to the constant 90, and the image stays 90.
    EXPECT_EQ(medianSep3x3_8u(img, tmp), 1);  // a constant stays
    EXPECT_EQ(firstDifference(img, wzt::filled<uint8_t>(30, 20, 90)), -1);
    // The impulse at (13, 9) lies inside the frame of every case on a 30x20 image.
    img.at(13, 9) = 255;
    ASSERT_EQ(runSep(c, img, tmp), 1);
    EXPECT_EQ(firstDifference(img, wzt::filled<uint8_t>(30, 20, 90)), -1) << c.name;
  }
  for (const SepCase& c : kSep16s) {
    Image<int16_t> img = wzt::filled<int16_t>(30, 20, -400), tmp;
    img.at(13, 9) = 32767;
    ASSERT_EQ(runSep(c, img, tmp), 1);
    EXPECT_EQ(firstDifference(img, wzt::filled<int16_t>(30, 20, -400)), -1) << c.name;
  }
}

TEST(MedianSeparable, ImpulseOnThePhotographDoesNotSurvive) {
  // Each 1-D median of a window holding one extreme value is at most the
  // largest of the other values, so the impulse cannot come through.
  const Image<uint8_t> photo = wzt::photo8u(64, 64);
  for (const SepCase& c : kSep8u) {
    Image<uint8_t> img = clone(photo), tmp;
    img.at(30, 31) = 255;
    runSep(c, img, tmp);
    // These are the window radii per axis. For 5x3 (rowsFirst false, lengths 3 then 5), rx = 2 and
    // ry = 1.
    const int rx = c.rowsFirst ? c.firstLen / 2 : c.secondLen / 2, ry = c.rowsFirst ? c.secondLen / 2 : c.firstLen / 2;
    int most = 0;
    for (int dy = -ry; dy <= ry; ++dy)
      for (int dx = -rx; dx <= rx; ++dx)
        if (dx || dy) most = std::max<int>(most, photo.at(30 + dx, 31 + dy));
    EXPECT_LE(img.at(30, 31), most) << c.name;
  }
}

TEST(MedianSeparable, ScratchOfAnotherSizeIsReplacedAndSmallImagesKeepTheirValues) {
  // A 3x3 scratch is replaced by one of at least the image width.
  Image<uint8_t> img = wzt::photo8u(40, 30), tmp(3, 3);
  const Image<uint8_t> expect = separableReference(img, kSep8u[2]);
  EXPECT_EQ(medianSep5x5_8u(img, tmp), 1);
  EXPECT_EQ(firstDifference(img, expect), -1);
  EXPECT_GE(tmp.width, 40);
  // With border 2 and height 2, no interior remains, so these images come back unchanged with
  // status 1.
  for (const int w : {1, 3, 4}) {  // nothing left inside the frame
    Image<uint8_t> small = wzt::photo8u(w, 2), t2;
    const Image<uint8_t> before = clone(small);
    EXPECT_EQ(medianSep5x5_8u(small, t2), 1);
    EXPECT_EQ(firstDifference(small, before), -1);
  }
}

// ---- medians by mode -------------------------------------------------------------------

std::vector<std::pair<int, int>> modeWindow(int mode) {
  // Mode 1 uses a cross, mode 2 a 3x3 square, mode 3 a 5x5 square, and any other mode a 7x7
  // square.
  switch (mode) {
    case 1: return wzt::cross3();
    case 2: return wzt::square(1);
    case 3: return wzt::square(2);
    default: return wzt::square(3);
  }
}

template <class T>
Image<T> modeReference(const Image<T>& in, int mode) {
  Image<T> out = clone(in);
  const int b = medianModeInset(mode);
  // An inset of 0 (modes 0, 5 and 6, or a negative mode) makes the reference a plain copy.
  if (b == 0) return out;
  for (int y = b; y < in.height - b; ++y)
    for (int x = b; x < in.width - b; ++x) out.at(x, y) = wzt::windowMedian(in, x, y, modeWindow(mode));
  return out;
}

TEST(MedianMode, InsetsOfTheModes) {
  // Modes 0, 5 and 6 and negative modes have inset 0; modes 1 to 4 have insets 1, 1, 2 and 3.
  const int expect[7] = {0, 1, 1, 2, 3, 0, 0};
  for (int m = 0; m < 7; ++m) EXPECT_EQ(medianModeInset(m), expect[m]) << m;
  EXPECT_EQ(medianModeInset(-1), 0);
}

TEST(MedianMode, EveryMemberMatchesTheWindowMedianOnThePhotograph) {
  const Image<uint8_t> p8 = wzt::photo8u(101, 67);
  const Image<int16_t> p16 = wzt::photo16s(101, 67);
  for (int mode = 0; mode <= 5; ++mode) {
    const Image<uint8_t> e8 = modeReference(p8, mode);
    const Image<int16_t> e16 = modeReference(p16, mode);
    Image<uint8_t> a = clone(p8), b = clone(p8), tmp8;
    Image<int16_t> c = clone(p16), d = clone(p16), tmp16;
    EXPECT_EQ(median_8u_tmp(a, mode, tmp8), 1);
    EXPECT_EQ(median_8u(b, mode), 1);
    EXPECT_EQ(median_16s_tmp(c, mode, tmp16), 1);
    EXPECT_EQ(median_16s(d, mode), 1);
    EXPECT_EQ(firstDifference(a, e8), -1) << mode;
    EXPECT_EQ(firstDifference(b, e8), -1) << mode;
    EXPECT_EQ(firstDifference(c, e16), -1) << mode;
    EXPECT_EQ(firstDifference(d, e16), -1) << mode;
    // the scratch ends as a copy of the input, at its size
    EXPECT_EQ(firstDifference(tmp8, p8), -1) << mode;
    EXPECT_EQ(firstDifference(tmp16, p16), -1) << mode;
  }
}

TEST(MedianMode, SingleBrightPixelIsRemovedAndConstantsStay) {
  for (int mode = 1; mode <= 4; ++mode) {
    Image<uint8_t> img = wzt::filled<uint8_t>(21, 21, 40), tmp(21, 21);
    // The impulse sits at the centre of 21x21, inside even the 7x7 window's inset of 3.
    img.at(10, 10) = 250;
    EXPECT_EQ(median_8u_tmp(img, mode, tmp), 1);
    EXPECT_EQ(firstDifference(img, wzt::filled<uint8_t>(21, 21, 40)), -1) << mode;
    Image<float> f = wzt::filled<float>(21, 21, -7.0f);
    f.at(10, 10) = 3000.0f;
    EXPECT_EQ(median_32f(f, mode), 1);
    EXPECT_EQ(firstDifference(f, wzt::filled<float>(21, 21, -7.0f)), -1) << mode;
  }
}

TEST(MedianMode, PlanarMembersFilterEachPlane) {
  PlanarImage<int16_t> planes(57, 43);
  const Image<int16_t> src = wzt::photo16s(57, 129);
  std::vector<Image<int16_t>> in;
  for (int k = 0; k < 3; ++k) {
    Image<int16_t> part(57, 43);
    for (int y = 0; y < 43; ++y)
      for (int x = 0; x < 57; ++x) part.at(x, y) = src.at(x, 43 * k + y);
    wzt::setPlane(planes, k, part);
    in.push_back(std::move(part));
  }
  PlanarImage<float> fplanes(57, 43);
  for (int k = 0; k < 3; ++k) {
    Image<float> f(57, 43);
    for (int y = 0; y < 43; ++y)
      for (int x = 0; x < 57; ++x) f.at(x, y) = float(in[k].at(x, y)) + (k == 1 ? -0.25f : 0.25f);  // rounds back
    wzt::setPlane(fplanes, k, f);
  }
  EXPECT_EQ(median_16sP3(planes, 3), 1);
  // Plane 0 uses the cross, plane 1 only rounds, and plane 2 uses the 7x7 window.
  const int modes[3] = {1, 0, 4};
  EXPECT_EQ(median_32fP3(fplanes, modes), 1);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(firstDifference(wzt::planeCopy(planes, k), modeReference(in[k], 3)), -1) << k;
    const Image<int16_t> e = modeReference(in[k], modes[k]);
    const Image<float> got = wzt::planeCopy(fplanes, k);
    for (int y = 0; y < 43; ++y)
      for (int x = 0; x < 57; ++x) ASSERT_EQ(got.at(x, y), float(e.at(x, y))) << k << " " << x << "," << y;
  }
}

TEST(MedianMode, FloatMembersRoundTiesToEvenAndSaturateEverywhere) {
  // Mode 0 only rounds: 0.5 becomes 0, 2.5 becomes 2, -0.5 becomes -0, and ±40000 saturates to
  // 32767 or -32768.
  const float in[8] = {0.5f, 1.5f, 2.5f, -0.5f, -1.5f, 40000.0f, -40000.0f, 7.49f};
  const float out[8] = {0.0f, 2.0f, 2.0f, -0.0f, -2.0f, 32767.0f, -32768.0f, 7.0f};
  Image<float> img(8, 1);
  for (int i = 0; i < 8; ++i) img.at(i, 0) = in[i];
  EXPECT_EQ(median_32f(img, 0), 1);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(img.at(i, 0), out[i]) << i;
  // the frame of a filtering mode comes back rounded too
  Image<float> frame = wzt::photo32f(12, 12, 1.0f);
  // Both pixels lie in mode 4's frame of 3, where 2.5 becomes 2 and 3.5 becomes 4 by ties to even.
  frame.at(0, 0) = 2.5f;
  frame.at(11, 5) = 3.5f;
  EXPECT_EQ(median_32f(frame, 4), 1);
  EXPECT_EQ(frame.at(0, 0), 2.0f);
  EXPECT_EQ(frame.at(11, 5), 4.0f);
}

// ---- fixed Gaussians ---------------------------------------------------------------------

template <class T, int N>
Image<T> fixedReference(const Image<T>& in, const Image<T>& dstBefore, const int (&k)[N][N], int divisor) {
  // Only the interior is written; the frame keeps dstBefore's values.
  Image<T> out = clone(dstBefore);
  const int b = N / 2;
  for (int y = b; y < in.height - b; ++y)
    for (int x = b; x < in.width - b; ++x) {
      long sum = 0;
      for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i) sum += long(k[j][i]) * in.at(x + i - b, y + j - b);
      const double q = double(sum) / divisor;
      double r = std::floor(q + 0.5);
      // Halves round to even, for example q = 2.5 gives r = 3, which is odd, so r becomes 2; q =
      // -1.5 gives r = -1, which is also odd, so r becomes -2.
      if (r - q == 0.5 && std::fmod(r, 2.0) != 0) r -= 1.0;  // ties to even
      out.at(x, y) = T(r);
    }
  return out;
}

constexpr int k3[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
// The taps sum to 30 + 128 + 255 + 128 + 30 = 571, which is the divisor used with k5.
constexpr int k5[5][5] = {
    {2, 7, 12, 7, 2}, {7, 31, 52, 31, 7}, {12, 52, 127, 52, 12}, {7, 31, 52, 31, 7}, {2, 7, 12, 7, 2}};

TEST(FixedGauss, PhotographMatchesTheKernelAndTheRingIsNotWritten) {
  const Image<uint8_t> p8 = wzt::photo8u(150, 99);
  const Image<uint8_t> sentinel8 = wzt::filled<uint8_t>(150, 99, 7);
  Image<uint8_t> d = clone(sentinel8);
  EXPECT_EQ(gauss3x3_8u(p8, d), 1);
  EXPECT_EQ(firstDifference(d, fixedReference(p8, sentinel8, k3, 16)), -1);

  const Image<int16_t> p16 = wzt::photo16s(150, 99);
  const Image<int16_t> sentinel16 = wzt::filled<int16_t>(150, 99, -9);
  Image<int16_t> d16 = clone(sentinel16);
  EXPECT_EQ(gauss3x3_16s(p16, d16), 1);
  EXPECT_EQ(firstDifference(d16, fixedReference(p16, sentinel16, k3, 16)), -1);

  PlanarImage<uint8_t> planes(150, 99);
  wzt::setPlane(planes, 0, p8);
  // Planes 1 and 2 are filled from other photographs, so the luma members must read plane 0 alone.
  for (int k = 1; k < 3; ++k) wzt::setPlane(planes, k, wzt::photo8u(150, 99 + k));
  Image<uint8_t> l3 = clone(sentinel8), l5 = clone(sentinel8);
  EXPECT_EQ(gauss3x3Luma_8u(planes, l3), 1);
  EXPECT_EQ(gauss5x5Luma_8u(planes, l5), 1);
  EXPECT_EQ(firstDifference(l3, fixedReference(p8, sentinel8, k3, 16)), -1);
  EXPECT_EQ(firstDifference(l5, fixedReference(p8, sentinel8, k5, 571)), -1);

  PlanarImage<uint8_t> out(150, 99);
  for (int k = 0; k < 3; ++k) wzt::setPlane(out, k, sentinel8);
  EXPECT_EQ(gauss5x5_8uP3(planes, out), 1);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(firstDifference(wzt::planeCopy(out, k), fixedReference(wzt::planeCopy(planes, k), sentinel8, k5, 571)),
              -1)
        << k;
}

TEST(FixedGauss, HalvesRoundToTheEvenNeighbourAndConstantsStay) {
  // Weighted sums 8, 24 and 40 (mod 16 = 8): 0.5 -> 0, 1.5 -> 2, 2.5 -> 2.
  struct Case { uint8_t centre; int expect; };
  for (const Case c : {Case{2, 0}, Case{6, 2}, Case{10, 2}}) {
    // On a 3x3 image only (1, 1) is interior, and its sum is 4 times the centre value.
    Image<uint8_t> s = wzt::filled<uint8_t>(3, 3, 0), d(3, 3);
    s.at(1, 1) = c.centre;
    EXPECT_EQ(gauss3x3_8u(s, d), 1);
    EXPECT_EQ(d.at(1, 1), c.expect) << int(c.centre);
  }
  Image<uint8_t> flat = wzt::filled<uint8_t>(9, 9, 201), d(9, 9);
  EXPECT_EQ(gauss3x3_8u(flat, d), 1);
  for (int y = 1; y < 8; ++y)
    for (int x = 1; x < 8; ++x) ASSERT_EQ(d.at(x, y), 201);
}

TEST(FixedGauss, SmallDestinationIsNotWritten) {
  const Image<uint8_t> src = wzt::photo8u(20, 20);
  Image<uint8_t> small = wzt::filled<uint8_t>(10, 20, 3);
  // A destination narrower than the source is refused with 0 and left unwritten.
  EXPECT_EQ(gauss3x3_8u(src, small), 0);
  EXPECT_EQ(firstDifference(small, wzt::filled<uint8_t>(10, 20, 3)), -1);
}

// ---- detail enhancement ------------------------------------------------------------------

int16_t sat(long v) { return int16_t(std::clamp<long>(v, -32768, 32767)); }
int16_t scaled(long v, int sf) {  // v / 2^sf, ties to even, saturated
  // ldexp scales by 2^-sf exactly, so the only rounding is nearbyint, ties to even.
  const double q = std::ldexp(double(v), -sf);
  return sat(long(std::nearbyint(q)));
}

// The chain of whole-image operations, one image per step.
Image<int16_t> enhanceReference(const Image<int16_t>& in, const float sig[2], float strong, float thr, float weak) {
  const int w = in.width, h = in.height;
  // The strong gain applies beyond the weak one, and a negative difference is clamped to 0.
  float f = strong - weak;
  if (f < 0) f = 0;
  Image<int16_t> B = clone(in);
  // Sigmas at or below 0.4 leave the blur a copy, and the filter answers 0.
  EXPECT_EQ(gauss9_16s(B, sig[0], sig[1]), gaussSigmaFilters(sig[0]) || gaussSigmaFilters(sig[1]) ? 1 : 0);
  Image<int16_t> D(w, h), T(w, h), F(w, h), I(w, h), out(w, h);
  // The weak gain goes in Q8 and the excess in Q3, kept to 16 bits and read as int16; for example,
  // weak 1.2 gives 307.
  const int m1 = int16_t(uint16_t(int(256.0f * weak) & 0xFFFF)), m2 = int16_t(uint16_t(int(8.0f * f) & 0xFFFF));
  const double t = double(f * thr);
  // These are the coring offsets; for f * thr = 20.505, s1 = int(20.995) = 20 and s2 = int(21.005)
  // = 21.
  const int s1 = int(t + 0.49), s2 = int(t + 0.5);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) D.at(x, y) = sat(long(in.at(x, y)) - B.at(x, y));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) T.at(x, y) = scaled(long(D.at(x, y)) * m1, 8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) B.at(x, y) = sat(long(B.at(x, y)) + T.at(x, y));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) F.at(x, y) = scaled(long(D.at(x, y)) * m2, 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) T.at(x, y) = std::max<int16_t>(sat(long(F.at(x, y)) - s1), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) I.at(x, y) = std::min<int16_t>(sat(long(F.at(x, y)) + s2), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) T.at(x, y) = sat(long(T.at(x, y)) + I.at(x, y));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.at(x, y) = sat(long(T.at(x, y)) + B.at(x, y));
  return out;
}

TEST(EnhanceDetail, UnitWeakGainWithoutStrongGainReturnsTheInput) {
  const Image<int16_t> photo = wzt::photo16s(90, 70);
  const float sig[2] = {1.5f, 2.0f};
  // Since strong is at most weak, f = 0, the cored terms vanish, and the blur plus unit detail
  // rebuilds the input.
  for (const float strong : {1.0f, 0.5f, -3.0f}) {
    Image<int16_t> img = clone(photo);
    EXPECT_EQ(enhanceDetail_16s(img, sig, strong, 25.0f, 1.0f), 1);
    EXPECT_EQ(firstDifference(img, photo), -1) << strong;
  }
}

TEST(EnhanceDetail, MatchesTheChainOfSaturatingImageOperations) {
  const Image<int16_t> photo = wzt::photo16s(90, 70);
  struct Case { float sx, sy, strong, thr, weak; };
  for (const Case c : {Case{1.5f, 1.5f, 2.0f, 40.0f, 0.5f}, Case{0.8f, 2.5f, 6.0f, 300.0f, 1.2f},
                       Case{3.0f, 0.3f, 1.0f, 10.0f, 2.0f}, Case{0.3f, 0.3f, 4.0f, 5.0f, 0.0f},
                       Case{2.0f, 2.0f, 60.0f, 1.0f, 30.0f},
                       Case{1.5f, 1.5f, 2.0f, 20.505f, 1.0f}}) {  // coring offsets 20 and 21
    const float sig[2] = {c.sx, c.sy};
    Image<int16_t> img = clone(photo);
    EXPECT_EQ(enhanceDetail_16s(img, sig, c.strong, c.thr, c.weak), 1);
    EXPECT_EQ(firstDifference(img, enhanceReference(photo, sig, c.strong, c.thr, c.weak)), -1)
        << c.sx << " " << c.strong << " " << c.thr << " " << c.weak;
  }
}

TEST(EnhanceDetail, SmallDetailGetsTheWeakGainLargeTheStrongOne) {
  // A flat field with one step: far from the step nothing changes; at the
  // step the detail is amplified by about strongGain beyond the threshold.
  Image<int16_t> img = wzt::filled<int16_t>(40, 40, 10000);
  for (int y = 0; y < 40; ++y)
    for (int x = 20; x < 40; ++x) img.at(x, y) = 14000;
  const Image<int16_t> before = clone(img);
  const float sig[2] = {1.0f, 1.0f};
  EXPECT_EQ(enhanceDetail_16s(img, sig, 3.0f, 50.0f, 1.0f), 1);
  // Far from the step the blur equals the input, so the detail is zero.
  EXPECT_EQ(img.at(5, 20), 10000);
  EXPECT_EQ(img.at(35, 20), 14000);
  EXPECT_LT(img.at(19, 20), before.at(19, 20));  // overshoot on both sides of the step
  EXPECT_GT(img.at(20, 20), before.at(20, 20));
}

// ---- local extremes ------------------------------------------------------------------------

template <bool isMax>
uint8_t windowExtreme(const Image<uint8_t>& img, int x, int y, int rx, int ry) {
  // The window includes the centre and spans (2rx+1) by (2ry+1).
  uint8_t v = img.at(x, y);
  for (int dy = -ry; dy <= ry; ++dy)
    for (int dx = -rx; dx <= rx; ++dx) v = isMax ? std::max(v, img.at(x + dx, y + dy)) : std::min(v, img.at(x + dx, y + dy));
  return v;
}

TEST(LocalExtremes, ErodeAndDilateFilterTheInsetRegionAndCopyTheFrame) {
  const Image<uint8_t> photo = wzt::photo8u(70, 50);
  struct R { int rx, ry; };
  // The radius pair {0, 3} gives a purely vertical window.
  for (const R r : {R{1, 1}, R{2, 1}, R{0, 3}}) {
    Image<uint8_t> e = wzt::filled<uint8_t>(70, 50, 1), d = wzt::filled<uint8_t>(70, 50, 1);
    EXPECT_EQ(erode_8u(photo, e, r.rx, r.ry), 0);
    EXPECT_EQ(dilate_8u(photo, d, r.rx, r.ry), 0);
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 70; ++x) {
        const bool inside = x >= r.rx && x < 70 - r.rx && y >= r.ry && y < 50 - r.ry;
        // The frame is copied from the source even though e and d started filled with 1.
        ASSERT_EQ(e.at(x, y), inside ? windowExtreme<false>(photo, x, y, r.rx, r.ry) : photo.at(x, y));
        ASSERT_EQ(d.at(x, y), inside ? windowExtreme<true>(photo, x, y, r.rx, r.ry) : photo.at(x, y));
      }
  }
}

TEST(LocalExtremes, StatusOfRejectedArguments) {
  const Image<uint8_t> photo = wzt::photo8u(20, 20);
  Image<uint8_t> d = wzt::filled<uint8_t>(20, 20, 5), small(10, 10);
  // A negative radius, a radius that leaves no interior (2 * 10 ≥ 20), a smaller destination and
  // an empty source each give a negative status.
  EXPECT_LT(erode_8u(photo, d, -1, 1), 0);
  EXPECT_LT(dilate_8u(photo, d, 10, 1), 0);  // nothing left inside the frame
  EXPECT_LT(dilate_8u(photo, small, 1, 1), 0);
  Image<uint8_t> empty;
  EXPECT_LT(erode_8u(empty, d, 1, 1), 0);
}

TEST(LocalExtremes, ToggleContrastMovesEachPixelToTheNearerExtreme) {
  const Image<uint8_t> photo = wzt::photo8u(60, 45);
  const int rx = 2, ry = 1;
  Image<uint8_t> img = clone(photo), lo, hi, mask;
  EXPECT_EQ(toggleContrast_8u(img, rx, ry, lo, hi, mask), 1);
  EXPECT_TRUE(wzt::sameOutside(img, photo, rx, ry, 60 - 2 * rx, 45 - 2 * ry));
  for (int y = ry; y < 45 - ry; ++y)
    for (int x = rx; x < 60 - rx; ++x) {
      const int mn = windowExtreme<false>(photo, x, y, rx, ry), mx = windowExtreme<true>(photo, x, y, rx, ry);
      const int sum = mn + mx;
      // The midpoint is halved with ties to even; for example, a sum of 7 gives 3 + 1 = 4, and a
      // sum of 5 gives 2.
      const int mid = sum / 2 + ((sum & 1) && ((sum / 2) & 1) ? 1 : 0);  // halved, ties to even
      // A pixel equal to the midpoint moves to the minimum.
      const bool above = photo.at(x, y) > mid;
      ASSERT_EQ(img.at(x, y), above ? mx : mn) << x << "," << y;
      // lo, hi and mask are interior-sized and indexed from the interior's origin; the mask is 0
      // where the maximum was taken and 255 otherwise.
      ASSERT_EQ(lo.at(x - rx, y - ry), mn);
      ASSERT_EQ(hi.at(x - rx, y - ry), mx);
      ASSERT_EQ(mask.at(x - rx, y - ry), above ? 0 : 255);
    }
}

TEST(LocalExtremes, ClosingIsMaximumThenMinimumWrittenAtTheOutputOrigin) {
  const Image<uint8_t> photo = wzt::photo8u(50, 40);
  const int rx = 1, ry = 2;
  Image<uint8_t> img = clone(photo), tmp;
  ASSERT_EQ(closing_8u(img, tmp, rx, ry, 0, 0), 0);
  // reference: maximum over the region, frame of img around it, then minimum
  Image<uint8_t> m = clone(photo);
  for (int y = ry; y < 40 - ry; ++y)
    for (int x = rx; x < 50 - rx; ++x) m.at(x, y) = windowExtreme<true>(photo, x, y, rx, ry);
  for (int y = 0; y < 40 - 2 * ry; ++y)
    for (int x = 0; x < 50 - 2 * rx; ++x)
      ASSERT_EQ(img.at(x, y), windowExtreme<false>(m, x + rx, y + ry, rx, ry)) << x << "," << y;
  EXPECT_TRUE(wzt::sameOutside(img, photo, 0, 0, 50 - 2 * rx, 40 - 2 * ry));
  // an output rectangle that leaves the image is refused untouched
  Image<uint8_t> again = clone(photo);
  // An origin of 3 plus width 48 exceeds 50; a negative origin is also refused.
  EXPECT_LT(closing_8u(again, tmp, rx, ry, 2 * rx + 1, 0), 0);
  EXPECT_LT(closing_8u(again, tmp, rx, ry, -1, 0), 0);
  EXPECT_EQ(firstDifference(again, photo), -1);
}

// The minimum reads tmp's frame as the caller left it; closing_8u writes
// only tmp's region.
TEST(LocalExtremes, ClosingReadsTheFrameTheCallerPreparedInTmp) {
  // A frame of 255 around maxima of 100: the minimum at (1, 1) is 100,
  // although img's own row 0 and column 0 are 0.
  Image<uint8_t> img = wzt::filled<uint8_t>(5, 5, 100), tmp = wzt::filled<uint8_t>(5, 5, 255);
  // Row 0 and column 0 of img are zero, but the minimum reads tmp's frame of 255 instead.
  for (int i = 0; i < 5; ++i) img.at(i, 0) = img.at(0, i) = 0;
  ASSERT_EQ(closing_8u(img, tmp, 1, 1, 1, 1), 0);
  EXPECT_EQ(img.at(1, 1), 100);
  EXPECT_EQ(img.at(0, 1), 0) << "outside the output rectangle";
  // Only tmp's 3x3 interior is overwritten with maxima.
  EXPECT_TRUE(wzt::sameOutside(tmp, wzt::filled<uint8_t>(5, 5, 255), 1, 1, 3, 3));

  // A photograph with another picture's frame in tmp.
  const Image<uint8_t> photo = wzt::photo8u(50, 40), other = wzt::photo8u(40, 50);
  struct R { int rx, ry; };
  for (const R r : {R{1, 2}, R{3, 1}}) {
    Image<uint8_t> out = clone(photo), prepared(50, 40);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 50; ++x) prepared.at(x, y) = other.at(y, x);
    Image<uint8_t> m = clone(prepared);
    ASSERT_EQ(closing_8u(out, prepared, r.rx, r.ry, 0, 0), 0);
    for (int y = r.ry; y < 40 - r.ry; ++y)
      for (int x = r.rx; x < 50 - r.rx; ++x) m.at(x, y) = windowExtreme<true>(photo, x, y, r.rx, r.ry);
    EXPECT_EQ(firstDifference(prepared, m), -1) << "tmp: the maxima inside, the caller's frame kept";
    for (int y = 0; y < 40 - 2 * r.ry; ++y)
      for (int x = 0; x < 50 - 2 * r.rx; ++x)
        ASSERT_EQ(out.at(x, y), windowExtreme<false>(m, x + r.rx, y + r.ry, r.rx, r.ry)) << x << "," << y;
  }
}

TEST(Lut, MapsInPlaceAndIgnoresEmptySizes) {
  Image<uint8_t> img = wzt::photo8u(33, 17);
  const Image<uint8_t> before = clone(img);
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(i ^ 0x5A);
  const Size empty{0, 17}, all{33, 17};
  // A width of 0 leaves the image untouched, even with source and destination the same buffer.
  applyLUT_8u(img.data, img.step, img.data, img.step, &empty, table);
  EXPECT_EQ(firstDifference(img, before), -1);
  applyLUT_8u(img.data, img.step, img.data, img.step, &all, table);
  // The in-place mapping replaces every pixel with table of its old value.
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 33; ++x) ASSERT_EQ(img.at(x, y), table[before.at(x, y)]);
}

}  // namespace
