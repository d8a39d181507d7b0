// Readers, writers and packed-buffer routines between host frames, packed RGB
// and planar images. The fixtures' samples encode their position, so every
// output sample shows which source sample it came from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "image/colour/colour_space.h"
#include "image/frames/frame_conversions.h"
#include "image/core/image_ops.h"
#include "support/colour_reference.h"
#include "vpp/core.h"

namespace {

// ---- references --------------------------------------------------------------------

using vptest::Px;
using vptest::refRgb8;
using vptest::refYCbCr8;
using vptest::trunc16s;

// 16-bit frame pipeline: float with full scale 32767, truncated toward zero.
Px refYCbCr16(Px p) {
  // The float reference runs at full scale 32767 and each channel is then cut by trunc16s; this is
  // what the 16-bit readers must match.
  const vptest::F3 f = vptest::refYCbCr32f(float(p.a), float(p.b), float(p.c), 32767.0f);
  return {trunc16s(f.a), trunc16s(f.b), trunc16s(f.c)};
}
Px refRgb16(Px p) {
  // The inverse reference gives the expected frame colour of the 16-bit writers when conversion is
  // on.
  const vptest::F3 f = vptest::refRgb32f(float(p.a), float(p.b), float(p.c), 32767.0f);
  return {trunc16s(f.a), trunc16s(f.b), trunc16s(f.c)};
}

// The source row or column a reader's window position shows: the position
// clamped to the copied part. With DropLast, a window that runs past the
// source's bottom stops one row early.
int sourceIndex(int origin, int i, int window, int srcLen, bool dropLast) {
  // Example: origin 7, window 6, length 10 with dropLast gives last = 8, so i = 0..5 map to rows
  // 7, 8, 8, 8, 8, 8. A window that ends inside the source, such as 0..9 of 10, keeps row 9. A
  // negative origin clamps to 0.
  const int last = (dropLast && origin + window > srcLen) ? srcLen - 2 : srcLen - 1;
  return std::clamp(origin + i, 0, last);
}

// ---- fixtures ----------------------------------------------------------------------

// Position code of pixel (x, y) of a source up to 16 x 16 pixels.
int code(int x, int y) { return 16 * y + x; }

// An ARGB host frame whose colour samples are a function of the position and
// whose alpha is a position code too; rows padded past 4 x width.
template <class T>
struct Frame {
  int w, h, rowSamples;
  std::vector<T> data;
  // Every sample starts at 77, so the four padding samples of each row keep 77 and later checks
  // can see a write past 4 x width. Alpha, 200 - code % 200, varies per pixel too.
  Frame(int w_, int h_, Px (*colour)(int, int)) : w(w_), h(h_), rowSamples(4 * w_ + 4), data(size_t(rowSamples) * h_, T(77)) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        T* p = px(x, y);
        const Px c = colour(x, y);
        p[0] = T(200 - code(x, y) % 200);
        p[1] = T(c.a), p[2] = T(c.b), p[3] = T(c.c);
      }
  }
  // The pointer is to the pixel's first (alpha) sample; samples 1 to 3 hold the colour.
  T* px(int x, int y) { return data.data() + size_t(y) * rowSamples + 4 * size_t(x); }
  const T* px(int x, int y) const { return data.data() + size_t(y) * rowSamples + 4 * size_t(x); }
  // The stride in bytes includes the padding; readers and writers take rows in this form.
  int rowBytes() const { return rowSamples * int(sizeof(T)); }
  Px colour(int x, int y) const { return {px(x, y)[1], px(x, y)[2], px(x, y)[3]}; }
};

// For a 10 x 10 source the codes reach 153, so the first two channels stay within 0..255. The
// third wraps at 256.
Px colour8(int x, int y) { return {code(x, y), 255 - code(x, y), (3 * code(x, y)) % 256}; }
// Values fit int16_t for frames up to 13 x 11, whose largest code is 172: 128 * 172 + 5 = 22021.
Px colour16(int x, int y) { return {128 * code(x, y) + 5, 32767 - 100 * code(x, y), 40 * x + 2000 * y}; }

template <class T>
T planeAt(const PlanarImage<T>& p, int k, int x, int y) {
  // All three planes share one step, so a row is found the same way in each.
  return vpp::row(p.plane(k), p.step, y)[x];
}
template <class T>
Px planarPx(const PlanarImage<T>& p, int x, int y) {
  return {planeAt(p, 0, x, y), planeAt(p, 1, x, y), planeAt(p, 2, x, y)};
}

// Reader windows over a 10 x 10 source: inside, over each edge, both corners,
// a window larger than the source, and the bottom-row geometry.
struct Window {
  int x, y, w, h;
};
// Each entry is x, y, w, h: {1, 7, 3, 6} runs past the bottom, and {-3, -3, 16, 16} exceeds the
// source on all four sides.
const Window kWindows[] = {{2, 3, 4, 4},  {-3, 1, 6, 3},  {7, 2, 6, 3},  {1, -2, 3, 5}, {1, 7, 3, 6},
                           {-2, -2, 5, 5}, {6, 6, 7, 7},  {-3, -3, 16, 16}, {0, 8, 4, 4}, {0, 0, 10, 10}};

// ---- readers ----------------------------------------------------------------------------

int tile(const Image<uint8_t>* s, int x, int y, Image<uint8_t>* d) { return tileFromImage_8u(s, x, y, d); }
// The overloads let checkTile pick the 8-bit or the 16-bit reader by image type.
int tile(const Image<int16_t>* s, int x, int y, Image<int16_t>* d) { return tileFromImage_16s(s, x, y, d); }

template <class T>
void checkTile() {
  Image<T> src(10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) src.at(x, y) = T(code(x, y));
  for (const Window& win : kWindows) {
    Image<T> dst(win.w, win.h);
    // Every window in kWindows overlaps the source enough to be accepted.
    ASSERT_EQ(tile(&src, win.x, win.y, &dst), 1);
    for (int i = 0; i < win.h; ++i)
      for (int j = 0; j < win.w; ++j) {
        // Columns clamp without the bottom rule, but rows use it. A window running past the bottom
        // therefore never shows row 9.
        const int sx = sourceIndex(win.x, j, win.w, 10, false), sy = sourceIndex(win.y, i, win.h, 10, true);
        ASSERT_EQ(dst.at(j, i), code(sx, sy)) << "window " << win.x << "," << win.y << " at " << j << "," << i;
      }
  }
}

TEST(Readers, TileCopiesReplicateAndDropTheBottomRow) {
  checkTile<uint8_t>();
  checkTile<int16_t>();
  // The stated geometry: a 6-row window at y = 7 of a 10-row source copies
  // rows 7 and 8 and repeats row 8; row 9 never appears.
  Image<uint8_t> src(4, 10), dst(4, 6);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 4; ++x) src.at(x, y) = uint8_t(code(x, y));
  ASSERT_EQ(tileFromImage_8u(&src, 0, 7, &dst), 1);
  const int rows[6] = {7, 8, 8, 8, 8, 8};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dst.at(1, i), code(1, rows[i]));
  // x = -3: the first three columns repeat column 3, which is source column 0.
  Image<uint8_t> left(6, 2);
  ASSERT_EQ(tileFromImage_8u(&src, -3, 0, &left), 1);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(left.at(j, 1), code(0, 1));
  EXPECT_EQ(left.at(4, 1), code(1, 1));
}

TEST(Readers, WindowsOutsideTheSourceAreRejected) {
  Image<uint8_t> src(10, 10), dst(4, 4);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) src.at(x, y) = uint8_t(code(x, y));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) dst.at(x, y) = 250;
  // Beyond an edge, and (with the bottom rule) overlapping only the last row.
  for (const Window& win : {Window{10, 0, 4, 4}, Window{-4, 0, 4, 4}, Window{0, -4, 4, 4}, Window{0, 9, 4, 4}})
    EXPECT_EQ(tileFromImage_8u(&src, win.x, win.y, &dst), 0) << win.x << "," << win.y;
  // dst was filled with 250; every refused call must leave all of it untouched.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.at(x, y), 250);
}

TEST(Readers, LumaTileUsesTheTwelveBitWeightsAndTheBottomRule) {
  const Frame<uint8_t> f(10, 10, colour8);
  for (const Window& win : kWindows) {
    Image<uint8_t> dst(win.w, win.h);
    ASSERT_EQ(argbToLumaTile_8u(f.data.data(), f.rowBytes(), 10, 10, win.x, win.y, &dst), 1);
    for (int i = 0; i < win.h; ++i)
      for (int j = 0; j < win.w; ++j) {
        // Luma follows the bottom rule like the tile reader, so the expected row uses dropLast =
        // true.
        const int sx = sourceIndex(win.x, j, win.w, 10, false), sy = sourceIndex(win.y, i, win.h, 10, true);
        ASSERT_EQ(dst.at(j, i), vptest::refLuma12(f.colour(sx, sy)));
      }
  }
  // The reference itself is pinned: white gives 235 and black gives 16.
  EXPECT_EQ(vptest::refLuma12({255, 255, 255}), 235);
  EXPECT_EQ(vptest::refLuma12({0, 0, 0}), 16);
}

TEST(Readers, PlanarYCbCrKeepsTheBottomRow) {
  const Frame<uint8_t> f(10, 10, colour8);
  for (const Window& win : kWindows) {
    PlanarImage<uint8_t> dst(win.w, win.h), tmp(win.w, win.h);
    Image<uint8_t> y(win.w, win.h), cb(win.w, win.h), cr(win.w, win.h);
    PlanarImage<uint8_t> bigTmp(win.w + 5, win.h + 3);  // a larger scratch serves too
    ASSERT_EQ(argbToPlanar_8u(f.data.data(), f.rowBytes(), 10, 10, win.x, win.y, &dst, &tmp), 1);
    ASSERT_EQ(argbToPlanes_8u(f.data.data(), f.rowBytes(), 10, 10, win.x, win.y, &y, &cb, &cr, &bigTmp), 1);
    for (int i = 0; i < win.h; ++i)
      for (int j = 0; j < win.w; ++j) {
        // Unlike the luma tile, both planar readers keep the bottom row (dropLast = false). Both
        // must equal refYCbCr8 of the clamped source pixel.
        const int sx = sourceIndex(win.x, j, win.w, 10, false), sy = sourceIndex(win.y, i, win.h, 10, false);
        const Px want = refYCbCr8(f.colour(sx, sy));
        ASSERT_EQ(planarPx(dst, j, i), want);
        ASSERT_EQ((Px{y.at(j, i), cb.at(j, i), cr.at(j, i)}), want);
      }
  }
}

TEST(Readers, SixteenBitPlanesTruncate) {
  const Frame<int16_t> f(10, 10, colour16);
  for (const Window& win : kWindows) {
    Image<int16_t> y(win.w, win.h), cb(win.w, win.h), cr(win.w, win.h);
    PlanarImage<int16_t> tmp(10, 10);  // covers the copied part
    ASSERT_EQ(argbToPlanes_16s(f.data.data(), f.rowBytes(), 10, 10, win.x, win.y, &y, &cb, &cr, &tmp), 1);
    for (int i = 0; i < win.h; ++i)
      for (int j = 0; j < win.w; ++j) {
        const int sx = sourceIndex(win.x, j, win.w, 10, false), sy = sourceIndex(win.y, i, win.h, 10, false);
        ASSERT_EQ((Px{y.at(j, i), cb.at(j, i), cr.at(j, i)}), refYCbCr16(f.colour(sx, sy)));
      }
  }
  // Truncation, not rounding: a pixel whose float Y ends in .9 or more.
  Frame<int16_t> g(1, 1, [](int, int) { return Px{0, 0, 0}; });
  bool seen = false;
  // The loop stops at the first suitable v. seen then proves that 100..399 holds one.
  for (int v = 100; v < 400 && !seen; ++v) {
    g.px(0, 0)[1] = g.px(0, 0)[2] = g.px(0, 0)[3] = int16_t(v);
    // yf is the float luma of a grey pixel of value v, summed in the grouping written here. Where
    // its fraction is at least 0.9, rounding to nearest would give floor + 1 but truncation gives
    // floor.
    const float yf = ((0.257f * v + 0.504f * v) + 0.098f * v) + 0.0627451f * 32767.0f;
    if (yf - std::floor(yf) < 0.9f) continue;
    seen = true;
    Image<int16_t> y(1, 1), cb(1, 1), cr(1, 1);
    PlanarImage<int16_t> tmp(1, 1);
    ASSERT_EQ(argbToPlanes_16s(g.data.data(), g.rowBytes(), 1, 1, 0, 0, &y, &cb, &cr, &tmp), 1);
    EXPECT_EQ(y.at(0, 0), int(std::floor(yf))) << yf;
  }
  EXPECT_TRUE(seen);
}

// Strips of any height, in any order, rebuild the whole-frame read sample
// for sample; rows outside the frame, short planes and a short scratch are
// refused with nothing written.
template <class T>
void checkRowStrips(Px (*colour)(int, int), int (*whole)(const T*, int, int, int, int, int, Image<T>*, Image<T>*,
                                                          Image<T>*, PlanarImage<T>*)) {
  const Frame<T> f(13, 11, colour);
  Image<T> wy(13, 11), wcb(13, 11), wcr(13, 11);
  PlanarImage<T> wtmp(13, 11);
  // The whole-frame read at origin 0, 0 is the result that every strip split must reproduce.
  ASSERT_EQ(whole(f.data.data(), f.rowBytes(), 13, 11, 0, 0, &wy, &wcb, &wcr, &wtmp), 1);
  for (const int rows : {1, 3, 4, 11}) {
    Image<T> y(13, 11), cb(13, 11), cr(13, 11);
    PlanarImage<T> tmp(13, 11);
    // y0 starts at the last strip's first row. rows = 3 gives strips [9, 11), [6, 9), [3, 6) and
    // [0, 3); rows = 11 gives one strip.
    for (int y0 = ((11 - 1) / rows) * rows; y0 >= 0; y0 -= rows)  // last strip first
      ASSERT_EQ(argbRowsToPlanes<T>(f.data.data(), f.rowBytes(), 13, 11, y0, std::min(11, y0 + rows), &y, &cb, &cr,
                                    &tmp),
                1);
    for (int i = 0; i < 11; ++i)
      for (int j = 0; j < 13; ++j)
        ASSERT_EQ((Px{y.at(j, i), cb.at(j, i), cr.at(j, i)}), (Px{wy.at(j, i), wcb.at(j, i), wcr.at(j, i)}))
            << rows << " rows, at " << j << "," << i;
  }
  Image<T> y(13, 11), cb(13, 11), cr(13, 11), shortY(13, 10);
  PlanarImage<T> tmp(13, 11), shortTmp(12, 11);
  // Only y is filled with 9 and checked afterwards, so the refusals below are observed through the
  // luma plane.
  assuredOk(setImage<T>(T(9), &y));
  const T* frame = f.data.data();
  // Refused in turn: a first row below 0, an end past row 11, an empty strip, a scratch one column
  // short, a Cb plane one row short, a stride one byte shorter than 13 four-sample pixels, and a
  // null frame.
  EXPECT_EQ(argbRowsToPlanes<T>(frame, f.rowBytes(), 13, 11, -1, 2, &y, &cb, &cr, &tmp), 0);
  EXPECT_EQ(argbRowsToPlanes<T>(frame, f.rowBytes(), 13, 11, 9, 12, &y, &cb, &cr, &tmp), 0);
  EXPECT_EQ(argbRowsToPlanes<T>(frame, f.rowBytes(), 13, 11, 4, 4, &y, &cb, &cr, &tmp), 0);
  EXPECT_EQ(argbRowsToPlanes<T>(frame, f.rowBytes(), 13, 11, 0, 2, &y, &cb, &cr, &shortTmp), 0);
  EXPECT_EQ(argbRowsToPlanes<T>(frame, f.rowBytes(), 13, 11, 0, 2, &y, &shortY, &cr, &tmp), 0);
  EXPECT_EQ(argbRowsToPlanes<T>(frame, 4 * 13 * int(sizeof(T)) - 1, 13, 11, 0, 2, &y, &cb, &cr, &tmp), 0);
  EXPECT_EQ(argbRowsToPlanes<T>(nullptr, f.rowBytes(), 13, 11, 0, 2, &y, &cb, &cr, &tmp), 0);
  for (int i = 0; i < 11; ++i)
    for (int j = 0; j < 13; ++j) ASSERT_EQ(y.at(j, i), T(9));
}

TEST(Readers, RowStripsOfAWholeFrameGiveTheWholeRead) {
  checkRowStrips<uint8_t>(colour8, argbToPlanes_8u);
  checkRowStrips<int16_t>(colour16, argbToPlanes_16s);
}

TEST(Readers, FloatPlanesAreTheRawSamplesReadUnsigned) {
  const Frame<uint8_t> f8(10, 10, colour8);
  // The first channel's 16-bit samples exceed 32767, which shows the source is read as unsigned.
  Frame<uint16_t> f16(10, 10, [](int x, int y) { return Px{40000 + code(x, y), code(x, y), 65535 - code(x, y)}; });
  for (const Window& win : kWindows) {
    PlanarImage<float> d8(win.w, win.h), d16(win.w, win.h);
    Image<uint8_t> t8;
    // Neither scratch starts at the window's size: t8 is empty and t16 is 3 x 3.
    Image<uint16_t> t16(3, 3);
    ASSERT_EQ(argbToPlane_8u32f(f8.data.data(), f8.rowBytes(), 10, 10, win.x, win.y, &d8, &t8), 1);
    ASSERT_EQ(argbToPlane_16u32f(f16.data.data(), f16.rowBytes(), 10, 10, win.x, win.y, &d16, &t16), 1);
    EXPECT_EQ(t8.width, win.w);  // scratch reallocated to the window
    EXPECT_EQ(t16.height, win.h);
    for (int i = 0; i < win.h; ++i)
      for (int j = 0; j < win.w; ++j) {
        // Float readers keep the bottom row and copy colour samples 1 to 3 of each pixel into the
        // three planes unchanged.
        const int sx = sourceIndex(win.x, j, win.w, 10, false), sy = sourceIndex(win.y, i, win.h, 10, false);
        const Px a = f8.colour(sx, sy), b = f16.colour(sx, sy);
        ASSERT_EQ((Px{int(planeAt(d8, 0, j, i)), int(planeAt(d8, 1, j, i)), int(planeAt(d8, 2, j, i))}), a);
        ASSERT_EQ((Px{int(planeAt(d16, 0, j, i)), int(planeAt(d16, 1, j, i)), int(planeAt(d16, 2, j, i))}), b);
      }
  }
}

TEST(Readers, RejectUnusableFramesAndScratch) {
  Frame<uint8_t> f(10, 10, colour8);
  const Frame<int16_t> g(10, 10, colour16);
  // small is one column narrower than the 4 x 4 window, and small16 is 2 x 2.
  PlanarImage<uint8_t> dst(4, 4), tmp(4, 4), small(3, 4);
  Image<uint8_t> y(4, 4), cb(4, 4), cr(4, 4), wide(40, 4);
  Image<int16_t> y16(4, 4), cb16(4, 4), cr16(4, 4);
  PlanarImage<int16_t> tmp16(4, 4), small16(2, 2);
  PlanarImage<float> fl(4, 4);
  Image<uint8_t> t8;
  const uint8_t sentinel[3] = {250, 251, 252};
  // Sentinels in dst, y and y16 let the final loop tell whether any refused call wrote to them.
  EXPECT_EQ(setPlanar_8u(sentinel, &dst), vpp::kOk);
  EXPECT_EQ(setImage_8u(250, &y), vpp::kOk);
  EXPECT_EQ(setImage_16s(-7, &y16), vpp::kOk);
  const uint8_t* d = f.data.data();
  const int rb = f.rowBytes();
  EXPECT_EQ(argbToLumaTile_8u(nullptr, rb, 10, 10, 0, 0, &y), 0);
  EXPECT_EQ(argbToLumaTile_8u(d, 4 * 10 - 1, 10, 10, 0, 0, &y), 0);  // rows shorter than a row
  EXPECT_EQ(argbToPlanar_8u(nullptr, rb, 10, 10, 0, 0, &dst, &tmp), 0);
  EXPECT_EQ(argbToPlanar_8u(d, rb, 10, 10, 0, 0, &dst, &small), 0);  // scratch smaller than the window
  EXPECT_EQ(argbToPlanar_8u(d, rb, 10, 10, 10, 0, &dst, &tmp), 0);   // window beside the frame
  EXPECT_EQ(argbToPlanes_8u(nullptr, rb, 10, 10, 0, 0, &y, &cb, &cr, &tmp), 0);
  EXPECT_EQ(argbToPlanes_8u(d, rb, 10, 10, 0, 0, &y, &wide, &cr, &tmp), 0);  // planes of another row step
  EXPECT_EQ(argbToPlanes_16s(nullptr, g.rowBytes(), 10, 10, 0, 0, &y16, &cb16, &cr16, &tmp16), 0);
  EXPECT_EQ(argbToPlanes_16s(g.data.data(), g.rowBytes(), 10, 10, 0, 0, &y16, &cb16, &cr16, &small16), 0);
  EXPECT_EQ(argbToPlane_8u32f(nullptr, rb, 10, 10, 0, 0, &fl, &t8), 0);
  // Nothing was written by any rejected call.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      ASSERT_EQ(planarPx(dst, j, i), (Px{250, 251, 252}));
      ASSERT_EQ(y.at(j, i), 250);
      ASSERT_EQ(y16.at(j, i), -7);
    }
  // The float reader refused the null frame without allocating its empty scratch.
  EXPECT_EQ(t8.data, nullptr);
}

// ---- writers ----------------------------------------------------------------------------

// Planes whose samples are position codes, 12 x 10.
template <class T>
void fillCodes(Image<T>& img, int base) {
  // Each sample is base + code(x, y). On 12 x 10 planes the largest code is 155, so base 60 still
  // fits uint8_t at 215.
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) img.at(x, y) = T(base + code(x, y));
}
template <class T>
void fillCodes(PlanarImage<T>& p, const int base[3]) {
  // Plane k gets base[k] + code, so the three planes differ and a swapped plane would be caught.
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) vpp::row(p.plane(k), p.step, y)[x] = T(base[k] + code(x, y));
}

// Checks a frame after a writer: pixels of the w x h window at (x, y) hold
// want(source position) in samples 1..3; every other sample is unchanged.
template <class T, class Want>
void expectWritten(const Frame<T>& before, const Frame<T>& after, int x, int y, int w, int h, int srcX, int srcY,
                   Want want) {
  for (int fy = 0; fy < before.h; ++fy)
    for (int fx = 0; fx < before.w; ++fx) {
      // in marks the pixels the writer should change; callers pass the clipped width and height
      // actually written.
      const bool in = fx >= x && fx < x + w && fy >= y && fy < y + h;
      // Alpha must survive everywhere, inside the window too.
      ASSERT_EQ(after.px(fx, fy)[0], before.px(fx, fy)[0]) << "alpha at " << fx << "," << fy;
      // A pixel at window offset (fx - x, fy - y) comes from source position (srcX + fx - x, srcY
      // + fy - y).
      const Px expected = in ? want(srcX + fx - x, srcY + fy - y) : before.colour(fx, fy);
      ASSERT_EQ(after.colour(fx, fy), expected) << fx << "," << fy;
    }
  // Samples past 4 x width are the row padding, which no writer may touch.
  for (int fy = 0; fy < before.h; ++fy)
    for (int s = 4 * before.w; s < before.rowSamples; ++s)
      ASSERT_EQ(after.data[size_t(fy) * before.rowSamples + s], before.data[size_t(fy) * before.rowSamples + s]);
}

// 0xEE in every colour sample marks pixels that no writer reached.
Px blank(int, int) { return {0xEE, 0xEE, 0xEE}; }

TEST(Writers, PlanesIntoEightBitFramesClipAndKeepAlpha) {
  Image<uint8_t> yp(12, 10), cbp(12, 10), crp(12, 10);
  fillCodes(yp, 20);
  fillCodes(cbp, 0);
  fillCodes(crp, 60);
  auto raw = [&](int sx, int sy) { return Px{yp.at(sx, sy), cbp.at(sx, sy), crp.at(sx, sy)}; };
  auto rgb = [&](int sx, int sy) { return refRgb8(raw(sx, sy)); };
  struct Case {
    int x, y, w, h, srcX, srcY, wroteW, wroteH;
  };
  // wroteW and wroteH are the part of w x h inside the 8 x 6 frame. For {0, 4, 3, 9} only rows 4
  // and 5 remain, so wroteH is 2.
  const Case cases[] = {
      {3, 1, 4, 3, 1, 2, 4, 3},    // inside
      {6, 0, 10, 2, 0, 0, 2, 2},   // x = frameW - 2 with w = 10 writes two columns
      {0, 4, 3, 9, 2, 1, 3, 2},    // clipped at the bottom
      {0, 0, 8, 6, 0, 0, 8, 6},    // the whole frame
  };
  // convert 0 copies the plane samples as they are; convert 1 turns them into RGB, checked against
  // refRgb8.
  for (int convert : {0, 1})
    for (const Case& c : cases) {
      const Frame<uint8_t> before(8, 6, blank);
      Frame<uint8_t> f = before;
      PlanarImage<uint8_t> tmp(12, 10);
      ASSERT_EQ(planesToARGB_8u(&yp, &cbp, &crp, c.srcX, c.srcY, f.data.data(), f.rowBytes(), 8, 6, c.x, c.y, c.w,
                                c.h, convert, &tmp),
                1);
      if (convert)
        expectWritten(before, f, c.x, c.y, c.wroteW, c.wroteH, c.srcX, c.srcY, rgb);
      else
        expectWritten(before, f, c.x, c.y, c.wroteW, c.wroteH, c.srcX, c.srcY, raw);
    }
}

TEST(Writers, RejectWindowsOutsideTheFrameOrTheirSources) {
  Image<uint8_t> yp(12, 10), cbp(12, 10), crp(12, 10), narrow(3, 10);
  PlanarImage<uint8_t> src(12, 10), tmp(12, 10), smallTmp(4, 4);
  const Frame<uint8_t> before(8, 6, blank);
  Frame<uint8_t> f = before;
  uint8_t* d = f.data.data();
  const int rb = f.rowBytes();
  struct Case {
    int x, y, srcX, srcY;
  };
  // Each case puts the window or its source origin outside. x = 8 or y = 6 is just past the 8 x 6
  // frame, and a negative origin is before it. srcX = 9 would need column 12 of a 12-wide source.
  for (const Case c : {Case{8, 0, 0, 0}, Case{0, 6, 0, 0}, Case{-1, 0, 0, 0}, Case{0, -1, 0, 0}, Case{0, 0, 9, 0},
                       Case{0, 0, -1, 0}}) {
    for (int convert : {0, 1}) {
      EXPECT_EQ(planesToARGB_8u(&yp, &cbp, &crp, c.srcX, c.srcY, d, rb, 8, 6, c.x, c.y, 4, 4, convert, &tmp), 0);
      EXPECT_EQ(planarToARGB_8u(&src, c.srcX, c.srcY, d, rb, 8, 6, c.x, c.y, 4, 4, convert, &tmp), 0);
    }
  }
  EXPECT_EQ(planesToARGB_8u(&yp, &narrow, &crp, 0, 0, d, rb, 8, 6, 0, 0, 4, 4, 0, &tmp), 0);  // Cb too narrow
  // With conversion on and source origin 2, 2, a 4 x 4 scratch is refused.
  EXPECT_EQ(planesToARGB_8u(&yp, &cbp, &crp, 2, 2, d, rb, 8, 6, 0, 0, 4, 4, 1, &smallTmp), 0);
  EXPECT_EQ(planesToARGB_8u(&yp, &cbp, &crp, 0, 0, nullptr, rb, 8, 6, 0, 0, 4, 4, 0, &tmp), 0);
  EXPECT_EQ(planesToARGB_8u(&yp, &cbp, &crp, 0, 0, d, 4 * 8 - 1, 8, 6, 0, 0, 4, 4, 0, &tmp), 0);
  // After every refusal the frame is unchanged, alpha and padding included.
  EXPECT_EQ(f.data, before.data);
}

TEST(Writers, SixteenBitPlanesCopyOrConvertWithTruncation) {
  Image<int16_t> yp(12, 10), cbp(12, 10), crp(12, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) {
      // All three planes fit int16_t: at the largest code, 155, Y is 25250, Cb 19648 and Cr 16050.
      yp.at(x, y) = int16_t(2000 + 150 * code(x, y));
      cbp.at(x, y) = int16_t(16448 + 40 * code(x, y) - 3000);
      crp.at(x, y) = int16_t(30000 - 90 * code(x, y));
    }
  auto raw = [&](int sx, int sy) { return Px{yp.at(sx, sy), cbp.at(sx, sy), crp.at(sx, sy)}; };
  auto rgb = [&](int sx, int sy) { return refRgb16(raw(sx, sy)); };
  for (int convert : {0, 1}) {
    const Frame<int16_t> before(8, 6, [](int, int) { return Px{-1, -1, -1}; });
    Frame<int16_t> f = before;
    PlanarImage<int16_t> tmp(4, 3);  // covers w x h at its origin
    // The 4 x 3 window at 2, 3 ends exactly at the 8 x 6 frame's edge and reads source columns
    // 5..8 and rows 4..6.
    ASSERT_EQ(planesToARGB_16s(&yp, &cbp, &crp, 5, 4, f.data.data(), f.rowBytes(), 8, 6, 2, 3, 4, 3, convert, &tmp),
              1);
    if (convert)
      expectWritten(before, f, 2, 3, 4, 3, 5, 4, rgb);
    else
      expectWritten(before, f, 2, 3, 4, 3, 5, 4, raw);
  }
}

TEST(Writers, PlanarSourceThroughScratch) {
  PlanarImage<uint8_t> src(12, 10);
  const int base[3] = {20, 0, 60};
  fillCodes(src, base);
  for (int convert : {0, 1}) {
    const Frame<uint8_t> before(8, 6, blank);
    Frame<uint8_t> f = before;
    // Conversion gets tmp, which has the source's size. The plain copy gets other, which at 5 x 5
    // is smaller than the source.
    PlanarImage<uint8_t> tmp(12, 10), other(5, 5);
    ASSERT_EQ(planarToARGB_8u(&src, 3, 2, f.data.data(), f.rowBytes(), 8, 6, 5, 1, 6, 3, convert,
                              convert ? &tmp : &other),
              1);
    auto want = [&](int sx, int sy) {
      const Px p = planarPx(src, sx, sy);
      return convert ? refRgb8(p) : p;
    };
    // The 6-column window at x = 5 is clipped to 3 columns by the 8-wide frame; its rows 1..3 fit.
    expectWritten(before, f, 5, 1, 3, 3, 3, 2, want);
    if (!convert) {
      EXPECT_EQ(other.width, 12);  // reallocated to the source's size
    }
  }
}

TEST(Writers, FloatPlanesRoundBoundAndSaturate) {
  PlanarImage<float> src(4, 2);
  // From want16: values above 32768 become 32768 and negatives become 0. Halves go to the even
  // neighbour: 2.5 to 2, 3.5 to 4, 0.5 to 0.
  const float v16[8] = {32768.5f, -5.0f, 2.5f, 3.5f, 1e6f, 32767.5f, 0.5f, 1.5f};
  const float v8[8] = {-3.0f, 0.5f, 1.5f, 2.5f, 254.5f, 300.0f, 128.49f, 7.0f};
  auto load = [&](const float* v) {
    // The same eight values go to all three planes as two rows of four, value i at column i % 4
    // and row i / 4.
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 8; ++i) vpp::row(src.plane(k), src.step, i / 4)[i % 4] = v[i];
  };
  load(v16);
  Frame<uint16_t> f16(4, 2, [](int, int) { return Px{9, 9, 9}; });
  const Frame<uint16_t> before16 = f16;
  Image<uint16_t> t16(4, 2);
  ASSERT_EQ(planeToARGB_32f16u(&src, 0, 0, f16.data.data(), f16.rowBytes(), 4, 2, 0, 0, 4, 2, &t16), 1);
  const int want16[8] = {32768, 0, 2, 4, 32768, 32768, 0, 2};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(f16.colour(i % 4, i / 4), (Px{want16[i], want16[i], want16[i]})) << v16[i];
    EXPECT_EQ(f16.px(i % 4, i / 4)[0], before16.px(i % 4, i / 4)[0]);
  }
  EXPECT_EQ(planeAt(src, 0, 0, 0), 32768.0f);  // the caller's plane is bounded in place
  EXPECT_EQ(planeAt(src, 2, 0, 1), 32768.0f);
  // A negative sample is not raised in place; it only saturates to 0 in the frame.
  EXPECT_EQ(planeAt(src, 1, 1, 0), -5.0f);

  load(v8);
  Frame<uint8_t> f8(4, 2, [](int, int) { return Px{9, 9, 9}; });
  Image<uint8_t> t8(4, 2);
  ASSERT_EQ(planeToARGB_32f8u(&src, 0, 0, f8.data.data(), f8.rowBytes(), 4, 2, 0, 0, 4, 2, &t8), 1);
  // Here -3 and 0.5 give 0, 1.5 and 2.5 give 2, and 254.5 gives 254. 300 saturates to 255, and
  // 128.49 goes to 128.
  const int want8[8] = {0, 0, 2, 2, 254, 255, 128, 7};
  // Only the middle channel is checked, since all three planes hold the same values.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(f8.colour(i % 4, i / 4).b, want8[i]) << v8[i];
  EXPECT_EQ(planeToARGB_32f8u(&src, 1, 0, f8.data.data(), f8.rowBytes(), 4, 2, 0, 0, 4, 2, &t8), 0);  // beyond src
  // A one-pixel window at x = 4 lies just past the 4-wide frame.
  EXPECT_EQ(planeToARGB_32f8u(&src, 0, 0, f8.data.data(), f8.rowBytes(), 4, 2, 4, 0, 1, 1, &t8), 0);  // x = frameW
}

// ---- packed buffers ------------------------------------------------------------------------

TEST(PackedBuffers, EightBitRgbToPlanarAndBack) {
  // Each packed row has 5 padding bytes past 3 x w.
  const int w = 7, h = 5, rowBytes = 3 * w + 5;
  std::vector<uint8_t> rgb(size_t(rowBytes) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Px c = colour8(x, y);
      rgb[size_t(y) * rowBytes + 3 * x] = uint8_t(c.a);
      rgb[size_t(y) * rowBytes + 3 * x + 1] = uint8_t(c.b);
      rgb[size_t(y) * rowBytes + 3 * x + 2] = uint8_t(c.c);
    }
  // A destination larger than the buffer is completed by edge replication.
  PlanarImage<uint8_t> ycc(w + 2, h + 1), tmp(w + 2, h + 1);
  // The 9 x 6 destination fills its two extra columns from source column 6 and its extra row from
  // source row 4.
  rgbToPlanar_8u(rgb.data(), rowBytes, w, h, &ycc, &tmp);
  for (int y = 0; y < h + 1; ++y)
    for (int x = 0; x < w + 2; ++x) ASSERT_EQ(planarPx(ycc, x, y), refYCbCr8(colour8(std::min(x, w - 1), std::min(y, h - 1))));

  // Back to a packed buffer of rows of 3 x rgbWidth bytes; a buffer narrower
  // than the planes takes only its own columns (it ends exactly at its last row).
  for (int convert : {0, 1}) {
    const int rgbW = 5, rgbH = 4;
    // out has no padding: 3 x rgbW bytes per row, exactly rgbH rows, and a fill of 0xEE.
    std::vector<uint8_t> out(3 * size_t(rgbW) * rgbH, 0xEE);
    PlanarImage<uint8_t> t2(w + 2, h + 1);
    // The planes are 9 x 6, but only 5 x 4 pixels are written, each from the plane pixel at the
    // same position.
    planarYCbCrToRGB_8u(&ycc, out.data(), rgbW, rgbH, convert, &t2);
    for (int y = 0; y < rgbH; ++y)
      for (int x = 0; x < rgbW; ++x) {
        const uint8_t* p = &out[3 * (size_t(y) * rgbW + x)];
        const Px got{p[0], p[1], p[2]};
        ASSERT_EQ(got, convert ? refRgb8(planarPx(ycc, x, y)) : planarPx(ycc, x, y));
      }
  }
}

TEST(PackedBuffers, SixteenBitRgbToYuvPlanesAndBack) {
  const int w = 4, h = 3, rowSamples = 3 * w + 2;
  // Packed rows hold 3 x w samples plus 2 padding. The sample at column x of row y is 1000 * x +
  // 50 * y, at most 11100.
  std::vector<short> rgb(size_t(rowSamples) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 3 * w; ++x) rgb[size_t(y) * rowSamples + x] = short(1000 * x + 50 * y);
  rgb[0] = -5;  // read as 0
  PlanarImage<int16_t> yuv(w + 1, h);
  rgbToPlanarYuv_16s(rgb.data(), rowSamples, w, h, &yuv);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w + 1; ++x) {
      const int sx = std::min(x, w - 1);
      Image<uint16_t, 3> one(1, 1);
      // The expected pixel is built from the packed samples, negatives clamped to 0, and converted
      // alone by rgb2Yuv_16u_C3P3. Column w of yuv repeats column w - 1.
      for (int c = 0; c < 3; ++c) one.rowPtr(0)[c] = uint16_t(std::max<short>(0, rgb[size_t(y) * rowSamples + 3 * sx + c]));
      PlanarImage<int16_t> want;
      EXPECT_EQ(rgb2Yuv_16u_C3P3(&one, &want, Rect{0, 0, 1, 1}), 1);
      ASSERT_EQ(planarPx(yuv, x, y), planarPx(want, 0, 0)) << x << "," << y;
    }
  for (int convert : {0, 1}) {
    std::vector<short> out(3 * size_t(w) * h, 0x7777);
    // The writer fills w x h tightly packed pixels from planes one column wider.
    yuvPlanarToRgb_16s(&yuv, out.data(), w, h, convert);
    Image<int16_t, 3> want;
    // The reference converts or copies all w + 1 columns; only the first 3 x w samples of each row
    // are compared.
    if (convert)
      EXPECT_EQ(yuv2Rgb_16s_P3C3(&yuv, &want, Rect{0, 0, w + 1, h}), 1);
    else
      EXPECT_EQ(copyPlanarToC3_16s(&yuv, &want), vpp::kOk);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < 3 * w; ++x) ASSERT_EQ(out[size_t(y) * 3 * w + x], want.rowPtr(y)[x]);
  }
}

}  // namespace
