/*
 * Checks the edge-sharpening front-ends on interleaved 8- and 16-bit frames against references
 * built here. The references copy the frame into float planes with 8 repeated edge samples on each
 * side, run the sharpener (EnhEdge) or the three-plane edgeMap, scale back and saturate; the
 * front-ends must then match every byte, padding and untouched channels included. Further tests
 * cover settings that change nothing, the floor on details, output bounds, independence from the
 * thread count, the 8-bit scale factor on the way back, refused and empty frames, and the planar,
 * signed and RGB variants against formulas written out here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "image/colour/colour_space.h"
#include "image/edge/edge_front_ends.h"
#include "image/edge/edge_map.h"
#include "image/edge/enh_edge.h"
#include "test_edge_common.h"
#include "vpp/colour.h"
#include "vpp/core.h"

namespace {

using edt::HostFrame;
using edt::photoFrame;

// The twelve edge-map settings in argument order.
struct Settings {
  // The fields follow the front-ends' argument order after the frame arguments.
  double sharp, details, radiusX, radiusY, crisp, prefilterX, prefilterY;
  int shiftX, shiftY;
  double bleedRadiusX, bleedRadiusY, bleedThreshold;
};

// The colour-bleed effects' defaults (radius 1.25, crispness 2, sharpness
// 1.25, details 10, bleed radius 2, threshold 1, prefilter 0.75).
constexpr Settings kBleedDefaults{1.2, 8.0032e-6, 1.25, 1.25, 1.6, 0.75, 0.75, 0, 0, 2.0, 2.0, 0.0128};
// Settings under which the edge map changes nothing.
constexpr Settings kIdentity{1.0, 0.01, 0.45, 0.45, 1.0, 0.39, 0.39, 0, 0, 0.39, 0.39, 0.01};

// is16 defaults to sizeof(T) - 1: 0 for uint8_t and 1 for uint16_t. The final argument is always 1
// here.
template <class T>
int callAYCbCr(HostFrame<T>& f, const Settings& s, int is16 = sizeof(T) - 1) {
  return enhanceEdges_AYCbCr(is16, f.ptr(), f.rowBytes, f.w, f.h, s.sharp, s.details, s.radiusX, s.radiusY, s.crisp,
                             s.prefilterX, s.prefilterY, s.shiftX, s.shiftY, s.bleedRadiusX, s.bleedRadiusY,
                             s.bleedThreshold, 1);
}

// Mirrors the front-ends' mapping of settings onto the edge map's parameters. Details at 0 or
// below become 1e-5, which is what NonPositiveDetailsAreDefined requires of the front-end.
void fillRecord(EdgeMapParams& p, const Settings& s) {
  p.offset = float(s.sharp);
  p.eps = float(s.details) > 0 ? float(s.details) : 1e-5f;
  p.sigmaX = float(s.radiusX);
  p.sigmaY = float(s.radiusY);
  p.gain = float(s.crisp);
  p.prefilterX = float(s.prefilterX);
  p.prefilterY = float(s.prefilterY);
  p.shiftX = s.shiftX;
  p.shiftY = s.shiftY;
  p.bleedRadiusX = float(s.bleedRadiusX);
  p.bleedRadiusY = float(s.bleedRadiusY);
  p.bleedThreshold = float(s.bleedThreshold);
}

// Interleaved samples with `stride` samples a pixel and `pad` spare samples a
// row, seeded; the frame the single-channel front-end and the variants see.
template <class T>
struct Interleaved {
  // rowSamples is w * stride + pad; a row holds the pixels followed by pad spare samples.
  int w, h, stride, rowSamples;
  std::vector<T> data;
  Interleaved(int w_, int h_, int stride_, int pad, uint32_t seed, double lo, double hi)
      : w(w_), h(h_), stride(stride_), rowSamples(w_ * stride_ + pad), data(size_t(rowSamples) * h_) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(lo, hi);
    // Every sample, padding included, gets a random value, so comparing whole buffers also shows
    // that nothing outside the processed channel changed.
    for (auto& v : data) v = T(std::lround(d(rng)));
  }
  int rowBytes() const { return rowSamples * int(sizeof(T)); }
  T& at(int x, int y, int c) { return data[size_t(y) * rowSamples + size_t(x) * stride + c]; }
};

// Planes of (w + 2m) x (h + 2m) holding channel first + k scaled, the margin
// repeating the edges.
template <class T, class At>
std::vector<Image<float>> planesOf(int w, int h, int m, int count, float scale, At at) {
  // Clamping the coordinate repeats the border samples into the margin. For example, with m = 8
  // the plane's column 0 reads image column 0, clamped from -8.
  std::vector<Image<float>> planes;
  for (int k = 0; k < count; ++k) {
    Image<float> p(w + 2 * m, h + 2 * m);
    for (int y = 0; y < h + 2 * m; ++y)
      for (int x = 0; x < w + 2 * m; ++x)
        p.at(x, y) = float(at(std::clamp(x - m, 0, w - 1), std::clamp(y - m, 0, h - 1), k)) * scale;
    planes.push_back(std::move(p));
  }
  return planes;
}

// ---- the single-channel front-end -----------------------------------------------------

template <class T>
void referenceC1(Interleaved<T>& f, int channel, double sharp, double details, double rx, double ry, double crisp) {
  constexpr bool is8 = sizeof(T) == 1;
  // 8-bit samples are scaled by 1/255 and 16-bit ones by 1/32768, the full scale the 16-bit tests
  // use.
  auto planes = planesOf<T>(f.w, f.h, 8, 1, is8 ? 1.0f / 255.0f : 1.0f / 32768.0f,
                            [&](int x, int y, int) { return f.at(x, y, channel); });
  EnhEdge e(float(rx), float(ry), float(details), 1.0, 1.0);
  e.offset = float(sharp);
  e.gain = float(crisp);
  Image<float> out;
  EXPECT_EQ(e.process(planes[0], out), 1);
  for (int y = 0; y < f.h; ++y)
    for (int x = 0; x < f.w; ++x) {
      // Reads 8 samples in, past the margin. 16-bit results are capped at 32768 first, since
      // saturating to uint16_t alone would let values up to 65535 through.
      float v = out.at(x + 8, y + 8) * (is8 ? 255.0f : 32768.0f);
      if (!is8 && v > 32768.0f) v = 32768.0f;
      f.at(x, y, channel) = vpp::saturate<T>(v);
    }
}

template <class T>
void expectC1MatchesReference() {
  constexpr bool is16 = sizeof(T) == 2;
  const double full = is16 ? 32768 : 255;
  for (const int stride : {1, 3, 4})
    for (int channel = 0; channel < stride; ++channel) {
      // A different seed for each stride and channel, with 5 spare samples per row.
      Interleaved<T> f(61, 37, stride, 5, uint32_t(stride * 10 + channel), 0, full);
      // Smooth content with edges, so that the sharpener has work to do.
      for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x) f.at(x, y, channel) = T(((x / 9 + y / 7) % 3) * (full / 2) * 0.9 + (x % 5));
      Interleaved<T> ref = f;
      // The pointer is moved to the channel, and stride is given in samples between pixels.
      ASSERT_EQ(enhanceEdges_C1(is16, f.data.data() + channel, stride, f.rowBytes(), f.w, f.h, 1.25, 1e-4, 1.25,
                                1.1, 3.0),
                1);
      referenceC1(ref, channel, 1.25, 1e-4, 1.25, 1.1, 3.0);
      // The whole buffer is compared, so the other channels and the padding must come back
      // unchanged too.
      EXPECT_TRUE(f.data == ref.data) << "stride " << stride << " channel " << channel;  // other samples too
    }
}

TEST(EdgeFrontEndC1, EqualsTheSharpenerOnAPaddedPlane) {
  expectC1MatchesReference<uint8_t>();
  expectC1MatchesReference<uint16_t>();
}

// crisp 0 and sharp 1, or radii below 0.4 whatever the amounts: every sample
// comes back as it was, at both depths (16-bit full scale included).
TEST(EdgeFrontEndC1, IdentitySettingsLeaveTheFrameUnchanged) {
  struct Case { double sharp, radius, crisp; };
  // The cases are: crisp 0 with sharp 1; radius 0.39, below the 0.4 limit, with strong amounts;
  // and crisp 0 with a wide radius.
  for (const Case c : {Case{1.0, 1.25, 0.0}, Case{3.0, 0.39, 8.0}, Case{1.0, 3.0, 0.0}}) {
    HostFrame<uint8_t> f8 = photoFrame<uint8_t>(true, 90, 70);
    // A hard 0 to 255 step in one row makes sure the extremes also come back exactly.
    for (int x = 0; x < 90; ++x) f8.at(x, 5, 2) = uint8_t(x < 45 ? 0 : 255);
    const HostFrame<uint8_t> o8 = f8;
    for (int c8 = 1; c8 <= 3; ++c8)
      EXPECT_EQ(enhanceEdges_C1(0, f8.ptr() + c8, 4, f8.rowBytes, 90, 70, c.sharp, 1e-5, c.radius, c.radius, c.crisp),
                1);
    EXPECT_TRUE(f8 == o8) << c.sharp << " " << c.radius;

    HostFrame<uint16_t> f16 = photoFrame<uint16_t>(true, 90, 70);
    // A step up to 32768 checks that 16-bit full scale survives the way back.
    for (int x = 0; x < 90; ++x) f16.at(x, 5, 1) = uint16_t(x < 45 ? 0 : 32768);
    const HostFrame<uint16_t> o16 = f16;
    for (int ch = 1; ch <= 3; ++ch)
      EXPECT_EQ(enhanceEdges_C1(1, f16.ptr() + ch, 4, f16.rowBytes, 90, 70, c.sharp, 1e-5, c.radius, c.radius, c.crisp),
                1);
    EXPECT_TRUE(f16 == o16) << c.sharp << " " << c.radius;
  }
}

// The details value goes through the sharpener's constructor, which raises
// it to 1e-5.
TEST(EdgeFrontEndC1, DetailsAreRaisedToTheFloor) {
  const HostFrame<uint8_t> blurred = photoFrame<uint8_t>(true, 120, 80);
  HostFrame<uint8_t> floor = blurred;
  // The floor result must differ from the input, or the comparisons below would prove nothing.
  EXPECT_EQ(enhanceEdges_C1(0, floor.ptr() + 2, 4, floor.rowBytes, 120, 80, 1.5, 1e-5, 1.25, 1.25, 3.0), 1);
  EXPECT_FALSE(floor == blurred);
  // Zero, a negative value and 5e-6, which lies below the floor, must all give the same frame as
  // 1e-5.
  for (const double details : {0.0, -2.0, 5e-6}) {
    HostFrame<uint8_t> f = blurred;
    EXPECT_EQ(enhanceEdges_C1(0, f.ptr() + 2, 4, f.rowBytes, 120, 80, 1.5, details, 1.25, 1.25, 3.0), 1);
    EXPECT_TRUE(f == floor) << details;
  }
}

// Strong sharpening of a full-range step: results are cut at full scale
// (32768 for 16-bit samples) and at 0.
TEST(EdgeFrontEndC1, ResultsAreBoundedToTheSampleRange) {
  HostFrame<uint16_t> f(64, 32, 0);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) f.at(x, y, 1) = uint16_t(x < 32 ? 2000 : 30000);
  EXPECT_EQ(enhanceEdges_C1(1, f.ptr() + 1, 4, f.rowBytes, 64, 32, 4.0, 1e-5, 2.0, 2.0, 16.0), 1);
  int lo = 65535, hi = 0;
  for (int x = 0; x < 64; ++x) {
    lo = std::min<int>(lo, f.at(x, 16, 1));
    hi = std::max<int>(hi, f.at(x, 16, 1));
  }
  EXPECT_EQ(lo, 0);
  // The top is 32768, not 65535: 16-bit results are capped at full scale.
  EXPECT_EQ(hi, 32768);
}

// The RGB edge effects' defaults on each colour channel of the blurred
// photograph bring it closer to the original, at both depths.
TEST(EdgeFrontEndC1, DefaultsSharpenABlurredPhotograph) {
  // A details value of about 1.22e-5, just above the 1e-5 floor.
  const double details = 100 * 1.5258789e-7 / 1.25;
  {
    const HostFrame<uint8_t> sharp = photoFrame<uint8_t>(false);
    HostFrame<uint8_t> f = photoFrame<uint8_t>(true);
    const double before = edt::psnrFrame(f, sharp, 8, 255);
    for (int c = 1; c <= 3; ++c)
      EXPECT_EQ(enhanceEdges_C1(0, f.ptr() + c, 4, f.rowBytes, f.w, f.h, 1.2, details, 1.25, 1.25, 1.6), 1);
    // An 8-pixel border is left out of the measure, and at least 0.5 dB of gain is required.
    EXPECT_GT(edt::psnrFrame(f, sharp, 8, 255), before + 0.5);
  }
  {
    const HostFrame<uint16_t> sharp = photoFrame<uint16_t>(false);
    HostFrame<uint16_t> f = photoFrame<uint16_t>(true);
    const double before = edt::psnrFrame(f, sharp, 8, 32768);
    for (int c = 1; c <= 3; ++c)
      EXPECT_EQ(enhanceEdges_C1(1, f.ptr() + c, 4, f.rowBytes, f.w, f.h, 1.2, details, 1.25, 1.25, 1.6), 1);
    EXPECT_GT(edt::psnrFrame(f, sharp, 8, 32768), before + 0.5);
  }
}

// ---- the AYCbCr front-end -------------------------------------------------------------

template <class T>
void referenceAYCbCr(HostFrame<T>& f, const Settings& s) {
  constexpr bool is8 = sizeof(T) == 1;
  const float scale = is8 ? 1.0f / 255.0f : 1.0f / 32768.0f;
  // Channels 1..3 become planes 0..2; alpha (channel 0) is never touched.
  auto p = planesOf<T>(f.w, f.h, 8, 3, scale, [&](int x, int y, int k) { return f.at(x, y, k + 1); });
  EdgeMapParams params;
  fillRecord(params, s);
  EXPECT_EQ(edgeMap(params, p[0], p[1], p[2]), 1);
  // back is computed in float, so for 8-bit it is the reciprocal of float(1/255), about 254.99998,
  // and not exactly 255.
  const float back = 1.0f / scale;
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < f.h; ++y)
      for (int x = 0; x < f.w; ++x) {
        float v = p[k].at(x + 8, y + 8) * back;
        if (!is8 && v > 32768.0f) v = 32768.0f;
        f.at(x, y, k + 1) = vpp::saturate<T>(v);
      }
}

template <class T>
void expectAYCbCrMatchesReference(const Settings& s) {
  // An odd size and a padding of 10 bytes, so that row handling and the padding are both
  // exercised.
  HostFrame<T> f = photoFrame<T>(true, 123, 77, 10);
  // Both frames are converted to AYCbCr first, so the front-end and the reference see the same
  // input.
  EXPECT_EQ(argb2AyCbCr(sizeof(T) - 1, f.ptr(), f.rowBytes, f.w, f.h), 1);
  HostFrame<T> ref = f;
  ASSERT_EQ(callAYCbCr(f, s), 1);
  referenceAYCbCr(ref, s);
  EXPECT_TRUE(f == ref) << s.sharp << " " << s.shiftX;  // alpha and padding included
}

TEST(EdgeFrontEndAYCbCr, EqualsTheEdgeMapOnPaddedPlanes) {
  // The table holds the defaults; shifted chroma with a wide bleed window; and no prefilter and no
  // bleed radius with details 0, which goes through the floor.
  const Settings table[] = {
      kBleedDefaults,
      {1.5, 1e-4, 1.0, 2.0, 4.0, 1.2, 0.6, 3, -2, 1.5, 4.0, 0.0},  // shifted chroma, wide bleed window
      {2.0, 0.0, 1.25, 1.25, 2.0, 0.0, 0.0, 0, 0, 0.0, 0.0, 0.5},  // luma only, details 0
  };
  for (const Settings& s : table) {
    expectAYCbCrMatchesReference<uint8_t>(s);
    expectAYCbCrMatchesReference<uint16_t>(s);
  }
}

// Settings that leave the edge map idle give back every sample, 8-bit values
// 0..255 (the way back multiplies by 254.99998) and 16-bit values up to
// full scale 32768.
TEST(EdgeFrontEndAYCbCr, IdentitySettingsLeaveTheFrameUnchanged) {
  // 256 columns give each channel every value 0..255 somewhere in each row, including the ends of
  // the range.
  HostFrame<uint8_t> f8(256, 24, 6);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 256; ++x)
      for (int c = 0; c < 4; ++c) f8.at(x, y, c) = uint8_t((x + 85 * c + y) & 0xFF);
  const HostFrame<uint8_t> o8 = f8;
  EXPECT_EQ(callAYCbCr(f8, kIdentity), 1);
  EXPECT_TRUE(f8 == o8);

  HostFrame<uint16_t> f16 = photoFrame<uint16_t>(true, 64, 48);
  // A 0 to 32768 step that moves through channels 1..3 column by column.
  for (int x = 0; x < 64; ++x) f16.at(x, 7, 1 + x % 3) = uint16_t(x < 32 ? 0 : 32768);
  const HostFrame<uint16_t> o16 = f16;
  EXPECT_EQ(callAYCbCr(f16, kIdentity), 1);
  EXPECT_TRUE(f16 == o16);
}

// A details value of 0 or below is used as the floor 1e-5: flat regions do
// not turn into 0 / 0.
TEST(EdgeFrontEndAYCbCr, NonPositiveDetailsAreDefined) {
  HostFrame<uint8_t> ref = photoFrame<uint8_t>(true, 80, 60);
  // The flat top half is where a zero details value would otherwise divide 0 by 0.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x)
      for (int c = 1; c <= 3; ++c) ref.at(x, y, c) = 120;  // a flat half
  Settings s = kBleedDefaults;
  s.details = 1e-5;
  HostFrame<uint8_t> floor = ref;
  callAYCbCr(floor, s);
  for (const double details : {0.0, -0.5}) {
    HostFrame<uint8_t> f = ref;
    s.details = details;
    callAYCbCr(f, s);
    EXPECT_TRUE(f == floor) << details;
    // A pixel inside the flat half must keep its value of 120.
    EXPECT_EQ(f.at(40, 10, 1), 120) << details;
  }
}

TEST(EdgeFrontEndAYCbCr, OneThreadEqualsManyThreads) {
  // An odd size at one thread and at eight must give identical bytes.
  HostFrame<uint16_t> one = photoFrame<uint16_t>(true, 333, 211);
  HostFrame<uint16_t> many = one;
  edt::withThreads(1, [&] { callAYCbCr(one, kBleedDefaults); });
  edt::withThreads(8, [&] { callAYCbCr(many, kBleedDefaults); });
  EXPECT_TRUE(one == many);
}

// The colour-bleed effects' path: ARGB to AYCbCr, the edge front-end with
// their defaults, back to ARGB. The blurred photograph comes closer to the
// original than through the two conversions alone.
TEST(EdgeFrontEndAYCbCr, DefaultsSharpenABlurredPhotograph) {
  const HostFrame<uint8_t> sharp = photoFrame<uint8_t>(false);
  HostFrame<uint8_t> plain = photoFrame<uint8_t>(true), f = plain;
  // The baseline goes through both conversions without sharpening, so their rounding loss counts
  // against it too.
  EXPECT_EQ(argb2AyCbCr(0, plain.ptr(), plain.rowBytes, plain.w, plain.h), 1);
  EXPECT_EQ(ayCbCr2Argb(0, plain.ptr(), plain.rowBytes, plain.w, plain.h), 1);
  EXPECT_EQ(argb2AyCbCr(0, f.ptr(), f.rowBytes, f.w, f.h), 1);
  ASSERT_EQ(callAYCbCr(f, kBleedDefaults), 1);
  EXPECT_EQ(ayCbCr2Argb(0, f.ptr(), f.rowBytes, f.w, f.h), 1);
  // The sharpened frame must beat that baseline by at least 0.5 dB.
  EXPECT_GT(edt::psnrFrame(f, sharp, 8, 255), edt::psnrFrame(plain, sharp, 8, 255) + 0.5);
}

// ---- the 8-bit way back ---------------------------------------------------------------

// The AYCbCr front-end multiplies by the single-precision reciprocal of
// 1/255 (254.99998) on the way back, the single-channel one by 255. A
// channel impulse smoothed horizontally alone (the chroma prefilter; the
// sharpener's base with sharp and crisp 0) gives products of a kernel tap
// and the sample; one that the two factors round to different values is
// sought, and the frame is built around it.
TEST(EdgeFrontEnds, EightBitWayBackFactors) {
  // The reciprocal is the float result of 1 / float(1/255); the AYCbCr front-end scales by it and
  // the single-channel one by 255.
  const float scale = 1.0f / 255.0f, reciprocal = 254.99998474121094f;
  // Rounds to the nearest integer in the current rounding mode.
  auto out = [](float v, float factor) { return int(std::nearbyint(v * factor)); };
  float sigma = 0;
  int sample = 0;
  // Tries sigmas 0.6 to 2.5 in steps of 0.1 and samples 1..255, on taps k[3] down to k[0], until
  // the two factors round some tap times sample differently.
  for (int row = 0; row < 20 && sample == 0; ++row) {
    const float* k = getGaussKernel7(0.6f + 0.1f * float(row));
    for (int c = 1; c < 256 && sample == 0; ++c)
      for (int d = 0; d < 4; ++d)
        if (out(k[3 - d] * (float(c) * scale), reciprocal) != out(k[3 - d] * (float(c) * scale), 255.0f)) {
          sigma = 0.6f + 0.1f * float(row), sample = c;
          break;
        }
  }
  ASSERT_NE(sample, 0) << "no smoothed sample lies between the two factors' rounding";

  // Each case names a front-end, its way-back factor, how to run it with a horizontal sigma, and
  // whether channel 3 is processed.
  struct Case {
    const char* what;
    float factor;
    int (*run)(HostFrame<uint8_t>&, float sigma);
    bool channel3;  // whether channel 3 is smoothed too
  };
  const Case cases[] = {
      {"AYCbCr", reciprocal,
       [](HostFrame<uint8_t>& f, float sx) {
         // Identity settings except the horizontal prefilter, so the only change is horizontal
         // chroma smoothing.
         Settings s = kIdentity;
         s.prefilterX = sx;
         return callAYCbCr(f, s);
       },
       true},
      {"C1", 255.0f,
       [](HostFrame<uint8_t>& f, float sx) {
         // With sharp and crisp 0, only the smoothed base is left; 0.3 lies below the 0.4 radius
         // limit, so the vertical direction is not smoothed.
         return enhanceEdges_C1(0, f.ptr() + 2, 4, f.rowBytes, f.w, f.h, 0.0, 1e-5, sx, 0.3, 0.0);
       },
       false},
  };
  const float* k = getGaussKernel7(sigma);
  for (const Case& c : cases) {
    HostFrame<uint8_t> frame(40, 12, 4);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 40; ++x) {
        frame.at(x, y, 0) = uint8_t(x + y);
        frame.at(x, y, 1) = 100;
        // An impulse at x = 20 in channels 2 and 3, a constant 100 in channel 1, and an alpha ramp
        // that must survive.
        frame.at(x, y, 2) = frame.at(x, y, 3) = uint8_t(x == 20 ? sample : 0);
      }
    ASSERT_EQ(c.run(frame, sigma), 1) << c.what;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 40; ++x) {
        const int d = std::abs(x - 20);
        // Beyond 3 pixels from the impulse the seven taps do not reach, so the expected value is
        // 0; nearer, it is the tap times the sample, rounded with the case's factor.
        const int want = d > 3 ? 0 : out(k[3 - d] * (float(sample) * scale), c.factor);
        ASSERT_EQ(frame.at(x, y, 2), want) << c.what << " " << x << "," << y << " sample " << sample << " sigma "
                                           << sigma;
        // The single-channel front-end processes channel 2 only, so channel 3 keeps its impulse.
        ASSERT_EQ(frame.at(x, y, 3), c.channel3 ? want : (x == 20 ? sample : 0)) << c.what << " " << x << "," << y;
        ASSERT_EQ(frame.at(x, y, 1), 100) << c.what;
        ASSERT_EQ(frame.at(x, y, 0), uint8_t(x + y)) << c.what;
      }
  }
}

// ---- rejected and empty frames --------------------------------------------------------

TEST(EdgeFrontEnds, RejectedArgumentsLeaveTheFrameUntouched) {
  HostFrame<uint8_t> f8 = photoFrame<uint8_t>(true, 40, 30);
  HostFrame<uint16_t> f16 = photoFrame<uint16_t>(true, 40, 30);
  const HostFrame<uint8_t> o8 = f8;
  const HostFrame<uint16_t> o16 = f16;
  const Settings s = kBleedDefaults;
  // Wraps the AYCbCr front-end with the defaults, so that only the frame arguments vary.
  auto aycbcr = [&](int is16, void* data, int rowBytes, int w, int h) {
    return enhanceEdges_AYCbCr(is16, data, rowBytes, w, h, s.sharp, s.details, s.radiusX, s.radiusY, s.crisp,
                               s.prefilterX, s.prefilterY, s.shiftX, s.shiftY, s.bleedRadiusX, s.bleedRadiusY,
                               s.bleedThreshold, 1);
  };
  auto c1 = [&](int is16, void* data, int stride, int rowBytes, int w, int h) {
    return enhanceEdges_C1(is16, data, stride, rowBytes, w, h, 2.0, 1e-5, 1.25, 1.25, 4.0);
  };
  uint8_t* p8 = f8.ptr();
  uint16_t* p16 = f16.ptr();
  // The depth flag must be 0 or 1.
  EXPECT_EQ(aycbcr(2, p8, f8.rowBytes, 40, 30), 0);
  EXPECT_EQ(aycbcr(-1, p8, f8.rowBytes, 40, 30), 0);
  EXPECT_EQ(aycbcr(0, nullptr, f8.rowBytes, 40, 30), 0);
  EXPECT_EQ(aycbcr(0, p8, f8.rowBytes, -1, 30), 0);
  EXPECT_EQ(aycbcr(0, p8, f8.rowBytes, 40, -30), 0);
  // The row bytes must hold at least 4 samples per pixel, and a negative pitch is refused.
  EXPECT_EQ(aycbcr(0, p8, 4 * 40 - 1, 40, 30), 0);
  EXPECT_EQ(aycbcr(0, p8, -f8.rowBytes, 40, 30), 0);
  EXPECT_EQ(aycbcr(1, p16, 8 * 40 - 2, 40, 30), 0);
  // An odd pitch or a data pointer at an odd address cannot hold 16-bit samples.
  EXPECT_EQ(aycbcr(1, p16, f16.rowBytes + 1, 40, 29), 0);  // odd pitch
  EXPECT_EQ(aycbcr(1, reinterpret_cast<uint8_t*>(p16) + 1, f16.rowBytes, 39, 29), 0);  // misaligned samples
  // Strides 0, 2 and 5 are refused; strides 1, 3 and 4 are accepted in the reference tests.
  EXPECT_EQ(c1(0, p8 + 1, 2, f8.rowBytes, 40, 30), 0);
  EXPECT_EQ(c1(0, p8 + 1, 0, f8.rowBytes, 40, 30), 0);
  EXPECT_EQ(c1(0, p8 + 1, 5, f8.rowBytes, 40, 30), 0);
  EXPECT_EQ(c1(2, p8 + 1, 4, f8.rowBytes, 40, 30), 0);
  EXPECT_EQ(c1(0, nullptr, 4, f8.rowBytes, 40, 30), 0);
  EXPECT_EQ(c1(0, p8 + 1, 4, 4 * 40 - 1, 40, 30), 0);
  EXPECT_EQ(c1(0, p8 + 1, 4, f8.rowBytes, -40, 30), 0);
  EXPECT_EQ(c1(1, p16 + 1, 4, 8 * 40 - 2, 40, 30), 0);
  EXPECT_EQ(c1(1, reinterpret_cast<uint8_t*>(p16) + 3, 4, f16.rowBytes, 39, 30), 0);
  // The planar 8-bit variant takes strides 3 and 4, so 2 is refused.
  EXPECT_EQ(enhanceEdges_8u_P3(p8, 2, f8.rowBytes, 40, 30, s.sharp, s.details, s.radiusX, s.radiusY, s.crisp,
                               s.prefilterX, s.prefilterY, 0, 0, s.bleedRadiusX, s.bleedRadiusY, s.bleedThreshold, 0),
            0);
  EXPECT_EQ(enhanceEdges_16s_P3(nullptr, 240, 40, 30, s.sharp, s.details, s.radiusX, s.radiusY, s.crisp,
                                s.prefilterX, s.prefilterY, 0, 0, s.bleedRadiusX, s.bleedRadiusY, s.bleedThreshold, 0),
            0);
  EXPECT_EQ(enhanceEdges_RGB(0, p8, 3 * 40 - 1, 40, 30, s.sharp, s.details, s.radiusX, s.radiusY, s.crisp,
                             s.prefilterX, s.prefilterY, 0, 0, s.bleedRadiusX, s.bleedRadiusY, s.bleedThreshold, 0),
            0);
  // No refused call may write even one byte of either frame.
  EXPECT_TRUE(f8 == o8);
  EXPECT_TRUE(f16 == o16);

  // An empty frame is nothing to do.
  EXPECT_EQ(aycbcr(0, p8, f8.rowBytes, 0, 30), 1);
  EXPECT_EQ(aycbcr(1, nullptr, 0, 40, 0), 1);
  EXPECT_EQ(c1(0, p8 + 1, 4, f8.rowBytes, 40, 0), 1);
  EXPECT_TRUE(f8 == o8);
}

// ---- the variants ---------------------------------------------------------------------

// The variants as planes built here, the edge map, and the way back written
// from their formulas (bounds, then truncation toward zero).
template <class T>
void referenceVariant(Interleaved<T>& f, int margin, float scale, float back, float lo, float hi, bool yuv,
                      const Settings& s) {
  std::vector<Image<float>> p;
  if (yuv) {
    // The YUV planes have no margin; they are filled row by row from scaled RGB through the
    // library's row conversion.
    p = planesOf<T>(f.w, f.h, 0, 3, 1.0f, [](int, int, int) { return 0; });
    for (int y = 0; y < f.h; ++y) {
      std::vector<float> rgb(3 * size_t(f.w));
      for (int x = 0; x < f.w; ++x)
        for (int c = 0; c < 3; ++c) rgb[3 * x + c] = float(f.at(x, y, c)) * scale;
      vpp::rgbToYuvRow_32f(rgb.data(), p[0].rowPtr(y), p[1].rowPtr(y), p[2].rowPtr(y), f.w);
    }
  } else {
    // The other variants get planes with repeated edges of the given margin, read channel for
    // channel.
    p = planesOf<T>(f.w, f.h, margin, 3, scale, [&](int x, int y, int k) { return f.at(x, y, k); });
  }
  EdgeMapParams params;
  fillRecord(params, s);
  EXPECT_EQ(edgeMap(params, p[0], p[1], p[2]), 1);
  // Scales, clamps to [lo, hi] and then truncates toward zero through the cast. For example, 8-bit
  // 0.5 * 255.1 = 127.55 becomes 127.
  auto out = [&](float v) {
    v = v * back;
    v = std::max(lo, std::min(hi, v));
    return T(v);
  };
  for (int y = 0; y < f.h; ++y) {
    std::vector<float> rgb(3 * size_t(f.w));
    if (yuv) vpp::yuvToRgbRow_32f(p[0].rowPtr(y), p[1].rowPtr(y), p[2].rowPtr(y), rgb.data(), f.w);
    for (int x = 0; x < f.w; ++x)
      for (int k = 0; k < 3; ++k)
        f.at(x, y, k) = out(yuv ? rgb[3 * x + k] : p[k].at(x + margin, y + margin));
  }
}

TEST(EdgeFrontEndVariants, EqualTheirFormulas) {
  // Nonzero shifts and bleed settings make every stage of the edge map take part; the last
  // argument is 7.
  const Settings s{1.5, 1e-4, 1.25, 1.25, 2.0, 0.8, 0.8, 1, -1, 1.5, 1.5, 0.05};
  // Passes the frame arguments first and then every setting, in order.
  auto args = [&](auto fn, auto... lead) {
    return fn(lead..., s.sharp, s.details, s.radiusX, s.radiusY, s.crisp, s.prefilterX, s.prefilterY, s.shiftX,
              s.shiftY, s.bleedRadiusX, s.bleedRadiusY, s.bleedThreshold, 7);
  };
  for (const int stride : {3, 4}) {
    // The 8-bit planar variant is tried at strides 3 and 4, with 3 spare samples per row.
    Interleaved<uint8_t> f(57, 41, stride, 3, 1, 0, 255), ref = f;
    EXPECT_EQ(args(enhanceEdges_8u_P3, f.data.data(), stride, f.rowBytes(), f.w, f.h), 1);
    referenceVariant(ref, 0, 0.0039200312f, 255.10000610351562f, 0.0f, 255.0f, false, s);
    EXPECT_TRUE(f.data == ref.data) << stride;
  }
  {
    Interleaved<int16_t> f(57, 41, 3, 2, 2, -30000, 30000), ref = f;
    EXPECT_EQ(args(enhanceEdges_16s_P3, f.data.data(), f.rowBytes(), f.w, f.h), 1);
    referenceVariant(ref, 0, 1.0f / 65536.0f, 65536.0f, -32767.0f, 32767.0f, false, s);
    EXPECT_TRUE(f.data == ref.data);
  }
  {
    Interleaved<int32_t> f(57, 41, 3, 1, 3, -1e6, 1e6), ref = f;
    EXPECT_EQ(args(enhanceEdges_32s_C3, f.data.data(), f.rowBytes(), f.w, f.h), 1);
    // 32-bit samples use an 8-pixel margin and clamp at 2147483520, the largest float below 2^31.
    referenceVariant(ref, 8, 1.0f / 65536.0f, 65536.0f, -2147483648.0f, 2147483520.0f, false, s);
    EXPECT_TRUE(f.data == ref.data);
  }
  {
    Interleaved<uint8_t> f(57, 41, 3, 6, 4, 0, 255), ref = f;
    // The RGB variant's pitch is passed in samples, not bytes.
    EXPECT_EQ(args(enhanceEdges_RGB, 0, f.data.data(), f.rowSamples, f.w, f.h), 1);
    referenceVariant(ref, 0, 1.0f / 256.0f, 256.0f, 0.0f, 255.0f, true, s);
    EXPECT_TRUE(f.data == ref.data);
  }
  {
    Interleaved<uint16_t> f(57, 41, 3, 6, 5, 0, 32767), ref = f;
    EXPECT_EQ(args(enhanceEdges_RGB, 1, f.data.data(), f.rowSamples, f.w, f.h), 1);
    referenceVariant(ref, 0, 1.0f / 32768.0f, 32768.0f, 0.0f, 32767.0f, true, s);
    EXPECT_TRUE(f.data == ref.data);
  }
}

// 16-bit signed samples are exact in float with the power-of-two scales, so
// settings that leave the edge map idle give the frame back; strong
// sharpening stays inside -32767..32767.
TEST(EdgeFrontEndVariants, SignedSamplesRoundTripAndStayBounded) {
  // The values can reach -32768, one below the lower bound the variant keeps.
  Interleaved<int16_t> f(64, 40, 3, 0, 8, -32768, 32767);
  const std::vector<int16_t> before = f.data;
  const Settings& i = kIdentity;
  EXPECT_EQ(enhanceEdges_16s_P3(f.data.data(), f.rowBytes(), 64, 40, i.sharp, i.details, i.radiusX, i.radiusY, i.crisp,
                                i.prefilterX, i.prefilterY, 0, 0, i.bleedRadiusX, i.bleedRadiusY, i.bleedThreshold, 0),
            1);
  // Every sample comes back as it was, except that -32768 is raised to -32767.
  for (size_t k = 0; k < before.size(); ++k) ASSERT_EQ(f.data[k], std::max<int16_t>(before[k], -32767)) << k;
  // Strong sharpening with no prefilter or bleed reaches both bounds, -32767 and 32767, and no
  // further.
  EXPECT_EQ(enhanceEdges_16s_P3(f.data.data(), f.rowBytes(), 64, 40, 3.0, 1e-4, 1.5, 1.5, 10.0, 0, 0, 0, 0, 0, 0, 0, 0),
            1);
  EXPECT_EQ(*std::min_element(f.data.begin(), f.data.end()), -32767);
  EXPECT_EQ(*std::max_element(f.data.begin(), f.data.end()), 32767);
}

}  // namespace
