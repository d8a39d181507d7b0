// SUSAN edge and corner detectors and the classic driver kxsn_8u.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "filters/susan/kxsnfilter.h"
#include "susan_reference.h"

namespace {

struct Table {
  uint8_t* t = nullptr;
  Table(int threshold, int form) { susan_brightness_table(&t, threshold, form); }
  ~Table() { susan_free_brightness_table(t); }
};

// A vertical step: columns below `at` are lo, the rest hi.
std::vector<uint8_t> step(int w, int h, int at, uint8_t lo, uint8_t hi) {
  std::vector<uint8_t> img(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img[y * w + x] = x < at ? lo : hi;
  return img;
}

// A bright square [x0, x1) x [y0, y1) on a dark ground.
std::vector<uint8_t> square(int w, int h, int x0, int y0, int x1, int y1) {
  std::vector<uint8_t> img(size_t(w) * h, 30);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) img[y * w + x] = 200;
  return img;
}

TEST(UsanDetectors, FlatImagesGiveNothing) {
  const int w = 40, h = 30;
  const std::vector<uint8_t> img(size_t(w) * h, 90);
  Table t(20, 6);
  std::vector<int> r(img.size(), -1);
  std::vector<uint8_t> mid(img.size(), 100);
  std::vector<CornerRecord> list(kCornerListSize);
  const auto allZero = [&] {
    for (int v : r)
      if (v != 0) return false;
    return true;
  };
  EXPECT_EQ(usan_response_8u(img.data(), r.data(), t.t, 2650, w, h), 1);
  EXPECT_TRUE(allZero());
  EXPECT_EQ(usan_edges_8u(img.data(), r.data(), mid.data(), t.t, 2650, w, h), 1);
  EXPECT_EQ(usan_edges3x3_8u(img.data(), r.data(), mid.data(), t.t, 0, w, h), 1);
  usan_thin_edges(r.data(), mid.data(), w, h);
  for (uint8_t m : mid) EXPECT_EQ(m, 100);
  for (auto corners : {usan_corners_8u, usan_corners_fast_8u}) {
    list[0].flag = 0;
    EXPECT_EQ(corners(img.data(), r.data(), t.t, 1850, list.data(), w, h), 1);
    EXPECT_EQ(list[0].flag, 7);
    EXPECT_TRUE(allZero());
  }
  // At the limit 3700 itself every interior pixel answers 0 too; above it the
  // response is the surplus.
  EXPECT_EQ(usan_response_8u(img.data(), r.data(), t.t, 3705, w, h), 1);
  EXPECT_EQ(r[10 * w + 10], 5);
  EXPECT_EQ(r[2 * w + 10], 0);
}

TEST(UsanDetectors, EqualMaximaMarkOnlyTheOneAhead) {
  // Columns 9 and 10 of a step between them answer alike; the non-maximum
  // test is strict ahead (+x) and non-strict behind, so only column 10 stays.
  const int w = 20, h = 16;
  const auto img = step(w, h, 10, 20, 220);
  Table t(20, 6);
  std::vector<int> r(img.size());
  std::vector<uint8_t> mid(img.size(), 100);
  EXPECT_EQ(usan_edges_8u(img.data(), r.data(), mid.data(), t.t, 2650, w, h), 1);
  EXPECT_EQ(r[8 * w + 9], r[8 * w + 10]);
  EXPECT_GT(r[8 * w + 9], 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool edge = x == 10 && y >= 4 && y < h - 4;
      EXPECT_EQ(mid[y * w + x], edge ? 1 : 100) << x << "," << y;  // 1: the gradient test
    }
  // The 3x3 detector on the same step.
  std::fill(mid.begin(), mid.end(), 100);
  EXPECT_EQ(usan_edges3x3_8u(img.data(), r.data(), mid.data(), t.t, 0, w, h), 1);
  for (int y = 2; y < h - 2; ++y) EXPECT_LT(mid[y * w + 10], 8) << y;
  for (int y = 0; y < h; ++y) EXPECT_EQ(mid[y * w + 9], 100) << y;
}

TEST(UsanDetectors, NarrowImagesMarkNothing) {
  const int w = 8, h = 20;
  const auto img = step(w, h, 4, 20, 220);
  Table t(20, 6);
  std::vector<int> r(img.size());
  std::vector<uint8_t> mid(img.size(), 100);
  EXPECT_EQ(usan_edges_8u(img.data(), r.data(), mid.data(), t.t, 2650, w, h), 1);
  for (uint8_t m : mid) EXPECT_EQ(m, 100);
  int responding = 0;
  for (int v : r) responding += v > 0;
  EXPECT_GT(responding, 0);  // the response pass still ran
}

TEST(UsanDetectors, ThinningKeepsAStraightEdgeAndDropsIsolatedPoints) {
  const int w = 24, h = 20;
  std::vector<int> r(size_t(w) * h, 50);
  std::vector<uint8_t> mid(size_t(w) * h, 100);
  for (int y = 4; y < h - 4; ++y) mid[y * w + 12] = 1;
  mid[6 * w + 6] = 2;  // alone
  usan_thin_edges(r.data(), mid.data(), w, h);
  EXPECT_EQ(mid[6 * w + 6], 100);
  for (int y = 5; y < h - 5; ++y) EXPECT_EQ(mid[y * w + 12], 1) << y;
}

// A line end grows toward the neighbour whose response, times its
// direction's weight, is largest; with responses near the int range the
// products pass it: the east one, 4 x 6e8, outweighs the north-east one,
// 3 x 7e8, which the new end then reaches as its north.
TEST(UsanDetectors, ThinningExtendsALineEndByTheLargestWeightedResponse) {
  const int w = 16, h = 12, i = 6, j = 8;
  std::vector<int> r(size_t(w) * h, 0);
  std::vector<uint8_t> mid(size_t(w) * h, 100);
  mid[i * w + j - 1] = mid[i * w + j] = 1;  // a line from the west ends at j
  r[i * w + j + 1] = 600000000;
  r[(i - 1) * w + j + 1] = 700000000;
  usan_thin_edges(r.data(), mid.data(), w, h);
  EXPECT_EQ(mid[i * w + j + 1], 4);
  EXPECT_EQ(mid[(i - 1) * w + j + 1], 5);
  EXPECT_EQ(mid[i * w + j], 1);
}

TEST(UsanDetectors, SquareCornersAreFound) {
  const int w = 48, h = 40;
  const auto img = square(w, h, 15, 12, 33, 28);
  Table t(20, 6);
  std::vector<int> r(img.size());
  std::vector<CornerRecord> list(kCornerListSize);
  const int cx[2] = {15, 32}, cy[2] = {12, 27};
  for (auto corners : {usan_corners_8u, usan_corners_fast_8u}) {
    ASSERT_EQ(corners(img.data(), r.data(), t.t, 1850, list.data(), w, h), 1);
    int n = 0;
    while (list[n].flag != 7) {
      ASSERT_EQ(list[n].flag, 0);
      ++n;
    }
    EXPECT_EQ(n, 4);
    for (int i = 0; i < n; ++i) {
      const CornerRecord& c = list[i];
      bool near = false;
      for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) near |= std::abs(c.x - cx[a]) <= 2 && std::abs(c.y - cy[b]) <= 2;
      EXPECT_TRUE(near) << c.x << "," << c.y;
    }
  }
}

// Shapes with straight, diagonal and curved sides on a lightly noisy ground:
// a bright rectangle, a dark disc, a bright triangle, a soft bright blob and
// a one-pixel line, so that sharp, shallow and thin features all answer.
std::vector<uint8_t> shapes(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-3, 3);
  std::vector<uint8_t> img(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int v = 90;
      if (x >= 8 && x < 26 && y >= 7 && y < 22) v = 170;
      if ((x - 44) * (x - 44) + (y - 16) * (y - 16) < 81) v = 25;
      if (y >= 30 && y < 50 && x >= 12 && x - 12 < 2 * (y - 30)) v = 235;
      v += int(120.0 * std::exp(-((x - 46) * (x - 46) + (y - 40) * (y - 40)) / 30.0));
      if (y == 28 && x >= 34 && x < 52) v = 200;
      img[size_t(y) * w + x] = uint8_t(std::clamp(v + noise(rng), 0, 255));
    }
  return img;
}

// The responses, edge marks and corner lists of every detector equal their
// definition worked out pixel by pixel, on shapes whose sides run in every
// direction.
TEST(UsanDetectors, MatchTheirDefinitionPixelByPixel) {
  const int w = 60, h = 56;
  const std::vector<uint8_t> img = shapes(w, h, 17);
  for (const int threshold : {20, 12}) {
    SCOPED_TRACE(testing::Message() << "threshold " << threshold);
    Table t(threshold, 6);
    std::vector<int> r(img.size(), -1);
    std::vector<uint8_t> mid(img.size(), 100);
    ASSERT_EQ(usan_edges_8u(img.data(), r.data(), mid.data(), t.t, 2650, w, h), 1);
    const std::vector<int> r37 = susanref::response(img, w, h, t.t, 2650, false);
    EXPECT_EQ(r, r37);
    EXPECT_EQ(mid, susanref::edges(img, r37, w, h, t.t, 2650, false));
    std::fill(mid.begin(), mid.end(), 100);
    ASSERT_EQ(usan_edges3x3_8u(img.data(), r.data(), mid.data(), t.t, 0, w, h), 1);
    const std::vector<int> r3 = susanref::response(img, w, h, t.t, 730, true);
    EXPECT_EQ(r, r3);
    EXPECT_EQ(mid, susanref::edges(img, r3, w, h, t.t, 730, true));
    ASSERT_EQ(usan_response_8u(img.data(), r.data(), t.t, 3000, w, h), 1);
    EXPECT_EQ(r, susanref::response(img, w, h, t.t, 3000, false));
    ASSERT_EQ(usan_response3x3_8u(img.data(), r.data(), t.t, 0, w, h), 1);
    EXPECT_EQ(r, r3);

    std::vector<CornerRecord> list(kCornerListSize);
    for (const bool fast : {false, true}) {
      SCOPED_TRACE(fast ? "fast corners" : "corners");
      ASSERT_EQ((fast ? usan_corners_fast_8u : usan_corners_8u)(img.data(), r.data(), t.t, 1850, list.data(), w, h),
                1);
      std::vector<int> rRef;
      const std::vector<susanref::Corner> want = susanref::corners(img, w, h, t.t, 1850, fast, rRef);
      EXPECT_EQ(r, rRef);
      std::vector<susanref::Corner> got;
      for (int i = 0; list[i].flag != 7; ++i) {
        ASSERT_EQ(list[i].flag, 0);
        got.push_back({list[i].x, list[i].y, list[i].cogX, list[i].cogY, list[i].brightness});
      }
      EXPECT_EQ(got.size(), want.size());
      EXPECT_TRUE(got == want);
      EXPECT_GE(want.size(), 4u);
    }
  }
}

TEST(UsanDetectors, CornerListsStopBeforeTheirEnd) {
  // Isolated dots every 4 pixels are each a corner of the fast detector:
  // more than the list holds.
  const int w = 640, h = 480;
  std::vector<uint8_t> img(size_t(w) * h, 20);
  for (int y = 0; y < h; y += 4)
    for (int x = 0; x < w; x += 4) img[y * w + x] = 230;
  Table t(20, 6);
  std::vector<int> r(img.size());
  std::vector<CornerRecord> list(kCornerListSize + 1);
  list[kCornerListSize].flag = 12345;  // guard past the list
  ASSERT_EQ(usan_corners_fast_8u(img.data(), r.data(), t.t, 1850, list.data(), w, h), 1);
  for (int i = 0; i < kCornerListSize - 1; ++i) ASSERT_EQ(list[i].flag, 0) << i;
  EXPECT_EQ(list[kCornerListSize - 1].flag, 7);
  EXPECT_EQ(list[kCornerListSize].flag, 12345);
  EXPECT_EQ(list[0].brightness, (230 + 20 * 24) / 25);  // one dot in its 5x5 block
}

TEST(SusanHelpers, MedianRescaleMirrorAndDrawing) {
  const uint8_t ring[9] = {8, 1, 6, 3, 99, 5, 2, 7, 4};
  EXPECT_EQ(median8_8u(ring, 1, 1, 3), 4);

  const int ramp[4] = {-10, 0, 10, 30};
  uint8_t out[4];
  scale_to_8u(ramp, out, 4);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 63);
  EXPECT_EQ(out[2], 127);
  EXPECT_EQ(out[3], 255);
  const int flat[3] = {7, 7, 7};
  uint8_t outFlat[3] = {1, 2, 3};
  scale_to_8u(flat, outFlat, 3);
  for (uint8_t v : outFlat) EXPECT_EQ(v, 0);

  // 3 x 2 image, border 2: rows mirror then columns repeat their edge.
  const uint8_t src[6] = {1, 2, 3, 4, 5, 6};
  uint8_t buffer[7 * 6];
  uint8_t* p = const_cast<uint8_t*>(src);
  int w = 3, h = 2;
  mirror_border_8u(&p, buffer, &w, &h, 2);
  EXPECT_EQ(p, buffer);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 6);
  const uint8_t want[6][7] = {{5, 4, 4, 5, 6, 6, 5}, {2, 1, 1, 2, 3, 3, 2}, {2, 1, 1, 2, 3, 3, 2},
                              {5, 4, 4, 5, 6, 6, 5}, {5, 4, 4, 5, 6, 6, 5}, {2, 1, 1, 2, 3, 3, 2}};
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(buffer[y * 7 + x], want[y][x]) << x << "," << y;

  std::vector<uint8_t> img(25, 50), mid(25, 100);
  mid[12] = 3;
  draw_edges_8u(img.data(), mid.data(), 5, 5, 0);
  for (int i = 0; i < 25; ++i) {
    const int x = i % 5, y = i / 5;
    const bool ringPx = std::abs(x - 2) <= 1 && std::abs(y - 2) <= 1 && i != 12;
    EXPECT_EQ(img[i], i == 12 ? 0 : (ringPx ? 255 : 50)) << i;
  }
  std::fill(img.begin(), img.end(), 50);
  draw_edges_8u(img.data(), mid.data(), 5, 5, 1);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(img[i], i == 12 ? 0 : 50);

  const CornerRecord list[2] = {{2, 2, 0, 0, 0, 0}, {0, 0, 7, 0, 0, 0}};
  std::fill(img.begin(), img.end(), 50);
  draw_corners_8u(img.data(), list, 5, 0);
  for (int i = 0; i < 25; ++i) {
    const int x = i % 5, y = i / 5;
    const bool block = std::abs(x - 2) <= 1 && std::abs(y - 2) <= 1;
    EXPECT_EQ(img[i], i == 12 ? 0 : (block ? 255 : 50)) << i;
  }
}

// Classic smoothing straight from its description: mirrored index, nucleus
// excluded, 8-neighbour median fallback.
std::vector<uint8_t> classicSmoothing(const std::vector<uint8_t>& img, int w, int h, int t, float distance,
                                      bool small3x3) {
  const int m = small3x3 ? 1 : int(1.5 * distance) + 1;
  auto at = [&](int y, int x) {
    // Rows mirror without repeating the edge, columns repeat it: the padded
    // copy's rule.
    y = y < 0 ? -1 - y : (y >= h ? 2 * h - 1 - y : y);
    x = x < 0 ? -1 - x : (x >= w ? 2 * w - 1 - x : x);
    return int(img[y * w + x]);
  };
  std::vector<uint8_t> out(img.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int c = at(y, x);
      int64_t area = 0, total = 0;
      for (int i = -m; i <= m; ++i)
        for (int j = -m; j <= m; ++j) {
          if (i == 0 && j == 0) continue;
          const int v = at(y + i, x + j);
          const int wgt = (small3x3 ? 1 : susanref::maskEntry(i, j, distance)) * susanref::tableEntry(c - v, t, 2);
          area += wgt;
          total += int64_t(wgt) * v;
        }
      if (area != 0) {
        out[y * w + x] = uint8_t(total / area);
      } else {
        int v[8], k = 0;
        for (int i = -1; i <= 1; ++i)
          for (int j = -1; j <= 1; ++j)
            if (i != 0 || j != 0) v[k++] = at(y + i, x + j);
        std::sort(v, v + 8);
        out[y * w + x] = uint8_t((v[3] + v[4]) / 2);
      }
    }
  return out;
}

TEST(Kxsn8u, SmoothingMatchesTheFormulaPerPixel) {
  const int w = 37, h = 29;
  std::mt19937 rng(5);
  std::vector<uint8_t> img(size_t(w) * h);
  for (auto& v : img) v = uint8_t(rng() % 256);
  struct Case {
    int small3x3;
    float distance;
    int t;
  };
  const Case cases[] = {{0, 1.0f, 20}, {0, 2.5f, 30}, {1, 4.0f, 25}, {0, 0.6f, 8}};
  for (const Case& c : cases) {
    auto got = img;
    EXPECT_EQ(kxsn_8u(got.data(), w, h, 0, 0, 0, c.small3x3, c.t, c.distance, 0, 0, 0, 0), 1);
    EXPECT_EQ(got, classicSmoothing(img, w, h, c.t, c.distance, c.small3x3 != 0)) << c.distance;
  }
}

TEST(Kxsn8u, WideWindowsKeepExactSums) {
  // distance 15: a 47 x 47 window of weight up to 10 000 at 255 passes 32
  // bits; a flat 255 image must stay 255.
  const int w = 60, h = 50;
  std::vector<uint8_t> img(size_t(w) * h, 255);
  EXPECT_EQ(kxsn_8u(img.data(), w, h, 0, 0, 0, 0, 20, 15.0f, 0, 0, 0, 0), 1);
  for (uint8_t v : img) ASSERT_EQ(v, 255);
  // Distance 15 itself is smoothed, not refused: a noisy image as the formula says.
  std::mt19937 rng(11);
  std::vector<uint8_t> noisy(size_t(w) * h);
  for (auto& v : noisy) v = uint8_t(rng() % 256);
  auto got = noisy;
  EXPECT_EQ(kxsn_8u(got.data(), w, h, 0, 0, 0, 0, 20, 15.0f, 0, 0, 0, 0), 1);
  EXPECT_EQ(got, classicSmoothing(noisy, w, h, 20, 15.0f, false));
  EXPECT_NE(got, noisy);
}

TEST(Kxsn8u, ModesThatLeaveTheImageUnchanged) {
  const int w = 30, h = 24;
  std::mt19937 rng(9);
  std::vector<uint8_t> noisy(size_t(w) * h);
  for (auto& v : noisy) v = uint8_t(rng() % 256);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    int mode, principle, small3x3, threshold;
    float distance;
    int width;
  };
  const Case cases[] = {
      {"mode 3", 3, 0, 0, 20, 1.0f, w},          {"mode -1", -1, 0, 0, 20, 1.0f, w},
      {"distance 16", 0, 0, 0, 20, 16.0f, w},    {"distance 16, 3x3", 0, 0, 1, 20, 16.0f, w},
      {"distance 0", 0, 0, 0, 20, 0.0f, w},      {"distance NaN", 0, 0, 0, 20, nan, w},
      {"threshold 0", 0, 0, 0, 0, 1.0f, w},      {"threshold -5 edges", 1, 0, 0, -5, 1.0f, w},
      {"too small for its border", 0, 0, 0, 20, 10.0f, w},
  };
  for (const Case& c : cases) {
    auto img = noisy;
    EXPECT_EQ(kxsn_8u(img.data(), c.width, h, c.mode, c.principle, 0, c.small3x3, c.threshold, c.distance, 0, 0, 1850,
                      2650),
              1);
    EXPECT_EQ(img, noisy) << c.what;
  }
  // 37-point edges on a width of 8 draw nothing.
  auto narrow = step(8, 20, 4, 20, 220);
  const auto before = narrow;
  EXPECT_EQ(kxsn_8u(narrow.data(), 8, 20, 1, 0, 0, 0, 20, 1.0f, 1, 0, 1850, 2650), 1);
  EXPECT_EQ(narrow, before);
  EXPECT_EQ(kxsn_8u(nullptr, 8, 20, 1, 0, 0, 0, 20, 1.0f, 1, 0, 1850, 2650), 1);
}

TEST(Kxsn8u, FlatImagesStayFlatInEveryMode) {
  const int w = 32, h = 24;
  for (int mode = 0; mode <= 2; ++mode)
    for (int small3x3 = 0; small3x3 <= 1; ++small3x3)
      for (int quick = 0; quick <= 1; ++quick) {
        std::vector<uint8_t> img(size_t(w) * h, 77);
        EXPECT_EQ(kxsn_8u(img.data(), w, h, mode, 0, quick, small3x3, 20, 1.5f, 1, 0, 1850, 2650), 1);
        for (uint8_t v : img) ASSERT_EQ(v, 77) << mode << small3x3 << quick;
      }
}

TEST(Kxsn8u, IsolatedPixelTakesTheNeighbourMedian) {
  const int w = 12, h = 12;
  std::vector<uint8_t> img(size_t(w) * h, 40);
  img[5 * w + 5] = 200;
  img[5 * w + 6] = 44;  // a neighbour: the median of 40 x7 and 44 is 40
  EXPECT_EQ(kxsn_8u(img.data(), w, h, 0, 0, 0, 0, 10, 1.0f, 0, 0, 0, 0), 1);
  EXPECT_EQ(img[5 * w + 5], 40);
}

TEST(Kxsn8u, PrincipleOneWithModeZeroGivesTheEdgeResponse) {
  const int w = 24, h = 20;
  const auto img = step(w, h, 12, 20, 220);
  auto viaZero = img, viaOne = img;
  EXPECT_EQ(kxsn_8u(viaZero.data(), w, h, 0, 1, 0, 0, 20, 1.0f, 0, 0, 1850, 2650), 1);
  EXPECT_EQ(kxsn_8u(viaOne.data(), w, h, 1, 1, 0, 0, 20, 1.0f, 0, 0, 1850, 2650), 1);
  EXPECT_EQ(viaZero, viaOne);
  Table t(20, 6);
  std::vector<int> r(img.size());
  EXPECT_EQ(usan_response_8u(img.data(), r.data(), t.t, 2650, w, h), 1);
  std::vector<uint8_t> want(img.size());
  scale_to_8u(r.data(), want.data(), w * h);
  EXPECT_EQ(viaOne, want);
  EXPECT_EQ(viaOne[8 * w + 11], 255);
  EXPECT_EQ(viaOne[8 * w + 2], 0);
}

TEST(Kxsn8u, EdgesAndCornersAreDrawn) {
  const int w = 48, h = 40;
  const auto img = square(w, h, 15, 12, 33, 28);
  auto edges = img;
  EXPECT_EQ(kxsn_8u(edges.data(), w, h, 1, 0, 0, 0, 20, 1.0f, 1, 1, 1850, 2650), 1);
  int black = 0;
  for (uint8_t v : edges) black += v == 0;
  EXPECT_GT(black, 40);  // the square's outline
  EXPECT_EQ(edges[20 * w + 24], 200);
  auto corners = img;
  EXPECT_EQ(kxsn_8u(corners.data(), w, h, 2, 0, 0, 0, 20, 1.0f, 0, 1, 1850, 2650), 1);
  black = 0;
  for (uint8_t v : corners) black += v == 0;
  EXPECT_EQ(black, 4);
}

// Every detector branch of the driver gives what its operations give called
// by hand in the order the driver runs them: the form-6 table, the detector
// with its own limit, then the rescaling or the drawing.
TEST(Kxsn8u, DetectorBranchesAreTheirOperationsInTurn) {
  const int w = 60, h = 56, maxCorners = 1850;
  const std::vector<uint8_t> img = shapes(w, h, 23);
  struct Case {
    const char* what;
    int mode, principle, quick, small3x3, thin, drawMode;
    int maxEdges = 2650;
  };
  const Case cases[] = {
      {"edges, 37 points, thinned, marks", 1, 0, 0, 0, 1, 0},
      // Responses near the limit: the thinning weighs them in 64 bits.
      {"edges, 37 points, thinned, marks, limit 6e8", 1, 0, 0, 0, 1, 0, 600000000},
      {"edges, 37 points, centres only", 1, 0, 0, 0, 0, 1},
      {"edges, 3x3, thinned, centres only", 1, 0, 0, 1, 1, 1},
      {"edge response, 37 points", 1, 2, 0, 0, 0, 0},
      {"edge response, 3x3", 1, 2, 0, 1, 0, 0},
      {"corners, marks", 2, 0, 0, 0, 0, 0},
      {"fast corners, centres only", 2, 0, 1, 0, 0, 1},
      {"corner response", 2, 1, 0, 0, 0, 0},
  };
  Table t(20, 6);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const int maxEdges = k.maxEdges;
    std::vector<uint8_t> byHand = img;
    std::vector<int> r(img.size());
    if (k.principle != 0) {
      if (k.mode == 1 && k.small3x3 != 0)
        ASSERT_EQ(usan_response3x3_8u(img.data(), r.data(), t.t, maxEdges, w, h), 1);
      else
        ASSERT_EQ(usan_response_8u(img.data(), r.data(), t.t, k.mode == 1 ? maxEdges : maxCorners, w, h), 1);
      scale_to_8u(r.data(), byHand.data(), w * h);
    } else if (k.mode == 1) {
      std::vector<uint8_t> mid(img.size(), 100);
      ASSERT_EQ((k.small3x3 ? usan_edges3x3_8u : usan_edges_8u)(img.data(), r.data(), mid.data(), t.t, maxEdges, w, h),
                1);
      if (k.thin != 0) usan_thin_edges(r.data(), mid.data(), w, h);
      draw_edges_8u(byHand.data(), mid.data(), w, h, k.drawMode);
    } else {
      std::vector<CornerRecord> list(kCornerListSize);
      ASSERT_EQ((k.quick ? usan_corners_fast_8u : usan_corners_8u)(img.data(), r.data(), t.t, maxCorners, list.data(),
                                                                    w, h),
                1);
      draw_corners_8u(byHand.data(), list.data(), w, k.drawMode);
    }
    std::vector<uint8_t> got = img;
    ASSERT_EQ(kxsn_8u(got.data(), w, h, k.mode, k.principle, k.quick, k.small3x3, 20, 1.0f, k.thin, k.drawMode,
                      maxCorners, maxEdges),
              1);
    EXPECT_EQ(got, byHand);
    EXPECT_NE(got, img);
  }
}

}  // namespace
