// The deinterlace-then-2x object's records: its seven deinterlaced frames
// against a deinterlacing object at the same times (one source list and one
// dependency record shared by seven frames must give what a frame of its
// own gives), and what each Param change uncaches.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "deinterlace_context.h"
#include "rezdi2x_context.h"
#include "support/interlaced_clip.h"

namespace {

constexpr int kStep = vptest::kFieldStep;

template <class T>
bool samePlanes(const CFrameP<T>& a, const CFrameP<T>& b) {
  for (int k = 0; k < 3; ++k) {
    const Image<T>& pa = a.planes[k];
    const Image<T>& pb = b.planes[k];
    if (pa.width != pb.width || pa.height != pb.height) return false;
    for (int y = 0; y < pa.height; ++y)
      if (std::memcmp(pa.rowPtr(y), pb.rowPtr(y), sizeof(T) * size_t(pa.width)) != 0) return false;
  }
  return true;
}

// The 2x values with no chroma median, as the deinterlacing object has none.
Rez2XParams noChromaMedian() {
  Rez2XParams p;
  p.chromaSpatial = 0;
  return p;
}

// Cheap 2x values (one candidate of each kind, no edge sharpening) where the
// 2x frame only has to be made.
Rez2XParams cheap2X() {
  Rez2XParams p;
  p.nrLevel = 1;
  p.sharpEdge = 1.0f;
  return p;
}

// Cancels the 2x frame at its first tile: by then its seven deinterlaced
// frames are evaluated, which is all a test of them needs.
int cancelAtOnce(void*) { return 1; }

template <class T>
class RezDI2XContextT : public ::testing::Test {};
using SampleTypes = ::testing::Types<uint8_t, short>;
TYPED_TEST_SUITE(RezDI2XContextT, SampleTypes);

// Field by field (forward, then a jump back that recomputes three fields
// from a reordered source list): every deinterlaced frame the object holds
// equals, bit for bit, a deinterlacing object's result at that frame's time;
// both field orders (8-bit), lower field first (16-bit).
TYPED_TEST(RezDI2XContextT, DeinterlacedFramesEqualADeinterlacingObject) {
  const vptest::InterlacedClip& clip = vptest::interlacedClip();
  for (const int lowerFieldFirst : sizeof(TypeParam) == 1 ? std::vector<int>{0, 1} : std::vector<int>{1}) {
    SCOPED_TRACE(lowerFieldFirst);
    vptest::ClipHost host;
    host.depth = sizeof(TypeParam);
    const DIParams di{lowerFieldFirst, 2, 5.0f, 0.025f, 0.65f};
    RezDI2XContext<TypeParam> rez(vptest::fetchClipFrame, nullptr, &host, kStep, 1, clip.W, clip.H);
    rez.param(kStep, di, noChromaMedian());
    rez.result->progress = cancelAtOnce;
    DeInterlaceContext<TypeParam> single(vptest::fetchClipFrame, nullptr, &host, kStep, 1, clip.W, clip.H);
    single.params = di;
    int compared = 0;
    for (const int32_t t : {12, 20, 8}) {
      ASSERT_EQ(rez.result->getFrame(t), 1) << t;
      for (int i = 0; i < rez.diFrames->size(); ++i) {
        const CFrameDIP<TypeParam>& f = rez.diFrames->frame(i);
        if (f.time == TIME_NONE) continue;
        ASSERT_EQ(single.result->getFrame(f.time), 0);
        ASSERT_EQ(single.result->time, f.time);
        EXPECT_TRUE(samePlanes<TypeParam>(f, *single.result)) << "field at " << f.time << ", output " << t;
        ++compared;
      }
    }
    EXPECT_EQ(compared, 3 * kRezDI2XFields) << "every field around 8, 12 and 20 has its middle frame";
  }
}

// What each change uncaches, read from the frames' times.
TEST(RezDI2XContext, ParamUncachesWhatAChangeConcerns) {
  const vptest::InterlacedClip& clip = vptest::interlacedClip();
  vptest::ClipHost host;
  RezDI2XContext<uint8_t> c(vptest::fetchClipFrame, nullptr, &host, kStep, 1, clip.W, clip.H);
  EXPECT_EQ(c.diDeps->step, kStep) << "Init's steps: the frame duration";
  EXPECT_EQ(c.deps->step, kStep / 2) << "and half of it";
  const DIParams di{0, 2, 5.0f, 0.025f, 0.65f};
  const Rez2XParams twoX = cheap2X();
  c.param(kStep, di, twoX);
  c.sources->forEach([](CFrameYUVfromARGB<uint8_t>& s) {
    EXPECT_EQ(s.chromaFilter, 1);
    EXPECT_EQ(s.interlaced, 1) << "the chroma median works per field";
  });

  auto cachedSources = [&] {
    int n = 0;
    c.sources->forEach([&](CFrameYUVfromARGB<uint8_t>& s) { n += s.time >= 0; });
    return n;
  };
  auto cachedFields = [&] {
    int n = 0;
    c.diFrames->forEach([&](CFrameDIP<uint8_t>& f) { n += f.time >= 0; });
    return n;
  };
  struct Row {
    const char* what;
    int32_t frameDuration;
    DIParams di;
    Rez2XParams twoX;
    bool fields, sources;  // whether they stay cached
    int32_t diStep, step;  // the steps after the call
  };
  Rez2XParams grain = twoX, chroma = twoX;
  grain.grain = 1;
  chroma.chromaSpatial = 2;
  DIParams candidates = di;
  candidates.motionCandidates = 3;
  const std::vector<Row> rows = {
      {"unchanged", kStep, di, twoX, true, true, kStep, kStep / 2},
      {"frame duration 0", 0, di, twoX, true, true, kStep, kStep / 2},
      {"frame duration -8", -8, di, twoX, true, true, kStep, kStep / 2},
      {"2x value", kStep, di, grain, true, true, kStep, kStep / 2},
      {"motion candidates", kStep, candidates, grain, false, true, kStep, kStep / 2},
      {"frame duration 9", 9, di, twoX, false, true, 9, 4},
      {"spatial chroma", kStep, di, chroma, false, false, kStep, kStep / 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    c.param(kStep, di, twoX);
    ASSERT_EQ(c.result->getFrame(16), 0);
    const int sources = cachedSources(), fields = cachedFields();
    ASSERT_GT(sources, 0);
    ASSERT_EQ(fields, kRezDI2XFields);
    c.param(r.frameDuration, r.di, r.twoX);
    EXPECT_EQ(cachedFields(), r.fields ? fields : 0);
    EXPECT_EQ(cachedSources(), r.sources ? sources : 0);
    EXPECT_EQ(c.result->time >= 0, r.fields && r.twoX.grain == twoX.grain && r.sources);
    EXPECT_EQ(c.diDeps->step, r.diStep);
    EXPECT_EQ(c.deps->step, r.step);
  }
}

// The first Param of either deinterlacing object takes its values even when
// they lie within the change bounds of the defaults (fusion 0.025 against
// 0.03): nothing was made with the defaults yet. Over cached frames such a
// step is not stored.
TEST(RezDI2XContext, FirstParamTakesValuesCloseToTheDefaults) {
  const vptest::InterlacedClip& clip = vptest::interlacedClip();
  vptest::ClipHost host;
  const DIParams defaults;
  DIParams close = defaults;
  close.fusion = defaults.fusion - 0.005f;
  RezDI2XContext<uint8_t> rez(vptest::fetchClipFrame, nullptr, &host, kStep, 1, clip.W, clip.H);
  rez.param(kStep, close, cheap2X());
  EXPECT_EQ(rez.diParams->fusion, close.fusion);
  DeInterlaceContext<uint8_t> single(vptest::fetchClipFrame, nullptr, &host, kStep, 1, clip.W, clip.H);
  single.param(kStep, close);
  EXPECT_EQ(single.params.fusion, close.fusion);

  ASSERT_EQ(single.result->getFrame(16), 0);
  ASSERT_EQ(rez.result->getFrame(16), 0);
  single.param(kStep, defaults);
  rez.param(kStep, defaults, cheap2X());
  EXPECT_EQ(single.params.fusion, close.fusion);
  EXPECT_EQ(rez.diParams->fusion, close.fusion);
  EXPECT_EQ(single.result->time, 16);
  EXPECT_EQ(rez.result->time, 16);
}

}  // namespace
