// The ARGB deinterlace driver: colour through YCbCr and back, the chroma of
// the rebuilt lines, alpha never touched (nor any byte before a pixel's
// colour), the rows a rectangle writes, and the raw YCbCr view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "di5_test_support.h"
#include "engines/di5/di5_argb.h"
#include "engines/di5/di5_frames.h"
#include "engines/di5/di5_kernel.h"
#include "vpp/colour.h"

namespace {

constexpr int kFrames = kDi5Frames;
constexpr uint8_t kAlpha = 0x5a, kColour = 0xa7;

// Five ARGB frames of one layout and a sentinel destination; colour byte c
// (1..3) of frame k at (x, y) is colour(k, x, y, c).
struct ArgbScene {
  int W, H, pitch;
  std::vector<uint8_t> frame[kFrames], dst;
  const void* frames[kFrames];
  int pitches[kFrames];
  ArgbScene(int w, int h, const std::function<uint8_t(int, int, int, int)>& colour)
      : W(w), H(h), pitch(4 * w + 12) {
    for (int k = 0; k < kFrames; ++k) {
      frame[k].assign(size_t(pitch) * H, 0);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          uint8_t* p = &frame[k][size_t(y) * pitch + 4 * x];
          p[0] = 0x11;
          for (int c = 1; c <= 3; ++c) p[c] = colour(k, x, y, c);
        }
      frames[k] = frame[k].data();
      pitches[k] = pitch;
    }
    dst.resize(size_t(pitch) * H);
    for (size_t i = 0; i < dst.size(); ++i) dst[i] = i % 4 == 0 ? kAlpha : kColour;
  }
  ArgbScene(int w, int h, bool white = false)
      : ArgbScene(w, h, [white](int k, int x, int y, int c) {
          if (white) return uint8_t(255);
          return uint8_t(c == 1 ? (x * 3 + y * 5 + k * 2) % 256
                                : c == 2 ? (x * 7 + (y & 1) * 40 + k) % 256 : (x + y * 2 + 3 * k) % 256);
        }) {}
  // Colour byte c of frame k at column x (held to the frame) of window row r
  // of a field window at y0 with row offset o.
  uint8_t fieldAt(int k, int x, int y0, int o, int r, int c) const {
    return frame[k][size_t(di5test::fieldWindowRow(H, y0, o, r)) * pitch + 4 * std::clamp(x, 0, W - 1) + c];
  }
  int run(int x, int y, int w, int h, int parity, int yuvOut = 0, float threshold = 5.0f) {
    return di5Frames_8uARGB_Y(frames, pitches, kFrames, dst.data(), pitch, W, H, x, y, w, h, parity, 1, threshold,
                              0.025f, 3, 0.65f, yuvOut);
  }
  const uint8_t* px(int x, int y) const { return &dst[size_t(y) * pitch + 4 * x]; }
  bool colourWritten(int x, int y) const {
    const uint8_t* p = px(x, y);
    return p[1] != kColour || p[2] != kColour || p[3] != kColour;
  }
};

TEST(Di5Argb, WhiteComesBack254AndAlphaIsNeverWritten) {
  ArgbScene s(90, 84, true);
  ASSERT_EQ(s.run(10, 20, 40, 24, 1), 1);
  for (int y = 0; y < s.H; ++y)
    for (int x = 0; x < s.W; ++x) {
      ASSERT_EQ(s.px(x, y)[0], kAlpha);
      const bool inside = x >= 10 && x < 50 && y >= 20 && y < 44;
      for (int k = 1; k <= 3; ++k) ASSERT_EQ(s.px(x, y)[k], inside ? 254 : kColour) << x << ", " << y;
    }
}

TEST(Di5Argb, WritesTheRowsOfTheWeaveRuleAndNothingForXAtTheWidth) {
  struct Case {
    int y, h, parity, r0, r1;
  };
  const Case cases[] = {{90, 12, 1, 90, 98}, {90, 12, 0, 91, 99}, {0, 16, 0, 1, 17}};
  for (const Case& c : cases) {
    ArgbScene s(60, 100);
    ASSERT_EQ(s.run(20, c.y, 30, c.h, c.parity), 1);
    for (int y = 0; y < s.H; ++y)
      for (int x = 0; x < s.W; ++x) {
        const bool inside = x >= 20 && x < 50 && y >= c.r0 && y < c.r1;
        ASSERT_EQ(s.colourWritten(x, y), inside) << x << ", " << y << " parity " << c.parity;
        ASSERT_EQ(s.px(x, y)[0], kAlpha);
      }
  }
  ArgbScene s(60, 100);
  const std::vector<uint8_t> before = s.dst;
  EXPECT_EQ(s.run(60, 0, 30, 16, 1), 1);
  EXPECT_EQ(s.run(0, 100, 30, 16, 1), 1);
  EXPECT_TRUE(s.dst == before);
}

// In the raw view the rebuilt lines' chroma is the mean of the kept lines'
// above and below (ties to even), and both line sets carry the weight map
// as luma.
TEST(Di5Argb, RawViewShowsTheChromaMeanAndTheWeightMap) {
  ArgbScene s(80, 90);
  ASSERT_EQ(s.run(8, 10, 48, 32, 1, 1), 1);
  for (int y = 11; y < 10 + 32 - 2; y += 2)
    for (int x = 8; x < 56; ++x)
      for (int k = 2; k <= 3; ++k) {
        const int sum = s.px(x, y - 1)[k] + s.px(x, y + 1)[k], q = sum / 2;
        ASSERT_EQ(s.px(x, y)[k], (sum & 1) && (q & 1) ? q + 1 : q) << x << ", " << y;
      }
  // Kept line k and rebuilt line k carry the same row of the weight map.
  for (int y = 10; y < 10 + 32; y += 2)
    for (int x = 8; x < 56; ++x) ASSERT_EQ(s.px(x, y)[1], s.px(x, y + 1)[1]) << x << ", " << y;
}

int halfEven(int a, int b) {
  const int sum = a + b, q = sum / 2;
  return (sum & 1) && (q & 1) ? q + 1 : q;
}

// The rectangle as the driver is defined: the kernel on the luma (12-bit
// fixed point, truncated, plus 16) of the nine fields of the selection
// table; the kept lines with their own chroma, the rebuilt lines with the
// mean of the kept chroma above and below; both back to RGB on the rows of
// the weave rule. Every parity and field order, at the top, inside and past
// the right and bottom edges, so that a luma field from the wrong frame or
// row offset, a kept field read on the wrong rows or a chroma mean of the
// wrong lines fails.
TEST(Di5Argb, TheRectangleIsTheKernelOnTheSelectedLumaFieldsWithTheKeptFieldsChroma) {
  const int W = 100, H = 92, m = kDi5Margin;
  const float threshold = 5.0f, fusion = 0.2f, balance = 0.5f;
  const int candidates = 4;
  struct Rect {
    int x, y, w, h;
  };
  const Rect rects[] = {{0, 0, 32, 16}, {20, 30, 40, 24}, {64, 70, 40, 24}};
  for (int parity : {1, 0})
    for (int upperFirst : {1, 0})
      for (const Rect& rc : rects) {
        // Every field its own instant, R, G and B each a differently placed
        // picture.
        ArgbScene s(W, H, [upperFirst](int k, int x, int y, int c) {
          return uint8_t(di5test::fieldInstant(k, x, y, upperFirst, 9 * (c - 1)));
        });
        const std::vector<uint8_t> untouched = s.dst;
        ASSERT_EQ(di5Frames_8uARGB_Y(s.frames, s.pitches, kFrames, s.dst.data(), s.pitch, W, H, rc.x, rc.y, rc.w,
                                     rc.h, parity, upperFirst, threshold, fusion, candidates, balance, 0),
                  1);
        const int w = std::min(rc.w, W - rc.x), h = std::min(rc.h, H - rc.y);
        const int x0 = rc.x - m, y0 = rc.y - 2 * m, c = parity != 0 ? 0 : 1;
        const int combo = di5test::fieldTableColumn(parity, upperFirst);
        const Size size{w + 2 * m, (h / 2 + 2 * m + 1) / 2 * 2};
        Image<uint8_t> t[11];
        for (int i = 0; i < 9; ++i) {
          const int k = di5test::kFieldTable[i][combo][0], o = di5test::kFieldTable[i][combo][1];
          t[i].allocate(size.width, size.height);
          for (int r = 0; r < size.height; ++r)
            for (int j = 0; j < size.width; ++j) {
              const int sum = 1053 * s.fieldAt(k, x0 + j, y0, o, r, 1) + 2064 * s.fieldAt(k, x0 + j, y0, o, r, 2) +
                              401 * s.fieldAt(k, x0 + j, y0, o, r, 3);
              t[i].at(j, r) = uint8_t(std::min((sum >> 12) + 16, 255));
            }
        }
        t[9].allocate(size.width, size.height);
        t[10].allocate(size.width, size.height);
        for (int r = 0; r < size.height; ++r)
          for (int j = 0; j < size.width; ++j) t[10].at(j, r) = 0;
        (void)di5Kernel_8u(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], threshold, fusion,
                           candidates, balance, 0);
        // Cb and Cr of the kept field at window column j, row r.
        auto keptChroma = [&](int j, int r, int plane) {
          uint8_t yy, cb, cr;
          vpp::rgbToYCbCrPixel_8u(s.fieldAt(2, x0 + j, y0, c, r, 1), s.fieldAt(2, x0 + j, y0, c, r, 2),
                                  s.fieldAt(2, x0 + j, y0, c, r, 3), yy, cb, cr);
          return plane == 1 ? cb : cr;
        };
        std::vector<uint8_t> want = untouched;
        for (int k = 0; k < di5test::wovenPairs(H, rc.y, c, h); ++k)
          for (int j = 0; j < w; ++j) {
            const int J = m + j, R = m + k;
            uint8_t* kept = &want[size_t(rc.y + c + 2 * k) * s.pitch + 4 * (rc.x + j)];
            uint8_t* rebuilt = kept + s.pitch;
            vpp::yCbCrToRgbPixel_8u(t[9].at(J, R), keptChroma(J, R, 1), keptChroma(J, R, 2), kept[1], kept[2], kept[3]);
            vpp::yCbCrToRgbPixel_8u(t[10].at(J, R), halfEven(keptChroma(J, R, 1), keptChroma(J, R + 1, 1)),
                                    halfEven(keptChroma(J, R, 2), keptChroma(J, R + 1, 2)), rebuilt[1], rebuilt[2],
                                    rebuilt[3]);
          }
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < W; ++x)
            for (int b = 0; b < 4; ++b)
              ASSERT_EQ(int(s.dst[size_t(y) * s.pitch + 4 * x + b]), int(want[size_t(y) * s.pitch + 4 * x + b]))
                  << "parity " << parity << " upperFirst " << upperFirst << " rectangle " << rc.x << "," << rc.y
                  << " at " << x << ", " << y << " byte " << b;
      }
}

// Callers may hand frame pointers one byte before the first colour byte:
// the driver reads and writes only bytes 1..3 of every pixel, so byte 0 of
// the first pixel, outside the buffer, is never touched (the sanitizer build
// checks it), and the result equals the one of the alpha-first layout.
TEST(Di5Argb, TouchesOnlyTheColourBytesOfEveryPixel) {
  const int W = 64, H = 80;
  ArgbScene reference(W, H);
  ASSERT_EQ(reference.run(0, 0, W, H, 0), 1);

  const int pitch = 4 * W;  // rows without padding: the last byte of a row is the next row's alpha
  std::vector<std::unique_ptr<uint8_t[]>> colour;
  const void* frames[kFrames];
  int pitches[kFrames];
  for (int k = 0; k < kFrames; ++k) {
    // Bytes R, G, B, pad per pixel; the driver sees them as bytes 1..3.
    colour.emplace_back(new uint8_t[size_t(pitch) * H]);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        std::memcpy(&colour[k][size_t(y) * pitch + 4 * x], &reference.frame[k][size_t(y) * reference.pitch + 4 * x + 1],
                    3);
    frames[k] = colour[k].get() - 1;
    pitches[k] = pitch;
  }
  std::unique_ptr<uint8_t[]> out(new uint8_t[size_t(pitch) * H]);
  std::memset(out.get(), kColour, size_t(pitch) * H);
  ASSERT_EQ(di5Frames_8uARGB_Y(frames, pitches, kFrames, out.get() - 1, pitch, W, H, 0, 0, W, H, 0, 1, 5.0f, 0.025f,
                               3, 0.65f, 0),
            1);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      for (int k = 0; k < 3; ++k)
        ASSERT_EQ(out[size_t(y) * pitch + 4 * x + k], reference.px(x, y)[k + 1]) << x << ", " << y;
}

TEST(Di5Argb, RefusesWhatWouldReadOrWriteOutsideTheCallersBuffers) {
  ArgbScene s(60, 70);
  const std::vector<uint8_t> before = s.dst;
  auto call = [&](const void* const* f, const int* p, int count, void* d, int dp, int x, int y, int w, int h) {
    return di5Frames_8uARGB_Y(f, p, count, d, dp, s.W, s.H, x, y, w, h, 1, 1, 5.0f, 0.025f, 3, 0.65f, 0);
  };
  const void* noFrame[kFrames] = {s.frames[0], s.frames[1], s.frames[2], nullptr, s.frames[4]};
  int shortPitch[kFrames] = {s.pitch, 4 * s.W - 1, s.pitch, s.pitch, s.pitch};
  EXPECT_EQ(call(s.frames, s.pitches, 4, s.dst.data(), s.pitch, 0, 0, 20, 20), 0);
  EXPECT_EQ(call(nullptr, s.pitches, kFrames, s.dst.data(), s.pitch, 0, 0, 20, 20), 0);
  EXPECT_EQ(call(s.frames, nullptr, kFrames, s.dst.data(), s.pitch, 0, 0, 20, 20), 0);
  EXPECT_EQ(call(noFrame, s.pitches, kFrames, s.dst.data(), s.pitch, 0, 0, 20, 20), 0);
  EXPECT_EQ(call(s.frames, shortPitch, kFrames, s.dst.data(), s.pitch, 0, 0, 20, 20), 0);
  EXPECT_EQ(call(s.frames, s.pitches, kFrames, nullptr, s.pitch, 0, 0, 20, 20), 0);
  EXPECT_EQ(call(s.frames, s.pitches, kFrames, s.dst.data(), 4 * s.W - 1, 0, 0, 20, 20), 0);
  EXPECT_EQ(call(s.frames, s.pitches, kFrames, s.dst.data(), s.pitch, -2, 0, 20, 20), 0);
  EXPECT_EQ(call(s.frames, s.pitches, kFrames, s.dst.data(), s.pitch, 0, -2, 20, 20), 0);
  EXPECT_EQ(call(s.frames, s.pitches, kFrames, s.dst.data(), s.pitch, s.W + 1, 0, 20, 20), 0);
  EXPECT_EQ(call(s.frames, s.pitches, kFrames, s.dst.data(), s.pitch, 0, 0, 0, 20), 0);
  EXPECT_TRUE(s.dst == before);
}

}  // namespace
