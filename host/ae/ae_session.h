// The After Effects host: an effect module loaded by path, and a session that
// drives one effect over one footage item as a host does: the command order,
// parameters, the footage/composition/layer/item model behind the AEGP
// suites, frame check-out at times, progress and cancel, the handle suite.
//
//   AeEffect effect;  effect.load(path, error);
//   AeSession s(effect, source, options);
//   s.globalSetup(); s.paramsSetup(); s.setParam("radius", "1.5", error);
//   s.sequenceSetup(); for each frame s.render(n, frame, bits); s.sequenceSetdown();
//   s.globalSetdown();
//
// Footage frames read into worlds (the input and checked-out frames) are
// kept across renders and shared: effects only read them. A checked-out
// world stays valid, with its pixels, until it is checked in.
//
// The suites carry no context of their own, so one session at a time is the
// active one in a process (the last one made); effect_ref and every AEGP
// handle are checked against it and never dereferenced when foreign.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ae_effect.h"
#include "ae_registration.h"
#include "ae_suites.h"
#include "frame.h"
#include "frame_source.h"
#include "shared_module.h"
#include "world.h"
#include "world_cache.h"

namespace vphost {

class AeEffect {
 public:
  // Opens the module and finds its entry point and registration record;
  // false with a reason.
  [[nodiscard]] bool load(const std::string& path, std::string& error);
  // An effect linked into the program itself.
  void attach(PF_EntryPointFunc entry, const PF_Registration* registration) {
    entry_ = entry;
    registration_ = registration;
  }
  PF_EntryPointFunc entry() const { return entry_; }
  const PF_Registration& registration() const { return *registration_; }

 private:
  SharedModule module_;
  PF_EntryPointFunc entry_ = nullptr;
  const PF_Registration* registration_ = nullptr;
};

enum class AeHostKind {
  kAfterEffects,  // appl_id 'FXTC', every suite
  kOther,         // another host of the interface: no AEGP suites
};

struct AeOptions {
  AeHostKind host = AeHostKind::kAfterEffects;
  double frameRate = 25.0;  // of the footage
  // Of the composition that renders it; 0: the footage's. A composition at
  // twice the footage's rate renders every frame twice, at each field time.
  double outputRate = 0.0;
  FieldOrder fieldOrder = FieldOrder::kProgressive;
  bool unknownFieldOrder = false;  // interlaced footage of a field order neither upper nor lower first
  bool pulldown = false;
  bool deep = false;  // 16-bit worlds, given only to effects that are deep-colour aware
  A_long quality = PF_Quality_HI;
  PF_RationalScale downsample{1, 1};
  // What the layer's source item is: footage, or a composition holding it,
  // or any other item type.
  AEGP_ItemType sourceType = AEGP_ItemType_FOOTAGE;
  std::vector<std::string> withheldSuites;  // suite names the host pretends not to have
  int extraRowBytes = 0;                    // padding of every world's rows beyond 16-byte alignment
};

struct AeParam {
  // Slug of the name; empty for a group's end. A name repeated in another
  // group takes that group's slug in front ("deinterlace_threshold").
  std::string key;
  PF_ParamDef def;
};

// A slider's 16.16 value as the shortest decimal that, typed in, gives that
// value again ("0.65" for 0xA666, "29.97", "2").
std::string fixedDecimal(PF_Fixed v);

// The entries of a popup, split at '|'.
std::vector<std::string> popupChoices(const PF_PopupDef& popup);

class AeSession {
 public:
  AeSession(AeEffect& effect, FrameSource& source, AeOptions options);
  ~AeSession();
  AeSession(const AeSession&) = delete;
  AeSession& operator=(const AeSession&) = delete;

  PF_Err about(std::string& text);
  PF_Err globalSetup();
  PF_Err paramsSetup();
  PF_Err sequenceSetup();
  // Frame set-up, render and frame set-down of frame `index`; on success the
  // output world is converted into `out` with `bits` a sample.
  PF_Err render(int index, Frame& out, int bits);
  // The same, leaving the output world as the effect rendered it. After
  // either, hostError() holds what the host failed at during the frame's
  // commands (a frame that could not be read, also when the effect went on
  // without it) and renderMessage() the render command's return_msg.
  PF_Err render(int index, World& out);
  const std::string& renderMessage() const { return renderMessage_; }
  PF_Err sequenceSetdown();
  PF_Err globalSetdown();
  // A project saved and opened again: flatten (the record's bytes are kept
  // in `stored` and its handle disposed of), then re-set-up from a new
  // handle holding those bytes.
  PF_Err sequenceFlatten(std::vector<uint8_t>& stored);
  PF_Err sequenceResetup(const std::vector<uint8_t>& stored);
  // What a host sends after a supervised parameter changed.
  PF_Err updateParamsUI();
  // Any command, with the current parameters.
  PF_Err send(PF_Cmd cmd, PF_LayerDef* output = nullptr, void* extra = nullptr);

  // The parameters after the input layer, as the effect added them.
  std::vector<AeParam>& params() { return params_; }
  // Sets a parameter from text: a decimal for a slider (16.16, rounded), a
  // choice's number or slug for a popup, 1/0 (on/off, true/false) for a
  // check box. The key may also be the parameter's id. False with a reason
  // for an unknown key (listing the keys), a malformed value or one outside
  // the valid range. The footage frames kept from earlier renders are read
  // again after a change.
  [[nodiscard]] bool setParam(const std::string& key, const std::string& value, std::string& error);

  // return_msg of the last command.
  std::string message() const { return out_.return_msg; }
  A_long outFlags() const { return out_.out_flags; }
  A_long numParams() const { return out_.num_params; }
  bool deep() const { return options_.deep && (out_.out_flags & PF_OutFlag_DEEP_COLOR_AWARE) != 0; }
  // The project's bit depth, changed between renders.
  void setDeep(bool deep) { options_.deep = deep; }
  // Frames the composition renders: its frame times before the footage's end.
  int outputCount() const;
  // Checked-out frames not yet checked in.
  int checkedOut() const { return static_cast<int>(checkouts_.size()); }
  // Footage frames kept from earlier commands (world_cache.h).
  int keptFrames() const { return static_cast<int>(frames_.size()); }
  // A failure of the host itself during the last command (a frame that could
  // not be read), or empty.
  const std::string& hostError() const { return hostError_; }

  // The cancel switch (e.g. set by a signal handler): progress and check-out
  // then answer PF_Interrupt_CANCEL.
  void setCancel(const std::atomic<bool>* cancel) { cancel_ = cancel; }
  // Called with each progress report of the effect.
  void setProgress(std::function<void(A_long count, A_long total)> f) { progress_ = std::move(f); }

  PF_InData& inData() { return in_; }
  PF_OutData& outData() { return out_; }
  AEGP_FootageInterp& footageInterpretation() { return footage_.interp; }

  // Host time of output frame n (time_step units a frame).
  A_long frameTime(int n) const { return static_cast<A_long>(n) * in_.time_step; }

  // --- used by the host's callbacks and suites ----------------------------
  static AeSession* active();
  static AeSession* fromRef(PF_ProgPtr ref);
  bool withholds(const char* suite) const;
  PF_Err checkout(A_long index, A_long time, A_long timeStep, uint32_t timeScale, PF_ParamDef* param);
  PF_Err checkin(PF_ParamDef* param);
  PF_Err addParam(PF_ParamDef* def);
  PF_Err reportProgress(A_long count, A_long total);
  bool cancelled() const { return cancel_ != nullptr && cancel_->load(std::memory_order_relaxed); }

  struct Item {
    AEGP_ItemType type;
    AEGP_FootageInterp interp;
  };
  struct Comp {
    double frameRate;
  };
  struct Layer {
    Item* source;
    Comp* parent;
  };
  Layer* layer(AEGP_LayerH h);
  Item* item(AEGP_ItemH h);
  Comp* comp(AEGP_CompH h);
  AEGP_LayerH layerHandle() { return reinterpret_cast<AEGP_LayerH>(&layer_); }
  AEGP_CompH compOf(Item* i) { return i == &nested_ ? reinterpret_cast<AEGP_CompH>(&nestedComp_) : nullptr; }

 private:
  bool loadWorld(int index, World& world);
  // A world of the session's depth; false (with hostError_) when the host
  // cannot hold it.
  bool allocateWorld(World& world, int width, int height, WorldPixels pixels = WorldPixels::kCleared);
  // Footage frame `index` in a world of the session's size and depth, from
  // the kept frames or read into one and kept; PF_Err_OUT_OF_MEMORY or
  // PF_Err_INTERNAL_STRUCT_DAMAGED (with hostError_) when it cannot be had.
  PF_Err frameWorld(int index, std::shared_ptr<World>& world);
  std::vector<PF_ParamDef*> paramList(PF_ParamDef& layerParam);
  [[nodiscard]] bool assignParam(const std::string& key, const std::string& value, std::string& error);

  AeEffect& effect_;
  FrameSource& source_;
  AeOptions options_;
  PF_InData in_{};
  PF_OutData out_{};
  PF_UtilCallbacks utils_{};
  bool addingParams_ = false;
  std::vector<std::string> groups_;  // slugs of the groups open while parameters are added
  std::vector<AeParam> params_;
  std::vector<std::shared_ptr<World>> checkouts_;
  // The footage frames read, kept across renders: the input and the
  // checked-out frames of a render are mostly those of the one before.
  WorldCache frames_;
  std::string hostError_;
  std::string renderMessage_;
  const std::atomic<bool>* cancel_ = nullptr;
  std::function<void(A_long, A_long)> progress_;
  bool globalUp_ = false;
  bool sequenceUp_ = false;

  Item footage_{};
  Item nested_{};  // a composition holding the footage
  Item other_{};   // an item of any other type
  Comp comp_{};
  Comp nestedComp_{};
  Layer layer_{};
};

}  // namespace vphost
