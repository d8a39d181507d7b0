// The v5 pipelines: argument codes, the progress plan and the stop rule,
// the path choice and crop bookkeeping, grain, thread independence, and
// denoising of real frames.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "filters/v5/srdizoom.h"
#include "support/address_space.h"
#include "vpp/noise.h"
#include "v5_frames.h"

namespace {

using v5test::Frame;
using v5test::FrameSet;
using v5test::Recorder;

constexpr uint8_t kSentinel = 0x5A;

// The pipeline's arguments, with a setter per case.
struct Call {
  FrameSet* set;
  int frameCount = 8, rowBytes = 0, width = 0, height = 0;
  Frame* dst;
  int dstRowBytes = 0, dstWidth = 0, dstHeight = 0;
  int cropTop = 0, cropBottom = 0, cropLeft = 0, cropRight = 0;
  float strength = 1.0f, sharpness = -1.0f, lumaLevels = 0.0f, chromaLevels = 0.0f;  // no sharpening
  int fieldMode = 1, grain = 0;
  PipelineProgressCallback progress = nullptr;
  void* user = nullptr;

  Call(FrameSet& s, Frame& d) : set(&s), dst(&d) {
    rowBytes = s.step();
    width = s.width();
    height = s.height();
    dstRowBytes = d.step();
    dstWidth = d.width;
    dstHeight = d.height;
  }
  int full() const {
    return srPipeline_v5(set->data(), frameCount, rowBytes, width, height, dst->data(), dstRowBytes, dstWidth,
                         dstHeight, cropTop, cropBottom, cropLeft, cropRight, strength, sharpness, lumaLevels,
                         chromaLevels, fieldMode, grain, progress, user);
  }
  int basic() const {
    return srPipelineBasic_v5(set->data(), frameCount, rowBytes, width, height, dst->data(), dstRowBytes, dstWidth,
                              dstHeight, cropTop, cropBottom, cropLeft, cropRight, strength, sharpness, lumaLevels,
                              chromaLevels, fieldMode, progress, user);
  }
  Call& record(Recorder& r) {
    progress = &Recorder::call;
    user = &r;
    return *this;
  }
};

FrameSet cityFrames(int w = 0, int h = 0, double sigma = 6) {
  std::vector<Frame> frames;
  for (int i = 0; i < 8; ++i) {
    frames.push_back(v5test::cityFrame(30 + i, w, h));
    v5test::addNoise(frames.back(), sigma, uint32_t(40 + i));
  }
  return FrameSet(std::move(frames));
}

struct Threads {
  int saved = omp_get_max_threads();
  explicit Threads(int n) { omp_set_num_threads(n); }
  ~Threads() { omp_set_num_threads(saved); }
};

// ---- arguments ----

// The codes in the order of the checks: each case breaks its own check and
// every later one, so only the order picks the code. Nothing is read or
// written; the basic pipeline answers 0 for all but a bad field mode.
TEST(SrPipeline, ArgumentCodesInOrder) {
  FrameSet set(std::vector<Frame>(8, v5test::flatFrame(16, 12, 10, 20, 30)));
  Frame dst(16, 12, kSentinel);
  const FrameSet framesBefore = set;
  const auto dstBefore = dst.px;
  using Break = void (*)(Call&);
  const Break breaks[] = {
      [](Call& c) { c.frameCount = 7; },
      [](Call& c) { c.set->ptr[7] = nullptr; },
      [](Call& c) { c.height = 3; },
      [](Call& c) { c.rowBytes = 4 * c.width - 1; },
      [](Call& c) {
        static Frame none;  // no pixels: its data() is NULL
        c.dst = &none;
      },
      [](Call& c) { c.dstWidth = 3; },
      [](Call& c) { c.dstRowBytes = 4 * c.dstWidth - 4; },
      [](Call& c) { c.cropLeft = 6, c.cropRight = 7; },
      [](Call& c) { c.fieldMode = 4; },
  };
  for (int code = 1; code <= 9; ++code) {
    Call c(set, dst);
    for (int k = 8; k >= code - 1; --k) breaks[k](c);
    EXPECT_EQ(c.full(), -code);
    if (code < 9) {
      EXPECT_EQ(c.basic(), 0) << code;
    }
    set.ptr.assign({set.frames[0].data(), set.frames[1].data(), set.frames[2].data(), set.frames[3].data(),
                    set.frames[4].data(), set.frames[5].data(), set.frames[6].data(), set.frames[7].data()});
  }
  for (int k = 0; k < 8; ++k) EXPECT_EQ(set.frames[k].px, framesBefore.frames[k].px);
  EXPECT_EQ(dst.px, dstBefore);
  // The basic pipeline passes the field mode on: 4 runs without deinterlacing.
  Call c(set, dst);
  c.fieldMode = 4;
  EXPECT_EQ(c.basic(), 1);
}

// Crops that pass a sum check by being negative would put the resize's
// corner before the working image; sizes of exactly 4 after cropping pass.
TEST(SrPipeline, NegativeAndTightCrops) {
  FrameSet set(std::vector<Frame>(8, v5test::flatFrame(16, 12, 10, 20, 30)));
  const auto before = Frame(16, 12, kSentinel).px;
  struct Case {
    int top, bottom, left, right, code;
  };
  const Case cases[] = {{-1, 0, 0, 0, -8}, {0, -5, 0, 0, -8},  {0, 0, -2, 3, -8}, {0, 0, 3, -2, -8},
                        {4, 4, 0, 0, 1},   {0, 0, 12, 0, 1},   {5, 4, 0, 0, -8},  {0, 0, 6, 7, -8}};
  for (const Case& k : cases) {
    Frame out(16, 12, kSentinel);
    Call c(set, out);
    c.cropTop = k.top, c.cropBottom = k.bottom, c.cropLeft = k.left, c.cropRight = k.right;
    EXPECT_EQ(c.full(), k.code) << k.top << " " << k.bottom << " " << k.left << " " << k.right;
    if (k.code < 0) {
      EXPECT_EQ(c.basic(), 0);
      EXPECT_EQ(out.px, before);
    }
  }
}

// ---- progress ----

std::vector<int> denoiseValues(int start, int tiles) {
  std::vector<int> v;
  for (int k = 1; k <= tiles; ++k) v.push_back(start + k * std::max(1, (900 - start) / tiles));
  return v;
}

std::vector<int> concat(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(SrPipeline, ProgressPlans) {
  FrameSet set = cityFrames();
  Frame dst(set.width(), set.height());
  const int tiles = enhanceGrid_v5(set.width(), set.height()).tiles();
  const std::vector<int> tail = {905, 950, 1000};
  struct Case {
    int fieldMode;
    std::vector<int> want;
  };
  const Case cases[] = {
      // Progressive: no detection report, no deinterlacing, denoising from 50.
      {1, concat(concat({50}, denoiseValues(50, tiles)), tail)},
      // Detection on frames narrower than 500: progressive, after a report of 20.
      {0, concat(concat({20, 50}, denoiseValues(50, tiles)), tail)},
      // Deinterlacing: seven reports of 50 + k 64, denoising from 500.
      {2, concat(concat({50, 114, 178, 242, 306, 370, 434, 498}, denoiseValues(500, tiles)), tail)},
  };
  for (const Case& k : cases) {
    FrameSet frames = set;
    Recorder rec;
    Call c(frames, dst);
    c.fieldMode = k.fieldMode;
    ASSERT_EQ(c.record(rec).full(), 1) << k.fieldMode;
    EXPECT_EQ(rec.values, k.want) << k.fieldMode;
  }
}

// A stop at 50: result 2 (basic 0), frames and output untouched. A stop
// inside deinterlacing leaves the frames and lets the run go on.
TEST(SrPipeline, StopRule) {
  const FrameSet set = cityFrames();
  for (const bool basic : {false, true}) {
    FrameSet frames = set;
    Frame dst(set.width(), set.height(), kSentinel);
    Recorder rec;
    rec.stopAt = 1;
    Call c(frames, dst);
    c.fieldMode = 2;
    c.record(rec);
    EXPECT_EQ(basic ? c.basic() : c.full(), basic ? 0 : 2);
    EXPECT_EQ(rec.values, std::vector<int>{50});
    for (int k = 0; k < 8; ++k) EXPECT_EQ(frames.frames[k].px, set.frames[k].px);
    for (uint8_t v : dst.px) ASSERT_EQ(v, kSentinel);
  }
  // The third deinterlacing report answers 0: frames untouched, and the run
  // goes on from 500 to the end.
  FrameSet frames = set;
  Frame dst(set.width(), set.height(), kSentinel);
  Recorder rec;
  rec.stopAt = 3;
  Call c(frames, dst);
  c.fieldMode = 3;
  ASSERT_EQ(c.record(rec).full(), 1);
  ASSERT_GE(rec.values.size(), 4u);
  EXPECT_EQ(rec.values[2], 178);
  EXPECT_GT(rec.values[3], 500);
  EXPECT_EQ(rec.values.back(), 1000);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(frames.frames[k].px, set.frames[k].px);
  // A stop during denoising: 2.
  Recorder mid;
  mid.stopAt = 3;
  Frame out(set.width(), set.height(), kSentinel);
  Call m(frames, out);
  EXPECT_EQ(m.record(mid).full(), 2);
  EXPECT_EQ(mid.values.size(), 3u);
}

// ---- path, crops, output ----

// Scales below 1.25 both ways take the same-size path, 1.25 either way the
// 2x path: the tile counts of their reports differ (8 against 4 here).
TEST(SrPipeline, TheScaleRule) {
  FrameSet set = cityFrames(400, 112);
  struct Case {
    int dw, dh, tiles;
  };
  const Case cases[] = {{480, 134, 8}, {500, 112, 4}, {400, 140, 4}, {499, 139, 8}, {400, 112, 8}};
  for (const Case& k : cases) {
    Frame dst(k.dw, k.dh, kSentinel);
    Recorder rec;
    Call c(set, dst);
    ASSERT_EQ(c.record(rec).full(), 1);
    EXPECT_EQ(int(rec.values.size()), 1 + k.tiles + 3) << k.dw << "x" << k.dh;
  }
}

// The working image as the pipeline makes it: colour 0, fourth byte 255.
Frame workingImage(int w, int h) { return v5test::flatFrame(w, h, 0, 0, 0, 255); }

// Output at the cropped size on the same-size path, and at twice it on the
// 2x path (the doubled margins): a row copy of the denoising stage's result,
// with the fourth byte 255 whatever the frames hold.
TEST(SrPipeline, CropsAreRowCopiesOfTheDenoisedFrame) {
  const FrameSet set = cityFrames();
  const int w = set.width(), h = set.height();
  const int top = 5, bottom = 7, left = 9, right = 4;
  float noise[3] = {3, 3, 3};
  ASSERT_EQ(noiseStats_v5(set.cdata(), 8, set.step(), w, h, noise), 1);
  for (const int scale : {1, 2}) {
    FrameSet frames = set;
    Frame dst(scale * (w - left - right), scale * (h - top - bottom), kSentinel);
    Call c(frames, dst);
    c.cropTop = top, c.cropBottom = bottom, c.cropLeft = left, c.cropRight = right;
    ASSERT_EQ(c.full(), 1);
    Frame work = workingImage(scale * w, scale * h);
    const int rc = scale == 1 ? denoiseAndEnhance_v5(set.cdata(), 7, set.step(), w, h, work.data(), work.step(), noise,
                                                     1.0f, 1.1f, nullptr, nullptr, 50, 900)
                              : denoiseAnd2X_v5(set.cdata(), 7, set.step(), w, h, work.data(), work.step(), noise,
                                                1.0f, 1.2f, nullptr, nullptr, 50, 900);
    ASSERT_EQ(rc, 1);
    for (int y = 0; y < dst.height; ++y)
      for (int x = 0; x < dst.width; ++x)
        for (int k = 0; k < 4; ++k)
          ASSERT_EQ(dst.at(x, y, k), work.at(x + scale * left, y + scale * top, k)) << scale << " " << x << "," << y;
  }
}

// The 2x enlargement has no unwritten edge: its last column and row repeat
// their neighbours' colour.
TEST(SrPipeline, TwoXOutputHasNoBlackEdge) {
  FrameSet set = cityFrames();
  Frame dst(2 * set.width(), 2 * set.height(), kSentinel);
  Call c(set, dst);
  ASSERT_EQ(c.full(), 1);
  for (int y = 0; y < dst.height; ++y)
    for (int k = 0; k < 3; ++k) ASSERT_EQ(dst.at(dst.width - 1, y, k), dst.at(dst.width - 2, y, k)) << y;
  for (int x = 0; x < dst.width - 1; ++x)
    for (int k = 0; k < 3; ++k) ASSERT_EQ(dst.at(x, dst.height - 1, k), dst.at(x, dst.height - 2, k)) << x;
}

// grain 40 is grain 25; the pattern repeats (seed 1234 each call); grain 0
// or negative adds none; only the colour bytes get grain.
TEST(SrPipeline, Grain) {
  FrameSet set(std::vector<Frame>(8, v5test::flatFrame(64, 48, 100, 120, 140)));
  auto run = [&](int grain) {
    Frame dst(64, 48, kSentinel);
    Call c(set, dst);
    c.grain = grain;
    EXPECT_EQ(c.full(), 1);
    return dst;
  };
  const Frame none = run(0), g25 = run(25), g40 = run(40), again = run(25), negative = run(-3), g10 = run(10);
  EXPECT_EQ(g40.px, g25.px);
  EXPECT_EQ(again.px, g25.px);
  EXPECT_EQ(negative.px, none.px);
  EXPECT_NE(g10.px, none.px);
  double se = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      ASSERT_EQ(g25.at(x, y, 3), 255);
      for (int k = 0; k < 3; ++k) se += std::pow(g25.at(x, y, k) - none.at(x, y, k), 2);
    }
  EXPECT_NEAR(std::sqrt(se / (64 * 48 * 3)), 25.0, 1.5);
}

// The sharpening gets the resized output with the pipeline's own scales and
// levels, then the grain is the primitives' Gaussian generator at
// min(grain, 25), seeded with 1234: a run with both equals a run without
// them, sharpened and grained by hand. Scales 1.2 across and 1 down, luma
// and chroma levels apart, so that a swapped pair shows.
TEST(SrPipeline, SharpeningAndGrainFollowTheResize) {
  const FrameSet set = cityFrames();
  const int w = set.width(), h = set.height(), dw = w * 6 / 5;
  FrameSet plainFrames = set, finishedFrames = set;
  Frame plain(dw, h, kSentinel), finished(dw, h, kSentinel);
  ASSERT_EQ(Call(plainFrames, plain).full(), 1);
  Call c(finishedFrames, finished);
  c.sharpness = 1.5f, c.lumaLevels = 0.4f, c.chromaLevels = 1.2f, c.grain = 40;
  ASSERT_EQ(c.full(), 1);
  Frame byHand = plain;
  ASSERT_EQ(sharpenOutput_v5(byHand.data(), byHand.step(), dw, h, 1.5f, float(dw) / float(w), 1.0f, 0.4f, 1.2f), 1);
  ASSERT_EQ(vpp::addNoiseGauss_8u_AC4(byHand.data(), byHand.step(), {dw, h}, 25.0, 1234), vpp::kOk);
  EXPECT_TRUE(finished.px == byHand.px);
  EXPECT_FALSE(finished.px == plain.px);
}

// Flat frames stay flat before the grain: one colour over the whole output
// on the progressive paths without sharpening, at most `spread` apart
// through deinterlacing and with the sharpener's truncation; the colour
// within two steps of the input (the engines' YCbCr round trips), the
// fourth byte 255.
TEST(SrPipeline, FlatFramesStayFlat) {
  struct Case {
    int fieldMode, scale;
    float sharpness;
    int spread;
  };
  const Case cases[] = {{1, 1, -1, 0}, {1, 2, -1, 0}, {2, 1, -1, 2}, {3, 2, -1, 2}, {1, 1, 1.0f, 1}};
  for (const Case& k : cases) {
    FrameSet set(std::vector<Frame>(8, v5test::flatFrame(96, 64, 70, 160, 40)));
    Frame dst(96 * k.scale, 64 * k.scale, kSentinel);
    Call c(set, dst);
    c.fieldMode = k.fieldMode;
    c.sharpness = k.sharpness;
    ASSERT_EQ(c.full(), 1);
    const int want[3] = {70, 160, 40};
    for (int ch = 0; ch < 4; ++ch) {
      int lo = 255, hi = 0;
      for (int y = 0; y < dst.height; ++y)
        for (int x = 0; x < dst.width; ++x) {
          lo = std::min<int>(lo, dst.at(x, y, ch));
          hi = std::max<int>(hi, dst.at(x, y, ch));
        }
      const std::string where = std::to_string(k.fieldMode) + " " + std::to_string(k.scale) + " " + std::to_string(ch);
      if (ch == 3) {
        EXPECT_EQ(lo, 255) << where;
        EXPECT_EQ(hi, 255) << where;
      } else {
        EXPECT_LE(hi - lo, k.spread) << where;
        EXPECT_LE(std::abs(lo - want[ch]), 2) << where;
        EXPECT_LE(std::abs(hi - want[ch]), 2) << where;
      }
    }
  }
}

TEST(SrPipeline, OneAndManyThreadsAgree) {
  const FrameSet set = cityFrames(200, 128);
  for (const int scale : {1, 2}) {
    Frame many(150 * scale, 100 * scale), single(150 * scale, 100 * scale);
    {
      FrameSet frames = set;
      Call c(frames, many);
      c.fieldMode = 2, c.sharpness = 1.0f, c.grain = 3, c.cropLeft = 50, c.cropTop = 28;
      ASSERT_EQ(c.full(), 1);
    }
    {
      const Threads one(1);
      FrameSet frames = set;
      Call c(frames, single);
      c.fieldMode = 2, c.sharpness = 1.0f, c.grain = 3, c.cropLeft = 50, c.cropTop = 28;
      ASSERT_EQ(c.full(), 1);
    }
    EXPECT_EQ(many.px, single.px) << scale;
  }
}

// The basic pipeline: no grain, field modes passed on (5: no deinterlacing,
// denoising from 500; negative: stop).
TEST(SrPipelineBasic, FieldModesAndNoGrain) {
  FrameSet set = cityFrames();
  Frame a(set.width(), set.height()), b(set.width(), set.height());
  Call full(set, a), basic(set, b);
  full.grain = 20;
  ASSERT_EQ(full.full(), 1);
  full.grain = 0;
  ASSERT_EQ(full.full(), 1);
  ASSERT_EQ(basic.basic(), 1);
  EXPECT_EQ(a.px, b.px);
  Recorder rec;
  basic.fieldMode = 5;
  ASSERT_EQ(basic.record(rec).basic(), 1);
  const int tiles = enhanceGrid_v5(set.width(), set.height()).tiles();
  EXPECT_EQ(rec.values, concat(concat({50}, denoiseValues(500, tiles)), {905, 950, 1000}));
  basic.fieldMode = -1;
  EXPECT_EQ(basic.basic(), 0);
}

// ---- memory ----

// In a child whose address space is held a few megabytes above what it
// uses, the deinterlacing buffers (field mode 2) or the 2x working image
// (field mode 1) cannot be had: the stop result, frames and output as they
// were.
TEST(SrPipeline, RunningOutOfMemoryIsAStop) {
#ifdef VP_ASAN
  GTEST_SKIP() << "the address sanitizer's allocator does not return failed allocations";
#else
  for (const int fieldMode : {1, 2}) {
    const int code = vptest::runInChild([fieldMode] {
      FrameSet set(std::vector<Frame>(8, v5test::flatFrame(1000, 600, 10, 20, 30)));
      Frame dst(2000, 1200, kSentinel);
      if (!vptest::limitAddressSpace(6 * 1024)) return 3;
      Call c(set, dst);
      c.fieldMode = fieldMode;
      if (c.full() != 2) return 4;
      if (c.basic() != 0) return 5;
      for (uint8_t v : dst.px)
        if (v != kSentinel) return 6;
      for (const Frame& f : set.frames)
        if (f.px[0] != 10 || f.px[1] != 20 || f.px[4 * 777 + 3] != 200) return 7;
      return 0;
    });
    EXPECT_EQ(code, 0) << "field mode " << fieldMode << " (negative: the child died of that signal)";
  }
#endif
}

// ---- real frames ----

// Eight city frames with noise of sigma 10, progressive, output at the
// input size, levels 0: without the final sharpening the result is nearer
// the clean frame 3 than the noisy frame 3 and its 3 x 3 Gaussian. The
// sharpener at amount 0 keeps only the edge-weighted part of the detail (a
// smoothing): its figure is printed beside the others.
TEST(SrPipeline, DenoisesRealFrames) {
  const FrameSet set = cityFrames(0, 0, 10);
  const Frame clean = v5test::cityFrame(33), noisy = set.frames[3];
  auto run = [&](float sharpness) {
    FrameSet frames = set;
    Frame dst(set.width(), set.height());
    Call c(frames, dst);
    c.sharpness = sharpness;
    EXPECT_EQ(c.full(), 1);
    return v5test::psnrColour(dst, clean, 8);
  };
  Frame gauss = noisy;
  for (int y = 0; y < noisy.height; ++y)
    for (int x = 0; x < noisy.width; ++x)
      for (int k = 0; k < 3; ++k) {
        int s = 0;
        for (int j = -1; j <= 1; ++j)
          for (int i = -1; i <= 1; ++i)
            s += (2 - std::abs(i)) * (2 - std::abs(j)) *
                 noisy.at(std::clamp(x + i, 0, noisy.width - 1), std::clamp(y + j, 0, noisy.height - 1), k);
        gauss.at(x, y, k) = uint8_t((s + 8) / 16);
      }
  const double pNoisy = v5test::psnrColour(noisy, clean, 8), pGauss = v5test::psnrColour(gauss, clean, 8);
  const double pOff = run(-1.0f), pZero = run(0.0f), pHalf = run(0.5f);
  std::printf("PSNR against clean frame 3: noisy %.2f dB, 3x3 Gaussian %.2f dB, pipeline without sharpening %.2f dB, "
              "sharpness 0 %.2f dB, sharpness 0.5 %.2f dB\n",
              pNoisy, pGauss, pOff, pZero, pHalf);
  RecordProperty("psnr_noisy", std::to_string(pNoisy));
  RecordProperty("psnr_gauss3x3", std::to_string(pGauss));
  RecordProperty("psnr_pipeline", std::to_string(pOff));
  EXPECT_GT(pOff, pNoisy + 3.0);
  EXPECT_GT(pOff, pGauss + 3.0);
  EXPECT_GT(pHalf, pNoisy + 1.0);
}

}  // namespace
