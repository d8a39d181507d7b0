// Tile copies: every tile pixel against edge-clamped frame reads, exact
// written windows, a seamless tiled round trip, and the channel swap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "image/core/block_iterator.h"
#include "image/frames/tile_copy.h"

namespace {

constexpr uint8_t kSentinel = 0xA5;

// A frame of 4-byte pixels with padded rows; every byte differs from its
// neighbours, byte 3 included.
struct Frame {
  int w, h, step;
  std::vector<uint8_t> bytes;
  Frame(int w_, int h_) : w(w_), h(h_), step(4 * w_ + 8), bytes(static_cast<size_t>(step) * h_, kSentinel) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c) at(x, y)[c] = static_cast<uint8_t>(31 * x + 17 * y + 64 * c + 5);
  }
  uint8_t* at(int x, int y) { return bytes.data() + static_cast<size_t>(y) * step + 4 * x; }
};

struct Tile {
  int w, h, step;
  std::vector<uint8_t> bytes;
  Tile(int w_, int h_) : w(w_), h(h_), step(3 * w_ + 5), bytes(static_cast<size_t>(step) * h_, kSentinel) {}
  uint8_t* at(int x, int y) { return bytes.data() + static_cast<size_t>(y) * step + 3 * x; }
};

struct Window {
  int frameW, frameH, blockW, blockH, x, y;
};

// Each tile pixel shows the frame pixel at the window position clamped into
// the frame; the tile's row padding stays untouched.
TEST(TileCopy, TilePixelsRepeatTheNearestFramePixel) {
  const Window cases[] = {
      {20, 15, 8, 6, 5, 4},     // inside
      {20, 15, 8, 6, -3, 0},    // over the left edge
      {20, 15, 8, 6, 0, -2},    // over the top edge
      {20, 15, 8, 6, -6, -6},   // over the top-left corner
      {20, 15, 8, 6, 16, 12},   // over the bottom-right corner
      {20, 15, 8, 6, 12, 9},    // exactly at the bottom-right corner
      {6, 5, 10, 9, -2, -1},    // larger than the frame: over both sides
      {6, 5, 4, 3, 9, 7},       // wholly right of and below the frame
      {6, 5, 4, 3, -9, -7},     // wholly left of and above it
      {1, 1, 5, 4, -2, -2},     // a one-pixel frame
  };
  for (const Window& c : cases) {
    SCOPED_TRACE(::testing::Message() << "frame " << c.frameW << "x" << c.frameH << " block " << c.blockW << "x"
                                      << c.blockH << " at " << c.x << "," << c.y);
    Frame f(c.frameW, c.frameH);
    Tile t(c.blockW, c.blockH);
    ASSERT_EQ(copyToBlock_8uAC48uC3(t.bytes.data(), t.step, c.blockW, c.blockH, f.bytes.data(), f.step, f.w, f.h,
                                    c.x, c.y),
              1);
    for (int r = 0; r < c.blockH; ++r) {
      for (int i = 0; i < c.blockW; ++i) {
        const uint8_t* src = f.at(std::clamp(c.x + i, 0, f.w - 1), std::clamp(c.y + r, 0, f.h - 1));
        const uint8_t* dst = t.at(i, r);
        ASSERT_EQ(dst[0], src[0]) << i << "," << r;
        ASSERT_EQ(dst[1], src[1]) << i << "," << r;
        ASSERT_EQ(dst[2], src[2]) << i << "," << r;
      }
      for (int b = 3 * c.blockW; b < t.step; ++b) ASSERT_EQ(t.bytes[static_cast<size_t>(r) * t.step + b], kSentinel);
    }
  }
}

TEST(TileCopy, LeftOverhangRepeatsTheFirstFrameColumn) {
  Frame f(12, 6);
  Tile t(8, 6);
  EXPECT_EQ(copyToBlock_8uAC48uC3(t.bytes.data(), t.step, 8, 6, f.bytes.data(), f.step, f.w, f.h, -3, 0), 1);
  for (int r = 0; r < 6; ++r) {
    EXPECT_TRUE(std::equal(t.at(3, r), t.at(3, r) + 3, f.at(0, r)));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::equal(t.at(i, r), t.at(i, r) + 3, t.at(3, r)));
  }
}

// The block written back is exactly the window asked for, and byte 3 of
// every frame pixel keeps its value.
TEST(TileCopy, CopyFromBlockWritesTheWindowsColourOnly) {
  Frame f(10, 8);
  const std::vector<uint8_t> before = f.bytes;
  Tile t(7, 6);
  for (size_t k = 0; k < t.bytes.size(); ++k) t.bytes[k] = static_cast<uint8_t>(200 + k % 50);
  ASSERT_EQ(copyFromBlock_8uAC48uC3(f.bytes.data(), f.step, 3, 2, 4, 5, t.bytes.data(), t.step, 2, 1), 1);
  for (int y = 0; y < f.h; ++y)
    for (int b = 0; b < f.step; ++b) {
      const size_t k = static_cast<size_t>(y) * f.step + b;
      const int x = b / 4, c = b % 4;
      const bool inWindow = b < 4 * f.w && x >= 3 && x < 7 && y >= 2 && y < 7 && c < 3;
      const uint8_t want = inWindow ? t.at(x - 3 + 2, y - 2 + 1)[c] : before[k];
      ASSERT_EQ(f.bytes[k], want) << "x " << x << " y " << y << " byte " << c;
    }
}

// Cutting tiles with margins along the walk and writing back only the
// interiors rebuilds the frame: the interiors meet seamlessly.
TEST(TileCopy, TiledRoundTripRebuildsTheFrame) {
  struct Case {
    int blockW, blockH, ov;
  };
  for (const Case& c : {Case{16, 12, 3}, Case{9, 9, 4}, Case{40, 30, 0}, Case{37, 26, 5}}) {
    Frame src(37, 26);
    Frame dst(37, 26);
    for (int y = 0; y < dst.h; ++y)
      for (int x = 0; x < dst.w; ++x) std::fill(dst.at(x, y), dst.at(x, y) + 3, uint8_t{0});
    Tile t(c.blockW, c.blockH);
    blockIterator it;
    ASSERT_EQ(blockIterator_init(&it, c.blockW, c.blockH, c.ov, c.ov, 0, 0, src.w, src.h), 1);
    do {
      EXPECT_EQ(copyToBlock_8uAC48uC3(t.bytes.data(), t.step, c.blockW, c.blockH, src.bytes.data(), src.step, src.w,
                                      src.h, it.x, it.y),
                1);
      EXPECT_EQ(copyFromBlock_8uAC48uC3(dst.bytes.data(), dst.step, it.x + it.overlapX, it.y + it.overlapY, it.curW,
                                        it.curH, t.bytes.data(), t.step, it.overlapX, it.overlapY),
                1);
    } while (blockIterator_next(&it));
    EXPECT_EQ(dst.bytes, src.bytes) << "block " << c.blockW << "x" << c.blockH << " overlap " << c.ov;
  }
}

TEST(TileCopy, RejectedArgumentsWriteNothing) {
  Frame f(4, 4);
  Tile t(3, 3);
  const std::vector<uint8_t> frameBefore = f.bytes, tileBefore = t.bytes;
  EXPECT_EQ(copyToBlock_8uAC48uC3(nullptr, t.step, 3, 3, f.bytes.data(), f.step, 4, 4, 0, 0), 0);
  EXPECT_EQ(copyToBlock_8uAC48uC3(t.bytes.data(), t.step, 3, 3, nullptr, f.step, 4, 4, 0, 0), 0);
  EXPECT_EQ(copyToBlock_8uAC48uC3(t.bytes.data(), t.step, 0, 3, f.bytes.data(), f.step, 4, 4, 0, 0), 0);
  EXPECT_EQ(copyToBlock_8uAC48uC3(t.bytes.data(), t.step, 3, 3, f.bytes.data(), f.step, 0, 4, 0, 0), 0);
  EXPECT_EQ(copyToBlock_8uAC48uC3(t.bytes.data(), t.step, 3, 3, f.bytes.data(), f.step, 4, -1, 0, 0), 0);
  EXPECT_EQ(copyFromBlock_8uAC48uC3(nullptr, f.step, 0, 0, 2, 2, t.bytes.data(), t.step, 0, 0), 0);
  EXPECT_EQ(copyFromBlock_8uAC48uC3(f.bytes.data(), f.step, 0, 0, 2, 2, nullptr, t.step, 0, 0), 0);
  EXPECT_EQ(copyFromBlock_8uAC48uC3(f.bytes.data(), f.step, 0, 0, 0, 2, t.bytes.data(), t.step, 0, 0), 0);
  EXPECT_EQ(f.bytes, frameBefore);
  EXPECT_EQ(t.bytes, tileBefore);
}

// The same copies serve frames with alpha first, wider samples and a
// conversion on the way: here 16-bit samples, colour in samples 1 to 3,
// signed tiles that clamp on the way in and out.
TEST(TileCopy, TemplatesServeOtherLayouts) {
  const int w = 3, h = 2;
  std::vector<uint16_t> frame(4 * w * h);
  for (size_t k = 0; k < frame.size(); ++k) frame[k] = static_cast<uint16_t>(k % 4 == 0 ? 0xFFFF : 0x7FF0 + 8 * k);
  frame[5] = 0x8000;
  std::vector<int16_t> tile(3 * 4 * 3, 0);
  auto toSigned = [](uint16_t v) { return static_cast<int16_t>(v & 0x8000 ? 32767 : v); };
  ASSERT_EQ((tile_copy::toBlock<uint16_t, int16_t, 1>(tile.data(), 3 * 4 * 2, 4, 3, frame.data(), 4 * w * 2, w, h, 0,
                                                        0, toSigned)),
            1);
  EXPECT_EQ(tile[0], toSigned(frame[1]));
  EXPECT_EQ(tile[3], 32767);  // frame sample 5 (pixel 1, first colour sample) had its top bit set
  EXPECT_EQ(tile[9], tile[6]);  // column 3 repeats the last frame column
  EXPECT_EQ(tile[3 * 4 * 2 + 2], tile[3 * 4 + 2]);  // row 2 repeats the last frame row

  tile[0] = -5;
  auto toUnsigned = [](int16_t v) { return static_cast<uint16_t>(v < 0 ? 0 : v); };
  ASSERT_EQ((tile_copy::fromBlock<uint16_t, int16_t, 1>(frame.data(), 4 * w * 2, 0, 0, 1, 1, tile.data(), 3 * 4 * 2, 0,
                                                          0, toUnsigned)),
            1);
  EXPECT_EQ(frame[0], 0xFFFF);  // alpha untouched
  EXPECT_EQ(frame[1], 0);
}

TEST(SwapRB, ExchangesBytesZeroAndTwo) {
  Frame f(5, 3);
  const std::vector<uint8_t> before = f.bytes;
  ASSERT_EQ(swapRB_8uAC4(f.bytes.data(), f.step, f.w, f.h), 1);
  for (int y = 0; y < f.h; ++y)
    for (int b = 0; b < f.step; ++b) {
      const size_t k = static_cast<size_t>(y) * f.step + b;
      const int c = b % 4;
      const bool pixel = b < 4 * f.w;
      const size_t from = pixel && c == 0 ? k + 2 : (pixel && c == 2 ? k - 2 : k);
      ASSERT_EQ(f.bytes[k], before[from]) << "row " << y << " byte " << b;
    }
  ASSERT_EQ(swapRB_8uAC4(f.bytes.data(), f.step, f.w, f.h), 1);
  EXPECT_EQ(f.bytes, before);
  EXPECT_EQ(swapRB_8uAC4(nullptr, f.step, f.w, f.h), 0);
  EXPECT_EQ(swapRB_8uAC4(f.bytes.data(), f.step, 0, f.h), 0);
}

}  // namespace
