/*
 * Hosts one FxPlug filter over one clip. FxModule::load resolves the module's factory, bundle info
 * and optional log switch. FxSession gives the filter its host objects through apiForProtocol, and
 * each of them forwards to the session: Creation fills params_, Retrieval reads it, Temporal
 * reaches inputBitmap, fieldBitmap and the loadFrame cache, and Timing and Capabilities report the
 * options. The calls go in order: createFilter, addParameters, setParam as needed, then render for
 * each frame, which runs frameSetup, renderOutput and frameCleanup once per pass. Log lines reach
 * log_ through keepLine under logLock_, and render scans only the lines added during it.
 */
#include "fx_session.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "decimal.h"
#include "slug.h"

namespace vphost {
namespace {

// addParam refuses any parameter past this count, so the filter's add call then answers false.
constexpr size_t kMaxParams = 256;

// Uses %g for error messages, so 0.5 prints as "0.5" and 1000000 as "1e+06".
std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// `user` is the Apis::sink pair the constructor registers; the lock is the one log() takes, so
// reading and appending never overlap.
void keepLine(void* user, const char* line) {
  auto* sink = static_cast<std::pair<std::mutex*, std::vector<std::string>*>*>(user);
  std::lock_guard<std::mutex> hold(*sink->first);
  sink->second->emplace_back(line);
}

// The host's objects live as long as the session; filters may retain and
// release them, never dropping the session's own reference.
template <class Api>
struct HostObject : Api {
  // Each host object keeps only the session pointer and forwards every call to it.
  explicit HostObject(FxSession* s) : session(s) {}
  ~HostObject() override = default;
  FxSession* session;
};

struct Creation final : HostObject<FxParameterCreationAPI> {
  using HostObject::HostObject;
  // False only when the session refuses the parameter, at kMaxParams.
  bool add(FxParam p) { return session->addParam(std::move(p)) != nullptr; }
  bool addFloatSliderWithName_parmId_defaultValue_parameterMin_parameterMax_sliderMin_sliderMax_delta_parmFlags(
      const std::string& name, unsigned id, double dflt, double mn, double mx, double, double, double delta,
      unsigned) override {
    // The parameter's valid range is mn..mx, and setParam checks against it; the slider's own
    // range and the flags are dropped, and the value starts at the default.
    return add({FxParam::Kind::kFloatSlider, slug(name), name, id, dflt, dflt, mn, mx, delta, {}});
  }
  bool addPopupMenuWithName_parmId_defaultValue_menuEntries_parmFlags(const std::string& name, unsigned id,
                                                                     unsigned dflt,
                                                                     const std::vector<std::string>& entries,
                                                                     unsigned) override {
    // The default must index an entry: with three entries, 3 is refused. The stored range is then
    // 0..size-1.
    if (dflt >= entries.size()) return false;
    return add({FxParam::Kind::kPopup, slug(name), name, id, double(dflt), double(dflt), 0,
                double(entries.size() - 1), 1, entries});
  }
  bool addToggleButtonWithName_parmId_defaultValue_parmFlags(const std::string& name, unsigned id, bool dflt,
                                                            unsigned) override {
    // A toggle is stored as 0 or 1, in the range [0, 1].
    return add({FxParam::Kind::kToggle, slug(name), name, id, dflt ? 1.0 : 0.0, dflt ? 1.0 : 0.0, 0, 1, 1, {}});
  }
  bool startParameterSubGroup_parmId_parmFlags(const std::string& name, unsigned id, unsigned) override {
    // A group marker has an empty key, so setParam and its key list skip it, and param() skips it
    // by kind.
    return add({FxParam::Kind::kGroupStart, "", name, id, 0, 0, 0, 0, 0, {}});
  }
  bool endParameterSubGroup() override { return add({FxParam::Kind::kGroupEnd, "", "", 0, 0, 0, 0, 0, 0, {}}); }
};

struct Retrieval final : HostObject<FxParameterRetrievalAPI> {
  using HostObject::HostObject;
  // The time is ignored: each parameter has one value at every time.
  bool getFloatValue_fromParm_atTime(double* v, unsigned id, double) override {
    const FxParam* p = session->param(id);
    if (v == nullptr || p == nullptr) return false;
    *v = p->value;
    return true;
  }
  bool getIntValue_fromParm_atTime(int* v, unsigned id, double) override {
    const FxParam* p = session->param(id);
    if (v == nullptr || p == nullptr) return false;
    *v = static_cast<int>(std::trunc(p->value));
    return true;
  }
  bool getBoolValue_fromParm_atTime(bool* v, unsigned id, double) override {
    const FxParam* p = session->param(id);
    if (v == nullptr || p == nullptr) return false;
    *v = p->value != 0;
    return true;
  }
};

struct Progress final : HostObject<FxProgressAPI> {
  using HostObject::HostObject;
  void updateProgress(double fraction) override { session->reportProgress(fraction); }
  // Polled by the filter; it reads the same flag render checks between passes.
  bool userHasCancelled() override { return session->cancelled(); }
};

struct Temporal final : HostObject<FxTemporalImageAPI> {
  using HostObject::HostObject;
  // Input and source bitmaps both come from the clip itself, through the same lookup.
  bool getInputBitmap_withInfo_atTime(FxBitmap** b, const FxRenderInfo&, double t) override {
    return session->inputBitmap(b, t);
  }
  bool getSourceBitmap_withInfo_atTime(FxBitmap** b, const FxRenderInfo&, double t) override {
    return session->inputBitmap(b, t);
  }
};

struct Timing final : HostObject<FxTimingAPI> {
  using HostObject::HostObject;
  unsigned timelineFpsNumeratorForEffect(const void*) override {
    // The rate is given in thousandths: 29.97 gives 29970/1000, and 25 gives 25000/1000.
    return static_cast<unsigned>(std::lround(session->options().frameRate * 1000.0));
  }
  unsigned timelineFpsDenominatorForEffect(const void*) override { return 1000; }
  // The timeline starts at 0, and both durations are the clip's frame count.
  double inPointOfTimelineForEffect(const void*) override { return 0; }
  double durationForEffect(const void*) override { return session->frameCount(); }
  double durationOfInputToFilter(const void*) override { return session->frameCount(); }
};

struct Capabilities final : HostObject<FxHostCapabilities> {
  using HostObject::HostObject;
  bool hostIsFCP() override { return session->options().host == FxHostKind::kFinalCutPro; }
};

}  // namespace

// One object for each host protocol, owned by the session and destroyed only after the filter is
// released. `sink` points at the session's log lock and vector for keepLine.
struct FxSession::Apis {
  explicit Apis(FxSession* s) : creation(s), retrieval(s), progress(s), temporal(s), timing(s), capabilities(s) {}
  Creation creation;
  Retrieval retrieval;
  Progress progress;
  Temporal temporal;
  Timing timing;
  Capabilities capabilities;
  std::pair<std::mutex*, std::vector<std::string>*> sink{nullptr, nullptr};
};

// The bundle-info function is called once here. A missing log switch is not an error, but a
// missing factory or info is.
bool FxModule::load(const std::string& path, std::string& error) {
  if (!module_.open(path, error)) return false;
  factory_ = reinterpret_cast<FxPlugFactory>(module_.symbol(FX_PLUG_FACTORY_NAME));
  const auto infoFn = reinterpret_cast<FxPlugBundleInfoFn>(module_.symbol(FX_PLUG_BUNDLE_INFO_NAME));
  info_ = infoFn != nullptr ? infoFn() : nullptr;
  logSwitch_ = reinterpret_cast<void (*)(FxLogSink, void*)>(module_.symbol("FxLogSetSink"));
  if (factory_ == nullptr || info_ == nullptr) {
    error = path + ": not an FxPlug filter module (no " FX_PLUG_FACTORY_NAME ")";
    return false;
  }
  return true;
}

// Opens a temporary module and checks only for the factory symbol, so load can still fail for a
// module this accepts.
bool isFxModule(const std::string& path) {
  SharedModule m;
  std::string error;
  return m.open(path, error) && m.symbol(FX_PLUG_FACTORY_NAME) != nullptr;
}

FxSession::FxSession(FxModule& module, FrameSource& source, FxOptions options)
    : module_(module), source_(source), options_(std::move(options)), apis_(new Apis(this)) {
  // Unless the options set it, the output pixel format follows the input's.
  if (!options_.outputFormatSet) options_.outputPixelFormat = options_.format.pixelFormat;
  apis_->sink = {&logLock_, &log_};
  // The sink is registered before the filter exists, so lines from creation on are kept.
  if (module_.logSwitch() != nullptr) module_.logSwitch()(keepLine, &apis_->sink);
}

FxSession::~FxSession() {
  // The filter is released before the sink is unset and the host objects are deleted, so it can
  // still log and reach them while it releases.
  if (filter_ != nullptr) filter_->release();
  if (module_.logSwitch() != nullptr) module_.logSwitch()(nullptr, nullptr);
  delete apis_;
}

void* FxSession::apiForProtocol(const char* protocol) {
  if (protocol == nullptr) return nullptr;
  const std::string name = protocol;
  // A withheld protocol answers NULL just as an unknown one does.
  if (std::find(options_.withheldProtocols.begin(), options_.withheldProtocols.end(), name) !=
      options_.withheldProtocols.end())
    return nullptr;
  if (name == FxParameterCreationAPI::kProtocol) return static_cast<FxParameterCreationAPI*>(&apis_->creation);
  if (name == FxParameterRetrievalAPI::kProtocol) return static_cast<FxParameterRetrievalAPI*>(&apis_->retrieval);
  if (name == FxProgressAPI::kProtocol) return static_cast<FxProgressAPI*>(&apis_->progress);
  if (name == FxTemporalImageAPI::kProtocol) return static_cast<FxTemporalImageAPI*>(&apis_->temporal);
  if (name == FxTimingAPI::kProtocol) return static_cast<FxTimingAPI*>(&apis_->timing);
  if (name == FxHostCapabilities::kProtocol) return static_cast<FxHostCapabilities*>(&apis_->capabilities);
  return nullptr;
}

bool FxSession::createFilter() {
  // The factory is called once; later calls reuse the filter it made.
  if (filter_ == nullptr) filter_ = module_.factory()(this);
  return filter_ != nullptr;
}

bool FxSession::addParameters() {
  // Cleared first, so a second call declares every parameter afresh rather than appending
  // duplicates.
  params_.clear();
  return filter_ != nullptr && filter_->addParameters();
}

FxParam* FxSession::addParam(FxParam p) {
  if (params_.size() >= kMaxParams) return nullptr;
  // A name an earlier parameter has already taken (a subgroup repeating one
  // of the filter's) gets its subgroup's name in front, so that every
  // parameter has a key of its own.
  std::string group;
  bool taken = false;
  // At the end of the scan, `group` holds the subgroup still open, the one p joins. For example,
  // "radius" at top level followed by "Radius" inside group "Chroma" gives the second the key
  // "chroma_radius". A duplicate at top level keeps its key.
  for (const FxParam& q : params_) {
    if (q.kind == FxParam::Kind::kGroupStart) group = slug(q.name);
    if (q.kind == FxParam::Kind::kGroupEnd) group.clear();
    taken = taken || (!p.key.empty() && q.key == p.key);
  }
  if (taken && !group.empty()) p.key = group + "_" + p.key;
  params_.push_back(std::move(p));
  // The pointer stays valid only until the next push_back.
  return &params_.back();
}

const FxParam* FxSession::param(unsigned id) const {
  // A linear search in which the first match wins; group markers share ids with nothing the filter
  // reads.
  for (const FxParam& p : params_)
    if (p.id == id && p.kind != FxParam::Kind::kGroupStart && p.kind != FxParam::Kind::kGroupEnd) return &p;
  return nullptr;
}

bool FxSession::setParam(const std::string& key, const std::string& value, std::string& error) {
  // A parameter is named by its key or, as a host stores it, by its id.
  auto it = std::find_if(params_.begin(), params_.end(),
                         [&](const FxParam& p) { return !p.key.empty() && (p.key == key || std::to_string(p.id) == key); });
  if (it == params_.end()) {
    // The error lists every key, to show what could be set.
    std::string keys;
    for (const FxParam& p : params_)
      if (!p.key.empty()) keys += (keys.empty() ? "" : ", ") + p.key;
    error = "unknown key '" + key + "' (keys: " + keys + ")";
    return false;
  }
  FxParam& p = *it;
  if (p.kind == FxParam::Kind::kToggle) {
    // Any value outside the six accepted words is refused, and the parameter keeps its old value.
    const bool on = value == "1" || value == "on" || value == "true";
    if (!on && value != "0" && value != "off" && value != "false") {
      error = "bad value '" + value + "' for " + key + " (1 or 0)";
      return false;
    }
    p.value = on ? 1 : 0;
  } else if (p.kind == FxParam::Kind::kPopup) {
    std::string list;
    // Matches the entry's slug or its number counted from 1. With entries "Low" and "High", "2" or
    // "high" stores 1. The list in the error is built from entries already passed, so it is
    // complete once the last entry misses.
    for (size_t i = 0; i < p.entries.size(); ++i) {
      if (slug(p.entries[i]) == value || std::to_string(i + 1) == value) {
        p.value = static_cast<double>(i);
        break;
      }
      if (!list.empty()) list += '|';
      list += slug(p.entries[i]);
      if (i + 1 == p.entries.size()) {
        error = "bad value '" + value + "' for " + key + " (choose " + list + ")";
        return false;
      }
    }
  } else {
    double v = 0;
    if (!parseDecimal(value, v)) {
      error = "malformed value '" + value + "' for " + key;
      return false;
    }
    // The range is inclusive at both ends.
    if (v < p.min || v > p.max) {
      error = "value " + value + " for " + key + " is out of range [" + number(p.min) + ", " + number(p.max) + "]";
      return false;
    }
    p.value = v;
  }
  // The filter hears of every change, as from a host's control.
  if (filter_ != nullptr) static_cast<void>(filter_->parameterChanged(p.id));
  return true;
}

FrameBuffer* FxSession::loadFrame(int index) {
  // On a hit, rotate moves the entry to the back, so the front always holds the frame used least
  // recently.
  const auto hit = std::find_if(cached_.begin(), cached_.end(), [&](const auto& c) { return c.first == index; });
  if (hit != cached_.end()) {
    std::rotate(hit, hit + 1, cached_.end());
    return cached_.back().second.get();
  }
  FxRef<FrameBuffer> b;
  try {
    // A failed allocation, whether thrown or returned as null, ends up as the same out-of-memory
    // error.
    b = FxRef<FrameBuffer>::adopt(FrameBuffer::create(source_.width(), source_.height(), options_.format));
  } catch (const std::bad_alloc&) {
    b = FxRef<FrameBuffer>();
  }
  if (!b) {
    hostError_ = "out of memory for a frame";
    return nullptr;
  }
  bool read = false;
  try {
    // loadInto sets hostError_ itself when it fails.
    read = source_.loadInto(index, b->view(), hostError_);
  } catch (const std::bad_alloc&) {
    // The message counts frames from 1.
    hostError_ = "out of memory while reading frame " + std::to_string(index + 1);
  }
  if (!read) return nullptr;
  // The least recently used frame is evicted; pointers into it returned earlier become invalid.
  if (cached_.size() >= kCachedFrames) cached_.erase(cached_.begin());
  cached_.emplace_back(index, std::move(b));
  return cached_.back().second.get();
}

// The field shown at `time`: the clip's first field at whole frames, the
// other half a frame later; none for a progressive clip.
unsigned FxSession::fieldAt(double time) const {
  if (options_.fieldOrder == FieldOrder::kProgressive) return kFxFieldNone;
  // Any fraction of 0.25 or more counts as the second field: n gives the first field and n + 0.5
  // the second. Upper first thus maps n to upper and n + 0.5 to lower, and lower first does the
  // reverse.
  const bool second = time - std::floor(time) >= 0.25;
  const bool upperFirst = options_.fieldOrder == FieldOrder::kUpperFirst;
  return (upperFirst != second) ? kFxFieldUpper : kFxFieldLower;
}

bool FxSession::inputBitmap(FxBitmap** bitmap, double time) {
  // Rejects non-finite times and an empty clip before any frame index is derived.
  if (bitmap == nullptr || !std::isfinite(time) || source_.count() == 0) return false;
  *bitmap = nullptr;
  // Called from the filter: nothing may be thrown back into it.
  try {
    return fieldBitmap(bitmap, time);
  } catch (const std::bad_alloc&) {
    hostError_ = "out of memory for an input bitmap";
    return false;
  }
}

bool FxSession::fieldBitmap(FxBitmap** bitmap, double time) {
  // The 1e-6 lets 4.9999999 read frame 5. Times before the clip read frame 0 and times past it
  // read the last frame, while n + 0.5 reads frame n.
  const int index = static_cast<int>(std::clamp(std::floor(time + 1e-6), 0.0, double(source_.count() - 1)));
  FrameBuffer* frame = loadFrame(index);
  if (frame == nullptr) return false;
  const unsigned order = options_.fieldOrder == FieldOrder::kProgressive ? kFxFieldOrderProgressive
                         : options_.fieldOrder == FieldOrder::kUpperFirst ? kFxFieldOrderUpperFirst
                                                                          : kFxFieldOrderLowerFirst;
  *bitmap = frame->bitmap(order, fieldAt(time));
  return *bitmap != nullptr;
}

std::vector<std::string> FxSession::log() const {
  // Returns a copy, taken under the lock.
  std::lock_guard<std::mutex> hold(logLock_);
  return log_;
}

FxRenderResult FxSession::render(int index, Frame& out, int bits) {
  FxRef<FrameBuffer> output;
  const FxRenderResult r = render(index, output);
  // The conversion runs only after a complete render; other results leave `out` untouched.
  if (r == FxRenderResult::kDone) {
    try {
      bufferToFrame(*output, out, bits);
    } catch (const std::bad_alloc&) {
      hostError_ = "out of memory for the output frame";
      return FxRenderResult::kHostError;
    }
  }
  return r;
}

FxRenderResult FxSession::render(int index, FxRef<FrameBuffer>& output) {
  // Per-render state is reset first; `logged` marks where this render's log lines begin.
  hostError_.clear();
  renderMessage_.clear();
  deepUnchanged_ = false;
  const size_t logged = log().size();
  if (filter_ == nullptr || index < 0 || index >= source_.count()) {
    hostError_ = "no filter or no such frame";
    return FxRenderResult::kHostError;
  }
  BitmapFormat outFormat = options_.format;
  outFormat.pixelFormat = options_.outputPixelFormat;
  try {
    output = FxRef<FrameBuffer>::adopt(FrameBuffer::create(source_.width(), source_.height(), outFormat));
  } catch (const std::bad_alloc&) {
    output = FxRef<FrameBuffer>();
  }
  if (!output) {
    hostError_ = "out of memory for the output frame";
    return FxRenderResult::kHostError;
  }
  const bool fields = options_.fieldOrder != FieldOrder::kProgressive;
  const unsigned order = !fields ? kFxFieldOrderProgressive
                         : options_.fieldOrder == FieldOrder::kUpperFirst ? kFxFieldOrderUpperFirst
                                                                          : kFxFieldOrderLowerFirst;
  // Unchanged input is tracked only for 16-bit and float frames, so for 8-bit ones
  // deepFrameUnchanged stays false.
  bool unchanged = options_.format.depth > 8;
  for (int pass = 0; pass < (fields ? 2 : 1); ++pass) {
    if (cancelled()) return FxRenderResult::kCancelled;
    FxRenderInfo info;
    // Pass 0 renders at n and pass 1 at n + 0.5; a progressive clip has only pass 0.
    info.time = index + 0.5 * pass;
    info.qualityLevel = options_.quality;
    info.fieldOrder = order;
    // 32 bits selects float, 16 selects 2, and anything else selects 1.
    info.depth = options_.format.depth == 32 ? kFxRenderDepthFloat : options_.format.depth == 16 ? 2u : 1u;
    FxBitmap* in = nullptr;
    if (!inputBitmap(&in, info.time)) {
      if (hostError_.empty()) hostError_ = "no input frame at " + number(info.time);
      return FxRenderResult::kHostError;
    }
    FxRef<FxBitmap> input = FxRef<FxBitmap>::adopt(in);
    // The target covers the same field's rows of the output, so the two passes fill alternate
    // rows.
    FxRef<FxBitmap> target = FxRef<FxBitmap>::adopt(output->bitmap(order, fieldAt(info.time)));
    if (!target) {
      hostError_ = "out of memory for the output bitmap";
      return FxRenderResult::kHostError;
    }
    bool hardware = false, software = false;
    // Refused unless the filter can render in software; the hardware answer is ignored.
    if (!filter_->frameSetup_inputInfo_hardware_software(info, input->imageInfo(), &hardware, &software) ||
        !software)
      return FxRenderResult::kRefused;
    ++renderCalls_;
    const bool ok = filter_->renderOutput_withInput_withInfo(target.get(), input.get(), info);
    // Cleanup runs even after a failed render, and its answer is ignored.
    static_cast<void>(filter_->frameCleanup());
    if (cancelled()) return FxRenderResult::kCancelled;
    if (!ok) return FxRenderResult::kRefused;
    unchanged = unchanged && sameSamples(*input, *target);
  }
  deepUnchanged_ = unchanged;
  // The filters log every message they draw in place of the picture, and the
  // framework every error it records: an error the user must hear of too.
  const std::vector<std::string> lines = log();
  // The last error line of this render wins, with its prefix stripped.
  for (size_t i = logged; i < lines.size(); ++i)
    if (lines[i].rfind(kErrorLinePrefix, 0) == 0) renderMessage_ = lines[i].substr(std::strlen(kErrorLinePrefix));
  // A box's lines become one line of the report.
  std::replace(renderMessage_.begin(), renderMessage_.end(), '\n', ' ');
  return FxRenderResult::kDone;
}

}  // namespace vphost
