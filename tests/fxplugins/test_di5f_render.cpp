// The five-frame deinterlacing filter's algorithm: what it hands to the
// deinterlace object, which object it keeps, makes and frees, and that every
// failure past the conditions answers false without a message of its own.
#include <gtest/gtest.h>

#include "di5f/BaseDI5fRender.h"
#include "mock_callback_host.h"

namespace {

using fxtest::g_core;

// Host for the five-frame filter on the shared callback mock: a 352 x 224 region and output,
// threshold 5, three motion candidates, balance 0.65, and a field order that each test sets
// through lowerFirst.
class DI5fHost : public fxtest::MockCallbackHost<BaseDI5fRender> {
 public:
  DI5fHost() {
    values = {{kDI5fThreshold, 5.0f}, {kDI5fMotionCandidates, 3.0f}, {kDI5fBalance, 0.65f}};
    regionWidth = outputWidth = 352;
    regionHeight = outputHeight = 224;
  }
  bool lowerFirst = true;
  // The filter reads the field order through this hook, and the answer becomes the first number
  // after the handle in the Param string: lower field first gives 1, upper field first gives 0.
  bool isFieldLowerFirst() override { return lowerFirst; }
};

TEST(DI5fRender, SettingsReachParamAndTheFrameReachesProc) {
  const struct {
    bool lowerFirst;
    float candidates;
    double fps;
    bool deep;
    const char* param;
  } cases[] = {
      {true, 3.0f, 25, false, "di 0x1234 1 3 5 0.025 0.65 8"},
      {false, 3.9f, 50, true, "di 0x1234 0 3 5 0.025 0.65 16"},
      {true, 1.0f, 59.94, false, "di 0x1234 1 1 5 0.025 0.65 16"},
      {false, 4.0f, 29.97, false, "di 0x1234 0 4 5 0.025 0.65 8"},
  };
  // In each case the candidates are truncated, so 3.9 gives 3. Threshold 5, the fixed 0.025 and
  // balance 0.65 follow in that order. The last number is the step: 16 at 50 and 59.94 fps, 8 at
  // 25 and 29.97.
  for (const auto& c : cases) {
    DI5fHost h;
    h.lowerFirst = c.lowerFirst;
    h.values[kDI5fMotionCandidates] = c.candidates;
    h.fps = c.fps;
    h.deep = c.deep;
    h.currentTime = 100;
    ASSERT_TRUE(h.render());
    ASSERT_EQ(g_core.inits.size(), 1u);
    EXPECT_EQ(g_core.inits[0].family, "di");
    EXPECT_EQ(g_core.inits[0].step, 8);  // the doubled step only goes to Param
    EXPECT_EQ(g_core.inits[0].tolerance, 1);
    EXPECT_EQ(g_core.inits[0].width, 352);
    EXPECT_EQ(g_core.inits[0].height, 224);
    // Init is given mode 2 for a deep frame and mode 1 for an 8-bit frame, with the region's 352 x
    // 224 as its size.
    EXPECT_EQ(g_core.inits[0].mode, c.deep ? 2 : 1);
    EXPECT_EQ(g_core.params, std::vector<std::string>{c.param});
    ASSERT_EQ(g_core.procs.size(), 1u);
    EXPECT_EQ(g_core.procs[0].time, 100);
    EXPECT_EQ(g_core.procs[0].dst, h.outputPixels);
    // Row bytes are the width times the pixel size: 352 x 8 = 2816 for a deep frame and 352 x 4 =
    // 1408 for an 8-bit frame.
    EXPECT_EQ(g_core.procs[0].rowBytes, 352 * (c.deep ? 8 : 4));
    EXPECT_EQ(h.completes, 1);
  }
}

// A held 8-bit object does not fit a 16-bit render: it is freed and an
// object of sample size 2 made.
TEST(DI5fRender, TheHeldObjectIsKeptWhileItFits) {
  // The held pointer is queried once with the same id whatever the answer, and the core's answer
  // alone decides whether it is kept. If it is kept, the render makes no Init call and frees
  // nothing.
  for (const bool valid : {true, false}) {
    DI5fHost h;
    h.deep = true;
    h.held = reinterpret_cast<void*>(uintptr_t{0x77});
    g_core.valid = valid ? 1 : 0;
    ASSERT_TRUE(h.render());
    EXPECT_EQ(g_core.validIds, std::vector<int>{63858});
    EXPECT_EQ(h.deallocs, valid ? 0 : 1);
    EXPECT_EQ(g_core.inits.size(), valid ? 0u : 1u);
    if (!valid) {
      EXPECT_EQ(g_core.inits[0].mode, 2);
    }
  }
}

TEST(DI5fRender, FailuresAnswerFalseWithOnlyTheFrameworksMessage) {
  const struct {
    const char* name;
    const char* missing;
    bool refuseInit;
    int paramAnswer, procAnswer;
    const char* message;
  } cases[] = {
      {"no IsValid", "kxObjIsValid", false, 0, 0, "Could not load DLL function 'kxObjIsValid'"},
      {"no Init", "kxDeInterlaceInit", false, 0, 0, "Could not load DLL function 'kxDeInterlaceInit'"},
      {"no Proc", "kxDeInterlaceProc", false, 0, 0, "Could not load DLL function 'kxDeInterlaceProc'"},
      {"no Param", "kxDeInterlaceParam", false, 0, 0, "Could not load DLL function 'kxDeInterlaceParam'"},
      {"Init refused", "", true, 0, 0, nullptr},
      {"Param fails", "", false, 2057, 0, nullptr},
      {"cancelled", "", false, 0, 1, nullptr},
  };
  // A missing export ends the render with only the load message set by the lookup. A refused Init
  // reaches neither Param nor Proc. A Param answer of 2057 stops before Proc. A Proc answer of 1
  // ends the render. No failing case completes.
  for (const auto& c : cases) {
    DI5fHost h;
    h.missing.insert(c.missing);
    g_core.refuseInit = c.refuseInit;
    g_core.paramAnswer = c.paramAnswer;
    g_core.procAnswer = c.procAnswer;
    EXPECT_FALSE(h.render()) << c.name;
    if (c.message == nullptr)
      EXPECT_FALSE(h.message.has_value()) << c.name;
    else
      EXPECT_EQ(h.message, c.message) << c.name;
    if (c.refuseInit) {
      EXPECT_TRUE(g_core.params.empty() && g_core.procs.empty()) << c.name;
    }
    if (c.paramAnswer != 0) {
      EXPECT_TRUE(g_core.procs.empty()) << c.name;
    }
    EXPECT_EQ(h.completes, 0) << c.name;
  }
}

TEST(DI5fRender, AnEmptyFrameMakesNoObject) {
  // A region of zero height ends the render before any object is made, and no message is set.
  DI5fHost h;
  h.regionHeight = 0;
  EXPECT_FALSE(h.render());
  EXPECT_TRUE(g_core.inits.empty());
  EXPECT_FALSE(h.message.has_value());
}

}  // namespace
