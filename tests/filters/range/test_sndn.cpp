// The tile cleaners against their references, their rejections, and what
// they write.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "filters/range/sndn.h"
#include "image/core/parallel.h"
#include "sndn_reference.h"

namespace {

// Tiles of packed RGB with guard bytes before and after each, so that a write
// outside a tile shows.
class Tiles {
 public:
  static constexpr size_t kGuard = 64;
  static constexpr uint8_t kSentinel = 0xA5;

  Tiles(int n, int w, int h, bool is16, uint32_t seed, double noise = 12.0)
      : bytes_(size_t(w) * h * 3 * (is16 ? 2 : 1)) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> g(0.0, noise);
    const double scale = is16 ? 128.0 : 1.0;
    for (int i = 0; i < n; ++i) {
      buf_.emplace_back(bytes_ + 2 * kGuard, kSentinel);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          for (int c = 0; c < 3; ++c) {
            const double base = 90.0 + 2.0 * x + 30.0 * std::sin(0.25 * y + c) + 20 * c + 3 * i;
            const double v = std::clamp((base + g(rng)) * scale, 0.0, 255.0 * scale);
            const size_t k = (size_t(y) * w + x) * 3 + c;
            if (is16)
              reinterpret_cast<uint16_t*>(ptr(i))[k] = uint16_t(std::lround(v));
            else
              ptr(i)[k] = uint8_t(std::lround(v));
          }
    }
  }
  uint8_t* ptr(int i) { return buf_[i].data() + kGuard; }
  std::vector<void*> pointers() {
    std::vector<void*> p;
    for (size_t i = 0; i < buf_.size(); ++i) p.push_back(ptr(int(i)));
    return p;
  }
  const std::vector<std::vector<uint8_t>>& raw() const { return buf_; }
  size_t bytes() const { return bytes_; }
  bool guardsIntact() const {
    for (const auto& b : buf_)
      for (size_t k = 0; k < kGuard; ++k)
        if (b[k] != kSentinel || b[kGuard + bytes_ + k] != kSentinel) return false;
    return true;
  }

 private:
  size_t bytes_;
  std::vector<std::vector<uint8_t>> buf_;
};

using sndnref::Args;

int runLib(int depth, std::vector<void*>& t, const Args& a) {
  if (depth == 0)
    return sndn_8uRGBFn(t.data(), a.n, a.current, a.width, a.height, a.roi[0], a.roi[1], a.roi[2], a.roi[3],
                        a.thresholds, a.radii, a.iterations, a.mode);
  return sndn_RGBFn(depth == 16, t.data(), a.n, a.current, a.width, a.height, a.roi[0], a.roi[1], a.roi[2], a.roi[3],
                    a.thresholds, a.radii, a.iterations, a.mode);
}

void runRef(int depth, std::vector<void*>& t, const Args& a) {
  if (depth == 0)
    sndnref::sndn8(t, a);
  else
    sndnref::sndn32f(depth == 16, t, a);
}

// depth 0: the 8-bit cleaner; 8 and 16: the float cleaner with 8-bit or
// 16-bit tiles.
struct DriverCase {
  std::string name;
  Args args;
};

std::vector<DriverCase> driverCases() {
  const int W = 40, H = 30;
  auto mk = [&](int n, int cur, int mode, int it, float t, float cT, float rad, float cR) {
    return Args{n, cur, W, H, {6, 6, 28, 18}, {t, t * cT, t * cT}, {rad, rad * cR, rad * cR}, it, mode};
  };
  return {
      {"RgbThreeFrames", mk(3, 1, 4, 0, 4, 1, 2.5f, 1)},
      {"RgbDespeckleFive", mk(5, 2, 20, 1, 6, 1.5f, 2.0f, 1)},
      {"RgbTwoFramesIterated", mk(2, 1, 4, 3, 5, 0.5f, 1.5f, 1)},
      {"RgbOneFrame", mk(1, 0, 4, 0, 10, 1, 1, 1)},
      // Three different widths and sigmas: each channel reads its own entry.
      {"RgbOwnWidthPerChannel", Args{3, 1, W, H, {6, 6, 28, 18}, {4, 8, 2.5f}, {2.5f, 1.2f, 1.8f}, 1, 4}},
      {"RgbModeTwoOrSixteen", mk(3, 1, 2, 0, 4, 1, 2.5f, 1)},
      {"RgbModeSixteen", mk(3, 1, 16, 0, 4, 1, 2.5f, 1)},
      {"YcFinal", mk(3, 1, 5, 0, 4, 1.5f, 2.5f, 1.5f)},
      {"YcProcessed", mk(3, 0, 7, 1, 4, 1.5f, 2.5f, 1.5f)},
      {"YcOriginal", mk(3, 1, 3, 0, 4, 1.5f, 2.5f, 1.5f)},
      {"YcConvertOnly", mk(3, 1, 1, 0, 4, 1.5f, 2.5f, 1.5f)},
      {"YcDespeckleFive", mk(5, 2, 21, 2, 8, 2, 3, 0.5f)},
      {"YcSevenFrames", mk(7, 3, 5, 0, 6, 1, 1.2f, 1)},
      {"EdgeRectangleRgb", Args{3, 1, W, H, {0, 6, 28, 18}, {4, 4, 4}, {2.5f, 2.5f, 2.5f}, 1, 4}},
      {"EdgeRectangleYc", Args{3, 1, W, H, {6, 6, 34, 18}, {4, 6, 6}, {2.5f, 3.75f, 3.75f}, 1, 5}},
  };
}

class SndnReference : public ::testing::TestWithParam<DriverCase> {};

TEST_P(SndnReference, AllThreeDepthsMatchBitForBitAndWriteOnlyTheCurrentTile) {
  const Args& a = GetParam().args;
  for (int depth : {0, 8, 16}) {
    const double threshScale = depth == 16 ? 128.0 : 1.0;
    Args s = a;
    for (float& t : s.thresholds) t = static_cast<float>(t * threshScale);
    Tiles lib(s.n, s.width, s.height, depth == 16, 77), ref(s.n, s.width, s.height, depth == 16, 77);
    const auto before = lib.raw();
    auto pl = lib.pointers(), pr = ref.pointers();
    ASSERT_EQ(runLib(depth, pl, s), 1) << depth;
    runRef(depth, pr, s);
    EXPECT_TRUE(lib.guardsIntact()) << depth;
    EXPECT_EQ(lib.raw(), ref.raw()) << depth;
    for (int i = 0; i < s.n; ++i)
      if (i != s.current) {
        EXPECT_EQ(lib.raw()[i], before[i]) << "tile " << i << " depth " << depth;
      }
    // Where a pass ran, the comparison above was not between two untouched
    // tiles. (8-bit tiles through float planes can round back to their input
    // where the three channels' weights, multiplied, leave little weight off
    // the centre.)
    const bool filters = depth != 8 && ((s.mode & 4) || (depth != 0 && !(s.mode & 1))) && s.roi[0] >= 6 &&
                         s.roi[0] + s.roi[2] <= s.width - 6;
    if (filters) {
      EXPECT_NE(lib.raw()[s.current], before[s.current]) << depth;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SndnReference, ::testing::ValuesIn(driverCases()),
                         [](const auto& info) { return info.param.name; });

TEST(Sndn, RejectionsTouchNothing) {
  const int W = 24, H = 20;
  Tiles tiles(3, W, H, true, 5);
  const auto before = tiles.raw();
  auto p = tiles.pointers();
  const float t[3] = {4, 4, 4}, r[3] = {1, 1, 1};
  struct Case {
    std::string name;
    void** tiles;
    int n, current, w, h, roiW, roiH;
    const float *thr, *rad;
    int mode, expected;
  };
  void* withNull[3] = {p[0], nullptr, p[2]};
  const Case cases[] = {
      {"ModeZero", p.data(), 3, 1, W, H, 10, 8, t, r, 0, 1},
      {"ModeZeroEvenWithEightFrames", p.data(), 8, 1, W, H, 10, 8, t, r, 0, 1},
      {"EightFrames", p.data(), 8, 1, W, H, 10, 8, t, r, 4, 0},
      {"CurrentIsCount", p.data(), 3, 3, W, H, 10, 8, t, r, 4, 0},
      {"NegativeCurrent", p.data(), 3, -1, W, H, 10, 8, t, r, 4, 0},
      {"NoFrames", p.data(), 0, -1, W, H, 10, 8, t, r, 5, 0},
      {"NullArray", nullptr, 3, 1, W, H, 10, 8, t, r, 4, 0},
      {"NullTile", withNull, 3, 1, W, H, 10, 8, t, r, 5, 0},
      {"NullThresholds", p.data(), 3, 1, W, H, 10, 8, nullptr, r, 4, 0},
      {"NullRadii", p.data(), 3, 1, W, H, 10, 8, t, nullptr, 4, 0},
      {"ZeroWidth", p.data(), 3, 1, 0, H, 10, 8, t, r, 4, 0},
      {"NegativeHeight", p.data(), 3, 1, W, -2, 10, 8, t, r, 4, 0},
      {"NegativeRoiWidth", p.data(), 3, 1, W, H, -10, 8, t, r, 4, 0},
      {"NegativeRoiHeight", p.data(), 3, 1, W, H, 10, -8, t, r, 3, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sndn_8uRGBFn(c.tiles, c.n, c.current, c.w, c.h, 4, 4, c.roiW, c.roiH, c.thr, c.rad, 1, c.mode),
              c.expected)
        << c.name;
    for (int is16 : {0, 1})
      EXPECT_EQ(sndn_RGBFn(is16, c.tiles, c.n, c.current, c.w, c.h, 4, 4, c.roiW, c.roiH, c.thr, c.rad, 1, c.mode),
                c.expected)
          << c.name << " " << is16;
    EXPECT_EQ(tiles.raw(), before) << c.name;
  }
}

// The 8-bit RGB path without the filter flag writes nothing.
TEST(Sndn, EightBitRgbWithoutFilterFlagWritesNothing) {
  Tiles tiles(3, 24, 20, false, 6);
  const auto before = tiles.raw();
  auto p = tiles.pointers();
  const float t[3] = {4, 4, 4}, r[3] = {1, 1, 1};
  for (int mode : {2, 16, 18})
    EXPECT_EQ(sndn_8uRGBFn(p.data(), 3, 1, 24, 20, 6, 6, 12, 8, t, r, 0, mode), 1) << mode;
  EXPECT_EQ(tiles.raw(), before);
}

// A rectangle that touches the tile edge makes every kernel refuse: the RGB
// path gives the tile back as it was, the YC path its round trip.
TEST(Sndn, EdgeRectangleGivesTheTileOrItsRoundTrip) {
  const int W = 30, H = 24;
  const float t[3] = {8, 8, 8}, r[3] = {2, 2, 2};
  for (int depth : {0, 8, 16}) {
    Tiles tiles(3, W, H, depth == 16, 8);
    const auto before = tiles.raw();
    auto p = tiles.pointers();
    const float tt[3] = {t[0] * (depth == 16 ? 128 : 1), t[1], t[2]};
    Args a{3, 1, W, H, {0, 0, W, H}, {tt[0], tt[1], tt[2]}, {r[0], r[1], r[2]}, 2, 20};
    ASSERT_EQ(runLib(depth, p, a), 1);
    EXPECT_EQ(tiles.raw(), before) << depth;
    a.mode = 5;
    ASSERT_EQ(runLib(depth, p, a), 1);
    Tiles conv(3, W, H, depth == 16, 8);
    auto pc = conv.pointers();
    a.mode = 1;  // conversion only
    ASSERT_EQ(runLib(depth, pc, a), 1);
    EXPECT_EQ(tiles.raw(), conv.raw()) << depth;
  }
}

TEST(Sndn, SixteenBitOutputStopsBelowFullScale) {
  const int W = 20, H = 16;
  std::vector<uint16_t> tile(size_t(W) * H * 3, 32767);
  void* tiles[1] = {tile.data()};
  const float t[3] = {512, 512, 512}, r[3] = {1, 1, 1};
  for (int mode : {4, 20, 5, 7, 3}) {
    std::fill(tile.begin(), tile.end(), 32767);
    ASSERT_EQ(sndn_RGBFn(1, tiles, 1, 0, W, H, 4, 4, 12, 8, t, r, 1, mode), 1);
    EXPECT_EQ(*std::max_element(tile.begin(), tile.end()), 32766) << mode;
  }
  // A flat RGB tile comes back flat at 32766.
  std::fill(tile.begin(), tile.end(), 32767);
  ASSERT_EQ(sndn_RGBFn(1, tiles, 1, 0, W, H, 4, 4, 12, 8, t, r, 0, 4), 1);
  EXPECT_EQ(*std::min_element(tile.begin(), tile.end()), 32766);
}

// Tiles cleaned at the same time on several threads give the bytes of the
// serial runs.
TEST(Sndn, ConcurrentTilesGiveTheSameBytes) {
  const int W = 48, H = 36, kJobs = 8;
  for (int depth : {0, 16}) {
    std::vector<Tiles> serial, parallel;
    for (int j = 0; j < kJobs; ++j) {
      serial.emplace_back(3, W, H, depth == 16, 100 + j);
      parallel.emplace_back(3, W, H, depth == 16, 100 + j);
    }
    const float s = depth == 16 ? 128.0f : 1.0f;
    const Args a{3, 1, W, H, {6, 6, 36, 24}, {4 * s, 6 * s, 6 * s}, {2.5f, 3.75f, 3.75f}, 1, 21};
    for (auto& t : serial) {
      auto p = t.pointers();
      ASSERT_EQ(runLib(depth, p, a), 1);
    }
    parallelFor(kJobs, [&](int j) {
      auto p = parallel[j].pointers();
      (void)runLib(depth, p, a);
    }, ParallelOptions(4));
    for (int j = 0; j < kJobs; ++j) EXPECT_EQ(serial[j].raw(), parallel[j].raw()) << depth << " " << j;
  }
}

}  // namespace
