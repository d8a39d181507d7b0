// vphost: renders an image sequence through an effect plug-in.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ae_session.h"
#include "fx_session.h"
#include "image_sequence.h"
#include "options.h"
#include "plugin_catalog.h"
#include "png_io.h"
#include "progress_bar.h"
#include "slug.h"
#include "vidproc.h"

namespace {

using namespace vphost;

constexpr int kExitError = 1;
constexpr int kExitCancelled = 255;

std::atomic<bool> g_cancel{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void onInterrupt(int) { g_cancel.store(true, std::memory_order_relaxed); }

// Messages of effects may span lines; an error stays on one.
std::string oneLine(std::string s) {
  std::string out;
  bool gap = false;
  for (const char c : s) {
    if (c == '\n' || c == '\r') {
      gap = !out.empty();
      continue;
    }
    if (gap) out += " / ";
    gap = false;
    out.push_back(c);
  }
  return out;
}

int fail(const std::string& what) {
  std::fprintf(stderr, "vphost: %s\n", oneLine(what).c_str());
  return kExitError;
}

std::string statusText(const std::string& plugin, const char* step, PF_Err err, const std::string& msg) {
  std::string s = plugin + ": " + step + " failed with status " + std::to_string(err);
  if (!msg.empty()) s += ": " + msg;
  return s;
}

// The input files, read when the effect needs them.
class PngSource : public FrameSource {
 public:
  PngSource(std::vector<std::string> files, int width, int height)
      : files_(std::move(files)), width_(width), height_(height) {}
  int count() const override { return static_cast<int>(files_.size()); }
  int width() const override { return width_; }
  int height() const override { return height_; }
  bool load(int index, Frame& frame, std::string& error) override {
    if (index != cached_) {
      if (!readPng(files_.at(static_cast<size_t>(index)), cache_, error)) return false;
      cached_ = index;
    }
    frame = cache_;
    return true;
  }

 private:
  std::vector<std::string> files_;
  int width_, height_;
  int cached_ = -1;
  Frame cache_;
};

AeOptions sessionOptions(const CliOptions& o, bool deep) {
  AeOptions a;
  a.host = o.host == "ae" || o.host.empty() ? AeHostKind::kAfterEffects : AeHostKind::kOther;
  a.frameRate = o.frameRate;
  a.outputRate = o.outputRate;
  a.fieldOrder = o.fieldOrder == "tt"   ? FieldOrder::kUpperFirst
                 : o.fieldOrder == "bb" ? FieldOrder::kLowerFirst
                                        : FieldOrder::kProgressive;
  a.deep = deep;
  return a;
}

bool loadEffect(const std::string& name, AeEffect& effect, std::string& error) {
  const std::string path = findPlugin(name);
  if (path.empty()) {
    error = "unknown plug-in '" + name + "' (vphost -plugins lists them)";
    return false;
  }
  return effect.load(path, error);
}

std::string rangeText(const PF_FixedSliderDef& s) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "default %g  range %g .. %g", s.dephault / 65536.0, s.valid_min / 65536.0,
                s.valid_max / 65536.0);
  return buf;
}

// A popup's choices as their keys, numbered from 1 as they may be given.
std::string choiceKeys(const PF_PopupDef& p) {
  std::string out;
  int n = 1;
  for (const std::string& c : popupChoices(p)) out += (out.empty() ? "" : ", ") + std::to_string(n++) + "=" + slug(c);
  return out;
}

bool fxHost(const std::string& host) { return host == "fcp" || host == "motion"; }

FxOptions fxOptions(const CliOptions& o, int bits) {
  FxOptions f;
  f.host = o.host == "motion" ? FxHostKind::kMotion : FxHostKind::kFinalCutPro;
  f.frameRate = o.frameRate;
  f.fieldOrder = o.fieldOrder == "tt"   ? FieldOrder::kUpperFirst
                 : o.fieldOrder == "bb" ? FieldOrder::kLowerFirst
                                        : FieldOrder::kProgressive;
  f.format.pixelFormat = o.fxFormat == "rgba" ? kFxPixelFormatRGBA : kFxPixelFormatARGB;
  f.format.depth = o.fxDepth == "float" ? 32u : o.fxDepth == "16" ? 16u : o.fxDepth == "8" ? 8u : bits == 16 ? 16u : 8u;
  return f;
}

// The filter made through the module's factory, its parameters declared;
// false with the reason in `error`.
bool startFilter(const std::string& name, const std::string& path, FxSession& session, std::string& error) {
  if (session.createFilter()) {
    if (session.addParameters()) return true;
    error = name + ": the filter declared no parameters (the host's parameter interface was refused)";
    return false;
  }
  // The filters refuse to start without the core library beside them.
  const std::string dir = path.substr(0, path.rfind('/') + 1);
  SharedModule core;
  std::string why;
  if (!core.open(dir + VP_LIBRARY_FILE, why)) {
    error = name + ": the filter could not be created: the core library cannot be opened: " + why;
    return false;
  }
  error = name + ": the filter could not be created";
  return false;
}

const char* fxKind(FxParam::Kind k) {
  switch (k) {
    case FxParam::Kind::kFloatSlider: return "slider";
    case FxParam::Kind::kPopup: return "popup";
    case FxParam::Kind::kToggle: return "toggle";
    default: return "";
  }
}

int fxPluginHelp(const CliOptions& o, const std::string& path) {
  FxModule module;
  std::string error;
  if (!module.load(path, error)) return fail(error);
  MemorySource none({});
  FxSession session(module, none, fxOptions(o, 8));
  if (!startFilter(o.plugin, path, session, error)) return fail(error);
  std::printf("%s (%s, FxPlug filter %s)\n\nparameters (key  id  default  range):\n", o.plugin.c_str(),
              module.info().displayName, module.info().className);
  for (const FxParam& p : session.params()) {
    if (p.kind == FxParam::Kind::kGroupStart) {
      std::printf("  [%s] id %u\n", p.name.c_str(), p.id);
    } else if (p.kind == FxParam::Kind::kPopup) {
      std::string choices;
      for (size_t i = 0; i < p.entries.size(); ++i)
        choices += (i ? ", " : "") + std::to_string(i + 1) + "=" + slug(p.entries[i]);
      std::printf("  %-26s id %-3u default %g  choices %s   \"%s\"\n", p.key.c_str(), p.id, p.dephault + 1,
                  choices.c_str(), p.name.c_str());
    } else if (p.kind != FxParam::Kind::kGroupEnd) {
      std::printf("  %-26s id %-3u default %g  range %g .. %g  (%s)   \"%s\"\n", p.key.c_str(), p.id, p.dephault,
                  p.min, p.max, fxKind(p.kind), p.name.c_str());
    }
  }
  return 0;
}

int pluginHelp(const CliOptions& o) {
  if (const std::string path = findPlugin(o.plugin); !path.empty() && isFxModule(path)) return fxPluginHelp(o, path);
  AeEffect effect;
  std::string error;
  if (!loadEffect(o.plugin, effect, error)) return fail(error);
  MemorySource none({});
  AeSession session(effect, none, sessionOptions(o, false));
  if (const PF_Err err = session.globalSetup(); err != PF_Err_NONE)
    return fail(statusText(o.plugin, "global set-up", err, session.message()));
  std::string about;
  static_cast<void>(session.about(about));
  if (const PF_Err err = session.paramsSetup(); err != PF_Err_NONE)
    return fail(statusText(o.plugin, "parameter set-up", err, session.message()));
  std::printf("%s (%s)\n\n", o.plugin.c_str(), effect.registration().name);
  for (const char c : about) std::fputc(c == '\r' ? '\n' : c, stdout);
  std::printf("\n\nparameters (key  id  default  range):\n");
  for (const AeParam& p : session.params()) {
    const PF_ParamDef& d = p.def;
    if (d.param_type == PF_Param_FIX_SLIDER) {
      std::printf("  %-26s id %-3d %s   \"%s\"\n", p.key.c_str(), d.uu.id, rangeText(d.u.fs_d).c_str(), d.name);
    } else if (d.param_type == PF_Param_POPUP) {
      std::printf("  %-26s id %-3d default %d  choices %s   \"%s\"\n", p.key.c_str(), d.uu.id, d.u.pd.dephault,
                  choiceKeys(d.u.pd).c_str(), d.name);
    } else if (d.param_type == PF_Param_CHECKBOX) {
      std::printf("  %-26s id %-3d default %d  (1 or 0)   \"%s\"\n", p.key.c_str(), d.uu.id, d.u.bd.dephault, d.name);
    } else if (d.param_type == PF_Param_GROUP_START) {
      std::printf("  [%s] id %d\n", d.name, d.uu.id);
    }
  }
  return 0;
}

int listAll() {
  for (const std::string& name : listPlugins()) {
    AeEffect effect;
    FxModule module;
    std::string error;
    const std::string path = findPlugin(name);
    if (isFxModule(path)) {
      if (module.load(path, error)) std::printf("%-22s %s (FxPlug)\n", name.c_str(), module.info().displayName);
    } else if (effect.load(path, error)) {
      std::printf("%-22s %s\n", name.c_str(), effect.registration().name);
    }
  }
  return 0;
}

int fxRender(const CliOptions& o, const std::string& path, const std::vector<std::string>& inputs,
             const std::vector<std::string>& outputs, const PngInfo& first, int bits) {
  FxModule module;
  std::string error;
  if (!module.load(path, error)) return fail(error);
  PngSource source(inputs, first.width, first.height);
  FxSession session(module, source, fxOptions(o, bits));
  session.setCancel(&g_cancel);
  if (!startFilter(o.plugin, path, session, error)) return fail(error);
  for (const auto& [key, value] : o.settings)
    if (!session.setParam(key, value, error)) return fail(o.plugin + ": " + error);

  const int frames = static_cast<int>(inputs.size());
  ProgressBar bar(stderr, frames);
  int current = 0;
  session.setProgress([&](double f) { bar.update(current, std::lround(std::clamp(f, 0.0, 1.0) * 1000), 1000); });
  for (current = 0; current < frames; ++current) {
    bar.update(current, 0, 1);
    Frame result;
    const FxRenderResult r = session.render(current, result, bits);
    if (r == FxRenderResult::kCancelled || g_cancel.load()) {
      bar.finish();
      std::fprintf(stderr, "vphost: cancelled; %d of %d frames written\n", current, frames);
      return kExitCancelled;
    }
    if (r != FxRenderResult::kDone) {
      bar.finish();
      const std::string& at = inputs[static_cast<size_t>(current)];
      if (r == FxRenderResult::kHostError) return fail(o.plugin + ": render of " + at + ": " + session.hostError());
      // The framework logs every message it records; the last says why.
      std::string why;
      for (const std::string& line : session.log())
        if (line.rfind("Error message - ", 0) == 0) why = ": " + line.substr(16);
      return fail(o.plugin + ": render of " + at + " refused by the filter" + why);
    }
    if (!writePng(outputs[static_cast<size_t>(current)], result, error)) {
      bar.finish();
      return fail(error);
    }
    bar.update(current, 1, 1);
  }
  bar.finish();
  std::fprintf(stderr, "vphost: %d frame%s written to %s\n", frames, frames == 1 ? "" : "s", o.output.c_str());
  return 0;
}

int render(const CliOptions& o) {
  FilePattern in, out;
  std::string error;
  if (!in.parse(o.input, error) || !out.parse(o.output, error)) return fail(error);
  std::vector<std::string> inputs = listSequence(in, o.startNumber);
  if (inputs.empty()) return fail("no input: no file matches '" + o.input + "'");
  if (o.maxFrames > 0 && static_cast<long long>(inputs.size()) > o.maxFrames)
    inputs.resize(static_cast<size_t>(o.maxFrames));

  PngInfo first;
  for (const std::string& f : inputs) {
    PngInfo info;
    if (!readPngInfo(f, info, error)) return fail(error);
    if (&f == &inputs.front()) first = info;
    if (info.width != first.width || info.height != first.height)
      return fail("mixed sizes: " + f + " is " + std::to_string(info.width) + "x" + std::to_string(info.height) +
                  ", " + inputs.front() + " is " + std::to_string(first.width) + "x" + std::to_string(first.height));
  }
  std::vector<std::string> outputs;
  // Names of `count` output frames, none of which may exist without -y.
  auto nameOutputs = [&](size_t count) {
    for (size_t i = 0; i < count; ++i) {
      outputs.push_back(out.name(static_cast<long long>(i) + 1));
      if (!o.overwrite && ::access(outputs.back().c_str(), F_OK) == 0) {
        error = "output file '" + outputs.back() + "' exists (-y overwrites)";
        return false;
      }
      if (!out.numbered() && count > 1) {
        error = "the output pattern has no number field for " + std::to_string(count) + " frames";
        return false;
      }
    }
    return true;
  };
  const int bits = o.pixFmt == "rgba64" ? 16 : o.pixFmt == "rgba" ? 8 : first.bits;

  const std::string path = findPlugin(o.plugin);
  const bool fx = !path.empty() && isFxModule(path);
  if (fx && !o.host.empty() && !fxHost(o.host))
    return fail(o.plugin + " is an FxPlug filter: its hosts are fcp and motion, not " + o.host);
  if (!fx && fxHost(o.host)) return fail(o.plugin + " is no FxPlug filter: -host " + o.host + " cannot run it");
  if (fx && o.outputRate > 0) return fail(o.plugin + ": -r is for After Effects effects");
  if (fx) return nameOutputs(inputs.size()) ? fxRender(o, path, inputs, outputs, first, bits) : fail(error);

  AeEffect effect;
  if (!loadEffect(o.plugin, effect, error)) return fail(error);
  PngSource source(inputs, first.width, first.height);
  AeSession session(effect, source, sessionOptions(o, bits == 16));
  session.setCancel(&g_cancel);
  if (!nameOutputs(static_cast<size_t>(session.outputCount()))) return fail(error);

  if (const PF_Err err = session.globalSetup(); err != PF_Err_NONE)
    return fail(statusText(o.plugin, "global set-up", err, session.message()));
  if (const PF_Err err = session.paramsSetup(); err != PF_Err_NONE)
    return fail(statusText(o.plugin, "parameter set-up", err, session.message()));
  for (const auto& [key, value] : o.settings)
    if (!session.setParam(key, value, error)) return fail(o.plugin + ": " + error);
  if (const PF_Err err = session.sequenceSetup(); err != PF_Err_NONE)
    return fail(statusText(o.plugin, "sequence set-up", err, session.message()));
  // What the effect tells the user at set-up (a hint, a changed
  // interpretation) is shown as a host shows it.
  if (const std::string note = session.message(); !note.empty())
    std::fprintf(stderr, "vphost: %s: %s\n", o.plugin.c_str(), oneLine(note).c_str());
  if ((session.outFlags() & PF_OutFlag_SEND_UPDATE_PARAMS_UI) != 0)
    if (const PF_Err err = session.updateParamsUI(); err != PF_Err_NONE)
      return fail(statusText(o.plugin, "parameter update", err, session.message()));

  const int frames = static_cast<int>(outputs.size());
  ProgressBar bar(stderr, frames);
  int current = 0;
  session.setProgress([&](A_long count, A_long total) { bar.update(current, count, total); });
  for (current = 0; current < frames; ++current) {
    bar.update(current, 0, 1);
    Frame result;
    const PF_Err err = session.render(current, result, bits);
    if (err == PF_Interrupt_CANCEL || g_cancel.load()) {
      bar.finish();
      std::fprintf(stderr, "vphost: cancelled; %d of %d frames written\n", current, frames);
      return kExitCancelled;
    }
    if (err != PF_Err_NONE) {
      bar.finish();
      const std::string why = session.hostError().empty() ? session.message() : session.hostError();
      return fail(statusText(o.plugin, ("render of " + outputs[static_cast<size_t>(current)]).c_str(), err, why));
    }
    if (!writePng(outputs[static_cast<size_t>(current)], result, error)) {
      bar.finish();
      return fail(error);
    }
    bar.update(current, 1, 1);
  }
  bar.finish();
  if (const PF_Err err = session.sequenceSetdown(); err != PF_Err_NONE)
    return fail(statusText(o.plugin, "sequence set-down", err, session.message()));
  if (const PF_Err err = session.globalSetdown(); err != PF_Err_NONE)
    return fail(statusText(o.plugin, "global set-down", err, session.message()));
  std::fprintf(stderr, "vphost: %d frame%s written to %s\n", frames, frames == 1 ? "" : "s", o.output.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  struct sigaction sa {};
  sa.sa_handler = onInterrupt;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);

  CliOptions options;
  std::string error;
  if (!parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::fprintf(stderr, "vphost: %s\n", error.c_str());
    return kExitError;
  }
  switch (options.mode) {
    case CliOptions::Mode::kUsage:
      std::fputs(usageText().c_str(), stdout);
      return argc > 1 ? 0 : kExitError;
    case CliOptions::Mode::kListPlugins:
      return listAll();
    case CliOptions::Mode::kPluginHelp:
      return pluginHelp(options);
    case CliOptions::Mode::kRender:
      break;
  }
  return render(options);
}
