// The deinterlacing video object through the loaded library: what it fetches
// and asks, what it caches, cancels and callback errors, and its picture on
// interlaced footage against the single-call deinterlacer and the original.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/interlaced_clip.h"
#include "support/loaded_library.h"
#include "support/test_images.h"
#include "vidproc.h"

namespace {

using vptest::cityPicture;
using Host = vptest::ClipHost;
constexpr int kStep = vptest::kFieldStep;
constexpr int kClipFrames = vptest::kInterlacedFrames;
constexpr auto fetchFrame = vptest::fetchClipFrame;
constexpr auto askProgress = vptest::askClipProgress;
const vptest::InterlacedClip& clip() { return vptest::interlacedClip(); }

class DeInterlaceExport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib_.loaded()) << lib_.error();
    init_ = lib_.bind<decltype(&kxDeInterlaceInit)>("kxDeInterlaceInit");
    param_ = lib_.bind<decltype(&kxDeInterlaceParam)>("kxDeInterlaceParam");
    proc_ = lib_.bind<decltype(&kxDeInterlaceProc)>("kxDeInterlaceProc");
    clear_ = lib_.bind<decltype(&kxDeInterlaceClearCache)>("kxDeInterlaceClearCache");
    free_ = lib_.bind<decltype(&kxObjFree)>("kxObjFree");
    getId_ = lib_.bind<decltype(&kxObjGetId)>("kxObjGetId");
    dif5_ = lib_.bind<decltype(&kxDIF5_8uARGB_Y)>("kxDIF5_8uARGB_Y");
    ASSERT_TRUE(init_ && param_ && proc_ && clear_ && free_ && getId_ && dif5_);
  }
  void TearDown() override {
    if (obj_ != nullptr) {
      EXPECT_EQ(free_(obj_), 1);
    }
  }
  // An object over the clip, upper field first.
  void make(int mode) {
    host_.depth = mode;
    obj_ = init_(fetchFrame, askProgress, &host_, kStep, 0, clip().W, clip().H, mode);
    ASSERT_NE(obj_, nullptr);
    ASSERT_EQ(param_(obj_, 0, 2, 5.0f, 0.025f, 0.65f, kStep), 0);
  }
  int proc(int32_t time) { return proc_(obj_, &host_, time, out_.data(), pitch(), clip().W, clip().H); }
  int pitch() const { return 4 * clip().W * host_.depth; }
  void sentinel() { out_.assign(size_t(pitch()) * clip().H, 0x5a); }

  vptest::LoadedLibrary lib_;
  decltype(&kxDeInterlaceInit) init_ = nullptr;
  decltype(&kxDeInterlaceParam) param_ = nullptr;
  decltype(&kxDeInterlaceProc) proc_ = nullptr;
  decltype(&kxDeInterlaceClearCache) clear_ = nullptr;
  decltype(&kxObjFree) free_ = nullptr;
  decltype(&kxObjGetId) getId_ = nullptr;
  decltype(&kxDIF5_8uARGB_Y) dif5_ = nullptr;
  Host host_;
  ObjHandle* obj_ = nullptr;
  std::vector<uint8_t> out_;
};

TEST_F(DeInterlaceExport, InitRefusesOtherModesAndNamesItsFamily) {
  for (const int mode : {0, 3}) EXPECT_EQ(init_(fetchFrame, askProgress, nullptr, kStep, 0, 16, 16, mode), nullptr);
  ObjHandle* h8 = init_(fetchFrame, askProgress, nullptr, kStep, 0, 16, 16, 1);
  ObjHandle* h16 = init_(fetchFrame, askProgress, nullptr, kStep, 0, 16, 16, 2);
  EXPECT_EQ(getId_(h8), KX_ID_DEINTERLACE_8U);
  EXPECT_EQ(getId_(h16), KX_ID_DEINTERLACE_16U);
  EXPECT_EQ(free_(h8), 1);
  EXPECT_EQ(free_(h16), 1);
  std::vector<uint8_t> out(64 * 16, 0x11);
  EXPECT_EQ(param_(h8, 0, 2, 5, 0.025f, 0.65f, 8), ERR_BAD_HANDLE);
  EXPECT_EQ(proc_(h8, nullptr, 16, out.data(), 64, 16, 16), ERR_BAD_HANDLE);
  clear_(h8);
  EXPECT_EQ(out, std::vector<uint8_t>(64 * 16, 0x11));
}

// At 8n and 8n + 4: each clip frame fetched once, 2 x 2 tiles asked per
// output, and a repeat calls nothing.
TEST_F(DeInterlaceExport, FetchesEachFrameOnceAndAsksOncePerTile) {
  make(1);
  sentinel();
  ASSERT_EQ(proc(16), 0);
  for (int k = 0; k < kClipFrames; ++k) EXPECT_EQ(host_.fetches[k], 1) << k;
  EXPECT_EQ(host_.progressCalls, 4);
  ASSERT_EQ(proc(20), 0);
  EXPECT_EQ(host_.totalFetches(), 5);
  EXPECT_EQ(host_.progressCalls, 8);
  const std::vector<uint8_t> at20 = out_;
  ASSERT_EQ(param_(obj_, 0, 2, 5.0f, 0.025f, 0.65f, kStep), 0);  // unchanged values keep the cache
  sentinel();
  ASSERT_EQ(proc(20), 0);
  EXPECT_EQ(host_.totalFetches(), 5);
  EXPECT_EQ(host_.progressCalls, 8);
  EXPECT_EQ(out_, at20);
}

// Both callbacks receive the user pointer of the Proc call, not Init's.
TEST_F(DeInterlaceExport, CallbacksReceiveTheUserOfTheProcCall) {
  Host initHost;
  host_.depth = 1;
  obj_ = init_(fetchFrame, askProgress, &initHost, kStep, 0, clip().W, clip().H, 1);
  ASSERT_NE(obj_, nullptr);
  ASSERT_EQ(param_(obj_, 0, 2, 5.0f, 0.025f, 0.65f, kStep), 0);
  sentinel();
  ASSERT_EQ(proc(16), 0);
  EXPECT_EQ(host_.totalFetches(), 5);
  EXPECT_EQ(host_.progressCalls, 4);
  EXPECT_EQ(initHost.totalFetches(), 0);
  EXPECT_EQ(initHost.progressCalls, 0);
}

// A DI value recomputes only the deinterlaced frame; ClearCache everything;
// small slider steps never add up to a stale result.
TEST_F(DeInterlaceExport, ParamChangesRecomputeWhatTheyConcern) {
  make(1);
  sentinel();
  ASSERT_EQ(proc(16), 0);
  host_.resetCounts();
  ASSERT_EQ(param_(obj_, 0, 3, 5.0f, 0.025f, 0.65f, kStep), 0);
  ASSERT_EQ(proc(16), 0);
  EXPECT_EQ(host_.totalFetches(), 0);
  EXPECT_EQ(host_.progressCalls, 4);
  ASSERT_EQ(param_(obj_, 0, 3, 5.03f, 0.025f, 0.65f, kStep), 0);  // within 0.05 of 5.0: kept
  ASSERT_EQ(proc(16), 0);
  EXPECT_EQ(host_.progressCalls, 4);
  ASSERT_EQ(param_(obj_, 0, 3, 5.06f, 0.025f, 0.65f, kStep), 0);  // 0.06 from what the result was made with
  ASSERT_EQ(proc(16), 0);
  EXPECT_EQ(host_.progressCalls, 8);
  ASSERT_EQ(param_(obj_, 0, 3, 5.12f, 0.025f, 0.65f, kStep), 0);
  ASSERT_EQ(proc(16), 0);
  EXPECT_EQ(host_.progressCalls, 12);
  ASSERT_EQ(param_(obj_, 0, 3, 5.12f, 0.025f, 0.65f, 0), 0);  // no step: nothing changes
  ASSERT_EQ(proc(16), 0);
  EXPECT_EQ(host_.progressCalls, 12);
  clear_(obj_);
  ASSERT_EQ(proc(16), 0);
  EXPECT_EQ(host_.totalFetches(), 5);
  EXPECT_EQ(host_.progressCalls, 16);
  ASSERT_EQ(param_(obj_, 0, 3, 5.12f, 0.025f, 0.65f, 2 * kStep), 0);  // a new step: the result again
  host_.resetCounts();
  ASSERT_EQ(proc(32), 0);
  EXPECT_EQ(host_.progressCalls, 4);
}

// Cancel during the frame: status returned, output untouched; the next Proc
// recomputes the frame without fetching.
TEST_F(DeInterlaceExport, CancelLeavesTheOutputAndKeepsTheSources) {
  make(1);
  sentinel();
  host_.cancelAt = 2;
  host_.cancelAnswer = 1234;
  EXPECT_EQ(proc(16), 1234);
  EXPECT_EQ(out_, std::vector<uint8_t>(out_.size(), 0x5a));
  EXPECT_EQ(host_.progressCalls, 2);
  host_.cancelAt = 0;
  host_.resetCounts();
  ASSERT_EQ(proc(16), 0);
  EXPECT_EQ(host_.totalFetches(), 0);
  EXPECT_EQ(host_.progressCalls, 4);
  EXPECT_NE(out_, std::vector<uint8_t>(out_.size(), 0x5a));
}

TEST_F(DeInterlaceExport, CallbackErrors) {
  make(1);
  struct Row { int answer, status; };
  for (const Row& r : std::vector<Row>{{KX_CB_INTERRUPTED, ERR_FRAME_CANCELLED}, {7, ERR_FRAME_FETCH}}) {
    sentinel();
    host_.fetchAnswer = r.answer;
    EXPECT_EQ(proc(16), r.status);
    EXPECT_EQ(out_, std::vector<uint8_t>(out_.size(), 0x5a));
  }
  host_.fetchAnswer = 0;
  host_.depth = 3;  // a depth the library does not know
  EXPECT_EQ(proc(16), ERR_BAD_DEPTH);
  host_.depth = 1;
  ASSERT_EQ(proc(16), 0);
  // No frame at the middle time: 0, output untouched, nothing cached.
  sentinel();
  host_.resetCounts();
  EXPECT_EQ(proc(8 * 9), 0);
  EXPECT_EQ(out_, std::vector<uint8_t>(out_.size(), 0x5a));
  EXPECT_EQ(host_.progressCalls, 0);
  // Outer frames missing: computed without the temporal part.
  EXPECT_EQ(proc(0), 0);
  EXPECT_EQ(host_.progressCalls, 4);
}

double lumaOf(const uint8_t* p) { return 0.299 * p[1] + 0.587 * p[2] + 0.114 * p[3]; }

// Against the single-call deinterlacer on the same tiles, parity and field
// order (their luma conversions differ, so only close), and against the
// progressive original on the rebuilt rows, where it beats the line average.
TEST_F(DeInterlaceExport, PictureAgreesWithTheSingleCallAndBeatsTheLineAverage) {
  make(1);
  const int W = clip().W, H = clip().H, P = 4 * W;
  for (const int32_t time : {16, 20}) {
    sentinel();
    ASSERT_EQ(proc(time), 0);
    const int parity = time == 16 ? 1 : 0;  // upper field first
    const vptest::Picture truth = cityPicture(time == 16 ? 4 : 5);
    void* fp[kClipFrames];
    int rb[kClipFrames];
    for (int k = 0; k < kClipFrames; ++k) fp[k] = const_cast<uint8_t*>(clip().frames[k].pixels.data()), rb[k] = P;
    std::vector<uint8_t> single(size_t(P) * H, 0);
    for (int k = 0; k < 4; ++k)
      ASSERT_EQ(dif5_(fp, rb, W, H, kClipFrames, (k % 2) * 178, (k / 2) * 116, 178, 116, single.data(), P, parity, 1,
                      5.0f, 0.025f, 2, 0.65f, 0),
                1);
    double toSingle = 0, obj = 0, average = 0;
    int n = 0;
    for (int y = parity ? 3 : 2; y < H - 3; y += 2)
      for (int x = 2; x < W - 2; ++x, ++n) {
        const double t = lumaOf(truth.rowPtr(y) + 4 * x), o = lumaOf(&out_[size_t(y) * P + 4 * x]);
        const double s = lumaOf(&single[size_t(y) * P + 4 * x]);
        const double a = (lumaOf(&out_[size_t(y - 1) * P + 4 * x]) + lumaOf(&out_[size_t(y + 1) * P + 4 * x])) / 2;
        toSingle += (o - s) * (o - s);
        obj += (o - t) * (o - t);
        average += (a - t) * (a - t);
      }
    auto db = [&](double se) { return 10 * std::log10(255.0 * 255.0 * n / std::max(se, 1e-9)); };
    std::printf("  time %d: object vs single call %.2f dB; vs original %.2f dB, line average %.2f dB\n", time,
                db(toSingle), db(obj), db(average));
    EXPECT_GT(db(toSingle), 35.0);
    EXPECT_GT(db(obj), db(average) + 0.5);
  }
}

// The 16-bit object: same counts, samples in 0..32767, alpha untouched.
TEST_F(DeInterlaceExport, SixteenBitObject) {
  make(2);
  sentinel();
  ASSERT_EQ(proc(20), 0);
  EXPECT_EQ(host_.totalFetches(), 5);
  EXPECT_EQ(host_.progressCalls, 4);
  const short* s = reinterpret_cast<const short*>(out_.data());
  bool inRange = true, alphaKept = true;
  for (size_t i = 0; i < out_.size() / 2; ++i) {
    if (i % 4 == 0) alphaKept = alphaKept && s[i] == 0x5a5a;
    else inRange = inRange && s[i] >= 0;  // a short holds no more than 32767
  }
  EXPECT_TRUE(inRange);
  EXPECT_TRUE(alphaKept);
}

}  // namespace
