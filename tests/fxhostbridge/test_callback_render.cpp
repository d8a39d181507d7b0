// The callback render adapter: core-library time units, frame types, the
// frame fetch (clip bounds, the region it copies, 16-bit samples, frames it
// cannot have), progress, and the core object's handle and its release.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <vector>

#include "BaseFCCallbackRender.h"
#include "fake_host.h"

namespace {

using fxtest::FakeHost;
using fxtest::makeBitmap;

// Sample c of pixel (x, y) of a pattern frame.
uint8_t patternSample(unsigned x, unsigned y, unsigned c) { return static_cast<uint8_t>(40 * y + 4 * x + c + 1); }

// Builds a w-by-h 8-bit ARGB frame where each sample is patternSample of its position, so any
// copied byte shows which pixel and channel it came from. For example, pixel (2, 1) channel 3
// holds 40 + 8 + 3 + 1 = 52. The caller adopts the returned bitmap.
FxBitmap* patternBitmap(unsigned w, unsigned h) {
  FxBitmap* b = makeBitmap(w, h, 8, kFxPixelFormatARGB);
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x)
      for (unsigned c = 0; c < 4; ++c)
        static_cast<uint8_t*>(b->dataPtrForPositionX_Y(x, y))[c] = patternSample(x, y, c);
  return b;
}

// Test fixture holding a fake host, render info whose time is set, and an output bitmap of the
// same size and depth. Before construction ends, an input frame is registered with the host at
// that time; it is the pattern frame only when depth is 8.
struct CallbackRender {
  FakeHost host;
  FxRenderInfo info;
  FxRef<FxBitmap> output;
  explicit CallbackRender(double time = 2, unsigned w = 8, unsigned h = 6, unsigned depth = 8) {
    info.time = time;
    FxRef<FxBitmap> input = FxRef<FxBitmap>::adopt(depth == 8 ? patternBitmap(w, h) : makeBitmap(w, h, depth, 2));
    host.setBitmap(time, input.get());
    output = FxRef<FxBitmap>::adopt(makeBitmap(w, h, depth, kFxPixelFormatARGB));
  }
};

// Time runs at 8 units a frame and is truncated. 12.5 × 8 = 100; 0.124 × 8 = 0.992 gives 0; 3.99 ×
// 8 = 31.92 gives 31; -0.5 gives -4; 1e12 is clamped to the largest int32. getInData returns the
// adapter itself, which is the context the static callbacks take.
TEST(BaseFCCallbackRender, CurrentTimeIsEightUnitsAFrameTruncated) {
  const struct {
    double time;
    int units;
  } cases[] = {{12.0, 96}, {12.5, 100}, {0.0, 0}, {0.124, 0}, {3.99, 31}, {-0.5, -4}, {1e12, 2147483647}};
  for (const auto& c : cases) {
    CallbackRender r(c.time);
    BaseFCCallbackRender fc(r.output.get(), &r.info, &r.host, nullptr, nullptr);
    EXPECT_EQ(fc.getCurrentTime(), c.units) << c.time;
    EXPECT_EQ(fc.getTimeStep(), 8);
    EXPECT_EQ(fc.getTimeChange(), 1);
    EXPECT_FALSE(fc.updateFrameType());
    EXPECT_EQ(fc.getInData(), &fc);
  }
}

TEST(BaseFCCallbackRender, FrameTypesOfFieldOrders) {
  // Field orders 1 and 2 give 3 and 2; order 0 gives 1; order 3 and an unknown order such as 99
  // both give 0.
  const int types[][2] = {{0, 1}, {1, 3}, {2, 2}, {3, 0}, {99, 0}};
  for (const auto& t : types) EXPECT_EQ(BaseFCCallbackRender::frameTypeOfFieldOrder(t[0]), t[1]) << t[0];
}

// fps stays 0 until conditionsValid has loaded the timing interface and read the host's rate, e.g.
// 30000 / 1001 ≈ 29.97.
TEST(BaseFCCallbackRender, ConditionsNeedTimingAndGiveTheFrameRate) {
  {
    CallbackRender r;
    r.host.fpsNumerator = 30000;
    r.host.fpsDenominator = 1001;
    BaseFCCallbackRender fc(r.output.get(), &r.info, &r.host, nullptr, nullptr);
    EXPECT_EQ(fc.fps(), 0.0);
    ASSERT_TRUE(fc.conditionsValid());
    EXPECT_DOUBLE_EQ(fc.fps(), 30000.0 / 1001.0);
  }
  CallbackRender r;
  // Withholding the timing protocol makes conditionsValid fail and records which interface could
  // not be loaded.
  r.host.withheld.insert(FxTimingAPI::kProtocol);
  BaseFCCallbackRender fc(r.output.get(), &r.info, &r.host, nullptr, nullptr);
  EXPECT_FALSE(fc.conditionsValid());
  EXPECT_EQ(fc.errorMessage(), "Could not load 'FxTimingAPI'");
}

// The frame asked of the host is time / 8 toward zero; frames outside the
// clip are not asked for.
TEST(BaseFCCallbackRender, FetchesFramesOfTheClipOnly) {
  // The clip is the half-open frame range [inPoint, inPoint + duration), and the frame asked for
  // is absolute. With inPoint 10 and duration 100: time 872 asks for frame 109; 880 gives frame
  // 110 and answers 9901; 79 gives frame 9 and answers 9901. Time -3 truncates to frame 0, which
  // lies inside a clip starting at 0 but outside one starting at 1.
  const struct {
    double inPoint, duration;
    int32_t time;
    int rc;
    double frameAsked;  // -1: none
  } cases[] = {{0, 100, 95, 0, 11},     {1, 100, -3, 9901, -1},  {0, 100, -3, 0, 0},
               {10, 100, 872, 0, 109},  {10, 100, 880, 9901, -1}, {10, 100, 79, 9901, -1},
               {10, 100, 80, 0, 10},    {0, 1e300, 8, 0, 1}};
  for (const auto& c : cases) {
    CallbackRender r;
    r.host.inPoint = c.inPoint;
    r.host.duration = c.duration;
    // Registers a bitmap at every frame any case could ask for, so only the clip bounds decide
    // whether a fetch is made.
    for (const double t : {0.0, 1.0, 10.0, 11.0, 109.0}) {
      FxRef<FxBitmap> b = FxRef<FxBitmap>::adopt(patternBitmap(8, 6));
      r.host.setBitmap(t, b.get());
    }
    BaseFCCallbackRender fc(r.output.get(), &r.info, &r.host, nullptr, nullptr);
    ASSERT_TRUE(fc.conditionsValid());
    fc.extentWidth = 8;
    fc.extentHeight = 6;
    // Clears the record so only the callback's own fetch is compared.
    r.host.fetches.clear();
    std::vector<uint8_t> dst(32 * 6, 0);
    int bytes = 0;
    EXPECT_EQ(BaseFCCallbackRender::sMyCBGetAFrame(fc.getInData(), c.time, dst.data(), 32, 8, 6, &bytes), c.rc)
        << c.time;
    // One byte per sample is reported even when the frame lies outside the clip.
    EXPECT_EQ(bytes, 1);
    if (c.frameAsked < 0)
      EXPECT_TRUE(r.host.fetches.empty()) << c.time;
    else
      EXPECT_EQ(r.host.fetches, std::vector<double>{c.frameAsked}) << c.time;
  }
}

// Exactly the region's pixels from its origin, in rows padded as the core
// library pads them; past the frame's last row and column the region repeats
// them; the padding is never written.
TEST(BaseFCCallbackRender, EightBitFetchCopiesTheRegionAndRepeatsTheFramesEdges) {
  const struct {
    float x, y;
    int width, height;
  } regions[] = {{0, 0, 8, 6}, {5, 3, 3, 3}, {5, 3, 6, 7}, {2, 1, 4, 2}, {7, 5, 3, 4}};
  for (const auto& g : regions) {
    CallbackRender r;
    BaseFCCallbackRender fc(r.output.get(), &r.info, &r.host, nullptr, nullptr);
    ASSERT_TRUE(fc.conditionsValid());
    fc.extentX = g.x;
    fc.extentY = g.y;
    fc.extentWidth = static_cast<float>(g.width);
    fc.extentHeight = static_cast<float>(g.height);
    // Rounds 4 × width up to a multiple of 32: width 3 gives 12, then 32; width 8 gives exactly
    // 32.
    const int rowBytes = (4 * g.width + 31) / 32 * 32;
    // Filling with 0xEE shows any byte written into the row padding.
    std::vector<uint8_t> dst(static_cast<size_t>(rowBytes) * g.height, 0xEE);
    int bytes = 0;
    // Time 16 is frame 2, the frame the fixture registered.
    ASSERT_EQ(fc.myCBGetAFrame(16, dst.data(), rowBytes, g.width, g.height, &bytes), 0);
    for (int y = 0; y < g.height; ++y)
      for (int i = 0; i < rowBytes; ++i) {
        const unsigned sx = std::min<unsigned>(static_cast<unsigned>(g.x) + i / 4, 7);
        const unsigned sy = std::min<unsigned>(static_cast<unsigned>(g.y) + y, 5);
        const uint8_t want = i < 4 * g.width ? patternSample(sx, sy, i % 4) : 0xEE;
        ASSERT_EQ(dst[static_cast<size_t>(y) * rowBytes + i], want) << g.x << "," << g.y << " row " << y << " byte " << i;
      }
  }
}

// A render that gathers fields hands the core library whole frames: the
// field at the frame's time and the one half a frame later, woven.
TEST(BaseFCCallbackRender, FetchWeavesTheFieldsOfARenderThatGathersThem) {
  // Two half-height fields whose row stride covers two frame rows; row y of the field at time t
  // holds 10t + y, i.e. 20 + y at 2.0 and 25 + y at 2.5.
  CallbackRender r;
  for (const double t : {2.0, 2.5}) {
    FxRef<FxBitmap> field =
        FxRef<FxBitmap>::adopt(makeBitmap(8, 3, 8, kFxPixelFormatARGB, 2 * 8 * 4, 1, t == 2 ? 1 : 2));
    for (unsigned y = 0; y < 3; ++y)
      std::memset(field->dataPtrForPositionX_Y(0, y), static_cast<int>(10 * t) + static_cast<int>(y), 8 * 4);
    r.host.setBitmap(t, field.get());
  }
  BaseFCCallbackRender fc(r.output.get(), &r.info, &r.host, nullptr, nullptr);
  fc.gathersFields = true;
  ASSERT_TRUE(fc.conditionsValid());
  std::vector<uint8_t> dst(32 * 6, 0);
  int bytes = 0;
  ASSERT_EQ(fc.myCBGetAFrame(16, dst.data(), 32, 8, 6, &bytes), 0);
  for (unsigned y = 0; y < 6; ++y)
    EXPECT_EQ(dst[y * 32 + 31], (y % 2 == 0 ? 20 : 25) + y / 2) << "row " << y;
}

// Every sample at or above 0x8000 becomes 32767, and lower samples pass unchanged. Pixel 1's
// 0xFFFF and 0x8000 both arrive as 32767.
TEST(BaseFCCallbackRender, SixteenBitSamplesWithTheTopBitSetArriveAsFullScale) {
  CallbackRender r(2, 3, 1, 16);
  FxRef<FxBitmap> frame = FxRef<FxBitmap>::adopt(makeBitmap(3, 1, 16, kFxPixelFormatARGB));
  const uint16_t in[12] = {0x8001, 0x8001, 0x7FFF, 0, 5, 0xFFFF, 0x8000, 32767, 9, 1, 2, 3};
  std::memcpy(frame->dataPtr(), in, sizeof in);
  r.host.setBitmap(0, frame.get());
  BaseFCCallbackRender fc(r.output.get(), &r.info, &r.host, nullptr, nullptr);
  ASSERT_TRUE(fc.conditionsValid());
  std::vector<uint16_t> dst(16, 0xABCD);
  int bytes = 0;
  // A row of 32 bytes holds 16 samples, but only 3 pixels are copied, so the fourth pixel's slots
  // keep 0xABCD.
  ASSERT_EQ(fc.myCBGetAFrame(0, dst.data(), 32, 3, 1, &bytes), 0);
  EXPECT_EQ(bytes, 2);
  // Alpha (sample 0 of each pixel) is not written.
  const uint16_t want[16] = {0xABCD, 32767, 0x7FFF, 0,     0xABCD, 32767,  32767,  32767,
                             0xABCD, 1,     2,      3,     0xABCD, 0xABCD, 0xABCD, 0xABCD};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(dst[static_cast<size_t>(i)], want[i]) << i;
}

TEST(BaseFCCallbackRender, FramesThatCannotBeHadAnswer1501) {
  CallbackRender r;
  BaseFCCallbackRender fc(r.output.get(), &r.info, &r.host, nullptr, nullptr);
  std::vector<uint8_t> dst(32 * 6, 0);
  int bytes = 0;
  // Before the conditions there is no timing interface.
  EXPECT_EQ(fc.myCBGetAFrame(16, dst.data(), 32, 8, 6, &bytes), 1501);
  EXPECT_EQ(fc.errorMessage(), "(_timingAPI == NULL)");
  ASSERT_TRUE(fc.conditionsValid());
  // No bitmap at frame 5.
  EXPECT_EQ(fc.myCBGetAFrame(40, dst.data(), 32, 8, 6, &bytes), 1501);
  // A frame of another sample size than the render's.
  FxRef<FxBitmap> deep = FxRef<FxBitmap>::adopt(makeBitmap(8, 6, 16, kFxPixelFormatARGB));
  // A 16-bit frame handed to an 8-bit render.
  r.host.setBitmap(5, deep.get());
  EXPECT_EQ(fc.myCBGetAFrame(40, dst.data(), 32, 8, 6, &bytes), 1501);
  // Rows shorter than the frame asked for, and a region outside the frame.
  EXPECT_EQ(fc.myCBGetAFrame(16, dst.data(), 31, 8, 6, &bytes), 1501);
  // Moves the region's origin past the frame's last column, 7.
  fc.extentX = 8;
  EXPECT_EQ(fc.myCBGetAFrame(16, dst.data(), 32, 8, 6, &bytes), 1501);
  // A null context is refused with the same code.
  EXPECT_EQ(BaseFCCallbackRender::sMyCBGetAFrame(nullptr, 16, dst.data(), 32, 8, 6, &bytes), 1501);
}

TEST(BaseFCCallbackRender, EachProgressCallShowsFivePercentAndAsksForCancel) {
  CallbackRender r;
  BaseFCCallbackRender fc(r.output.get(), &r.info, &r.host, nullptr, nullptr);
  ASSERT_TRUE(fc.conditionsValid());
  EXPECT_EQ(BaseFCCallbackRender::sMyCBProgress(fc.getInData()), 0);
  EXPECT_EQ(BaseFCCallbackRender::sMyCBProgress(fc.getInData()), 0);
  // Each call reports 0.05 as a float, which is why the expected values are written 0.05f.
  EXPECT_EQ(r.host.progressReports, (std::vector<double>{0.05f, 0.05f}));
  r.host.cancel = true;
  // Once the host asks to cancel, the callback answers 1 and adds no report.
  EXPECT_EQ(BaseFCCallbackRender::sMyCBProgress(fc.getInData()), 1);
  EXPECT_EQ(r.host.progressReports.size(), 2u);
}

// The stand-in core library counts its kxObjFree calls.
class StubCore {
 public:
  // Loads the stub library named by the build's VP_STUB_VIDEO_CORE; the handle is null if loading
  // fails, which the test asserts against.
  StubCore() : lib_(::dlopen(VP_STUB_VIDEO_CORE, RTLD_LAZY | RTLD_LOCAL)) {}
  ~StubCore() {
    if (lib_ != nullptr) ::dlclose(lib_);
  }
  void* handle() const { return lib_; }
  // Reads the library's own free counter through its exported stubFrees symbol; it needs a loaded
  // library.
  int frees() const { return *static_cast<int*>(::dlsym(lib_, "stubFrees")); }

 private:
  void* lib_;
};

TEST(BaseFCCallbackRender, TheHeldObjectIsFreedOnlyWhenReplacedOrReleased) {
  StubCore core;
  ASSERT_NE(core.handle(), nullptr);
  const int before = core.frees();
  // Two distinct non-null values that serve only as handles to compare and free.
  void* const a = reinterpret_cast<void*>(uintptr_t{63957});
  void* const b = reinterpret_cast<void*>(uintptr_t{63958});
  CallbackRender r;
  fxtest::LogCapture log;
  {
    BaseFCCallbackRender fc(r.output.get(), &r.info, &r.host, core.handle(), nullptr);
    EXPECT_EQ(fc.deallocKX(), 0);  // nothing held
    fc.setProcessingData(a);       // held nothing: frees nothing
    fc.setProcessingData(a);       // the held handle: frees nothing
    EXPECT_EQ(core.frees(), before);
    EXPECT_FALSE(log.has("BaseFCCallbackRender::deallocKX called"));
    // Replacing the held a with a different handle frees a exactly once through the core library
    // and logs the call.
    fc.setProcessingData(b);
    EXPECT_EQ(core.frees(), before + 1);
    EXPECT_TRUE(log.has("BaseFCCallbackRender::deallocKX called"));
    EXPECT_EQ(fc.getProcessingData(), b);
  }
  // The destructor leaves the object to the effect.
  EXPECT_EQ(core.frees(), before + 1);
  BaseFCCallbackRender fc(r.output.get(), &r.info, &r.host, core.handle(), nullptr);
  fc.setProcessingData(b);
  // Freeing a held handle answers 1 and leaves nothing held.
  EXPECT_EQ(fc.deallocKX(), 1);
  EXPECT_EQ(fc.getProcessingData(), nullptr);
  EXPECT_EQ(core.frees(), before + 2);
}

TEST(BaseFCCallbackRender, WithoutKxObjFreeTheHandleIsKept) {
  CallbackRender r;
  // With no library handle, kxObjFree cannot be found, so deallocKX answers 0, keeps the handle
  // and records the error.
  BaseFCCallbackRender fc(r.output.get(), &r.info, &r.host, nullptr, nullptr);
  void* const a = reinterpret_cast<void*>(uintptr_t{63957});
  fc.setProcessingData(a);
  EXPECT_EQ(fc.deallocKX(), 0);
  EXPECT_EQ(fc.getProcessingData(), a);
  EXPECT_EQ(fc.errorMessage(), "(!FUNC_kxObjFree)");
}

}  // namespace
