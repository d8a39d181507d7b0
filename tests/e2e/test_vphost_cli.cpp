// vphost's command line: what it refuses (one line on stderr, exit 1), the
// plug-in help, missing or partial core libraries, and Ctrl-C.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "plugin_folder.h"
#include "png_io.h"
#include "support/address_space.h"
#include "support/png_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace {

namespace fs = std::filesystem;
using vptest::ProgramResult;
using vptest::runProgram;
using vptest::TempDir;

std::string city() { return vptest::dataPath("city_%03d.png"); }

void writeFrame(const std::string& path, int w, int h) {
  vphost::Frame f;
  f.resize(w, h, 8);
  std::string error;
  ASSERT_TRUE(vphost::writePng(path, f, error)) << error;
}

struct Refusal {
  const char* name;
  std::vector<std::string> args;  // after the program; "@" is replaced by the scratch directory
  const char* says;               // part of the one line on stderr
  const char* plugin = nullptr;   // run with only this plug-in, beside `core`
  const char* core = nullptr;     // "stub", or "" for none
};

std::vector<Refusal> refusals() {
  const std::string in = city();
  return {
      {"unknown_plugin", {"-start_number", "30", "-i", in, "-vf", "ae-nothing", "@/o_%03d.png"},
       "unknown plug-in 'ae-nothing'"},
      {"plugin_path", {"-start_number", "30", "-i", in, "-vf", "../plugins/ae-sharpen-edges", "@/o_%03d.png"},
       "unknown plug-in"},
      {"unknown_key", {"-start_number", "30", "-i", in, "-vf", "ae-sharpen-edges=radious=1", "@/o_%03d.png"},
       "unknown key 'radious'"},
      {"group_is_no_key", {"-start_number", "30", "-i", in, "-vf", "ae-sharpen-edges=advanced=1", "@/o_%03d.png"},
       "unknown key 'advanced'"},
      {"above_range", {"-start_number", "30", "-i", in, "-vf", "ae-sharpen-edges=radius=3.01", "@/o_%03d.png"},
       "out of range [0.5, 3]"},
      {"below_range", {"-start_number", "30", "-i", in, "-vf", "ae-color-bleed=color_shift_x=-4.5", "@/o_%03d.png"},
       "out of range [-4, 4]"},
      {"malformed", {"-start_number", "30", "-i", in, "-vf", "ae-sharpen-edges=radius=1,5", "@/o_%03d.png"},
       "malformed value '1,5'"},
      {"no_value", {"-start_number", "30", "-i", in, "-vf", "ae-sharpen-edges=radius", "@/o_%03d.png"},
       "malformed setting 'radius'"},
      {"bad_choice", {"-start_number", "30", "-i", in, "-vf", "ae-color-bleed=preview_mode=4", "@/o_%03d.png"},
       "bad value '4' for preview_mode"},
      {"no_input_option", {"-vf", "ae-sharpen-edges", "@/o_%03d.png"}, "no input"},
      {"no_input_files", {"-i", "@/none_%03d.png", "-vf", "ae-sharpen-edges", "@/o_%03d.png"}, "no input"},
      {"bad_pattern", {"-i", "@/in_%s.png", "-vf", "ae-sharpen-edges", "@/o_%03d.png"}, "bad file pattern"},
      {"bad_png", {"-i", "@/text_%03d.png", "-vf", "ae-sharpen-edges", "@/o_%03d.png"}, "not a PNG file"},
      {"mixed_sizes", {"-i", "@/mixed_%03d.png", "-vf", "ae-sharpen-edges", "@/o_%03d.png"}, "mixed sizes"},
      {"output_exists", {"-i", "@/mixed_%03d.png", "-frames:v", "1", "-vf", "ae-sharpen-edges", "@/exists_%03d.png"},
       "exists (-y overwrites)"},
      {"unknown_option", {"-q", "-i", in, "-vf", "ae-sharpen-edges", "@/o_%03d.png"}, "unknown option '-q'"},
      {"bad_pix_fmt", {"-pix_fmt", "yuv420p", "-i", in, "-vf", "ae-sharpen-edges", "@/o_%03d.png"},
       "unknown pixel format"},
      {"no_core_library", {"-start_number", "30", "-i", in, "-vf", "ae-sharpen-edges", "@/o_%03d.png"},
       "global set-up failed with status 9900: libvidproc.so.2.3: cannot open shared object file", "ae-sharpen-edges",
       ""},
      {"core_lacks_edge", {"-start_number", "30", "-i", in, "-vf", "ae-sharpen-edges", "@/o_%03d.png"},
       "failed with status 9001: Sharpen Edges (RGB) / Advanced edges sharpening without overshooting, in RGB.",
       "ae-sharpen-edges", "stub"},
      {"core_lacks_conversion", {"-start_number", "30", "-i", in, "-vf", "ae-color-bleed", "@/o_%03d.png"},
       "failed with status 9001: Cannot get a Nuvra Enhance function from library", "ae-color-bleed", "stub"},
      {"core_lacks_2x", {"-start_number", "30", "-i", in, "-vf", "ae-enlarge", "@/o_%03d.png"},
       "render of @/o_001.png failed with status 9001: Enlarge / Up scaling video. Make sure: /  (1)Interpret "
       "Footage: Separate Fields=OFF, /  (2)No other filter applied in front.",
       "ae-enlarge", "stub"},
      {"core_lacks_deinterlace", {"-start_number", "30", "-i", in, "-vf", "ae-deinterlace", "@/o_%03d.png"},
       "failed with status 9001: Deinterlace* / Deinterlace video and optionally double frame rate",
       "ae-deinterlace", "stub"},
      {"bad_output_rate", {"-r", "0", "-i", in, "-vf", "ae-enlarge", "@/o_%03d.png"}, "bad output frame rate '0'"},
      {"rate_of_fx", {"-r", "50", "-start_number", "30", "-i", in, "-vf", "fx-rgb-edge", "@/o_%03d.png"},
       "-r is for After Effects effects"},
      {"chained_plugins", {"-start_number", "30", "-i", in, "-vf", "ae-sharpen-edges,ae-enlarge", "@/o_%03d.png"},
       "-vf 'ae-sharpen-edges,ae-enlarge' chains plug-ins: one plug-in runs per pass"},
      {"chained_after_settings",
       {"-start_number", "30", "-i", in, "-vf", "ae-sharpen-edges=radius=1.5,ae-enlarge=zoom_in=2", "@/o_%03d.png"},
       "chains plug-ins: one plug-in runs per pass"},
      {"second_vf", {"-start_number", "30", "-i", in, "-vf", "ae-sharpen-edges", "-vf", "ae-enlarge", "@/o_%03d.png"},
       "-vf given twice ('ae-sharpen-edges', then 'ae-enlarge'): one plug-in runs per pass"},
      {"video_output", {"-start_number", "30", "-i", in, "-vf", "ae-sharpen-edges", "@/o.mp4"},
       "'@/o.mp4' is no PNG sequence: vphost reads and writes PNG sequences only"},
      {"jpeg_output", {"-start_number", "30", "-i", in, "-vf", "ae-sharpen-edges", "@/o_%03d.jpg"},
       "and a video of frames with 'ffmpeg -framerate 25 -i out_%05d.png -c:v libx264"},
      {"video_input", {"-i", "@/in.mp4", "-vf", "ae-sharpen-edges", "@/o_%03d.png"},
       "make frames of a video with 'ffmpeg -i in.mp4 in_%05d.png'"},
      {"gap", {"-i", "@/gap_%03d.png", "-vf", "ae-sharpen-edges", "@/o_%03d.png"},
       "@/gap_004.png is missing: the sequence @/gap_%03d.png stops at @/gap_003.png and goes on at @/gap_005.png "
       "(-frames:v 3 renders the frames before the gap)"},
      {"gap_beyond_frames", {"-frames:v", "5", "-i", "@/gap_%03d.png", "-vf", "ae-sharpen-edges", "@/o_%03d.png"},
       "@/gap_004.png is missing"},
      {"gap_at_field_rate", {"-r", "50", "-i", "@/gap_%03d.png", "-vf", "ae-deinterlace", "@/o_%03d.png"},
       "(-frames:v 6 renders the frames before the gap)"},
      {"declared_30000", {"-i", "@/huge_%03d.png", "-vf", "ae-sharpen-edges", "@/o_%03d.png"},
       "@/huge_001.png: 30000x30000 is larger than vphost can hold"},
      {"declared_65535", {"-i", "@/widest_%03d.png", "-vf", "ae-enlarge", "@/o_%03d.png"},
       "@/widest_001.png: 65535x65535 is larger than vphost can hold"},
      {"misspelt_key_lists_keys",
       {"-start_number", "30", "-i", in, "-vf", "ae-sharpen-edges=radious=1", "@/o_%03d.png"},
       "unknown key 'radious' (keys: radius, crispness, "},
      {"misspelt_fx_key_lists_keys", {"-start_number", "30", "-i", in, "-vf", "fx-enlarge=zoom=2", "@/o_%03d.png"},
       "unknown key 'zoom' (keys: zoom_in, threshold, sharpness, "},
  };
}

class VphostRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(VphostRefuses, InOneLineWithExit1) {
  const Refusal& c = GetParam();
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  {
    std::FILE* f = std::fopen(dir.file("text_001.png").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("not a picture\n", f);
    std::fclose(f);
  }
  writeFrame(dir.file("mixed_001.png"), 16, 8);
  writeFrame(dir.file("mixed_002.png"), 16, 9);
  writeFrame(dir.file("exists_001.png"), 4, 4);
  for (const int n : {1, 2, 3, 5, 6, 7}) writeFrame(dir.file("gap_00" + std::to_string(n) + ".png"), 16, 8);
  vptest::writeBytes(dir.file("huge_001.png"), vptest::rgbPng(30000, 30000, 4, 4));
  vptest::writeBytes(dir.file("widest_001.png"), vptest::rgbPng(65535, 65535, 4, 4));

  std::vector<std::string> args{VP_VPHOST};
  for (std::string a : c.args) {
    if (const size_t at = a.find('@'); at != std::string::npos) a.replace(at, 1, dir.path());
    args.push_back(a);
  }
  std::vector<std::string> env;
  TempDir plugins;
  if (c.plugin != nullptr) {
    e2e::stagePlugin(plugins, c.plugin, std::string(c.core) == "stub" ? VP_STUB_CORE : "");
    env.push_back("VPHOST_PLUGIN_PATH=" + plugins.path());
  }
  const ProgramResult r = runProgram(args, env);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  std::string says = c.says;
  for (size_t at = says.find('@'); at != std::string::npos; at = says.find('@', at + dir.path().size()))
    says.replace(at, 1, dir.path());
  // The error is the last line; a progress bar may stand before it.
  std::string last = r.err;
  if (!last.empty() && last.back() == '\n') last.pop_back();
  last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
  EXPECT_EQ(last.rfind("vphost: ", 0), 0u) << r.err;
  EXPECT_NE(last.find(says), std::string::npos) << r.err;
  // Nothing was written but what was there.
  for (const fs::directory_entry& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().rfind("o_", 0), std::string::npos) << e.path();
}

INSTANTIATE_TEST_SUITE_P(Cases, VphostRefuses, ::testing::ValuesIn(refusals()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VphostHelp, ListsKeysIdsDefaultsRangesAndTheAboutText) {
  const ProgramResult r = runProgram({VP_VPHOST, "-h", "plugin=ae-sharpen-edges"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* line : {"Advanced edges sharpening without overshooting, in RGB.",
                           "radius                     id 1   default 1.25  range 0.5 .. 3",
                           "crispness                  id 2   default 2  range 0.5 .. 16",
                           "details                    id 5   default 10  range 0 .. 10",
                           "b_ch_sharpness_adj         id 9   default 1  range 0.25 .. 4"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  const ProgramResult b = runProgram({VP_VPHOST, "-h", "plugin=ae-color-bleed"});
  EXPECT_NE(b.out.find("preview_mode               id 11  default 1  choices 1=final_rgb, 2=processed_yc, "
                       "3=original_yc"),
            std::string::npos)
      << b.out;
  const ProgramResult list = runProgram({VP_VPHOST, "-plugins"});
  EXPECT_NE(list.out.find("ae-sharpen-edges"), std::string::npos);
  EXPECT_NE(list.out.find("ae-color-bleed"), std::string::npos);
}

// -h says what every option does, one line each; ffmpeg's -h filter=NAME
// is -h plugin=NAME.
TEST(VphostHelp, DescribesEveryOptionAndTakesFilterForPlugin) {
  const ProgramResult r = runProgram({VP_VPHOST, "-h"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* option : {"-i in_%03d.png ", "-start_number N ", "-framerate R ", "-field_order F ",
                             "-vf PLUGIN[=k=v:...] ", "-host H ", "-fx_format F ", "-fx_depth D ", "-r R ",
                             "-frames:v N ", "-pix_fmt P ", "-y ", "-n ", "-nostats ", "-plugins ", "-h, -help "}) {
    const size_t at = r.out.find(std::string("\n  ") + option);
    ASSERT_NE(at, std::string::npos) << option << "\n" << r.out;
    const std::string line = r.out.substr(at + 3, r.out.find('\n', at + 1) - at - 3);
    EXPECT_GT(line.size(), 30u) << line;  // an option and what it does
  }
  EXPECT_NE(r.out.find("ffmpeg -i in.mp4 in_%05d.png"), std::string::npos) << r.out;
  const ProgramResult plugin = runProgram({VP_VPHOST, "-h", "plugin=ae-enlarge"});
  const ProgramResult filter = runProgram({VP_VPHOST, "-h", "filter=ae-enlarge"});
  ASSERT_EQ(filter.exitCode, 0) << filter.err;
  EXPECT_EQ(filter.out, plugin.out);
  EXPECT_NE(filter.out.find("zoom_in"), std::string::npos);
  // Without arguments: the usage on stderr, and failure.
  const ProgramResult none = runProgram({VP_VPHOST});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("usage: vphost"), std::string::npos);
}

std::string helpLine(const char* key, int id, const std::string& rest) {
  char head[64];
  std::snprintf(head, sizeof head, "  %-26s id %-3d ", key, id);
  return head + rest;
}

// Outside After Effects the video-object effects add the footage frame rate
// first, so every later id is one higher.
TEST(VphostHelp, VideoEffectsShowTheIdsOfTheirHost) {
  struct Case {
    const char* host;
    const char* plugin;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"ae", "ae-enlarge",
       {helpLine("video_type", 1, "default 1  choices 1=progressive, 2=lower_field_1st, 3=upper_field_1st"),
        helpLine("zoom_in", 2, "default 2  range 1.2 .. 4"), helpLine("add_grain", 10, "default 2  range 0 .. 10"),
        helpLine("deinterlace_threshold", 13, "default 4  range 0.5 .. 15"), "Up scaling video."}},
      {"ae-other", "ae-enlarge",
       {helpLine("footage_frame_rate", 1, "default 29.97  range 4 .. 120"), helpLine("video_type", 2, "default 1"),
        helpLine("deinterlace_temporal_processing", 15, "default 0.625  range 0 .. 1")}},
      {"ae", "ae-deinterlace",
       {helpLine("field_order", 1, "default 1  (check box: 1 = Lower field first, 0 = not)   \"!!! Field Order\""),
        helpLine("motion_candidates", 4, "default 3  range 1 .. 4"),
        "Deinterlace video and optionally double frame rate"}},
      {"ae-other", "ae-deinterlace",
       {helpLine("footage_frame_rate", 1, "default 29.97  range 8 .. 120"), helpLine("field_order", 2, "default 1"),
        helpLine("spatial_temporal_balance", 6, "default 0.65  range 0 .. 1")}},  // 0xA666, as typed
      {"fcp", "fx-enlarge",
       {"the output keeps the input's size and shows its centre enlarged", helpLine("zoom_in", 3, "default 2")}},
      {"motion", "fx-di5f",
       {"Deinterlaces a clip from five neighbouring fields",
        helpLine("field_order_lower_field_first", 2, "default 1  (toggle: 1 = on, 0 = off)")}},
  };
  for (const Case& c : cases) {
    const ProgramResult r = runProgram({VP_VPHOST, "-host", c.host, "-h", std::string("plugin=") + c.plugin});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const std::string& line : c.lines)
      EXPECT_NE(r.out.find(line), std::string::npos) << c.host << " " << c.plugin << ": " << line << "\n" << r.out;
  }
}

// What the effects tell the user at sequence set-up is shown, and the
// render goes on.
TEST(VphostNotes, SequenceSetUpHintsAreShown) {
  struct Case {
    const char* host;
    const char* says;
  };
  for (const Case c : {Case{"ae-other", "vphost: ae-deinterlace: To use this effect properly, make sure: /  "
                                        "*Separate Fields=Off, /  *Enter the correct footage frame rate"},
                       Case{"ae", ""}}) {
    TempDir out;
    const ProgramResult r = runProgram({VP_VPHOST, "-host", c.host, "-start_number", "30", "-frames:v", "2", "-i",
                                        city(), "-vf", "ae-deinterlace", out.file("o_%03d.png")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    if (*c.says != '\0')
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    else
      EXPECT_EQ(r.err.find("vphost: ae-deinterlace:"), std::string::npos) << r.err;
    EXPECT_TRUE(vptest::fileExists(out.file("o_002.png")));
  }
}

// The Deinterlace effect reads its "Lower field first" check box, not the
// clip: a top-field-first clip under the default gets a warning naming the
// setting that fits, and the run goes on.
TEST(VphostNotes, AFieldOrderAgainstTheCheckBoxIsWarned) {
  struct Case {
    const char* fieldOrder;
    const char* vf;
    bool warned;
  };
  for (const Case c : {Case{"tt", "ae-deinterlace", true}, Case{"tt", "ae-deinterlace=field_order=0", false},
                       Case{"bb", "ae-deinterlace=field_order=0", true}, Case{"bb", "ae-deinterlace", false}}) {
    TempDir out;
    const ProgramResult r = runProgram({VP_VPHOST, "-nostats", "-field_order", c.fieldOrder, "-start_number", "30",
                                        "-frames:v", "1", "-i", city(), "-vf", c.vf, out.file("o_%03d.png")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string want = std::string("vphost: warning: ae-deinterlace: the clip is ") +
                             (std::string(c.fieldOrder) == "tt" ? "top field first (-field_order tt) but field_order=1: "
                                                                  "give field_order=0"
                                                                : "bottom field first (-field_order bb) but "
                                                                  "field_order=0: give field_order=1");
    EXPECT_EQ(r.err.find(want) != std::string::npos, c.warned) << c.fieldOrder << " " << c.vf << "\n" << r.err;
  }
}

// The last line of stderr.
std::string lastLine(std::string err) {
  if (!err.empty() && err.back() == '\n') err.pop_back();
  return err.substr(err.rfind('\n') == std::string::npos ? 0 : err.rfind('\n') + 1);
}

// Frames written by a run into `dir` whose names start with `prefix`.
std::vector<std::string> written(const TempDir& dir, const std::string& prefix) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir.path()))
    if (e.path().filename().string().rfind(prefix, 0) == 0) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A plug-in's error report or a frame that cannot be read fails the run
// (exit 1, one line saying it); the frames before it are written, and a
// frame the plug-in drew with its report is written as drawn.
TEST(VphostReports, PluginErrorsAndUnreadableFramesFailTheRun) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // "@" is the scratch directory
    std::string says;
    std::vector<std::string> files;  // written, in order
  };
  const std::string in = city();
  const Case cases[] = {
      {"progressive_clip_to_deinterlace",
       {"-host", "fcp", "-start_number", "30", "-frames:v", "2", "-i", in, "-vf", "fx-di5f", "@/o_%03d.png"},
       "vphost: fx-di5f: render of " + vptest::dataPath("city_030.png") +
           ": the filter reported an error: Cannot deinterlace a progressive clip (2 of 2 frames written "
           "as the plug-in drew them)",
       {"o_001.png", "o_002.png"}},
      {"field_dominance_outside_fcp",
       {"-host", "motion", "-field_order", "tt", "-start_number", "30", "-frames:v", "1", "-i", in, "-vf",
        "fx-enlarge", "@/o_%03d.png"},
       "the filter reported an error: Please change \u201cField Dominance\u201d of the clip to \u201cNone\u201d, see "
       "User\u2019s Guide for details\u201d (1 of 1 frames",
       {"o_001.png"}},
      {"cut_frame_of_an_effect", {"-i", "@/cut_%03d.png", "-vf", "ae-sharpen-edges", "@/o_%03d.png"},
       "vphost: ae-sharpen-edges: render of @/o_002.png: @/cut_002.png: bad PNG: ", {"o_001.png"}},
      {"cut_frame_of_a_video_object",
       {"-i", "@/cut_%03d.png", "-vf", "ae-enlarge", "@/o_%03d.png"}, "@/cut_002.png: bad PNG: ", {}},
      {"cut_frame_of_a_filter", {"-i", "@/cut_%03d.png", "-vf", "fx-rgb-edge", "@/o_%03d.png"},
       "vphost: fx-rgb-edge: render of @/cut_002.png: @/cut_002.png: bad PNG: ", {"o_001.png"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    for (int n = 1; n <= 3; ++n) {
      const std::string name = dir.file("cut_00" + std::to_string(n) + ".png");
      if (n == 2)
        vptest::writeBytes(name, vptest::damagedPng(vptest::PngDamage::kTruncatedData, 48, 32));
      else
        vptest::writeBytes(name, vptest::rgbPng(48, 32, 48, 32));
    }
    std::vector<std::string> args{VP_VPHOST};
    for (std::string a : c.args) {
      if (const size_t at = a.find('@'); at != std::string::npos) a.replace(at, 1, dir.path());
      args.push_back(a);
    }
    const ProgramResult r = runProgram(args);
    EXPECT_EQ(r.exitCode, 1) << c.name << ": " << r.err;
    std::string says = c.says;
    for (size_t at = says.find('@'); at != std::string::npos; at = says.find('@', at + dir.path().size()))
      says.replace(at, 1, dir.path());
    const std::string last = lastLine(r.err);
    EXPECT_EQ(last.rfind("vphost: ", 0), 0u) << c.name << ": " << r.err;
    EXPECT_NE(last.find(says), std::string::npos) << c.name << ": " << r.err;
    // A video object may have fetched the bad frame for the first output.
    if (std::string(c.name) != "cut_frame_of_a_video_object") {
      EXPECT_EQ(written(dir, "o_"), c.files) << c.name;
    }
    for (const std::string& f : written(dir, "o_")) {
      vphost::Frame frame;
      std::string error;
      EXPECT_TRUE(vphost::readPng(dir.file(f), frame, error)) << error;
    }
  }
}

// Output frames are counted as ffmpeg counts them, and keep the input's odd
// size: same-size plug-ins return it, Enlarge trunc(w zoom) x trunc(h zoom
// height_adjustment).
TEST(VphostFrames, CountsAndSizes) {
  TempDir in;
  for (int n = 1; n <= 5; ++n) vptest::writeBytes(in.file("odd_00" + std::to_string(n) + ".png"), vptest::rgbPng(353, 287, 353, 287));
  struct Case {
    const char* name;
    std::vector<std::string> args;  // before the output
    size_t frames;
    int w, h;
  };
  const std::string odd = in.file("odd_%03d.png");
  const Case cases[] = {
      {"frames_at_field_rate", {"-r", "50", "-frames:v", "4", "-i", odd, "-vf", "ae-deinterlace"}, 4, 353, 287},
      {"field_rate", {"-r", "50", "-i", odd, "-vf", "ae-deinterlace"}, 10, 353, 287},
      {"frames", {"-frames:v", "2", "-i", odd, "-vf", "ae-sharpen-edges"}, 2, 353, 287},
      {"odd_same_size_effect", {"-i", odd, "-vf", "ae-color-bleed"}, 5, 353, 287},
      {"odd_enlarge", {"-frames:v", "1", "-i", odd, "-vf", "ae-enlarge=zoom_in=2"}, 1, 706, 574},
      {"odd_enlarge_adjusted",
       {"-frames:v", "1", "-i", odd, "-vf", "ae-enlarge=zoom_in=1.5:height_adjustment=1.1"}, 1,
       static_cast<int>(std::trunc(353 * 1.5)), static_cast<int>(std::trunc(1.5 * (72090 / 65536.0) * 287))},
      {"odd_fx_enlarge", {"-frames:v", "1", "-i", odd, "-vf", "fx-enlarge"}, 1, 353, 287},
      {"odd_fx_edge", {"-frames:v", "1", "-i", odd, "-vf", "fx-yuv-edge"}, 1, 353, 287},
      {"odd_fx_deinterlace",
       {"-host", "fcp", "-field_order", "bb", "-frames:v", "1", "-i", odd, "-vf", "fx-di5f"}, 1, 353, 287},
  };
  for (const Case& c : cases) {
    TempDir out;
    std::vector<std::string> args{VP_VPHOST, "-nostats"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(out.file("o_%03d.png"));
    const ProgramResult r = runProgram(args);
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    const std::vector<std::string> files = written(out, "o_");
    EXPECT_EQ(files.size(), c.frames) << c.name;
    vphost::PngInfo info;
    std::string error;
    ASSERT_TRUE(vphost::readPngInfo(out.file("o_001.png"), info, error)) << error;
    EXPECT_EQ(info.width, c.w) << c.name;
    EXPECT_EQ(info.height, c.h) << c.name;
  }
}

// Where the plug-in leaves alpha alone the output keeps the input's colour
// type: RGB stays RGB (a quarter fewer bytes to compress), RGBA stays RGBA,
// and RGB with a transparent colour becomes RGBA even where no pixel has that
// colour (so that nothing in the pixels asks for alpha).
TEST(VphostFrames, OutputsKeepTheInputsColourType) {
  TempDir in;
  vphost::Frame withAlpha;
  withAlpha.resize(48, 32, 8);
  for (size_t i = 0; i < withAlpha.rgba.size(); ++i) withAlpha.rgba[i] = static_cast<uint16_t>((i * 29) % 256);
  std::string error;
  ASSERT_TRUE(vphost::writePng(in.file("a_001.png"), withAlpha, error)) << error;
  // The ramp's samples of a pixel are 7 apart: no pixel is (1, 2, 3).
  vptest::writeBytes(in.file("t_001.png"), vptest::rgbPng(48, 32, 48, 32, vptest::transparentColour(1, 2, 3)));
  struct Case {
    std::string input;
    const char* vf;
    int colourType;  // IHDR: 2 RGB, 6 RGBA
    int bits;
  };
  const Case cases[] = {
      {city(), "ae-sharpen-edges", 2, 8},         {city(), "ae-enlarge", 2, 8},
      {city(), "fx-rgb-edge", 2, 8},              {in.file("a_%03d.png"), "ae-sharpen-edges", 6, 8},
      {in.file("a_%03d.png"), "fx-yuv-edge", 6, 8},    {in.file("t_%03d.png"), "ae-sharpen-edges", 6, 8},
  };
  for (const Case& c : cases) {
    TempDir out;
    const ProgramResult r = runProgram({VP_VPHOST, "-start_number", c.input == city() ? "30" : "1", "-frames:v", "1",
                                        "-i", c.input, "-vf", c.vf, out.file("o_%03d.png")});
    ASSERT_EQ(r.exitCode, 0) << c.vf << ": " << r.err;
    const std::string bytes = vptest::readBytes(out.file("o_001.png"));
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(static_cast<int>(bytes[25]), c.colourType) << c.vf << " " << c.input;
    EXPECT_EQ(static_cast<int>(bytes[24]), c.bits) << c.vf;
  }
}

// The progress line shows frames done of the total, the rate and the time
// left; the last line the time and the rate.
TEST(VphostProgress, ShowsFramesRateAndTimeLeft) {
  TempDir out;
  const ProgramResult r = runProgram({VP_VPHOST, "-start_number", "30", "-frames:v", "3", "-i", city(), "-vf",
                                      "ae-sharpen-edges", out.file("o_%03d.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* part : {"frame=    0/3", "frame=    3/3", " fps=", " time=0:00:", " left="})
    EXPECT_NE(r.err.find(part), std::string::npos) << part << "\n" << r.err;
  const std::string last = lastLine(r.err);
  EXPECT_EQ(last.rfind("vphost: 3 frames in ", 0), 0u) << last;
  EXPECT_NE(last.find(" frames/s) written to " + out.file("o_%03d.png")), std::string::npos) << last;
  const ProgramResult quiet = runProgram({VP_VPHOST, "-nostats", "-y", "-start_number", "30", "-frames:v", "1", "-i",
                                          city(), "-vf", "ae-sharpen-edges", out.file("o_%03d.png")});
  ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.err.find("frame="), std::string::npos) << quiet.err;
}

// Under an address-space limit too small for a 4x enlargement of 1000x800
// frames, vphost says so in one line and exits 1 instead of aborting.
TEST(VphostMemory, TooLittleMemoryIsAnErrorNotACrash) {
#ifdef VP_ASAN
  GTEST_SKIP() << "the address sanitizer reserves its shadow memory beyond any such limit";
#endif
  TempDir in, out;
  for (int n = 1; n <= 3; ++n)
    vptest::writeBytes(in.file("b_00" + std::to_string(n) + ".png"), vptest::rgbPng(1000, 800, 1000, 800));
  const std::string command = "ulimit -v 60000 && exec " + std::string(VP_VPHOST) + " -nostats -i " +
                              in.file("b_%03d.png") + " -vf ae-enlarge=zoom_in=4 " + out.file("o_%03d.png");
  const ProgramResult r = runProgram({"/bin/sh", "-c", command});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(lastLine(r.err).rfind("vphost: ", 0), 0u) << r.err;
}

// The files in `dir`: each must be a whole PNG named as the outputs are
// (no partial file beside them).
int wholeFilesIn(const TempDir& dir) {
  int whole = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(name.size(), std::string("o_001.png").size()) << "stray file " << name;
    vphost::Frame f;
    std::string error;
    EXPECT_TRUE(vphost::readPng(e.path().string(), f, error)) << error;
    ++whole;
  }
  return whole;
}

// A signal ends the render as Ctrl-C does: exit 255, every file written is a
// whole PNG, and no partial file is left.
void expectCancelledBy(int sig) {
  TempDir in, out;
  constexpr int kFrames = 400;
  for (int i = 0; i < kFrames; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f_%03d.png", i);
    fs::create_symlink(vptest::dataPath("city_030.png"), in.file(name));
  }
  vptest::ChildProgram p({VP_VPHOST, "-i", in.file("f_%03d.png"), "-vf", "ae-sharpen-edges", out.file("o_%03d.png")});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!vptest::fileExists(out.file("o_002.png")) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  p.signal(sig);
  const ProgramResult r = p.wait();
  EXPECT_EQ(r.exitCode, 255) << r.err;
  EXPECT_NE(r.err.find("vphost: cancelled"), std::string::npos) << r.err;
  const int written = wholeFilesIn(out);
  EXPECT_GE(written, 2);
  EXPECT_LT(written, kFrames);
}

TEST(VphostCancel, InterruptWritesNoPartialFile) { expectCancelledBy(SIGINT); }

TEST(VphostCancel, TerminateWritesNoPartialFile) { expectCancelledBy(SIGTERM); }

// A cancel that comes after the last frame is rendered, while the files are
// still being written or the effect sets down, cancels all the same: exit 255
// and the cancel line, the frames written kept. The stand-in core library
// raises the signal when the effect unloads it at its global set-down, a
// point every run passes after its last frame and before vphost exits.
TEST(VphostCancel, ASignalAfterTheLastFrameStillCancels) {
  for (const int sig : {SIGINT, SIGTERM}) {
    TempDir plugins, out;
    e2e::stagePlugin(plugins, "ae-deblock", VP_STUB_UNLOAD_SIGNAL_CORE);
    const ProgramResult r = runProgram({VP_VPHOST, "-nostats", "-start_number", "30", "-frames:v", "3", "-i", city(),
                                        "-vf", "ae-deblock", out.file("o_%03d.png")},
                                       {"VPHOST_PLUGIN_PATH=" + plugins.path(),
                                        "VP_STUB_SIGNAL_AT_UNLOAD=" + std::to_string(sig)});
    EXPECT_EQ(r.exitCode, 255) << sig << ": " << r.err;
    EXPECT_EQ(lastLine(r.err), "vphost: cancelled; 3 of 3 frames written") << sig << ": " << r.err;
    EXPECT_EQ(wholeFilesIn(out), 3) << sig;
  }
}

// A reader of the progress lines that goes away mid-run (vphost ... 2>&1 |
// head) neither ends the run nor costs a frame: every file is written whole
// and no partial file is left.
TEST(VphostStreams, AClosedStderrPipeCostsNoFrame) {
  TempDir out;
  vptest::ChildProgram p({VP_VPHOST, "-start_number", "30", "-frames:v", "8", "-i", city(), "-vf", "fx-wavelet",
                          out.file("o_%03d.png")},
                         {}, true);
  // The first progress line comes before the first frame renders.
  ASSERT_NE(p.readErrUntil("frame=").find("frame="), std::string::npos);
  p.closeErr();
  const ProgramResult r = p.wait();
  EXPECT_EQ(p.terminatingSignal(), 0);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(wholeFilesIn(out), 8);
}

// A plug-in that works on 8-bit frames only, given a 16-bit clip, is named in
// one warning that says what to do: an effect that does not declare deep
// colour, rendered at 8 bits; a filter that gives deep frames back
// untouched. Those that work in 16 bits, and 8-bit runs, are not. (The
// artefact removers are left out: under the sanitizers, the leak check at
// vphost's exit cannot read the thread-local storage that libjpeg leaves on
// the core library's worker threads once the library is unloaded.)
TEST(VphostDepth, PlugInsThatWorkIn8BitsOnlyAreNamedForDeepClips) {
  struct Case {
    const char* vf;
    std::vector<std::string> depth;
    std::vector<std::string> says;  // parts of the warning; none: no warning
  };
  const Case cases[] = {
      {"ae-denoise-enhance",
       {"-pix_fmt", "rgba64"},
       {"rendered at 8 bits a sample", "-pix_fmt rgba writes 8-bit files"}},
      {"ae-denoise-enhance", {"-pix_fmt", "rgba"}, {}},
      {"ae-wavelet", {"-pix_fmt", "rgba64"}, {}},
      {"fx-tempfilt", {"-fx_depth", "16"}, {"gave every 16-bit frame back unchanged", "-fx_depth 8"}},
      {"fx-tempfilt", {"-fx_depth", "float"}, {"gave every float frame back unchanged", "-fx_depth 8"}},
      {"fx-tempfilt", {"-fx_depth", "8"}, {}},
      {"fx-wavelet", {"-fx_depth", "16"}, {}},
      {"fx-wavelet", {"-fx_depth", "float"}, {}},
  };
  for (const Case& c : cases) {
    TempDir out;
    std::vector<std::string> args{VP_VPHOST, "-nostats", "-start_number", "30", "-frames:v", "2", "-i", city()};
    args.insert(args.end(), c.depth.begin(), c.depth.end());
    args.insert(args.end(), {"-vf", c.vf, out.file("o_%03d.png")});
    const ProgramResult r = runProgram(args);
    const std::string what = std::string(c.vf) + " " + c.depth[1];
    ASSERT_EQ(r.exitCode, 0) << what << ": " << r.err;
    const size_t at = r.err.find("vphost: warning: ");
    if (c.says.empty()) {
      EXPECT_EQ(at, std::string::npos) << what << ": " << r.err;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << what << ": " << r.err;
    const std::string line = r.err.substr(at, r.err.find('\n', at) - at);
    EXPECT_NE(line.find(std::string(c.vf) + " "), std::string::npos) << line;
    for (const std::string& part : c.says) EXPECT_NE(line.find(part), std::string::npos) << part << "\n" << line;
    EXPECT_EQ(r.err.find("vphost: warning: ", at + 1), std::string::npos) << what << ": one warning\n" << r.err;
  }
}

}  // namespace
