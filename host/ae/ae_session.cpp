/*
 * Drives one effect module through its entry point as an After Effects host would. The constructor
 * fills PF_InData with the callbacks, the time base and the footage/comp/layer model, and makes
 * this session the process's active one. send() passes each command with the input layer and the
 * parameter list, and carries global and sequence data from out_ back into in_. Every callback
 * maps effect_ref back to the active session through fromRef before acting. Input and checked-out
 * footage frames come from the frames_ cache. Parameters are gathered by addParam during
 * PARAMS_SETUP and later set from text by setParam.
 */
#include "ae_session.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "handle_suite.h"
#include "host_suites.h"
#include "decimal.h"
#include "frame_limits.h"
#include "slug.h"

// An empty record for PF_ProgPtr to point at; effect_ref is the session's own address cast to it.
struct PF_ProgRec {};

namespace vphost {
namespace {

// Stored by the constructor and again by each send, so the session that last sent a command serves
// the callbacks.
std::atomic<AeSession*> g_active{nullptr};

// Host time: time_scale units a second (the footage's frame rate x
// kTimeStep), so a footage frame lasts kTimeStep units; the composition's
// frames last time_step units.
constexpr A_long kTimeStep = 1000;
// addParam answers PF_Err_OUT_OF_MEMORY from the 257th parameter on.
constexpr size_t kMaxParams = 256;

// Each callback returns PF_Err_BAD_CALLBACK_PARAM for a ref that is not the active session, before
// touching anything.
PF_Err checkoutParam(PF_ProgPtr ref, A_long index, A_long time, A_long step, uint32_t scale, PF_ParamDef* p) {
  AeSession* s = AeSession::fromRef(ref);
  return s != nullptr ? s->checkout(index, time, step, scale, p) : PF_Err_BAD_CALLBACK_PARAM;
}
PF_Err checkinParam(PF_ProgPtr ref, PF_ParamDef* p) {
  AeSession* s = AeSession::fromRef(ref);
  return s != nullptr ? s->checkin(p) : PF_Err_BAD_CALLBACK_PARAM;
}
PF_Err addParam(PF_ProgPtr ref, A_long, PF_ParamDef* def) {
  AeSession* s = AeSession::fromRef(ref);
  return s != nullptr ? s->addParam(def) : PF_Err_BAD_CALLBACK_PARAM;
}
PF_Err progress(PF_ProgPtr ref, A_long count, A_long total) {
  AeSession* s = AeSession::fromRef(ref);
  return s != nullptr ? s->reportProgress(count, total) : PF_Err_BAD_CALLBACK_PARAM;
}
PF_Err copyCallback(PF_ProgPtr ref, PF_EffectWorld* src, PF_EffectWorld* dst, const PF_Rect* sr, const PF_Rect* dr) {
  if (AeSession::fromRef(ref) == nullptr || src == nullptr || dst == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  return copyWorld(*src, *dst, sr, dr);
}

// A decimal as a slider stores it: toward zero, as the effects' own
// defaults are (29.97 is 0x1DF851), so that the default typed in gives the
// default's value and a boundary typed in ("0.8") stays on its side. The
// nudge keeps a product that should be whole from falling just below it.
double fixedOf(double v) { return std::trunc(v * 65536.0 + std::copysign(1e-6, v)); }

}  // namespace

std::string fixedDecimal(PF_Fixed v) {
  char buf[48];
  for (int digits = 0; digits <= 6; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*f", digits, v / 65536.0);
    if (fixedOf(std::strtod(buf, nullptr)) == v) break;
  }
  std::string s = buf;
  // Zeros are stripped only after a point, so "10" keeps its zero; a bare "-0" left after
  // stripping becomes "0".
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s == "-0" ? "0" : s;
}

// Empty entries are kept: "A||B" gives three choices and a trailing '|' gives an empty last one.
// Null names give none.
std::vector<std::string> popupChoices(const PF_PopupDef& p) {
  std::vector<std::string> out;
  if (p.names == nullptr) return out;
  std::string cur;
  for (const char* c = p.names;; ++c) {
    if (*c == '|' || *c == '\0') {
      out.push_back(cur);
      cur.clear();
      if (*c == '\0') break;
    } else {
      cur.push_back(*c);
    }
  }
  return out;
}

bool AeEffect::load(const std::string& path, std::string& error) {
  if (!module_.open(path, error)) return false;
  entry_ = reinterpret_cast<PF_EntryPointFunc>(module_.symbol(PF_ENTRY_POINT_NAME));
  registration_ = static_cast<const PF_Registration*>(module_.symbol(PF_REGISTRATION_NAME));
  if (entry_ == nullptr || registration_ == nullptr || registration_->revision != PF_REGISTRATION_REVISION) {
    error = path + ": not an effect module (no " PF_ENTRY_POINT_NAME " or registration)";
    return false;
  }
  return true;
}

AeSession::AeSession(AeEffect& effect, FrameSource& source, AeOptions options)
    : effect_(effect), source_(source), options_(std::move(options)) {
  // A frame rate as time_scale units a second and kTimeStep units a frame.
  const double rate = options_.frameRate > 0 && std::isfinite(options_.frameRate) ? options_.frameRate : 25.0;
  // Clamped to fit in the uint32 time_scale. At 29.97 fps the scale is 29970 units a second.
  const double scale = std::clamp(std::round(rate * kTimeStep), 1.0, 4.0e9);

  utils_.copy = copyCallback;
  utils_.ansi = ansiCallbacks();
  in_.inter = {checkoutParam, checkinParam, vphost::addParam, progress};
  in_.utils = &utils_;
  in_.effect_ref = reinterpret_cast<PF_ProgPtr>(this);
  in_.quality = options_.quality;
  in_.version_major = 13;
  in_.version_minor = 28;
  in_.appl_id = options_.host == AeHostKind::kAfterEffects ? PF_APPL_ID_AFTER_EFFECTS : 0x56504853; /* 'VPHS' */
  in_.time_scale = static_cast<uint32_t>(scale);
  const double outRate = options_.outputRate > 0 && std::isfinite(options_.outputRate) ? options_.outputRate : rate;
  // With 29.97 footage and a 59.94 output rate this is 29970 / 59.94 = 500, so each footage frame
  // is rendered twice.
  in_.time_step = static_cast<A_long>(std::clamp(std::round(scale / outRate), 1.0, double{INT32_MAX}));
  in_.local_time_step = in_.time_step;
  // Capped so that very long footage still fits in an A_long.
  in_.total_time = static_cast<A_long>(std::min<int64_t>(int64_t{source_.count()} * kTimeStep, INT32_MAX));
  in_.width = source_.width();
  in_.height = source_.height();
  in_.downsample_x = options_.downsample;
  in_.downsample_y = options_.downsample;
  in_.pixel_aspect_ratio = {1, 1};
  in_.pica_basicP = basicSuite();

  AEGP_FootageInterp interp{};
  interp.il.type = options_.fieldOrder == FieldOrder::kProgressive ? AEGP_FieldType_FRAME : AEGP_FieldType_INTERLACED;
  interp.il.order = options_.fieldOrder == FieldOrder::kLowerFirst ? AEGP_FieldOrder_LOWER : AEGP_FieldOrder_UPPER;
  // Overrides whatever fieldOrder chose.
  if (options_.unknownFieldOrder) {
    interp.il.type = AEGP_FieldType_INTERLACED;
    interp.il.order = 2;
  }
  interp.pulldown = options_.pulldown ? AEGP_PulldownPhase_WSSWW : AEGP_PulldownPhase_NO_PULLDOWN;
  interp.native_fpsF = rate;
  interp.conform_fpsF = rate;
  footage_ = {AEGP_ItemType_FOOTAGE, interp};
  nested_ = {AEGP_ItemType_COMP, {}};
  other_ = {options_.sourceType, {}};
  comp_.frameRate = outRate;
  nestedComp_.frameRate = rate;
  // Only nested_ has a composition behind it (see compOf).
  Item* shown = options_.sourceType == AEGP_ItemType_FOOTAGE ? &footage_
                 : options_.sourceType == AEGP_ItemType_COMP  ? &nested_
                                                               : &other_;
  layer_ = {shown, &comp_};
  g_active.store(this);
}

// Sets down in the reverse order of set-up. The compare-exchange clears g_active only while it
// still points at this session, so a newer active session is left in place.
AeSession::~AeSession() {
  if (sequenceUp_) static_cast<void>(sequenceSetdown());
  if (globalUp_) static_cast<void>(globalSetdown());
  AeSession* self = this;
  g_active.compare_exchange_strong(self, nullptr);
}

AeSession* AeSession::active() { return g_active.load(); }

// Only the address is compared; a foreign ref is never dereferenced.
AeSession* AeSession::fromRef(PF_ProgPtr ref) {
  AeSession* s = g_active.load();
  return s != nullptr && reinterpret_cast<PF_ProgPtr>(s) == ref ? s : nullptr;
}

bool AeSession::withholds(const char* suite) const {
  return std::find(options_.withheldSuites.begin(), options_.withheldSuites.end(), suite) !=
         options_.withheldSuites.end();
}

// Handles are addresses of this session's members: compared, never dereferenced, and nullptr when
// foreign.
AeSession::Layer* AeSession::layer(AEGP_LayerH h) { return h == layerHandle() ? &layer_ : nullptr; }

AeSession::Item* AeSession::item(AEGP_ItemH h) {
  for (Item* i : {&footage_, &nested_, &other_})
    if (reinterpret_cast<AEGP_ItemH>(i) == h) return i;
  return nullptr;
}

AeSession::Comp* AeSession::comp(AEGP_CompH h) {
  for (Comp* c : {&comp_, &nestedComp_})
    if (reinterpret_cast<AEGP_CompH>(c) == h) return c;
  return nullptr;
}

// Makes this session active again, so several sessions can take turns.
PF_Err AeSession::send(PF_Cmd cmd, PF_LayerDef* output, void* extra) {
  g_active.store(this);
  out_.return_msg[0] = '\0';
  // Seeded from in_, so an effect that leaves these alone hands them back unchanged.
  out_.global_data = in_.global_data;
  out_.sequence_data = in_.sequence_data;
  hostError_.clear();
  PF_ParamDef layerParam{};
  layerParam.param_type = PF_Param_LAYER;
  std::shared_ptr<World> input;
  if (cmd == PF_Cmd_RENDER || cmd == PF_Cmd_FRAME_SETUP) {
    // Holds the last footage frame past the end. For example, current_time 2500 gives frame 2.
    const int index = std::min(static_cast<int>(in_.current_time / kTimeStep), source_.count() - 1);
    if (index < 0) return PF_Err_BAD_CALLBACK_PARAM;  // no footage, or a time before it
    if (const PF_Err err = frameWorld(index, input); err != PF_Err_NONE) return err;
    layerParam.u.ld = input->def();
  }
  // Slot 0 is the input layer, whose def is empty except for frame set-up and render; then the
  // parameters, then a null end.
  std::vector<PF_ParamDef*> list = paramList(layerParam);
  const PF_Err err = effect_.entry()(cmd, &in_, &out_, list.data(), output, extra);
  in_.global_data = out_.global_data;
  in_.sequence_data = out_.sequence_data;
  return err;
}

std::vector<PF_ParamDef*> AeSession::paramList(PF_ParamDef& layerParam) {
  std::vector<PF_ParamDef*> list;
  // Two extra slots: the input layer and the null end.
  list.reserve(params_.size() + 2);
  list.push_back(&layerParam);
  for (AeParam& p : params_) list.push_back(&p.def);
  list.push_back(nullptr);
  return list;
}

PF_Err AeSession::about(std::string& text) {
  const PF_Err err = send(PF_Cmd_ABOUT);
  text = out_.return_msg;
  return err;
}

PF_Err AeSession::globalSetup() {
  // Zeroed so that deep() and outFlags() reflect only what the effect sets.
  out_.out_flags = 0;
  const PF_Err err = send(PF_Cmd_GLOBAL_SETUP);
  globalUp_ = true;  // set-down is due even after a failure: the effect may hold global data
  return err;
}

PF_Err AeSession::paramsSetup() {
  // Cleared so that a repeated set-up rebuilds the list; addingParams_ lets addParam work only
  // during this command.
  params_.clear();
  groups_.clear();
  addingParams_ = true;
  const PF_Err err = send(PF_Cmd_PARAMS_SETUP);
  addingParams_ = false;
  return err;
}

PF_Err AeSession::sequenceSetup() {
  // Set before the send so the destructor still sets down after a failed set-up.
  sequenceUp_ = true;
  return send(PF_Cmd_SEQUENCE_SETUP);
}

PF_Err AeSession::sequenceSetdown() {
  // Cleared before the send so the destructor does not send it a second time.
  sequenceUp_ = false;
  return send(PF_Cmd_SEQUENCE_SETDOWN);
}

PF_Err AeSession::globalSetdown() {
  globalUp_ = false;
  return send(PF_Cmd_GLOBAL_SETDOWN);
}

int AeSession::outputCount() const {
  if (source_.count() == 0) return 0;
  // Ceiling of total_time / time_step. For 10 footage frames (10000 units) and time_step 3000,
  // this gives 4.
  return static_cast<int>((int64_t{in_.total_time} + in_.time_step - 1) / in_.time_step);
}

PF_Err AeSession::sequenceFlatten(std::vector<uint8_t>& stored) {
  const PF_Err err = send(PF_Cmd_SEQUENCE_FLATTEN);
  stored.clear();
  // in_.sequence_data now holds the handle the effect returned from flattening.
  if (PF_Handle h = in_.sequence_data; h != nullptr) {
    const PF_HandleSuite1& handles = handleSuite();
    const auto* bytes = static_cast<const uint8_t*>(handles.host_lock_handle(h));
    if (bytes != nullptr) stored.assign(bytes, bytes + handles.host_get_handle_size(h));
    handles.host_dispose_handle(h);
  }
  // Both copies are dropped so that no later send or the destructor hands over the disposed
  // handle.
  in_.sequence_data = nullptr;
  out_.sequence_data = nullptr;
  sequenceUp_ = false;
  return err;
}

PF_Err AeSession::sequenceResetup(const std::vector<uint8_t>& stored) {
  const PF_HandleSuite1& handles = handleSuite();
  // An empty record still gets a handle; only the copy is skipped.
  PF_Handle h = handles.host_new_handle(stored.size());
  if (h == nullptr) return PF_Err_OUT_OF_MEMORY;
  if (!stored.empty()) std::memcpy(handles.host_lock_handle(h), stored.data(), stored.size());
  in_.sequence_data = h;
  sequenceUp_ = true;
  return send(PF_Cmd_SEQUENCE_RESETUP);
}

PF_Err AeSession::updateParamsUI() { return send(PF_Cmd_UPDATE_PARAMS_UI); }

PF_Err AeSession::render(int index, Frame& out, int bits) {
  World output;
  const PF_Err err = render(index, output);
  if (err != PF_Err_NONE) return err;
  // A failed conversion becomes PF_Err_OUT_OF_MEMORY with a reason in hostError_.
  try {
    worldToFrame(output.def(), out, bits);
  } catch (const std::bad_alloc&) {
    hostError_ = "out of memory for a " + sizeText(output.def().width, output.def().height) + " frame";
    return PF_Err_OUT_OF_MEMORY;
  }
  return PF_Err_NONE;
}

bool AeSession::allocateWorld(World& world, int width, int height, WorldPixels pixels) {
  if (!holdable(width, height)) {
    hostError_ = "a frame of " + sizeText(width, height) + " is larger than vphost can hold (at most " +
                 std::to_string(kMaxFramePixels) + " pixels)";
    return false;
  }
  try {
    world.allocate(width, height, deep(), options_.extraRowBytes, pixels);
  } catch (const std::bad_alloc&) {
    hostError_ = "out of memory for a " + sizeText(width, height) + " frame";
    return false;
  }
  return true;
}

PF_Err AeSession::render(int index, World& output) {
  // The index counts output frames, whose times are time_step apart.
  if (index < 0 || index >= outputCount()) return PF_Err_BAD_CALLBACK_PARAM;
  in_.current_time = frameTime(index);
  out_.width = 0;
  out_.height = 0;
  renderMessage_.clear();
  // What the host failed at during any of the frame's commands outlives
  // the commands after it, as the render's own message does.
  std::string failure;
  // Each send clears hostError_, so keep saves the first failure across the frame's commands.
  auto keep = [&](PF_Err err) {
    if (failure.empty()) failure = hostError_;
    return err;
  };
  // Frame set-down is sent even after a failure. The failing command's return_msg is restored
  // afterwards, so message() and renderMessage() report that command, not the set-down.
  auto setdown = [&](PF_Err err) {
    renderMessage_ = out_.return_msg;
    PF_OutData kept = out_;
    static_cast<void>(keep(send(PF_Cmd_FRAME_SETDOWN)));
    std::memcpy(out_.return_msg, kept.return_msg, sizeof out_.return_msg);
    hostError_ = failure;
    return err;
  };
  PF_Err err = keep(send(PF_Cmd_FRAME_SETUP));
  if (err != PF_Err_NONE) return err;
  int w = in_.width, h = in_.height;
  // The output size changes only when frame set-up asked to expand the buffer and gave a positive
  // size.
  if ((out_.out_flags & PF_OutFlag_I_EXPAND_BUFFER) && out_.width > 0 && out_.height > 0) {
    w = out_.width;
    h = out_.height;
  }
  // A failed allocation still sets the frame down, since frame set-up succeeded.
  if (!allocateWorld(output, w, h)) return setdown(keep(PF_Err_OUT_OF_MEMORY));
  err = keep(send(PF_Cmd_RENDER, &output.def()));
  if (err != PF_Err_NONE) return setdown(err);
  renderMessage_ = out_.return_msg;
  err = keep(send(PF_Cmd_FRAME_SETDOWN));
  hostError_ = failure;
  return err;
}

PF_Err AeSession::frameWorld(int index, std::shared_ptr<World>& world) {
  // The layout includes depth, row padding and the source's revision, so a kept world of another
  // layout or an edited source is not reused.
  const WorldCache::Layout layout{in_.width, in_.height, deep(), options_.extraRowBytes, source_.revision()};
  world = frames_.find(index, layout);
  if (world != nullptr) return PF_Err_NONE;
  try {
    world = frames_.vacancy(layout);
  } catch (const std::bad_alloc&) {
    hostError_ = "out of memory for a " + sizeText(in_.width, in_.height) + " frame";
    return PF_Err_OUT_OF_MEMORY;
  }
  // A frame covering the world writes every pixel of it: nothing to clear.
  const bool covered = source_.width() >= in_.width && source_.height() >= in_.height;
  if (!allocateWorld(*world, in_.width, in_.height, covered ? WorldPixels::kUnset : WorldPixels::kCleared)) {
    world.reset();
    return PF_Err_OUT_OF_MEMORY;
  }
  if (!loadWorld(index, *world)) {
    world.reset();
    return PF_Err_INTERNAL_STRUCT_DAMAGED;
  }
  // If the cache cannot keep it, the world is still returned and serves this command.
  try {
    frames_.keep(index, layout, world);
  } catch (const std::bad_alloc&) {
    // Not kept: read again when asked again.
  }
  return PF_Err_NONE;
}

bool AeSession::loadWorld(int index, World& world) {
  try {
    return source_.loadInto(index, viewOf(world.def()), hostError_);
  } catch (const std::bad_alloc&) {
    // Frames are numbered from 1 in the message.
    hostError_ = "out of memory while reading frame " + std::to_string(index + 1);
    return false;
  }
}

// Only index 0, the input layer, can be checked out; timeStep is ignored.
PF_Err AeSession::checkout(A_long index, A_long time, A_long timeStep, uint32_t timeScale, PF_ParamDef* param) {
  static_cast<void>(timeStep);
  if (param == nullptr || timeScale == 0) return PF_Err_BAD_CALLBACK_PARAM;
  if (index != 0) return PF_Err_INVALID_INDEX;
  if (cancelled()) return PF_Interrupt_CANCEL;
  // The time in the host's units, then the frame shown then: the last frame
  // is held up to the clip's end.
  const int64_t t = static_cast<int64_t>(time) * in_.time_scale / timeScale;
  if (t < 0 || t > in_.total_time || source_.count() == 0) return PF_Err_BAD_CALLBACK_PARAM;
  const int frame = static_cast<int>(std::min<int64_t>(t / kTimeStep, source_.count() - 1));
  // Called from the effect: nothing may be thrown back into it.
  try {
    std::shared_ptr<World> world;
    if (const PF_Err err = frameWorld(frame, world); err != PF_Err_NONE) return err;
    // This hold keeps the world and its pixels alive even if frames_ drops it.
    checkouts_.push_back(std::move(world));
  } catch (const std::bad_alloc&) {
    hostError_ = "out of memory for a checked-out frame";
    return PF_Err_OUT_OF_MEMORY;
  }
  *param = PF_ParamDef{};
  param->param_type = PF_Param_LAYER;
  param->u.ld = checkouts_.back()->def();
  return PF_Err_NONE;
}

// Matches by pixel address; an unknown address is ignored and still succeeds.
PF_Err AeSession::checkin(PF_ParamDef* param) {
  if (param == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  const void* data = param->u.ld.data;
  // A frame checked out twice is one world held twice: either hold goes.
  auto it = std::find_if(checkouts_.begin(), checkouts_.end(),
                         [&](const std::shared_ptr<World>& w) { return w->def().data == data; });
  if (it != checkouts_.end()) checkouts_.erase(it);
  return PF_Err_NONE;
}

PF_Err AeSession::addParam(PF_ParamDef* def) {
  if (!addingParams_ || def == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  if (params_.size() >= kMaxParams) return PF_Err_OUT_OF_MEMORY;
  // The copy's name is cut at PF_MAX_NAME_LEN in case the effect's name lacks a terminator.
  AeParam p{"", *def};
  p.def.name[PF_MAX_NAME_LEN] = '\0';
  if (def->param_type != PF_Param_GROUP_END) p.key = slug(p.def.name);
  const bool repeated = std::any_of(params_.begin(), params_.end(), [&](const AeParam& q) { return q.key == p.key; });
  // Only later repeats are prefixed with the innermost open group's key; the first keeps its plain
  // key. A repeat outside any group stays a duplicate, and assignParam finds the first.
  if (repeated && !p.key.empty() && !groups_.empty()) p.key = groups_.back() + "_" + p.key;
  if (def->param_type == PF_Param_GROUP_START) groups_.push_back(p.key);
  if (def->param_type == PF_Param_GROUP_END && !groups_.empty()) groups_.pop_back();
  params_.push_back(p);
  return PF_Err_NONE;
}

PF_Err AeSession::reportProgress(A_long count, A_long total) {
  if (progress_) progress_(count, total);
  return cancelled() ? PF_Interrupt_CANCEL : PF_Err_NONE;
}

bool AeSession::setParam(const std::string& key, const std::string& value, std::string& error) {
  if (!assignParam(key, value, error)) return false;
  // An edit between renders: what the effect is shown is read afresh.
  frames_.clear();
  return true;
}

bool AeSession::assignParam(const std::string& key, const std::string& value, std::string& error) {
  // Only sliders, popups and check boxes with a key can be set; a group's end never matches.
  auto settable = [](const AeParam& p) {
    return !p.key.empty() && (p.def.param_type == PF_Param_FIX_SLIDER || p.def.param_type == PF_Param_POPUP ||
                              p.def.param_type == PF_Param_CHECKBOX);
  };
  // A parameter is named by its key or, as a host stores it, by its id.
  auto it = std::find_if(params_.begin(), params_.end(), [&](const AeParam& p) {
    // The first match wins, by key or by the decimal form of uu.id.
    return settable(p) && (p.key == key || std::to_string(p.def.uu.id) == key);
  });
  if (it == params_.end()) {
    std::string keys;
    for (const AeParam& p : params_)
      if (settable(p)) keys += (keys.empty() ? "" : ", ") + p.key;
    error = "unknown key '" + key + "' (keys: " + keys + ")";
    return false;
  }
  PF_ParamDef& d = it->def;
  if (d.param_type == PF_Param_CHECKBOX) {
    const bool on = value == "1" || value == "on" || value == "true";
    if (!on && value != "0" && value != "off" && value != "false") {
      error = "bad value '" + value + "' for " + key + " (1 or 0)";
      return false;
    }
    d.u.bd.value = on ? 1 : 0;
    return true;
  }
  if (d.param_type == PF_Param_POPUP) {
    const std::vector<std::string> choices = popupChoices(d.u.pd);
    // Popup values start at 1: the first choice's slug or "1" stores 1.
    for (size_t i = 0; i < choices.size(); ++i)
      if (slug(choices[i]) == value || std::to_string(i + 1) == value) {
        d.u.pd.value = static_cast<A_long>(i + 1);
        return true;
      }
    std::string list;
    for (const std::string& c : choices) {
      if (!list.empty()) list += '|';
      list += slug(c);
    }
    error = "bad value '" + value + "' for " + key + " (choose " + list + ")";
    return false;
  }
  double v = 0;
  if (!parseDecimal(value, v)) {
    error = "malformed value '" + value + "' for " + key;
    return false;
  }
  // A value within half a step of the range is taken.
  PF_FixedSliderDef& s = d.u.fs_d;
  // Range is checked on the rounded value. With valid_max 0x40000 (4.0), "4.000005" gives
  // 262144.33, which rounds to 262144 and is accepted; "4.00001" gives 262144.66, which rounds to
  // 262145 and is refused.
  const double nearest = std::round(v * 65536.0);
  if (nearest < s.valid_min || nearest > s.valid_max) {
    error = "value " + value + " for " + key + " is out of range [" + fixedDecimal(s.valid_min) + ", " +
            fixedDecimal(s.valid_max) + "]";
    return false;
  }
  const double fixed = fixedOf(v);
  // Stored truncated through fixedOf, then clamped so that a value accepted within half a step
  // stays in range.
  s.value = static_cast<PF_Fixed>(std::clamp<double>(fixed, s.valid_min, s.valid_max));
  return true;
}

}  // namespace vphost
