// The two cleaners and the temporal filter as a user runs them: vphost hosts
// each bundle as an FxPlug host does, the bundle fetches the neighbouring
// frames through the host and calls the core library beside it, and every
// output pixel equals the core library's exports called directly with the
// filters' windows, tiles and values, in ARGB and RGBA bitmaps of 8 and 16
// bits, on the nine city frames and on odd and tiny frames. Interlaced clips,
// a core library without the export and a cancel show what the filters
// draw or leave.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "bitmap_frames.h"
#include "city_frames.h"
#include "fx_filter.h"
#include "fx_log.h"
#include "fx_multiframe_reference.h"
#include "fx_session.h"
#include "fx_vphost_runs.h"
#include "png_io.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_images.h"
#include "text_box.h"

namespace {

using fxtest::CleanerSettings;
using fxtest::HostClip;
using fxtest::MultiFrameReference;
using vphost::Frame;
using vphost::FrameBuffer;

using e2e::cityFrames;
using e2e::cityPath;
using e2e::differing;
using e2e::kCityCount;
using e2e::kCityFirst;
using e2e::messageFrame;
using e2e::outName;
using e2e::readFrame;

enum class Kind { kCleaner, kTempFilt };

struct TempFiltSettings {
  float threshold = 6, sharpness = 1.5f, strength = 2, balance = 0.625f, originalWeight = 0.08f, chroma = 1;
};

struct Filter {
  const char* name;
  const char* vf;
  Kind kind;
  CleanerSettings (*cleaner)(bool deep);
  TempFiltSettings temp;
};

const Filter kFilters[] = {
    {"rgb_defaults", "fx-cleaner-rgb", Kind::kCleaner,
     [](bool deep) { return fxtest::cleanerRGB(2, 4, 2.5f, 1, 1, 0, true, deep); }, {}},
    {"rgb_set",
     "fx-cleaner-rgb=threshold=9.5:radius=1.75:use_frames=5_frames:iterations=2:de_speckles=0:g_ch_threshold_adj=0.5:"
     "b_ch_threshold_adj=2.5",
     Kind::kCleaner, [](bool deep) { return fxtest::cleanerRGB(3, 9.5f, 1.75f, 0.5f, 2.5f, 1, false, deep); }, {}},
    {"yuv_defaults", "fx-cleaner-yuv", Kind::kCleaner,
     [](bool deep) { return fxtest::cleanerYUV(2, 4, 2.5f, 1.5f, 1.5f, 0, 0, true, deep); }, {}},
    {"yuv_processed_yc_two_frames",
     "fx-cleaner-yuv=use_frames=2:preview_mode=processed_yc:c_threshold_adj=0.75:c_radius_adj=2",
     Kind::kCleaner, [](bool deep) { return fxtest::cleanerYUV(1, 4, 2.5f, 0.75f, 2, 1, 0, true, deep); }, {}},
    {"yuv_original_yc", "fx-cleaner-yuv=use_frames=1_frame:preview_mode=original_yc:de_speckles=0", Kind::kCleaner,
     [](bool deep) { return fxtest::cleanerYUV(0, 4, 2.5f, 1.5f, 1.5f, 2, 0, false, deep); }, {}},
    {"temp_defaults", "fx-tempfilt", Kind::kTempFilt, nullptr, {}},
    {"temp_set", "fx-tempfilt=threshold=9:sharpness=2.5:filtering_strength=2.99:original_pixel_weight=0.3:c_channel_weight=2",
     Kind::kTempFilt, nullptr, {9, 2.5f, 2.99f, 0.625f, 0.3f, 2}},
    {"temp_spatial_balance", "fx-tempfilt=spatial_temporal_balance=0.04", Kind::kTempFilt, nullptr,
     {6, 1.5f, 2, 0.04f, 0.08f, 1}},
};

struct Format {
  const char* name;
  const char* fxFormat;
  int bits;
};

void PrintTo(const Filter& f, std::ostream* os) { *os << f.name; }
void PrintTo(const Format& f, std::ostream* os) { *os << f.name; }

const Format kFormats[] = {{"argb8", "argb", 8}, {"rgba8", "rgba", 8}, {"argb16", "argb", 16}, {"rgba16", "rgba", 16}};

vptest::ProgramResult runVphost(const std::string& input, int start, const std::string& vf, const Format& fmt,
                                const std::string& fieldOrder, const std::string& out,
                                const std::vector<std::string>& env = {}) {
  const std::vector<std::string> args{VP_VPHOST,   "-start_number", std::to_string(start), "-i", input, "-vf", vf,
                                      "-fx_format", fmt.fxFormat,   "-fx_depth", std::to_string(fmt.bits),
                                      "-pix_fmt",   fmt.bits == 16 ? "rgba64" : "rgba",   "-field_order", fieldOrder,
                                      "-y",         out};
  return vptest::runProgram(args, env);
}

// What the filter makes of frame t of the clip.
FxRef<FrameBuffer> expectedFrame(const MultiFrameReference& ref, const Filter& f, const HostClip& clip, int t,
                                 int maxTiles = -1) {
  if (f.kind == Kind::kCleaner) return ref.clean(clip, t, f.cleaner(clip.deep), maxTiles);
  return ref.tempFilt(clip, t, f.temp.threshold, f.temp.sharpness, f.temp.strength, f.temp.balance,
                      f.temp.originalWeight, f.temp.chroma, maxTiles);
}

Frame asFile(const FrameBuffer& b, int bits) {
  Frame out;
  vphost::bufferToFrame(b, out, bits);
  return out;
}

// Renders `frames` through vphost and compares every output with the
// reference.
void expectClipMatches(const Filter& f, const Format& fmt, const std::vector<Frame>& frames, const std::string& input,
                       int start) {
  MultiFrameReference ref;
  ASSERT_TRUE(ref.loaded());
  vptest::TempDir dir;
  const vptest::ProgramResult r = runVphost(input, start, f.vf, fmt, "progressive", dir.file("out_%03d.png"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const HostClip clip(frames, fmt.bits == 16 ? 16 : 8);
  for (int t = 0; t < static_cast<int>(frames.size()); ++t)
    EXPECT_EQ(differing(readFrame(dir.file(outName(t))), asFile(*expectedFrame(ref, f, clip, t), fmt.bits)), 0u)
        << f.name << " " << fmt.name << " frame " << t;
}

class FxMultiFrameThroughVphost : public ::testing::TestWithParam<std::tuple<Filter, Format>> {};

TEST_P(FxMultiFrameThroughVphost, EqualsTheExportsOnTheCityFrames) {
  const auto& [f, fmt] = GetParam();
  expectClipMatches(f, fmt, cityFrames(), vptest::dataPath("city_%03d.png"), kCityFirst);
}

INSTANTIATE_TEST_SUITE_P(Filters, FxMultiFrameThroughVphost,
                         ::testing::Combine(::testing::ValuesIn(kFilters), ::testing::ValuesIn(kFormats)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// The city frames cut to w x h, written as a clip of their own.
std::vector<Frame> cutClip(const vptest::TempDir& dir, int w, int h) {
  std::vector<Frame> frames;
  for (const Frame& city : cityFrames()) {
    const Frame f = e2e::crop(city, 1, 1, w, h);
    char name[32];
    std::snprintf(name, sizeof name, "cut_%03zu.png", frames.size());
    std::string error;
    EXPECT_TRUE(vphost::writePng(dir.file(name), f, error)) << error;
    frames.push_back(f);
  }
  return frames;
}

// Odd sizes make the cleaners' last tiles 11 pixels wide and high and the
// temporal filter's tiles reach past the edges; 20 x 10 frames are too low
// for a cleaner tile (the input stays) and one tile for the temporal filter.
TEST(FxMultiFrameSizes, OddAndTinyFramesEqualTheExports) {
  for (const auto& [w, h] : {std::pair{351, 223}, std::pair{20, 10}}) {
    vptest::TempDir clipDir;
    const std::vector<Frame> frames = cutClip(clipDir, w, h);
    for (const Filter& f : {kFilters[1], kFilters[2], kFilters[5]})
      for (const Format& fmt : {kFormats[0], kFormats[3]}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " " + f.name + " " + fmt.name);
        expectClipMatches(f, fmt, frames, clipDir.file("cut_%03d.png"), 0);
      }
  }
}

// ---- what the filters draw ---------------------------------------------------------

// Interlaced clips are refused on every frame, field by field, without a call
// into the core library.
TEST(FxMultiFrameMessages, InterlacedClipsAskForDeinterlacing) {
  const Frame want = messageFrame("Please de-interlace the clip\nto use this filter", 352, 224, true);
  for (const char* vf : {"fx-cleaner-rgb", "fx-cleaner-yuv", "fx-tempfilt"})
    for (const char* order : {"tt", "bb"}) {
      vptest::TempDir dir;
      const vptest::ProgramResult r =
          runVphost(vptest::dataPath("city_%03d.png"), kCityFirst, vf, kFormats[0], order, dir.file("out_%03d.png"));
      // The drawn frames are written, and the run fails saying why.
      ASSERT_EQ(r.exitCode, 1) << r.err;
      EXPECT_NE(r.err.find("Please de-interlace the clip to use this filter"), std::string::npos) << r.err;
      for (int i = 0; i < kCityCount; ++i)
        EXPECT_EQ(differing(readFrame(dir.file(outName(i))), want), 0u) << vf << " " << order << " " << i;
    }
}

// A core library without the filters' exports: each bundle draws its text.
TEST(FxMultiFrameMessages, AMissingExportIsDrawn) {
  const struct {
    const char* bundle;
    const char* text;
  } cases[] = {
      {"fx-cleaner-rgb", "Render Error:\nCould not find function 'kxsndn_RGBFn'"},
      {"fx-cleaner-yuv", "Render Error:\nCould not find function 'kxsndn_RGBFn'"},
      {"fx-tempfilt", "Render Error:\nCould not load DLL function 'kxSRFilt_NFrames_YC'"},
  };
  for (const auto& c : cases) {
    vptest::TempDir plugins, dir;
    e2e::stageBundle(plugins, c.bundle, VP_STUB_CORE);
    const vptest::ProgramResult r = runVphost(vptest::dataPath("city_%03d.png"), kCityFirst, c.bundle, kFormats[0],
                                              "progressive", dir.file("out_%03d.png"),
                                              {"VPHOST_PLUGIN_PATH=" + plugins.path()});
    ASSERT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(std::string(c.text).substr(std::strlen("Render Error:\n"))), std::string::npos) << r.err;
    const Frame want = messageFrame(c.text, 352, 224, false);
    for (int i = 0; i < kCityCount; ++i) EXPECT_EQ(differing(readFrame(dir.file(outName(i))), want), 0u) << c.bundle;
  }
}

TEST(FxMultiFrameHelp, DescribesEachBundleAndItsKeys) {
  const struct {
    const char* bundle;
    const char* description;
    std::vector<std::string> keys;
  } cases[] = {
      {"fx-cleaner-rgb", "Cleaner (RGB)",
       {"threshold", "radius", "use_frames", "iterations", "de_speckles", "g_ch_threshold_adj", "b_ch_threshold_adj"}},
      {"fx-cleaner-yuv", "Cleaner (YUV)",
       {"threshold", "radius", "use_frames", "iterations", "de_speckles", "c_threshold_adj", "c_radius_adj",
        "preview_mode"}},
      {"fx-tempfilt", "Temporal Filter",
       {"threshold", "sharpness", "filtering_strength", "spatial_temporal_balance", "original_pixel_weight",
        "c_channel_weight"}},
  };
  for (const auto& c : cases) {
    const vptest::ProgramResult r = vptest::runProgram({VP_VPHOST, "-h", std::string("plugin=") + c.bundle});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(c.description), std::string::npos) << r.out;
    for (const std::string& key : c.keys) EXPECT_NE(r.out.find(key), std::string::npos) << c.bundle << " " << key;
  }
}

// The parameters as a host stores them: ids, names, defaults, ranges and
// steps; and the properties (the temporal filter has no "PixelIndependent").
TEST(FxMultiFrameParameters, TablesAndProperties) {
  using K = vphost::FxParam::Kind;
  using Param = e2e::ExpectedParam;
  const std::vector<Param> shared = {
      {K::kFloatSlider, 1, "Threshold", 4, 0.5, 30, 0.1},  {K::kGroupStart, 2, "ADVANCED", 0, 0, 0, 0},
      {K::kFloatSlider, 3, "Radius", 2.5, 0.5, 4, 0.05},   {K::kPopup, 4, "Use frames", 2, 0, 3, 1},
      {K::kPopup, 5, "Iterations", 0, 0, 3, 1},            {K::kToggle, 6, "De-speckles", 1, 0, 1, 1}};
  std::vector<Param> rgb = shared, yuv = shared;
  rgb.insert(rgb.end(), {{K::kFloatSlider, 7, "G ch. Threshold Adj.", 1, 0.25, 4, 0.01},
                         {K::kFloatSlider, 8, "B ch. Threshold Adj.", 1, 0.25, 4, 0.01},
                         {K::kGroupEnd, 0, "", 0, 0, 0, 0}});
  yuv[2].delta = 0.1;
  yuv.insert(yuv.end(), {{K::kFloatSlider, 7, "C Threshold Adj.", 1.5, 0.25, 4, 0.01},
                         {K::kFloatSlider, 8, "C Radius Adj.", 1.5, 0.25, 4, 0.01},
                         {K::kPopup, 9, "Preview Mode", 0, 0, 2, 1},
                         {K::kGroupEnd, 0, "", 0, 0, 0, 0}});
  const std::vector<Param> temp = {{K::kFloatSlider, 1, "Threshold", 6, 0.5, 20, 0.01},
                                   {K::kFloatSlider, 2, "Sharpness", 1.5, 1, 5, 0.01},
                                   {K::kGroupStart, 3, "ADVANCED", 0, 0, 0, 0},
                                   {K::kFloatSlider, 4, "Filtering Strength", 2, 1, 4, 0.01},
                                   {K::kFloatSlider, 5, "Spatial-Temporal Balance", 0.625, 0, 1, 0.01},
                                   {K::kFloatSlider, 6, "Original Pixel Weight", 0.08, 0.01, 1, 0.01},
                                   {K::kFloatSlider, 7, "C Channel Weight", 1, 0, 4, 0.01},
                                   {K::kGroupEnd, 0, "", 0, 0, 0, 0}};
  const struct {
    const char* bundle;
    const std::vector<Param>& params;
    size_t properties;
  } cases[] = {{"fx-cleaner-rgb", rgb, 7}, {"fx-cleaner-yuv", yuv, 7}, {"fx-tempfilt", temp, 6}};
  for (const auto& c : cases) {
    vphost::MemorySource source(std::vector<Frame>{readFrame(cityPath(0))});
    vphost::FxModule module;
    std::string error;
    ASSERT_TRUE(module.load(std::string(VP_PLUGIN_DIR) + "/" + c.bundle + ".so", error)) << error;
    vphost::FxSession session(module, source, vphost::FxOptions{});
    ASSERT_TRUE(session.createFilter());
    ASSERT_TRUE(session.addParameters());
    e2e::expectParameters(session, c.params, c.bundle);
    const FxProperties p = session.filter()->properties();
    EXPECT_EQ(p.size(), c.properties) << c.bundle;
    EXPECT_EQ(p.count("PixelIndependent"), c.properties == 7 ? 1u : 0u) << c.bundle;
    EXPECT_EQ(p.at("MayRemapTime"), 1);
    EXPECT_EQ(p.at("PreservesAlpha"), 1);
  }
}

// The RGB cleaner's two debugging exports count the pixels whose channels
// differ between a packed RGB or an ARGB buffer and an ARGB buffer of one
// row pitch, and log the counts.
TEST(FxMultiFrameParameters, TheCleanersComparisonExportsLogTheirCounts) {
  void* module = ::dlopen((std::string(VP_PLUGIN_DIR) + "/fx-cleaner-rgb.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << ::dlerror();
  using Compare = void (*)(int, int, int, unsigned char*, unsigned char*);
  const auto compare3 = reinterpret_cast<Compare>(::dlsym(module, "comparePtrs3and4"));
  const auto compare4 = reinterpret_cast<Compare>(::dlsym(module, "comparePtrs4and4"));
  ASSERT_NE(compare3, nullptr);
  ASSERT_NE(compare4, nullptr);
  // 2 rows of 3 pixels, rows 16 bytes apart.
  unsigned char argb[32] = {}, other[32] = {}, rgb[32] = {};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 3; ++c) rgb[16 * y + 3 * x + c] = argb[16 * y + 4 * x + 1 + c] = other[16 * y + 4 * x + 1 + c] =
                                      static_cast<unsigned char>(10 * y + 3 * x + c);
  rgb[16 + 3 * 2 + 0] ^= 1;                   // R of pixel (2, 1)
  rgb[3 * 1 + 2] ^= 1, rgb[3 * 0 + 2] ^= 1;   // B of pixels (1, 0) and (0, 0)
  argb[28] = 7;                               // beyond the 3 pixels of row 1: not compared
  other[4 * 1] = 9, other[16 + 4 * 2 + 2] = 1;  // A of (1, 0), G of (2, 1)
  std::vector<std::string> lines;
  FxLogSetSink([](void* user, const char* line) { static_cast<std::vector<std::string>*>(user)->emplace_back(line); },
               &lines);
  compare3(2, 3, 16, rgb, argb);
  compare4(2, 3, 16, other, argb);
  FxLogSetSink(nullptr, nullptr);
  ::dlclose(module);
  EXPECT_EQ(lines, (std::vector<std::string>{"comparePtrs3and4 - rdiff - 1, gdiff - 0, bdiff - 2",
                                              "comparePtrs4and4 - adiff - 1, rdiff - 0, gdiff - 1, bdiff - 0"}));
}

// ---- cancel, in this process --------------------------------------------------------

// One render of frame t through the filter with the host's cancel set after
// `tilesBeforeCancel` progress reports; the output bitmap as it was left.
struct CancelledRender {
  bool answer = false;
  FxRef<FrameBuffer> output;
};

CancelledRender renderCancelling(const char* bundle, const std::vector<Frame>& frames, int t, int reportsBeforeCancel) {
  CancelledRender result;
  vphost::MemorySource source(frames);
  vphost::FxModule module;
  std::string error;
  EXPECT_TRUE(module.load(std::string(VP_PLUGIN_DIR) + "/" + bundle + ".so", error)) << error;
  vphost::FxSession session(module, source, vphost::FxOptions{});
  EXPECT_TRUE(session.createFilter());
  EXPECT_TRUE(session.addParameters());
  std::atomic<bool> cancel{false};
  int reports = 0;
  session.setCancel(&cancel);
  session.setProgress([&](double) {
    if (++reports == reportsBeforeCancel) cancel = true;
  });
  FxBitmap* in = nullptr;
  EXPECT_TRUE(session.inputBitmap(&in, t));
  FxRef<FxBitmap> input = FxRef<FxBitmap>::adopt(in);
  result.output = FxRef<FrameBuffer>::adopt(FrameBuffer::create(frames[0].width, frames[0].height, {}));
  FxRef<FxBitmap> target = FxRef<FxBitmap>::adopt(result.output->bitmap(kFxFieldOrderProgressive, kFxFieldNone));
  FxRenderInfo info;
  info.time = t;
  bool hardware = false, software = false;
  EXPECT_TRUE(session.filter()->frameSetup_inputInfo_hardware_software(info, input->imageInfo(), &hardware, &software));
  result.answer = session.filter()->renderOutput_withInput_withInfo(target.get(), input.get(), info);
  return result;
}

// A cancel leaves the tiles finished before it over the copied input: the
// RGB cleaner and the temporal filter answer NO, the YUV cleaner draws "User
// Cancelled".
TEST(FxMultiFrameCancel, FinishedTilesStayOverTheInput) {
  // Frames of 720 x 300: four cleaner tiles, 21 temporal tiles.
  std::vector<Frame> frames;
  for (const Frame& city : cityFrames()) {
    Frame f;
    f.resize(720, 300, 8);
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 720; ++x)
        std::copy(city.rowPtr(y % 224) + 4 * (x % 352), city.rowPtr(y % 224) + 4 * (x % 352) + 4, f.rowPtr(y) + 4 * x);
    frames.push_back(f);
  }
  MultiFrameReference ref;
  ASSERT_TRUE(ref.loaded());
  const HostClip clip(frames, 8);
  for (const Filter& f : {kFilters[0], kFilters[5]}) {
    // The cancel is seen at the report after the one that set it.
    const CancelledRender r = renderCancelling(f.vf, frames, 4, 2);
    EXPECT_FALSE(r.answer) << f.name;
    EXPECT_EQ(differing(asFile(*r.output, 8), asFile(*expectedFrame(ref, f, clip, 4, 3), 8)), 0u) << f.name;
    EXPECT_NE(differing(asFile(*r.output, 8), asFile(*expectedFrame(ref, f, clip, 4), 8)), 0u) << f.name;
  }
  // The YUV cleaner's box, through a PNG file as a host would keep it.
  const CancelledRender yuv = renderCancelling("fx-cleaner-yuv", frames, 4, 1);
  EXPECT_TRUE(yuv.answer);
  vptest::TempDir dir;
  std::string error;
  ASSERT_TRUE(vphost::writePng(dir.file("cancelled.png"), asFile(*yuv.output, 8), error)) << error;
  EXPECT_EQ(differing(readFrame(dir.file("cancelled.png")), messageFrame("Render Error:\nUser Cancelled", 720, 300, false)),
            0u);
}

// A host without the timing or the temporal image interface: the text names
// the one missing.
TEST(FxMultiFrameMessages, AMissingHostInterfaceIsDrawn) {
  const std::vector<Frame> frames = cityFrames();
  for (const char* bundle : {"fx-cleaner-rgb", "fx-cleaner-yuv", "fx-tempfilt"})
    for (const std::string protocol : {"FxTimingAPI", "FxTemporalImageAPI"}) {
      vphost::MemorySource source(frames);
      vphost::FxModule module;
      std::string error;
      ASSERT_TRUE(module.load(std::string(VP_PLUGIN_DIR) + "/" + bundle + ".so", error)) << error;
      vphost::FxOptions options;
      options.withheldProtocols = {protocol};
      vphost::FxSession session(module, source, options);
      ASSERT_TRUE(session.createFilter());
      ASSERT_TRUE(session.addParameters());
      Frame out;
      ASSERT_EQ(session.render(4, out, 8), vphost::FxRenderResult::kDone) << bundle << " " << protocol;
      EXPECT_EQ(differing(out, messageFrame("Render Error:\nCould not load '" + protocol + "'", 352, 224, false)), 0u)
          << bundle << " " << protocol;
    }
}

}  // namespace
