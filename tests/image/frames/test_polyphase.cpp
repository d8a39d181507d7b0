// Polyphase split and merge, the clipped 2x window writers and the packed 2x
// buffers. Phase samples encode their phase and position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "image/colour/colour_space.h"
#include "image/core/image_ops.h"
#include "image/frames/polyphase.h"
#include "support/colour_reference.h"
#include "vpp/core.h"

namespace {

// Column offset of phase k within each 2x2 cell. With py below, k = 0, 1, 2, 3 sit at (0,0),
// (1,0), (0,1), (1,1).
constexpr int px(int k) { return k & 1; }
constexpr int py(int k) { return k >> 1; }

// Sample (i, j) of phase k, for phases up to 8 x 8.
int phaseCode(int k, int i, int j) { return 60 * k + i + 8 * j; }

// Holds four w x h phase images. Each sample is its own phaseCode, so a value found in a
// destination shows which phase and source position it came from. For the 8x8 phases used here the
// largest code is 180 + 7 + 56 = 243, which still fits in uint8_t and stays below the 250
// sentinel.
template <class T>
struct Phases {
  Image<T> p[4];
  Phases(int w, int h) {
    for (int k = 0; k < 4; ++k) {
      p[k].allocate(w, h);
      for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) p[k].at(i, j) = T(phaseCode(k, i, j));
    }
  }
};

template <class T>
void fill(Image<T>& img, T v) {
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) img.at(x, y) = v;
}

// The writers' clipping rule, per phase parity: how many columns (or rows)
// of a window at x of w a destination of W takes.
int clipped(int x, int w, int W, int parity) {
  // Even columns 2x, 2x+2, ... may run up to W-1. Example: x=0, w=5, W=10 gives 10 <= 10, so all 5
  // columns are taken: 0, 2, 4, 6, 8.
  if (parity == 0) return 2 * x + 2 * w <= W ? w : W / 2 - x;
  // Odd columns stop one short of the even rule, so the destination's last column is never
  // reached. Example: x=0, w=5, W=10 fails 10 < 10 and gives (9)/2 - 0 = 4 columns: 1, 3, 5, 7.
  // Column 9 stays.
  return 2 * x + 2 * w < W ? w : (W - 1) / 2 - x;
}

// The phase sample a window writer puts at destination (X, Y), or -1.
int expectedAt(int X, int Y, int srcX, int srcY, int x, int y, int w, int h, int W, int H) {
  const int ppx = X & 1, ppy = Y & 1;
  // This inverts the writer's mapping X = 2(x+i) + ppx. The result is only meaningful once the
  // next line has rejected positions left of or above the window.
  const int i = (X - 2 * x - ppx) / 2, j = (Y - 2 * y - ppy) / 2;
  if (X < 2 * x || Y < 2 * y) return -1;
  // Each parity is clipped on its own. In one destination, the even and odd phases can therefore
  // contribute different numbers of columns or rows.
  if (i >= clipped(x, w, W, ppx) || j >= clipped(y, h, H, ppy)) return -1;
  return phaseCode(ppx + 2 * ppy, srcX + i, srcY + j);
}

// A 10x8 image splits into four 5x4 phases. Phase k sample (i, j) is the pixel at (2i + px(k), 2j
// + py(k)). Merging the phases back must restore every pixel.
TEST(SplitMerge, SplitThenMergeReproducesTheImage) {
  Image<uint8_t> big(10, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) big.at(x, y) = uint8_t(16 * y + x);
  Image<uint8_t> p[4];
  for (auto& q : p) q.allocate(5, 4);
  ASSERT_EQ(splitPhases_8u(&big, &p[0], &p[1], &p[2], &p[3]), 1);
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 5; ++i) ASSERT_EQ(p[k].at(i, j), big.at(2 * i + px(k), 2 * j + py(k)));
  Image<uint8_t> back(10, 8);
  ASSERT_EQ(mergePhases_8u(&p[0], &p[1], &p[2], &p[3], &back), 1);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(back.at(x, y), big.at(x, y));
}

// Any size mismatch returns 0 and leaves every phase and the destination at its fill value.
// Nothing is written partially.
TEST(SplitMerge, SizeMismatchesWriteNothing) {
  Image<uint8_t> wide(11, 8), p[4];
  for (auto& q : p) {
    q.allocate(5, 4);
    fill<uint8_t>(q, 9);
  }
  fill<uint8_t>(wide, 1);
  EXPECT_EQ(splitPhases_8u(&wide, &p[0], &p[1], &p[2], &p[3]), 0);  // 2 w0 + 1 wide
  Image<uint8_t> odd(4, 4);
  fill<uint8_t>(odd, 9);
  EXPECT_EQ(splitPhases_8u(&wide, &p[0], &odd, &p[2], &p[3]), 0);   // phases of two sizes
  for (auto& q : p)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 5; ++i) ASSERT_EQ(q.at(i, j), 9);
  Image<uint8_t> small(9, 8);
  fill<uint8_t>(small, 3);
  // A 9-wide destination cannot hold the 10 columns of four 5-wide phases.
  EXPECT_EQ(mergePhases_8u(&p[0], &p[1], &p[2], &p[3], &small), 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 9; ++x) ASSERT_EQ(small.at(x, y), 3);
}

// A 13x9 destination larger than 2w x 2h takes only the 10x8 block at its origin. Column 10 onward
// and row 8 keep their -1.
TEST(SplitMerge, MergeIntoALargerImageLeavesTheRest) {
  const Phases<int16_t> ph(5, 4);
  Image<int16_t> big(13, 9);
  fill<int16_t>(big, -1);
  ASSERT_EQ(mergePhases_16s(&ph.p[0], &ph.p[1], &ph.p[2], &ph.p[3], &big), 1);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 13; ++x) {
      const int want = (x < 10 && y < 8) ? phaseCode((x & 1) + 2 * (y & 1), x / 2, y / 2) : -1;
      ASSERT_EQ(big.at(x, y), want) << x << "," << y;
    }
}

// ---- window writers --------------------------------------------------------------------

struct WindowCase {
  // W and H are the destination's size. srcX and srcY are the first phase sample read. x, y, w and
  // h are the window's position and size in phase samples, so the window starts at destination
  // column 2x.
  int W, H, srcX, srcY, x, y, w, h;
};
const WindowCase kWriterCases[] = {
    {10, 10, 0, 0, 0, 0, 5, 5},  // ends at both edges: column 9 and row 9 stay
    {11, 11, 0, 0, 0, 0, 6, 6},  // odd sizes: columns 0..9
    {14, 12, 1, 2, 1, 1, 4, 3},  // short of the edges: the whole 2w x 2h block
    {12, 9, 2, 1, 3, 2, 5, 5},   // clipped on both sides, odd height
    {12, 12, 0, 0, 5, 5, 4, 4},  // one pair of columns and rows left
    {9, 9, 0, 0, 4, 4, 3, 3},    // at the odd edge: even phases get nothing more
};

// Routes to the 8-bit or 16-bit merge writer, so one checker can run both sample types.
template <class T>
int mergeAt(const Phases<T>& ph, int srcX, int srcY, Image<T>* dst, int x, int y, int w, int h) {
  if constexpr (std::is_same_v<T, uint8_t>)
    return mergePhasesAt_8u(&ph.p[0], &ph.p[1], &ph.p[2], &ph.p[3], srcX, srcY, dst, x, y, w, h);
  else
    return mergePhasesAt_16s(&ph.p[0], &ph.p[1], &ph.p[2], &ph.p[3], srcX, srcY, dst, x, y, w, h);
}

template <class T>
void checkMergeAt() {
  // With 8x8 phases, every case's srcX + w and srcY + h stay inside the phases. Every written
  // value is then a phase code below the 250 fill.
  const Phases<T> ph(8, 8);
  for (const WindowCase& c : kWriterCases) {
    Image<T> dst(c.W, c.H);
    fill<T>(dst, T(250));
    ASSERT_EQ(mergeAt(ph, c.srcX, c.srcY, &dst, c.x, c.y, c.w, c.h), 1);
    for (int Y = 0; Y < c.H; ++Y)
      for (int X = 0; X < c.W; ++X) {
        const int e = expectedAt(X, Y, c.srcX, c.srcY, c.x, c.y, c.w, c.h, c.W, c.H);
        ASSERT_EQ(dst.at(X, Y), e < 0 ? 250 : e) << c.W << "x" << c.H << " at " << X << "," << Y;
      }
    // The last column and row are never written.
    for (int Y = 0; Y < c.H; ++Y) ASSERT_EQ(dst.at(c.W - 1, Y), 250);
  }
}

TEST(WindowWriters, MergeAtClipsEachPhaseOnItsOwn) {
  checkMergeAt<uint8_t>();
  checkMergeAt<int16_t>();
}

// Traced through clipped: a 10-wide destination with w=5 fills columns 0..8. An 11-wide
// destination with w=6 fills 0..9. In both, only the last column keeps 250.
TEST(WindowWriters, StatedColumns) {
  const Phases<uint8_t> ph(8, 8);
  Image<uint8_t> d10(10, 2), d11(11, 2);
  fill<uint8_t>(d10, 250);
  fill<uint8_t>(d11, 250);
  ASSERT_EQ(mergeAt(ph, 0, 0, &d10, 0, 0, 5, 1), 1);
  ASSERT_EQ(mergeAt(ph, 0, 0, &d11, 0, 0, 6, 1), 1);
  for (int X = 0; X < 9; ++X) EXPECT_NE(d10.at(X, 0), 250) << X;
  EXPECT_EQ(d10.at(9, 0), 250);
  for (int X = 0; X < 10; ++X) EXPECT_NE(d11.at(X, 0), 250) << X;
  EXPECT_EQ(d11.at(10, 0), 250);
}

// A window must start inside the destination (2x < W, 2y < H) and read only inside the 4x4 phases.
// Here srcX=3 with w=2 would need columns 3..4. Every rejection returns 0 and writes nothing.
TEST(WindowWriters, RejectedWindowsWriteNothing) {
  const Phases<uint8_t> ph(4, 4);
  Image<uint8_t> dst(10, 10);
  fill<uint8_t>(dst, 250);
  struct Case {
    int srcX, srcY, x, y, w, h;
  };
  for (const Case c : {Case{0, 0, 5, 0, 2, 2},    // 2x = W
                       Case{0, 0, 0, 5, 2, 2},    // 2y = H
                       Case{0, 0, -1, 0, 2, 2},   //
                       Case{0, 0, 0, -1, 2, 2},   //
                       Case{3, 0, 0, 0, 2, 2},    // beyond the phases
                       Case{-1, 0, 0, 0, 2, 2}})  //
    EXPECT_EQ(mergeAt(ph, c.srcX, c.srcY, &dst, c.x, c.y, c.w, c.h), 0);
  for (int Y = 0; Y < 10; ++Y)
    for (int X = 0; X < 10; ++X) ASSERT_EQ(dst.at(X, Y), 250);
}

// ---- colour phases into frames and packed buffers ---------------------------------------

using vptest::Px;
using vptest::refRgb8;

// Planar phases: plane q of phase k holds phaseCode(k, i, j) + 16 q.
struct ColourPhases {
  PlanarImage<uint8_t> p[4];
  ColourPhases(int w, int h) {
    for (int k = 0; k < 4; ++k) {
      p[k].allocate(w, h);
      for (int q = 0; q < 3; ++q)
        for (int j = 0; j < h; ++j)
          for (int i = 0; i < w; ++i) vpp::row(p[k].plane(q), p[k].step, j)[i] = uint8_t(phaseCode(k, i, j) + 16 * q);
    }
  }
  // Gathers the three plane samples of phase k at (i, j), in plane order.
  Px at(int k, int i, int j) const {
    return {vpp::row(p[k].p0, p[k].step, j)[i], vpp::row(p[k].p1, p[k].step, j)[i],
            vpp::row(p[k].p2, p[k].step, j)[i]};
  }
};

// Frames use 4 bytes per pixel: byte 0 must keep its value, and bytes 1..3 take the colour. 8
// padding bytes end each row. The i*7+3 fill lets untouched bytes be told apart. Convert 1
// compares against refRgb8 and needs the 8x8 scratch. Convert 0 succeeds with an empty scratch.
TEST(ColourWriters, PhasesIntoArgbKeepAlphaAndClip) {
  const ColourPhases ph(8, 8);
  for (int convert : {0, 1})
    for (const WindowCase& c : kWriterCases) {
      const int rowBytes = 4 * c.W + 8;
      std::vector<uint8_t> frame(size_t(rowBytes) * c.H);
      for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 7 + 3);
      const std::vector<uint8_t> before = frame;
      PlanarImage<uint8_t> tmp(8, 8), other;
      ASSERT_EQ(phasesToARGB_8u(&ph.p[0], &ph.p[1], &ph.p[2], &ph.p[3], c.srcX, c.srcY, frame.data(), rowBytes, c.W,
                                c.H, c.x, c.y, c.w, c.h, convert, convert ? &tmp : &other),
                1);
      for (int Y = 0; Y < c.H; ++Y)
        for (int X = 0; X < c.W; ++X) {
          const size_t o = size_t(Y) * rowBytes + 4 * size_t(X);
          ASSERT_EQ(frame[o], before[o]) << "alpha";
          const int e = expectedAt(X, Y, c.srcX, c.srcY, c.x, c.y, c.w, c.h, c.W, c.H);
          // Outside the clipped window the colour bytes must equal their original values.
          Px want{before[o + 1], before[o + 2], before[o + 3]};
          if (e >= 0) {
            const int k = (X & 1) + 2 * (Y & 1);
            const Px raw = ph.at(k, c.srcX + (X - 2 * c.x - (X & 1)) / 2, c.srcY + (Y - 2 * c.y - (Y & 1)) / 2);
            want = convert ? refRgb8(raw) : raw;
          }
          ASSERT_EQ((Px{frame[o + 1], frame[o + 2], frame[o + 3]}), want) << X << "," << Y;
        }
      for (int Y = 0; Y < c.H; ++Y)
        for (int s = 4 * c.W; s < rowBytes; ++s) ASSERT_EQ(frame[size_t(Y) * rowBytes + s], before[size_t(Y) * rowBytes + s]);
    }
}

// Each call breaks one precondition: null frame, rowBytes 31 below 4 * 8, 2x equal to W, srcX=1
// with w=4 past the 4-wide phases, or a 2x2 scratch for a 4x4 converting window. None may touch
// the frame.
TEST(ColourWriters, UnusableFramesAndWindowsAreRejected) {
  const ColourPhases ph(4, 4);
  std::vector<uint8_t> frame(4 * 8 * 8, 1);
  const std::vector<uint8_t> before = frame;
  PlanarImage<uint8_t> tmp(4, 4), small(2, 2);
  auto call = [&](uint8_t* f, int rowBytes, int srcX, int x, int convert, PlanarImage<uint8_t>* t) {
    return phasesToARGB_8u(&ph.p[0], &ph.p[1], &ph.p[2], &ph.p[3], srcX, 0, f, rowBytes, 8, 8, x, 0, 4, 4, convert,
                           t);
  };
  EXPECT_EQ(call(nullptr, 32, 0, 0, 1, &tmp), 0);
  EXPECT_EQ(call(frame.data(), 31, 0, 0, 1, &tmp), 0);
  EXPECT_EQ(call(frame.data(), 32, 0, 4, 1, &tmp), 0);   // 2x = W
  // Convert is 0 here, so this rejection comes from the phase bounds and not from the scratch.
  EXPECT_EQ(call(frame.data(), 32, 1, 0, 0, &tmp), 0);   // beyond the phases
  EXPECT_EQ(call(frame.data(), 32, 0, 0, 1, &small), 0);  // scratch smaller than the window
  EXPECT_EQ(frame, before);
}

// 4x3 phases cover an 8x6 RGB area. Unlike the window writers, every column up to rgbW is written,
// with no last-column rule. A 7-wide buffer drops column 7, and heights 5 and 4 drop the rows
// beyond them.
TEST(PackedWriters, EightBitPhasesIntoRgbRows) {
  const ColourPhases ph(4, 3);
  for (int convert : {0, 1})
    // INT_MAX: a caller's "no clip", every row the phases reach is written.
    for (const auto& [rgbW, rgbH] :
         {std::pair{8, 6}, std::pair{7, 5}, std::pair{8, 4}, std::pair{8, std::numeric_limits<int>::max()}}) {
      const int rowBytes = 3 * rgbW;
      const int rows = std::min(rgbH, 6);  // the rows the phases reach
      std::vector<uint8_t> buf(size_t(rowBytes) * rows, 0xEE);  // ends at its last row
      PlanarImage<uint8_t> tmp(4, 3);
      phasesToRGB_8u(&ph.p[0], &ph.p[1], &ph.p[2], &ph.p[3], buf.data(), rowBytes, rgbW, rgbH, convert, &tmp);
      for (int Y = 0; Y < rows; ++Y)
        for (int X = 0; X < rgbW; ++X) {
          const uint8_t* p = &buf[size_t(Y) * rowBytes + 3 * X];
          Px want{0xEE, 0xEE, 0xEE};
          // Positions the phases cover. Anything else in the buffer must still read 0xEE.
          if (X < 8 && Y < 6) {
            const Px raw = ph.at((X & 1) + 2 * (Y & 1), X / 2, Y / 2);
            want = convert ? refRgb8(raw) : raw;
          }
          ASSERT_EQ((Px{p[0], p[1], p[2]}), want) << rgbW << "x" << rgbH << " at " << X << "," << Y;
        }
    }
}

// 3x2 planar phases cover a 6x4 area. Plane 0 encodes k, i and j; planes 1 and 2 hold -200 and
// 300. Rows carry 3 padding samples past 3 * rgbW, which must stay -9.
TEST(PackedWriters, SixteenBitPhasesIntoRgbRows) {
  PlanarImage<int16_t> p[4];
  for (int k = 0; k < 4; ++k) {
    p[k].allocate(3, 2);
    for (int q = 0; q < 3; ++q)
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
          vpp::row(p[k].plane(q), p[k].step, j)[i] = int16_t(q == 0 ? 3000 * k + 100 * i + 1000 * j : 500 * q - 700);
  }
  for (int convert : {0, 1})
    for (const int rgbH : {3, std::numeric_limits<int>::max()}) {
      const int rgbW = 6, rowSamples = 3 * rgbW + 3;
      const int rows = std::min(rgbH, 4);  // the rows the phases reach
      std::vector<short> buf(size_t(rowSamples) * rows, -9);
      phasesToRGB4_16s(&p[0], &p[1], &p[2], &p[3], buf.data(), rowSamples, rgbW, rgbH, convert);
      for (int k = 0; k < 4; ++k) {
        // Expected values come from converting or copying each phase by itself. They are then
        // compared at the phase's interleaved positions (2i + px, 2j + py).
        Image<int16_t, 3> want;
        if (convert)
          EXPECT_EQ(yuv2Rgb_16s_P3C3(&p[k], &want, Rect{0, 0, 3, 2}), 1);
        else
          EXPECT_EQ(copyPlanarToC3_16s(&p[k], &want), vpp::kOk);
        for (int j = 0; j < 2; ++j)
          for (int i = 0; i < 3; ++i) {
            const int X = 2 * i + px(k), Y = 2 * j + py(k);
            // With rgbH 3, row 3, which holds phases 2 and 3 at j=1, is not written.
            if (Y >= rgbH) continue;  // rows stop at the buffer's height
            for (int c = 0; c < 3; ++c)
              ASSERT_EQ(buf[size_t(Y) * rowSamples + 3 * X + c], want.rowPtr(j)[3 * i + c])
                  << rgbH << " at " << X << "," << Y;
          }
      }
      for (int Y = 0; Y < rows; ++Y)
        for (int s = 3 * rgbW; s < rowSamples; ++s) ASSERT_EQ(buf[size_t(Y) * rowSamples + s], -9);
    }
}

}  // namespace
