// Deinterlacing of the seven frame slots in place.
#include <gtest/gtest.h>

#include "filters/v5/srdizoom.h"
#include "v5_frames.h"

namespace {

using v5test::Frame;
using v5test::FrameSet;
using v5test::Recorder;

const float kNoise[3] = {4, 2, 2};

// Eight interlaced frames woven from the city pictures (fields of
// consecutive pictures), alpha varying per pixel.
FrameSet interlacedCity(int w = 176, int h = 112) {
  std::vector<Frame> frames;
  for (int i = 0; i < 8; ++i) {
    const Frame a = v5test::cityFrame(30 + i, w, h), b = v5test::cityFrame(31 + i, w, h);
    Frame f(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        for (int c = 0; c < 3; ++c) f.at(x, y, c) = (y % 2 == 0 ? a : b).at(x, y, c);
        f.at(x, y, 3) = uint8_t(x * 7 + y);
      }
    frames.push_back(std::move(f));
  }
  return FrameSet(std::move(frames));
}

int run(FrameSet& set, int mode, PipelineProgressCallback cb = nullptr, void* user = nullptr, int nFrames = 8) {
  return DeinterlaceFrames(set.data(), nFrames, set.step(), set.width(), set.height(), kNoise, mode, cb, user, 50,
                           500);
}

TEST(DeinterlaceFrames, ModesWithNothingToDo) {
  FrameSet set = interlacedCity();
  const FrameSet before = set;
  for (const int mode : {0, 1, 4}) EXPECT_EQ(run(set, mode), 1) << mode;
  EXPECT_EQ(run(set, 7), 7);
  EXPECT_EQ(run(set, -1), -1);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(set.frames[k].px, before.frames[k].px);
  // Nothing to do is answered before anything is looked at.
  EXPECT_EQ(DeinterlaceFrames(nullptr, 0, 0, 0, 0, nullptr, 1, nullptr, nullptr, 50, 500), 1);
}

// Slots 0..6 rebuilt, colour only; frame 7 and every fourth byte kept;
// seven reports of 50 + k x 64.
TEST(DeinterlaceFrames, RebuildsSevenSlotsInPlace) {
  for (const int mode : {2, 3}) {
    FrameSet set = interlacedCity();
    const FrameSet before = set;
    Recorder rec;
    ASSERT_EQ(run(set, mode, &Recorder::call, &rec), 1);
    EXPECT_EQ(rec.values, (std::vector<int>{114, 178, 242, 306, 370, 434, 498}));
    for (int k = 0; k < 7; ++k) EXPECT_NE(set.frames[k].px, before.frames[k].px) << k;
    EXPECT_EQ(set.frames[7].px, before.frames[7].px);
    for (int k = 0; k < 8; ++k)
      for (size_t i = 3; i < set.frames[k].px.size(); i += 4) ASSERT_EQ(set.frames[k].px[i], before.frames[k].px[i]);
  }
}

// The two modes give the two field orders: their slots differ, and slot k
// of one equals neither input.
TEST(DeinterlaceFrames, TheTwoModesDiffer) {
  FrameSet two = interlacedCity(), three = interlacedCity();
  ASSERT_EQ(run(two, 2), 1);
  ASSERT_EQ(run(three, 3), 1);
  for (int k = 0; k < 7; ++k) EXPECT_NE(two.frames[k].px, three.frames[k].px) << k;
}

// A stop at the third report: three stages ran, nothing was copied, the
// answer is still 1.
TEST(DeinterlaceFrames, StopLeavesTheFramesUntouched) {
  FrameSet set = interlacedCity();
  const FrameSet before = set;
  Recorder rec;
  rec.stopAt = 3;
  ASSERT_EQ(run(set, 2, &Recorder::call, &rec), 1);
  EXPECT_EQ(rec.values, (std::vector<int>{114, 178, 242}));
  for (int k = 0; k < 8; ++k) EXPECT_EQ(set.frames[k].px, before.frames[k].px);
}

// Eight grey frames whose every field is flat at the value of its instant,
// 16 + 8 x (2k + e) for field e of frame k, e = 0 the field that comes first:
// the even rows in field mode 3, the odd rows in mode 2.
FrameSet fieldInstants(int w, int h, int mode) {
  std::vector<Frame> frames;
  for (int k = 0; k < 8; ++k) {
    Frame f(w, h);
    for (int y = 0; y < h; ++y) {
      const int e = mode == 3 ? y % 2 : 1 - y % 2;
      const uint8_t v = uint8_t(16 + 8 * (2 * k + e));
      for (int x = 0; x < w; ++x) f.at(x, y, 0) = f.at(x, y, 1) = f.at(x, y, 2) = v;
    }
    frames.push_back(std::move(f));
  }
  return FrameSet(std::move(frames));
}

// Slot k keeps field k mod 2 of the middle of frames k/2 .. k/2 + 4, the
// instant k + 4, in every row the engine writes (all but the first and the
// last two), whatever bands the frame height makes: bands that started on
// an odd row would keep the other field, and leave the row above them as
// the frame had it.
TEST(DeinterlaceFrames, EveryWrittenRowOfASlotShowsOneInstant) {
  for (const int h : {260, 400, 576}) {
    for (const int mode : {2, 3}) {
      FrameSet set = fieldInstants(64, h, mode);
      ASSERT_EQ(run(set, mode), 1);
      for (int k = 0; k < 7; ++k) {
        const int want = 16 + 8 * (k + 4);
        for (int y = 1; y < h - 2; ++y)
          for (const int x : {5, 50})  // one column in each column of tiles
            ASSERT_NEAR(set.frames[k].at(x, y, 1), want, 2)
                << "height " << h << " mode " << mode << " slot " << k << " row " << y << " column " << x;
      }
    }
  }
}

// Each slot is the five-frame deinterlacer run on its window, frames k/2 ..
// k/2 + 4, keeping field k mod 2 in time order (the field order given by
// the mode), with the luma noise level clamped to 5..8 as its threshold.
TEST(DeinterlaceFrames, EachSlotIsItsWindowDeinterlaced) {
  struct Case {
    int mode;
    float lumaNoise, threshold;
  };
  for (const Case c : {Case{2, 3.2f, 5.0f}, Case{3, 12.0f, 8.0f}}) {
    FrameSet set = interlacedCity();
    const FrameSet before = set;
    const float noise[3] = {c.lumaNoise, 1, 1};
    ASSERT_EQ(DeinterlaceFrames(set.data(), 8, set.step(), set.width(), set.height(), noise, c.mode, nullptr, nullptr,
                                50, 500),
              1);
    // Mode 3: the even-row field first; the even slots keep it.
    const int upperFirst = c.mode == 3 ? 1 : 0;
    for (int k = 0; k < 7; ++k) {
      const int keepFirst = k % 2 == 0 ? 1 : 0;
      const int keepEven = keepFirst == upperFirst ? 1 : 0;
      // deinterlace5Frames_Y keeps the even rows for a parity of 1 unless
      // inverted, and takes the even-row field as the first for a parity of 0.
      const int parity = upperFirst == 1 ? 0 : 1;
      const int invert = keepEven == parity ? 0 : 1;
      Frame want = before.frames[k];
      ASSERT_EQ(deinterlace5Frames_Y(before.cdata() + k / 2, 5, set.step(), set.width(), set.height(), want.data(),
                                     want.step(), c.threshold, parity, invert),
                1);
      EXPECT_EQ(set.frames[k].px, want.px) << "mode " << c.mode << " slot " << k;
    }
  }
}

TEST(DeinterlaceFrames, RefusesWhatItCannotAddress) {
  FrameSet set = interlacedCity(64, 48);
  const FrameSet before = set;
  EXPECT_EQ(run(set, 2, nullptr, nullptr, 7), -1);
  EXPECT_EQ(DeinterlaceFrames(set.data(), 8, set.step(), 0, 48, kNoise, 2, nullptr, nullptr, 50, 500), -1);
  EXPECT_EQ(DeinterlaceFrames(set.data(), 8, set.step(), 64, -2, kNoise, 3, nullptr, nullptr, 50, 500), -1);
  EXPECT_EQ(DeinterlaceFrames(set.data(), 8, set.step() - 4, 64, 48, kNoise, 3, nullptr, nullptr, 50, 500), -1);
  EXPECT_EQ(DeinterlaceFrames(nullptr, 8, set.step(), 64, 48, kNoise, 2, nullptr, nullptr, 50, 500), -1);
  EXPECT_EQ(DeinterlaceFrames(set.data(), 8, set.step(), 64, 48, nullptr, 2, nullptr, nullptr, 50, 500), -1);
  set.ptr[7] = nullptr;
  EXPECT_EQ(run(set, 2), -1);
  set.ptr[7] = set.frames[7].data();
  for (int k = 0; k < 8; ++k) EXPECT_EQ(set.frames[k].px, before.frames[k].px);
}

// Flat frames come back flat within two steps (the engine's colour round
// trip); rows the engine leaves keep their frame's bytes, the fourth bytes
// all of them.
TEST(DeinterlaceFrames, FlatFramesStayFlatWithinTwoSteps) {
  FrameSet set(std::vector<Frame>(8, v5test::flatFrame(96, 80, 50, 100, 150)));
  ASSERT_EQ(run(set, 3), 1);
  for (int k = 0; k < 7; ++k)
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 96; ++x)
        for (int c = 0; c < 4; ++c) ASSERT_NEAR(set.frames[k].at(x, y, c), set.frames[7].at(x, y, c), c < 3 ? 2 : 0);
}

}  // namespace
