// The two video-object filters as a user runs them: vphost hosts fx-enlarge
// and fx-di5f as Final Cut Pro or Motion do, the bundles keep one core
// object for the clip and feed it frames through the framework's callback,
// and every output pixel equals the core library's objects driven directly
// with the filters' regions, times and values. Then what the hosts see of
// the objects' lifecycle: kept, rebuilt, cancelled, released.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bitmap_frames.h"
#include "city_frames.h"
#include "fx_filter.h"
#include "fx_session.h"
#include "fx_vphost_runs.h"
#include "fx_video_reference.h"
#include "fxhostbridge/fake_host.h"
#include "png_io.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_images.h"
#include "text_box.h"

namespace {

using e2e::cityPath;
using e2e::differing;
using e2e::readFrame;
using fxtest::EnlargeValues;
using fxtest::HostClip;
using fxtest::VideoObjectReference;
using vphost::Frame;
using vphost::FrameBuffer;

constexpr int kFrames = 4;

std::vector<Frame> cityFrames() { return e2e::cityFrames(kFrames); }

// Frame k weaves the even rows of city frame 2k with the odd rows of 2k + 1.
std::vector<Frame> wovenFrames() {
  std::vector<Frame> f;
  for (int k = 0; k < kFrames; ++k) {
    f.push_back(e2e::woven(readFrame(cityPath(2 * k)), readFrame(cityPath(2 * k + 1))));
  }
  return f;
}

// The woven clip as numbered PNG files.
std::string writeWoven(const vptest::TempDir& dir) {
  const std::vector<Frame> frames = wovenFrames();
  for (int k = 0; k < kFrames; ++k) {
    std::string error;
    EXPECT_TRUE(vphost::writePng(dir.file("woven_00" + std::to_string(k) + ".png"), frames[static_cast<size_t>(k)],
                                 error))
        << error;
  }
  return dir.file("woven_%03d.png");
}

struct Job {
  std::string host = "fcp";
  std::string fieldOrder = "progressive";
  std::string framerate = "25";
  int bits = 8;
  std::string format = "argb";  // the bitmaps' channel order
};

vptest::ProgramResult runVphost(const std::string& input, int start, const std::string& vf, const Job& job,
                                const std::string& out, const std::vector<std::string>& env = {}) {
  return vptest::runProgram({VP_VPHOST, "-host", job.host, "-framerate", job.framerate, "-start_number",
                             std::to_string(start), "-i", input, "-frames:v", std::to_string(kFrames), "-vf", vf,
                             "-fx_depth", job.bits == 16 ? "16" : "8", "-fx_format", job.format, "-pix_fmt", job.bits == 16 ? "rgba64" : "rgba",
                             "-field_order", job.fieldOrder, "-y", out},
                            env);
}

std::vector<Frame> outputs(const vptest::TempDir& dir) {
  std::vector<Frame> f;
  for (int i = 0; i < kFrames; ++i) f.push_back(readFrame(dir.file("out_00" + std::to_string(i + 1) + ".png")));
  return f;
}

void expectSame(const std::vector<Frame>& got, const std::vector<Frame>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(differing(got[i], want[i]), 0u) << what << " frame " << i;
}

// ---- fx-enlarge against the 2x objects ------------------------------------

struct EnlargeCase {
  const char* name;
  const char* vf;
  EnlargeValues values;
  Job job;
  bool woven;
};

EnlargeValues with(std::initializer_list<std::pair<const char*, float>> changes) {
  EnlargeValues v;
  for (const auto& [key, value] : changes) {
    const std::string k = key;
    if (k == "zoom") v.zoom = value;
    if (k == "threshold") v.threshold = value;
    if (k == "sharpness") v.sharpness = value;
    if (k == "lnr") v.lumaNoiseReduction = value;
    if (k == "colour") v.colorNoise = static_cast<int>(value);
    if (k == "hadj") v.heightAdjustment = value;
    if (k == "grain") v.grain = static_cast<int>(value);
    if (k == "type") v.type = static_cast<int>(value);
    if (k == "step") v.step = static_cast<int>(value);
    if (k == "dithreshold") v.diThreshold = value;
    if (k == "ditemporal") v.diTemporal = value;
  }
  return v;
}

const EnlargeCase kEnlargeCases[] = {
    {"defaults_8bit", "fx-enlarge", {}, {}, false},
    {"defaults_16bit", "fx-enlarge", {}, {"fcp", "progressive", "25", 16}, false},
    // RGBA bitmaps: the framework's own output buffer, its alpha one channel on.
    {"defaults_rgba_16bit", "fx-enlarge", {}, {"fcp", "progressive", "25", 16, "rgba"}, false},
    {"settings_8bit",
     "fx-enlarge=zoom_in=3:sharpness=2:luma_noise_reduction=0.9:color_noise_filtering=3:add_grain=0:threshold=6",
     with({{"zoom", 3}, {"sharpness", 2}, {"lnr", 0.9f}, {"colour", 3}, {"grain", 0}, {"threshold", 6}}),
     {},
     false},
    {"fifty_fps_8bit", "fx-enlarge=color_noise_filtering=1", with({{"colour", 1}, {"step", 16}}),
     {"fcp", "progressive", "50", 8}, false},
    // A region taller than the frame: its rows past the frame repeat the last.
    {"taller_than_frame_16bit", "fx-enlarge=zoom_in=1.2:height_adjustment=0.5", with({{"zoom", 1.2f}, {"hadj", 0.5f}}),
     {"fcp", "progressive", "25", 16}, false},
    // Interlaced material through the deinterlace-then-2x object: outside
    // Final Cut Pro the popup says so, in it the clip's field order.
    {"motion_lower_first", "fx-enlarge=video_type=lower_field_1st", with({{"type", 2}}), {"motion"}, true},
    {"motion_upper_first_16bit",
     "fx-enlarge=video_type=3:threshold=2:deinterlace_threshold=7:deinterlace_temporal_processing=0.25",
     with({{"type", 3}, {"threshold", 2}, {"dithreshold", 7}, {"ditemporal", 0.25f}}),
     {"motion", "progressive", "25", 16}, true},
    {"fcp_upper_first", "fx-enlarge", with({{"type", 3}}), {"fcp", "tt", "25", 8}, true},
    {"fcp_lower_first_16bit", "fx-enlarge", with({{"type", 2}}), {"fcp", "bb", "25", 16}, true},
};

void PrintTo(const EnlargeCase& c, std::ostream* os) { *os << c.name; }

class FxEnlargeThroughVphost : public ::testing::TestWithParam<EnlargeCase> {};

TEST_P(FxEnlargeThroughVphost, EqualsTheObjectDrivenDirectly) {
  const EnlargeCase& c = GetParam();
  VideoObjectReference ref;
  ASSERT_TRUE(ref.loaded());
  vptest::TempDir dir;
  const std::vector<Frame> frames = c.woven ? wovenFrames() : cityFrames();
  const std::string input = c.woven ? writeWoven(dir) : vptest::dataPath("city_%03d.png");
  const vptest::ProgramResult r =
      runVphost(input, c.woven ? 0 : e2e::kCityFirst, c.vf, c.job, dir.file("out_%03d.png"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const HostClip clip(frames, c.job.bits == 16 ? 16 : 8);
  expectSame(outputs(dir), ref.enlarge(clip, c.values, kFrames, c.job.bits), c.name);
}

INSTANTIATE_TEST_SUITE_P(Cases, FxEnlargeThroughVphost, ::testing::ValuesIn(kEnlargeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- fx-di5f against the deinterlace object --------------------------------

struct DI5fCase {
  const char* name;
  const char* vf;
  bool lowerFirst;
  Job job;
  float candidates = 3;
  int step = 8;
};

const DI5fCase kDI5fCases[] = {
    {"motion_toggle_upper", "fx-di5f=field_order_lower_field_first=0", false, {"motion"}},
    {"motion_toggle_lower_16bit", "fx-di5f", true, {"motion", "progressive", "25", 16}},
    {"motion_candidates_truncated", "fx-di5f=field_order_lower_field_first=0:motion_candidates=3.9", false,
     {"motion"}, 3},
    {"fcp_upper_first", "fx-di5f=motion_candidates=2", false, {"fcp", "tt", "25", 8}, 2},
    {"fcp_lower_first_16bit", "fx-di5f", true, {"fcp", "bb", "25", 16}},
    {"fcp_lower_first_rgba", "fx-di5f", true, {"fcp", "bb", "25", 8, "rgba"}},
    {"fcp_fifty_fps", "fx-di5f", false, {"fcp", "tt", "50", 8}, 3, 16},
};

void PrintTo(const DI5fCase& c, std::ostream* os) { *os << c.name; }

class FxDI5fThroughVphost : public ::testing::TestWithParam<DI5fCase> {};

TEST_P(FxDI5fThroughVphost, EqualsTheObjectDrivenDirectly) {
  const DI5fCase& c = GetParam();
  VideoObjectReference ref;
  ASSERT_TRUE(ref.loaded());
  vptest::TempDir dir;
  const vptest::ProgramResult r = runVphost(writeWoven(dir), 0, c.vf, c.job, dir.file("out_%03d.png"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const HostClip clip(wovenFrames(), c.job.bits == 16 ? 16 : 8);
  expectSame(outputs(dir), ref.deinterlace(clip, c.lowerFirst, kFrames, c.job.bits, c.candidates, 5, 0.65f, c.step),
             c.name);
}

INSTANTIATE_TEST_SUITE_P(Cases, FxDI5fThroughVphost, ::testing::ValuesIn(kDI5fCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- messages instead of renders --------------------------------------------

// The box each render draws: into the whole frame, or into each field.
Frame messageFrame(const std::string& text, int width, int height, const std::string& fieldOrder) {
  return e2e::messageFrame(text, width, height, fieldOrder != "progressive");
}

TEST(FxVideoFiltersMessages, ClipsTheFiltersCannotTakeGetABox) {
  const std::string dominance =
      "Please change \u201cField Dominance\u201d\nof the clip to \u201cNone\u201d,\nsee User\u2019s Guide for details\u201d";
  const struct {
    const char* vf;
    Job job;
    std::string text;
  } cases[] = {
      {"fx-enlarge", {"motion", "tt"}, dominance},
      {"fx-di5f", {"motion", "bb"}, dominance},
      {"fx-di5f", {"fcp", "progressive"}, "Cannot deinterlace a progressive clip"},
  };
  for (const auto& c : cases) {
    vptest::TempDir dir;
    const vptest::ProgramResult r =
        runVphost(vptest::dataPath("city_%03d.png"), e2e::kCityFirst, c.vf, c.job, dir.file("out_%03d.png"));
    // The frames are written as the filter drew them, and the run fails.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(std::string("vphost: ") + c.vf + ": render of "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the filter reported an error"), std::string::npos) << r.err;
    const Frame want = messageFrame(c.text, 352, 224, c.job.fieldOrder);
    for (const Frame& got : outputs(dir)) EXPECT_EQ(differing(got, want), 0u) << c.vf << " " << c.job.host;
  }
}

// A core library with the 2x object's Init and Param but no Proc: the
// filter's own text is drawn, the object made once for the clip and freed
// when the host releases the filter.
TEST(FxVideoFiltersMessages, AMissingProcIsDrawnAndTheObjectFreedAtRelease) {
  vptest::TempDir plugins, dir;
  e2e::stageBundle(plugins, "fx-enlarge", VP_STUB_VIDEO_CORE);
  const vptest::ProgramResult r =
      runVphost(vptest::dataPath("city_%03d.png"), e2e::kCityFirst, "fx-enlarge", {}, dir.file("out_%03d.png"),
                {"VPHOST_PLUGIN_PATH=" + plugins.path(), "VP_STUB_REPORT=" + dir.file("report")});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("the filter reported an error"), std::string::npos) << r.err;
  const Frame want = messageFrame("Render Error:\n!FUNC_kxRez2XProc)", 352, 224, "progressive");
  for (const Frame& got : outputs(dir)) EXPECT_EQ(differing(got, want), 0u);
  std::ifstream report(dir.file("report"));
  std::stringstream text;
  text << report.rdbuf();
  EXPECT_EQ(text.str(), "inits 1 frees 1 params 4 last 63957 176x112\n");
}

// ---- lifecycle, in this process ----------------------------------------------

using e2e::HostedFilter;

// The city frames at times 0 .. 8 (and their halves) as bitmaps of a depth.
void serveCity(fxtest::FakeHost& host, unsigned depth) {
  for (int i = 0; i < 9; ++i) {
    const Frame f = readFrame(cityPath(i));
    FxRef<FrameBuffer> b = FxRef<FrameBuffer>::adopt(FrameBuffer::create(f.width, f.height, {kFxPixelFormatARGB, depth}));
    vphost::frameToBuffer(f, *b);
    FxRef<FxBitmap> bitmap = FxRef<FxBitmap>::adopt(b->bitmap(kFxFieldOrderProgressive, kFxFieldNone));
    host.setBitmap(i, bitmap.get());
    host.setBitmap(i + 0.5, bitmap.get());
  }
}

void enlargeDefaults(fxtest::FakeHost& host) {
  host.values = {{2, 0}, {3, 2.0}, {4, 4.0}, {5, 1.25}, {7, 0.5}, {8, 0.625}, {9, 0}, {10, 1.0}, {11, 2}, {14, 4.0},
                 {15, 0.625}};
}

// The trace of the core library the filters open (the copy beside them),
// switched on for a test: its Init and release records count the objects
// the filter makes and frees.
class CoreTrace {
 public:
  CoreTrace() : lib_(::dlopen((std::string(VP_PLUGIN_DIR) + "/" + VP_LIBRARY_FILE).c_str(), RTLD_LAZY | RTLD_LOCAL)) {
    trace_ = lib_ != nullptr ? reinterpret_cast<decltype(&setDebugTrace)>(::dlsym(lib_, "setDebugTrace")) : nullptr;
    if (trace_ != nullptr) static_cast<void>(trace_(1, dir_.path().c_str()));
  }
  ~CoreTrace() {
    if (trace_ != nullptr) static_cast<void>(trace_(0, "/tmp/"));
    if (lib_ != nullptr) ::dlclose(lib_);
  }
  CoreTrace(const CoreTrace&) = delete;
  CoreTrace& operator=(const CoreTrace&) = delete;
  int count(const std::string& what) const {
    std::ifstream log(dir_.file("kxtrace_log.txt"));
    std::string line;
    int n = 0;
    while (std::getline(log, line)) n += line.find(what) != std::string::npos;
    return n;
  }

 private:
  vptest::TempDir dir_;
  void* lib_;
  decltype(&setDebugTrace) trace_ = nullptr;
};

struct Render {
  FxRef<FxBitmap> output;
  bool answer = false;
};

Render renderAt(FxFilter* filter, fxtest::FakeHost& host, double time, unsigned depth, unsigned format = 2) {
  FxBitmap* in = nullptr;
  host.bitmaps.count(time) != 0 ? static_cast<void>(in = host.bitmaps[time]) : static_cast<void>(0);
  Render r;
  r.output = FxRef<FxBitmap>::adopt(fxtest::makeBitmap(352, 224, depth, format));
  std::fill_n(static_cast<uint8_t*>(r.output->dataPtr()), r.output->rowBytes() * 224, 0x5A);
  FxRenderInfo info;
  info.time = time;
  info.depth = depth == 16 ? 2 : 1;
  bool hw = false, sw = false;
  EXPECT_TRUE(filter->frameSetup_inputInfo_hardware_software(info, in->imageInfo(), &hw, &sw));
  r.answer = filter->renderOutput_withInput_withInfo(r.output.get(), in, info);
  return r;
}

bool untouched(const FxBitmap& b) {
  const auto* p = static_cast<const uint8_t*>(b.dataPtr());
  return std::all_of(p, p + b.rowBytes() * b.height(), [](uint8_t v) { return v == 0x5A; });
}

TEST(FxVideoFiltersLifecycle, EnlargeKeepsRebuildsAndReleasesItsObject) {
  fxtest::FakeHost host;
  fxtest::LogCapture log;
  serveCity(host, 8);
  enlargeDefaults(host);
  CoreTrace trace;
  HostedFilter f("fx-enlarge", &host);
  ASSERT_NE(f.filter(), nullptr);
  EXPECT_TRUE(renderAt(f.filter(), host, 4, 8).answer);
  EXPECT_EQ(trace.count("F: kxRez2XInit"), 1);
  EXPECT_EQ(trace.count("8 1, 176, 112 1 rc="), 1);
  // A sharpness change reaches the object through Param.
  host.values[5] = 3.0;
  ASSERT_TRUE(f.filter()->parameterChanged(5));
  EXPECT_TRUE(renderAt(f.filter(), host, 5, 8).answer);
  EXPECT_EQ(trace.count("F: kxRez2XInit"), 1);
  // A new zoom changes the region: another object.
  host.values[3] = 3.0;
  ASSERT_TRUE(f.filter()->parameterChanged(3));
  EXPECT_EQ(trace.count("F: ObjFree  rc= 1"), 1);
  EXPECT_TRUE(renderAt(f.filter(), host, 5, 8).answer);
  EXPECT_EQ(trace.count("8 1, 117, 74 1 rc="), 1);
  // 16-bit frames: the 8-bit object is rejected and freed by the adapter.
  serveCity(host, 16);
  EXPECT_FALSE(log.has("BaseFCCallbackRender::deallocKX called"));
  EXPECT_TRUE(renderAt(f.filter(), host, 5, 16).answer);
  EXPECT_TRUE(log.has("BaseFCCallbackRender::deallocKX called"));
  EXPECT_EQ(trace.count("F: ObjFree  rc= 1"), 2);
  EXPECT_EQ(trace.count("8 1, 117, 74 2 rc="), 1);
  // Outside Final Cut Pro the popup's interlaced type needs the other family.
  host.finalCutPro = false;
  host.values[2] = 1;
  log.lines.clear();
  EXPECT_TRUE(renderAt(f.filter(), host, 5, 16).answer);
  EXPECT_TRUE(log.has("BaseFCCallbackRender::deallocKX called"));
  EXPECT_EQ(trace.count("F: kxRezDI2XInit"), 1);
  EXPECT_EQ(trace.count("F: ObjFree  rc= 1"), 3);
  // Releasing the filter releases its object.
  f.release();
  EXPECT_EQ(trace.count("F: ObjFree  rc= 1"), 4);
}

TEST(FxVideoFiltersLifecycle, DI5fRebuildsItsObjectForSixteenBitFrames) {
  fxtest::FakeHost host;
  fxtest::LogCapture log;
  host.finalCutPro = false;
  host.values = {{2, 1}, {3, 5.0}, {5, 3.0}, {6, 0.65}};
  serveCity(host, 8);
  CoreTrace trace;
  HostedFilter f("fx-di5f", &host);
  ASSERT_NE(f.filter(), nullptr);
  EXPECT_TRUE(renderAt(f.filter(), host, 3, 8).answer);
  EXPECT_TRUE(renderAt(f.filter(), host, 4, 8).answer);
  EXPECT_FALSE(log.has("BaseFCCallbackRender::deallocKX called"));
  serveCity(host, 16);
  EXPECT_TRUE(renderAt(f.filter(), host, 4, 16).answer);
  EXPECT_TRUE(log.has("BaseFCCallbackRender::deallocKX called"));
  EXPECT_EQ(trace.count("F: ObjIsValid  id= 63858"), 1);
  EXPECT_EQ(trace.count("F: ObjFree  rc= 1"), 1);
  f.release();
  EXPECT_EQ(trace.count("F: ObjFree  rc= 1"), 2);
}

// A cancel answers NO, draws nothing and keeps nothing for the next field;
// the next render uses the same object.
TEST(FxVideoFiltersLifecycle, ACancelledRenderLeavesTheObjectForTheNext) {
  for (const unsigned format : {2u, 0u}) {  // the host's bitmap, and an own buffer that a store would keep
    fxtest::FakeHost host;
    serveCity(host, 8);
    enlargeDefaults(host);
    CoreTrace trace;
    HostedFilter f("fx-enlarge", &host);
    ASSERT_NE(f.filter(), nullptr);
    host.cancelAtQuestion = 2;  // the first progress call goes through, the second cancels
    const Render cancelled = renderAt(f.filter(), host, 4, 8, format);
    EXPECT_FALSE(cancelled.answer);
    EXPECT_TRUE(untouched(*cancelled.output));
    host.cancelAtQuestion = 0;
    host.cancelQuestions = 0;
    const Render next = renderAt(f.filter(), host, 4.5, 8, format);
    EXPECT_TRUE(next.answer);
    EXPECT_FALSE(untouched(*next.output));
    EXPECT_GT(host.cancelQuestions, 0);  // computed, not served from a store
    EXPECT_EQ(trace.count("F: kxRez2XInit"), 1);
    EXPECT_EQ(trace.count("F: ObjFree"), 0);
  }
}

// In field rendering each frame is computed once: the second field comes
// from the store, with the framework's callbacks never asked; a parameter
// changed between the two fields drops the store, and the second field is
// computed.
TEST(FxVideoFiltersLifecycle, TheSecondFieldComesFromTheStore) {
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "a parameter changed between the fields" : "no change");
    vphost::MemorySource source(wovenFrames());
    vphost::FxModule module;
    std::string error;
    ASSERT_TRUE(module.load(std::string(VP_PLUGIN_DIR) + "/fx-di5f.so", error)) << error;
    vphost::FxOptions options;
    options.fieldOrder = vphost::FieldOrder::kUpperFirst;
    vphost::FxSession session(module, source, options);
    ASSERT_TRUE(session.createFilter());
    ASSERT_TRUE(session.addParameters());
    int progressCalls = 0;
    session.setProgress([&](double) { ++progressCalls; });
    FxRef<FrameBuffer> out = FxRef<FrameBuffer>::adopt(FrameBuffer::create(352, 224, {kFxPixelFormatARGB, 8}));
    for (const double t : {2.0, 2.5}) {
      FxBitmap* in = nullptr;
      ASSERT_TRUE(session.inputBitmap(&in, t));
      FxRef<FxBitmap> input = FxRef<FxBitmap>::adopt(in);
      FxRef<FxBitmap> field = FxRef<FxBitmap>::adopt(out->bitmap(kFxFieldOrderUpperFirst, t == 2.0 ? 1 : 2));
      FxRenderInfo info;
      info.time = t;
      info.fieldOrder = kFxFieldOrderUpperFirst;
      if (t == 2.5 && changed) ASSERT_TRUE(session.filter()->parameterChanged(3));
      bool hw = false, sw = false;
      ASSERT_TRUE(session.filter()->frameSetup_inputInfo_hardware_software(info, in->imageInfo(), &hw, &sw));
      progressCalls = 0;
      ASSERT_TRUE(session.filter()->renderOutput_withInput_withInfo(field.get(), input.get(), info));
      if (t == 2.0 || changed) {
        EXPECT_GT(progressCalls, 0) << t;
      } else {
        EXPECT_EQ(progressCalls, 0);
      }
    }
    if (changed) continue;
    VideoObjectReference ref;
    const std::vector<Frame> want = ref.deinterlace(HostClip(wovenFrames(), 8), false, 3, 8);
    Frame got;
    vphost::bufferToFrame(*out, got, 8);
    EXPECT_EQ(differing(got, want[2]), 0u);
  }
}

// The woven clip's fields as a host hands them over in bitmaps of a depth:
// the first field of frame i at i, the second at i + 0.5; past its end the
// clip's last frame.
void serveWovenFields(fxtest::FakeHost& host, unsigned depth) {
  const std::vector<Frame> frames = wovenFrames();
  for (int i = 0; i < kFrames + 2; ++i) {
    FxRef<FrameBuffer> b = FxRef<FrameBuffer>::adopt(
        FrameBuffer::create(frames[0].width, frames[0].height, {kFxPixelFormatARGB, depth}));
    vphost::frameToBuffer(frames[static_cast<size_t>(std::min(i, kFrames - 1))], *b);
    for (const unsigned field : {kFxFieldUpper, kFxFieldLower}) {
      FxRef<FxBitmap> bitmap = FxRef<FxBitmap>::adopt(b->bitmap(kFxFieldOrderUpperFirst, field));
      host.setBitmap(i + (field == kFxFieldUpper ? 0.0 : 0.5), bitmap.get());
    }
  }
}

// Renders the field at `time` into a frame of the depth; the frame as a
// file frame (the other field's rows stay 0).
Frame renderField(FxFilter* filter, fxtest::FakeHost& host, double time, unsigned depth) {
  FxRef<FrameBuffer> out = FxRef<FrameBuffer>::adopt(FrameBuffer::create(352, 224, {kFxPixelFormatARGB, depth}));
  FxRef<FxBitmap> field = FxRef<FxBitmap>::adopt(
      out->bitmap(kFxFieldOrderUpperFirst, time == std::floor(time) ? kFxFieldUpper : kFxFieldLower));
  FxBitmap* in = host.bitmaps[time];
  FxRenderInfo info;
  info.time = time;
  info.fieldOrder = kFxFieldOrderUpperFirst;
  info.depth = depth == 16 ? 2 : 1;
  bool hw = false, sw = false;
  EXPECT_TRUE(filter->frameSetup_inputInfo_hardware_software(info, in->imageInfo(), &hw, &sw));
  EXPECT_TRUE(filter->renderOutput_withInput_withInfo(field.get(), in, info));
  Frame got;
  vphost::bufferToFrame(*out, got, 16);
  return got;
}

// A host that changes the depth between the two fields of a frame: the
// second field is what a filter that kept nothing renders at that depth,
// never the frame kept at the other depth.
TEST(FxVideoFiltersLifecycle, ASecondFieldOfAnotherDepthIsRenderedAfresh) {
  for (const auto& [firstDepth, secondDepth] : {std::pair{8u, 16u}, std::pair{16u, 8u}}) {
    SCOPED_TRACE(testing::Message() << firstDepth << " then " << secondDepth << " bits");
    fxtest::FakeHost host;
    host.values = {{3, 5.0}, {5, 3.0}, {6, 0.65}};
    HostedFilter fresh("fx-di5f", &host);
    HostedFilter changed("fx-di5f", &host);
    ASSERT_NE(fresh.filter(), nullptr);
    ASSERT_NE(changed.filter(), nullptr);
    serveWovenFields(host, firstDepth);
    static_cast<void>(renderField(changed.filter(), host, 2.0, firstDepth));
    serveWovenFields(host, secondDepth);
    const Frame got = renderField(changed.filter(), host, 2.5, secondDepth);
    EXPECT_EQ(differing(got, renderField(fresh.filter(), host, 2.5, secondDepth)), 0u);
  }
}

}  // namespace
