// Deinterlaced frames: the tile grid, the kept field's parity, the luma as
// the deinterlace engine makes it tile by tile, the chroma line means, and
// what missing inputs, a cancel and bad records do.
#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engines/di5/di5_frames.h"
#include "pipeline/frames/FrameDIY.h"

namespace {

TEST(DeinterlacedFrame, TileGrid) {
  struct Row { int W, H, nx, ny, tileW, tileH; };
  for (const Row& r : std::vector<Row>{{720, 480, 5, 3, 146, 164},
                                       {720, 576, 5, 4, 146, 148},
                                       {1920, 1080, 15, 8, 130, 140},
                                       {100, 60, 2, 2, 52, 32},
                                       {3, 3, 2, 2, 4, 4},
                                       {0, 0, 2, 2, 0, 0}}) {
    const DiTileGrid g = diTileGrid(r.W, r.H);
    EXPECT_EQ(g.nx, r.nx) << r.W << "x" << r.H;
    EXPECT_EQ(g.ny, r.ny) << r.W << "x" << r.H;
    EXPECT_EQ(g.tileW, r.tileW) << r.W << "x" << r.H;
    EXPECT_EQ(g.tileH, r.tileH) << r.W << "x" << r.H;
  }
}

TEST(DeinterlacedFrame, ParityAtStepEightBothFieldOrders) {
  struct Row { int32_t time; int upperFirstParity; };
  for (const Row& r : std::vector<Row>{{16, 1}, {18, 1}, {20, 0}, {22, 1}, {17, 1}, {19, 0}, {21, 0}}) {
    DependTimesDI deps(8);
    ASSERT_EQ(deps.computeTimes(r.time), 0);
    EXPECT_EQ(diFieldParity(r.time, deps.step, deps.fieldFlag, 0), r.upperFirstParity) << r.time;
    EXPECT_EQ(diFieldParity(r.time, deps.step, deps.fieldFlag, 1), 1 - r.upperFirstParity) << r.time;
  }
}

int gProgressCalls = 0;
int gCancelAt = 0;  // the call (1-based) that answers non-zero; 0 never
int progress(void*) {
  ++gProgressCalls;
  return gProgressCalls == gCancelAt ? 77 : 0;
}

template <class T>
T sampleAt(int x, int y, int c, int k) {
  const int v = (x * 7 + y * 13 + c * 29 + k * 5 + ((x * y) % 11)) % 220 + 16;
  return static_cast<T>(std::is_same_v<T, uint8_t> ? v : v * 128);
}

// Five planar inputs at times 0, 8, 16, 24, 32 (step 8), filled with a
// pattern, and a deinterlaced frame over them.
template <class T>
struct Rig {
  int W, H;
  DIParams params;
  DependTimesDI deps{8};
  std::vector<std::unique_ptr<CFrameP<T>>> inputs;
  FrameList list;
  std::unique_ptr<CFrameDIP<T>> frame;

  Rig(int w, int h) : W(w), H(h) {
    for (int k = 0; k < 5; ++k) {
      inputs.push_back(std::make_unique<CFrameP<T>>(w, h));
      CFrameP<T>& f = *inputs.back();
      f.time = 8 * k;
      for (int c = 0; c < 3; ++c)
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) f.planes[c].at(x, y) = sampleAt<T>(x, y, c, k);
      list.items[list.count++] = &f;
    }
    frame = std::make_unique<CFrameDIP<T>>(w, h, 0, &list, &deps, &params, progress, nullptr);
    fill(T(3));
  }
  void fill(T v) {
    for (int c = 0; c < 3; ++c)
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) frame->planes[c].at(x, y) = v;
  }
  int compute(int32_t time) {
    EXPECT_EQ(deps.computeTimes(time), 0);
    frame->time = time;
    gProgressCalls = 0;
    return frame->computeFrame();
  }
  // The luma the engine gives over the same grid, from a copy of the middle
  // input's border.
  Image<T> expectedLuma(int p, float balance) {
    Image<T> out(W, H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) out.at(x, y) = T(3);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (x < 2 || y < 2 || x >= W - 2 || y >= H - 2) out.at(x, y) = inputs[2]->planes[0].at(x, y);
    const Image<T>* luma[5];
    for (int k = 0; k < 5; ++k) luma[k] = &inputs[k]->planes[0];
    const DiTileGrid g = diTileGrid(W, H);
    const float thr = std::is_same_v<T, uint8_t> ? params.threshold : 128 * params.threshold;
    for (int t = 0; t < g.count(); ++t) {
      const int x = (t % g.nx) * g.tileW, y = (t / g.nx) * g.tileH;
      if (x >= W || y >= H) continue;
      if constexpr (std::is_same_v<T, uint8_t>)
        (void)di5Frames_8u_Y(luma, 5, &out, x, y, g.tileW, g.tileH, p, params.lowerFieldFirst == 0, thr,
                             params.fusion, params.motionCandidates, balance);
      else
        (void)di5Frames_16s_Y(luma, 5, &out, x, y, g.tileW, g.tileH, p, params.lowerFieldFirst == 0, thr,
                              params.fusion, params.motionCandidates, balance);
    }
    return out;
  }
  bool lumaEquals(const Image<T>& e) const {
    for (int y = 0; y < H; ++y)
      if (std::memcmp(frame->planes[0].rowPtr(y), e.rowPtr(y), sizeof(T) * W) != 0) return false;
    return true;
  }
  bool lumaInteriorIs(T v) const {
    for (int y = 2; y < H - 2; ++y)
      for (int x = 2; x < W - 2; ++x)
        if (frame->planes[0].at(x, y) != v) return false;
    return true;
  }
  // Chroma: the middle input's rows, with rows 2i+1+c the rounded mean of
  // the rows around them for i < H/2 - 2.
  bool chromaIsLineMean(int p) const {
    const int c = p != 0 ? 0 : 1, M = H / 2 - 2;
    for (int k = 1; k < 3; ++k)
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          const CFrameP<T>& mid = *inputs[2];
          int e = mid.planes[k].at(x, y);
          const int i = (y - 1 - c) / 2;
          if (y - 1 - c >= 0 && (y - 1 - c) % 2 == 0 && i < M) {
            const int s = mid.planes[k].at(x, y - 1) + mid.planes[k].at(x, y + 1);
            e = (s + ((s >> 1) & 1)) >> 1;
          }
          if (frame->planes[k].at(x, y) != e) return false;
        }
    return true;
  }
};

template <class T>
class DeinterlacedFrameT : public ::testing::Test {};
using SampleTypes = ::testing::Types<uint8_t, short>;
TYPED_TEST_SUITE(DeinterlacedFrameT, SampleTypes);

// Both parities: the luma of the engine over the grid with a 2-sample border
// of the middle frame, one progress call per tile, the chroma line means.
TYPED_TEST(DeinterlacedFrameT, LumaIsTheEngineOverTheGridAndChromaTheLineMeans) {
  for (const int lff : {0, 1})
    for (const int32_t time : {16, 20}) {
      Rig<TypeParam> rig(150, 96);
      rig.params.lowerFieldFirst = lff;
      rig.params.threshold = 5.5f;
      // Each engine setting apart from its default.
      rig.params.motionCandidates = 3;
      rig.params.fusion = 0.05f;
      rig.params.balance = 0.4f;
      gCancelAt = 0;
      ASSERT_EQ(rig.compute(time), 0);
      EXPECT_EQ(gProgressCalls, 4);
      const int p = diFieldParity(time, 8, rig.deps.fieldFlag, lff);
      EXPECT_TRUE(rig.lumaEquals(rig.expectedLuma(p, rig.params.balance))) << lff << " " << time;
      EXPECT_TRUE(rig.chromaIsLineMean(p)) << lff << " " << time;
    }
}

TYPED_TEST(DeinterlacedFrameT, OneThreadAndManyAgree) {
  gCancelAt = 0;
  Rig<TypeParam> many(300, 260), one(300, 260);
  ASSERT_EQ(many.compute(20), 0);
  EXPECT_EQ(gProgressCalls, 4);
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);
  ASSERT_EQ(one.compute(20), 0);
  omp_set_num_threads(saved);
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < 260; ++y)
      ASSERT_EQ(std::memcmp(one.frame->planes[k].rowPtr(y), many.frame->planes[k].rowPtr(y), 300 * sizeof(TypeParam)), 0)
          << k << " " << y;
}

TYPED_TEST(DeinterlacedFrameT, ChromaRowsAtHeight480) {
  Rig<TypeParam> rig(32, 480);
  gCancelAt = 0;
  ASSERT_EQ(rig.compute(16), 0);  // p = 0 with lower field first
  EXPECT_TRUE(rig.chromaIsLineMean(0));
  for (const int y : {0, 478}) EXPECT_EQ(rig.frame->planes[1].at(5, y), rig.inputs[2]->planes[1].at(5, y)) << y;
  rig.params.lowerFieldFirst = 0;
  ASSERT_EQ(rig.compute(16), 0);
  EXPECT_TRUE(rig.chromaIsLineMean(1));
  for (const int y : {477, 479}) EXPECT_EQ(rig.frame->planes[2].at(5, y), rig.inputs[2]->planes[2].at(5, y)) << y;
}

TYPED_TEST(DeinterlacedFrameT, CancelAtTheFirstCallSkipsTheLumaAndStillMakesTheChroma) {
  Rig<TypeParam> rig(150, 96);
  gCancelAt = 1;
  EXPECT_EQ(rig.compute(16), 77);
  EXPECT_EQ(gProgressCalls, 1);
  EXPECT_TRUE(rig.lumaInteriorIs(TypeParam(3)));
  EXPECT_TRUE(rig.chromaIsLineMean(diFieldParity(16, 8, rig.deps.fieldFlag, rig.params.lowerFieldFirst)));
  gCancelAt = 0;
}

TYPED_TEST(DeinterlacedFrameT, MissingInputs) {
  gCancelAt = 0;
  {  // the middle one: nothing touched, uncached, 0
    Rig<TypeParam> rig(64, 48);
    rig.inputs[2]->time = TIME_NONE;
    EXPECT_EQ(rig.compute(16), 0);
    EXPECT_EQ(rig.frame->time, TIME_NONE);
    EXPECT_EQ(gProgressCalls, 0);
    EXPECT_EQ(rig.frame->planes[0].at(0, 0), TypeParam(3));
    EXPECT_EQ(rig.frame->planes[1].at(7, 7), TypeParam(3));
  }
  for (const int k : {0, 4}) {  // an outer one: the engine without its temporal part
    Rig<TypeParam> rig(64, 48);
    rig.inputs[k]->time = -8;
    EXPECT_EQ(rig.compute(16), 0);
    EXPECT_EQ(rig.frame->time, 16);
    const int p = diFieldParity(16, 8, rig.deps.fieldFlag, rig.params.lowerFieldFirst);
    EXPECT_TRUE(rig.lumaEquals(rig.expectedLuma(p, 0.0f))) << k;
  }
}

TYPED_TEST(DeinterlacedFrameT, BadRecordsTouchNothing) {
  gCancelAt = 0;
  Rig<TypeParam> rig(64, 48);
  ASSERT_EQ(rig.deps.computeTimes(16), 0);
  rig.frame->time = 16;
  gProgressCalls = 0;
  rig.deps.count = 4;
  EXPECT_EQ(rig.frame->computeFrame(), ERR_BAD_DI_DEPENDS);
  rig.deps.count = 5;
  rig.deps.step = 0;
  EXPECT_EQ(rig.frame->computeFrame(), ERR_BAD_DI_DEPENDS);
  rig.deps.step = 8;
  rig.inputs[1]->planes[0].allocate(32, 48);  // an input of another size
  EXPECT_EQ(rig.frame->computeFrame(), ERR_BAD_DI_DEPENDS);
  EXPECT_EQ(gProgressCalls, 0);
  EXPECT_EQ(rig.frame->planes[0].at(0, 0), TypeParam(3));
  EXPECT_EQ(rig.frame->planes[2].at(0, 1), TypeParam(3));
}

// Planes smaller than the border: the border is narrowed, nothing is
// written outside (the sanitizer build sees any stray write).
TYPED_TEST(DeinterlacedFrameT, TinyPlanes) {
  gCancelAt = 0;
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {3, 2}, {2, 5}, {4, 4}}) {
    Rig<TypeParam> rig(w, h);
    EXPECT_EQ(rig.compute(16), 0) << w << "x" << h;
    EXPECT_EQ(rig.frame->planes[0].at(0, 0), rig.inputs[2]->planes[0].at(0, 0));
  }
}

// One or two rows hold no missing line between two kept ones: the frame is
// the middle input as it is, every tile still asks progress, and the status
// is 0 or the cancel, whichever field is kept (the engine is not asked for
// fields it cannot make, in an assertion build too).
TYPED_TEST(DeinterlacedFrameT, FramesOfOneOrTwoRowsAreTheMiddleFrame) {
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{16, 2}, {8, 1}, {2, 2}, {1, 1}, {3, 2}, {300, 1}, {300, 2}})
    for (const int lff : {0, 1})
      for (const int32_t time : {16, 20})
        for (const int cancelAt : {0, 1}) {
          Rig<TypeParam> rig(w, h);
          rig.params.lowerFieldFirst = lff;
          gCancelAt = cancelAt;
          const std::string what = std::to_string(w) + "x" + std::to_string(h) + " lff " + std::to_string(lff) +
                                   " time " + std::to_string(time) + " cancel " + std::to_string(cancelAt);
          EXPECT_EQ(rig.compute(time), cancelAt == 0 ? 0 : 77) << what;
          EXPECT_EQ(gProgressCalls, cancelAt == 0 ? diTileGrid(w, h).count() : 1) << what;
          for (int k = 0; k < 3; ++k)
            for (int y = 0; y < h; ++y)
              ASSERT_EQ(std::memcmp(rig.frame->planes[k].rowPtr(y), rig.inputs[2]->planes[k].rowPtr(y),
                                    sizeof(TypeParam) * w),
                        0)
                  << what << " plane " << k << " row " << y;
        }
  gCancelAt = 0;
}

// Through the graph: evaluated by getFrame and cached; a repeat costs no
// progress call.
TEST(DeinterlacedFrame, GetFrameCachesTheResult) {
  gCancelAt = 0;
  Rig<uint8_t> rig(64, 48);
  rig.frame->time = TIME_NONE;
  gProgressCalls = 0;
  ASSERT_EQ(rig.frame->getFrame(16), 0);
  EXPECT_EQ(gProgressCalls, 4);
  ASSERT_EQ(rig.frame->getFrame(16), 0);
  EXPECT_EQ(gProgressCalls, 4);
}

}  // namespace
