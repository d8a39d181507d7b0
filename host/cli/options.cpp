#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace vphost {
namespace {

bool toDouble(const std::string& s, double& v) {
  char* end = nullptr;
  errno = 0;
  v = std::strtod(s.c_str(), &end);
  return !s.empty() && errno == 0 && end == s.c_str() + s.size() && std::isfinite(v);
}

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
  if (!toDouble(s.substr(0, slash), n) || !toDouble(s.substr(slash + 1), d) || d <= 0) return false;
  v = n / d;
  return v > 0;
}

}  // namespace

std::string usageText() {
  return "usage: vphost [-host ae|ae-other|fcp|motion] [-framerate R] [-start_number N]\n"
         "              [-field_order progressive|tt|bb] -i in_%03d.png -vf PLUGIN[=key=value:...]\n"
         "              [-r R] [-frames:v N] [-pix_fmt rgba|rgba64] [-fx_format argb|rgba] [-fx_depth 8|16|float]\n"
         "              [-y|-n] out_%03d.png\n"
         "       vphost -plugins\n"
         "       vphost -h plugin=NAME\n";
}

bool parseFilter(const std::string& spec, CliOptions& options, std::string& error) {
  const size_t eq = spec.find('=');
  options.plugin = spec.substr(0, eq);
  options.settings.clear();
  if (options.plugin.empty()) {
    error = "no plug-in named in -vf '" + spec + "'";
    return false;
  }
  if (eq == std::string::npos) return true;
  const std::string rest = spec.substr(eq + 1);
  size_t start = 0;
  while (start <= rest.size()) {
    const size_t end = std::min(rest.find(':', start), rest.size());
    const std::string item = rest.substr(start, end - start);
    const size_t e = item.find('=');
    if (e == std::string::npos || e == 0) {
      error = "malformed setting '" + item + "' in -vf (key=value expected)";
      return false;
    }
    options.settings.emplace_back(item.substr(0, e), item.substr(e + 1));
    start = end + 1;
  }
  return true;
}

bool parseCommandLine(const std::vector<std::string>& args, CliOptions& o, std::string& error) {
  if (args.empty()) {
    o.mode = CliOptions::Mode::kUsage;
    return true;
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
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
    } else if (a == "-h" || a == "-help" || a == "--help") {
      if (i + 1 < args.size() && args[i + 1].rfind("plugin=", 0) == 0) {
        o.mode = CliOptions::Mode::kPluginHelp;
        o.plugin = args[++i].substr(7);
      } else {
        o.mode = CliOptions::Mode::kUsage;
      }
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
    } else if (a == "-vf") {
      if (!value(v) || !parseFilter(v, o, error)) return false;
    } else if (a == "-frames:v" || a == "-frames") {
      if (!value(v)) return false;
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
      o.output = a;
    } else {
      error = "more than one output ('" + o.output + "', '" + a + "')";
      return false;
    }
  }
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
