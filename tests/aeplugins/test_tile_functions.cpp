// The plug-ins' tile functions: the walk, the copies of host frames (alpha
// first) into packed tiles and back, and the message copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tile_functions.h"

namespace {

TEST(TileWalk, CoversAFrameInOverlappingTiles) {
  blockIterator it;
  // Tiles of 256 x 128 with 6 of overlap on each side step 256 - 12 = 244 across and 128 - 12 =
  // 116 down. The 720 width needs 3 columns, the last 720 - 488 = 232 wide, and the 486 height
  // needs 5 rows, the last 486 - 464 = 22 high. The first tile starts one overlap before the
  // frame.
  ASSERT_EQ(blockIterator_init(&it, 256, 128, 6, 6, 0, 0, 720, 486), 1);
  EXPECT_EQ(it.stepX, 244);
  EXPECT_EQ(it.stepY, 116);
  EXPECT_EQ(it.cols, 3);
  EXPECT_EQ(it.rows, 5);
  EXPECT_EQ(it.lastW, 232);
  EXPECT_EQ(it.lastH, 22);
  EXPECT_EQ(it.blockTotal, 16);
  EXPECT_EQ(it.x, -6);
  EXPECT_EQ(it.y, -6);
  EXPECT_EQ(it.curW, 244);
  EXPECT_EQ(it.curH, 116);
  // tiles counts the tile set up by init plus one for each successful next. calls also counts the
  // final next, which returns 0.
  int calls = 0, tiles = 1;
  while (blockIterator_next(&it) == 1) ++tiles, ++calls;
  ++calls;
  EXPECT_EQ(tiles, 15);
  EXPECT_EQ(calls, 15);
  EXPECT_EQ(it.blockNo, 15);
  // The last tile starts at -6 + 2 * 244 = 482 across and -6 + 4 * 116 = 458 down.
  EXPECT_EQ(it.x, 482);
  EXPECT_EQ(it.y, 458);

  // A 100 x 50 frame fits in one tile whose current size is the whole frame, so there is no next
  // tile.
  ASSERT_EQ(blockIterator_init(&it, 256, 128, 6, 6, 0, 0, 100, 50), 1);
  EXPECT_EQ(it.cols, 1);
  EXPECT_EQ(it.curW, 100);
  EXPECT_EQ(it.curH, 50);
  EXPECT_EQ(blockIterator_next(&it), 0);
}

TEST(TileWalk, AStepBelowOneWalksNothing) {
  blockIterator it;
  // A block of 12 with overlaps of 6 steps 12 - 12 = 0, a block of 11 steps -1, and a block of 0
  // steps -12. Init refuses each one, and next then yields nothing.
  for (const int block : {12, 11, 0}) {
    EXPECT_EQ(blockIterator_init(&it, block, 64, 6, 6, 0, 0, 100, 100), 0) << block;
    EXPECT_EQ(blockIterator_next(&it), 0);
  }
}

// A host frame of w x h pixels, alpha first, with distinct samples.
template <class T>
struct HostFrame {
  int w, h, pitch;  // pitch in samples
  std::vector<T> s;
  // Each row holds four samples per pixel plus the pad, so rows carry slack that the copies must
  // skip.
  HostFrame(int w_, int h_, int pad) : w(w_), h(h_), pitch(4 * w_ + pad), s(static_cast<size_t>(pitch) * h_) {
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<T>(i * 7 + 3);
  }
  // Channel 0 is alpha; the colour is in channels 1 to 3.
  T at(int x, int y, int c) const { return s[static_cast<size_t>(y) * pitch + 4 * x + c]; }
};

TEST(TileCopy, TilesRepeatTheNearestFramePixelOnEverySide) {
  struct Case {
    int fw, fh, bw, bh, x, y;
  };
  // Left and top margins, right and bottom margins, and tiles larger than a
  // tiny frame on both sides of both axes.
  for (const Case c : {Case{40, 30, 20, 16, -6, -6}, Case{40, 30, 20, 16, 26, 20}, Case{40, 30, 20, 16, 10, 5},
                       Case{3, 2, 12, 10, -4, -4}, Case{1, 1, 5, 5, -2, -2}}) {
    // The tile rows are padded past 3 * bw and the tile is filled with 0xCD, so any pixel left
    // unwritten shows up.
    HostFrame<uint8_t> f(c.fw, c.fh, 5);
    const int tilePitch = 3 * c.bw + 2;
    std::vector<uint8_t> tile(static_cast<size_t>(tilePitch) * c.bh, 0xCD);
    ASSERT_EQ(copyToBlock_8uC48uC3(tile.data(), tilePitch, c.bw, c.bh, f.s.data(), f.pitch, c.fw, c.fh, c.x, c.y), 1);
    for (int r = 0; r < c.bh; ++r)
      for (int i = 0; i < c.bw; ++i)
        for (int k = 0; k < 3; ++k) {
          // The expected pixel clamps the frame coordinate into range, so the margins repeat the
          // edge pixel; k + 1 skips the alpha.
          const int fx = std::clamp(c.x + i, 0, c.fw - 1), fy = std::clamp(c.y + r, 0, c.fh - 1);
          ASSERT_EQ(tile[static_cast<size_t>(r) * tilePitch + 3 * i + k], f.at(fx, fy, k + 1))
              << c.fw << "x" << c.fh << " at " << c.x << "," << c.y << " tile " << i << "," << r;
        }
  }
}

TEST(TileCopy, SixteenBitTilesCountPitchesInSamples) {
  HostFrame<uint16_t> f(9, 7, 3);
  // Both planted values have the top bit set, which the signed copy must saturate.
  f.s[static_cast<size_t>(2) * f.pitch + 4 * 3 + 2] = 0x8000;  // green of (3, 2)
  f.s[static_cast<size_t>(2) * f.pitch + 4 * 4 + 1] = 0xFFFF;  // red of (4, 2)
  const int bw = 6, bh = 5, pitch = 3 * bw + 1;
  std::vector<uint16_t> tu(static_cast<size_t>(pitch) * bh);
  std::vector<int16_t> ts(tu.size());
  ASSERT_EQ(copyToBlock_16uC4_16uC3(tu.data(), pitch, bw, bh, f.s.data(), f.pitch, 9, 7, 1, 0), 1);
  ASSERT_EQ(copyToBlock_16uC4_16sC3(ts.data(), pitch, bw, bh, f.s.data(), f.pitch, 9, 7, 1, 0), 1);
  for (int r = 0; r < bh; ++r)
    for (int i = 0; i < bw; ++i)
      for (int k = 0; k < 3; ++k) {
        const uint16_t v = f.at(1 + i, r, k + 1);
        const size_t t = static_cast<size_t>(r) * pitch + 3 * i + k;
        EXPECT_EQ(tu[t], v);
        // The signed tile keeps values below 0x8000 and turns any value with the top bit set into
        // 32767.
        EXPECT_EQ(ts[t], v & 0x8000 ? 32767 : static_cast<int16_t>(v));
      }
  // Tile pixel 2 of row 2 is frame pixel (3, 2), and tile channel 1 is its green, the planted
  // 0x8000.
  EXPECT_EQ(ts[static_cast<size_t>(2) * pitch + 3 * 2 + 1], 32767);

  // Back: negative samples become 0, alpha stays.
  ts[0] = -5;
  ts[1] = 1234;
  HostFrame<uint16_t> g(9, 7, 3);
  const std::vector<uint16_t> before = g.s;
  // Writes one pixel at frame (2, 3) from tile pixel (0, 0): the -5 becomes 0 in red, and 1234
  // goes to green.
  ASSERT_EQ(copyFromBlock_16uC4_16sC3(g.s.data(), g.pitch, 2, 3, 1, 1, ts.data(), pitch, 0, 0), 1);
  EXPECT_EQ(g.at(2, 3, 1), 0);
  EXPECT_EQ(g.at(2, 3, 2), 1234);
  EXPECT_EQ(g.at(2, 3, 0), before[static_cast<size_t>(3) * g.pitch + 4 * 2]);
  // Writes a 2 x 1 run at frame (0, 0) from tile offset (1, 1), so frame pixel 1 takes tile pixel
  // 2 of row 1; frame channel 3 is tile channel 2.
  ASSERT_EQ(copyFromBlock_16uC4_16uC3(g.s.data(), g.pitch, 0, 0, 2, 1, tu.data(), pitch, 1, 1), 1);
  EXPECT_EQ(g.at(1, 0, 3), tu[static_cast<size_t>(pitch) + 3 * 2 + 2]);
}

TEST(TileCopy, InteriorsWrittenBackRebuildTheColourAndKeepTheAlpha) {
  HostFrame<uint8_t> src(37, 23, 4);
  HostFrame<uint8_t> dst(37, 23, 4);
  for (size_t i = 0; i < dst.s.size(); ++i) dst.s[i] = 0x5A;
  const int bw = 16, bh = 12, ov = 3, pitch = 3 * bw;
  std::vector<uint8_t> tile(static_cast<size_t>(pitch) * bh);
  blockIterator it;
  // Tiles of 16 x 12 with 3 of overlap step 10 across and 6 down. Each tile is filled from its
  // margin origin, and only its curW x curH interior, at offset 3 in the tile, is written back at
  // it.x + 3, it.y + 3.
  ASSERT_EQ(blockIterator_init(&it, bw, bh, ov, ov, 0, 0, 37, 23), 1);
  do {
    copyToBlock_8uC48uC3(tile.data(), pitch, bw, bh, src.s.data(), src.pitch, 37, 23, it.x, it.y);
    copyFromBlock_8uC48uC3(dst.s.data(), dst.pitch, it.x + ov, it.y + ov, it.curW, it.curH, tile.data(), pitch, ov, ov);
  } while (blockIterator_next(&it));
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) {
      // The alpha keeps its 0x5A fill, and every colour matching the source shows the interiors
      // cover the frame without gaps.
      EXPECT_EQ(dst.at(x, y, 0), 0x5A);
      for (int k = 1; k < 4; ++k) ASSERT_EQ(dst.at(x, y, k), src.at(x, y, k)) << x << "," << y;
    }
}

TEST(TileCopy, RefusesNullAndEmpty) {
  std::vector<uint8_t> t(64), f(64);
  // A null tile, a zero tile width, a zero frame width and a zero copy width each return 0.
  EXPECT_EQ(copyToBlock_8uC48uC3(nullptr, 12, 2, 2, f.data(), 16, 4, 4, 0, 0), 0);
  EXPECT_EQ(copyToBlock_8uC48uC3(t.data(), 12, 0, 2, f.data(), 16, 4, 4, 0, 0), 0);
  EXPECT_EQ(copyToBlock_8uC48uC3(t.data(), 12, 2, 2, f.data(), 16, 0, 4, 0, 0), 0);
  EXPECT_EQ(copyFromBlock_8uC48uC3(f.data(), 16, 0, 0, 0, 2, t.data(), 12, 0, 0), 0);
}

TEST(CopyMsg, StopsAfter254Characters) {
  struct Case {
    size_t length, copied;
  };
  // At most 254 characters are copied, then a terminator, so lengths of 255 and 300 are cut to
  // 254.
  for (const Case c : {Case{300, 254}, Case{255, 254}, Case{254, 254}, Case{10, 10}, Case{0, 0}}) {
    const std::string src(c.length, 'm');
    std::vector<char> dst(300, '#');
    copyMsg(dst.data(), src.c_str());
    EXPECT_EQ(std::string(dst.data()), std::string(c.copied, 'm')) << c.length;
    // The byte after the terminator keeps its '#', so at most copied + 1 bytes are written.
    EXPECT_EQ(dst[c.copied + 1], '#') << c.length;  // nothing written past the terminator
  }
  char dst[4] = "abc";
  // A null source leaves an empty string in the destination.
  copyMsg(dst, nullptr);
  EXPECT_STREQ(dst, "");
  copyMsg(nullptr, "x");  // no destination: nothing happens
}

}  // namespace
