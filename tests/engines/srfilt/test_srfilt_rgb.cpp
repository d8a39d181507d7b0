// The whole-frame RGB drivers of the same-size filter: refusals, the result
// written into the centre's own buffer from the driver's parts, the
// neighbours only read; the 16-bit driver's colour round trip.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engines/srfilt/srfilt_kernel.h"
#include "engines/srfilt/srfilt_rgb.h"
#include "image/frames/frame_conversions.h"
#include "srfilt_test_support.h"
#include "support/test_images.h"

namespace {

using namespace srfilttest;

// 2c + 1 packed RGB frames of w x h cut from the city footage.
struct RgbFrames {
  // Width and height in pixels; each frame in data holds 3 * w * h bytes, packed with a row step
  // of 3 * w.
  int w, h;
  std::vector<std::vector<uint8_t>> data;
  // ptrs[k] points into data[k]; it is set once in the constructor, so data must not be resized
  // afterwards.
  std::vector<unsigned char*> ptrs;
  RgbFrames(int w_, int h_, int count) : w(w_), h(h_), data(count), ptrs(count) {
    for (int k = 0; k < count; ++k) {
      // Frame k is loaded with 3 channels from the file whose name ends in k. The crop starts at
      // row 60 and pixel 90, so for 64 x 56 it reads rows 60..115 and pixels 90..153.
      const vptest::Picture pic = vptest::loadPng(vptest::dataPath("city_03" + std::to_string(k) + ".png"), 3);
      data[k].resize(size_t(3) * w * h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3 * w; ++x) data[k][size_t(y) * 3 * w + x] = pic.rowPtr(60 + y)[3 * 90 + x];
      ptrs[k] = data[k].data();
    }
  }
};

struct Settings {
  float threshold = 6.0f, sharpness = 1.5f, weight = 0.02f, chroma = 1.0f, balance = 0.625f;
  int counts[2] = {2, 2};
  float sigmas[2] = {4.5f, 4.5f};
  int raw = 0;
  // Passes the settings in the driver's order and returns its result: 1 when it ran, 0 when it
  // refused, as the tests expect.
  int run8(unsigned char* const* frames, int c, int w, int h) const {
    return srFiltFrames_8uRGB(frames, c, w, h, threshold, sharpness, weight, chroma, counts, balance, sigmas, raw);
  }
};

// The centre frame made from the driver's parts.
std::vector<uint8_t> byHand(const RgbFrames& f, int c, const Settings& s) {
  // One planar buffer per frame, 2c + 1 in all. tmp is scratch for the conversions, and out is
  // filled by the kernel.
  std::vector<Planar> work(2 * c + 1);
  Planar tmp(f.w, f.h), out;
  for (int i = 0; i <= 2 * c; ++i) {
    work[i].allocate(f.w, f.h);
    rgbToPlanar_8u(f.data[i].data(), 3 * f.w, f.w, f.h, &work[i], &tmp);
  }
  // The range is fixed at {4, 4}; the driver's result only matches if it uses the same range.
  const int range[2] = {4, 4};
  EXPECT_EQ(srFiltKernelB_8u(work.data(), c, out, s.threshold, s.sharpness, s.weight, s.chroma, s.counts, s.balance,
                             s.sigmas, range, s.raw),
            1);
  std::vector<uint8_t> rgb(size_t(3) * f.w * f.h);
  // raw 0 asks the conversion to turn YCbCr back into RGB (flag 1); raw 1 writes the planes as
  // they are (flag 0).
  planarYCbCrToRGB_8u(&out, rgb.data(), f.w, f.h, s.raw == 0 ? 1 : 0, &tmp);
  return rgb;
}

// The centre's colour round trip.
std::vector<uint8_t> roundTrip(const std::vector<uint8_t>& rgb, int w, int h) {
  // Shows what the centre becomes when the filter changes nothing: planar and back again with flag
  // 1.
  Planar p(w, h), tmp(w, h);
  rgbToPlanar_8u(rgb.data(), 3 * w, w, h, &p, &tmp);
  std::vector<uint8_t> out(rgb.size());
  planarYCbCrToRGB_8u(&p, out.data(), w, h, 1, &tmp);
  return out;
}

// Each call is refused for its own reason, and afterwards every frame still equals its copy. With
// c = 4 the null at index 7 falls inside the 9 frames read.
TEST(SrFiltRgb, RefusalsReturnZeroAndWriteNothing) {
  RgbFrames f(40, 30, 9);
  const Settings s;
  std::vector<unsigned char*> withNull = f.ptrs;
  withNull[7] = nullptr;
  const auto before = f.data;
  EXPECT_EQ(s.run8(f.ptrs.data(), 5, f.w, f.h), 0);
  EXPECT_EQ(s.run8(f.ptrs.data(), -1, f.w, f.h), 0);
  EXPECT_EQ(s.run8(nullptr, 1, f.w, f.h), 0);
  EXPECT_EQ(s.run8(withNull.data(), 4, f.w, f.h), 0);
  EXPECT_EQ(s.run8(f.ptrs.data(), 1, 0, f.h), 0);
  EXPECT_EQ(s.run8(f.ptrs.data(), 1, f.w, -1), 0);
  // The last two calls pass a null counts array and then a null sigmas array.
  EXPECT_EQ(srFiltFrames_8uRGB(f.ptrs.data(), 1, f.w, f.h, 6, 1.5f, 0.02f, 1, nullptr, 0.6f, s.sigmas, 0), 0);
  EXPECT_EQ(srFiltFrames_8uRGB(f.ptrs.data(), 1, f.w, f.h, 6, 1.5f, 0.02f, 1, s.counts, 0.6f, nullptr, 0), 0);
  EXPECT_TRUE(f.data == before);
}

TEST(SrFiltRgb, TheCentreIsFilteredInPlaceAndTheNeighboursOnlyRead) {
  struct Case {
    int c;
    float chroma, balance, sigma;  // handed to the kernel as they come
  };
  // c = 0 runs the driver on a single frame. The third case changes chroma, balance and only the
  // first sigma.
  for (const Case k : {Case{0, 1.0f, 0.625f, 4.5f}, Case{2, 1.0f, 0.625f, 4.5f}, Case{2, 2.5f, 0.35f, 1.5f}}) {
    const int c = k.c;
    SCOPED_TRACE(std::to_string(c) + " chroma " + std::to_string(k.chroma));
    RgbFrames f(64, 56, 2 * c + 1);
    Settings s;
    s.chroma = k.chroma, s.balance = k.balance, s.sigmas[0] = k.sigma;
    // The expected result is built before the driver runs, because the driver overwrites the
    // centre in place.
    const std::vector<uint8_t> expected = byHand(f, c, s);
    const auto before = f.data;
    ASSERT_EQ(s.run8(f.ptrs.data(), c, f.w, f.h), 1);
    EXPECT_TRUE(f.data[c] == expected);
    // Catches a driver that only converted colours and filtered nothing.
    EXPECT_FALSE(f.data[c] == roundTrip(before[c], f.w, f.h)) << "nothing filtered";
    // i == c short-circuits, so only the neighbours are compared with their copies.
    for (int i = 0; i <= 2 * c; ++i) EXPECT_TRUE(i == c || f.data[i] == before[i]) << i;
  }
}

TEST(SrFiltRgb, RawPlanesAndFramesTooSmallForTheBorder) {
  {
    SCOPED_TRACE("raw planes");
    RgbFrames f(48, 40, 3);
    Settings s;
    // With raw = 1, byHand converts back with flag 0, the same as the driver is expected to do.
    s.raw = 1;
    const std::vector<uint8_t> expected = byHand(f, 1, s);
    ASSERT_EQ(s.run8(f.ptrs.data(), 1, f.w, f.h), 1);
    EXPECT_TRUE(f.data[1] == expected);
  }
  {
    SCOPED_TRACE("a frame 2 bx + 1 wide");
    // The width is 2 * (4 * 2 + 8) + 1 = 33 pixels. At this width the centre is expected to come
    // back with only its colour round trip.
    RgbFrames f(2 * (4 * 2 + 8) + 1, 60, 5);
    const std::vector<uint8_t> expected = roundTrip(f.data[2], f.w, f.h);
    ASSERT_EQ(Settings().run8(f.ptrs.data(), 2, f.w, f.h), 1);
    EXPECT_TRUE(f.data[2] == expected);
  }
}

// ---- 16-bit frames ----------------------------------------------------------------------------------

struct Rgb16 {
  int w, h;
  std::vector<std::vector<short>> data;
  std::vector<short*> ptrs;
  Rgb16(int w_, int h_, int count) : w(w_), h(h_), data(count), ptrs(count) {
    for (int k = 0; k < count; ++k) {
      data[k].resize(size_t(3) * w * h);
      // Sample i of frame k is (i * 977 + k * 131) mod 32768, so every sample starts in 0..32767.
      // For example, i = 1 and k = 0 gives 977.
      for (size_t i = 0; i < data[k].size(); ++i) data[k][i] = short((i * 977 + size_t(k) * 131) % 32768);
      ptrs[k] = data[k].data();
    }
  }
  int run(int c, int raw = 0) {
    const int counts[2] = {2, 2};
    const float sigmas[2] = {4.5f, 4.5f};
    // Every call uses the same fixed settings. raw defaults to 0.
    return srFiltFrames_16sRGB(ptrs.data(), c, w, h, 6, 1.5f, 0.02f, 1, counts, 0.6f, sigmas, raw);
  }
};

// What the centre becomes: YUV and back (or the YUV planes, raw).
std::vector<short> yuvRoundTrip(const std::vector<short>& rgb, int w, int h, int convert) {
  PlanarImage<int16_t> p(w, h);
  rgbToPlanarYuv_16s(rgb.data(), 3 * w, w, h, &p);
  std::vector<short> out(rgb.size());
  yuvPlanarToRgb_16s(&p, out.data(), w, h, convert);
  return out;
}

TEST(SrFiltRgb16, RefusalsReturnZeroAndWriteNothing) {
  Rgb16 f(24, 20, 9);
  const auto before = f.data;
  // Here c = 4 is refused with 9 frames. The null at index 5 lies inside the 7 frames that c = 3
  // reads.
  EXPECT_EQ(f.run(4), 0);
  EXPECT_EQ(f.run(-1), 0);
  f.ptrs[5] = nullptr;
  EXPECT_EQ(f.run(3), 0);
  EXPECT_EQ(srFiltFrames_16sRGB(nullptr, 1, 24, 20, 6, 1, 1, 1, nullptr, 0, nullptr, 0), 0);
  EXPECT_TRUE(f.data == before);
}

TEST(SrFiltRgb16, TheCentreBecomesItsYuvRoundTrip) {
  for (const int c : {0, 3}) {
    for (const int raw : {0, 1}) {
      SCOPED_TRACE(std::to_string(c) + (raw ? " raw" : ""));
      Rgb16 f(24, 20, 2 * c + 1);
      // A negative sample is expected to be read as 0, so the expected result is computed from a
      // copy with 0 in that place.
      f.data[c][7] = -5;  // read as 0
      std::vector<short> zero = f.data[c];
      zero[7] = 0;
      const auto before = f.data;
      ASSERT_EQ(f.run(c, raw), 1);
      // The filtered centre must equal the colour round trip of that zeroed copy. With raw 1 this
      // is the YUV planes written without conversion.
      EXPECT_TRUE(f.data[c] == yuvRoundTrip(zero, f.w, f.h, raw == 0 ? 1 : 0));
      for (int i = 0; i <= 2 * c; ++i) EXPECT_TRUE(i == c || f.data[i] == before[i]) << i;
    }
  }
}

}  // namespace
