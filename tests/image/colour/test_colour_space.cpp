// The colour-space library: the in-place host-frame conversions (8-bit
// integer, 16-bit through float), the float YCbCr planes and analog YUV.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "image/colour/colour_space.h"
#include "support/colour_reference.h"
#include "support/test_images.h"
#include "vpp/core.h"

namespace {

using namespace vptest;

// The 16-bit mode's result: bounded at 32768, rounded (ties to even), 0..65535.
int to16u(float v) {
  // Values over full scale are bounded first, so 40000.3 gives 32768; nearbyint then rounds in the
  // default mode, ties to even, so 9144.5 gives 9144 and 10003.5 gives 10004, and negatives end at
  // 0.
  if (v > 32768.0f) v = 32768.0f;
  const double r = std::nearbyint(double(v));
  return r <= 0 ? 0 : (r >= 65535 ? 65535 : int(r));
}
// The expected mode-1 pixel: the float reference at range 32768, each channel passed through
// to16u.
Px refMode1(bool toRgb, int a, int b, int c) {
  const F3 f = toRgb ? refRgb32f(float(a), float(b), float(c), 32768.0f)
                     : refYCbCr32f(float(a), float(b), float(c), 32768.0f);
  return {to16u(f.a), to16u(f.b), to16u(f.c)};
}

// ---- host frames --------------------------------------------------------------------

// A host frame of T samples, rows `pad` samples longer than 4 x width, with
// a position-coded alpha and sentinel padding; `data` ends at the last row's
// padding, so nothing past it is addressable.
template <class T>
struct HostFrame {
  // rowSamples counts samples of T, not bytes; rowBytes() converts it for the calls under test.
  int w, h, rowSamples;
  std::vector<T> data;
  HostFrame(int w_, int h_, int pad) : w(w_), h(h_), rowSamples(4 * w_ + pad), data(size_t(rowSamples) * h_) {
    // Every sample starts as 0x5A, so padding keeps this value and any write into it shows in
    // expectOnlyColourChanged.
    for (size_t i = 0; i < data.size(); ++i) data[i] = T(0x5A);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px(x, y)[0] = T((7 * x + 3 * y) & 0xFF);
  }
  T* px(int x, int y) { return data.data() + size_t(y) * rowSamples + 4 * size_t(x); }
  const T* px(int x, int y) const { return data.data() + size_t(y) * rowSamples + 4 * size_t(x); }
  int rowBytes() const { return rowSamples * int(sizeof(T)); }
  // Samples 1 to 3 hold the colour; in a Px, a, b and c are R, G, B or Y, Cb, Cr depending on the
  // direction tested.
  Px colour(int x, int y) const {
    const T* p = px(x, y);
    return {p[1], p[2], p[3]};
  }
  void set(int x, int y, Px c) {
    T* p = px(x, y);
    p[1] = T(c.a), p[2] = T(c.b), p[3] = T(c.c);
  }
};

// The photograph is read with 3 channels and copied into samples 1 to 3; alpha and padding keep
// what the constructor set.
HostFrame<uint8_t> photoFrame(int pad) {
  const vptest::Picture pic = vptest::loadPng(vptest::dataPath("bliznaca.png"), 3);
  HostFrame<uint8_t> f(pic.width, pic.height, pad);
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) {
      const uint8_t* s = pic.rowPtr(y) + 3 * x;
      f.set(x, y, {s[0], s[1], s[2]});
    }
  return f;
}

// Every sample other than the colour samples keeps its value.
template <class T>
void expectOnlyColourChanged(const HostFrame<T>& before, const HostFrame<T>& after) {
  for (size_t i = 0; i < before.data.size(); ++i) {
    // With w = 2 and rowSamples = 10, samples 1-3 and 5-7 are colour, 0 and 4 are alpha, and 8-9
    // are padding.
    const size_t inRow = i % size_t(before.rowSamples);
    const bool colour = inRow < 4 * size_t(before.w) && inRow % 4 != 0;
    if (!colour) {
      ASSERT_EQ(after.data[i], before.data[i]) << "sample " << i;
    }
  }
}

TEST(ArgbFrames8u, PhotographRoundTripIsExactToTheFormulas) {
  // The 12 padding samples make rowBytes 4w + 12, so rows are stepped by rowBytes, not by 4w.
  HostFrame<uint8_t> f = photoFrame(12);  // row bytes exceed 4 x width
  const HostFrame<uint8_t> original = f;
  ASSERT_EQ(argb2AyCbCr(0, f.data.data(), f.rowBytes(), f.w, f.h), 1);
  expectOnlyColourChanged(original, f);
  // The YCbCr result is kept so the back conversion can be checked against the reference applied
  // to it.
  HostFrame<uint8_t> ycc = f;
  for (int y = 0; y < f.h; ++y)
    for (int x = 0; x < f.w; ++x) {
      const Px o = original.colour(x, y);
      ASSERT_EQ(ycc.colour(x, y), refYCbCr8(o.a, o.b, o.c)) << x << "," << y;
    }
  ASSERT_EQ(ayCbCr2Argb(0, f.data.data(), f.rowBytes(), f.w, f.h), 1);
  expectOnlyColourChanged(original, f);
  int worst = 0;
  for (int y = 0; y < f.h; ++y)
    for (int x = 0; x < f.w; ++x) {
      const Px c = ycc.colour(x, y), back = f.colour(x, y), o = original.colour(x, y);
      // Each direction is checked against its own formula, so rounding in one does not hide an
      // error in the other; the round trip may still move a channel by up to 2.
      ASSERT_EQ(back, refRgb8(c.a, c.b, c.c)) << x << "," << y;
      worst = std::max({worst, std::abs(back.a - o.a), std::abs(back.b - o.b), std::abs(back.c - o.c)});
    }
  EXPECT_LE(worst, 2);
}

// The photograph read as YCbCr reaches far outside the studio range: the
// saturation of the back conversion.
TEST(ArgbFrames8u, PhotographReadAsYCbCrSaturates) {
  HostFrame<uint8_t> f = photoFrame(4);
  const HostFrame<uint8_t> original = f;
  // The photograph's RGB values are fed in as if they were YCbCr.
  ASSERT_EQ(ayCbCr2Argb(0, f.data.data(), f.rowBytes(), f.w, f.h), 1);
  expectOnlyColourChanged(original, f);
  for (int y = 0; y < f.h; ++y)
    for (int x = 0; x < f.w; ++x) {
      const Px o = original.colour(x, y);
      ASSERT_EQ(f.colour(x, y), refRgb8(o.a, o.b, o.c));
    }
}

TEST(ArgbFrames8u, StatedPixels) {
  // A single pixel with alpha 7 and no padding, so rowBytes is exactly 4.
  auto one = [](bool toRgb, Px in) {
    HostFrame<uint8_t> f(1, 1, 0);
    f.px(0, 0)[0] = 7;
    f.set(0, 0, in);
    EXPECT_EQ((toRgb ? ayCbCr2Argb : argb2AyCbCr)(0, f.data.data(), 4, 1, 1), 1);
    EXPECT_EQ(f.px(0, 0)[0], 7);
    return f.colour(0, 0);
  };
  EXPECT_EQ(one(true, {16, 128, 128}), (Px{0, 0, 0}));
  EXPECT_EQ(one(true, {235, 128, 128}), (Px{254, 254, 254}));  // the floor: not 255
  // Y 0 and Cr 0 drive the red quotient to -223, which must end at 0 and not wrap to a large byte.
  EXPECT_EQ(one(true, {0, 128, 0}).a, 0);                       // quotient -223, no wrap-around
  EXPECT_EQ(one(true, {255, 255, 128}).c, 255);                 // quotient 534
  EXPECT_EQ(one(false, {255, 255, 255}), (Px{235, 128, 128}));
  EXPECT_EQ(one(false, {0, 0, 0}), (Px{16, 128, 128}));
}

// Rows of exactly 4 x width bytes in a buffer that ends at the last pixel:
// the last pixel's colour is converted, and no byte past it is read or written
// (the sanitizer build reports any access beyond the buffer).
TEST(ArgbFrames8u, NothingPastTheLastPixel) {
  for (int mode : {0, 1}) {
    // Mode 0 pixels are 4 bytes and mode 1 pixels 8, so for w = 33 the rows are 132 or 264 bytes,
    // with no padding.
    const int w = 33, h = 3, bytes = (mode == 0 ? 4 : 8) * w * h;
    std::vector<uint8_t> buffer(bytes + 16, 0xC3);
    // `frame` is its own vector of exactly `bytes`, so the last pixel ends its storage.
    std::vector<uint8_t> frame(buffer.begin(), buffer.begin() + bytes);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 29 + 1);
    const std::vector<uint8_t> before = frame;
    ASSERT_EQ(argb2AyCbCr(mode, frame.data(), bytes / h, w, h), 1);
    ASSERT_EQ(ayCbCr2Argb(mode, frame.data(), bytes / h, w, h), 1);
    // The 8-bit round trip is not exact, so a changed frame shows that the calls wrote pixels.
    EXPECT_NE(frame, before);
    std::copy(frame.begin(), frame.end(), buffer.begin());
    // The same conversion run inside the larger buffer must leave the 16 sentinel bytes after the
    // frame at 0xC3.
    ASSERT_EQ(argb2AyCbCr(mode, buffer.data(), bytes / h, w, h), 1);
    for (int i = bytes; i < bytes + 16; ++i) EXPECT_EQ(buffer[i], 0xC3) << "byte " << i - bytes << " after the frame";
  }
}

TEST(ArgbFrames16u, MatchesTheFloatStepsAndStaysInRange) {
  // 97 x 13 pixels with 6 padding samples a row; the fixed seed makes the random samples the same
  // on every run.
  HostFrame<uint16_t> f(97, 13, 6);
  std::mt19937 rng(11);
  for (int y = 0; y < f.h; ++y)
    for (int x = 0; x < f.w; ++x) f.set(x, y, {int(rng() % 65536), int(rng() % 65536), int(rng() % 65536)});
  // Zero, the largest 16-bit value and full scale sit at the start of the first row, among the
  // random samples.
  f.set(0, 0, {0, 0, 0});
  f.set(1, 0, {65535, 65535, 65535});
  f.set(2, 0, {32768, 32768, 32768});
  for (bool toRgb : {true, false}) {
    HostFrame<uint16_t> g = f;
    ASSERT_EQ((toRgb ? ayCbCr2Argb : argb2AyCbCr)(1, g.data.data(), g.rowBytes(), g.w, g.h), 1);
    expectOnlyColourChanged(f, g);
    for (int y = 0; y < f.h; ++y)
      for (int x = 0; x < f.w; ++x) {
        const Px in = f.colour(x, y), out = g.colour(x, y);
        ASSERT_EQ(out, refMode1(toRgb, in.a, in.b, in.c)) << x << "," << y << " in " << in;
        // Even for inputs up to 65535, no output channel goes past full scale.
        ASSERT_LE(std::max({out.a, out.b, out.c}), 32768);
      }
  }
}

TEST(ArgbFrames16u, StatedValues) {
  auto one = [](bool toRgb, Px in) {
    HostFrame<uint16_t> f(1, 1, 0);
    // An alpha word that the conversion must leave as it is.
    f.px(0, 0)[0] = 0xBEEF;
    f.set(0, 0, in);
    (toRgb ? ayCbCr2Argb : argb2AyCbCr)(1, f.data.data(), 8, 1, 1);
    EXPECT_EQ(f.px(0, 0)[0], 0xBEEF);
    return f.colour(0, 0);
  };
  // Grey has no chroma: c = 0.5019608 x 32768 = 16448.0004.
  for (int v : {0, 1000, 20000, 32768}) {
    const Px c = one(false, {v, v, v});
    EXPECT_EQ(c.b, 16448);
    EXPECT_EQ(c.c, 16448);
  }
  // Above full scale: 32768; below zero: 0.
  EXPECT_EQ(one(true, {60000, 16448, 16448}), (Px{32768, 32768, 32768}));
  EXPECT_EQ(one(true, {0, 16448, 16448}), (Px{0, 0, 0}));
  // Exact halves round to the even neighbour.
  ASSERT_EQ(refYCbCr32f(8252, 8252, 8252, 32768.0f).a, 9144.5f);
  EXPECT_EQ(one(false, {8252, 8252, 8252}).a, 9144);
  ASSERT_EQ(refYCbCr32f(9252, 9252, 9252, 32768.0f).a, 10003.5f);
  EXPECT_EQ(one(false, {9252, 9252, 9252}).a, 10004);
}

TEST(ArgbFrames, ModesAndRejectedFramesLeaveThePixelsAlone) {
  // Six 16-bit pixels plus 2 padding samples make rows of 52 bytes.
  HostFrame<uint16_t> f(6, 4, 2);
  const HostFrame<uint16_t> original = f;
  void* d = f.data.data();
  const int rb = f.rowBytes();
  struct Case {
    int mode;
    void* data;
    int rowBytes, w, h, result;
  };
  // The short rows are 46 bytes against the 48 that six 16-bit pixels need, and 23 against 24 for
  // 8-bit; the misaligned case uses width 5 so its row still fits.
  const Case cases[] = {
      {2, d, rb, 6, 4, 1},           // nothing to do
      {-1, d, rb, 6, 4, 0},          // unknown modes
      {3, d, rb, 6, 4, 0},           //
      {0, d, rb, 0, 4, 1},           // an empty frame is done at once
      {1, d, rb, 6, 0, 1},           //
      {0, d, rb, -1, 4, 0},          // negative sizes
      {1, d, rb, 6, -4, 0},          //
      {0, nullptr, rb, 6, 4, 0},     // no frame
      {1, nullptr, rb, 6, 4, 0},     //
      {1, d, 8 * 6 - 2, 6, 4, 0},    // rows shorter than a row of pixels
      {0, d, 4 * 6 - 1, 6, 4, 0},    //
      {1, d, rb - 1, 6, 4, 0},       // 16-bit rows of an odd number of bytes
      {1, static_cast<uint8_t*>(d) + 1, rb, 5, 4, 0},  // 16-bit samples off their alignment
      {2, nullptr, -5, -1, -1, 1},   // mode 2 looks at nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ayCbCr2Argb(c.mode, c.data, c.rowBytes, c.w, c.h), c.result) << c.mode << " " << c.w << "x" << c.h;
    EXPECT_EQ(argb2AyCbCr(c.mode, c.data, c.rowBytes, c.w, c.h), c.result) << c.mode << " " << c.w << "x" << c.h;
    // After every case the frame is unchanged, whether the call was rejected, had nothing to do or
    // was empty.
    ASSERT_EQ(f.data, original.data);
  }
  // The 16-bit entries called directly keep the same rules: no data is rejected, and width 0 is
  // done at once.
  EXPECT_EQ(ayCbCr2Argb_16u(nullptr, rb, 6, 4), 0);
  EXPECT_EQ(argb2AyCbCr_16u(d, rb, 0, 4), 1);
  EXPECT_EQ(f.data, original.data);
}

// ---- float YCbCr planes ----------------------------------------------------------------

TEST(StudioPlanes32f, ScaleToTheRangeAndInvertEachOther) {
  // Sample values are 1000k + 300y + 50x, so plane 2 at (4,2) holds 2800.
  PlanarImage<float> p(5, 3);
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) vpp::row(p.plane(k), p.step, y)[x] = float(1000 * k + 300 * y + 50 * x);
  PlanarImage<float> q(5, 3);
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < 3; ++y) std::memcpy(vpp::row(q.plane(k), q.step, y), vpp::row(p.plane(k), p.step, y), 20);
  // lo 100 and hi 32867 differ by 32767, which is the range the reference below uses.
  ASSERT_EQ(rgb2YCbCr_32f_P3(&q, 100.0f, 32867.0f), 1);  // only hi - lo counts
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      const F3 want = refYCbCr32f(vpp::row(p.p0, p.step, y)[x], vpp::row(p.p1, p.step, y)[x],
                                  vpp::row(p.p2, p.step, y)[x], 32767.0f);
      EXPECT_EQ(vpp::row(q.p0, q.step, y)[x], want.a);
      EXPECT_EQ(vpp::row(q.p1, q.step, y)[x], want.b);
      EXPECT_EQ(vpp::row(q.p2, q.step, y)[x], want.c);
    }
  // Back to RGB with range 32767; the round trip lands within 20 of the start, not exactly on it.
  ASSERT_EQ(yCbCr2Rgb_32f_P3(&q, 0.0f, 32767.0f), 1);
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x)
        EXPECT_NEAR(vpp::row(q.plane(k), q.step, y)[x], vpp::row(p.plane(k), p.step, y)[x], 20.0f);
  PlanarImage<float> empty;
  // An empty image is accepted and reports success.
  EXPECT_EQ(yCbCr2Rgb_32f_P3(&empty, 0.0f, 255.0f), 1);
}

// Both directions bit for bit against the single-precision sequences, each
// sum in its order, on seeded samples over the 16-bit range and beyond it.
TEST(StudioPlanes32f, BothDirectionsFollowTheirSequences) {
  std::mt19937 rng(23);
  // Samples from -2000 to 36000 lie on both sides of every tested range, so the float outputs must
  // equal the reference bit for bit without any bounding.
  std::uniform_real_distribution<float> d(-2000.0f, 36000.0f);
  for (const bool toRgb : {true, false})
    for (const float range : {32768.0f, 32767.0f, 255.0f}) {
      PlanarImage<float> p(61, 7);
      for (int k = 0; k < 3; ++k)
        for (int y = 0; y < 7; ++y)
          for (int x = 0; x < 61; ++x) vpp::row(p.plane(k), p.step, y)[x] = d(rng);
      // The inputs are copied out first because the conversion overwrites the planes in place.
      std::vector<float> in[3];
      for (int k = 0; k < 3; ++k)
        for (int y = 0; y < 7; ++y) {
          const float* r = vpp::row(p.plane(k), p.step, y);
          in[k].insert(in[k].end(), r, r + 61);
        }
      // lo is 0, so the range is the only scale.
      ASSERT_EQ((toRgb ? yCbCr2Rgb_32f_P3 : rgb2YCbCr_32f_P3)(&p, 0.0f, range), 1);
      for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 61; ++x) {
          const size_t i = size_t(y) * 61 + x;
          const F3 want = toRgb ? refRgb32f(in[0][i], in[1][i], in[2][i], range)
                                : refYCbCr32f(in[0][i], in[1][i], in[2][i], range);
          ASSERT_EQ(vpp::row(p.p0, p.step, y)[x], want.a) << toRgb << " " << range << " at " << x << "," << y;
          ASSERT_EQ(vpp::row(p.p1, p.step, y)[x], want.b) << toRgb << " " << range << " at " << x << "," << y;
          ASSERT_EQ(vpp::row(p.p2, p.step, y)[x], want.c) << toRgb << " " << range << " at " << x << "," << y;
        }
    }
}

// ---- analog YUV --------------------------------------------------------------------------

template <class T>
void fillPlanar(PlanarImage<T>& p, int base) {
  // Sample = base + 1000k + 100y + 10x; with base 5, plane 2 at (4,2) holds 2245, the value
  // checked at the end of Yuv16.
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) vpp::row(p.plane(k), p.step, y)[x] = T(base + 1000 * k + 100 * y + 10 * x);
}
template <class T>
T planarAt(const PlanarImage<T>& p, int k, int x, int y) {
  return vpp::row(p.plane(k), p.step, y)[x];
}

TEST(Yuv32f, RectangleInsideBothImagesOrNothing) {
  // Interleaved RGB, 6 pixels of 3 floats, so 18 floats a row.
  Image<float, 3> rgb(6, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 18; ++x) rgb.rowPtr(y)[x] = float(17 * x + 101 * y);
  PlanarImage<float> yuv(6, 4);
  fillPlanar(yuv, -7);
  PlanarImage<float> untouched(6, 4);
  fillPlanar(untouched, -7);
  // Rects are x, y, width, height: too wide, too tall, past the right edge from x = 1, and
  // starting at x = -1; each must fail.
  for (const Rect r : {Rect{0, 0, 7, 4}, Rect{0, 0, 6, 5}, Rect{1, 0, 6, 4}, Rect{-1, 0, 2, 2}}) {
    EXPECT_EQ(rgb2Yuv_32f_C3P3(&rgb, &yuv, r), 0);
    EXPECT_EQ(yuv2Rgb_32f_P3C3(&untouched, &rgb, r), 0);
  }
  // Every rejected call left the planes exactly as they were filled.
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) ASSERT_EQ(planarAt(yuv, k, x, y), planarAt(untouched, k, x, y));
  // Converts only x 2 to 4 and y 1 to 2; every other position must keep its filled value.
  ASSERT_EQ(rgb2Yuv_32f_C3P3(&rgb, &yuv, Rect{2, 1, 3, 2}), 1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool in = x >= 2 && x < 5 && y >= 1 && y < 3;
      const float* s = rgb.rowPtr(y) + 3 * x;
      const F3 want = refYuv32f(s[0], s[1], s[2]);
      EXPECT_EQ(planarAt(yuv, 0, x, y), in ? want.a : planarAt(untouched, 0, x, y));
      EXPECT_EQ(planarAt(yuv, 1, x, y), in ? want.b : planarAt(untouched, 1, x, y));
      EXPECT_EQ(planarAt(yuv, 2, x, y), in ? want.c : planarAt(untouched, 2, x, y));
    }
  // The whole image goes back to RGB from planes that mix converted and untouched values.
  ASSERT_EQ(yuv2Rgb_32f_P3C3(&yuv, &rgb, Rect{0, 0, 6, 4}), 1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const F3 want = refRgbFromYuv32f(planarAt(yuv, 0, x, y), planarAt(yuv, 1, x, y), planarAt(yuv, 2, x, y));
      EXPECT_EQ(rgb.rowPtr(y)[3 * x], want.a);
      EXPECT_EQ(rgb.rowPtr(y)[3 * x + 1], want.b);
      EXPECT_EQ(rgb.rowPtr(y)[3 * x + 2], want.c);
    }
}

TEST(Yuv16, UnsignedRgbInRoundedSignedPlanesOut) {
  Image<uint16_t, 3> rgb(5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 15; ++x) rgb.rowPtr(y)[x] = uint16_t(40000 + 977 * x + 3001 * y);  // beyond 32767
  PlanarImage<int16_t> yuv;  // reallocated to the source's size
  ASSERT_EQ(rgb2Yuv_16u_C3P3(&rgb, &yuv, Rect{0, 0, 5, 3}), 1);
  ASSERT_EQ(yuv.width, 5);
  ASSERT_EQ(yuv.height, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      const uint16_t* s = rgb.rowPtr(y) + 3 * x;
      const F3 want = refYuv32f(s[0], s[1], s[2]);
      // Each plane is the float reference rounded by round16s.
      EXPECT_EQ(planarAt(yuv, 0, x, y), round16s(want.a));
      EXPECT_EQ(planarAt(yuv, 1, x, y), round16s(want.b));
      EXPECT_EQ(planarAt(yuv, 2, x, y), round16s(want.c));
    }
  // Part of the image: the rest of the destination is 0, never unset memory.
  PlanarImage<int16_t> part(5, 3);
  fillPlanar(part, 5);
  ASSERT_EQ(rgb2Yuv_16u_C3P3(&rgb, &part, Rect{1, 1, 2, 2}), 1);
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        // The rect covers x 1 to 2 and y 1 to 2; y needs no upper bound because the image is 3
        // rows tall.
        const bool in = x >= 1 && x < 3 && y >= 1;
        EXPECT_EQ(planarAt(part, k, x, y), in ? planarAt(yuv, k, x, y) : 0);
      }
  // A rectangle outside the source leaves the destination as it was.
  fillPlanar(part, 5);
  // Width 6 is wider than the 5-pixel source; the call still returns 1 but writes nothing.
  ASSERT_EQ(rgb2Yuv_16u_C3P3(&rgb, &part, Rect{0, 0, 6, 3}), 1);
  EXPECT_EQ(planarAt(part, 2, 4, 2), 5 + 2000 + 200 + 40);
}

TEST(Yuv16, SignedInputAndBoundedOutputs) {
  // A stored word 0x9C40 is Y = -25536, not 40000.
  PlanarImage<int16_t> yuv(2, 1);
  // As a signed 16-bit word, 0x9C40 is 40000 - 65536 = -25536.
  vpp::row(yuv.p0, yuv.step, 0)[0] = int16_t(0x9C40);
  vpp::row(yuv.p0, yuv.step, 0)[1] = 30000;
  for (int x = 0; x < 2; ++x) {
    vpp::row(yuv.p1, yuv.step, 0)[x] = 0;
    vpp::row(yuv.p2, yuv.step, 0)[x] = x == 1 ? 20000 : 0;
  }
  Image<int16_t, 3> s16;
  Image<uint16_t, 3> u16;
  // The same planes are converted to signed and to unsigned output, to compare the bounds each
  // applies.
  ASSERT_EQ(yuv2Rgb_16s_P3C3(&yuv, &s16, Rect{0, 0, 2, 1}), 1);
  ASSERT_EQ(yuv2Rgb_16s16u_P3C3(&yuv, &u16, Rect{0, 0, 2, 1}), 1);
  EXPECT_EQ(s16.rowPtr(0)[0], -25536);  // R = Y with no chroma
  EXPECT_EQ(u16.rowPtr(0)[0], 0);       // negatives become 0
  EXPECT_EQ(s16.rowPtr(0)[3], 32767);   // R = 30000 + 1.14 x 20000, bounded at 32767
  EXPECT_EQ(u16.rowPtr(0)[3], 32767);
  const F3 g = refRgbFromYuv32f(30000.0f, 0.0f, 20000.0f);
  // Green of the second pixel is bounded at 32767 before rounding.
  EXPECT_EQ(s16.rowPtr(0)[4], round16s(std::min(g.b, 32767.0f)));

  // In place on an interleaved buffer, read as signed.
  std::vector<int16_t> buf = {int16_t(0x9C40), 0, 0, 1000, -200, 300};
  // 12 bytes a row is exactly two pixels of three 16-bit samples.
  ASSERT_EQ(yuv2Rgb_16s_C3(buf.data(), 12, 2, 1), 1);
  EXPECT_EQ(buf[0], -25536);
  const F3 w = refRgbFromYuv32f(1000.0f, -200.0f, 300.0f);
  EXPECT_EQ(buf[3], round16s(w.a));
  EXPECT_EQ(buf[4], round16s(w.b));
  EXPECT_EQ(buf[5], round16s(w.c));
  std::vector<int16_t> keep = buf;
  EXPECT_EQ(yuv2Rgb_16s_C3(buf.data(), 10, 2, 1), 1);  // rows shorter than a row: untouched
  EXPECT_EQ(buf, keep);
}

}  // namespace
