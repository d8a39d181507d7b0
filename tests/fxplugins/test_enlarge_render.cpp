// The enlarging filter's algorithm: the region it works on, the values it
// derives for the core object, which object family it keeps, makes and
// frees, and what it answers and shows when a step fails.
#include <gtest/gtest.h>

#include "enlarge/BaseEnlargeRender.h"
#include "mock_callback_host.h"

namespace {

using fxtest::g_core;

// Host for the enlarging filter with zoom 2 and the default values. The changed field is the
// answer to whether the frame type changed, and outputSizeUpdates counts how often the output size
// is updated.
class EnlargeHost : public fxtest::MockCallbackHost<BaseEnlargeRender> {
 public:
  EnlargeHost() {
    values = {{kEnlargeZoom, 2.0f},       {kEnlargeThreshold, 4.0f},         {kEnlargeSharpness, 1.25f},
              {kEnlargeLumaNoiseReduction, 0.5f}, {kEnlargeTemporal, 0.625f}, {kEnlargeColorNoise, 0},
              {kEnlargeHeightAdjustment, 1.0f},   {kEnlargeGrain, 2},        {kEnlargeDIThreshold, 4.0f},
              {kEnlargeDITemporal, 0.625f}};
  }
  bool changed = false;
  int outputSizeUpdates = 0;
  bool updateFrameType() override { return changed; }
  void updateOutputSize() override { ++outputSizeUpdates; }
};

// For 720 x 486 at zoom 2, the width is 720 / 2 = 360 at x 180, and the height 243 is made even to
// 242 at y 122. A zoom of 0 or below gives an empty region placed at the frame's middle, which is
// 176, 112 for a 352 x 224 frame.
TEST(EnlargeRegion, CentredRegionsOfTheFrame) {
  const struct {
    int w, h;
    float zoom, hAdj;
    EnlargeRegion r;
  } cases[] = {
      {720, 486, 2.0f, 1.0f, {180, 122, 360, 242}},    // 243 made even
      {1920, 1080, 1.5f, 1.2f, {320, 240, 1280, 598}},  // 1.5f x 1.2f is just above 1.8: 599, made even
      {1920, 1080, 1.2f, 1.0f, {160, 90, 1599, 898}},   // 1.2f is just above 1.2
      {352, 224, 1.2f, 0.5f, {29, 0, 293, 372}},        // taller than the frame: top 0
      {352, 224, 4.0f, 2.0f, {132, 98, 88, 28}},
      {3, 3, 4.0f, 1.0f, {1, 0, 0, 0}},  // nothing left
      {352, 224, 0.0f, 1.0f, {176, 112, 0, 0}},  // a zoom of 0 makes no region
      {352, 224, -2.0f, 1.0f, {176, 112, 0, 0}},
  };
  for (const auto& c : cases) {
    const EnlargeRegion r = enlargeRegion(c.w, c.h, c.zoom, c.hAdj);
    EXPECT_EQ(r.x, c.r.x) << c.w << "x" << c.h << " " << c.zoom << " " << c.hAdj;
    EXPECT_EQ(r.y, c.r.y) << c.w << "x" << c.h << " " << c.zoom << " " << c.hAdj;
    EXPECT_EQ(r.width, c.r.width) << c.w << "x" << c.h << " " << c.zoom << " " << c.hAdj;
    EXPECT_EQ(r.height, c.r.height) << c.w << "x" << c.h << " " << c.zoom << " " << c.hAdj;
  }
}

// Luma noise reduction 0.85 and 1.0 give level 4, 0.7 and 0.8 give level 3, and 0.6 and 0 give
// level 2. Chroma settings 0 to 2 give that many spatial filters and no temporal filter. Setting 3
// gives 2 and 1, and settings 4 and -1 both give 2 and 2.
TEST(EnlargeSettings, NoiseReductionLevelsChromaFiltersAndSteps) {
  const std::pair<float, int> levels[] = {{0.85f, 4}, {0.7f, 3}, {0.8f, 3}, {0.6f, 2}, {0.0f, 2}, {1.0f, 4}};
  for (const auto& [lnr, level] : levels) EXPECT_EQ(noiseReductionLevel(lnr), level) << lnr;
  const int chroma[][3] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 2, 1}, {4, 2, 2}, {-1, 2, 2}};
  for (const auto& c : chroma) {
    EXPECT_EQ(chromaFilters(c[0]).spatial, c[1]) << c[0];
    EXPECT_EQ(chromaFilters(c[0]).temporal, c[2]) << c[0];
  }
  // Only 50, 59.94 and 60 fps double the base step of 8 to 16. Nearby rates such as 49, 51, 59 and
  // 61 keep 8, and so does 0.
  const std::pair<double, int> steps[] = {{59.94, 16}, {50, 16}, {60, 16}, {29.97, 8}, {25, 8},
                                          {61, 8},     {49, 8},  {59, 8},  {51, 8},    {0, 8}};
  for (const auto& [fps, step] : steps) EXPECT_EQ(paramTimeStep(8, fps), step) << fps;
}

// The defaults: threshold 4, luma threshold 0.5 x 4, sharpness 1 + 0.25 / 2
// for both arguments, level 2, no chroma filter, grain 2.
TEST(EnlargeRender, ProgressiveFramesGoThroughThe2xObject) {
  EnlargeHost h;
  ASSERT_TRUE(h.render());
  EXPECT_FALSE(h.message.has_value());
  EXPECT_EQ(h.outputSizeUpdates, 1);
  ASSERT_EQ(g_core.inits.size(), 1u);
  const auto& init = g_core.inits[0];
  EXPECT_EQ(init.family, "2x");
  EXPECT_EQ(init.step, 8);
  EXPECT_EQ(init.tolerance, 1);
  // The object is made for the 176 x 112 region, which is the 352 x 224 frame at zoom 2. Proc
  // still writes the whole 352 x 224 output.
  EXPECT_EQ(init.width, 176);
  EXPECT_EQ(init.height, 112);
  EXPECT_EQ(init.mode, 1);
  EXPECT_EQ(init.user, &h);
  EXPECT_EQ(g_core.params, std::vector<std::string>{"2x 0x1234 8 4 2 0.625 1.125 1.125 2 0 0 2"});
  ASSERT_EQ(g_core.procs.size(), 1u);
  const auto& p = g_core.procs[0];
  EXPECT_EQ(p.handle, g_core.nextHandle);
  EXPECT_EQ(p.user, &h);
  EXPECT_EQ(p.time, 96);
  EXPECT_EQ(p.dst, h.outputPixels);
  EXPECT_EQ(p.rowBytes, 352 * 4);
  EXPECT_EQ(p.width, 352);
  EXPECT_EQ(p.height, 224);
  EXPECT_EQ(h.completes, 1);
}

// Threshold 2 with luma noise reduction 0.85 gives a luma threshold of 0.85 x 2 = 1.7. Sharpness 3
// gives 1 + (3 - 1) / 2 = 2 for both arguments. 0.85 gives level 4, chroma 3 gives 2 and 1, and
// grain 7.9 is truncated to 7. Only the step changes with the rate, and Init keeps 8.
TEST(EnlargeRender, SettingsReachParamAtEveryFrameRate) {
  const std::pair<double, int> rates[] = {{59.94, 16}, {50, 16}, {29.97, 8}, {25, 8}, {61, 8}, {49, 8}};
  for (const auto& [fps, step] : rates) {
    EnlargeHost h;
    h.fps = fps;
    h.values[kEnlargeLumaNoiseReduction] = 0.85f;
    h.values[kEnlargeColorNoise] = 3;
    h.values[kEnlargeSharpness] = 3.0f;
    h.values[kEnlargeThreshold] = 2.0f;
    h.values[kEnlargeGrain] = 7.9f;
    ASSERT_TRUE(h.render());
    EXPECT_EQ(g_core.inits.at(0).step, 8) << fps;
    EXPECT_EQ(g_core.params, std::vector<std::string>{"2x 0x1234 " + std::to_string(step) +
                                                      " 2 1.7 0.625 2 2 4 2 1 7"})
        << fps;
  }
}

// Lower field first (type 2) passes 1, upper field first (3) passes 0; two
// motion candidates, fusion 0.025 and the DEINTERLACE group's values.
TEST(EnlargeRender, InterlacedFramesGoThroughTheDeinterlaceThen2xObject) {
  // The deinterlace threshold 6.5 and temporal 0.25 come before the 2x values, which match the
  // progressive render's values. A deep frame gives mode 2.
  for (const int type : {2, 3}) {
    EnlargeHost h;
    h.frameType = type;
    h.deep = true;
    h.values[kEnlargeDIThreshold] = 6.5f;
    h.values[kEnlargeDITemporal] = 0.25f;
    ASSERT_TRUE(h.render());
    ASSERT_EQ(g_core.inits.size(), 1u);
    EXPECT_EQ(g_core.inits[0].family, "di2x");
    EXPECT_EQ(g_core.inits[0].mode, 2);
    EXPECT_EQ(g_core.params, std::vector<std::string>{"di2x 0x1234 8 " + std::string(type == 2 ? "1" : "0") +
                                                      " 2 6.5 0.025 0.25 4 2 0.625 1.125 1.125 2 0 0 2"});
    EXPECT_EQ(g_core.validIds, std::vector<int>{});  // nothing held
  }
}

// A held object is checked against the id of the render's family and sample
// size; the wrong one is freed and another made.
TEST(EnlargeRender, TheHeldObjectIsKeptWhileItFits) {
  // Each family and depth has its own id in this table. A valid answer keeps the held pointer, and
  // Proc then receives it. An invalid answer, or a changed frame type, frees the pointer once and
  // makes one object, and Proc gets its new handle.
  const struct {
    int type;
    bool deep, valid, changed;
    int id, deallocs, inits;
  } cases[] = {
      {1, false, true, false, 63957, 0, 0}, {1, true, true, false, 63958, 0, 0},
      {2, false, true, false, 64057, 0, 0}, {3, true, true, false, 64058, 0, 0},
      {1, true, false, false, 63958, 1, 1}, {2, false, false, false, 64057, 1, 1},
      {1, false, true, true, 63957, 1, 1},
  };
  for (const auto& c : cases) {
    EnlargeHost h;
    h.frameType = c.type;
    h.deep = c.deep;
    h.changed = c.changed;
    h.held = reinterpret_cast<void*>(uintptr_t{0x99});
    g_core.valid = c.valid ? 1 : 0;
    ASSERT_TRUE(h.render());
    // A changed frame type frees the object without asking.
    EXPECT_EQ(g_core.validIds, c.changed ? std::vector<int>{} : std::vector<int>{c.id});
    EXPECT_EQ(h.deallocs, c.deallocs);
    EXPECT_EQ(static_cast<int>(g_core.inits.size()), c.inits);
    EXPECT_EQ(g_core.procs.at(0).handle, c.inits != 0 ? g_core.nextHandle : reinterpret_cast<void*>(uintptr_t{0x99}));
  }
}

// A missing Param or IsValid export shows one combined message for its family before any Init
// call. A missing Init has its own message. A missing Proc is found only after Init. A refused
// Init and a Param answer of 2057 both show the family's Param error. Proc answers of 1 and 2058
// fail with no message. The strings are compared exactly.
TEST(EnlargeRender, FailuresAndTheirMessages) {
  const struct {
    const char* name;
    int type;
    const char* missing;
    bool refuseInit;
    int paramAnswer, procAnswer;
    const char* message;  // nullptr: none
    bool initCalled, procCalled;
  } cases[] = {
      {"no 2x Param", 1, "kxRez2XParam", false, 0, 0, "!FUNC_kxRez2XParam || !FUNC_kxObjIsValid", false, false},
      {"no IsValid", 1, "kxObjIsValid", false, 0, 0, "!FUNC_kxRez2XParam || !FUNC_kxObjIsValid", false, false},
      {"no DI Param", 2, "kxRezDI2XParam", false, 0, 0, "!FUNC_kxRezDI2XParam || !FUNC_kxObjIsValid", false, false},
      {"no 2x Init", 1, "kxRez2XInit", false, 0, 0, "(!FUNC_kxRez2XInit)", false, false},
      {"no DI Init", 3, "kxRezDI2XInit", false, 0, 0, "(!FUNC_kxRezDI2XInit)", false, false},
      {"no 2x Proc", 1, "kxRez2XProc", false, 0, 0, "!FUNC_kxRez2XProc)", true, false},
      {"no DI Proc", 2, "kxRezDI2XProc", false, 0, 0, "Could not load DLL function 'kxRezDI2XProc'", true, false},
      {"2x Init refused", 1, "", true, 0, 0, "FUNC_kxRez2XParam error", true, false},
      {"DI Init refused", 2, "", true, 0, 0, "FUNC_kxRezDI2XParam error", true, false},
      {"2x Param fails", 1, "", false, 2057, 0, "FUNC_kxRez2XParam error", true, false},
      {"DI Param fails", 3, "", false, 2057, 0, "FUNC_kxRezDI2XParam error", true, false},
      {"cancelled", 1, "", false, 0, 1, nullptr, true, true},
      {"fetch failed", 2, "", false, 0, 2058, nullptr, true, true},
  };
  for (const auto& c : cases) {
    EnlargeHost h;
    h.frameType = c.type;
    h.missing.insert(c.missing);
    g_core.refuseInit = c.refuseInit;
    g_core.paramAnswer = c.paramAnswer;
    g_core.procAnswer = c.procAnswer;
    EXPECT_FALSE(h.render()) << c.name;
    if (c.message == nullptr)
      EXPECT_FALSE(h.message.has_value()) << c.name;
    else
      EXPECT_EQ(h.message, c.message) << c.name;
    // These checks show which step the render reached: Init ran only in the cases marked
    // initCalled, and Proc only where procCalled is set.
    EXPECT_EQ(!g_core.inits.empty(), c.initCalled) << c.name;
    EXPECT_EQ(!g_core.procs.empty(), c.procCalled) << c.name;
    // A refused Init's NULL never reaches Param.
    if (c.refuseInit) {
      EXPECT_TRUE(g_core.params.empty()) << c.name;
    }
    EXPECT_EQ(h.completes, 0) << c.name;
  }
}

TEST(EnlargeRender, AnEmptyRegionMakesNoObject) {
  // A region of zero width or zero height ends the render with no message, and no object is made
  // or run.
  for (const auto& [w, hh] : {std::pair{0, 112}, std::pair{176, 0}}) {
    EnlargeHost h;
    h.regionWidth = w;
    h.regionHeight = hh;
    EXPECT_FALSE(h.render());
    EXPECT_FALSE(h.message.has_value());
    EXPECT_TRUE(g_core.inits.empty());
    EXPECT_TRUE(g_core.procs.empty());
  }
}

// When the conditions fail, the render returns false before it updates the output size, makes an
// object or queries a held one.
TEST(EnlargeRender, FailedConditionsTouchNothing) {
  EnlargeHost h;
  h.conditions = false;
  EXPECT_FALSE(h.render());
  EXPECT_EQ(h.outputSizeUpdates, 0);
  EXPECT_TRUE(g_core.inits.empty());
  EXPECT_TRUE(g_core.validIds.empty());
}

}  // namespace
