// The two edge filters as a user runs them: vphost hosts each bundle as an
// FxPlug host does, the bundle loads the core library beside it, and every
// output pixel equals the core library's exports called directly with the
// filter's settings: in ARGB and RGBA bitmaps of 8 and 16 bits, in float
// bitmaps (through the framework's 16-bit frame and back), and field by
// field for interlaced clips.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bitmap_frames.h"
#include "fx_filter_reference.h"
#include "fx_session.h"
#include "fx_vphost_runs.h"
#include "pixel_functions.h"
#include "city_frames.h"
#include "fxhostbridge/fake_host.h"
#include "png_io.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace {

using fxtest::FxFilterReference;
using fxtest::RGBEdgeParams;
using fxtest::YUVEdgeParams;
using vphost::BitmapFormat;
using vphost::Frame;
using vphost::FrameBuffer;

using e2e::cityPath;
using e2e::differing;
using e2e::kCityFirst;
using e2e::readFrame;
constexpr int kFrames = 3;

struct Filter {
  const char* name;
  const char* vf;
  bool yuv;
  RGBEdgeParams rgb;
  YUVEdgeParams yc;
};

RGBEdgeParams rgbSet() {
  RGBEdgeParams p;
  p.radius = 1.5f;
  p.crispness = 3;
  p.details = 0;
  p.greenCrisp = 0.5f;
  p.greenSharp = 1.6f;
  p.blueCrisp = 2.4f;
  p.blueSharp = 3.3f;
  return p;
}

// Every value away from its default and from the others.
YUVEdgeParams yuvSet(int preview) {
  YUVEdgeParams p;
  p.radius = 1.8f;
  p.sharpness = 2.6f;
  p.bleedRadius = 3.2f;
  p.details = 6.5f;
  p.bleedThreshold = 2.5f;
  p.prefilter = 1.4f;
  p.preview = preview;
  return p;
}

YUVEdgeParams yuvWith(int preview, float crispness = 2, int shiftX = 0, int shiftY = 0) {
  YUVEdgeParams p;
  p.preview = preview;
  p.crispness = crispness;
  p.shiftX = shiftX;
  p.shiftY = shiftY;
  return p;
}

const Filter kFilters[] = {
    {"rgb_defaults", "fx-rgb-edge", false, {}, {}},
    {"rgb_set",
     "fx-rgb-edge=radius=1.5:crispness=3:details=0:g_ch_crispness_adj=0.5:g_ch_sharpness_adj=1.6:"
     "b_ch_crispness_adj=2.4:b_ch_sharpness_adj=3.3",
     false, rgbSet(), {}},
    {"yuv_defaults", "fx-yuv-edge", true, {}, {}},
    {"yuv_crisp0_shifted", "fx-yuv-edge=crispness=0:color_shift_x=-2.7:color_shift_y=3", true, {},
     yuvWith(0, 0, -2, 3)},
    {"yuv_processed_yc",
     "fx-yuv-edge=preview_mode=processed_yc:y_radius=1.8:sharpness=2.6:color_bleeding_radius=3.2:details=6.5:"
     "color_bleeding_threshold=2.5:color_prefilter_radius=1.4",
     true, {}, yuvSet(1)},
    {"yuv_original_yc", "fx-yuv-edge=preview_mode=3", true, {}, yuvWith(2)},
};

using Format = e2e::FxFormat;
const auto& kFormats = e2e::kFxFormats;

// The filter applied to the rows of an ARGB image of 8 or 16 bits: the whole
// frame, or each field (every other row) as an image of its own.
void applyFilter(const FxFilterReference& ref, const Filter& f, uint8_t* data, int rowBytes, int width, int height,
                 bool is16, bool fields) {
  auto run = [&](uint8_t* p, int pitch, int h) {
    if (f.yuv)
      ref.yuvEdge(p, pitch, width, h, is16, f.yc);
    else
      ref.rgbEdge(p, pitch, width, h, is16, f.rgb);
  };
  if (!fields) return run(data, rowBytes, height);
  run(data, 2 * rowBytes, (height + 1) / 2);
  run(data + rowBytes, 2 * rowBytes, height / 2);
}

// What the filter makes of `in` in host bitmaps of the format.
Frame expected(const FxFilterReference& ref, const Filter& f, const Format& fmt, const Frame& in, bool fields) {
  return e2e::filteredInHostBitmap(in, fmt, [&](uint8_t* data, int rowBytes, bool is16) {
    applyFilter(ref, f, data, rowBytes, in.width, in.height, is16, fields);
  });
}

vptest::ProgramResult runVphost(const Filter& f, const Format& fmt, const std::string& fieldOrder,
                                const std::string& out, const std::vector<std::string>& env = {}) {
  std::vector<std::string> args{VP_VPHOST, "-start_number", std::to_string(kCityFirst), "-i",
                                vptest::dataPath("city_%03d.png"), "-frames:v", std::to_string(kFrames), "-vf", f.vf,
                                "-fx_format", fmt.fxFormat, "-fx_depth", fmt.fxDepth, "-pix_fmt",
                                fmt.bits == 16 ? "rgba64" : "rgba", "-field_order", fieldOrder, "-y", out};
  return vptest::runProgram(args, env);
}

class FxFiltersThroughVphost : public ::testing::TestWithParam<std::tuple<Filter, Format>> {};

TEST_P(FxFiltersThroughVphost, EqualTheExportsOnTheCityFrames) {
  const auto& [f, fmt] = GetParam();
  FxFilterReference ref;
  ASSERT_TRUE(ref.loaded());
  vptest::TempDir dir;
  const vptest::ProgramResult r = runVphost(f, fmt, "progressive", dir.file("out_%03d.png"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("100%"), std::string::npos) << "progress bar";
  for (int i = 0; i < kFrames; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "out_%03d.png", i + 1);
    EXPECT_EQ(differing(readFrame(dir.file(name)), expected(ref, f, fmt, readFrame(cityPath(i)), false)), 0u)
        << f.name << " " << fmt.name << " " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Filters, FxFiltersThroughVphost,
                         ::testing::Combine(::testing::ValuesIn(kFilters), ::testing::ValuesIn(kFormats)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// Interlaced clips: each field image the host hands over is processed as it
// comes, in both field orders; the RGBA renders use the framework's own
// buffer, whose store must not serve the other field.
TEST(FxFiltersFields, EachFieldIsProcessedAsItComes) {
  FxFilterReference ref;
  ASSERT_TRUE(ref.loaded());
  for (const Filter& f : {kFilters[1], kFilters[2]})
    for (const Format& fmt : {kFormats[0], kFormats[3], kFormats[5]})
      for (const char* order : {"tt", "bb"}) {
        vptest::TempDir dir;
        const vptest::ProgramResult r = runVphost(f, fmt, order, dir.file("out_%03d.png"));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        for (int i = 0; i < kFrames; ++i) {
          char name[32];
          std::snprintf(name, sizeof name, "out_%03d.png", i + 1);
          EXPECT_EQ(differing(readFrame(dir.file(name)), expected(ref, f, fmt, readFrame(cityPath(i)), true)), 0u)
              << f.name << " " << fmt.name << " " << order << " " << name;
        }
      }
}

// In this process: the host renders each field, and an RGBA render's store
// never stands in for a render.
TEST(FxFiltersFields, RgbaStoreNeverServesAnotherRender) {
  FxFilterReference ref;
  ASSERT_TRUE(ref.loaded());
  std::vector<Frame> frames;
  for (int i = 0; i < kFrames; ++i) frames.push_back(readFrame(cityPath(i)));
  for (const vphost::FieldOrder order : {vphost::FieldOrder::kProgressive, vphost::FieldOrder::kUpperFirst}) {
    vphost::MemorySource source(frames);
    vphost::FxModule module;
    std::string error;
    ASSERT_TRUE(module.load(std::string(VP_PLUGIN_DIR) + "/fx-rgb-edge.so", error)) << error;
    vphost::FxOptions options;
    options.format = {kFxPixelFormatRGBA, 8};
    options.fieldOrder = order;
    vphost::FxSession session(module, source, options);
    ASSERT_TRUE(session.createFilter());
    ASSERT_TRUE(session.addParameters());
    const bool fields = order != vphost::FieldOrder::kProgressive;
    for (int i = 0; i < kFrames; ++i) {
      Frame out;
      ASSERT_EQ(session.render(i, out, 8), vphost::FxRenderResult::kDone);
      EXPECT_EQ(differing(out, expected(ref, kFilters[0], kFormats[1], frames[static_cast<size_t>(i)], fields)), 0u)
          << i;
    }
    EXPECT_EQ(session.renderCalls(), kFrames * (fields ? 2 : 1));
  }
}

// Renders `frame` at `time` in bitmaps of the format, as a host that asks
// for whole frames does; the output as a file frame.
Frame renderInBitmaps(FxFilter* filter, const Frame& frame, double time, const Format& fmt) {
  const BitmapFormat kind = e2e::bitmapFormatOf(fmt);
  FxRef<FrameBuffer> in = FxRef<FrameBuffer>::adopt(FrameBuffer::create(frame.width, frame.height, kind));
  FxRef<FrameBuffer> out = FxRef<FrameBuffer>::adopt(FrameBuffer::create(frame.width, frame.height, kind));
  vphost::frameToBuffer(frame, *in);
  FxRef<FxBitmap> input = FxRef<FxBitmap>::adopt(in->bitmap(kFxFieldOrderProgressive, kFxFieldNone));
  FxRef<FxBitmap> output = FxRef<FxBitmap>::adopt(out->bitmap(kFxFieldOrderProgressive, kFxFieldNone));
  FxRenderInfo info;
  info.time = time;
  info.depth = kind.depth == 32 ? kFxRenderDepthFloat : kind.depth == 16 ? 2 : 1;
  bool hardware = false, software = false;
  EXPECT_TRUE(filter->frameSetup_inputInfo_hardware_software(info, input->imageInfo(), &hardware, &software));
  EXPECT_TRUE(filter->renderOutput_withInput_withInfo(output.get(), input.get(), info));
  Frame got;
  vphost::bufferToFrame(*out, got, fmt.bits);
  return got;
}

// A host that changes the bitmaps' depth or channel order between a frame
// and its second field gets that field rendered afresh from its own input;
// of the same kind, the frame kept from the first render is served. The two
// times hand over different frames, so the pixels tell which happened.
TEST(FxFiltersFields, AKeptFrameServesOnlyBitmapsOfItsKind) {
  FxFilterReference ref;
  ASSERT_TRUE(ref.loaded());
  const Frame first = e2e::crop(readFrame(cityPath(0)), 100, 60, 96, 72);
  const Frame second = e2e::crop(readFrame(cityPath(1)), 100, 60, 96, 72);
  // kFormats: argb8, rgba8, argb16, rgba16, argbfloat, rgbafloat. Each first
  // render keeps a frame (RGBA and float renders use the framework's own
  // buffer).
  const struct {
    int first, second;
  } cases[] = {
      {1, 3}, {3, 1},  // 8 -> 16 -> 8 bits
      {1, 5}, {4, 0},  // 8 bits -> float -> 8 bits
      {3, 5}, {4, 2},  // 16 bits -> float -> 16 bits
      {1, 0}, {4, 5},  // RGBA -> ARGB, ARGB -> RGBA
      {1, 1}, {3, 3}, {4, 4}, {5, 5},  // the same kind
  };
  for (const auto& c : cases) {
    const Format& a = kFormats[c.first];
    const Format& b = kFormats[c.second];
    SCOPED_TRACE(std::string(a.name) + " then " + b.name);
    fxtest::FakeHost host;
    host.values = {{1, 1.25}, {2, 2}, {3, 1.25}, {5, 10}, {6, 1}, {7, 1}, {8, 1}, {9, 1}};
    e2e::HostedFilter f("fx-rgb-edge", &host);
    ASSERT_NE(f.filter(), nullptr);
    EXPECT_EQ(differing(renderInBitmaps(f.filter(), first, 2.0, a), expected(ref, kFilters[0], a, first, false)), 0u);
    const Frame got = renderInBitmaps(f.filter(), second, 2.5, b);
    if (c.first == c.second) {
      EXPECT_EQ(differing(got, expected(ref, kFilters[0], b, first, false)), 0u) << "served from the kept frame";
    } else {
      EXPECT_EQ(differing(got, expected(ref, kFilters[0], b, second, false)), 0u) << "rendered afresh";
    }
  }
}

// A host that hands an input of another depth or channel order than the
// output: the filter's frame is laid out as the input, which the output
// cannot take, so the render answers NO and leaves the output as it was.
TEST(FxFiltersFields, AnOutputOfAnotherKindThanTheInputIsLeftAlone) {
  const Frame frame = e2e::crop(readFrame(cityPath(0)), 100, 60, 96, 72);
  // kFormats: argb8, rgba8, argb16, rgba16, argbfloat, rgbafloat.
  const struct {
    int in, out;
  } cases[] = {{0, 2}, {2, 0}, {0, 4}, {1, 0}, {3, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(kFormats[c.in].name) + " into " + kFormats[c.out].name);
    const BitmapFormat inKind = e2e::bitmapFormatOf(kFormats[c.in]), outKind = e2e::bitmapFormatOf(kFormats[c.out]);
    fxtest::FakeHost host;
    e2e::HostedFilter f("fx-rgb-edge", &host);
    ASSERT_NE(f.filter(), nullptr);
    FxRef<FrameBuffer> in = FxRef<FrameBuffer>::adopt(FrameBuffer::create(frame.width, frame.height, inKind));
    FxRef<FrameBuffer> out = FxRef<FrameBuffer>::adopt(FrameBuffer::create(frame.width, frame.height, outKind));
    vphost::frameToBuffer(frame, *in);
    std::fill_n(out->row(0), out->rowBytes() * static_cast<size_t>(frame.height), uint8_t{0x5A});
    FxRef<FxBitmap> input = FxRef<FxBitmap>::adopt(in->bitmap(kFxFieldOrderProgressive, kFxFieldNone));
    FxRef<FxBitmap> output = FxRef<FxBitmap>::adopt(out->bitmap(kFxFieldOrderProgressive, kFxFieldNone));
    FxRenderInfo info;
    info.time = 2;
    EXPECT_FALSE(f.filter()->renderOutput_withInput_withInfo(output.get(), input.get(), info));
    EXPECT_TRUE(std::all_of(out->row(0), out->row(0) + out->rowBytes() * static_cast<size_t>(frame.height),
                            [](uint8_t v) { return v == 0x5A; }));
  }
}

// A core library without the filters' exports: the error is drawn into the
// frame (red, with the text), which is written; vphost says so and fails.
TEST(FxFiltersMissingCore, MissingExportsAreDrawnIntoTheFrame) {
  for (const Filter& f : {kFilters[0], kFilters[2]}) {
    vptest::TempDir plugins, dir;
    const std::string bundle = std::string(f.vf).substr(0, std::string(f.vf).find('='));
    e2e::stageBundle(plugins, bundle, VP_STUB_CORE);
    const vptest::ProgramResult r =
        runVphost(f, kFormats[1], "progressive", dir.file("out_%03d.png"), {"VPHOST_PLUGIN_PATH=" + plugins.path()});
    // The frame is written as the filter drew it, and the run fails.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("the filter reported an error"), std::string::npos) << r.err;
    const Frame out = readFrame(dir.file("out_001.png"));
    size_t red = 0, black = 0, other = 0;
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) {
        const uint16_t* p = out.rowPtr(y) + 4 * x;
        if (p[1] != 0 || p[2] != 0 || p[3] != 255) ++other;
        red += p[0] == 255;
        black += p[0] == 0;
      }
    EXPECT_EQ(other, 0u) << f.name;
    EXPECT_GT(red, out.rgba.size() / 4 / 2) << f.name;
    EXPECT_GT(black, 100u) << f.name;
  }
}

TEST(FxFiltersMissingCore, WithoutTheCoreLibraryTheFactoryAnswersNull) {
  vptest::TempDir plugins, dir;
  e2e::stageBundle(plugins, "fx-rgb-edge", "");
  const vptest::ProgramResult r = runVphost(kFilters[0], kFormats[0], "progressive", dir.file("out_%03d.png"),
                                            {"VPHOST_PLUGIN_PATH=" + plugins.path()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("vphost: fx-rgb-edge: the filter could not be created: the core library cannot be opened"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(vptest::fileExists(dir.file("out_001.png")));
}

// The host's choice follows the plug-in's interface.
TEST(FxFiltersHost, AnAfterEffectsHostIsRefused) {
  vptest::TempDir dir;
  const vptest::ProgramResult r =
      vptest::runProgram({VP_VPHOST, "-host", "ae", "-start_number", "30", "-i", vptest::dataPath("city_%03d.png"),
                          "-vf", "fx-rgb-edge", dir.file("o_%03d.png")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("is an FxPlug filter"), std::string::npos) << r.err;
  const vptest::ProgramResult m =
      vptest::runProgram({VP_VPHOST, "-host", "motion", "-start_number", "30", "-frames:v", "1", "-i",
                          vptest::dataPath("city_%03d.png"), "-vf", "fx-yuv-edge", dir.file("o_%03d.png")});
  EXPECT_EQ(m.exitCode, 0) << m.err;
}

}  // namespace

namespace {

using K = vphost::FxParam::Kind;

// The parameters as a host stores them: ids, names, defaults, ranges, steps.
const std::vector<e2e::ExpectedParam> kRGBEdgeParams = {
    {K::kFloatSlider, 1, "Radius", 1.25, 0.5, 3, 0.01},
    {K::kFloatSlider, 2, "Crispness", 2, 0.5, 16, 0.01},
    {K::kFloatSlider, 3, "Sharpness", 1.25, 1, 4, 0.01},
    {K::kGroupStart, 4, "ADVANCED", 0, 0, 0, 0},
    {K::kFloatSlider, 5, "Details", 10, 0, 10, 0.01},
    {K::kFloatSlider, 6, "G ch. Crispness Adj.", 1, 0.25, 4, 0.01},
    {K::kFloatSlider, 7, "G ch. Sharpness Adj.", 1, 0.25, 4, 0.01},
    {K::kFloatSlider, 8, "B ch. Crispness Adj.", 1, 0.25, 4, 0.01},
    {K::kFloatSlider, 9, "B ch. Sharpness Adj.", 1, 0.25, 4, 0.01},
    {K::kGroupEnd, 0, "", 0, 0, 0, 0}};
const std::vector<e2e::ExpectedParam> kYUVEdgeParams = {
    {K::kFloatSlider, 1, "Y Radius", 1.25, 0.5, 3, 0.01},
    {K::kFloatSlider, 2, "Crispness", 2, 0, 16, 0.01},
    {K::kFloatSlider, 3, "Sharpness", 1.25, 1, 4, 0.01},
    {K::kFloatSlider, 4, "Color Bleeding Radius", 2, 1, 4, 0.01},
    {K::kGroupStart, 5, "ADVANCED", 0, 0, 0, 0},
    {K::kFloatSlider, 6, "Details", 10, 0, 10, 0.01},
    {K::kFloatSlider, 7, "Color Bleeding Threshold", 1, 0, 10, 0.01},
    {K::kFloatSlider, 8, "Color Prefilter Radius", 0.75, 0, 3, 0.01},
    {K::kFloatSlider, 9, "Color Shift X", 0, -4, 4, 1},
    {K::kFloatSlider, 10, "Color Shift Y", 0, -4, 4, 1},
    {K::kPopup, 11, "Preview Mode", 0, 0, 2, 1},
    {K::kGroupEnd, 0, "", 0, 0, 0, 0}};

// What the host asks of the effect objects besides renders.
TEST(FxFiltersEffect, PropertiesParametersAndOutputSize) {
  for (const char* bundle : {"fx-rgb-edge", "fx-yuv-edge"}) {
    vphost::FxModule module;
    std::string error;
    ASSERT_TRUE(module.load(std::string(VP_PLUGIN_DIR) + "/" + bundle + ".so", error)) << error;
    vphost::MemorySource none({});
    vphost::FxSession session(module, none, {});
    ASSERT_TRUE(session.createFilter());
    FxFilter* f = session.filter();
    const FxProperties p = f->properties();
    EXPECT_EQ(p.size(), 7u) << bundle;
    EXPECT_EQ(p.at("SupportsRowBytes"), 1);
    EXPECT_EQ(p.at("SupportsR408"), 0);
    EXPECT_EQ(p.at("PixelIndependent"), 0);
    EXPECT_EQ(p.at("EquivalentSMPTEWipeCode"), 0);
    EXPECT_FALSE(f->variesOverTime());
    ASSERT_TRUE(session.addParameters());
    const bool yuv = std::string(bundle) == "fx-yuv-edge";
    e2e::expectParameters(session, yuv ? kYUVEdgeParams : kRGBEdgeParams, bundle);
    FxRef<FxBitmap> input = FxRef<FxBitmap>::adopt(FxBitmap::initWithInfo(FxImageInfo{7, 5}));
    unsigned w = 0, h = 0;
    EXPECT_FALSE(f->getOutputWidth_height_withInput_withInfo(&w, nullptr, input.get(), {}));
    EXPECT_EQ(w, 0u);
    ASSERT_TRUE(f->getOutputWidth_height_withInput_withInfo(&w, &h, input.get(), {}));
    EXPECT_EQ(w, 7u);
    EXPECT_EQ(h, 5u);
    bool hardware = true, software = false;
    EXPECT_TRUE(f->frameSetup_inputInfo_hardware_software({}, input->imageInfo(), &hardware, &software));
    EXPECT_FALSE(hardware);
    EXPECT_TRUE(software);
  }
}

}  // namespace
