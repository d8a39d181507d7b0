// The FxPlug host: a filter module loaded by path, and a session that drives
// one filter over one clip as Final Cut Pro or Motion do: the filter made
// through the module's factory, its parameters declared and set, and for each
// frame frameSetup, renderOutput and frameCleanup, once for a progressive
// clip or once a field (at n and n + 0.5) for an interlaced one, the fields
// being bitmaps over every other row of the frame. Input and output bitmaps
// are ARGB or RGBA of 8 or 16 bits or float; a float render says so in the
// render information's depth. The framework's log lines are kept.
//
//   FxModule module;  module.load(path, error);
//   FxSession s(module, source, options);
//   s.createFilter(error); s.addParameters(); s.setParam("radius", "1.5", error);
//   for each frame s.render(n, frame, bits);
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "bitmap_frames.h"
#include "frame_source.h"
#include "fx_filter.h"
#include "fx_log.h"
#include "shared_module.h"

namespace vphost {

class FxModule {
 public:
  // Opens the module and finds its factory and description; false with a
  // reason.
  [[nodiscard]] bool load(const std::string& path, std::string& error);
  FxPlugFactory factory() const { return factory_; }
  const FxBundleInfo& info() const { return *info_; }
  const std::string& path() const { return module_.path(); }
  // The framework's log switch, found through the module; NULL without.
  void (*logSwitch() const)(FxLogSink, void*) { return logSwitch_; }

 private:
  SharedModule module_;
  FxPlugFactory factory_ = nullptr;
  const FxBundleInfo* info_ = nullptr;
  void (*logSwitch_)(FxLogSink, void*) = nullptr;
};

// True when the module at `path` holds an FxPlug filter.
bool isFxModule(const std::string& path);

enum class FxHostKind { kFinalCutPro, kMotion };

struct FxOptions {
  FxHostKind host = FxHostKind::kFinalCutPro;
  double frameRate = 25.0;
  FieldOrder fieldOrder = FieldOrder::kProgressive;
  BitmapFormat format;
  unsigned outputPixelFormat = kFxPixelFormatARGB;  // as `format` unless a test asks otherwise
  bool outputFormatSet = false;
  unsigned quality = 2;
  std::vector<std::string> withheldProtocols;  // protocols the host pretends not to have
};

struct FxParam {
  enum class Kind { kFloatSlider, kPopup, kToggle, kGroupStart, kGroupEnd };
  Kind kind = Kind::kFloatSlider;
  std::string key;  // slug of the name; empty for a group
  std::string name;
  unsigned id = 0;
  double value = 0, dephault = 0, min = 0, max = 0, delta = 0;
  std::vector<std::string> entries;
};

enum class FxRenderResult {
  kDone,       // every render answered YES
  kRefused,    // a render answered NO
  kCancelled,  // the user cancelled
  kHostError,  // the host could not read a frame or lacked memory
};

// How the framework logs each error it records.
inline constexpr const char* kErrorLinePrefix = "Error message - ";

class FxSession : public FxHostAPIManager {
 public:
  FxSession(FxModule& module, FrameSource& source, FxOptions options);
  ~FxSession();
  FxSession(const FxSession&) = delete;
  FxSession& operator=(const FxSession&) = delete;

  // The filter from the factory; false when it answered NULL.
  [[nodiscard]] bool createFilter();
  FxFilter* filter() const { return filter_; }
  [[nodiscard]] bool addParameters();
  std::vector<FxParam>& params() { return params_; }
  // A decimal for a slider, a choice's number (from 1) or slug for a popup,
  // 1/0 (on/off, true/false) for a toggle; false with a reason.
  [[nodiscard]] bool setParam(const std::string& key, const std::string& value, std::string& error);

  // Renders frame `index` (both fields of an interlaced clip) into `out` with
  // `bits` a sample.
  FxRenderResult render(int index, Frame& out, int bits);
  // The same, leaving the output buffer as the filter rendered it.
  FxRenderResult render(int index, FxRef<FrameBuffer>& out);
  // The last error the framework logged during the last render, or empty.
  const std::string& renderMessage() const { return renderMessage_; }
  const std::string& hostError() const { return hostError_; }
  // The last render, at 16 bits or in floats, gave its input back unchanged
  // (sameSamples in every pass): what a filter that works on 8-bit frames
  // only does with deeper ones.
  bool deepFrameUnchanged() const { return deepUnchanged_; }
  std::vector<std::string> log() const;
  int renderCalls() const { return renderCalls_; }

  void setCancel(const std::atomic<bool>* cancel) { cancel_ = cancel; }
  void setProgress(std::function<void(double)> f) { progress_ = std::move(f); }

  void* apiForProtocol(const char* protocol) override;

  // --- the host objects' work ---------------------------------------------
  bool inputBitmap(FxBitmap** bitmap, double time);
  bool cancelled() const { return cancel_ != nullptr && cancel_->load(std::memory_order_relaxed); }
  void reportProgress(double fraction) {
    if (progress_) progress_(fraction);
  }
  const FxParam* param(unsigned id) const;
  FxParam* addParam(FxParam p);
  const FxOptions& options() const { return options_; }
  int frameCount() const { return source_.count(); }

 private:
  struct Apis;
  FrameBuffer* loadFrame(int index);
  bool fieldBitmap(FxBitmap** bitmap, double time);
  unsigned fieldAt(double time) const;

  FxModule& module_;
  FrameSource& source_;
  FxOptions options_;
  FxFilter* filter_ = nullptr;
  Apis* apis_ = nullptr;
  std::vector<FxParam> params_;
  // The frames read last, the most recent at the back: enough for a filter
  // that reads nine frames around each render, one render after another,
  // without reading a frame twice.
  static constexpr size_t kCachedFrames = 10;
  std::vector<std::pair<int, FxRef<FrameBuffer>>> cached_;
  std::string hostError_;
  std::string renderMessage_;
  bool deepUnchanged_ = false;
  const std::atomic<bool>* cancel_ = nullptr;
  std::function<void(double)> progress_;
  mutable std::mutex logLock_;
  std::vector<std::string> log_;
  int renderCalls_ = 0;
};

}  // namespace vphost
