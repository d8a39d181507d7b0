// vphost: renders an image sequence through an effect plug-in.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "ae_session.h"
#include "filter_descriptions.h"
#include "frame_limits.h"
#include "fx_session.h"
#include "image_sequence.h"
#include "options.h"
#include "plugin_catalog.h"
#include "png_io.h"
#include "png_source.h"
#include "png_writer.h"
#include "progress_bar.h"
#include "recycler.h"
#include "slug.h"
#include "vidproc.h"

namespace {

using namespace vphost;

constexpr int kExitError = 1;
constexpr int kExitCancelled = 255;
// Input frames read ahead of the last one asked for, and threads reading them.
constexpr int kReadAhead = 3;
constexpr int kReaders = 4;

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
  return "default " + fixedDecimal(s.dephault) + "  range " + fixedDecimal(s.valid_min) + " .. " +
         fixedDecimal(s.valid_max);
}

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

constexpr const char* kKeyNote =
    "Set them as -vf NAME=key=value:key=value; a parameter's id may stand for its key.\n";

// A popup's choices as their keys, numbered from 1 as they may be given.
std::string choiceKeys(const PF_PopupDef& p) {
  std::string out;
  int n = 1;
  for (const std::string& c : popupChoices(p)) out += (out.empty() ? "" : ", ") + std::to_string(n++) + "=" + slug(c);
  return out;
}

// A parameter that says which field comes first (its label ends in "Lower
// field first") set against the clip's -field_order: the plug-in reads the
// parameter, not the clip, so a contradiction gives fields out of time
// order. Said as a warning, since the user may mean it.
void warnFieldOrder(const CliOptions& o, const std::string& key, const std::string& label, bool lowerFirst) {
  std::string l = label;
  for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string tail = "lower field first";
  if (l.size() < tail.size() || l.compare(l.size() - tail.size(), tail.size(), tail) != 0) return;
  if ((o.fieldOrder == "tt" && lowerFirst) || (o.fieldOrder == "bb" && !lowerFirst))
    std::fprintf(stderr, "vphost: warning: %s: the clip is %s field first (-field_order %s) but %s=%d: give %s=%d\n",
                 o.plugin.c_str(), o.fieldOrder == "tt" ? "top" : "bottom", o.fieldOrder.c_str(), key.c_str(),
                 lowerFirst ? 1 : 0, key.c_str(), lowerFirst ? 0 : 1);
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
  std::printf("%s (%s, FxPlug filter %s)\n\n", o.plugin.c_str(), module.info().displayName,
              module.info().className);
  if (const std::string about = filterDescription(module.info().className); !about.empty())
    std::printf("%s\n\n", about.c_str());
  std::printf("parameters (key  id  default  range):\n");
  for (const FxParam& p : session.params()) {
    if (p.kind == FxParam::Kind::kGroupStart) {
      std::printf("  [%s] id %u\n", p.name.c_str(), p.id);
    } else if (p.kind == FxParam::Kind::kPopup) {
      std::string choices;
      for (size_t i = 0; i < p.entries.size(); ++i)
        choices += (i ? ", " : "") + std::to_string(i + 1) + "=" + slug(p.entries[i]);
      std::printf("  %-26s id %-3u default %g  choices %s   \"%s\"\n", p.key.c_str(), p.id, p.dephault + 1,
                  choices.c_str(), p.name.c_str());
    } else if (p.kind == FxParam::Kind::kToggle) {
      std::printf("  %-26s id %-3u default %g  (toggle: 1 = on, 0 = off)   \"%s\"\n", p.key.c_str(), p.id,
                  p.dephault, p.name.c_str());
    } else if (p.kind != FxParam::Kind::kGroupEnd) {
      std::printf("  %-26s id %-3u default %s  range %s .. %s  (%s)   \"%s\"\n", p.key.c_str(), p.id,
                  number(p.dephault).c_str(), number(p.min).c_str(), number(p.max).c_str(), fxKind(p.kind),
                  p.name.c_str());
    }
  }
  std::printf("\n%s", kKeyNote);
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
      // The box's own label says what ticking it means.
      const std::string label = d.u.bd.name != nullptr && *d.u.bd.name != '\0' ? d.u.bd.name : "on";
      std::printf("  %-26s id %-3d default %d  (check box: 1 = %s, 0 = not)   \"%s\"\n", p.key.c_str(), d.uu.id,
                  d.u.bd.dephault, label.c_str(), d.name);
    } else if (d.param_type == PF_Param_GROUP_START) {
      std::printf("  [%s] id %d\n", d.name, d.uu.id);
    }
  }
  std::printf("\n%s", kKeyNote);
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

// What one frame's render gave.
struct Rendered {
  enum class Outcome { kDone, kReported, kFailed, kCancelled } outcome = Outcome::kFailed;
  PixelView pixels;                    // kDone, kReported: the output frame
  std::shared_ptr<const void> owner;  // keeps `pixels` alive
  std::string error;                  // kReported, kFailed: what to tell the user
};

// What a run that rendered every frame has to tell at its very end, once the
// plug-in is set down and gone: a cancel that comes in until then still
// cancels it.
struct RunTally {
  int frames = 0;       // output frames asked for
  int written = 0;      // files written
  std::string summary;  // "20 frames in 2.41 s (8.30 frames/s)"
};

int cancelled(int written, int frames) {
  std::fprintf(stderr, "vphost: cancelled; %d of %d frames written\n", written, frames);
  return kExitCancelled;
}

// Renders `frames` output frames through `renderFrame`, writing each on the
// writer threads while the next renders; the progress line and the
// plug-in's reports as ffmpeg shows them. 0 with `tally` filled when every
// frame is written; else the exit status, its line shown.
int renderFrames(const std::vector<std::string>& outputs, int frames, int bits, bool alpha,
                 const std::function<Rendered(int)>& renderFrame, ProgressBar& bar, int& current, RunTally& tally) {
  // Compression is the slow half of a frame: while the render runs, enough
  // writers at work that it never waits for them, but not so many that they
  // take its cores; a writer for each core once it waits for them (the last
  // frames of a run).
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  PngWriter writer(static_cast<int>(cores), static_cast<int>(std::clamp(cores / 3, 1u, 4u)));
  std::string error;
  auto stop = [&](int code, const std::string& why) {
    if (code == kExitCancelled) writer.discard();
    const bool written = writer.finish(error, &g_cancel);
    bar.finish();
    if (code == kExitCancelled) return cancelled(writer.written(), frames);
    if (!why.empty()) return fail(why);
    if (!written) return fail(error);
    return 0;
  };
  // A frame the plug-in drew with an error report is written, as a host
  // would show it, and the run goes on; it fails at the end with the first
  // report.
  std::string reported;
  int reports = 0;
  for (current = 0; current < frames; ++current) {
    bar.update(current, 0, 1);
    Rendered r = renderFrame(current);
    if (r.outcome == Rendered::Outcome::kCancelled || g_cancel.load()) return stop(kExitCancelled, "");
    if (r.outcome == Rendered::Outcome::kFailed) return stop(kExitError, r.error);
    const std::string& name = outputs[static_cast<size_t>(current)];
    if (!writer.submit(name, r.pixels, std::move(r.owner), bits, alpha)) return stop(kExitError, "");
    if (r.outcome == Rendered::Outcome::kReported && reports++ == 0) reported = r.error;
  }
  bar.update(frames, 0, 1);
  if (reports > 0)
    return stop(kExitError, reported + " (" + std::to_string(reports) + " of " + std::to_string(frames) +
                                " frames written as the plug-in drew them)");
  if (const int code = stop(0, ""); code != 0) return code;
  tally = RunTally{frames, writer.written(), bar.summary(frames)};
  return 0;
}

int fxRender(const CliOptions& o, const std::string& path, PngSource& source,
             const std::vector<std::string>& outputs, int frames, int bits, bool alpha, RunTally& tally) {
  FxModule module;
  std::string error;
  if (!module.load(path, error)) return fail(error);
  FxSession session(module, source, fxOptions(o, bits));
  session.setCancel(&g_cancel);
  if (!startFilter(o.plugin, path, session, error)) return fail(error);
  for (const auto& [key, value] : o.settings)
    if (!session.setParam(key, value, error)) return fail(o.plugin + ": " + error);
  for (const FxParam& p : session.params())
    if (p.kind == FxParam::Kind::kToggle) warnFieldOrder(o, p.key, p.name, p.value != 0);

  ProgressBar bar(stderr, frames, o.stats);
  int current = 0;
  session.setProgress([&](double f) { bar.update(current, std::lround(std::clamp(f, 0.0, 1.0) * 1000), 1000); });
  int unchanged = 0;  // deep frames the filter gave back as they came
  auto renderFrame = [&](int i) {
    Rendered out;
    auto buffer = std::make_shared<FxRef<FrameBuffer>>();
    const FxRenderResult r = session.render(i, *buffer);
    unchanged += session.deepFrameUnchanged() ? 1 : 0;
    const std::string at = o.plugin + ": render of " + source.file(i);
    if (r == FxRenderResult::kCancelled || g_cancel.load()) {
      out.outcome = Rendered::Outcome::kCancelled;
    } else if (r == FxRenderResult::kHostError || !session.hostError().empty()) {
      out.error = at + ": " + session.hostError();
    } else if (r == FxRenderResult::kRefused) {
      // The framework logs every message it records; the last says why.
      std::string why;
      for (const std::string& line : session.log())
        if (line.rfind(kErrorLinePrefix, 0) == 0) why = ": " + line.substr(std::strlen(kErrorLinePrefix));
      out.error = at + " refused by the filter" + why;
    } else {
      out.outcome = Rendered::Outcome::kDone;
      if (!session.renderMessage().empty()) {
        out.outcome = Rendered::Outcome::kReported;
        out.error = at + ": the filter reported an error: " + session.renderMessage();
      }
      out.pixels = (*buffer)->view();
      out.owner = std::move(buffer);
    }
    return out;
  };
  const int code = renderFrames(outputs, frames, bits, alpha, renderFrame, bar, current, tally);
  // FxPlug has no way for a filter to say which depths it works in: one
  // that filters only 8-bit frames is known by the deeper ones it gives back
  // untouched.
  if (code == 0 && frames > 0 && unchanged == frames)
    std::fprintf(stderr,
                 "vphost: warning: %s gave every %s frame back unchanged, as a filter that works on 8-bit frames only "
                 "does (-fx_depth 8 gives it 8-bit frames to filter)\n",
                 o.plugin.c_str(), session.options().format.depth == 32 ? "float" : "16-bit");
  return code;
}

// Output frames of an effect for `inputs` input frames (-r renders at
// another rate than the clip's).
long long outputsFor(const CliOptions& o, long long inputs) {
  if (o.outputRate <= 0) return inputs;
  return static_cast<long long>(
      std::min(std::ceil(static_cast<double>(inputs) * o.outputRate / o.frameRate - 1e-9), 1e15));
}

// The input frames that `outputs` output frames need.
long long inputsFor(const CliOptions& o, long long outputs) {
  if (o.outputRate <= 0) return outputs;
  return static_cast<long long>(
      std::min(std::ceil(static_cast<double>(outputs) * o.frameRate / o.outputRate - 1e-9), 1e15));
}

int render(const CliOptions& o, RunTally& tally) {
  FilePattern in, out;
  std::string error;
  if (!checkPngNames(o, error)) return fail(error);
  if (!in.parse(o.input, error) || !out.parse(o.output, error)) return fail(error);
  std::vector<std::string> inputs = listSequence(in, o.startNumber);
  if (inputs.empty()) return fail("no input: no file matches '" + o.input + "'");
  const long long available = static_cast<long long>(inputs.size());
  const long long wanted = o.maxFrames > 0 ? inputsFor(o, o.maxFrames) : -1;
  if (wanted > 0 && available > wanted) inputs.resize(static_cast<size_t>(wanted));
  if (wanted < 0 || wanted > available) {
    // A sequence that goes on after a missing file is not taken for its
    // first part without the user saying so.
    const long long first = in.numbered() ? o.startNumber >= 0 ? o.startNumber : 0 : 0;
    const std::string last = inputs.back();
    long long lastNumber = first;
    while (in.name(lastNumber) != last && lastNumber < first + available + 4) ++lastNumber;
    if (const long long next = nextNumberAfter(in, lastNumber); next >= 0)
      return fail(in.name(lastNumber + 1) + " is missing: the sequence " + o.input + " stops at " + last +
                  " and goes on at " + in.name(next) + " (-frames:v " + std::to_string(outputsFor(o, available)) +
                  " renders the frames before the gap)");
  }

  PngInfo first;
  bool alpha = false;
  for (const std::string& f : inputs) {
    PngInfo info;
    if (!readPngInfo(f, info, error)) return fail(error);
    if (&f == &inputs.front()) first = info;
    alpha = alpha || info.alpha;
    if (info.width != first.width || info.height != first.height)
      return fail("mixed sizes: " + f + " is " + sizeText(info.width, info.height) + ", " + inputs.front() + " is " +
                  sizeText(first.width, first.height));
  }
  std::vector<std::string> outputs;
  // Names of `count` output frames, none of which may exist without -y.
  auto nameOutputs = [&](long long count) {
    if (o.maxFrames > 0) count = std::min(count, o.maxFrames);
    for (long long i = 0; i < count; ++i) {
      outputs.push_back(out.name(i + 1));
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
  // Several frames read at once ahead of the render: a video object asks
  // for the frames after the one it renders before its first output.
  PngSource source(inputs, first.width, first.height, kReadAhead, kReaders);
  if (fx) {
    if (!nameOutputs(static_cast<long long>(inputs.size()))) return fail(error);
    return fxRender(o, path, source, outputs, static_cast<int>(outputs.size()), bits, alpha, tally);
  }

  {
    // The first frames are read, in the worlds the effect most likely gets,
    // while it and the core library load and set up.
    World probe;
    probe.allocate(1, 1, bits == 16);
    source.expect(viewOf(probe.def()));
  }
  AeEffect effect;
  if (!loadEffect(o.plugin, effect, error)) return fail(error);
  AeSession session(effect, source, sessionOptions(o, bits == 16));
  session.setCancel(&g_cancel);
  if (!nameOutputs(session.outputCount())) return fail(error);

  if (const PF_Err err = session.globalSetup(); err != PF_Err_NONE)
    return fail(statusText(o.plugin, "global set-up", err, session.message()));
  if (const PF_Err err = session.paramsSetup(); err != PF_Err_NONE)
    return fail(statusText(o.plugin, "parameter set-up", err, session.message()));
  for (const auto& [key, value] : o.settings)
    if (!session.setParam(key, value, error)) return fail(o.plugin + ": " + error);
  for (const AeParam& p : session.params())
    if (p.def.param_type == PF_Param_CHECKBOX && p.def.u.bd.name != nullptr)
      warnFieldOrder(o, p.key, p.def.u.bd.name, p.def.u.bd.value != 0);
  if (const PF_Err err = session.sequenceSetup(); err != PF_Err_NONE)
    return fail(statusText(o.plugin, "sequence set-up", err, session.message()));
  // What the effect tells the user at set-up (a hint, a changed
  // interpretation) is shown as a host shows it.
  if (const std::string note = session.message(); !note.empty())
    std::fprintf(stderr, "vphost: %s: %s\n", o.plugin.c_str(), oneLine(note).c_str());
  // As a 16-bit project does, the host gives an effect that does not
  // declare deep colour 8-bit worlds: the user hears that the files carry
  // 8-bit samples only.
  if (bits == 16 && !session.deep())
    std::fprintf(stderr,
                 "vphost: warning: %s works on 8-bit frames only: the 16-bit frames are rendered at 8 bits a sample "
                 "and written back as 16-bit files of 8-bit precision (-pix_fmt rgba writes 8-bit files)\n",
                 o.plugin.c_str());
  if ((session.outFlags() & PF_OutFlag_SEND_UPDATE_PARAMS_UI) != 0)
    if (const PF_Err err = session.updateParamsUI(); err != PF_Err_NONE)
      return fail(statusText(o.plugin, "parameter update", err, session.message()));

  const int frames = static_cast<int>(outputs.size());
  ProgressBar bar(stderr, frames, o.stats);
  int current = 0;
  session.setProgress([&](A_long count, A_long total) { bar.update(current, count, total); });
  // The output worlds come back from the writers to be drawn into again.
  Recycler<World> worlds;
  auto renderFrame = [&](int i) {
    Rendered out;
    std::shared_ptr<World> world = worlds.take();
    const PF_Err err = session.render(i, *world);
    const std::string& name = outputs[static_cast<size_t>(i)];
    if (err == PF_Interrupt_CANCEL || g_cancel.load()) {
      out.outcome = Rendered::Outcome::kCancelled;
    } else if (!session.hostError().empty()) {
      // A frame the host could not read fails the run, also when the
      // effect went on without it.
      out.error = o.plugin + ": render of " + name + ": " + session.hostError();
      if (err != PF_Err_NONE) out.error += " (status " + std::to_string(err) + ")";
    } else if (err != PF_Err_NONE) {
      out.error = statusText(o.plugin, ("render of " + name).c_str(), err, session.message());
    } else {
      out.outcome = Rendered::Outcome::kDone;
      if (!session.renderMessage().empty()) {
        out.outcome = Rendered::Outcome::kReported;
        out.error = o.plugin + ": render of " + name + ": " + session.renderMessage();
      }
      out.pixels = viewOf(world->def());
      out.owner = std::move(world);
    }
    return out;
  };
  if (const int code = renderFrames(outputs, frames, bits, alpha, renderFrame, bar, current, tally); code != 0)
    return code;
  if (const PF_Err err = session.sequenceSetdown(); err != PF_Err_NONE)
    return fail(statusText(o.plugin, "sequence set-down", err, session.message()));
  if (const PF_Err err = session.globalSetdown(); err != PF_Err_NONE)
    return fail(statusText(o.plugin, "global set-down", err, session.message()));
  return 0;
}

// Idle OpenMP workers of the core library spin between frames by default,
// taking the cores the PNG threads need; unless the user chose otherwise
// they sleep. Set before the first plug-in loads the library.
void quietWorkers() {
  if (std::getenv("OMP_WAIT_POLICY") == nullptr && std::getenv("GOMP_SPINCOUNT") == nullptr)
    ::setenv("OMP_WAIT_POLICY", "passive", 0);
}

}  // namespace

int main(int argc, char** argv) {
  struct sigaction sa {};
  sa.sa_handler = onInterrupt;
  sigemptyset(&sa.sa_mask);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  // A reader of stdout or stderr that goes away (vphost ... | head) is no
  // reason to stop: the frames are still written, only the lines are lost.
  sa.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &sa, nullptr);
  quietWorkers();

  CliOptions options;
  std::string error;
  if (!parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::fprintf(stderr, "vphost: %s\n", error.c_str());
    return kExitError;
  }
  switch (options.mode) {
    case CliOptions::Mode::kUsage:
      if (argc > 1) {
        std::fputs(helpText().c_str(), stdout);
        return 0;
      }
      std::fputs(usageText().c_str(), stderr);
      std::fputs("vphost -h describes every option.\n", stderr);
      return kExitError;
    case CliOptions::Mode::kListPlugins:
      return listAll();
    case CliOptions::Mode::kPluginHelp:
      return pluginHelp(options);
    case CliOptions::Mode::kRender:
      break;
  }
  RunTally tally;
  int code = kExitError;
  try {
    code = render(options, tally);
  } catch (const std::bad_alloc&) {
    return fail("out of memory: the frames are larger than this machine can hold");
  }
  if (code != 0) return code;
  if (g_cancel.load()) return cancelled(tally.written, tally.frames);
  std::fprintf(stderr, "vphost: %s written to %s\n", tally.summary.c_str(), options.output.c_str());
  return 0;
}
