/*
 * Turns vphost's argument list into a CliOptions and supplies the usage and help texts.
 * parseCommandLine walks the arguments once, left to right, and stores each option it knows.
 * Enumerated values are checked on the spot, integers and decimals go through strict whole-string
 * parsers, and rates go through toRate. The -vf value is split by parseFilter, which first refuses
 * ffmpeg-style comma chains. Only in render mode does parsing then require an input, a plug-in and
 * an output. checkPngNames is a separate check for the caller to run on the parsed names.
 */
#include "options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace vphost {
namespace {

// Accepts only when the whole string is consumed, strtod reported no range error and the result is
// finite, so "25fps", "inf" and "nan" all fail. errno is cleared first because strtod leaves it
// untouched on success.
bool toDouble(const std::string& s, double& v) {
  char* end = nullptr;
  errno = 0;
  v = std::strtod(s.c_str(), &end);
  return !s.empty() && errno == 0 && end == s.c_str() + s.size() && std::isfinite(v);
}

// Base 10 under the same whole-string rule: "12a" fails, and a value beyond long long sets ERANGE
// and fails.
bool toInteger(const std::string& s, long long& v) {
  char* end = nullptr;
  errno = 0;
  v = std::strtoll(s.c_str(), &end, 10);
  return !s.empty() && errno == 0 && end == s.c_str() + s.size();
}

// A frame rate as a decimal or a fraction ("30000/1001").
bool toRate(const std::string& s, double& v) {
  const size_t slash = s.find('/');
  if (slash == std::string::npos) return toDouble(s, v) && v > 0;
  double n = 0, d = 0;
  // Both sides must be plain decimals and the denominator must be positive. "30000/1001" gives
  // about 29.97, while "25/0", "/25" and "1/2/3" fail.
  if (!toDouble(s.substr(0, slash), n) || !toDouble(s.substr(slash + 1), d) || d <= 0) return false;
  v = n / d;
  // A negative numerator still fails here, because the rate must be positive.
  return v > 0;
}

}  // namespace

// helpText embeds this text, so both show the same usage lines.
std::string usageText() {
  return "usage: vphost [-host ae|ae-other|fcp|motion] [-framerate R] [-start_number N]\n"
         "              [-field_order progressive|tt|bb] -i in_%03d.png -vf PLUGIN[=key=value:...]\n"
         "              [-r R] [-frames:v N] [-pix_fmt rgba|rgba64] [-fx_format argb|rgba] [-fx_depth 8|16|float]\n"
         "              [-nostats] [-y|-n] out_%03d.png\n"
         "       vphost -plugins\n"
         "       vphost -h [plugin=NAME]\n";
}

std::string helpText() {
  return "vphost renders a PNG image sequence through one effect plug-in into another PNG sequence.\n"
         "\n" +
         usageText() +
         "\n"
         "Input:\n"
         "  -i in_%03d.png          the input frames; %d or %0Nd stands for the frame number, %% for a percent sign\n"
         "  -start_number N         the number of the first input frame (default: the first of 0..4 that exists)\n"
         "  -framerate R            the input's frame rate, as 25 or 30000/1001 (default 25)\n"
         "  -field_order F          how the input is interlaced: progressive (default), tt (top field first) or bb\n"
         "Plug-in:\n"
         "  -vf PLUGIN[=k=v:...]    the plug-in and its settings (vphost -h plugin=NAME lists them); one a pass\n"
         "  -host H                 the host the plug-in sees: ae or ae-other for effects, fcp or motion for FxPlug\n"
         "  -fx_format F            the channel order of an FxPlug filter's bitmaps: argb (default) or rgba\n"
         "  -fx_depth D             the depth of an FxPlug filter's bitmaps: 8, 16 or float (default: as the output)\n"
         "Output:\n"
         "  -r R                    the output frame rate of an effect (-r 50 on a 25 fps clip renders each field)\n"
         "  -frames:v N             write N output frames at most\n"
         "  -pix_fmt P              the output's samples: rgba (8 bits) or rgba64 (16 bits) (default: as the input)\n"
         "  -y                      overwrite output files without asking\n"
         "  -n                      never overwrite an output file (the default)\n"
         "  -nostats                print no progress line\n"
         "Other:\n"
         "  -plugins                list the plug-ins found (in $VPHOST_PLUGIN_PATH, else beside vphost)\n"
         "  -h, -help               this help; -h plugin=NAME (or filter=NAME) a plug-in's description and keys\n"
         "\n"
         "Only PNG sequences are read and written (8 or 16 bits a sample). A video becomes frames and back with\n"
         "  ffmpeg -i in.mp4 in_%05d.png\n"
         "  ffmpeg -framerate 25 -i out_%05d.png -c:v libx264 -pix_fmt yuv420p out.mp4\n";
}

namespace {

// A case-insensitive ".png" suffix test that lowers only ASCII A to Z; a name shorter than four
// characters fails.
bool pngName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == ".png";
}

}  // namespace

bool checkPngNames(const CliOptions& o, std::string& error) {
  // The input is checked before the output, so only the first bad name is reported. The example in
  // the message says "in" or "out" by comparing the pointer with the input member's address.
  for (const std::string* name : {&o.input, &o.output}) {
    if (pngName(*name)) continue;
    error = "'" + *name + "' is no PNG sequence: vphost reads and writes PNG sequences only (e.g. " +
            (name == &o.input ? "in" : "out") +
            "_%05d.png); make frames of a video with 'ffmpeg -i in.mp4 in_%05d.png' and a video of frames with "
            "'ffmpeg -framerate 25 -i out_%05d.png -c:v libx264 -pix_fmt yuv420p out.mp4'";
    return false;
  }
  return true;
}

namespace {

// The start of another filter after a comma, as in ffmpeg's "a,b" chains:
// a name (a letter first) up to '=' or the end. "1,5" is a value instead.
bool chainsFilters(const std::string& spec) {
  // Every comma is examined. A chain is assumed when the text after it starts with a letter and
  // runs to the end, to '=' or to another comma. "blur,glow" and "blur=a=1,b=2" count as chains;
  // "blur=r=1,5" (a digit) and "blur=m=a,b:c=1" (the word ends at ':') do not.
  for (size_t comma = spec.find(','); comma != std::string::npos; comma = spec.find(',', comma + 1)) {
    const size_t start = comma + 1;
    if (start >= spec.size() || !std::isalpha(static_cast<unsigned char>(spec[start]))) continue;
    const size_t end = std::min(spec.find_first_of("=:,", start), spec.size());
    if (end == spec.size() || spec[end] == '=' || spec[end] == ',') return true;
  }
  return false;
}

constexpr const char* kOnePerPass =
    "one plug-in runs per pass: give -vf once, and run vphost again on its output for the next plug-in";

}  // namespace

bool parseFilter(const std::string& spec, CliOptions& options, std::string& error) {
  if (chainsFilters(spec)) {
    error = "-vf '" + spec + "' chains plug-ins: " + kOnePerPass;
    return false;
  }
  const size_t eq = spec.find('=');
  // The plug-in name is everything before the first '='. Settings are cleared before the name is
  // checked, so a failed call leaves no earlier settings behind.
  options.plugin = spec.substr(0, eq);
  options.settings.clear();
  if (options.plugin.empty()) {
    error = "no plug-in named in -vf '" + spec + "'";
    return false;
  }
  // A bare name such as "blur" carries no settings.
  if (eq == std::string::npos) return true;
  const std::string rest = spec.substr(eq + 1);
  size_t start = 0;
  // Testing with <= lets an empty final item through to the check below, so "blur=" and a trailing
  // ':' are reported as malformed.
  while (start <= rest.size()) {
    const size_t end = std::min(rest.find(':', start), rest.size());
    const std::string item = rest.substr(start, end - start);
    const size_t e = item.find('=');
    if (e == std::string::npos || e == 0) {
      error = "malformed setting '" + item + "' in -vf (key=value expected)";
      return false;
    }
    // Only the first '=' splits, so "k=a=b" gives key k and value "a=b". An empty value ("k=") is
    // kept, and repeated keys are all kept in order.
    options.settings.emplace_back(item.substr(0, e), item.substr(e + 1));
    start = end + 1;
  }
  return true;
}

// Later options override earlier ones: "-y -n" leaves overwrite off, and the last mode option
// decides the mode.
bool parseCommandLine(const std::vector<std::string>& args, CliOptions& o, std::string& error) {
  // No arguments at all selects the short usage rather than failing for lack of an input.
  if (args.empty()) {
    o.mode = CliOptions::Mode::kUsage;
    return true;
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument by advancing the loop index, so an option's value is never parsed as
    // an option itself. At the end of the list it fails and names the option.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = "option " + a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "-y") {
      o.overwrite = true;
    } else if (a == "-n") {
      o.overwrite = false;
    } else if (a == "-plugins") {
      o.mode = CliOptions::Mode::kListPlugins;
    } else if (a == "-h" || a == "-help" || a == "--help" || a == "-?") {
      // ffmpeg's "-h filter=NAME" is taken as "-h plugin=NAME".
      const std::string next = i + 1 < args.size() ? args[i + 1] : "";
      // Both prefixes are seven characters long, so substr(7) yields NAME for either one.
      if (next.rfind("plugin=", 0) == 0 || next.rfind("filter=", 0) == 0) {
        o.mode = CliOptions::Mode::kPluginHelp;
        o.plugin = args[++i].substr(7);
      } else {
        o.mode = CliOptions::Mode::kUsage;
        // A following word with no leading dash and no '=' is consumed as an ffmpeg help topic and
        // otherwise ignored.
        if (!next.empty() && next[0] != '-' && next.find('=') == std::string::npos) ++i;  // "-h long", "-h full"
      }
    } else if (a == "-nostats") {
      o.stats = false;
    } else if (a == "-stats") {
      o.stats = true;
    } else if (a == "-hide_banner") {
      // vphost prints no banner.
    } else if (a == "-host") {
      if (!value(o.host)) return false;
      if (o.host != "ae" && o.host != "ae-other" && o.host != "fcp" && o.host != "motion") {
        error = "unknown host '" + o.host + "' (ae, ae-other, fcp or motion)";
        return false;
      }
    } else if (a == "-framerate") {
      if (!value(v)) return false;
      if (!toRate(v, o.frameRate)) {
        error = "bad frame rate '" + v + "'";
        return false;
      }
    } else if (a == "-r") {
      if (!value(v)) return false;
      if (!toRate(v, o.outputRate)) {
        error = "bad output frame rate '" + v + "'";
        return false;
      }
    } else if (a == "-start_number") {
      if (!value(v)) return false;
      // Only non-negative numbers are accepted, so the -1 default remains distinguishable from any
      // number the user gives.
      if (!toInteger(v, o.startNumber) || o.startNumber < 0) {
        error = "bad start number '" + v + "'";
        return false;
      }
    } else if (a == "-field_order") {
      if (!value(o.fieldOrder)) return false;
      if (o.fieldOrder != "progressive" && o.fieldOrder != "tt" && o.fieldOrder != "bb") {
        error = "unknown field order '" + o.fieldOrder + "' (progressive, tt or bb)";
        return false;
      }
    } else if (a == "-i") {
      if (!value(o.input)) return false;
    } else if (a == "-vf" || a == "-filter:v") {
      if (!value(v)) return false;
      // A second -vf is refused. The check relies on plugin still being empty when -vf is seen.
      if (!o.plugin.empty()) {
        error = "-vf given twice ('" + o.plugin + "', then '" + v + "'): " + kOnePerPass;
        return false;
      }
      if (!parseFilter(v, o, error)) return false;
    } else if (a == "-frames:v" || a == "-frames") {
      if (!value(v)) return false;
      // An explicit count must be at least 1, so it can never be zero or negative.
      if (!toInteger(v, o.maxFrames) || o.maxFrames < 1) {
        error = "bad frame count '" + v + "'";
        return false;
      }
    } else if (a == "-pix_fmt") {
      if (!value(o.pixFmt)) return false;
      if (o.pixFmt != "rgba" && o.pixFmt != "rgba64") {
        error = "unknown pixel format '" + o.pixFmt + "' (rgba or rgba64)";
        return false;
      }
    } else if (a == "-fx_format") {
      if (!value(o.fxFormat)) return false;
      if (o.fxFormat != "argb" && o.fxFormat != "rgba") {
        error = "unknown bitmap format '" + o.fxFormat + "' (argb or rgba)";
        return false;
      }
    } else if (a == "-fx_depth") {
      if (!value(o.fxDepth)) return false;
      if (o.fxDepth != "8" && o.fxDepth != "16" && o.fxDepth != "float") {
        error = "unknown bitmap depth '" + o.fxDepth + "' (8, 16 or float)";
        return false;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      error = "unknown option '" + a + "'";
      return false;
    } else if (o.output.empty()) {
      // The first bare word becomes the output; a second bare word is an error.
      o.output = a;
    } else {
      error = "more than one output ('" + o.output + "', '" + a + "')";
      return false;
    }
  }
  // Plug-in listing and help need no input, plug-in or output. For example, "-plugins -h" ends in
  // usage mode and skips these checks.
  if (o.mode != CliOptions::Mode::kRender) return true;
  if (o.input.empty()) {
    error = "no input (-i in_%03d.png)";
    return false;
  }
  if (o.plugin.empty()) {
    error = "no plug-in (-vf NAME)";
    return false;
  }
  if (o.output.empty()) {
    error = "no output file";
    return false;
  }
  return true;
}

}  // namespace vphost
