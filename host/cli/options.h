// The command line of vphost, in ffmpeg's habits:
//   vphost [-host ae|ae-other|fcp|motion] [-framerate R] [-start_number N]
//          [-field_order progressive|tt|bb] -i in_%03d.png
//          -vf PLUGIN[=key=value:key=value] [-r R] [-frames:v N]
//          [-pix_fmt rgba|rgba64] [-fx_format argb|rgba] [-fx_depth 8|16|float]
//          [-y|-n] out_%03d.png
//   vphost -plugins
//   vphost -h [plugin=NAME | filter=NAME]
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vphost {

struct CliOptions {
  enum class Mode { kRender, kListPlugins, kPluginHelp, kUsage };
  Mode mode = Mode::kRender;
  std::string host;  // empty: ae for an effect, fcp for an FxPlug filter
  double frameRate = 25.0;
  double outputRate = 0.0;  // -r: the rate frames are rendered at; 0: the input's
  long long startNumber = -1;  // -1: the first of 0..4 that exists
  std::string fieldOrder = "progressive";
  std::string input;
  std::string plugin;
  std::vector<std::pair<std::string, std::string>> settings;  // key, value as given
  long long maxFrames = -1;
  std::string pixFmt;  // empty: as the input
  std::string fxFormat = "argb";  // the FxPlug bitmaps' channel order
  std::string fxDepth;            // 8, 16 or float; empty: as the output files
  bool overwrite = false;
  bool stats = true;  // the progress line (-nostats: none)
  std::string output;
};

// False with a one-line reason for anything it cannot take.
[[nodiscard]] bool parseCommandLine(const std::vector<std::string>& args, CliOptions& options, std::string& error);

// "NAME=key=value:key=value" into its parts.
[[nodiscard]] bool parseFilter(const std::string& spec, CliOptions& options, std::string& error);

// The short usage (no arguments) and the full help (-h): one line an option.
std::string usageText();
std::string helpText();

// The input and output name PNG sequences; false with the ffmpeg commands
// that turn a video into frames and back.
[[nodiscard]] bool checkPngNames(const CliOptions& options, std::string& error);

}  // namespace vphost
