// The ARGB deinterlace driver: colour through YCbCr and back, the chroma of
// the rebuilt lines, alpha never touched (nor any byte before a pixel's
// colour), the rows a rectangle writes, and the raw YCbCr view.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engines/di5/di5_argb.h"
#include "engines/di5/di5_frames.h"

namespace {

constexpr int kFrames = kDi5Frames;
constexpr uint8_t kAlpha = 0x5a, kColour = 0xa7;

// Five ARGB frames of one layout and a sentinel destination.
struct ArgbScene {
  int W, H, pitch;
  std::vector<uint8_t> frame[kFrames], dst;
  const void* frames[kFrames];
  int pitches[kFrames];
  ArgbScene(int w, int h, bool white = false) : W(w), H(h), pitch(4 * w + 12) {
    for (int k = 0; k < kFrames; ++k) {
      frame[k].assign(size_t(pitch) * H, 0);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          uint8_t* p = &frame[k][size_t(y) * pitch + 4 * x];
          p[0] = 0x11;
          p[1] = white ? 255 : uint8_t((x * 3 + y * 5 + k * 2) % 256);
          p[2] = white ? 255 : uint8_t((x * 7 + (y & 1) * 40 + k) % 256);
          p[3] = white ? 255 : uint8_t((x + y * 2 + 3 * k) % 256);
        }
      frames[k] = frame[k].data();
      pitches[k] = pitch;
    }
    dst.resize(size_t(pitch) * H);
    for (size_t i = 0; i < dst.size(); ++i) dst[i] = i % 4 == 0 ? kAlpha : kColour;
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
