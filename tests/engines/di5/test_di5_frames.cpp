// The deinterlace luma drivers, their field selection, field readers and
// weave: which field each kernel input is, the windows at the frame's edges,
// exactly which rows a tile writes, refusals, threads, and quality on real
// interlaced footage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>

#include "di5_test_support.h"
#include "engines/di5/di5_kernel.h"
#include "engines/di5/field_selection.h"
#include "image/frames/field_tiles.h"

namespace {

using di5test::kFrames;
using di5test::Settings;

using di5test::kFieldTable;

// 16-bit frames whose samples say where they come from: 1000 frame + row.
struct CodedFrames {
  Image<int16_t> f[kFrames];
  const Image<int16_t>* p[kFrames];
  CodedFrames(int W, int H) {
    for (int k = 0; k < kFrames; ++k) {
      f[k].allocate(W, H);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) f[k].at(x, y) = int16_t(1000 * k + y);
      p[k] = &f[k];
    }
  }
};

TEST(Di5FieldSelection, EveryInputIsTheFieldTheTimeOrderGives) {
  const int combos[4][2] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
  const int W = 40, H = 120, y = 20;
  const CodedFrames frames(W, H);
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < 9; ++i) {
      const FieldSource s = fieldSource(i, combos[c][0], combos[c][1]);
      EXPECT_EQ(s.frame, kFieldTable[i][c][0]) << "input " << i << " combo " << c;
      EXPECT_EQ(s.rowOffset, kFieldTable[i][c][1]) << "input " << i << " combo " << c;
      // The tile read with it holds that frame's rows y0 + o + 2r.
      Image<int16_t> tile(8, 10);
      ASSERT_EQ(fieldTileFromImage_16s(frames.f[s.frame].data, frames.f[s.frame].step, W, H, 0, y, s.rowOffset, &tile),
                1);
      for (int r = 0; r < 10; ++r) ASSERT_EQ(tile.at(3, r), 1000 * s.frame + y + s.rowOffset + 2 * r);
    }
}

// Rows of the field window at the top, bottom and right edges and for odd y:
// every existing row of the field, edge-replicated beyond, never a row of
// the other parity.
TEST(Di5FieldTiles, WindowsAtTheEdgesKeepTheirFieldAndReplicate) {
  const int W = 30, H = 100;
  const CodedFrames frames(W, H);
  const Image<int16_t>& f = frames.f[0];
  struct Case {
    int x0, y0, o;
  };
  const Case cases[] = {{-38, -76, 0}, {-38, -76, 1}, {-38, -76, 2}, {-5, -73, 0}, {-5, -73, 1},
                        {4, 3, 0},     {4, 3, 1},     {10, 60, 2},   {10, 61, 0},  {20, 90, 1}};
  for (const Case& c : cases) {
    Image<int16_t> tile(40, 80);
    ASSERT_EQ(fieldTileFromImage_16s(f.data, f.step, W, H, c.x0, c.y0, c.o, &tile), 1);
    const int first = c.o + (c.y0 & 1);  // the field's first frame row
    const int last = first + (H - 1 - first) / 2 * 2;
    for (int r = 0; r < tile.height; ++r)
      for (int j = 0; j < tile.width; ++j) {
        const int row = std::clamp(c.y0 + c.o + 2 * r, first, last);
        ASSERT_EQ(tile.at(j, r), row) << c.x0 << "," << c.y0 << "," << c.o << " at " << j << "," << r;
      }
  }
  // The columns past the right edge repeat the last one.
  Image<uint8_t> g(20, 8), tile(16, 4);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 20; ++x) g.at(x, y) = uint8_t(10 * x + y);
  ASSERT_EQ(fieldTileFromImage_8u(g.data, g.step, 20, 8, 12, 0, 1, &tile), 1);
  for (int j = 0; j < 16; ++j) EXPECT_EQ(tile.at(j, 2), 10 * std::min(12 + j, 19) + 5);
  // Nothing of the window in the frame, or no row of the field: refused.
  EXPECT_EQ(fieldTileFromImage_8u(g.data, g.step, 20, 8, 20, 0, 0, &tile), 0);
  EXPECT_EQ(fieldTileFromImage_8u(g.data, g.step, 20, 1, 0, 0, 1, &tile), 0);
}

// A luma frame pair and a sentinel-filled destination.
struct Scene {
  Image<uint8_t> f[kFrames];
  const Image<uint8_t>* p[kFrames];
  Scene(int W, int H) {
    for (int k = 0; k < kFrames; ++k) {
      f[k].allocate(W, H);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) f[k].at(x, y) = uint8_t((x * 5 + y * 3 + k * 7 + (x * y) % 13) % 200 + 20);
      p[k] = &f[k];
    }
  }
};

constexpr uint8_t kSentinel = 251;

Image<uint8_t> sentinel(int W, int H) {
  Image<uint8_t> d(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) d.at(x, y) = kSentinel;
  return d;
}

// Rows [r0, r1) of columns [x0, x1) written, nothing else; written kept
// lines (rows of parity r0's) equal frame 2.
std::string writtenExactly(const Image<uint8_t>& d, const Image<uint8_t>& middle, int x0, int x1, int r0, int r1) {
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x) {
      const bool inside = x >= x0 && x < x1 && y >= r0 && y < r1;
      const bool kept = inside && (y - r0) % 2 == 0;
      std::ostringstream s;
      s << "(" << x << ", " << y << ")";
      if (!inside && d.at(x, y) != kSentinel) return "written outside at " + s.str();
      if (kept && d.at(x, y) != middle.at(x, y)) return "kept line changed at " + s.str();
    }
  return "";
}

TEST(Di5Frames, ATileWritesExactlyItsWovenRows) {
  const int W = 120, H = 100;
  const Scene scene(W, H);
  struct Case {
    int x, y, w, h, parity, r0, r1;
  };
  const Case cases[] = {
      {0, 0, 40, 24, 1, 0, 24},     {0, 0, 40, 24, 0, 1, 25},   // top; parity 0 writes the row below
      {96, 40, 40, 20, 1, 40, 60},  {96, 40, 40, 20, 0, 41, 61},  // right edge: cut to 24 columns
      {30, 90, 40, 12, 0, 91, 99},  {30, 90, 40, 12, 1, 90, 98},  // bottom: two rows or one left alone
      {30, 97, 40, 12, 1, 97, 99},  {30, 97, 40, 12, 0, 0, 0},    // one pair left, or none
  };
  for (const Case& c : cases)
    for (int upperFirst : {0, 1}) {
      Image<uint8_t> d = sentinel(W, H);
      Settings s;
      s.parity = c.parity;
      s.upperFirst = upperFirst;
      ASSERT_EQ(di5test::driver(scene.p, &d, c.x, c.y, c.w, c.h, s), 1);
      const int x1 = std::min(c.x + c.w, W);
      EXPECT_EQ(writtenExactly(d, scene.f[2], c.x, x1, c.r0, c.r1), "")
          << c.x << "," << c.y << " parity " << c.parity << " upperFirst " << upperFirst;
    }
}

TEST(Di5Frames, RejectedKernelSettingsDoubleTheLinesAndAThresholdBelowHalfAveragesThem) {
  const int W = 90, H = 80;
  const Scene scene(W, H);
  for (int candidates : {0, 7}) {
    Image<uint8_t> d = sentinel(W, H);
    Settings s;
    s.candidates = candidates;
    ASSERT_EQ(di5test::driver(scene.p, &d, 10, 20, 40, 20, s), 1);
    for (int y = 21; y < 40; y += 2)
      for (int x = 10; x < 50; ++x) ASSERT_EQ(d.at(x, y), scene.f[2].at(x, y - 1));
  }
  Image<uint8_t> d = sentinel(W, H);
  Settings s;
  s.threshold = 0.5f;
  ASSERT_EQ(di5test::driver(scene.p, &d, 10, 20, 40, 20, s), 1);
  for (int y = 21; y < 40; y += 2)
    for (int x = 10; x < 50; ++x) {
      const int sum = scene.f[2].at(x, y - 1) + scene.f[2].at(x, y + 1), q = sum / 2;
      ASSERT_EQ(d.at(x, y), (sum & 1) && (q & 1) ? q + 1 : q);
    }
}

TEST(Di5Frames, RefusesWhatItCannotReadOrWriteAndWritesNothing) {
  const int W = 90, H = 80;
  Scene scene(W, H);
  Image<uint8_t> d = sentinel(W, H), small(W, H - 1), empty;
  const Image<uint8_t>* missing[kFrames] = {scene.p[0], scene.p[1], nullptr, scene.p[3], scene.p[4]};
  const Image<uint8_t>* undersized[kFrames] = {scene.p[0], scene.p[1], scene.p[2], &small, scene.p[4]};
  const Image<uint8_t>* noData[kFrames] = {scene.p[0], &empty, scene.p[2], scene.p[3], scene.p[4]};
  const Settings s;
  auto call = [&](const Image<uint8_t>* const* f, int count, Image<uint8_t>* dst, int x, int y, int w, int h) {
    return di5Frames_8u_Y(f, count, dst, x, y, w, h, s.parity, s.upperFirst, s.threshold, s.fusion, s.candidates,
                          s.balance);
  };
  EXPECT_EQ(call(scene.p, 4, &d, 0, 0, 20, 20), 0);
  EXPECT_EQ(call(nullptr, kFrames, &d, 0, 0, 20, 20), 0);
  EXPECT_EQ(call(missing, kFrames, &d, 0, 0, 20, 20), 0);
  EXPECT_EQ(call(undersized, kFrames, &d, 0, 0, 20, 20), 0);
  EXPECT_EQ(call(noData, kFrames, &d, 0, 0, 20, 20), 0);
  EXPECT_EQ(call(scene.p, kFrames, nullptr, 0, 0, 20, 20), 0);
  EXPECT_EQ(call(scene.p, kFrames, &small, 0, 0, 20, 20), 0);
  EXPECT_EQ(call(scene.p, kFrames, &d, -1, 0, 20, 20), 0);
  EXPECT_EQ(call(scene.p, kFrames, &d, 0, -2, 20, 20), 0);
  EXPECT_EQ(call(scene.p, kFrames, &d, W, 0, 20, 20), 0);
  EXPECT_EQ(call(scene.p, kFrames, &d, 0, H, 20, 20), 0);
  EXPECT_EQ(call(scene.p, kFrames, &d, 0, 0, 0, 20), 0);
  EXPECT_EQ(call(scene.p, kFrames, &d, 0, 0, 20, 0), 0);
  EXPECT_EQ(writtenExactly(d, scene.f[2], 0, 0, 0, 0), "");
}

template <class T>
class Di5FramesTyped : public ::testing::Test {};
using SampleTypes = ::testing::Types<uint8_t, int16_t>;
TYPED_TEST_SUITE(Di5FramesTyped, SampleTypes);

// Five luma frames whose every field is its own instant.
template <class T>
struct FieldInstants {
  Image<T> f[kFrames];
  const Image<T>* p[kFrames];
  FieldInstants(int W, int H, int upperFirst) {
    for (int k = 0; k < kFrames; ++k) {
      f[k].allocate(W, H);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
          f[k].at(x, y) = T((sizeof(T) == 1 ? 1 : 128) * di5test::fieldInstant(k, x, y, upperFirst));
      p[k] = &f[k];
    }
  }
};

// The field window a driver hands the kernel, from the frame alone.
template <class T>
Image<T> fieldWindow(const Image<T>& f, int x0, int y0, int o, Size size) {
  Image<T> t(size.width, size.height);
  for (int r = 0; r < size.height; ++r)
    for (int j = 0; j < size.width; ++j)
      t.at(j, r) = f.at(std::clamp(x0 + j, 0, f.width - 1), di5test::fieldWindowRow(f.height, y0, o, r));
  return t;
}

// A tile deinterlaced from the frames as the drivers are defined: the nine
// fields of the selection table, the kernel on them, the kept and rebuilt
// lines woven into rows y + c and y + c + 1 of dst, pair by pair as long as
// the frame row two below the kept line exists.
template <class T>
void deinterlaceTileAsDefined(const Image<T>* const frames[], Image<T>& dst, int x, int y, int w, int h,
                              const Settings& s, float threshold) {
  const int W = frames[0]->width, H = frames[0]->height;
  w = std::min(w, W - x), h = std::min(h, H - y);
  const int combo = di5test::fieldTableColumn(s.parity, s.upperFirst);
  const int c = s.parity != 0 ? 0 : 1, m = kDi5Margin;
  const Size size{w + 2 * m, (h / 2 + 2 * m + 1) / 2 * 2};
  Image<T> t[11];
  for (int i = 0; i < 9; ++i)
    t[i] = fieldWindow(*frames[kFieldTable[i][combo][0]], x - m, y - 2 * m, kFieldTable[i][combo][1], size);
  t[9].allocate(size.width, size.height);
  t[10].allocate(size.width, size.height);
  for (int r = 0; r < size.height; ++r)
    for (int j = 0; j < size.width; ++j) t[10].at(j, r) = 0;
  (void)di5Kernel<T>(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], threshold, s.fusion,
                     s.candidates, s.balance, 0);
  for (int k = 0; k < di5test::wovenPairs(H, y, c, h); ++k)
    for (int j = 0; j < w; ++j) {
      dst.at(x + j, y + c + 2 * k) = t[9].at(m + j, m + k);
      dst.at(x + j, y + c + 1 + 2 * k) = t[10].at(m + j, m + k);
    }
}

// Each kernel input is its field of its frame for every parity and field
// order, at the top, inside and past the right and bottom edges: a field
// taken from the wrong frame, with the wrong row offset, handed to the wrong
// input or woven on the wrong rows changes the result.
TYPED_TEST(Di5FramesTyped, TheTileIsTheKernelOnTheSelectedFieldsWoven) {
  using T = TypeParam;
  const int W = 100, H = 92, sentinel = 3;
  struct Tile {
    int x, y, w, h;
  };
  const Tile tiles[] = {{0, 0, 32, 16}, {20, 30, 40, 24}, {64, 70, 40, 24}};
  for (int parity : {1, 0})
    for (int upperFirst : {1, 0}) {
      const FieldInstants<T> clip(W, H, upperFirst);
      Settings s;
      s.parity = parity, s.upperFirst = upperFirst;
      // Away from the defaults, so that a setting lost on the way to the
      // kernel shows.
      s.fusion = 0.2f, s.candidates = 4, s.balance = 0.5f;
      const float threshold = sizeof(T) == 1 ? s.threshold : 128.0f * s.threshold;
      for (const Tile& tile : tiles) {
        Image<T> got(W, H), want(W, H);
        for (Image<T>* d : {&got, &want})
          for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) d->at(x, y) = T(sentinel);
        ASSERT_EQ(di5test::driver(clip.p, &got, tile.x, tile.y, tile.w, tile.h, s), 1);
        deinterlaceTileAsDefined(clip.p, want, tile.x, tile.y, tile.w, tile.h, s, threshold);
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < W; ++x)
            ASSERT_EQ(got.at(x, y), want.at(x, y)) << "parity " << parity << " upperFirst " << upperFirst << " tile "
                                                   << tile.x << "," << tile.y << " at " << x << ", " << y;
      }
    }
}

// Tiles run concurrently: one thread and eight give the same frame.
TYPED_TEST(Di5FramesTyped, OneAndEightThreadsAgreeBitForBit) {
  using T = TypeParam;
  const int W = 300, H = 260, scale = sizeof(T) == 1 ? 1 : 128;
  Image<T> f[kFrames];
  const Image<T>* p[kFrames];
  for (int k = 0; k < kFrames; ++k) {
    f[k].allocate(W, H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) f[k].at(x, y) = T(scale * ((x * 3 + k * 2 + y * (y & 1 ? 5 : 1)) % 230 + 10));
    p[k] = &f[k];
  }
  for (int parity : {0, 1}) {
    Settings s;
    s.parity = parity;
    Image<T> one(W, H), eight(W, H);
    for (Image<T>* d : {&one, &eight})
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) d->at(x, y) = T(7);
    di5test::deinterlaceFrame<T>(p, s, one, 1);
    di5test::deinterlaceFrame<T>(p, s, eight, 8);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) ASSERT_EQ(one.at(x, y), eight.at(x, y)) << x << ", " << y;
  }
}

// Real interlaced footage: the rebuilt field beats the line average.
TEST(Di5Frames, BeatsLineAveragingOnInterlacedFootage) {
  for (bool upperFirst : {true, false}) {
    const di5test::Interlaced footage = di5test::interlacedCity(upperFirst, 1);
    Image<uint8_t> frames[kFrames], truth;
    const Image<uint8_t>* p[kFrames];
    for (int k = 0; k < kFrames; ++k) {
      vptest::pictureChannel(footage.pictures[k], 0, frames[k]);
      p[k] = &frames[k];
    }
    vptest::pictureChannel(footage.truth, 0, truth);
    Settings s;
    s.upperFirst = upperFirst ? 1 : 0;
    s.parity = upperFirst ? 1 : 0;
    Image<uint8_t> rebuilt(truth.width, truth.height), averaged(truth.width, truth.height);
    di5test::deinterlaceFrame<uint8_t>(p, s, rebuilt, 0);
    s.threshold = 0.5f;
    di5test::deinterlaceFrame<uint8_t>(p, s, averaged, 0);
    // Compare the rebuilt rows that both wrote (the frame's last two rows
    // and, for the lower field kept, row 0 are left to the caller).
    auto psnr = [&](const Image<uint8_t>& a) {
      double se = 0;
      int n = 0;
      for (int y = upperFirst ? 1 : 2; y < truth.height - 2; y += 2)
        for (int x = 0; x < truth.width; ++x, ++n) se += (a.at(x, y) - truth.at(x, y)) * (a.at(x, y) - truth.at(x, y));
      return 10.0 * std::log10(255.0 * 255.0 * n / se);
    };
    const double engine = psnr(rebuilt), baseline = psnr(averaged);
    std::printf("  di5Frames_8u_Y %s first: rebuilt rows %.2f dB, line average %.2f dB\n",
                upperFirst ? "upper" : "lower", engine, baseline);
    EXPECT_GT(engine, baseline + 0.5);
  }
}

}  // namespace
