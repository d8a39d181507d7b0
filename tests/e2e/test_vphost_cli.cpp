// vphost's command line: what it refuses (one line on stderr, exit 1), the
// plug-in help, missing or partial core libraries, and Ctrl-C.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "png_io.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace {

namespace fs = std::filesystem;
using vptest::ProgramResult;
using vptest::runProgram;
using vptest::TempDir;

std::string city() { return vptest::dataPath("city_%03d.png"); }

// A directory holding a plug-in and, unless `core` is empty, a core library
// under the name the plug-ins open.
void pluginDir(const TempDir& dir, const std::string& plugin, const std::string& core) {
  fs::copy_file(std::string(VP_PLUGIN_DIR) + "/" + plugin + ".so", dir.file(plugin + ".so"));
  if (!core.empty()) fs::copy_file(core, dir.file("libvidproc.so.2.3"));
}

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

  std::vector<std::string> args{VP_VPHOST};
  for (std::string a : c.args) {
    if (const size_t at = a.find('@'); at != std::string::npos) a.replace(at, 1, dir.path());
    args.push_back(a);
  }
  std::vector<std::string> env;
  TempDir plugins;
  if (c.plugin != nullptr) {
    pluginDir(plugins, c.plugin, std::string(c.core) == "stub" ? VP_STUB_CORE : "");
    env.push_back("VPHOST_PLUGIN_PATH=" + plugins.path());
  }
  const ProgramResult r = runProgram(args, env);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  std::string says = c.says;
  if (const size_t at = says.find('@'); at != std::string::npos) says.replace(at, 1, dir.path());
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
       {helpLine("field_order", 1, "default 1  (1 or 0)"), helpLine("motion_candidates", 4, "default 3  range 1 .. 4"),
        "Deinterlace video and optionally double frame rate"}},
      {"ae-other", "ae-deinterlace",
       {helpLine("footage_frame_rate", 1, "default 29.97  range 8 .. 120"), helpLine("field_order", 2, "default 1"),
        helpLine("spatial_temporal_balance", 6, "default 0.649994  range 0 .. 1")}},  // 0xA666,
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

// Ctrl-C ends the render: exit 255, and every file written is a whole PNG.
TEST(VphostCancel, InterruptWritesNoPartialFile) {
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
  p.signal(SIGINT);
  const ProgramResult r = p.wait();
  EXPECT_EQ(r.exitCode, 255) << r.err;
  EXPECT_NE(r.err.find("vphost: cancelled"), std::string::npos) << r.err;
  int written = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(out.path())) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(name.size(), std::string("o_001.png").size()) << "stray file " << name;
    vphost::Frame f;
    std::string error;
    EXPECT_TRUE(vphost::readPng(e.path().string(), f, error)) << error;
    ++written;
  }
  EXPECT_GE(written, 2);
  EXPECT_LT(written, kFrames);
}

}  // namespace
