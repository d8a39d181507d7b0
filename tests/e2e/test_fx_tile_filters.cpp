// The wavelet, YUV sharpening and deblocking filters as a user runs them:
// vphost hosts each bundle as an FxPlug host does, the bundle loads the core
// library beside it, and every output pixel equals the core library's export
// called directly over the filter's tiles with the filter's values: in ARGB
// and RGBA bitmaps of 8 and 16 bits and float, field by field for interlaced
// clips, on odd and tiny frames. Then what the user sees when the core
// library lacks the export, and what a cancel leaves.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ae_vphost_runs.h"
#include "bitmap_frames.h"
#include "city_frames.h"
#include "fx_filter.h"
#include "fx_session.h"
#include "fx_tile_filter_reference.h"
#include "fx_vphost_runs.h"
#include "fxhostbridge/fake_host.h"
#include "pixel_functions.h"
#include "png_io.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_images.h"
#include "text_box.h"

namespace {

using e2e::cityFrames;
using e2e::cityPath;
using e2e::differing;
using e2e::kCityCount;
using e2e::kCityFirst;
using e2e::messageFrame;
using e2e::outName;
using e2e::readFrame;
using fxtest::ArgbView;
using fxtest::DeblockParams;
using fxtest::FxTileFilterReference;
using fxtest::SharpenYUVParams;
using fxtest::WaveletParams;
using vphost::Frame;
using vphost::FrameBuffer;

// One filter with one set of values: its -vf text and the reference's run.
struct Filter {
  const char* name;
  const char* vf;
  std::function<void(const FxTileFilterReference&, const ArgbView&, const ArgbView&)> run;
};

WaveletParams waveletSet() {
  WaveletParams p;
  p.noiseThreshold = 6.5f;
  p.sharpness = 2.2f;
  p.maxSuppression = 0.6f;
  p.hardness = 0.8f;
  p.thresholdAdj[0] = 0.5f;
  p.thresholdAdj[1] = 1.3f;
  p.thresholdAdj[2] = 3;
  p.sharpAdj[0] = 0.4f;
  p.sharpAdj[1] = -0.7f;
  p.sharpAdj[2] = -2;
  p.channelAdj[0] = 0.8f;
  p.channelAdj[1] = 0.25f;
  p.channelAdj[2] = 1.75f;
  return p;
}

SharpenYUVParams sharpenSet(int preview) {
  SharpenYUVParams p;
  p.radius = 2.1f;
  p.lineAccent = 0.4f;
  p.sharpness = 3.3f;
  p.noiseThreshold = 4.2f;
  p.horSuppress = 0.3f;
  p.verSuppress = 0.9f;
  p.cRadius = 1.5f;
  p.cSharpness = 2.5f;
  p.cThreshold = 7;
  p.preview = preview;
  return p;
}

DeblockParams deblockSet() {
  DeblockParams p;
  p.suppression = 65;
  p.subsample = 2;
  p.best = false;
  return p;
}

const Filter kFilters[] = {
    {"wavelet_defaults", "fx-wavelet", [](auto& ref, auto& in, auto& out) { ref.wavelet(in, out, {}); }},
    {"wavelet_set",
     "fx-wavelet=noise_threshold=6.5:sharpness=2.2:max_suppression=0.6:threshold_hardness=0.8:threshold_adj_r_4_5=0.5:"
     "threshold_adj_r_2_2=1.3:threshold_adj_r_1_0=3:sharp_adj_r_4_5=0.4:sharp_adj_r_2_2=-0.7:sharp_adj_r_1_0=-2:"
     "r_threshold_adj=0.8:g_threshold_adj=0.25:b_threshold_adj=1.75",
     [](auto& ref, auto& in, auto& out) { ref.wavelet(in, out, waveletSet()); }},
    {"sharpen_defaults", "fx-sharpen-yuv", [](auto& ref, auto& in, auto& out) { ref.sharpenYUV(in, out, {}); }},
    {"sharpen_set",
     "fx-sharpen-yuv=radius=2.1:line_accent=0.4:sharpness=3.3:noise_threshold=4.2:hor_line_suppress=0.3:"
     "ver_line_suppress=0.9:c_radius=1.5:c_sharpness=2.5:c_threshold=7",
     [](auto& ref, auto& in, auto& out) { ref.sharpenYUV(in, out, sharpenSet(0)); }},
    {"sharpen_processed_yc", "fx-sharpen-yuv=radius=2.1:line_accent=0.4:sharpness=3.3:noise_threshold=4.2:"
     "hor_line_suppress=0.3:ver_line_suppress=0.9:c_radius=1.5:c_sharpness=2.5:c_threshold=7:preview_mode=processed_yc",
     [](auto& ref, auto& in, auto& out) { ref.sharpenYUV(in, out, sharpenSet(1)); }},
    {"sharpen_original_yc", "fx-sharpen-yuv=preview_mode=3",
     [](auto& ref, auto& in, auto& out) {
       SharpenYUVParams p;
       p.preview = 2;
       ref.sharpenYUV(in, out, p);
     }},
    {"deblock_defaults", "fx-deblock", [](auto& ref, auto& in, auto& out) { ref.deblock(in, out, {}); }},
    {"deblock_set", "fx-deblock=supression=65:ycbcr_subsample=4_1_1:slow_best_quality_processing_mode=off",
     [](auto& ref, auto& in, auto& out) { ref.deblock(in, out, deblockSet()); }},
    {"deblock_none", "fx-deblock=supression=0", [](auto&, auto&, auto&) {}},
};

using Format = e2e::FxFormat;
const auto& kFormats = e2e::kFxFormats;

// The filter on an ARGB frame of 8 or 16 bits: the whole frame, or each
// field (every other row) as a frame of its own.
void applyFilter(const FxTileFilterReference& ref, const Filter& f, uint8_t* data, int rowBytes, int width,
                 int height, bool is16, bool fields) {
  const std::vector<uint8_t> input(data, data + static_cast<size_t>(rowBytes) * static_cast<size_t>(height));
  auto* in = const_cast<uint8_t*>(input.data());
  if (!fields) {
    f.run(ref, {in, rowBytes, width, height, is16}, {data, rowBytes, width, height, is16});
    return;
  }
  f.run(ref, {in, 2 * rowBytes, width, (height + 1) / 2, is16}, {data, 2 * rowBytes, width, (height + 1) / 2, is16});
  f.run(ref, {in + rowBytes, 2 * rowBytes, width, height / 2, is16},
        {data + rowBytes, 2 * rowBytes, width, height / 2, is16});
}

// What the filter makes of `in` in host bitmaps of the format.
Frame expected(const FxTileFilterReference& ref, const Filter& f, const Format& fmt, const Frame& in, bool fields) {
  return e2e::filteredInHostBitmap(in, fmt, [&](uint8_t* data, int rowBytes, bool is16) {
    applyFilter(ref, f, data, rowBytes, in.width, in.height, is16, fields);
  });
}

struct Job {
  std::string input = vptest::dataPath("city_%03d.png");
  int start = kCityFirst;
  int frames = kCityCount;
  std::string fieldOrder = "progressive";
};

vptest::ProgramResult runVphost(const std::string& vf, const Format& fmt, const Job& job, const std::string& out,
                                std::vector<std::string> env = {}) {
  if (vf.rfind("fx-deblock", 0) == 0) env.insert(env.end(), e2e::kJpegRunEnv.begin(), e2e::kJpegRunEnv.end());
  return vptest::runProgram({VP_VPHOST, "-start_number", std::to_string(job.start), "-i", job.input, "-frames:v",
                             std::to_string(job.frames), "-vf", vf, "-fx_format", fmt.fxFormat, "-fx_depth",
                             fmt.fxDepth, "-pix_fmt", fmt.bits == 16 ? "rgba64" : "rgba", "-field_order",
                             job.fieldOrder, "-y", out},
                            env);
}

// Every frame vphost wrote equals the reference on the matching input, and
// differs from that input unless the filter is to leave it alone.
void expectReference(const Filter& f, const Format& fmt, const Job& job, const std::vector<Frame>& inputs,
                     const std::string& what, bool changes = true) {
  FxTileFilterReference ref;
  ASSERT_TRUE(ref.loaded());
  vptest::TempDir dir;
  const vptest::ProgramResult r = runVphost(f.vf, fmt, job, dir.file("out_%03d.png"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const bool fields = job.fieldOrder != "progressive";
  for (size_t i = 0; i < inputs.size(); ++i) {
    const Frame got = readFrame(dir.file(outName(static_cast<int>(i))));
    EXPECT_EQ(differing(got, expected(ref, f, fmt, inputs[i], fields)), 0u)
        << what << " " << f.name << " " << fmt.name << " frame " << i;
    const Filter none{"none", "", [](auto&, auto&, auto&) {}};
    EXPECT_EQ(differing(got, expected(ref, none, fmt, inputs[i], fields)) > 0, changes) << what << " " << f.name << " " << fmt.name << " frame " << i;
  }
}

class FxTileFiltersThroughVphost : public ::testing::TestWithParam<std::tuple<Filter, Format>> {};

// The defaults on all nine city frames, the other values on three.
TEST_P(FxTileFiltersThroughVphost, EqualTheExportsOverTheFiltersTiles) {
  const auto& [f, fmt] = GetParam();
  Job job;
  if (std::string(f.name).find("defaults") == std::string::npos) job.frames = 3;
  expectReference(f, fmt, job, cityFrames(job.frames), "city", std::string(f.name) != "deblock_none");
}

INSTANTIATE_TEST_SUITE_P(Filters, FxTileFiltersThroughVphost,
                         ::testing::Combine(::testing::ValuesIn(kFilters), ::testing::ValuesIn(kFormats)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// Interlaced clips: each field image the host hands over is processed as it
// comes, in both field orders.
TEST(FxTileFiltersFields, EachFieldIsProcessedAsItComes) {
  for (const Filter& f : {kFilters[1], kFilters[3], kFilters[7]})
    for (const Format& fmt : {kFormats[0], kFormats[3]})
      for (const char* order : {"tt", "bb"}) {
        Job job;
        job.frames = 2;
        job.fieldOrder = order;
        expectReference(f, fmt, job, cityFrames(job.frames), order);
      }
}

// Frames cut from the city frames at (x, y), as a numbered PNG sequence.
std::string writeCrops(const vptest::TempDir& dir, int x, int y, int width, int height, int count) {
  for (int i = 0; i < count; ++i) {
    const Frame crop = e2e::crop(readFrame(cityPath(i)), x, y, width, height);
    std::string error;
    EXPECT_TRUE(vphost::writePng(dir.file("crop_" + std::to_string(100 + i).substr(1) + ".png"), crop, error)) << error;
  }
  return dir.file("crop_%02d.png");
}

// An odd 351 x 223 frame (thin last tiles, blocks of the frame's own size)
// and a tiny 20 x 10 one (no room for the margins: the sharpener and the
// remover leave it as it is, the wavelet filter covers it with two tiles).
TEST(FxTileFiltersSizes, OddAndTinyFrames) {
  const struct {
    int x, y, width, height;
  } sizes[] = {{1, 1, 351, 223}, {100, 50, 20, 10}};
  for (const auto& s : sizes) {
    vptest::TempDir data;
    Job job;
    job.frames = 2;
    job.start = 0;
    job.input = writeCrops(data, s.x, s.y, s.width, s.height, job.frames);
    std::vector<Frame> inputs;
    for (int i = 0; i < job.frames; ++i) inputs.push_back(readFrame(data.file("crop_0" + std::to_string(i) + ".png")));
    for (const Filter& f : {kFilters[0], kFilters[3], kFilters[6]})
      for (const Format& fmt : {kFormats[0], kFormats[3]})
        expectReference(f, fmt, job, inputs, std::to_string(s.width) + "x" + std::to_string(s.height),
                        s.width > 24 || std::string(f.name).rfind("wavelet", 0) == 0);
  }
}

// A core library without the filters' exports: each filter's text is drawn
// into the frame, and the render succeeds. The YUV sharpener also needs the
// edge sharpener to be there, though it never calls it.
TEST(FxTileFiltersMissingCore, TheFiltersTextIsDrawn) {
  const struct {
    const char* bundle;
    const char* core;
    const char* text;
  } cases[] = {
      {"fx-wavelet", VP_STUB_CORE, "Render Error:\nCould not load DLL function 'mrwldn4scale_ARGBJointly'"},
      {"fx-sharpen-yuv", VP_STUB_CORE, "Render Error:\nCould not load DLL function 'mrwldnRGB_1s'"},
      {"fx-sharpen-yuv", VP_STUB_SHARPEN_CORE, "Render Error:\nCould not load DLL function 'ekAYCbCrEdge'"},
      {"fx-deblock", VP_STUB_CORE, "Render Error:\nCannot get lib function kxDeJpeg"},
  };
  for (const auto& [bundle, core, text] : cases) {
    vptest::TempDir plugins, dir;
    e2e::stageBundle(plugins, bundle, core);
    Job job;
    job.frames = 2;
    const vptest::ProgramResult r =
        runVphost(bundle, kFormats[0], job, dir.file("out_%03d.png"), {"VPHOST_PLUGIN_PATH=" + plugins.path()});
    // The drawn frames are written, and the run fails saying why.
    ASSERT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(std::string(text).substr(std::strlen("Render Error:\n"))), std::string::npos) << r.err;
    const Frame want = messageFrame(text, 352, 224);
    for (int i = 0; i < job.frames; ++i) EXPECT_EQ(differing(readFrame(dir.file(outName(i))), want), 0u) << bundle;
  }
}

// ---- in this process, through a host of the tests ---------------------------

using e2e::HostedFilter;

// City frame 0 as the host's 8-bit ARGB input at time 0, and a render of it
// into a fresh bitmap: the filter's answer and the frame it left.
struct Rendered {
  bool answer = false;
  Frame frame;
};

Rendered renderCity(FxFilter* filter, fxtest::FakeHost& host) {
  const Frame city = readFrame(cityPath(0));
  FxRef<FrameBuffer> in = FxRef<FrameBuffer>::adopt(FrameBuffer::create(city.width, city.height, {kFxPixelFormatARGB, 8}));
  vphost::frameToBuffer(city, *in);
  FxRef<FxBitmap> input = FxRef<FxBitmap>::adopt(in->bitmap(kFxFieldOrderProgressive, kFxFieldNone));
  host.setBitmap(0, input.get());
  FxRef<FrameBuffer> out =
      FxRef<FrameBuffer>::adopt(FrameBuffer::create(city.width, city.height, {kFxPixelFormatARGB, 8}));
  FxRef<FxBitmap> output = FxRef<FxBitmap>::adopt(out->bitmap(kFxFieldOrderProgressive, kFxFieldNone));
  FxRenderInfo info;
  info.time = 0;
  bool hw = false, sw = false;
  EXPECT_TRUE(filter->frameSetup_inputInfo_hardware_software(info, input->imageInfo(), &hw, &sw));
  Rendered r;
  r.answer = filter->renderOutput_withInput_withInfo(output.get(), input.get(), info);
  vphost::bufferToFrame(*out, r.frame, 8);
  return r;
}

// The filters' defaults, by id, as the host hands them out.
const std::map<unsigned, double> kWaveletDefaults = {{1, 2},  {2, 1},  {4, 0.9}, {5, 0.5}, {6, 1},  {7, 1}, {8, 1},
                                                     {9, 0},  {10, 0}, {11, 0},  {12, 1},  {13, 1}, {14, 1}};
const std::map<unsigned, double> kSharpenDefaults = {{1, 1.25}, {2, 1}, {3, 1.25}, {4, 1}, {6, 0}, {7, 0},
                                                     {8, 2},    {9, 1}, {10, 1},   {11, 0}};
const std::map<unsigned, double> kDeblockDefaults = {{2, 30}, {4, 1}, {5, 1}};

// A cancel after the first of the wavelet filter's two tiles answers NO and
// leaves the finished tile over the copied input; the other two filters
// show "User Cancelled" (their frame is drawn over, the render succeeds).
TEST(FxTileFiltersCancel, TheFinishedTilesStayOverTheInput) {
  FxTileFilterReference ref;
  ASSERT_TRUE(ref.loaded());
  {
    fxtest::FakeHost host;
    host.values = kWaveletDefaults;
    host.cancelAtQuestion = 1;  // the question after the first tile
    HostedFilter f("fx-wavelet", &host);
    ASSERT_NE(f.filter(), nullptr);
    const Rendered r = renderCity(f.filter(), host);
    EXPECT_FALSE(r.answer);
    const Frame city = readFrame(cityPath(0));
    const Frame whole = expected(ref, kFilters[0], kFormats[0], city, false);
    // Two columns of 178 pixels (176 + 1, made even), one row.
    Frame want = city;
    for (int y = 0; y < city.height; ++y) std::copy(whole.rowPtr(y), whole.rowPtr(y) + 4 * 178, want.rowPtr(y));
    EXPECT_EQ(differing(r.frame, want), 0u);
    EXPECT_GT(differing(whole, want), 0u);
  }
  for (const auto& [bundle, values] : {std::pair{"fx-sharpen-yuv", kSharpenDefaults}, {"fx-deblock", kDeblockDefaults}}) {
    fxtest::FakeHost host;
    host.values = values;
    host.cancelAtQuestion = 2;  // the question after the second tile
    HostedFilter f(bundle, &host);
    ASSERT_NE(f.filter(), nullptr);
    const Rendered r = renderCity(f.filter(), host);
    EXPECT_TRUE(r.answer) << bundle;
    EXPECT_EQ(differing(r.frame, messageFrame("Render Error:\nUser Cancelled", 352, 224)), 0u) << bundle;
    EXPECT_EQ(host.cancelQuestions, 2) << bundle;
  }
}

// "Supression %" 0: the input unchanged, and no progress reported.
TEST(FxTileFiltersDeblock, NoSuppressionLeavesTheInputWithoutProgress) {
  fxtest::FakeHost host;
  host.values = kDeblockDefaults;
  host.values[2] = 0;
  HostedFilter f("fx-deblock", &host);
  ASSERT_NE(f.filter(), nullptr);
  const Rendered r = renderCity(f.filter(), host);
  EXPECT_TRUE(r.answer);
  EXPECT_EQ(differing(r.frame, readFrame(cityPath(0))), 0u);
  EXPECT_TRUE(host.progressReports.empty());
  EXPECT_EQ(host.cancelQuestions, 0);
}

// What the host is told: seven properties, and each parameter's id, kind,
// name, default and range as stored projects refer to them.
TEST(FxTileFiltersEffect, PropertiesAndParameters) {
  using K = vphost::FxParam::Kind;
  using Param = e2e::ExpectedParam;
  const struct {
    const char* bundle;
    std::vector<Param> params;
  } cases[] = {
      {"fx-wavelet",
       {{K::kFloatSlider, 1, "Noise Threshold", 2, 0, 20, 0.01},
        {K::kFloatSlider, 2, "Sharpness", 1, 0.25, 4, 0.01},
        {K::kGroupStart, 3, "ADVANCED", 0, 0, 0, 0},
        {K::kFloatSlider, 4, "Max Suppression", 0.9, 0, 1, 0.01},
        {K::kFloatSlider, 5, "Threshold Hardness", 0.5, 0, 1, 0.01},
        {K::kFloatSlider, 6, "Threshold Adj.(R=4.5)", 1, 0.25, 4, 0.01},
        {K::kFloatSlider, 7, "Threshold Adj.(R=2.2)", 1, 0.25, 4, 0.01},
        {K::kFloatSlider, 8, "Threshold Adj.(R=1.0)", 1, 0.25, 4, 0.01},
        {K::kFloatSlider, 9, "Sharp Adj.(R=4.5)", 0, -2, 2, 0.01},
        {K::kFloatSlider, 10, "Sharp Adj.(R=2.2)", 0, -2, 2, 0.01},
        {K::kFloatSlider, 11, "Sharp Adj.(R=1.0)", 0, -2, 2, 0.01},
        {K::kFloatSlider, 12, "R Threshold Adj.", 1, 0.25, 4, 0.01},
        {K::kFloatSlider, 13, "G Threshold Adj.", 1, 0.25, 4, 0.01},
        {K::kFloatSlider, 14, "B Threshold Adj.", 1, 0.25, 4, 0.01},
        {K::kGroupEnd, 0, "", 0, 0, 0, 0}}},
      {"fx-sharpen-yuv",
       {{K::kFloatSlider, 1, "Radius", 1.25, 0.5, 4, 0.01},
        {K::kFloatSlider, 2, "Line Accent", 1, 0, 1, 0.1},
        {K::kFloatSlider, 3, "Sharpness", 1.25, 0.5, 8, 0.01},
        {K::kFloatSlider, 4, "Noise Threshold", 1, 0, 20, 0.01},
        {K::kGroupStart, 5, "ADVANCED", 0, 0, 0, 0},
        {K::kFloatSlider, 6, "Hor. Line Suppress", 0, 0, 1, 0.01},
        {K::kFloatSlider, 7, "Ver. Line Suppress", 0, 0, 1, 0.01},
        {K::kFloatSlider, 8, "C Radius", 2, 1, 4, 0.01},
        {K::kFloatSlider, 9, "C Sharpness", 1, 0.5, 8, 0.01},
        {K::kFloatSlider, 10, "C Threshold", 1, 0, 20, 0.01},
        {K::kPopup, 11, "Preview Mode", 0, 0, 2, 1},
        {K::kGroupEnd, 0, "", 0, 0, 0, 0}}},
      {"fx-deblock",
       {{K::kFloatSlider, 2, "Supression %", 30, 0, 100, 1},
        {K::kGroupStart, 3, "ADVANCED", 0, 0, 0, 0},
        {K::kPopup, 4, "YCbCr Subsample", 1, 0, 2, 1},
        {K::kToggle, 5, "slow/best quality - Processing mode", 1, 0, 1, 1},
        {K::kGroupEnd, 0, "", 0, 0, 0, 0}}},
  };
  for (const auto& c : cases) {
    vphost::FxModule module;
    std::string error;
    ASSERT_TRUE(module.load(std::string(VP_PLUGIN_DIR) + "/" + c.bundle + ".so", error)) << error;
    vphost::MemorySource none({});
    vphost::FxSession session(module, none, {});
    ASSERT_TRUE(session.createFilter());
    const FxProperties p = session.filter()->properties();
    EXPECT_EQ(p.size(), 7u) << c.bundle;
    EXPECT_EQ(p.at("PixelIndependent"), 0) << c.bundle;
    EXPECT_EQ(p.at("PreservesAlpha"), 1) << c.bundle;
    ASSERT_TRUE(session.addParameters());
    e2e::expectParameters(session, c.params, c.bundle);
  }
  // The popups' entries.
  vphost::FxModule module;
  std::string error;
  ASSERT_TRUE(module.load(std::string(VP_PLUGIN_DIR) + "/fx-deblock.so", error)) << error;
  vphost::MemorySource none({});
  vphost::FxSession session(module, none, {});
  ASSERT_TRUE(session.createFilter());
  ASSERT_TRUE(session.addParameters());
  EXPECT_EQ(session.params()[2].entries, (std::vector<std::string>{"4:4:4", "4:2:2", "4:1:1"}));
}

}  // namespace
