// The ARGB tile driver: refusals with the destination untouched, what one
// call writes, the read margin, 8-bit and 16-bit samples, the effect's tile
// grid against one tile over the frame, and concurrent tiles.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "filters/wavelet/mrwl_1s.h"
#include "filters/wavelet/wldn4scale_argb.h"
#include "image/core/parallel.h"
#include "support/test_images.h"
#include "wavelet_effect.h"

namespace {

using namespace wavelettest;

// An ARGB frame with padded rows: colour from a photograph (scaled for
// 16-bit samples), alpha coded by position.
template <class T>
struct Frame {
  int width, height, pitch;  // pitch in bytes
  std::vector<T> data;
  Frame(int w, int h, int x0 = 100, int y0 = 120) : width(w), height(h), pitch(int(sizeof(T)) * (4 * w + 6)) {
    data.assign(size_t(pitch / sizeof(T)) * h, T(0));
    const vptest::Picture pic = vptest::loadPng(vptest::dataPath("riaphotographs.png"), 3);
    const int scale = sizeof(T) == 1 ? 1 : 128;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        T* p = pixel(x, y);
        p[0] = T((x * 7 + y * 3) & 0xFF);
        for (int c = 0; c < 3; ++c) p[1 + c] = T(pic.rowPtr((y0 + y) % pic.height)[3 * ((x0 + x) % pic.width) + c] * scale);
      }
  }
  Frame(int w, int h, T fill) : width(w), height(h), pitch(int(sizeof(T)) * (4 * w + 6)) {
    data.assign(size_t(pitch / sizeof(T)) * h, fill);
  }
  T* pixel(int x, int y) { return data.data() + size_t(y) * (pitch / sizeof(T)) + 4 * x; }
  const T* pixel(int x, int y) const { return data.data() + size_t(y) * (pitch / sizeof(T)) + 4 * x; }
};

template <class T>
constexpr int depthOf() {
  return sizeof(T) == 1 ? 0 : 1;
}

struct Call {
  DriverArgs args{Sliders{}, 1.0f};
  int K = 4, L = 3;
  template <class T>
  int operator()(const Frame<T>& src, Frame<T>& dst, int x, int y, int w, int h) const {
    return wldn4scale_ARGBJointly(depthOf<T>(), src.data.data(), src.pitch, src.width, src.height, x, y, w, h,
                                  dst.data.data(), dst.pitch, args.thr, args.gain, args.gHi, args.gLo, K, L);
  }
};

Call callFor(int depth) {
  Call c;
  Sliders s;
  s.noiseThreshold = 8.0f;
  c.args = DriverArgs(s, depth == 1 ? 128.0f : 1.0f);
  return c;
}

TEST(ArgbDriver, RefusalsLeaveTheDestinationUntouched) {
  const Frame<uint8_t> src(64, 48);
  Frame<uint8_t> dst(64, 48, uint8_t(0x5A));
  const std::vector<uint8_t> before = dst.data;
  const Call c = callFor(0);
  const auto run = [&](int depth, const void* s, int sp, int fw, int fh, int x, int y, int w, int h, void* d, int dp,
                       const float* thr) {
    return wldn4scale_ARGBJointly(depth, s, sp, fw, fh, x, y, w, h, d, dp, thr, c.args.gain, c.args.gHi, c.args.gLo,
                                  4, 3);
  };
  const void* s = src.data.data();
  void* d = dst.data.data();
  const int sp = src.pitch, dp = dst.pitch;
  const std::pair<const char*, int> results[] = {
      {"depth 2", run(2, s, sp, 64, 48, 0, 0, 32, 24, d, dp, c.args.thr)},
      {"x past the frame", run(0, s, sp, 64, 48, 65, 0, 32, 24, d, dp, c.args.thr)},
      {"y past the frame", run(0, s, sp, 64, 48, 0, 49, 32, 24, d, dp, c.args.thr)},
      {"NULL src", run(0, nullptr, sp, 64, 48, 0, 0, 32, 24, d, dp, c.args.thr)},
      {"short src pitch", run(0, s, 4 * 64 - 1, 64, 48, 0, 0, 32, 24, d, dp, c.args.thr)},
      {"NULL dst", run(0, s, sp, 64, 48, 0, 0, 32, 24, nullptr, dp, c.args.thr)},
      {"short dst pitch", run(0, s, sp, 64, 48, 0, 0, 32, 24, d, 4 * 64 - 4, c.args.thr)},
      {"NULL thresholds", run(0, s, sp, 64, 48, 0, 0, 32, 24, d, dp, nullptr)},
      {"negative tile width", run(0, s, sp, 64, 48, 0, 0, -1, 24, d, dp, c.args.thr)},
      {"negative tile height", run(0, s, sp, 64, 48, 0, 0, 32, -5, d, dp, c.args.thr)},
      {"frame 0 x 0", run(0, s, sp, 0, 0, 0, 0, 32, 24, d, dp, c.args.thr)},
      {"window left of the frame", run(0, s, sp, 64, 48, -60, 0, 32, 24, d, dp, c.args.thr)},
      {"window above the frame", run(0, s, sp, 64, 48, 0, -45, 32, 24, d, dp, c.args.thr)},
      {"tile too large to address", run(0, s, sp, 64, 48, 0, 0, 2147483640, 24, d, dp, c.args.thr)},
      {"odd 16-bit pitch", run(1, s, sp + 1, 64, 48, 0, 0, 32, 24, d, dp, c.args.thr)},
  };
  for (const auto& r : results) EXPECT_EQ(r.second, 0) << r.first;
  // Handled without writing: a tile starting at the frame's right or bottom
  // edge, or just left of or above the frame.
  EXPECT_EQ(run(0, s, sp, 64, 48, 64, 0, 32, 24, d, dp, c.args.thr), 1);
  EXPECT_EQ(run(0, s, sp, 64, 48, 0, 48, 32, 24, d, dp, c.args.thr), 1);
  EXPECT_EQ(run(0, s, sp, 64, 48, -5, 0, 32, 24, d, dp, c.args.thr), 1);
  EXPECT_EQ(run(0, s, sp, 64, 48, 0, -1, 32, 24, d, dp, c.args.thr), 1);
  EXPECT_TRUE(dst.data == before);
}

// A scale count outside 2..4 is refused before the per-scale arrays are read:
// each array holds exactly what its count asks for (3 L, 3 L, L floats), so a
// read past one shows under the address sanitizer. Counts in 2..4 run.
TEST(ArgbDriver, ScaleCountsOutside2To4AreRefusedWithoutReadingTheArrays) {
  const Frame<uint8_t> src(64, 48);
  const Call c = callFor(0);
  for (const int L : {1, 0, -1, 5, 100, INT_MIN, 2, 3, 4}) {
    const size_t n = L > 0 && L <= 100 ? size_t(L) : 0;
    std::unique_ptr<float[]> thr(new float[3 * n]), gain(new float[3 * n]), gHi(new float[n]);
    for (size_t i = 0; i < 3 * n; ++i) {
      thr[i] = c.args.thr[i % 12];
      gain[i] = c.args.gain[i % 12];
    }
    for (size_t i = 0; i < n; ++i) gHi[i] = c.args.gHi[i % 4];
    Frame<uint8_t> dst(64, 48, uint8_t(0x5A));
    const std::vector<uint8_t> before = dst.data;
    const int rc = wldn4scale_ARGBJointly(0, src.data.data(), src.pitch, 64, 48, 8, 8, 40, 30, dst.data.data(),
                                          dst.pitch, thr.get(), gain.get(), gHi.get(), c.args.gLo, 4, L);
    if (L >= 2 && L <= 4) {
      EXPECT_EQ(rc, 1) << L;
      EXPECT_FALSE(dst.data == before) << L;
    } else {
      EXPECT_EQ(rc, 0) << L;
      EXPECT_TRUE(dst.data == before) << L;
    }
  }
}

// Exactly the colour samples of the tile's part inside the frame change;
// alpha and everything else keep their sentinels.
template <class T>
void checkWrittenRegion() {
  const Frame<T> src(90, 70);
  const Call c = callFor(depthOf<T>());
  struct Tile {
    int x, y, w, h;
  };
  for (const Tile t : {Tile{20, 10, 30, 26}, Tile{60, 40, 50, 50}, Tile{0, 0, 0, 12}}) {
    Frame<T> dst(90, 70, T(0x3C));
    ASSERT_EQ(c(src, dst, t.x, t.y, t.w, t.h), 1);
    for (int y = 0; y < 70; ++y)
      for (int x = 0; x < 90; ++x) {
        const bool inside = x >= t.x && x < t.x + t.w && y >= t.y && y < t.y + t.h;
        const T* p = dst.pixel(x, y);
        ASSERT_EQ(p[0], T(0x3C));
        if (!inside) {
          for (int k = 1; k < 4; ++k) ASSERT_EQ(p[k], T(0x3C)) << x << "," << y;
        }
      }
    // Inside, the result is near the source (a denoiser, not a generator).
    for (int y = t.y; y < std::min(70, t.y + t.h); ++y)
      for (int x = t.x; x < std::min(90, t.x + t.w); ++x)
        for (int k = 1; k < 4; ++k) ASSERT_NEAR(double(dst.pixel(x, y)[k]), double(src.pixel(x, y)[k]), 60.0 * (sizeof(T) == 1 ? 1 : 128));
    // The padding bytes after every row stay as they were.
    for (int y = 0; y < 70; ++y)
      for (int i = 4 * 90; i < dst.pitch / int(sizeof(T)); ++i) ASSERT_EQ(dst.data[size_t(y) * (dst.pitch / sizeof(T)) + i], T(0x3C));
  }
}

TEST(ArgbDriver, WritesTheColourOfTheTileInsideTheFrame8u) { checkWrittenRegion<uint8_t>(); }
TEST(ArgbDriver, WritesTheColourOfTheTileInsideTheFrame16u) { checkWrittenRegion<uint16_t>(); }

// The tile put through the denoiser by hand: the window of 20 pixels a side
// read from the frame with its edge pixels repeated, the denoiser on it, and
// the inner tile rounded (ties to even) and bounded (0..255, or 0..32768) into
// the colour samples of the pixels inside the frame.
template <class T>
Frame<T> composed(const Call& c, const Frame<T>& src, Frame<T> dst, int x, int y, int w, int h) {
  PlanarImage<float> p(w + 40, h + 40);
  for (int j = 0; j < h + 40; ++j)
    for (int i = 0; i < w + 40; ++i) {
      const T* s = src.pixel(std::clamp(x - 20 + i, 0, src.width - 1), std::clamp(y - 20 + j, 0, src.height - 1));
      for (int k = 0; k < 3; ++k) p.rowPtr(k, j)[i] = float(s[1 + k]);
    }
  EXPECT_EQ(mrwldn4scale_32fRGB_P3IR(p, c.args.thr, c.args.gain, c.args.gHi, c.args.gLo, c.K, c.L), 1);
  const double hi = sizeof(T) == 1 ? 255.0 : 32768.0;
  for (int j = 0; j < h && y + j < dst.height; ++j)
    for (int i = 0; i < w && x + i < dst.width; ++i)
      for (int k = 0; k < 3; ++k)
        dst.pixel(x + i, y + j)[1 + k] = T(std::clamp(std::nearbyint(double(p.rowPtr(k, j + 20)[i + 20])), 0.0, hi));
  return dst;
}

// A tile inside the frame, the first one and one past the bottom right corner
// give what the denoiser gives called by hand, with the effect's settings and
// with 8 orientations over 4 scales, per-channel thresholds and gains.
template <class T>
void checkAgainstDenoiser() {
  const Frame<T> src(90, 70);
  Call sharpened;
  Sliders s;
  s.noiseThreshold = 6.0f, s.sharpness = 1.6f, s.maxSuppression = 0.6f, s.hardness = 0.3f;
  s.scaleSharp[0] = 0.2f, s.scaleSharp[2] = 0.4f;
  s.channelThreshold[1] = 1.5f, s.channelThreshold[2] = 0.5f;
  sharpened.args = DriverArgs(s, sizeof(T) == 1 ? 1.0f : 128.0f);
  for (int i = 9; i < 12; ++i) sharpened.args.thr[i] = sharpened.args.thr[i - 3] * 2.0f;
  for (int i = 0; i < 12; ++i) sharpened.args.gain[i] *= 1.0f + 0.1f * float(i % 3);
  sharpened.args.gHi[3] = 1.2f;
  sharpened.K = 8, sharpened.L = 4;
  struct Tile {
    int x, y, w, h;
  };
  for (const Call& c : {callFor(depthOf<T>()), sharpened})
    for (const Tile t : {Tile{20, 10, 30, 26}, Tile{0, 0, 24, 20}, Tile{60, 40, 50, 50}}) {
      SCOPED_TRACE(testing::Message() << c.K << " orientations, " << c.L << " scales, tile at " << t.x << "," << t.y);
      Frame<T> dst(90, 70, T(0x3C));
      const Frame<T> byHand = composed(c, src, dst, t.x, t.y, t.w, t.h);
      ASSERT_EQ(c(src, dst, t.x, t.y, t.w, t.h), 1);
      EXPECT_TRUE(dst.data == byHand.data);
    }
}

TEST(ArgbDriver, EqualsTheDenoiserCalledByHand8u) { checkAgainstDenoiser<uint8_t>(); }
TEST(ArgbDriver, EqualsTheDenoiserCalledByHand16u) { checkAgainstDenoiser<uint16_t>(); }

template <class T>
void checkFlat(T value) {
  Frame<T> src(70, 50, value), dst(70, 50, T(1));
  const Call c = callFor(depthOf<T>());
  ASSERT_EQ(c(src, dst, 10, 8, 40, 30), 1);
  for (int y = 8; y < 38; ++y)
    for (int x = 10; x < 50; ++x)
      for (int k = 1; k < 4; ++k) ASSERT_EQ(dst.pixel(x, y)[k], value) << x << "," << y;
}

// A flat frame comes back flat; 32768 in a 16-bit frame stays 32768.
TEST(ArgbDriver, FlatTilesStayFlat) {
  checkFlat<uint8_t>(200);
  checkFlat<uint8_t>(255);
  checkFlat<uint16_t>(32768);
  checkFlat<uint16_t>(12345);
}

// K other than 4 or 8: the denoiser refuses and the tile is copied.
TEST(ArgbDriver, OtherOrientationCountsCopyTheTile) {
  const Frame<uint8_t> src(60, 40);
  Frame<uint8_t> dst(60, 40, uint8_t(0));
  Call c = callFor(0);
  c.K = 6;
  ASSERT_EQ(c(src, dst, 0, 0, 60, 40), 1);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x)
      for (int k = 1; k < 4; ++k) ASSERT_EQ(dst.pixel(x, y)[k], src.pixel(x, y)[k]);
}

// The margin of the first tile repeats the frame's first row and column:
// the same as a frame that holds those 20 repeated pixels itself.
TEST(ArgbDriver, FirstTileMarginRepeatsTheEdges) {
  const Frame<uint8_t> src(60, 50);
  Frame<uint8_t> padded(80, 70, uint8_t(0));
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 80; ++x)
      std::memcpy(padded.pixel(x, y), src.pixel(std::max(0, x - 20), std::max(0, y - 20)), 4);
  Frame<uint8_t> a(60, 50, uint8_t(0)), b(80, 70, uint8_t(0));
  const Call c = callFor(0);
  ASSERT_EQ(c(src, a, 0, 0, 30, 30), 1);
  ASSERT_EQ(c(padded, b, 20, 20, 30, 30), 1);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x)
      for (int k = 1; k < 4; ++k) ASSERT_EQ(a.pixel(x, y)[k], b.pixel(x + 20, y + 20)[k]) << x << "," << y;
}

// With 4 orientations and 3 scales an output depends on input within 17
// pixels: the effect's grid of tiles without overlap gives the bytes of one
// tile over the whole frame; tiles in parallel and one thread or many give
// the same bytes too.
template <class T>
void checkGrid() {
  const int W = 700, H = 250;
  const Frame<T> src(W, H, 0, 0);
  const Call c = callFor(depthOf<T>());
  Frame<T> whole(W, H, T(7)), serial(W, H, T(7)), parallel(W, H, T(7));
  ASSERT_EQ(c(src, whole, 0, 0, W, H), 1);
  const TileGrid grid(W, H);
  ASSERT_EQ(grid.cols, 2);
  ASSERT_EQ(grid.rows, 1);
  grid.forEach([&](int x, int y) { ASSERT_EQ(c(src, serial, x, y, grid.tileW, grid.tileH), 1); });
  EXPECT_TRUE(serial.data == whole.data);
  const TileGrid fine{W / 4, H / 2};  // more tiles: columns of 88, rows of 126
  const int saved = omp_get_max_threads();
  for (int threads : {1, std::max(saved, 4)}) {
    omp_set_num_threads(threads);
    std::fill(parallel.data.begin(), parallel.data.end(), T(7));
    const int cols = (W + fine.tileW - 1) / fine.tileW, rows = (H + fine.tileH - 1) / fine.tileH;
    parallelFor(cols * rows, [&](int i) {
      c(src, parallel, (i % cols) * fine.tileW, (i / cols) * fine.tileH, fine.tileW, fine.tileH);
    });
    EXPECT_TRUE(parallel.data == whole.data) << threads;
  }
  omp_set_num_threads(saved);
}

TEST(ArgbDriver, TileGridGivesTheBytesOfOneTile8u) { checkGrid<uint8_t>(); }
TEST(ArgbDriver, TileGridGivesTheBytesOfOneTile16u) { checkGrid<uint16_t>(); }

}  // namespace
