// The 2x frame: its tile grid and progress calls, the luma against the 2x
// engine over the same grid, the sharpening gate, the chroma modes against a
// scalar reference, missing inputs, cancel, thread independence, and quality
// on real footage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <tuple>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "engines/sr2x/sr2x_frames.h"
#include "image/core/image_ops.h"
#include "image/edge/enh_edge.h"
#include "pipeline/frames/Frame2X.h"
#include "pipeline/graph/owned_frames.h"
#include "support/lanczos.h"
#include "support/test_images.h"

namespace {

constexpr int kInputs = 7;

// Counts progress calls; answers `cancel` at call `at` (0 never), or throws
// there when `throwAt` is set.
struct Progress {
  // calls counts every invocation before it is compared, so at is 1-based: at = 1 fires on the
  // first call, and at = 0 never matches because calls is at least 1 by then.
  int calls = 0, at = 0, cancel = 0;
  bool throwAt = false;
  // Has the callback signature handed to CFrame2XP, with user pointing at this Progress; returning
  // 0 lets the frame go on, while a nonzero cancel value is what computeFrame hands back in
  // ACancelStopsEveryLaterTile.
  static int ask(void* user) {
    auto& p = *static_cast<Progress*>(user);
    ++p.calls;
    if (p.calls == p.at) {
      if (p.throwAt) throw std::runtime_error("progress");
      return p.cancel;
    }
    return 0;
  }
};

// Seven input frames of W x H at times 0, 8, .., 48 (all planes from
// gen(k, plane, x, y)), a 2x frame reading them, its parameters.
template <class T>
struct Rig {
  // These members are declared before frame, so they are constructed before frame takes their
  // addresses and are destroyed after it.
  Rez2XParams params;
  DependTimes2X deps{8};
  OwnedFrames<CFrameP<T>> inputs;
  Progress progress;
  std::unique_ptr<CFrame2XP<T>> frame;

  Rig(int W, int H, const std::function<int(int, int, int, int)>& gen, T sentinel = T(77)) {
    // The constructor overwrites count with kInputs; a test may change it afterwards, as
    // RefusesDependencyRecordsWithoutSevenTimes does with 5.
    deps.count = kInputs;
    for (int k = 0; k < kInputs; ++k) {
      CFrameP<T>& f = inputs.add(W, H);
      // Times run 0, 8, ..., 48, so the middle input 3 sits at 24, the time AMissingMiddle gives
      // the frame.
      f.time = 8 * k;
      for (int p = 0; p < 3; ++p)
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < W; ++x) f.planes[p].at(x, y) = static_cast<T>(gen(k, p, x, y));
    }
    // The output is 2W x 2H at time 0 and reads the rig's own inputs, dependencies, parameters and
    // progress through pointers.
    frame = std::make_unique<CFrame2XP<T>>(2 * W, 2 * H, 0, &inputs.list, &deps, &params, &Progress::ask, &progress);
    // Every output sample starts at the sentinel (77 by default), so a sample still at 77 after
    // computeFrame shows that nothing wrote it.
    for (int p = 0; p < 3; ++p) fillPlane(frame->planes[p], sentinel);
  }
  CFrameP<T>& input(int k) { return inputs.frame(k); }
  static void fillPlane(Image<T>& img, T v) {
    for (int y = 0; y < img.height; ++y) std::fill(img.rowPtr(y), img.rowPtr(y) + img.width, v);
  }
};

// The largest sample value of T; the random chroma test draws from 0 to kMax inclusive.
template <class T>
constexpr int kMax = sizeof(T) == 1 ? 255 : 32767;

// Real luma (the city pan) in the sample range of T, chroma patterns.
template <class T>
int cityGen(int k, int p, int x, int y) {
  // The seven PNG frames are loaded once per instantiation of T, on the first call, and are then
  // shared by every rig that uses this generator.
  static const auto frames = [] {
    std::vector<Image<uint8_t>> f(kInputs);
    for (int i = 0; i < kInputs; ++i)
      vptest::pictureChannel(vptest::loadPng(vptest::dataPath("city_03" + std::to_string(i) + ".png"), 1), 0, f[i]);
    return f;
  }();
  const Image<uint8_t>& f = frames[static_cast<size_t>(k)];
  // Luma wraps with modulo, so any W and H can read the picture. Chroma is a pattern in x, y, k
  // and p; for example x = 1, y = 0, k = 0, p = 1 gives (7 + 50) % 256 = 57.
  const int v = p == 0 ? f.at(x % f.width, y % f.height) : (x * 7 + y * 13 + k * 29 + p * 50) % 256;
  // For 16-bit samples, v << 7 is v * 128, so 255 becomes 32640, which stays below 32767.
  return sizeof(T) == 1 ? v : v << 7;
}

template <class T>
bool equalPlanes(const Image<T>& a, const Image<T>& b, int w, int h) {
  // Only the top-left w x h samples are compared, which lets callers leave out the repeated last
  // row and column.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (a.at(x, y) != b.at(x, y)) return false;
  return true;
}

template <class T>
bool lastRowAndColumnRepeat(const Image<T>& p) {
  // Reads row h - 2 and column w - 2, so the plane needs a width and height of at least 2.
  const int w = p.width, h = p.height;
  for (int x = 0; x < w; ++x)
    if (p.at(x, h - 1) != p.at(x, h - 2)) return false;
  for (int y = 0; y < h; ++y)
    if (p.at(w - 1, y) != p.at(w - 2, y)) return false;
  return true;
}

// ---- grid ------------------------------------------------------------------------------------

TEST(Frame2XGrid, TilesOfAbout128InputSamplesAtLeastFourByFour) {
  struct Case {
    int W, H, nx, ny, tileW, tileH;
  };
  // Each grid covers its side: 5 x 146 = 730 >= 720 and 4 x 122 = 488 >= 480. A 1 x 1 or 6 x 6
  // input still gets 4 x 4 tiles, of sides 2 and 4, so most of those tiles lie outside the frame.
  const Case cases[] = {
      {720, 480, 5, 4, 146, 122},  {1920, 1080, 15, 8, 130, 138}, {352, 224, 4, 4, 90, 58},
      {6, 6, 4, 4, 4, 4},          {1, 1, 4, 4, 2, 2},            {704, 400, 5, 4, 142, 102},
  };
  for (const Case& c : cases) {
    const Frame2XGrid g(c.W, c.H);
    EXPECT_EQ(g.nx, c.nx) << c.W;
    EXPECT_EQ(g.ny, c.ny) << c.H;
    EXPECT_EQ(g.tileW, c.tileW) << c.W;
    EXPECT_EQ(g.tileH, c.tileH) << c.H;
  }
  const Frame2XGrid six(6, 6);
  // Origins are t * tileW in input samples: 0, 4, 8, 12 for the 6-wide grid, so tiles 2 and 3
  // start beyond the input.
  for (int t = 0; t < 4; ++t) EXPECT_EQ(six.originX(t), 4 * t);
}

TEST(Frame2X, AsksProgressOnceBeforeEveryTileEvenThoseOutsideTheFrame) {
  // The expected count is nx * ny from the grid test: 5 x 4 = 20 for 720 x 480, and 4 x 4 = 16 for
  // both 6 x 6 and 352 x 224.
  for (const auto& [W, H, calls] : {std::tuple{720, 480, 20}, std::tuple{6, 6, 16}, std::tuple{352, 224, 16}}) {
    Rig<uint8_t> rig(W, H, [](int, int, int x, int y) { return (x + y) % 256; });
    EXPECT_EQ(rig.frame->computeFrame(), 0);
    EXPECT_EQ(rig.progress.calls, calls) << W << " x " << H;
  }
}

TEST(Frame2X, NullProgressContinues) {
  Rig<uint8_t> rig(40, 30, [](int, int, int x, int) { return x; });
  // With no callback the frame runs to the end and returns 0; the repeated edges show that its
  // last step ran.
  rig.frame->progress = nullptr;
  EXPECT_EQ(rig.frame->computeFrame(), 0);
  EXPECT_TRUE(lastRowAndColumnRepeat(rig.frame->planes[0]));
}

// ---- luma ------------------------------------------------------------------------------------

template <class T>
class Frame2XTyped : public ::testing::Test {};
using SampleTypes = ::testing::Types<uint8_t, int16_t>;
TYPED_TEST_SUITE(Frame2XTyped, SampleTypes);

TYPED_TEST(Frame2XTyped, LumaIsTheEngineOverTheGridWithTheLastRowAndColumnRepeated) {
  using T = TypeParam;
  const int W = 176, H = 112;
  Rig<T> rig(W, H, cityGen<T>);
  rig.params.sharpEdge = 1.0f;
  rig.params.threshold = 5.0f;
  rig.params.lumaThreshold = 2.5f;
  rig.params.temporal = 0.5f;
  rig.params.sharpKernel = 1.2f;
  rig.params.nrLevel = 2;
  ASSERT_EQ(rig.frame->computeFrame(), 0);

  Image<T> expected(2 * W, 2 * H);
  const Image<T>* luma[kInputs];
  for (int k = 0; k < kInputs; ++k) luma[k] = &rig.input(k).planes[0];
  // frame2XSettings scales thresholds by 128 for 16-bit samples: 5 becomes 640.
  EXPECT_EQ(frame2XSettings(rig.params, sizeof(T) == 2, false).threshold[1], sizeof(T) == 2 ? 640.0f : 5.0f);
  // The engine's settings by phase (0,0), (1,0), (0,1), (1,1): the luma
  // threshold on the input samples, the threshold elsewhere (both x 128 for
  // 16-bit samples), fusion scale 1/255, nrLevel candidates of each kind.
  const float scale = sizeof(T) == 2 ? 128.0f : 1.0f;
  Sr2xParams settings;
  settings.threshold[0] = 2.5f * scale;
  settings.threshold[1] = settings.threshold[2] = settings.threshold[3] = 5.0f * scale;
  settings.sharpness = 1.2f;
  for (float& w : settings.estimateWeight) w = 0.0039215689f;
  // Both candidate counts come from nrLevel 2, and the balance comes from temporal 0.5.
  settings.counts[0] = settings.counts[1] = 2;
  for (float& b : settings.balance) b = 0.5f;
  settings.showWeights = 0;
  const Frame2XGrid g(W, H);
  // Only tiles whose origin lies inside the input are given to the engine, which writes each one
  // at its doubled position in expected; the frame skips the others too, though it still asks
  // progress for them.
  for (int t = 0; t < g.count(); ++t)
    if (g.originX(t) < W && g.originY(t) < H) {
      ASSERT_EQ(sr2xFrames<T>(luma, kInputs, g.originX(t), g.originY(t), g.tileW, g.tileH, &expected, settings), 1);
    }
  // The last row and column are left out because the frame overwrites them with copies of their
  // neighbours.
  EXPECT_TRUE(equalPlanes(rig.frame->planes[0], expected, 2 * W - 1, 2 * H - 1));
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(lastRowAndColumnRepeat(rig.frame->planes[k])) << k;
}

TYPED_TEST(Frame2XTyped, SharpensOnlyAboveOnePointZeroFive) {
  using T = TypeParam;
  const int W = 96, H = 64;
  // Each call builds a fresh rig, so the three runs differ only in sharpEdge.
  auto luma = [&](float sharpEdge) {
    Rig<T> rig(W, H, cityGen<T>);
    rig.params.sharpEdge = sharpEdge;
    rig.params.sharpKernel = 1.2f;  // the engine's sharpness, apart from the edge sharpening's
    EXPECT_EQ(rig.frame->computeFrame(), 0);
    Image<T> out(2 * W, 2 * H);
    // The luma is copied out because the rig and its frame are destroyed when the lambda returns.
    EXPECT_EQ(copyImage<T>(&rig.frame->planes[0], &out), vpp::kOk);
    return out;
  };
  // 1.0 and 1.05 must give the same picture, and 1.1 must equal the unsharpened picture passed
  // through sharpenEnlargedLuma with 1.1, so sharpening starts strictly above 1.05.
  const Image<T> plain = luma(1.0f), gate = luma(1.05f), sharp = luma(1.1f);
  EXPECT_TRUE(equalPlanes(gate, plain, 2 * W, 2 * H));
  Image<T> expected(2 * W, 2 * H);
  EXPECT_EQ(copyImage<T>(&plain, &expected), vpp::kOk);
  sharpenEnlargedLuma(expected, 1.1f);
  EXPECT_TRUE(equalPlanes(sharp, expected, 2 * W, 2 * H));
  EXPECT_FALSE(equalPlanes(sharp, plain, 2 * W, 2 * H));
}

// ---- chroma ----------------------------------------------------------------------------------

// The enlarged chroma from P00 by the rule of the phases, with the overwrites
// of P10 at column W-2 and row H-2, then the last row and column repeated.
template <class T>
Image<T> chromaReference(const Image<T>& c) {
  const int W = c.width, H = c.height;
  auto mean = [](int a, int b) {
    const int s = a + b;
    // Rounds halves to even: a sum of 3 gives (3 + 1) >> 1 = 2, and a sum of 5 gives (5 + 0) >> 1
    // = 2.
    return (s + ((s >> 1) & 1)) >> 1;
  };
  Image<int> p10(W, H), p01(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // The last column (or row) has no neighbour, so it keeps the P00 value.
      p10.at(x, y) = x < W - 1 ? mean(c.at(x, y), c.at(x + 1, y)) : c.at(x, y);
      p01.at(x, y) = y < H - 1 ? mean(c.at(x, y), c.at(x, y + 1)) : c.at(x, y);
    }
  // The guards keep 1-wide or 1-tall inputs from indexing column or row -1.
  if (W >= 2)
    for (int y = 0; y < H; ++y) p10.at(W - 2, y) = c.at(W - 2, y);
  if (H >= 2)
    for (int x = 0; x < W; ++x) p10.at(x, H - 2) = c.at(x, H - 2);
  Image<T> big(2 * W, 2 * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      big.at(2 * x, 2 * y) = c.at(x, y);
      big.at(2 * x + 1, 2 * y) = T(p10.at(x, y));
      big.at(2 * x, 2 * y + 1) = T(p01.at(x, y));
      // The diagonal phase averages P01 and P10 after the overwrites, so the overwritten values
      // feed it too.
      big.at(2 * x + 1, 2 * y + 1) = T(mean(p01.at(x, y), p10.at(x, y)));
    }
  // The row is repeated first, so the column copy that follows carries big(2W-2, 2H-2) into the
  // corner.
  for (int x = 0; x < 2 * W; ++x) big.at(x, 2 * H - 1) = big.at(x, 2 * H - 2);
  for (int y = 0; y < 2 * H; ++y) big.at(2 * W - 1, y) = big.at(2 * W - 2, y);
  return big;
}

TYPED_TEST(Frame2XTyped, MiddleChromaIsEnlargedByTheRuleOfThePhases) {
  using T = TypeParam;
  // 1 x 5 and 6 x 1 exercise the guards in chromaReference, and 2 x 2 exercises both overwrites at
  // index 0.
  for (const auto& [W, H] : {std::pair{37, 23}, std::pair{2, 2}, std::pair{1, 5}, std::pair{6, 1}}) {
    std::mt19937 rng(W * 100 + H);
    Rig<T> rig(W, H, [&](int, int, int, int) { return int(rng() % (kMax<T> + 1)); });
    // Mode 0 takes chroma from the middle input alone, hence input 3 in the reference.
    rig.params.chromaTemporal = 0;
    ASSERT_EQ(rig.frame->computeFrame(), 0) << W << " x " << H;
    for (int k = 1; k <= 2; ++k) {
      const Image<T> expected = chromaReference(rig.input(3).planes[k]);
      EXPECT_TRUE(equalPlanes(rig.frame->planes[k], expected, 2 * W, 2 * H)) << W << " x " << H << " plane " << k;
    }
  }
}

TYPED_TEST(Frame2XTyped, TemporalChromaIsThePerPixelMedian) {
  using T = TypeParam;
  const int scale = sizeof(T) == 1 ? 1 : 128;
  const int values[kInputs] = {250, 10, 10, 200, 30, 90, 0};  // inputs 2, 3, 4: 10, 200, 30
  struct Case {
    int mode, median;
  };
  // Mode 0 takes input 3 (200). Mode 1 takes the median of inputs 2 to 4 (10, 200, 30), which is
  // 30. Mode 2 takes the median of inputs 1 to 5, which is also 30 with these values; the rig
  // below separates the two modes.
  for (const Case c : {Case{0, 200}, Case{1, 30}, Case{2, 30}}) {
    Rig<T> rig(20, 12, [&](int k, int p, int, int) { return p == 0 ? 100 : values[k] * scale; });
    rig.params.chromaTemporal = c.mode;
    ASSERT_EQ(rig.frame->computeFrame(), 0);
    EXPECT_EQ(int(rig.frame->planes[1].at(7, 5)), c.median * scale) << "mode " << c.mode;
    // (39, 23) is the bottom-right corner of the 40 x 24 output, so the repeated edge samples must
    // carry the median as well.
    EXPECT_EQ(int(rig.frame->planes[2].at(39, 23)), c.median * scale) << "mode " << c.mode;
  }
  // Five inputs: 10, 10, 200, 30, 90 -> 30; with input 1 at 100: 10, 100, 200, 30, 90 -> 90.
  Rig<T> rig(20, 12, [&](int k, int p, int, int) { return p == 0 ? 100 : (k == 1 ? 100 : values[k]) * scale; });
  rig.params.chromaTemporal = 2;
  ASSERT_EQ(rig.frame->computeFrame(), 0);
  EXPECT_EQ(int(rig.frame->planes[1].at(3, 3)), 90 * scale);
}

TEST(Frame2X, AnUnknownChromaModeFailsAfterTheLuma) {
  Rig<uint8_t> rig(40, 24, [](int, int, int x, int y) { return (3 * x + y) % 200; });
  rig.params.chromaTemporal = 3;
  // Mode 3 is refused only after the luma has been written.
  EXPECT_EQ(rig.frame->computeFrame(), ERR_BAD_CHROMA_MODE);
  EXPECT_NE(int(rig.frame->planes[0].at(10, 10)), 77) << "luma computed";
  EXPECT_EQ(int(rig.frame->planes[1].at(10, 10)), 77) << "chroma untouched";
}

// ---- missing inputs, refusals, cancel ----------------------------------------------------------

TEST(Frame2X, AMissingMiddleLeavesTheFrameUncachedAndUntouched) {
  Rig<uint8_t> rig(40, 24, [](int, int, int x, int) { return x; });
  // When the middle input is missing, computeFrame returns 0 rather than an error, resets the
  // frame's time to TIME_NONE, asks no progress and writes no sample.
  rig.input(3).time = TIME_NONE;
  // The time is set to 24 so the test can see it reset.
  rig.frame->time = 24;
  EXPECT_EQ(rig.frame->computeFrame(), 0);
  EXPECT_EQ(rig.frame->time, TIME_NONE);
  EXPECT_EQ(rig.progress.calls, 0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(int(rig.frame->planes[k].at(5, 5)), 77);
}

TEST(Frame2X, AMissingNeighbourMakesTheLumaSpatialOnly) {
  // The missing input holds garbage that must not matter; the result equals
  // the one of inputs all present with the temporal weight 0 and that input
  // a copy of the middle. The first and the last input alike.
  for (const int gone : {0, kInputs - 1}) {
    // The wrapper turns the function template into something Rig's std::function can hold.
    auto gen = [](int k, int p, int x, int y) { return cityGen<uint8_t>(k, p, x, y); };
    Rig<uint8_t> missing(96, 64, gen), spatial(96, 64, gen);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 96; ++x) missing.input(gone).planes[0].at(x, y) = uint8_t((x * y) & 255);
    missing.input(gone).time = TIME_NONE;
    spatial.params.temporal = 0.0f;
    // The spatial-only reference copies the middle luma into the place of the missing input and
    // sets the temporal weight to 0.
    EXPECT_EQ(copyImage<uint8_t>(&spatial.input(3).planes[0], &spatial.input(gone).planes[0]), vpp::kOk);
    ASSERT_EQ(missing.frame->computeFrame(), 0);
    ASSERT_EQ(spatial.frame->computeFrame(), 0);
    EXPECT_TRUE(equalPlanes(missing.frame->planes[0], spatial.frame->planes[0], 192, 128)) << "input " << gone;
    // computedWith.temporal stays at 0.65 with the parameters left at their defaults, and not at
    // the 0 the missing neighbour forces on the luma.
    EXPECT_EQ(missing.frame->computedWith.temporal, 0.65f) << "the record itself is not changed";
  }
}

TEST(Frame2X, RefusesDependencyRecordsWithoutSevenTimes) {
  Rig<uint8_t> rig(16, 16, [](int, int, int, int) { return 5; });
  rig.deps.count = 5;
  // The count is checked before any tile, so there are no progress calls and no sample is written.
  EXPECT_EQ(rig.frame->computeFrame(), ERR_BAD_2X_DEPENDS);
  EXPECT_EQ(rig.progress.calls, 0);
  EXPECT_EQ(int(rig.frame->planes[0].at(0, 0)), 77);
}

TEST(Frame2X, ACancelStopsEveryLaterTile) {
  for (const int threads : {1, 8}) {
    Rig<uint8_t> rig(352, 224, [](int, int, int x, int y) { return (x ^ y) & 255; });
    rig.frame->threads = threads;
    // The cancel falls on the very first call, and with 8 threads too only that one call may
    // happen; the cancel value itself is what computeFrame returns.
    rig.progress.at = 1;
    rig.progress.cancel = 4242;
    EXPECT_EQ(rig.frame->computeFrame(), 4242);
    EXPECT_EQ(rig.progress.calls, 1);
    const Image<uint8_t>& y = rig.frame->planes[0];
    for (int r = 0; r < y.height; ++r)
      for (int c = 0; c < y.width; ++c) ASSERT_EQ(int(y.at(c, r)), 77) << "no tile ran";
  }
}

TEST(Frame2X, AnExceptionInATileStopsTheLoopAndPassesOn) {
  Rig<uint8_t> rig(352, 224, [](int, int, int x, int) { return x & 255; });
  rig.frame->threads = 1;
  rig.progress.at = 3;
  rig.progress.throwAt = true;
  // With one thread, the exception thrown at the third progress call leaves computeFrame, so no
  // further call is made and the chroma step never runs.
  EXPECT_THROW((void)rig.frame->computeFrame(), std::runtime_error);
  EXPECT_EQ(rig.progress.calls, 3);
  EXPECT_EQ(int(rig.frame->planes[1].at(0, 0)), 77) << "no chroma";
}

TYPED_TEST(Frame2XTyped, OneAndManyThreadsGiveTheSameFrame) {
  using T = TypeParam;
  auto run = [](int threads) {
    // The rig is kept behind a pointer because its frame holds addresses of the rig's members;
    // moving the rig would leave those addresses stale.
    auto rig = std::make_unique<Rig<T>>(176, 112, cityGen<T>);
    rig->params.chromaTemporal = 1;
    rig->frame->threads = threads;
    EXPECT_EQ(rig->frame->computeFrame(), 0);
    return rig;
  };
  const auto one = run(1), many = run(8);
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(equalPlanes(one->frame->planes[k], many->frame->planes[k], 352, 224)) << k;
}

// ---- quality -----------------------------------------------------------------------------------

TEST(Frame2X, RealFootageAtTheDefaultsBeatsLanczos3) {
  // The city pan lightly blurred ([1 2 1] / 4 both ways) and decimated by 2;
  // the full frames are the truth.
  std::vector<Image<uint8_t>> truth(kInputs), low(kInputs);
  for (int k = 0; k < kInputs; ++k) {
    vptest::pictureChannel(vptest::loadPng(vptest::dataPath("city_03" + std::to_string(k) + ".png"), 1), 0, truth[k]);
    const Image<uint8_t>& t = truth[k];
    const int W = t.width, H = t.height;
    auto at = [&](int x, int y) { return int(t.at(std::clamp(x, 0, W - 1), std::clamp(y, 0, H - 1))); };
    low[k].allocate(W / 2, H / 2);
    for (int y = 0; y < H / 2; ++y)
      for (int x = 0; x < W / 2; ++x) {
        int s = 0;
        for (int j = -1; j <= 1; ++j)
          for (int i = -1; i <= 1; ++i) s += (2 - std::abs(i)) * (2 - std::abs(j)) * at(2 * x + i, 2 * y + j);
        // The weights (2-|i|)(2-|j|) are 4 at the centre, 2 at the edges and 1 at the corners,
        // which sum to 16, and the + 8 rounds. Clamping repeats the border samples, and each
        // window is centred on the even sample (2x, 2y).
        low[k].at(x, y) = uint8_t((s + 8) / 16);
      }
  }
  const int W = truth[3].width, H = truth[3].height;
  // Chroma is flat at 128, so only the luma differs between the two enlargements.
  Rig<uint8_t> rig(W / 2, H / 2, [&](int k, int p, int x, int y) { return p == 0 ? low[k].at(x, y) : 128; });
  ASSERT_EQ(rig.frame->computeFrame(), 0);
  Image<uint8_t> lanczos;
  vptest::lanczos3Enlarge2x(low[3], lanczos);
  auto psnr = [&](const Image<uint8_t>& img) {
    double se = 0;
    // A 16-sample border is left out of both scores.
    const int b = 16;
    for (int y = b; y < H - b; ++y)
      for (int x = b; x < W - b; ++x) {
        const double d = double(img.at(x, y)) - double(truth[3].at(x, y));
        se += d * d;
      }
    return 10 * std::log10(255.0 * 255.0 * (W - 2 * b) * (H - 2 * b) / se);
  };
  const double pObject = psnr(rig.frame->planes[0]), pLanczos = psnr(lanczos);
  std::cout << "2x frame at the defaults: " << pObject << " dB; Lanczos-3: " << pLanczos << " dB\n";
  RecordProperty("psnr_frame2x_defaults", std::to_string(pObject));
  RecordProperty("psnr_lanczos3", std::to_string(pLanczos));
  EXPECT_GT(pObject, pLanczos);
}

}  // namespace
