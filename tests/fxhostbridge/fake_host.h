// A host for the framework's tests: bitmaps handed out by time, parameters
// by id, progress and cancel recorded, protocols withheld on request.
#pragma once

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fx_host_api.h"
#include "fx_log.h"

namespace fxtest {

// A bitmap of w x h with rows of `rowBytes` (0: packed), one reference for
// the caller.
inline FxBitmap* makeBitmap(unsigned w, unsigned h, unsigned depth, unsigned format, size_t rowBytes = 0,
                            unsigned fieldOrder = 0, unsigned field = 0) {
  FxImageInfo info;
  info.width = w;
  info.height = h;
  info.depth = depth;
  info.pixelFormat = format;
  info.fieldOrder = fieldOrder;
  info.field = field;
  if (rowBytes == 0) return FxBitmap::initWithInfo(info);
  FxImageInfo whole = info;
  // The backing bitmap is as wide as the pixels of four samples that fit in `rowBytes`; for
  // example, rowBytes 7680 at depth 16 gives 7680 / 2 / 4 = 960 pixels. The visible bitmap then
  // wraps its memory with that row stride.
  whole.width = static_cast<unsigned>(rowBytes / (depth / 8) / 4);
  // `store` gives up its own reference at return; the wrapped bitmap is handed `store.get()` as
  // its last argument.
  FxRef<FxBitmap> store = FxRef<FxBitmap>::adopt(FxBitmap::initWithInfo(whole));
  return FxBitmap::wrap(info, store->dataPtr(), rowBytes, store.get());
}

class FakeHost : public FxHostAPIManager {
 public:
  // Each API object keeps a pointer back to this host, so its answers read the public fields below
  // as they stand at the time of the call.
  FakeHost() : temporal_(this), retrieval_(this), progress_(this), timing_(this), capabilities_(this) {}
  ~FakeHost() {
    // Releases the one reference that `setBitmap` took for each stored bitmap.
    for (auto& [t, b] : bitmaps) b->release();
  }
  // Hands out `b` (retained) for requests at time t.
  void setBitmap(double t, FxBitmap* b) {
    // Retaining before releasing the old entry keeps the count above zero when the same bitmap is
    // set again at the same time.
    b->retain();
    if (bitmaps.count(t) != 0) bitmaps[t]->release();
    bitmaps[t] = b;
  }

  void* apiForProtocol(const char* p) override {
    const std::string name = p;
    // A withheld name returns null even for a protocol this host serves. The casts make the
    // `void*` point at the interface's own subobject.
    if (withheld.count(name) != 0) return nullptr;
    if (name == FxTemporalImageAPI::kProtocol) return static_cast<FxTemporalImageAPI*>(&temporal_);
    if (name == FxParameterRetrievalAPI::kProtocol) return static_cast<FxParameterRetrievalAPI*>(&retrieval_);
    if (name == FxProgressAPI::kProtocol) return static_cast<FxProgressAPI*>(&progress_);
    if (name == FxTimingAPI::kProtocol) return static_cast<FxTimingAPI*>(&timing_);
    if (name == FxHostCapabilities::kProtocol) return static_cast<FxHostCapabilities*>(&capabilities_);
    return nullptr;
  }

  std::map<double, FxBitmap*> bitmaps;
  // Every requested time is recorded, including times that match no bitmap.
  std::vector<double> fetches;
  // Read with `operator[]`, so an id never set reads as 0 and is inserted.
  std::map<unsigned, double> values;
  std::vector<double> progressReports;
  bool cancel = false;
  std::set<std::string> withheld;
  // The timeline: its frame rate, the clip's first frame and length.
  unsigned fpsNumerator = 25, fpsDenominator = 1;
  double inPoint = 0, duration = 1000;
  bool finalCutPro = true;
  // Cancels from the n-th question on (0: never by count).
  int cancelAtQuestion = 0;
  int cancelQuestions = 0;

 private:
  struct Temporal final : FxTemporalImageAPI {
    explicit Temporal(FakeHost* h) : host(h) {}
    bool get(FxBitmap** b, double t) {
      host->fetches.push_back(t);
      // Times match within 1e-9 rather than exactly. The map's ascending order decides which match
      // wins, and the caller gets one retained reference. On a miss, `*b` is left untouched and
      // false is returned.
      for (auto& [time, bitmap] : host->bitmaps)
        if (std::fabs(time - t) < 1e-9) {
          bitmap->retain();
          *b = bitmap;
          return true;
        }
      return false;
    }
    bool getInputBitmap_withInfo_atTime(FxBitmap** b, const FxRenderInfo&, double t) override { return get(b, t); }
    bool getSourceBitmap_withInfo_atTime(FxBitmap** b, const FxRenderInfo&, double t) override { return get(b, t); }
    FakeHost* host;
  };
  struct Retrieval final : FxParameterRetrievalAPI {
    explicit Retrieval(FakeHost* h) : host(h) {}
    bool getFloatValue_fromParm_atTime(double* v, unsigned id, double) override {
      *v = host->values[id];
      return true;
    }
    bool getIntValue_fromParm_atTime(int* v, unsigned id, double) override {
      *v = static_cast<int>(host->values[id]);
      return true;
    }
    bool getBoolValue_fromParm_atTime(bool* v, unsigned id, double) override {
      *v = host->values[id] != 0;
      return true;
    }
    FakeHost* host;
  };
  struct Progress final : FxProgressAPI {
    explicit Progress(FakeHost* h) : host(h) {}
    void updateProgress(double f) override { host->progressReports.push_back(f); }
    bool userHasCancelled() override {
      // The count grows on every question, including those asked after a cancel.
      ++host->cancelQuestions;
      return host->cancel || (host->cancelAtQuestion > 0 && host->cancelQuestions >= host->cancelAtQuestion);
    }
    FakeHost* host;
  };
  struct Timing final : FxTimingAPI {
    explicit Timing(FakeHost* h) : host(h) {}
    unsigned timelineFpsNumeratorForEffect(const void*) override { return host->fpsNumerator; }
    unsigned timelineFpsDenominatorForEffect(const void*) override { return host->fpsDenominator; }
    double inPointOfTimelineForEffect(const void*) override { return host->inPoint; }
    double durationForEffect(const void*) override { return host->duration; }
    // Both duration questions answer the same `duration` field.
    double durationOfInputToFilter(const void*) override { return host->duration; }
    FakeHost* host;
  };
  struct Capabilities final : FxHostCapabilities {
    explicit Capabilities(FakeHost* h) : host(h) {}
    bool hostIsFCP() override { return host->finalCutPro; }
    FakeHost* host;
  };
  Temporal temporal_;
  Retrieval retrieval_;
  Progress progress_;
  Timing timing_;
  Capabilities capabilities_;
};

// The log lines written while it lives.
class LogCapture {
 public:
  // A single global sink is installed. The destructor clears it instead of restoring any earlier
  // sink.
  LogCapture() { FxLogSetSink(&LogCapture::keep, this); }
  ~LogCapture() { FxLogSetSink(nullptr, nullptr); }
  bool has(const std::string& line) const {
    // Only a whole, exact line counts as a match.
    for (const std::string& l : lines)
      if (l == line) return true;
    return false;
  }
  std::vector<std::string> lines;

 private:
  // The context pointer given to the sink is turned back into the capture that installed it.
  static void keep(void* self, const char* line) { static_cast<LogCapture*>(self)->lines.emplace_back(line); }
};

}  // namespace fxtest
