// Enlarge and Deinterlace as a user runs them: vphost loads the plug-in, the
// plug-in keeps the core library's video object for the sequence and feeds
// it the host's frames; every output pixel equals the object driven
// directly with the same times, frame duration and values.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ae_session.h"
#include "city_frames.h"
#include "handle_suite.h"
#include "png_io.h"
#include "support/loaded_library.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_images.h"
#include "vidproc.h"
#include "world.h"

namespace {

using e2e::cityPath;
using e2e::expectSame;
using e2e::kCityCount;
using e2e::kCityFirst;
using e2e::readFrame;
using vphost::Frame;
using vphost::World;

// vphost's time: a footage frame lasts 1000 units.
constexpr int32_t kFrameTime = 1000;

// The footage as vphost hands it to an effect's cb_getFrame: frame n from
// time n x 1000 on, the last one held to the clip's end, a deep world's
// samples clamped to 32767 and its alpha left alone.
struct Footage {
  std::vector<Frame> frames;
  bool deep = false;
  int width() const { return frames[0].width; }
  int height() const { return frames[0].height; }
  World world(int index) const {
    World w;
    w.allocate(width(), height(), deep);
    vphost::frameToWorld(frames[static_cast<size_t>(index)], w.def());
    return w;
  }
};

int fetchFootage(void* user, int32_t time, void* dst, int dstRowBytes, int width, int height, int* bytesPerSample) {
  const Footage& f = *static_cast<const Footage*>(user);
  const int count = static_cast<int>(f.frames.size());
  if (time < 0 || time > count * kFrameTime) return KX_CB_NO_FRAME;
  *bytesPerSample = f.deep ? 2 : 1;
  if (width != f.width() || height != f.height()) return 2068;
  const World w = f.world(std::min(time / kFrameTime, count - 1));
  const PF_LayerDef& d = w.def();
  for (int y = 0; y < height; ++y) {
    const auto* s = static_cast<const uint8_t*>(d.data) + static_cast<size_t>(y) * d.rowbytes;
    auto* o = static_cast<uint8_t*>(dst) + static_cast<size_t>(y) * dstRowBytes;
    if (!f.deep) {
      std::memcpy(o, s, static_cast<size_t>(std::min(d.rowbytes, dstRowBytes)));
      continue;
    }
    for (int x = 0; x < width; ++x)
      for (int c = 1; c < 4; ++c) {
        uint16_t v;
        std::memcpy(&v, s + 8 * x + 2 * c, 2);
        v = v & 0x8000u ? 32767 : v;
        std::memcpy(o + 8 * x + 2 * c, &v, 2);
      }
  }
  return 0;
}

// One video object of the core library driven directly.
struct DirectObject {
  vptest::LoadedLibrary lib;
  using ProcFn = int (*)(ObjHandle*, void*, int32_t, void*, int, int, int);
  ObjHandle* object = nullptr;
  ProcFn proc = nullptr;
  ~DirectObject() {
    if (object != nullptr) lib.bind<int (*)(ObjHandle*)>("kxObjFree")(object);
  }
  // The output at `time` in a world of outW x outH that first holds the
  // input (the effect's copy), written out with `bits` a sample.
  Frame render(Footage& footage, int32_t time, int outW, int outH, int bits) {
    World out;
    out.allocate(outW, outH, footage.deep);
    const int count = static_cast<int>(footage.frames.size());
    World in = footage.world(std::min(time / kFrameTime, count - 1));
    EXPECT_EQ(vphost::copyWorld(in.def(), out.def(), nullptr, nullptr), 0);
    const PF_LayerDef& d = out.def();
    EXPECT_EQ(proc(object, &footage, time, d.data, d.rowbytes, d.width, d.height), 0) << time;
    Frame f;
    vphost::worldToFrame(d, f, bits);
    return f;
  }
};

std::string outName(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "out_%03d.png", n);
  return name;
}

using e2e::cityFrames;

// Interlaced frame k weaves the even rows of city frame 2k (field one) and
// the odd rows of city frame 2k + 1 (field two), the last city frame held.
std::vector<Frame> wovenFrames(int count) {
  const std::vector<Frame> city = cityFrames();
  std::vector<Frame> out;
  for (int k = 0; k < count; ++k) {
    out.push_back(e2e::woven(city[static_cast<size_t>(std::min(2 * k, kCityCount - 1))],
                             city[static_cast<size_t>(std::min(2 * k + 1, kCityCount - 1))]));
  }
  return out;
}

vptest::ProgramResult runVphost(std::vector<std::string> args) {
  args.insert(args.begin(), VP_VPHOST);
  return vptest::runProgram(args);
}

class EnlargeThroughVphost : public ::testing::TestWithParam<int> {};

// Zoom 2 and the defaults: the 2x object at the footage's duration.
TEST_P(EnlargeThroughVphost, EqualsThe2xObjectOnTheCityFrames) {
  const int bits = GetParam();
  vptest::TempDir dir;
  const vptest::ProgramResult r =
      runVphost({"-start_number", std::to_string(kCityFirst), "-i", vptest::dataPath("city_%03d.png"), "-vf",
                 "ae-enlarge", "-pix_fmt", bits == 16 ? "rgba64" : "rgba", dir.file("out_%03d.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("100%"), std::string::npos) << "progress bar";

  Footage footage{cityFrames(), bits == 16};
  DirectObject direct;
  ASSERT_TRUE(direct.lib.loaded());
  using InitFn = ObjHandle* (*)(FrameGetCallback, ProgressCallback, void*, int32_t, int32_t, int, int, int);
  using ParamFn = int (*)(ObjHandle*, int32_t, float, float, float, float, float, int, int, int, int);
  direct.object = direct.lib.bind<InitFn>("kxRez2XInit")(fetchFootage, nullptr, &footage, kFrameTime, kFrameTime / 8,
                                                         footage.width(), footage.height(), bits == 16 ? 2 : 1);
  ASSERT_NE(direct.object, nullptr);
  ASSERT_EQ(direct.lib.bind<ParamFn>("kxRez2XParam")(direct.object, kFrameTime, 4.0f, 2.0f, 0.625f, 1.125f, 1.125f,
                                                     2, 0, 0, 2),
            0);
  direct.proc = direct.lib.bind<DirectObject::ProcFn>("kxRez2XProc");
  for (int i = 0; i < kCityCount; ++i) {
    const Frame written = readFrame(dir.file(outName(i + 1)));
    expectSame(written, direct.render(footage, i * kFrameTime, 2 * footage.width(), 2 * footage.height(), bits),
               std::to_string(bits) + "-bit " + outName(i + 1));
    // The object writes colour only; the opaque input, enlarged by the
    // host's copy, keeps the whole frame opaque.
    size_t transparent = 0;
    for (size_t k = 3; k < written.rgba.size(); k += 4) transparent += written.rgba[k] != written.maxValue();
    EXPECT_EQ(transparent, 0u) << outName(i + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, EnlargeThroughVphost, ::testing::Values(8, 16));

struct DeinterlaceCase {
  const char* name;
  const char* fieldOrder;  // vphost's -field_order
  const char* filter;
  int lowerFirst;
  const char* outputRate;  // -r; empty: the footage's
  int32_t step;            // output frame time
  int bits;
};

// Cases print as their names (their padding bytes are no value).
void PrintTo(const DeinterlaceCase& c, std::ostream* os) { *os << c.name; }

class DeinterlaceThroughVphost : public ::testing::TestWithParam<DeinterlaceCase> {};

TEST_P(DeinterlaceThroughVphost, EqualsTheDeinterlacingObjectOnWovenFrames) {
  const DeinterlaceCase& c = GetParam();
  constexpr int kFrames = 5;
  vptest::TempDir in, out;
  Footage footage{wovenFrames(kFrames), c.bits == 16};
  for (int k = 0; k < kFrames; ++k) {
    std::string error;
    ASSERT_TRUE(vphost::writePng(in.file(outName(k + 1)), footage.frames[static_cast<size_t>(k)], error)) << error;
  }
  std::vector<std::string> args = {"-framerate", "25", "-field_order", c.fieldOrder, "-i", in.file("out_%03d.png"),
                                   "-vf", c.filter, "-pix_fmt", c.bits == 16 ? "rgba64" : "rgba"};
  if (*c.outputRate != '\0') args.insert(args.end(), {"-r", c.outputRate});
  args.push_back(out.file("out_%03d.png"));
  const vptest::ProgramResult r = runVphost(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The changed interpretation is shown, and rendering goes on.
  EXPECT_NE(r.err.find("has changed Interpret Footage"), std::string::npos) << r.err;

  DirectObject direct;
  using InitFn = ObjHandle* (*)(FrameGetCallback, ProgressCallback, void*, int32_t, int32_t, int, int, int);
  using ParamFn = int (*)(ObjHandle*, int, int, float, float, float, int32_t);
  direct.object = direct.lib.bind<InitFn>("kxDeInterlaceInit")(fetchFootage, nullptr, &footage, kFrameTime,
                                                               kFrameTime / 8, footage.width(), footage.height(),
                                                               c.bits == 16 ? 2 : 1);
  ASSERT_NE(direct.object, nullptr);
  ASSERT_EQ(direct.lib.bind<ParamFn>("kxDeInterlaceParam")(direct.object, c.lowerFirst, 3, 5.0f, 0.025f,
                                                           0xA666 / 65536.0f, kFrameTime),
            0);
  direct.proc = direct.lib.bind<DirectObject::ProcFn>("kxDeInterlaceProc");
  const int outputs = kFrames * kFrameTime / c.step;
  for (int n = 0; n < outputs; ++n)
    expectSame(readFrame(out.file(outName(n + 1))),
               direct.render(footage, n * c.step, footage.width(), footage.height(), c.bits),
               std::string(c.name) + " " + outName(n + 1));
  EXPECT_FALSE(vptest::fileExists(out.file(outName(outputs + 1)))) << "one output a frame time";
}

INSTANTIATE_TEST_SUITE_P(
    Fields, DeinterlaceThroughVphost,
    ::testing::Values(DeinterlaceCase{"lower_first", "bb", "ae-deinterlace", 1, "", kFrameTime, 8},
                      DeinterlaceCase{"upper_first", "tt", "ae-deinterlace=field_order=0", 0, "", kFrameTime, 8},
                      DeinterlaceCase{"upper_first_16", "tt", "ae-deinterlace=field_order=0", 0, "", kFrameTime, 16},
                      DeinterlaceCase{"double_rate", "bb", "ae-deinterlace", 1, "50", kFrameTime / 2, 8}),
    [](const auto& info) { return std::string(info.param.name); });

struct InterlacedEnlargeCase {
  const char* name;
  const char* fieldOrder;  // vphost's -field_order
  const char* videoType;   // the effect's choice
  int lowerFirst;
  const char* outputRate;  // -r; empty: the footage's
  int32_t step;            // output frame time
  int bits;
};

void PrintTo(const InterlacedEnlargeCase& c, std::ostream* os) { *os << c.name; }

class InterlacedEnlargeThroughVphost : public ::testing::TestWithParam<InterlacedEnlargeCase> {};

// A field order chosen: the deinterlacing 2x object, two candidates, the
// group's threshold and balance, then the enlargement's values.
TEST_P(InterlacedEnlargeThroughVphost, EqualsTheDeinterlacing2xObjectOnWovenFrames) {
  const InterlacedEnlargeCase& c = GetParam();
  constexpr int kFrames = 4;
  vptest::TempDir in, out;
  Footage footage{wovenFrames(kFrames), c.bits == 16};
  for (int k = 0; k < kFrames; ++k) {
    std::string error;
    ASSERT_TRUE(vphost::writePng(in.file(outName(k + 1)), footage.frames[static_cast<size_t>(k)], error)) << error;
  }
  std::vector<std::string> args = {"-framerate", "25", "-field_order", c.fieldOrder, "-i", in.file("out_%03d.png"),
                                   "-vf", std::string("ae-enlarge=video_type=") + c.videoType, "-pix_fmt",
                                   c.bits == 16 ? "rgba64" : "rgba"};
  if (*c.outputRate != '\0') args.insert(args.end(), {"-r", c.outputRate});
  args.push_back(out.file("out_%03d.png"));
  const vptest::ProgramResult r = runVphost(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("CHANGE parameter \"!!!Video Type\""), std::string::npos) << r.err;

  DirectObject direct;
  using InitFn = ObjHandle* (*)(FrameGetCallback, ProgressCallback, void*, int32_t, int32_t, int, int, int);
  using ParamFn = int (*)(ObjHandle*, int32_t, int, int, float, float, float, float, float, float, float, float, int,
                          int, int, int);
  direct.object = direct.lib.bind<InitFn>("kxRezDI2XInit")(fetchFootage, nullptr, &footage, kFrameTime,
                                                           kFrameTime / 8, footage.width(), footage.height(),
                                                           c.bits == 16 ? 2 : 1);
  ASSERT_NE(direct.object, nullptr);
  ASSERT_EQ(direct.lib.bind<ParamFn>("kxRezDI2XParam")(direct.object, kFrameTime, c.lowerFirst, 2, 4.0f, 0.025f,
                                                       0.625f, 4.0f, 2.0f, 0.625f, 1.125f, 1.125f, 2, 0, 0, 2),
            0);
  direct.proc = direct.lib.bind<DirectObject::ProcFn>("kxRezDI2XProc");
  const int outputs = kFrames * kFrameTime / c.step;
  for (int n = 0; n < outputs; ++n)
    expectSame(readFrame(out.file(outName(n + 1))),
               direct.render(footage, n * c.step, 2 * footage.width(), 2 * footage.height(), c.bits),
               std::string(c.name) + " " + outName(n + 1));
  EXPECT_FALSE(vptest::fileExists(out.file(outName(outputs + 1))));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, InterlacedEnlargeThroughVphost,
    ::testing::Values(InterlacedEnlargeCase{"lower_first", "bb", "lower_field_1st", 1, "", kFrameTime, 8},
                      InterlacedEnlargeCase{"upper_first", "tt", "upper_field_1st", 0, "", kFrameTime, 8},
                      InterlacedEnlargeCase{"upper_first_16", "tt", "upper_field_1st", 0, "", kFrameTime, 16},
                      InterlacedEnlargeCase{"field_rate", "bb", "lower_field_1st", 1, "50", kFrameTime / 2, 8}),
    [](const auto& info) { return std::string(info.param.name); });

// A world smaller than the enlarged size, its rows padded: the real object
// writes the world and nothing of the padding.
TEST(EnlargeInProcess, ASmallerWorldIsWrittenWithinItsRows) {
  std::vector<Frame> city = cityFrames();
  city.resize(3);
  vphost::MemorySource source(city);
  vphost::AeEffect effect;
  std::string error;
  ASSERT_TRUE(effect.load(std::string(VP_PLUGIN_DIR) + "/ae-enlarge.so", error)) << error;
  vphost::AeSession session(effect, source, {});
  ASSERT_EQ(session.globalSetup(), 0) << session.message();
  ASSERT_EQ(session.paramsSetup(), 0);
  ASSERT_EQ(session.sequenceSetup(), 0);
  session.inData().current_time = 0;
  World small;
  small.allocate(300, 200, false, 24);
  PF_LayerDef& d = small.def();
  const int content = 4 * d.width;
  for (int y = 0; y < d.height; ++y)
    std::memset(static_cast<uint8_t*>(d.data) + static_cast<size_t>(y) * d.rowbytes + content, 0xA5,
                static_cast<size_t>(d.rowbytes - content));
  ASSERT_EQ(session.send(PF_Cmd_RENDER, &d), 0) << session.message();
  for (int y = 0; y < d.height; ++y)
    for (int b = content; b < d.rowbytes; ++b)
      ASSERT_EQ(static_cast<const uint8_t*>(d.data)[static_cast<size_t>(y) * d.rowbytes + b], 0xA5) << y << " " << b;
  EXPECT_EQ(d.width, 300);
  EXPECT_EQ(session.sequenceSetdown(), 0);
}

// The object token the effect keeps in its sequence record (offset 20).
uint32_t storedObject(vphost::AeSession& session) {
  const auto* bytes =
      static_cast<const uint8_t*>(vphost::handleSuite().host_lock_handle(session.inData().sequence_data));
  uint32_t token = 0;
  std::memcpy(&token, bytes + 20, 4);
  return token;
}

// The user cancels in the middle of a frame: the render answers the host's
// cancel, converts nothing, and the next render uses the same object and
// gives the frame the object gives.
TEST(EnlargeInProcess, CancelMidFrameKeepsTheObjectForTheNextRender) {
  Footage footage{cityFrames(), false};
  footage.frames.resize(3);
  vphost::MemorySource source(footage.frames);
  vphost::AeEffect effect;
  std::string error;
  ASSERT_TRUE(effect.load(std::string(VP_PLUGIN_DIR) + "/ae-enlarge.so", error)) << error;
  vphost::AeOptions options;
  options.frameRate = 25;
  vphost::AeSession session(effect, source, options);
  ASSERT_EQ(session.globalSetup(), 0) << session.message();
  ASSERT_EQ(session.paramsSetup(), 0);
  ASSERT_EQ(session.sequenceSetup(), 0);
  std::atomic<bool> cancel{false};
  session.setCancel(&cancel);
  int reports = 0;
  session.setProgress([&](A_long, A_long) {
    if (++reports == 3) cancel = true;
  });
  Frame out;
  EXPECT_EQ(session.render(1, out, 8), 517);
  EXPECT_EQ(out.width, 0);  // nothing to write
  EXPECT_EQ(session.checkedOut(), 0);
  const uint32_t object = storedObject(session);
  EXPECT_NE(object, 0u);

  cancel = false;
  ASSERT_EQ(session.render(1, out, 8), 0) << session.message();
  EXPECT_EQ(storedObject(session), object);
  DirectObject direct;
  using InitFn = ObjHandle* (*)(FrameGetCallback, ProgressCallback, void*, int32_t, int32_t, int, int, int);
  using ParamFn = int (*)(ObjHandle*, int32_t, float, float, float, float, float, int, int, int, int);
  direct.object = direct.lib.bind<InitFn>("kxRez2XInit")(fetchFootage, nullptr, &footage, kFrameTime, kFrameTime / 8,
                                                         footage.width(), footage.height(), 1);
  ASSERT_EQ(direct.lib.bind<ParamFn>("kxRez2XParam")(direct.object, kFrameTime, 4.0f, 2.0f, 0.625f, 1.125f, 1.125f,
                                                     2, 0, 0, 2),
            0);
  direct.proc = direct.lib.bind<DirectObject::ProcFn>("kxRez2XProc");
  expectSame(out, direct.render(footage, kFrameTime, 2 * footage.width(), 2 * footage.height(), 8), "after cancel");
  EXPECT_EQ(session.sequenceSetdown(), 0);
}

}  // namespace
