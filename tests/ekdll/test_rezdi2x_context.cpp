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

template <class T>
class RezDI2XContextT : public ::testing::Test {};
using SampleTypes = ::testing::Types<uint8_t, short>;
TYPED_TEST_SUITE(RezDI2XContextT, SampleTypes);

// Field by field (forward, then a jump back): every deinterlaced frame the
// object holds equals, bit for bit, a deinterlacing object's result at that
// frame's time; both field orders.
TYPED_TEST(RezDI2XContextT, DeinterlacedFramesEqualADeinterlacingObject) {
  const vptest::InterlacedClip& clip = vptest::interlacedClip();
  for (const int lowerFieldFirst : {0, 1}) {
    SCOPED_TRACE(lowerFieldFirst);
    vptest::ClipHost host;
    host.depth = sizeof(TypeParam);
    const DIParams di{lowerFieldFirst, 2, 5.0f, 0.025f, 0.65f};
    RezDI2XContext<TypeParam> rez(vptest::fetchClipFrame, nullptr, &host, kStep, 1, clip.W, clip.H);
    rez.param(kStep, di, noChromaMedian());
    DeInterlaceContext<TypeParam> single(vptest::fetchClipFrame, nullptr, &host, kStep, 1, clip.W, clip.H);
    single.params = di;
    int compared = 0;
    for (const int32_t t : {12, 16, 20, 24, 8}) {
      ASSERT_EQ(rez.result->getFrame(t), 0) << t;
      ASSERT_EQ(rez.result->time, t);
      for (int i = 0; i < rez.diFrames->size(); ++i) {
        const CFrameDIP<TypeParam>& f = rez.diFrames->frame(i);
        if (f.time == TIME_NONE) continue;
        ASSERT_EQ(single.result->getFrame(f.time), 0);
        ASSERT_EQ(single.result->time, f.time);
        EXPECT_TRUE(samePlanes<TypeParam>(f, *single.result)) << "field at " << f.time << ", output " << t;
        ++compared;
      }
    }
    EXPECT_GE(compared, 5 * kRezDI2XFields);
  }
}

// What each change uncaches, read from the frames' times.
TEST(RezDI2XContext, ParamUncachesWhatAChangeConcerns) {
  const vptest::InterlacedClip& clip = vptest::interlacedClip();
  vptest::ClipHost host;
  RezDI2XContext<uint8_t> c(vptest::fetchClipFrame, nullptr, &host, kStep, 1, clip.W, clip.H);
  const DIParams di{0, 2, 5.0f, 0.025f, 0.65f};
  const Rez2XParams twoX;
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

}  // namespace
