// The tiled frame drivers: grids, engine settings, progress and stop, the
// written region, thread independence.
#include <gtest/gtest.h>
#include <omp.h>

#include "engines/denoise2x/denoise2x_frames.h"
#include "engines/di5/di5_argb.h"
#include "engines/srfilt/srfilt_argb.h"
#include "filters/v5/srdizoom.h"
#include "v5_frames.h"

namespace {

using v5test::Frame;
using v5test::FrameSet;
using v5test::Recorder;

constexpr uint8_t kSentinel = 0xA5;

TEST(TileGrids, TheDriversGrids) {
  struct Case {
    TileGrid (*grid)(int, int);
    int w, h;
    TileGrid want;
  };
  const Case cases[] = {
      {denoise2xGrid_v5, 1920, 1080, {10, 8, 194, 138}},  // 135 + 2 = 137, made even
      {denoise2xGrid_v5, 704, 400, {3, 3, 236, 136}},
      {denoise2xGrid_v5, 100, 60, {2, 2, 52, 32}},
      {enhanceGrid_v5, 640, 360, {6, 3, 108, 122}},
      {enhanceGrid_v5, 704, 400, {7, 4, 102, 102}},
      {enhanceGrid_v5, 5, 3, {2, 2, 4, 2}},  // 3 + 1 made even; at most the frame, then even
      {deinterlaceGrid_v5, 640, 300, {5, 2, 130, 152}},  // 151 is not a multiple of 4: plus 1
      {deinterlaceGrid_v5, 720, 576, {5, 4, 146, 146}},
      // 133 + 1 = 134, plus 1 is odd: plus 1 again, so that every band starts
      // on an even row.
      {deinterlaceGrid_v5, 704, 400, {5, 3, 142, 136}},
      {deinterlaceGrid_v5, 704, 404, {5, 3, 142, 136}},   // 134 + 1 = 135, plus 1
      {deinterlaceGrid_v5, 1920, 960, {15, 7, 130, 140}},  // 137 + 1 = 138, plus 2
      {deinterlaceGrid_v5, 300, 260, {2, 2, 152, 132}},  // 131 + 1; 132 is kept
  };
  for (const Case& c : cases) {
    const TileGrid g = c.grid(c.w, c.h);
    EXPECT_EQ(g.nx, c.want.nx) << c.w << "x" << c.h;
    EXPECT_EQ(g.ny, c.want.ny) << c.w << "x" << c.h;
    EXPECT_EQ(g.tileW, c.want.tileW) << c.w << "x" << c.h;
    EXPECT_EQ(g.tileH, c.want.tileH) << c.w << "x" << c.h;
  }
}

TEST(DenoiseSettings, FromNoiseAndStrength) {
  struct Case {
    float noise[3], strength;
    DenoiseSettings want;
  };
  const Case cases[] = {
      {{10, 4, 6}, 1.0f, {15, 3, 15, 15, 15, 0.125f}},
      {{10, 4, 6}, 0.3f, {15, 2, 4.5f, 15, 4.5f, 0.5f / 3}},
      {{10, 4, 6}, 2.0f, {15, 4, 30, 30, 30, 0.1f}},
      {{10, 4, 6}, 1.5f, {15, 4, 22.5f, 22.5f, 22.5f, 0.1f}},
      {{1, 1, 1}, 1.0f, {2, 3, 2, 4, 4, 0.125f}},
      {{3, 3, 3}, 0.49f, {6, 2, 2.94f, 6, 4, 0.5f / 3}},
  };
  for (const Case& c : cases) {
    const DenoiseSettings s = denoiseSettings_v5(c.noise, c.strength);
    EXPECT_FLOAT_EQ(s.N, c.want.N);
    EXPECT_EQ(s.mode, c.want.mode) << c.strength;
    EXPECT_FLOAT_EQ(s.L, c.want.L);
    EXPECT_FLOAT_EQ(s.T, c.want.T);
    EXPECT_FLOAT_EQ(s.threshold, c.want.threshold);
    EXPECT_FLOAT_EQ(s.originalWeight, c.want.originalWeight);
  }
}

TEST(DenoiseSettings, DeinterlaceThresholdIsTheLumaLevelIn5To8) {
  const float cases[][2] = {{3.2f, 5.0f}, {12.0f, 8.0f}, {6.5f, 6.5f}, {5.0f, 5.0f}, {8.0f, 8.0f}};
  for (const auto& c : cases) {
    const float noise[3] = {c[0], 100, 100};
    EXPECT_EQ(deinterlaceThreshold_v5(noise), c[1]);
  }
}

// Seven noisy city frames of a moving scene, alpha 200.
FrameSet noisyCity(int n, int w = 0, int h = 0, double sigma = 10) {
  std::vector<Frame> frames;
  for (int i = 0; i < n; ++i) {
    frames.push_back(v5test::cityFrame(30 + i, w, h));
    v5test::addNoise(frames.back(), sigma, uint32_t(100 + i));
  }
  return FrameSet(std::move(frames));
}

const float kNoise[3] = {6, 3, 3};

int enhance(const FrameSet& set, int n, Frame& dst, PipelineProgressCallback cb = nullptr, void* user = nullptr,
            int from = 50, int to = 900) {
  return denoiseAndEnhance_v5(set.cdata(), n, set.step(), set.width(), set.height(), dst.data(), dst.step(), kNoise,
                              1.0f, 1.1f, cb, user, from, to);
}

// Restores the OpenMP default when a test changed the thread count.
struct Threads {
  int saved = omp_get_max_threads();
  explicit Threads(int n) { omp_set_num_threads(n); }
  ~Threads() { omp_set_num_threads(saved); }
};

// After every tile: from + k x step, step = (to - from) / tiles; the
// colour of every pixel written, the fourth bytes untouched.
TEST(DenoiseAndEnhance, ReportsEveryTileAndWritesColourOnly) {
  const FrameSet set = noisyCity(7);
  const TileGrid g = enhanceGrid_v5(set.width(), set.height());  // 3 x 2 for 352 x 224
  Frame dst(set.width(), set.height(), kSentinel);
  Recorder rec;
  ASSERT_EQ(enhance(set, 7, dst, &Recorder::call, &rec), 1);
  const int step = 850 / g.tiles();
  ASSERT_EQ(int(rec.values.size()), g.tiles());
  for (int k = 0; k < g.tiles(); ++k) EXPECT_EQ(rec.values[k], 50 + (k + 1) * step);
  int sentinels = 0;
  for (int y = 0; y < dst.height; ++y)
    for (int x = 0; x < dst.width; ++x) {
      ASSERT_EQ(dst.at(x, y, 3), kSentinel);
      for (int c = 0; c < 3; ++c) sentinels += dst.at(x, y, c) == kSentinel;
    }
  EXPECT_LT(sentinels, dst.width * dst.height / 50);  // only where the result happens to be 0xA5
  // A NULL callback runs to the end with the same result; a reversed range
  // steps by 1.
  Frame again(set.width(), set.height(), kSentinel);
  ASSERT_EQ(enhance(set, 7, again), 1);
  EXPECT_EQ(again.px, dst.px);
  Recorder back;
  ASSERT_EQ(enhance(set, 7, again, &Recorder::call, &back, 900, 50), 1);
  ASSERT_EQ(int(back.values.size()), g.tiles());
  EXPECT_EQ(back.values.back(), 900 + g.tiles());
}

// A stop at the first report: that tile is finished, every later one is
// skipped (one thread: exactly one tile written), the answer is 0.
TEST(DenoiseAndEnhance, StopsAfterTheAnsweredTile) {
  const Threads one(1);
  const FrameSet set = noisyCity(7);
  const TileGrid g = enhanceGrid_v5(set.width(), set.height());
  Frame dst(set.width(), set.height(), kSentinel);
  Recorder rec;
  rec.stopAt = 1;
  ASSERT_EQ(enhance(set, 7, dst, &Recorder::call, &rec), 0);
  EXPECT_EQ(rec.values.size(), 1u);
  for (int y = 0; y < dst.height; ++y)
    for (int x = 0; x < dst.width; ++x) {
      if (x >= g.tileW || y >= g.tileH) {
        ASSERT_EQ(dst.at(x, y, 0), kSentinel) << x << "," << y;
      }
    }
  Frame full(set.width(), set.height(), kSentinel);
  ASSERT_EQ(enhance(set, 7, full), 1);
  for (int y = 0; y < g.tileH; ++y)
    for (int x = 0; x < g.tileW; ++x) ASSERT_EQ(dst.at(x, y, 1), full.at(x, y, 1));
}

TEST(DenoiseAndEnhance, OneAndManyThreadsAgree) {
  const FrameSet set = noisyCity(7, 420, 260);
  Frame many(set.width(), set.height(), kSentinel), single(set.width(), set.height(), kSentinel);
  ASSERT_EQ(enhance(set, 7, many), 1);
  {
    const Threads one(1);
    ASSERT_EQ(enhance(set, 7, single), 1);
  }
  EXPECT_EQ(many.px, single.px);
}

// An even count uses the largest odd count below it: 8 frames give what 7
// give, and the eighth is never read.
TEST(DenoiseAndEnhance, EvenCountUsesTheOddCountBelow) {
  FrameSet set = noisyCity(8);
  Frame seven(set.width(), set.height(), kSentinel), eight(set.width(), set.height(), kSentinel);
  ASSERT_EQ(enhance(set, 7, seven), 1);
  set.ptr[7] = set.ptr[0] + 1;  // any bytes: not read
  ASSERT_EQ(enhance(set, 8, eight), 1);
  EXPECT_EQ(seven.px, eight.px);
}

TEST(DenoiseAndEnhance, FlatFramesStayFlat) {
  const FrameSet set(std::vector<Frame>(7, v5test::flatFrame(200, 130, 90, 140, 60)));
  Frame dst(200, 130, kSentinel);
  ASSERT_EQ(enhance(set, 7, dst), 1);
  for (int y = 0; y < dst.height; ++y)
    for (int x = 0; x < dst.width; ++x)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(dst.at(x, y, c), dst.at(0, 0, c)) << x << "," << y;
  EXPECT_NEAR(dst.at(0, 0, 0), 90, 2);
  EXPECT_NEAR(dst.at(0, 0, 1), 140, 2);
}

TEST(DenoiseAndEnhance, RefusesWithoutWriting) {
  FrameSet set(std::vector<Frame>(7, v5test::flatFrame(64, 48, 1, 2, 3)));
  Frame dst(64, 48, kSentinel);
  const auto before = dst.px;
  auto run = [&](int n, int w, int h, int step, int dstStep) {
    return denoiseAndEnhance_v5(set.cdata(), n, step, w, h, dst.data(), dstStep, kNoise, 1, 1.1f, nullptr, nullptr,
                                50, 900);
  };
  EXPECT_EQ(run(7, 0, 48, 256, 256), 0);
  EXPECT_EQ(run(7, 64, -4, 256, 256), 0);
  EXPECT_EQ(run(7, 64, 48, 255, 256), 0);
  EXPECT_EQ(run(7, 64, 48, 256, 252), 0);
  EXPECT_EQ(run(2, 64, 48, 256, 256), 0);   // one frame: nothing to filter with
  EXPECT_EQ(run(11, 64, 48, 256, 256), 0);  // beyond what the engine takes (and the array)
  set.ptr[5] = nullptr;
  EXPECT_EQ(run(7, 64, 48, 256, 256), 0);
  EXPECT_EQ(dst.px, before);
}

// Noisy city frames: the denoised centre is nearer the clean frame than
// the noisy one.
TEST(DenoiseAndEnhance, ImprovesNoisyRealFrames) {
  const FrameSet set = noisyCity(7);
  const Frame clean = v5test::cityFrame(33);
  Frame dst(set.width(), set.height(), kSentinel);
  const float noise[3] = {7, 3, 3};
  ASSERT_EQ(denoiseAndEnhance_v5(set.cdata(), 7, set.step(), set.width(), set.height(), dst.data(), dst.step(), noise,
                                 1.0f, 1.0f, nullptr, nullptr, 50, 900),
            1);
  const double before = v5test::psnrColour(set.frames[3], clean, 8), after = v5test::psnrColour(dst, clean, 8);
  EXPECT_GT(after, before + 1.0) << before << " -> " << after;
  RecordProperty("psnr_noisy", std::to_string(before));
  RecordProperty("psnr_denoised", std::to_string(after));
}

// Each parallel driver is its engine run on every tile of its grid, with
// its settings written out: noise {10, 4, 6} and strength 0.6 give N = 15,
// mode 3, L = 9, T = 15, a same-size threshold of 9 and an estimate weight
// of 0.5 / 4.
TEST(FrameDrivers, AreTheirEnginesOverTheirGrids) {
  const int w = 200, h = 130;
  const FrameSet set = noisyCity(7, w, h);
  const float noise[3] = {10, 4, 6};
  const void* in[7];
  int steps[7];
  for (int i = 0; i < 7; ++i) {
    in[i] = set.cdata()[i] - 1;  // the engines address alpha-first pixels
    steps[i] = set.step();
  }
  const int pair[2] = {3, 3};
  auto eachTile = [](const TileGrid& g, int fw, int fh, auto&& engine) {
    for (int t = 0; t < g.tiles(); ++t) {
      const int x = (t % g.nx) * g.tileW, y = (t / g.nx) * g.tileH;
      if (x < fw && y < fh) engine(x, y);
    }
  };

  Frame got(w, h, kSentinel), want(w, h, kSentinel);
  ASSERT_EQ(denoiseAndEnhance_v5(set.cdata(), 7, set.step(), w, h, got.data(), got.step(), noise, 0.6f, 1.1f, nullptr,
                                 nullptr, 50, 900),
            1);
  const TileGrid ge = enhanceGrid_v5(w, h);
  eachTile(ge, w, h, [&](int x, int y) {
    ASSERT_EQ(srFilt_NFrames_YC(0, in, steps, w, h, 7, x, y, ge.tileW, ge.tileH, want.data() - 1, want.step(), 9.0f,
                                1.1f, 0.125f, 1.0f, pair, 0.62f, 0),
              1);
  });
  EXPECT_EQ(got.px, want.px) << "denoiseAndEnhance_v5";

  // The 2x engine leaves the last column and row, which the driver fills
  // from their neighbours.
  Frame got2(2 * w, 2 * h, kSentinel), want2(2 * w, 2 * h, kSentinel);
  ASSERT_EQ(denoiseAnd2X_v5(set.cdata(), 7, set.step(), w, h, got2.data(), got2.step(), noise, 0.6f, 1.2f, nullptr,
                            nullptr, 50, 900),
            1);
  const float thresholds[4] = {9, 15, 15, 15}, weights[4] = {1 / 255.0f, 1 / 255.0f, 1 / 255.0f, 1 / 255.0f};
  const float ones[4] = {1, 1, 1, 1}, balance[4] = {0.62f, 0.62f, 0.62f, 0.62f};
  const TileGrid g2 = denoise2xGrid_v5(w, h);
  eachTile(g2, w, h, [&](int x, int y) {
    ASSERT_EQ(denoise2xFrames_8uARGB(in, steps, w, h, 7, x, y, g2.tileW, g2.tileH, want2.data() - 1, want2.step(),
                                     thresholds, 1.2f, weights, ones, pair, balance, 0),
              1);
  });
  for (int y = 0; y < 2 * h; ++y)
    for (int x = 0; x < 2 * w; ++x)
      for (int c = 0; c < 3; ++c) {
        const int wx = std::min(x, 2 * w - 2), wy = std::min(y, 2 * h - 2);
        ASSERT_EQ(got2.at(x, y, c), want2.at(wx, wy, c)) << "denoiseAnd2X_v5 " << x << "," << y;
      }

  // Field parity 1 keeps the even rows and takes the odd-row field first;
  // inverted, the odd rows are kept; threshold as given, fusion 0.05, two
  // motion candidates.
  struct Flags {
    int parity, invert, keepEven, upperFirst;
  };
  const TileGrid gd = deinterlaceGrid_v5(w, h);
  for (const Flags f : {Flags{1, 0, 1, 0}, Flags{1, 1, 0, 0}, Flags{0, 0, 0, 1}}) {
    Frame gotd(w, h, kSentinel), wantd(w, h, kSentinel);
    ASSERT_EQ(deinterlace5Frames_Y(set.cdata(), 5, set.step(), w, h, gotd.data(), gotd.step(), 6.5f, f.parity,
                                   f.invert),
              1);
    eachTile(gd, w, h, [&](int x, int y) {
      (void)di5Frames_8uARGB_Y(in, steps, 5, wantd.data() - 1, wantd.step(), w, h, x, y, gd.tileW, gd.tileH,
                               f.keepEven, f.upperFirst, 6.5f, 0.05f, 2, 0.62f, 0);
    });
    EXPECT_EQ(gotd.px, wantd.px) << "deinterlace5Frames_Y parity " << f.parity << " invert " << f.invert;
  }
}

// ---- the serial twin ----

TEST(DenoiseAndEnhanceSerial, FlatFramesAndProgress) {
  const FrameSet set(std::vector<Frame>(7, v5test::flatFrame(150, 120, 90, 140, 60)));
  Frame dst(150, 120, kSentinel);
  Recorder rec;
  ASSERT_EQ(denoiseAndEnhanceSerial_v5(set.cdata(), 7, set.step(), 150, 120, dst.data(), dst.step(), kNoise, 1.0f,
                                       1.1f, &Recorder::call, &rec, 50, 900),
            1);
  for (int y = 0; y < dst.height; ++y)
    for (int x = 0; x < dst.width; ++x) {
      for (int c = 0; c < 3; ++c) ASSERT_EQ(dst.at(x, y, c), dst.at(0, 0, c)) << x << "," << y;
      ASSERT_EQ(dst.at(x, y, 3), kSentinel);
    }
  // m = 24: cells of 48, nx = 3, ny = 2, step 850 / 6 = 141.
  ASSERT_FALSE(rec.values.empty());
  for (size_t k = 0; k < rec.values.size(); ++k) EXPECT_EQ(rec.values[k], 50 + int(k + 1) * 141);
  Recorder stop;
  stop.stopAt = 2;
  EXPECT_EQ(denoiseAndEnhanceSerial_v5(set.cdata(), 7, set.step(), 150, 120, dst.data(), dst.step(), kNoise, 1.0f,
                                       1.1f, &Recorder::call, &stop, 50, 900),
            0);
  EXPECT_EQ(stop.values.size(), 2u);
  // Too small for the margins of seven frames: refused.
  EXPECT_EQ(denoiseAndEnhanceSerial_v5(set.cdata(), 7, set.step(), 40, 40, dst.data(), dst.step(), kNoise, 1.0f,
                                       1.1f, nullptr, nullptr, 50, 900),
            0);
}

TEST(DenoiseAndEnhanceSerial, ImprovesNoisyRealFrames) {
  const FrameSet set = noisyCity(7);
  const Frame clean = v5test::cityFrame(33);
  Frame dst(set.width(), set.height(), kSentinel);
  const float noise[3] = {7, 3, 3};
  ASSERT_EQ(denoiseAndEnhanceSerial_v5(set.cdata(), 7, set.step(), set.width(), set.height(), dst.data(), dst.step(),
                                       noise, 1.0f, 1.0f, nullptr, nullptr, 50, 900),
            1);
  EXPECT_GT(v5test::psnrColour(dst, clean, 8), v5test::psnrColour(set.frames[3], clean, 8) + 1.0);
}

// ---- the 2x drivers ----

int enlarge(const FrameSet& set, int n, Frame& dst, PipelineProgressCallback cb = nullptr, void* user = nullptr,
            int from = 50, int to = 900) {
  return denoiseAnd2X_v5(set.cdata(), n, set.step(), set.width(), set.height(), dst.data(), dst.step(), kNoise, 1.0f,
                         1.2f, cb, user, from, to);
}

// A 1920 x 1080 frame: 10 x 8 tiles, 80 reports of 50 + k 10, the last 850.
TEST(DenoiseAnd2X, ProgressOverTheFullHdGrid) {
  const FrameSet set(std::vector<Frame>(7, v5test::flatFrame(1920, 1080, 60, 90, 120)));
  Frame dst(3840, 2160, kSentinel);
  Recorder rec;
  ASSERT_EQ(enlarge(set, 7, dst, &Recorder::call, &rec), 1);
  ASSERT_EQ(rec.values.size(), 80u);
  for (int k = 0; k < 80; ++k) ASSERT_EQ(rec.values[k], 50 + 10 * (k + 1));
  for (int y = 0; y < dst.height; y += 7)
    for (int x = 0; x < dst.width; x += 5) {
      ASSERT_EQ(dst.at(x, y, 3), kSentinel);
      for (int c = 0; c < 3; ++c) ASSERT_EQ(dst.at(x, y, c), dst.at(0, 0, c)) << x << "," << y;
    }
}

// Every colour byte of the 2x frame written (the last column and row
// repeat their neighbours), no fourth byte: one thread over one sentinel
// and all threads over another give the same colour everywhere.
TEST(DenoiseAnd2X, WritesTheWholeEnlargementAndAgreesOverThreads) {
  const FrameSet set = noisyCity(7);
  Frame many(2 * set.width(), 2 * set.height(), kSentinel), single(2 * set.width(), 2 * set.height(), 0x3C);
  ASSERT_EQ(enlarge(set, 7, many), 1);
  {
    const Threads one(1);
    ASSERT_EQ(enlarge(set, 7, single), 1);
  }
  for (int y = 0; y < many.height; ++y)
    for (int x = 0; x < many.width; ++x) {
      ASSERT_EQ(many.at(x, y, 3), kSentinel);
      ASSERT_EQ(single.at(x, y, 3), 0x3C);
      for (int c = 0; c < 3; ++c) ASSERT_EQ(many.at(x, y, c), single.at(x, y, c)) << x << "," << y;
    }
  for (int y = 0; y < many.height; ++y)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(many.at(many.width - 1, y, c), many.at(many.width - 2, y, c));
}

TEST(DenoiseAnd2X, StopAndRefusals) {
  const Threads one(1);
  const FrameSet set = noisyCity(7, 200, 130);
  const TileGrid g = denoise2xGrid_v5(200, 130);
  Frame dst(400, 260, kSentinel);
  Recorder rec;
  rec.stopAt = 1;
  ASSERT_EQ(enlarge(set, 7, dst, &Recorder::call, &rec), 0);
  EXPECT_EQ(rec.values.size(), 1u);
  for (int y = 0; y < dst.height; ++y)
    for (int x = 0; x < dst.width; ++x)
      if (x >= 2 * g.tileW || y >= 2 * g.tileH) {
        ASSERT_EQ(dst.at(x, y, 1), kSentinel) << x << "," << y;
      }
  Frame untouched(400, 260, kSentinel);
  const auto before = untouched.px;
  EXPECT_EQ(enlarge(set, 6, untouched), 0);  // the engine takes seven frames
  EXPECT_EQ(enlarge(set, 8, untouched), 0);
  EXPECT_EQ(denoiseAnd2X_v5(set.cdata(), 7, set.step(), 200, 130, untouched.data(), 4 * 399, kNoise, 1, 1.2f, nullptr,
                            nullptr, 50, 900),
            0);  // a 2x row does not fit the step
  EXPECT_EQ(denoiseAnd2X_v5(set.cdata(), 7, set.step(), 0, 130, untouched.data(), untouched.step(), kNoise, 1, 1.2f,
                            nullptr, nullptr, 50, 900),
            0);
  EXPECT_EQ(untouched.px, before);
}

TEST(DenoiseAnd2XSerial, FlatFramesProgressAndRealFrames) {
  const FrameSet flat(std::vector<Frame>(7, v5test::flatFrame(160, 100, 60, 90, 120)));
  Frame dst(320, 200, kSentinel);
  Recorder rec;
  ASSERT_EQ(denoiseAnd2XSerial_v5(flat.cdata(), 7, flat.step(), 160, 100, dst.data(), dst.step(), kNoise, 1.0f, 1.2f,
                                  &Recorder::call, &rec, 50, 900),
            1);
  // nx = 1, ny = 1 (cells of 140 x 76): one step of 850 per tile.
  ASSERT_FALSE(rec.values.empty());
  for (size_t k = 0; k < rec.values.size(); ++k) EXPECT_EQ(rec.values[k], 50 + int(k + 1) * 850);
  for (int y = 0; y < dst.height; ++y)
    for (int x = 0; x < dst.width; ++x) {
      ASSERT_EQ(dst.at(x, y, 3), kSentinel);
      for (int c = 0; c < 3; ++c) ASSERT_EQ(dst.at(x, y, c), dst.at(0, 0, c)) << x << "," << y;
    }
  EXPECT_NEAR(dst.at(0, 0, 1), 90, 2);
  EXPECT_EQ(denoiseAnd2XSerial_v5(flat.cdata(), 5, flat.step(), 160, 100, dst.data(), dst.step(), kNoise, 1.0f, 1.2f,
                                  nullptr, nullptr, 50, 900),
            0);
}

// ---- deinterlace5Frames_Y ----

int deinterlace(const FrameSet& set, Frame& dst, int parity, int invert, int n = 5) {
  return deinterlace5Frames_Y(set.cdata(), n, set.step(), set.width(), set.height(), dst.data(), dst.step(), 6.0f,
                              parity, invert);
}

TEST(Deinterlace5Frames, FiveFramesOnlyAndColourOnly) {
  const FrameSet set = noisyCity(5, 0, 0, 2);
  Frame dst(set.width(), set.height(), kSentinel);
  const auto before = dst.px;
  EXPECT_EQ(deinterlace(set, dst, 1, 0, 4), 0);
  EXPECT_EQ(deinterlace(set, dst, 1, 0, 7), 0);
  EXPECT_EQ(dst.px, before);
  ASSERT_EQ(deinterlace(set, dst, 1, 0), 1);
  for (int y = 0; y < dst.height; ++y)
    for (int x = 0; x < dst.width; ++x) ASSERT_EQ(dst.at(x, y, 3), kSentinel);
  Frame many = dst, single(set.width(), set.height(), kSentinel);
  {
    const Threads one(1);
    ASSERT_EQ(deinterlace(set, single, 1, 0), 1);
  }
  EXPECT_EQ(single.px, many.px);
  Frame inverted(set.width(), set.height(), kSentinel);
  ASSERT_EQ(deinterlace(set, inverted, 1, 1), 1);
  EXPECT_NE(inverted.px, dst.px);
}

// The engine writes every row but the ones outside its kept field's pairs:
// row 0 when the odd rows are kept (parity 0), and the last row, or the
// last two when the even rows are kept. The written colour is the flat
// colour through the engine's YCbCr round trip, within two steps.
TEST(Deinterlace5Frames, FlatFramesStayFlatWithinTwoSteps) {
  const FrameSet set(std::vector<Frame>(5, v5test::flatFrame(150, 100, 30, 200, 100)));
  for (const int parity : {0, 1}) {
    Frame dst(150, 100, kSentinel);
    ASSERT_EQ(deinterlace(set, dst, parity, 0), 1);
    for (int y = 0; y < dst.height; ++y) {
      const bool left = parity == 0 ? (y == 0 || y == 99) : y >= 98;
      for (int x = 0; x < dst.width; ++x)
        for (int c = 0; c < 3; ++c) {
          if (left) {
            ASSERT_EQ(dst.at(x, y, c), kSentinel) << parity << " " << x << "," << y;
          } else {
            ASSERT_NEAR(dst.at(x, y, c), set.frames[0].at(x, y, c), 2) << parity << " " << x << "," << y;
          }
        }
    }
  }
}

// The serial twin: the whole frame written (colour only), the two field
// orders differ, flat frames stay flat within the colour round trip, and
// only five frames are taken; a frame too small for the margins (77 x 153
// around tiles of 38 x 76 overlap) is refused.
TEST(Deinterlace5FramesSerial, WritesTheWholeFrame) {
  const FrameSet set = noisyCity(5, 0, 0, 2);
  Frame a(set.width(), set.height(), kSentinel), b(set.width(), set.height(), kSentinel);
  auto run = [&](Frame& dst, int parity, int n = 5) {
    return deinterlace5FramesSerial_v5(set.cdata(), n, set.step(), set.width(), set.height(), dst.data(), dst.step(),
                                       6.0f, parity, 0);
  };
  ASSERT_EQ(run(a, 1), 1);
  ASSERT_EQ(run(b, 0), 1);
  EXPECT_NE(a.px, b.px);
  Frame twice(set.width(), set.height(), 0x3C);
  ASSERT_EQ(run(twice, 1), 1);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      ASSERT_EQ(a.at(x, y, 3), kSentinel);
      for (int c = 0; c < 3; ++c) ASSERT_EQ(a.at(x, y, c), twice.at(x, y, c)) << x << "," << y;
    }
  Frame untouched(set.width(), set.height(), kSentinel);
  const auto before = untouched.px;
  EXPECT_EQ(run(untouched, 1, 4), 0);
  EXPECT_EQ(deinterlace5FramesSerial_v5(set.cdata(), 5, set.step(), 60, 60, untouched.data(), untouched.step(), 6.0f,
                                        1, 0),
            0);
  EXPECT_EQ(untouched.px, before);

  const FrameSet flat(std::vector<Frame>(5, v5test::flatFrame(200, 160, 30, 200, 100)));
  Frame out(200, 160, kSentinel);
  ASSERT_EQ(deinterlace5FramesSerial_v5(flat.cdata(), 5, flat.step(), 200, 160, out.data(), out.step(), 6.0f, 1, 0),
            1);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      for (int c = 0; c < 3; ++c) ASSERT_NEAR(out.at(x, y, c), flat.frames[0].at(x, y, c), 2) << x << "," << y;
}

}  // namespace
