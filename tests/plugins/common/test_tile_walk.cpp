// The plug-in kit's tile walk: what reaches the tile function, what is written
// back, progress and stopping, and the walks that have nothing to do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <tuple>
#include <vector>

#include "tile_walk.h"

namespace {

constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();

// A host frame (alpha first) with distinct samples that stay below 32768.
struct Frame {
  int w, h, pitch;  // pitch in samples
  bool deep;
  std::vector<uint16_t> s16;
  std::vector<uint8_t> s8;
  Frame(int w_, int h_, bool deep_, int seed, int pad = 3)
      : w(w_), h(h_), pitch(4 * w_ + pad), deep(deep_), s16(deep_ ? size_t(pitch) * h_ : 0),
        s8(deep_ ? 0 : size_t(pitch) * h_) {
    for (size_t i = 0; i < s16.size(); ++i) s16[i] = static_cast<uint16_t>((i * 131 + seed * 7919) % 32768);
    for (size_t i = 0; i < s8.size(); ++i) s8[i] = static_cast<uint8_t>(i * 13 + seed * 31);
  }
  int at(int x, int y, int c) const {
    const size_t i = size_t(y) * pitch + 4 * size_t(x) + c;
    return deep ? s16[i] : s8[i];
  }
  HostFrameView view() {
    return {deep ? static_cast<void*>(s16.data()) : static_cast<void*>(s8.data()), pitch * (deep ? 2 : 1), w, h,
            deep};
  }
};

int maxSample(bool deep) { return deep ? 32767 : 255; }

// The tile function of most cases: inverts the colour of the current tile.
struct Invert {
  bool deep;
  int current = 0;
  void operator()(const TileStep& t) const {
    const size_t n = size_t(t.spec.blockW) * t.spec.blockH * 3;
    if (deep) {
      auto* p = static_cast<uint16_t*>(t.tiles[current]);
      for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint16_t>(32767 - p[i]);
    } else {
      auto* p = static_cast<uint8_t*>(t.tiles[current]);
      for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(255 - p[i]);
    }
  }
};

struct WalkCase {
  int frameW, frameH;
  TileSpec spec;
};

class TileWalkCases : public ::testing::TestWithParam<std::tuple<WalkCase, bool>> {};

// Inside the region the output holds the inverted colour of the input, its
// alpha untouched; outside it the output is untouched.
TEST_P(TileWalkCases, WritesEveryInteriorOnceAndNothingElse) {
  const WalkCase c = std::get<0>(GetParam());
  const bool deep = std::get<1>(GetParam());
  Frame in(c.frameW, c.frameH, deep, 1), out(c.frameW, c.frameH, deep, 2);
  const Frame before = out;
  TileBuffers buffers;
  ASSERT_TRUE(buffers.prepare(1, c.spec, deep));
  int calls = 0;
  const WalkResult r = walkTiles(c.spec, in.view(), out.view(), buffers.tiles()[0], [&](const TileStep& t) {
    ++calls;
    Invert{deep}(t);
  });
  ASSERT_EQ(r.end, WalkEnd::kFinished);
  EXPECT_EQ(r.tilesDone, calls);
  for (int y = 0; y < c.frameH; ++y)
    for (int x = 0; x < c.frameW; ++x) {
      const bool inside = x >= c.spec.left && x < c.spec.left + c.spec.width && y >= c.spec.top &&
                          y < c.spec.top + c.spec.height;
      ASSERT_EQ(out.at(x, y, 0), before.at(x, y, 0)) << x << "," << y;
      for (int k = 1; k < 4; ++k)
        ASSERT_EQ(out.at(x, y, k), inside ? maxSample(deep) - in.at(x, y, k) : before.at(x, y, k))
            << x << "," << y << " sample " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TileWalkCases,
    ::testing::Combine(::testing::Values(
                           // the cleaners' tiles on a small frame: two columns, the second 12 wide
                           WalkCase{101, 57, {102, 58, 6, 6, 0, 0, 101, 57}},
                           // many tiles, last column and row thin
                           WalkCase{97, 61, {20, 18, 4, 3, 0, 0, 97, 61}},
                           // a region inside the frame, not at its corner
                           WalkCase{80, 50, {24, 20, 5, 4, 7, 9, 60, 33}},
                           // a region reaching past the frame: written only inside it
                           WalkCase{40, 30, {16, 16, 2, 2, 30, 20, 25, 25}},
                           // a block larger than the frame: copies stay inside it
                           WalkCase{9, 7, {30, 30, 8, 8, 0, 0, 9, 7}}),
                       ::testing::Bool()));

// Each source is copied into its own tile around the tile's corner, bounded
// by its own size (edge replication), whatever the output's size; the current
// tile's interior is the one written back.
TEST(TileWalk, CopiesEverySourceBoundedByItsOwnSize) {
  for (const bool deep : {false, true}) {
    Frame a(30, 20, deep, 3), b(11, 5, deep, 4), c(64, 40, deep, 5), out(30, 20, deep, 6);
    const HostFrameView sources[] = {a.view(), b.view(), c.view()};
    const TileSpec spec{16, 12, 3, 2, 0, 0, 30, 20};
    TileBuffers buffers;
    ASSERT_TRUE(buffers.prepare(3, spec, deep));
    const Frame* frames[] = {&a, &b, &c};
    int mismatches = 0;
    const WalkResult r = walkTiles(
        spec, sources, 1, out.view(), buffers.tiles(),
        [&](const TileStep& t) {
          ASSERT_EQ(t.tiles.size(), 3u);
          for (int f = 0; f < 3; ++f)
            for (int r = 0; r < spec.blockH; ++r)
              for (int i = 0; i < spec.blockW; ++i) {
                const int fx = std::clamp(t.at.x + i, 0, frames[f]->w - 1);
                const int fy = std::clamp(t.at.y + r, 0, frames[f]->h - 1);
                for (int k = 0; k < 3; ++k) {
                  const size_t at = size_t(r) * spec.rowSamples() + 3 * size_t(i) + k;
                  const int v = deep ? static_cast<const uint16_t*>(t.tiles[f])[at]
                                     : static_cast<const uint8_t*>(t.tiles[f])[at];
                  mismatches += v != frames[f]->at(fx, fy, k + 1);
                }
              }
        });
    ASSERT_EQ(r.end, WalkEnd::kFinished);
    EXPECT_EQ(mismatches, 0);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x)
        for (int k = 1; k < 4; ++k)
          ASSERT_EQ(out.at(x, y, k), b.at(std::min(x, 10), std::min(y, 4), k)) << x << "," << y;
  }
}

struct ProgressCase {
  ProgressAt when;
  std::vector<std::pair<int, int>> expected;  // for a 2 x 2 walk (blockTotal 5)
};

TEST(TileWalk, ReportsProgressWhereAsked) {
  const ProgressCase cases[] = {
      {ProgressAt::kAfterTile, {{1, 5}, {2, 5}, {3, 5}, {4, 5}}},
      {ProgressAt::kAfterTileCountingBefore, {{0, 5}, {1, 5}, {2, 5}, {3, 5}}},
      {ProgressAt::kBeforeTile, {{0, 5}, {1, 5}, {2, 5}, {3, 5}}},
  };
  for (const ProgressCase& pc : cases) {
    Frame in(20, 20, false, 1), out(20, 20, false, 2);
    const TileSpec spec{14, 14, 2, 2, 0, 0, 20, 20};
    TileBuffers buffers;
    ASSERT_TRUE(buffers.prepare(1, spec, false));
    std::vector<std::pair<int, int>> seen;
    std::vector<char> order;  // 't' tile, 'p' progress
    const WalkResult r = walkTiles(
        spec, in.view(), out.view(), buffers.tiles()[0], [&](const TileStep&) { order.push_back('t'); },
        [&](int done, int total) {
          seen.emplace_back(done, total);
          order.push_back('p');
          return 0;
        },
        pc.when);
    EXPECT_EQ(r.end, WalkEnd::kFinished);
    EXPECT_EQ(seen, pc.expected);
    ASSERT_EQ(order.size(), 8u);
    EXPECT_EQ(order[0], pc.when == ProgressAt::kBeforeTile ? 'p' : 't');
  }
}

// A non-zero progress answer stops the walk with that answer; the tiles
// finished before keep their result, the others the output's old content.
TEST(TileWalk, StopsOnAnAnswerKeepingFinishedTiles) {
  for (const bool deep : {false, true}) {
    for (const int stopAt : {1, 3}) {
      Frame in(40, 30, deep, 1), out(40, 30, deep, 2);
      const Frame before = out;
      const TileSpec spec{16, 16, 2, 2, 0, 0, 40, 30};  // 3 x 3 tiles, interiors 12 x 12
      TileBuffers buffers;
      ASSERT_TRUE(buffers.prepare(1, spec, deep));
      std::vector<std::tuple<int, int, int, int>> interiors;
      const WalkResult r = walkTiles(
          spec, in.view(), out.view(), buffers.tiles()[0],
          [&](const TileStep& t) {
            interiors.emplace_back(t.at.x + t.at.overlapX, t.at.y + t.at.overlapY, t.at.curW, t.at.curH);
            Invert{deep}(t);
          },
          [&](int done, int) { return done == stopAt ? 517 : 0; });
      EXPECT_EQ(r.end, WalkEnd::kStopped);
      EXPECT_EQ(r.status, 517);
      EXPECT_EQ(r.tilesDone, stopAt);
      ASSERT_EQ(static_cast<int>(interiors.size()), stopAt);
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
          const bool done = std::any_of(interiors.begin(), interiors.end(), [&](const auto& i) {
            const auto [ix, iy, w, h] = i;
            return x >= ix && x < ix + w && y >= iy && y < iy + h;
          });
          ASSERT_EQ(out.at(x, y, 2), done ? maxSample(deep) - in.at(x, y, 2) : before.at(x, y, 2)) << x << "," << y;
        }
    }
  }
}

TEST(TileWalk, ATileFunctionAnswerStopsBeforeTheWriteBack) {
  Frame in(20, 20, false, 1), out(20, 20, false, 2);
  const Frame before = out;
  const TileSpec spec{14, 14, 2, 2, 0, 0, 20, 20};
  TileBuffers buffers;
  ASSERT_TRUE(buffers.prepare(1, spec, false));
  int calls = 0;
  const WalkResult r = walkTiles(spec, in.view(), out.view(), buffers.tiles()[0], [&](const TileStep&) {
    return ++calls == 2 ? 9 : 0;
  });
  EXPECT_EQ(r.end, WalkEnd::kStopped);
  EXPECT_EQ(r.status, 9);
  EXPECT_EQ(r.tilesDone, 1);
  EXPECT_EQ(out.at(15, 5, 1), before.at(15, 5, 1));  // the second tile's interior
  EXPECT_EQ(out.at(5, 5, 1), in.at(5, 5, 1));        // the first one's
}

// A block not larger than twice the overlap, or an empty region, walks
// nothing: no copy, no call, no progress, no division by zero.
TEST(TileWalk, NothingToDoWithoutATile) {
  const TileSpec specs[] = {
      {16, 16, 8, 8, 0, 0, 16, 16},  // block = 2 x overlap
      {12, 40, 8, 2, 0, 0, 16, 16},  // block < 2 x overlap
      {40, 40, 8, 8, 0, 0, 0, 16},   // empty region
      {0, 0, 0, 0, 0, 0, 16, 16},    // no block
  };
  for (const TileSpec& spec : specs) {
    Frame in(16, 16, false, 1), out(16, 16, false, 2);
    const Frame before = out;
    std::vector<uint8_t> tile(64 * 64 * 3);
    int calls = 0;
    const WalkResult r = walkTiles(
        spec, in.view(), out.view(), tile.data(), [&](const TileStep&) { ++calls; },
        [&](int, int) { return ++calls, 0; });
    EXPECT_EQ(r.end, WalkEnd::kNothingToDo);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(out.s8, before.s8);
  }
}

// At the int limits the walk has nothing to do, or reports every tile where
// 64-bit arithmetic puts it, its margins within int coordinates; never a
// wrapped position. The regions lie far outside the frame: nothing is written.
TEST(TileWalk, AtTheIntLimitsReportsNoWrappedTile) {
  struct Case {
    TileSpec spec;
    WalkEnd end;
  };
  const Case cases[] = {
      {{16, 16, 2, 2, kMin + 1, 0, 10, 10}, WalkEnd::kNothingToDo},  // the first tile's margin left of INT_MIN
      {{16, 16, 2, 2, kMin + 2, 0, 10, 10}, WalkEnd::kFinished},     // the first tile at INT_MIN
      {{16, 16, 2, 2, 0, kMin + 1, 10, 10}, WalkEnd::kNothingToDo},
      {{16, 16, 2, 2, 0, kMin + 2, 10, 10}, WalkEnd::kFinished},
      {{16, 16, 2, 2, kMax - 20, 0, 40, 10}, WalkEnd::kNothingToDo},  // a region reaching past INT_MAX
      {{16, 16, 2, 2, 0, kMax - 20, 10, 40}, WalkEnd::kNothingToDo},
      {{16, 16, 2, 2, kMax - 25, 0, 24, 10}, WalkEnd::kNothingToDo},  // the last block ends one past INT_MAX
      {{16, 16, 2, 2, kMax - 26, 0, 24, 10}, WalkEnd::kFinished},     // ... at INT_MAX
      {{16, 16, 2, 2, kMin + 2, kMax - 26, 24, 24}, WalkEnd::kFinished},
  };
  for (const Case& c : cases) {
    const TileSpec& s = c.spec;
    SCOPED_TRACE(::testing::Message() << "region " << s.left << "," << s.top << " " << s.width << "x" << s.height);
    Frame in(16, 16, false, 1), out(16, 16, false, 2);
    const Frame before = out;
    TileBuffers buffers;
    ASSERT_TRUE(buffers.prepare(1, s, false));
    std::vector<std::tuple<int, int, int, int>> tiles;  // x, y, col, row
    const WalkResult r = walkTiles(s, in.view(), out.view(), buffers.tiles()[0], [&](const TileStep& t) {
      tiles.emplace_back(t.at.x, t.at.y, t.at.col, t.at.row);
    });
    EXPECT_EQ(r.end, c.end);
    EXPECT_EQ(r.tilesDone, static_cast<int>(tiles.size()));
    if (c.end == WalkEnd::kNothingToDo) {
      EXPECT_TRUE(tiles.empty());
    }
    const int64_t stepX = s.blockW - 2 * s.overlapX, stepY = s.blockH - 2 * s.overlapY;
    for (const auto& [x, y, col, row] : tiles) {
      EXPECT_EQ(x, s.left + col * stepX - s.overlapX);
      EXPECT_EQ(y, s.top + row * stepY - s.overlapY);
      EXPECT_LE(int64_t{x} + s.blockW, kMax);
      EXPECT_LE(int64_t{y} + s.blockH, kMax);
    }
    EXPECT_EQ(out.s8, before.s8);
  }
}

TEST(TileWalk, RefusesFramesAndBuffersItCannotWalk) {
  Frame a(20, 20, false, 1), deep(20, 20, true, 2), out(20, 20, false, 3);
  const Frame before = out;
  const TileSpec spec{14, 14, 2, 2, 0, 0, 20, 20};
  std::vector<uint8_t> t0(spec.tileBytes(false)), t1(spec.tileBytes(false));
  void* two[] = {t0.data(), t1.data()};
  void* withNull[] = {t0.data(), nullptr};
  const HostFrameView one[] = {a.view()};
  const HostFrameView mixed[] = {a.view(), deep.view()};
  const HostFrameView pair[] = {a.view(), a.view()};
  HostFrameView noData = a.view();
  noData.data = nullptr;
  HostFrameView shortRows = a.view();
  shortRows.rowBytes = 4 * 20 - 1;
  const HostFrameView bad[] = {noData};
  const HostFrameView narrow[] = {shortRows};
  auto walk = [&](std::span<const HostFrameView> s, int current, HostFrameView o, std::span<void*> tiles) {
    return walkTiles(spec, s, current, o, tiles, [](const TileStep&) {}).end;
  };
  EXPECT_EQ(walk(mixed, 0, out.view(), two), WalkEnd::kRejected);           // sample sizes differ
  EXPECT_EQ(walk(pair, 0, out.view(), std::span(two, 1)), WalkEnd::kRejected);  // fewer tiles than sources
  EXPECT_EQ(walk(pair, 0, out.view(), withNull), WalkEnd::kRejected);
  EXPECT_EQ(walk(one, 1, out.view(), two), WalkEnd::kRejected);             // current outside
  EXPECT_EQ(walk(one, -1, out.view(), two), WalkEnd::kRejected);
  EXPECT_EQ(walk({}, 0, out.view(), two), WalkEnd::kRejected);
  EXPECT_EQ(walk(bad, 0, out.view(), two), WalkEnd::kRejected);
  EXPECT_EQ(walk(narrow, 0, out.view(), two), WalkEnd::kRejected);
  EXPECT_EQ(walk(one, 0, noData, two), WalkEnd::kRejected);
  EXPECT_EQ(out.s8, before.s8);
}

// Block spans of the tiled filters, as their tile rules give them.
TEST(BlockSpan, GivesTheTiledFiltersSizes) {
  struct Case {
    int extent, target, overlap, minCount;
    BlockSpan expected;
  };
  const Case cases[] = {
      {720, 244, 6, 1, {2, 374}},    // cleaners, 720 x 486
      {486, 116, 6, 1, {4, 134}},
      {101, 244, 6, 1, {1, 102}},    // narrower than one step: the extent, made even
      {1920, 232, 12, 1, {8, 266}},  // deblock
      {1080, 104, 12, 1, {10, 134}},
      {1080, 208, 24, 1, {5, 266}},  // deblock, interlaced
      {720, 112, 8, 1, {6, 138}},    // line accent
      {486, 112, 8, 1, {4, 138}},
      {1920, 96, 0, 1, {20, 98}},    // nine-frame filter
      {1080, 96, 0, 1, {11, 100}},
      {720, 320, 0, 2, {2, 362}},    // wavelet grid
      {486, 240, 0, 1, {2, 244}},
      {300, 320, 0, 2, {2, 152}},
      {0, 112, 8, 1, {1, 0}},        // empty extent
  };
  for (const Case& c : cases) {
    const BlockSpan s = blockSpan(c.extent, c.target, c.overlap, c.minCount);
    EXPECT_EQ(s.count, c.expected.count) << c.extent << "/" << c.target;
    EXPECT_EQ(s.block, c.expected.block) << c.extent << "/" << c.target;
  }
  EXPECT_EQ(evenUp(373), 374);
  EXPECT_EQ(evenUp(374), 374);
}

TEST(TileBuffers, HoldsCountTilesOfTheSpecsSizeAndKeepsThem) {
  const TileSpec spec{10, 6, 2, 2, 0, 0, 10, 6};
  EXPECT_EQ(spec.tileBytes(false), 180u);
  EXPECT_EQ(spec.tileBytes(true), 360u);
  TileBuffers b;
  ASSERT_TRUE(b.prepare(3, spec, true));
  ASSERT_EQ(b.tiles().size(), 3u);
  for (void* p : b.tiles()) {
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 2, 0u);
  }
  void* first = b.tiles()[0];
  ASSERT_TRUE(b.prepare(2, spec, false));  // smaller: the storage stays
  EXPECT_EQ(b.tiles().size(), 2u);
  EXPECT_EQ(b.tiles()[0], first);
  EXPECT_FALSE(b.prepare(0, spec, false));
  EXPECT_FALSE(b.prepare(1, TileSpec{}, false));
}

TEST(GridWalk, WalksRowsOfColumnsFromTheCorner) {
  const GridSpec g{40, 30, 102, 100, 2, 1, 0};  // a 200 x 100 extent at (40, 30)
  std::vector<std::tuple<int, int, int>> tiles;
  std::vector<std::pair<int, int>> progress;
  const WalkResult r = walkGrid(
      g, [&](const GridTile& t) { tiles.emplace_back(t.x, t.y, t.index); },
      [&](int done, int total) { return progress.emplace_back(done, total), 0; }, ProgressAt::kAfterTileCountingBefore);
  EXPECT_EQ(r.end, WalkEnd::kFinished);
  EXPECT_EQ(r.tilesDone, 2);
  EXPECT_EQ(tiles, (std::vector<std::tuple<int, int, int>>{{40, 30, 0}, {142, 30, 1}}));
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}}));
}

TEST(GridWalk, CountsAgainstItsOwnTotalAndStopsOnAnAnswer) {
  // 720 x 480 in tiles of 104 x 98 from (0, 0): 7 x 5 tiles against 7 x 5.
  GridSpec g = gridCovering(0, 0, 720, 480, 104, 98);
  EXPECT_EQ(g.cols, 7);
  EXPECT_EQ(g.rows, 5);
  g.progressTotal = 36;
  int last = 0, lastTotal = 0;
  const WalkResult r = walkGrid(
      g, [](const GridTile&) {},
      [&](int done, int total) {
        last = done;
        lastTotal = total;
        return done == 10 ? 517 : 0;
      });
  EXPECT_EQ(r.end, WalkEnd::kStopped);
  EXPECT_EQ(r.status, 517);
  EXPECT_EQ(r.tilesDone, 10);
  EXPECT_EQ(last, 10);
  EXPECT_EQ(lastTotal, 36);
  EXPECT_EQ(walkGrid(gridCovering(0, 0, 0, 10, 4, 4), [](const GridTile&) {}).end, WalkEnd::kNothingToDo);
  EXPECT_EQ(walkGrid(GridSpec{0, 0, 0, 4, 2, 2, 0}, [](const GridTile&) {}).end, WalkEnd::kNothingToDo);
}

// A grid of more tiles than an int counts, or whose tiles reach past INT_MAX,
// has nothing to do; any other reports its total and every tile where 64-bit
// arithmetic puts it. The tile function stops the large grids after a few tiles.
TEST(GridWalk, AtTheIntLimitsReportsNoWrappedTile) {
  struct Case {
    GridSpec grid;
    WalkEnd end;
  };
  const Case cases[] = {
      {gridCovering(0, 0, 65536, 65536, 1, 1), WalkEnd::kNothingToDo},  // 2^32 tiles
      {gridCovering(0, 0, 65536, 32768, 1, 1), WalkEnd::kNothingToDo},  // 2^31 tiles
      {gridCovering(0, 0, 46340, 46340, 1, 1), WalkEnd::kStopped},      // 2147395600 tiles
      {gridCovering(0, 0, kMax, 1, 1, 1), WalkEnd::kStopped},           // INT_MAX tiles
      {GridSpec{kMax - 5, 0, 4, 4, 3, 1, 0}, WalkEnd::kNothingToDo},     // the third corner past INT_MAX
      {GridSpec{kMax - 7, 0, 4, 4, 2, 1, 0}, WalkEnd::kNothingToDo},     // the last tile ends one past INT_MAX
      {GridSpec{kMax - 8, 0, 4, 4, 2, 1, 0}, WalkEnd::kFinished},        // ... at INT_MAX
      {GridSpec{0, kMax - 7, 4, 4, 1, 2, 0}, WalkEnd::kNothingToDo},
      {GridSpec{0, kMax - 8, 4, 4, 1, 2, 0}, WalkEnd::kFinished},
      {GridSpec{kMin, kMin, 4, 4, 2, 2, 0}, WalkEnd::kFinished},
  };
  constexpr std::size_t kStopAfter = 8;
  for (const Case& c : cases) {
    const GridSpec& g = c.grid;
    SCOPED_TRACE(::testing::Message() << "grid " << g.cols << "x" << g.rows << " of " << g.tileW << "x" << g.tileH
                                      << " at " << g.left << "," << g.top);
    std::vector<GridTile> tiles;
    std::vector<std::pair<int, int>> progress;
    const WalkResult r = walkGrid(
        g,
        [&](const GridTile& t) {
          tiles.push_back(t);
          return tiles.size() > kStopAfter ? 1 : 0;
        },
        [&](int done, int total) { return progress.emplace_back(done, total), 0; });
    EXPECT_EQ(r.end, c.end);
    if (c.end == WalkEnd::kNothingToDo) {
      EXPECT_TRUE(tiles.empty());
      EXPECT_TRUE(progress.empty());
      continue;
    }
    for (const GridTile& t : tiles) {
      EXPECT_EQ(t.x, g.left + int64_t{t.col} * g.tileW);
      EXPECT_EQ(t.y, g.top + int64_t{t.row} * g.tileH);
      EXPECT_EQ(t.index, int64_t{t.row} * g.cols + t.col);
      EXPECT_LE(int64_t{t.x} + t.width, kMax);
      EXPECT_LE(int64_t{t.y} + t.height, kMax);
    }
    for (const auto& p : progress) EXPECT_EQ(p.second, int64_t{g.cols} * g.rows);
  }
}

TEST(GridWalk, ClipsATileToAFrame) {
  const GridTile t{362, 244, 362, 244, 1, 1, 3};
  const GridTile c = t.clippedTo(720, 486);
  EXPECT_EQ(c.x, 362);
  EXPECT_EQ(c.y, 244);
  EXPECT_EQ(c.width, 358);
  EXPECT_EQ(c.height, 242);
  EXPECT_EQ((GridTile{-4, 0, 10, 10, 0, 0, 0}.clippedTo(720, 486).width), 6);
  EXPECT_EQ((GridTile{800, 0, 10, 10, 0, 0, 0}.clippedTo(720, 486).width), 0);
}

}  // namespace
