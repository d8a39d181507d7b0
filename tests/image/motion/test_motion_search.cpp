// Block motion search: the whole-pixel searches against brute force and known
// shifts, the half-pixel steps against shifts made with the same means, the
// grid driver against its blocks. Frames carry just the margin their windows
// need, so that a read outside shows under the sanitizers.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "image/motion/motion_search.h"



namespace {

// A frame of exactly w x h bytes, rows w apart.
struct Frame {
  int w, h;
  std::vector<uint8_t> px;
  Frame(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_, 0) {}
  uint8_t& at(int x, int y) { return px[size_t(y) * w + x]; }
  uint8_t at(int x, int y) const { return px[size_t(y) * w + x]; }
  const uint8_t* ptr(int x, int y) const { return px.data() + size_t(y) * w + x; }
  void fill(const std::function<int(int, int)>& f) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) at(x, y) = uint8_t(std::clamp(f(x, y), 0, 255));
  }
};

// A texture with one best match per shift.
int texture(double x, double y) {
  return int(std::lround(128 + 55 * std::sin(0.31 * x + 0.17 * y) * std::cos(0.23 * x - 0.29 * y) +
                         30 * std::sin(0.11 * x - 0.05 * y)));
}

// The same, smooth enough that the SAD falls towards the match from every
// side of a 16-pixel range: what a diamond walk needs to find it.
int smooth(double x, double y) { return texture(0.35 * x, 0.35 * y); }

// The SAD of the block at `block` against ref's candidate at (x, y) by the
// definition, interpolating at half pixels with means rounded half up.
int sadAt(const Frame& cur, int bx, int by, const Frame& ref, int ox, int oy, int vx, int vy) {
  const int x0 = ox + (vx >> 1), y0 = oy + (vy >> 1);
  int s = 0;
  for (int j = 0; j < 16; ++j)
    for (int i = 0; i < 16; ++i) {
      const int a = ref.at(x0 + i, y0 + j);
      int r = a;
      if ((vx & 1) && (vy & 1))
        r = (a + ref.at(x0 + i + 1, y0 + j) + ref.at(x0 + i, y0 + j + 1) + ref.at(x0 + i + 1, y0 + j + 1) + 2) / 4;
      else if (vx & 1)
        r = (a + ref.at(x0 + i + 1, y0 + j) + 1) / 2;
      else if (vy & 1)
        r = (a + ref.at(x0 + i, y0 + j + 1) + 1) / 2;
      s += std::abs(cur.at(bx + i, by + j) - r);
    }
  return s;
}

// One block at (m, m) of a frame with a margin m, searched in a window that
// the margin holds.
struct BlockPair {
  int m;
  Frame cur, ref;
  explicit BlockPair(int margin) : m(margin), cur(16 + 2 * margin, 16 + 2 * margin), ref(16 + 2 * margin, 16 + 2 * margin) {}
  const uint8_t* block() const { return cur.ptr(m, m); }
  const uint8_t* origin() const { return ref.ptr(m, m); }
  int step() const { return cur.w; }
  int sad(int x, int y) const { return sadAt(cur, m, m, ref, m, m, 2 * x, 2 * y); }
  int halfSad(int vx, int vy) const { return sadAt(cur, m, m, ref, m, m, vx, vy); }
};

struct Win {
  int xmin, xmax, ymin, ymax;
};

// The full search by its definition: the start when it reaches the
// threshold; else the first position in row order that does; else the
// smallest SAD, the start winning ties, then the first in row order.
void bruteFull(const BlockPair& s, const Win& w, int sx, int sy, int threshold, int& rx, int& ry, int& rs) {
  rx = sx, ry = sy, rs = s.sad(sx, sy);
  if (rs <= threshold) return;
  int best = rs, bx = sx, by = sy;
  bool startBest = true;
  for (int y = w.ymin; y <= w.ymax; ++y)
    for (int x = w.xmin; x <= w.xmax; ++x) {
      const int v = s.sad(x, y);
      if (v <= threshold) {
        rx = x, ry = y, rs = v;
        return;
      }
      if (v < best || (startBest && v < rs)) best = v, bx = x, by = y, startBest = false;
    }
  rx = bx, ry = by, rs = best;
}

TEST(FullSearch16x16, EqualsTheBruteForceArgminWithItsTieOrder) {
  std::mt19937 rng(5);
  const Win w{-4, 3, -2, 5};
  // Two-valued frames make many equal SADs; thresholds 0 (only an exact
  // match stops), a level that some candidates reach, and exactly the SAD of
  // the start and of the first candidate (each stops there).
  for (int trial = 0; trial < 30; ++trial) {
    BlockPair s(6);
    std::uniform_int_distribution<int> d(0, trial % 2 ? 1 : 3);
    s.cur.fill([&](int, int) { return d(rng); });
    s.ref.fill([&](int, int) { return d(rng); });
    if (trial % 5 == 0) s.ref.fill([&](int x, int y) { return s.cur.at(std::clamp(x - 2, 0, s.cur.w - 1), std::clamp(y + 1, 0, s.cur.h - 1)); });
    const int sx = trial % 3 - 1, sy = trial % 4 - 2;
    for (const int threshold : {0, 150, -1, s.sad(sx, sy), s.sad(w.xmin, w.ymin)}) {
      int x = sx, y = sy, sad = -5, wx, wy, ws;
      fullSearch16x16(s.block(), s.origin(), s.step(), w.xmin, w.xmax, w.ymin, w.ymax, &x, &y, &sad, threshold);
      bruteFull(s, w, sx, sy, threshold, wx, wy, ws);
      ASSERT_EQ(x, wx) << "trial " << trial << " threshold " << threshold;
      ASSERT_EQ(y, wy) << "trial " << trial << " threshold " << threshold;
      ASSERT_EQ(sad, ws);
    }
  }
}

TEST(FullSearch16x16, TiesKeepTheStartThenTheFirstInRowOrder) {
  BlockPair s(4);
  s.cur.fill([](int, int) { return 10; });
  s.ref.fill([](int, int) { return 12; });
  int x = 1, y = -1, sad = 0;
  fullSearch16x16(s.block(), s.origin(), s.step(), -2, 2, -2, 2, &x, &y, &sad, 0);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, -1);
  EXPECT_EQ(sad, 512);
  // A raised reference row makes the start and every candidate over it
  // worse; of the equal others, the first in row order wins.
  for (int i = 0; i < 16; ++i) s.ref.at(s.m + 1 + i, s.m - 1) = 40;
  fullSearch16x16(s.block(), s.origin(), s.step(), -2, 2, -2, 2, &x, &y, &sad, 0);
  EXPECT_EQ(x, -2);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(sad, 512);
}

TEST(DiamondSearch16x16, FindsAKnownShiftOfASmoothTexture) {
  struct Shift { int dx, dy; };
  for (const Shift sh : {Shift{5, -3}, Shift{-7, 6}, Shift{0, 0}, Shift{8, 8}, Shift{-1, 2}})
    for (const int threshold : {0, -1}) {
      BlockPair s(8);
      s.ref.fill([](int x, int y) { return smooth(x, y); });
      s.cur.fill([&](int x, int y) { return smooth(x + sh.dx, y + sh.dy); });
      std::vector<int> map(17 * 17, 99);
      int x = 0, y = 0, sad = -5;
      diamondSearch16x16(s.block(), s.origin(), s.step(), -8, 8, -8, 8, &x, &y, &sad, map.data(), threshold);
      EXPECT_EQ(x, sh.dx) << sh.dx << "," << sh.dy << " threshold " << threshold;
      EXPECT_EQ(y, sh.dy) << sh.dx << "," << sh.dy << " threshold " << threshold;
      EXPECT_EQ(sad, 0);
      // Every evaluated entry holds its SAD; the others say so with -1.
      if (sh.dx == 0 && sh.dy == 0) continue;  // the start itself ended it: the map is not set up
      int evaluated = 0;
      for (int j = 0; j < 17; ++j)
        for (int i = 0; i < 17; ++i) {
          const int v = map[size_t(j) * 17 + i];
          if (v == -1) continue;
          ++evaluated;
          ASSERT_EQ(v, s.sad(i - 8, j - 8)) << i - 8 << "," << j - 8;
        }
      EXPECT_GT(evaluated, 8);
      EXPECT_LT(evaluated, 17 * 17 / 2);
    }
}

// A threshold that the start reaches returns it with the map untouched; one
// that the best candidate of the first large diamond just reaches stops the
// walk at the first candidate in pattern order with that SAD.
TEST(DiamondSearch16x16, StopsAtTheStartOrTheFirstCandidateAtTheThreshold) {
  static const int kLarge[8][2] = {{-2, 0}, {-1, -1}, {0, -2}, {1, -1}, {2, 0}, {1, 1}, {0, 2}, {-1, 1}};
  BlockPair s(8);
  s.ref.fill([](int x, int y) { return smooth(x, y); });
  s.cur.fill([](int x, int y) { return smooth(x + 5, y - 3); });
  int first = s.sad(kLarge[0][0], kLarge[0][1]), fx = kLarge[0][0], fy = kLarge[0][1];
  for (const auto& o : kLarge)
    if (s.sad(o[0], o[1]) < first) first = s.sad(o[0], o[1]), fx = o[0], fy = o[1];
  ASSERT_FALSE(fx == 5 && fy == -3);  // not the match itself, so the walk would go on
  struct Case {
    int threshold, x, y, sad;
    bool mapTouched;
  };
  for (const Case c : {Case{s.sad(0, 0), 0, 0, s.sad(0, 0), false}, Case{first, fx, fy, first, true}}) {
    std::vector<int> map(17 * 17, 99);
    int x = 0, y = 0, sad = -5;
    diamondSearch16x16(s.block(), s.origin(), s.step(), -8, 8, -8, 8, &x, &y, &sad, map.data(), c.threshold);
    EXPECT_EQ(x, c.x) << c.threshold;
    EXPECT_EQ(y, c.y) << c.threshold;
    EXPECT_EQ(sad, c.sad) << c.threshold;
    EXPECT_EQ(map[8 * 17 + 8], c.mapTouched ? s.sad(0, 0) : 99) << c.threshold;
  }
}

// Candidates equal on both sides: the walk goes the way of the lower
// pattern index (left before right), and a start that ties stays.
TEST(DiamondSearch16x16, TiesKeepTheLowerPatternIndexAndTheStart) {
  BlockPair s(8);
  // The SAD falls with the distance from the start column, the same both ways.
  s.cur.fill([](int, int) { return 0; });
  s.ref.fill([&](int x, int) { return std::max(0, 100 - 6 * std::abs(2 * x - (2 * s.m + 15))); });
  std::vector<int> map(17 * 17);
  int x = 0, y = 0, sad = 0;
  diamondSearch16x16(s.block(), s.origin(), s.step(), -8, 8, -8, 8, &x, &y, &sad, map.data(), -1);
  EXPECT_LT(x, 0);
  EXPECT_EQ(sad, s.sad(x, y));
  BlockPair flat(4);
  flat.ref.fill([](int, int) { return 3; });
  x = 1, y = 2;
  diamondSearch16x16(flat.block(), flat.origin(), flat.step(), -4, 4, -4, 4, &x, &y, &sad, map.data(), -1);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 2);
  EXPECT_EQ(sad, 768);
}

TEST(DiamondSearch16x16, StartOutsideTheWindowIsMovedIntoIt) {
  BlockPair s(8);
  s.ref.fill([](int x, int y) { return texture(x, y); });
  s.cur.fill([](int x, int y) { return texture(x + 3, y - 2); });
  // A 5 x 3 map for the window 2..6 x -3..-1, with a sentinel after it.
  std::vector<int> map(5 * 3 + 1, 12345);
  int x = -8, y = 8, sad = 0;
  diamondSearch16x16(s.block(), s.origin(), s.step(), 2, 6, -3, -1, &x, &y, &sad, map.data(), 0);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, -2);
  EXPECT_EQ(sad, 0);
  EXPECT_EQ(map[15], 12345);
}

TEST(RefineHalfPel16x16, FindsAHalfPixelShiftMadeWithTheSameMeans) {
  struct Case { int vx, vy; };  // the true vector in half pixels
  for (const Case c : {Case{7, -3}, Case{-5, 4}, Case{2, 1}, Case{-1, 0}})
    for (const int dx : {0, 1})
      for (const int dy : {0, 1}) {
        BlockPair s(6);
        s.ref.fill([](int x, int y) { return texture(x, y); });
        // The block is the reference's half-pixel block at the vector.
        const int x0 = s.m + (c.vx >> 1), y0 = s.m + (c.vy >> 1);
        for (int j = 0; j < 16; ++j)
          for (int i = 0; i < 16; ++i) {
            const int a = s.ref.at(x0 + i, y0 + j), b = s.ref.at(x0 + i + 1, y0 + j);
            const int e = s.ref.at(x0 + i, y0 + j + 1), f = s.ref.at(x0 + i + 1, y0 + j + 1);
            int v = a;
            if ((c.vx & 1) && (c.vy & 1)) v = (a + b + e + f + 2) / 4;
            else if (c.vx & 1) v = (a + b + 1) / 2;
            else if (c.vy & 1) v = (a + e + 1) / 2;
            s.cur.at(s.m + i, s.m + j) = uint8_t(v);
          }
        // From each whole pixel next to it (those the vector lies between).
        const int x = (c.vx >> 1) + (c.vx & 1 ? dx : 0), y = (c.vy >> 1) + (c.vy & 1 ? dy : 0);
        int sad = s.sad(x, y);
        short mv[2] = {0, 0};
        refineHalfPel16x16(s.block(), s.origin(), s.step(), -6, 6, -6, 6, x, y, &sad, mv, 0);
        EXPECT_EQ(mv[0], c.vx);
        EXPECT_EQ(mv[1], c.vy);
        EXPECT_EQ(sad, 0);
      }
}

TEST(RefineHalfPel16x16, TriesNoNeighbourBeyondTheWindow) {
  BlockPair s(6);
  s.ref.fill([](int x, int y) { return texture(x, y); });
  // The best match is half a pixel left of x = -2 and half a pixel above y = 1.
  s.cur.fill([&](int x, int y) {
    const int rx = x - 3, ry = y;
    if (rx < 0 || ry < 0 || rx + 1 >= s.ref.w || ry + 1 >= s.ref.h) return 0;
    return (s.ref.at(rx, ry) + s.ref.at(rx + 1, ry) + s.ref.at(rx, ry + 1) + s.ref.at(rx + 1, ry + 1) + 2) / 4;
  });
  for (const Win w : {Win{-2, 4, -6, 6}, Win{-6, 6, 1, 1}, Win{-2, -2, 1, 4}}) {
    const int x = -2, y = 1;
    int sad = s.sad(x, y);
    const int start = sad;
    short mv[2] = {9, 9};
    refineHalfPel16x16(s.block(), s.origin(), s.step(), w.xmin, w.xmax, w.ymin, w.ymax, x, y, &sad, mv, 0);
    const int hx = mv[0] - 2 * x, hy = mv[1] - 2 * y;
    EXPECT_TRUE(hx >= (x > w.xmin ? -1 : 0) && hx <= (x < w.xmax ? 1 : 0)) << hx;
    EXPECT_TRUE(hy >= (y > w.ymin ? -1 : 0) && hy <= (y < w.ymax ? 1 : 0)) << hy;
    EXPECT_EQ(sad, s.halfSad(mv[0], mv[1]));
    EXPECT_LE(sad, start);
  }
  // Inside the window it is found.
  int sad = s.sad(-2, 1);
  short mv[2];
  refineHalfPel16x16(s.block(), s.origin(), s.step(), -6, 6, -6, 6, -2, 1, &sad, mv, 0);
  EXPECT_EQ(mv[0], -5);
  EXPECT_EQ(mv[1], 1);
  EXPECT_EQ(sad, 0);
}

// The refinement by its definition: the eight neighbours in their order,
// each inside the window, the first lower SAD at or below the threshold
// ending the walk.
void bruteRefine(const BlockPair& s, const Win& w, int x, int y, int entry, int threshold, int& rvx, int& rvy,
                 int& rs) {
  static const int kOrder[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  rvx = 2 * x, rvy = 2 * y, rs = entry;
  for (const auto& h : kOrder) {
    if ((h[0] < 0 && x == w.xmin) || (h[0] > 0 && x == w.xmax) || (h[1] < 0 && y == w.ymin) ||
        (h[1] > 0 && y == w.ymax))
      continue;
    const int v = s.halfSad(2 * x + h[0], 2 * y + h[1]);
    if (v < rs) {
      rvx = 2 * x + h[0], rvy = 2 * y + h[1], rs = v;
      if (v <= threshold) return;
    }
  }
}

// Thresholds above 0: the walk stops at the first neighbour that improves on
// the best so far and reaches the threshold, though a later one is better.
TEST(RefineHalfPel16x16, StopsAtTheFirstImprovementThatReachesTheThreshold) {
  BlockPair s(6);
  s.ref.fill([](int x, int y) { return texture(x, y); });
  // The block lies near the half-pixel vector (3, 3): several neighbours of
  // (1, 1) improve on it, the last in the order most.
  s.cur.fill([&](int x, int y) { return texture(x + 1.5, y + 1.5) + (x + y) % 3 - 1; });
  const Win w{-6, 6, -6, 6};
  int stopsEarly = 0;
  for (const int x : {0, 1})
    for (const int y : {0, 1}) {
      const int entry = s.sad(x, y);
      std::vector<int> thresholds = {-1, 0, entry};
      for (int hy = -1; hy <= 1; ++hy)
        for (int hx = -1; hx <= 1; ++hx) thresholds.push_back(s.halfSad(2 * x + hx, 2 * y + hy));
      int fx, fy, fs;
      bruteRefine(s, w, x, y, entry, -1, fx, fy, fs);
      for (const int threshold : thresholds) {
        int vx, vy, want;
        bruteRefine(s, w, x, y, entry, threshold, vx, vy, want);
        stopsEarly += vx != fx || vy != fy;
        int sad = entry;
        short mv[2] = {9, 9};
        refineHalfPel16x16(s.block(), s.origin(), s.step(), w.xmin, w.xmax, w.ymin, w.ymax, x, y, &sad, mv,
                           threshold);
        EXPECT_EQ(mv[0], vx) << x << "," << y << " threshold " << threshold;
        EXPECT_EQ(mv[1], vy) << x << "," << y << " threshold " << threshold;
        EXPECT_EQ(sad, want) << x << "," << y << " threshold " << threshold;
      }
    }
  // The fixture must reach the early stop at all.
  EXPECT_GT(stopsEarly, 2);
}

TEST(SearchBlock16x16, AStartAtTheThresholdReturnsAtOnceInWholePixels) {
  BlockPair s(6);
  s.ref.fill([](int x, int y) { return texture(x, y); });
  s.cur.fill([](int x, int y) { return texture(x + 1, y + 1); });
  std::vector<int> map(13 * 13);
  for (const int mode : {0, 1, 2}) {
    // (7, -3) half pixels starts at the whole pixel (3, -2).
    short mv[2] = {7, -3};
    int sad = -1;
    searchBlock16x16(s.block(), s.origin(), s.step(), -6, 6, -6, 6, &sad, mv, mode, 0, map.data(), 1 << 20);
    EXPECT_EQ(mv[0], 6) << mode;
    EXPECT_EQ(mv[1], -4) << mode;
    EXPECT_EQ(sad, s.sad(3, -2)) << mode;
    // Whole pixels only.
    mv[0] = 7, mv[1] = -3;
    searchBlock16x16(s.block(), s.origin(), s.step(), -6, 6, -6, 6, &sad, mv, mode, 1, map.data(), -1);
    EXPECT_EQ(mv[0], 2) << mode;
    EXPECT_EQ(mv[1], 2) << mode;
    EXPECT_EQ(sad, 0);
  }
}

// A horizontal half-pixel shift: every mode finds it, and at the window's
// right edge mode 1 counts the outside neighbour 1000000 and stays whole.
TEST(SearchBlock16x16, HalfPixelStepsFollowTheWindow) {
  BlockPair s(8);
  s.ref.fill([](int x, int y) { return texture(0.8 * x, 0.8 * y); });
  s.cur.fill([&](int x, int y) {
    const int rx = std::min(x + 3, s.ref.w - 2);
    return (s.ref.at(rx, y) + s.ref.at(rx + 1, y) + 1) / 2;
  });
  std::vector<int> map(17 * 17);
  for (const int mode : {0, 1, 2}) {
    short mv[2] = {0, 0};
    int sad = -1;
    searchBlock16x16(s.block(), s.origin(), s.step(), -8, 8, -8, 8, &sad, mv, mode, 0, map.data(), -1);
    EXPECT_EQ(mv[0], 7) << mode;
    EXPECT_EQ(mv[1], 0) << mode;
    EXPECT_EQ(sad, 0) << mode;
    // The window ends at x = 3: the step right is never taken.
    mv[0] = mv[1] = 0;
    searchBlock16x16(s.block(), s.origin(), s.step(), -8, 3, -8, 8, &sad, mv, mode, 0, map.data(), -1);
    EXPECT_EQ(mv[0], 6) << mode;
    EXPECT_EQ(sad, s.halfSad(mv[0], mv[1])) << mode;
  }
}

// Mode 1 on a window three positions long and one wide, along either axis (so
// the step across it is 0). Profiles along the axis, the block 16 long from
// 0, the reference from -1 to 16; the whole-pixel search ends at 0 with c =
// 16 per line but for the ramp, where it is 16 too.
TEST(SearchBlock16x16, Mode1HalfPixelStepFollowsItsRuleAndKeepsATie) {
  struct Case {
    const char* what;
    int (*block)(int);
    int (*ref)(int);
    int v, sad;  // the half-pixel step along the axis, the SAD (16 lines)
  };
  const Case cases[] = {
      // L = 11, R = 2: right; its mean of 10 and 9 rounds up to 10, a tie.
      {"tie right", [](int i) { return i == 5 ? 11 : 10; }, [](int j) { return j < 0 ? 20 : j < 16 ? 10 : 9; },
       1, 16 * 1},
      {"tie left", [](int i) { return i == 10 ? 11 : 10; }, [](int j) { return j < 0 ? 9 : j < 16 ? 10 : 20; },
       -1, 16 * 1},
      // Right, but the mean of 10 and 8 is 9: worse, back to whole pixels.
      {"worse right", [](int i) { return i == 5 ? 11 : 10; }, [](int j) { return j < 0 ? 20 : j < 16 ? 10 : 8; },
       0, 16 * 1},
      // 2 (R - c) == L - c and 2 (L - c) == R - c: no step.
      {"even right", [](int i) { return i == 5 ? 11 : 10; }, [](int j) { return j < 0 ? 12 : j < 16 ? 10 : 9; },
       0, 16 * 1},
      {"even left", [](int i) { return i == 10 ? 11 : 10; }, [](int j) { return j < 0 ? 9 : j < 16 ? 10 : 12; },
       0, 16 * 1},
      // The block is the half-pixel mean of a ramp: R ties c, the step is exact.
      {"ramp", [](int i) { return 2 * i + 41; }, [](int j) { return 2 * j + 40; }, 1, 0},
  };
  for (const Case& c : cases)
    for (const bool vertical : {false, true}) {
      BlockPair s(2);
      s.cur.fill([&](int x, int y) { return c.block((vertical ? y : x) - s.m); });
      s.ref.fill([&](int x, int y) { return c.ref((vertical ? y : x) - s.m); });
      std::vector<int> map(3, 0);
      short mv[2] = {0, 0};
      int sad = -1;
      const int along = vertical ? 0 : 1, across = 1 - along;
      searchBlock16x16(s.block(), s.origin(), s.step(), -along, along, -across, across, &sad, mv, 1, 0, map.data(),
                       0);
      EXPECT_EQ(mv[vertical], c.v) << c.what << (vertical ? " vertical" : "");
      EXPECT_EQ(mv[!vertical], 0) << c.what << (vertical ? " vertical" : "");
      EXPECT_EQ(sad, c.sad) << c.what << (vertical ? " vertical" : "");
    }
}

TEST(SearchBlock16x16, AWindowWithoutTheOriginStartsInsideIt) {
  BlockPair s(8);
  s.ref.fill([](int x, int y) { return texture(x, y); });
  s.cur.fill([](int x, int y) { return texture(x + 4, y - 2); });
  std::vector<int> map(5 * 3 + 1, 12345);
  for (const int mode : {0, 1}) {
    short mv[2] = {-30, 40};
    int sad = -1;
    searchBlock16x16(s.block(), s.origin(), s.step(), 2, 6, -3, -1, &sad, mv, mode, 1, map.data(), -1);
    EXPECT_EQ(mv[0], 8) << mode;
    EXPECT_EQ(mv[1], -4) << mode;
    EXPECT_EQ(sad, 0);
    EXPECT_EQ(map[15], 12345);
  }
}

TEST(SearchBlock16x16, RejectedCallsWriteNothing) {
  BlockPair s(4);
  short mv[2] = {3, 4};
  int sad = 77;
  std::vector<int> map(9 * 9);
  // Mode 1 without a map, an empty window, windows beyond int16 vectors.
  searchBlock16x16(s.block(), s.origin(), s.step(), -4, 4, -4, 4, &sad, mv, 1, 0, nullptr, 0);
  searchBlock16x16(s.block(), s.origin(), s.step(), 2, 1, -4, 4, &sad, mv, 0, 0, map.data(), 0);
  searchBlock16x16(s.block(), s.origin(), s.step(), -4, 16384, -4, 4, &sad, mv, 0, 0, map.data(), 0);
  searchBlock16x16(s.block(), s.origin(), s.step(), -4, 4, -16385, 4, &sad, mv, 0, 0, map.data(), 0);
  searchBlock16x16(nullptr, s.origin(), s.step(), -4, 4, -4, 4, &sad, mv, 0, 0, map.data(), 0);
  refineHalfPel16x16(s.block(), s.origin(), s.step(), -4, 4, -4, 4, 16384, 0, &sad, mv, 0);
  refineHalfPel16x16(s.block(), s.origin(), s.step(), -4, 4, -4, 4, 0, 0, nullptr, mv, 0);
  EXPECT_EQ(mv[0], 3);
  EXPECT_EQ(mv[1], 4);
  EXPECT_EQ(sad, 77);
}

// ---- the grid driver ---------------------------------------------------------

struct Grid {
  int bx, by, range;
  Frame cur, ref;
  Grid(int blocksX, int blocksY, int r)
      : bx(blocksX), by(blocksY), range(r), cur(16 * blocksX + 2 * r, 16 * blocksY + 2 * r),
        ref(16 * blocksX + 2 * r, 16 * blocksY + 2 * r) {}
  int run(std::vector<int>& mx, std::vector<int>& my, int mode) const {
    return motionSearch16x16(mx.data(), my.data(), ref.px.data(), cur.px.data(), cur.w, range, range, bx, by, range,
                             range, mode);
  }
};

TEST(MotionSearch16x16, EveryBlockIsItsOwnSearchAndTheChangeIsReturned) {
  Grid g(4, 3, 6);
  std::mt19937 rng(17);
  g.ref.fill([](int x, int y) { return texture(x, y); });
  std::uniform_int_distribution<int> noise(-6, 6);
  g.cur.fill([&](int x, int y) { return texture(x + 0.5 * (x / 16), y - 1) + noise(rng); });
  for (const int mode : {0, 1}) {
    std::vector<int> mx(12), my(12);
    for (int i = 0; i < 12; ++i) mx[i] = i % 5 - 2, my[i] = (i * 7) % 9 - 4 + (i == 3 ? 65536 : 0);
    const std::vector<int> sx = mx, sy = my;
    ASSERT_EQ(g.run(mx, my, mode), 1);
    std::vector<int> map(13 * 13);
    for (int b = 0; b < 12; ++b) {
      const int x = g.range + 16 * (b % 4), y = g.range + 16 * (b / 4);
      short mv[2] = {short(sx[b]), short(sy[b])};
      int sad = 0;
      searchBlock16x16(g.cur.ptr(x, y), g.ref.ptr(x, y), g.cur.w, -6, 6, -6, 6, &sad, mv, mode, 0, map.data(), 0);
      EXPECT_EQ(mx[b], mv[0] - short(sx[b])) << "mode " << mode << " block " << b;
      EXPECT_EQ(my[b], mv[1] - short(sy[b])) << "mode " << mode << " block " << b;
    }
  }
}

TEST(MotionSearch16x16, FindsAWholeShiftInBothModesWithAnyThreadCount) {
  Grid g(6, 5, 16);
  g.ref.fill([](int x, int y) { return smooth(x, y); });
  g.cur.fill([](int x, int y) { return smooth(x - 9, y + 5); });
  const int saved = omp_get_max_threads();
  for (const int mode : {0, 1}) {
    std::vector<int> one(30, 0), oneY(30, 0), many(30, 0), manyY(30, 0);
    omp_set_num_threads(1);
    ASSERT_EQ(g.run(one, oneY, mode), 1);
    omp_set_num_threads(std::max(4, saved));
    ASSERT_EQ(g.run(many, manyY, mode), 1);
    EXPECT_EQ(one, many);
    EXPECT_EQ(oneY, manyY);
    for (int b = 0; b < 30; ++b) {
      EXPECT_EQ(one[b], -18) << "mode " << mode << " block " << b;
      EXPECT_EQ(oneY[b], 10) << "mode " << mode << " block " << b;
    }
  }
  omp_set_num_threads(saved);
}

TEST(MotionSearch16x16, RejectionsLeaveTheVectors) {
  Grid g(2, 2, 4);
  std::vector<int> mx = {1, 2, 3, 4}, my = {5, 6, 7, 8};
  const std::vector<int> sx = mx, sy = my;
  const uint8_t* r = g.ref.px.data();
  const uint8_t* c = g.cur.px.data();
  EXPECT_EQ(g.run(mx, my, 2), 0);
  EXPECT_EQ(g.run(mx, my, -1), 0);
  EXPECT_EQ(motionSearch16x16(mx.data(), my.data(), r, c, g.cur.w, 4, 4, 2, 2, -1, 4, 0), 0);
  EXPECT_EQ(motionSearch16x16(mx.data(), my.data(), r, c, g.cur.w, 4, 4, 2, 2, 4, 16384, 1), 0);
  EXPECT_EQ(motionSearch16x16(mx.data(), my.data(), r, c, g.cur.w, 4, 4, -2, 2, 4, 4, 0), 0);
  EXPECT_EQ(motionSearch16x16(nullptr, my.data(), r, c, g.cur.w, 4, 4, 2, 2, 4, 4, 0), 0);
  EXPECT_EQ(motionSearch16x16(mx.data(), my.data(), nullptr, c, g.cur.w, 4, 4, 2, 2, 4, 4, 0), 0);
  // A cost map beyond what the allocator can address.
  EXPECT_EQ(motionSearch16x16(mx.data(), my.data(), r, c, g.cur.w, 4, 4, 2, 2, 16383, 16383, 1), 0);
  EXPECT_EQ(mx, sx);
  EXPECT_EQ(my, sy);
  EXPECT_EQ(motionSearch16x16(mx.data(), my.data(), r, c, g.cur.w, 4, 4, 0, 2, 4, 4, 0), 1);
  EXPECT_EQ(mx, sx);
}

}  // namespace
