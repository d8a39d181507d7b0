// A host for the video-object filter algorithms: parameters by id, the
// frame rate, region, output and frame type set by the test, and a core
// library of recording stand-ins handed out by name (a name the test
// removes is missing, and the lookup records the framework's message).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "callback_algorithm_host.h"

namespace fxtest {

// What the stand-in exports were asked.
struct CoreCalls {
  // One record for each Init call; family tells which of the three Init exports was used.
  struct Init {
    std::string family;
    int32_t step, tolerance;
    int width, height, mode;
    void* user;
  };
  std::vector<Init> inits;
  // Each entry is a printed argument list led by the family, with the handle printed by %p.
  std::vector<std::string> params;  // the Param calls' arguments, printed
  struct Proc {
    void* handle;
    void* user;
    int32_t time;
    void* dst;
    int rowBytes, width, height;
  };
  std::vector<Proc> procs;
  int valid = 1;                     // kxObjIsValid's answer
  std::vector<int> validIds;         // the ids it was asked about
  // When set, every Init still records its call but returns null.
  bool refuseInit = false;
  int paramAnswer = 0, procAnswer = 0;
  // Handed back by each accepted Init; it is only passed and compared, never dereferenced.
  void* nextHandle = reinterpret_cast<void*>(uintptr_t{0x1234});
};

inline CoreCalls g_core;

inline std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a 512-byte buffer, which truncates longer output. The format attribute lets the
// compiler check the arguments against the format string.
inline std::string printed(const char* format, ...) {
  char buf[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

namespace stand_in {

// Records the call first, so a refused Init still appears in inits.
inline ObjHandle* init(const char* family, int32_t step, int32_t tol, int w, int h, int mode, void* user) {
  g_core.inits.push_back({family, step, tol, w, h, mode, user});
  return g_core.refuseInit ? nullptr : static_cast<ObjHandle*>(g_core.nextHandle);
}
// The frame and progress callbacks are dropped; only the values that can be compared are recorded.
inline ObjHandle* rez2XInit(FrameGetCallback, ProgressCallback, void* u, int32_t s, int32_t t, int w, int h, int m) {
  return init("2x", s, t, w, h, m, u);
}
inline ObjHandle* rezDI2XInit(FrameGetCallback, ProgressCallback, void* u, int32_t s, int32_t t, int w, int h, int m) {
  return init("di2x", s, t, w, h, m, u);
}
inline ObjHandle* deInterlaceInit(FrameGetCallback, ProgressCallback, void* u, int32_t s, int32_t t, int w, int h,
                                  int m) {
  return init("di", s, t, w, h, m, u);
}
inline int rez2XParam(ObjHandle* h, int32_t step, float thr, float luma, float temporal, float sk, float se, int nr,
                      int cs, int ct, int grain) {
  // The float arguments reach %g promoted to double.
  g_core.params.push_back(printed("2x %p %d %g %g %g %g %g %d %d %d %d", static_cast<void*>(h), step, thr, luma,
                                  temporal, sk, se, nr, cs, ct, grain));
  return g_core.paramAnswer;
}
inline int rezDI2XParam(ObjHandle* h, int32_t step, int lower, int mc, float dthr, float fusion, float bal, float thr,
                        float luma, float temporal, float sk, float se, int nr, int cs, int ct, int grain) {
  g_core.params.push_back(printed("di2x %p %d %d %d %g %g %g %g %g %g %g %g %d %d %d %d", static_cast<void*>(h), step,
                                  lower, mc, dthr, fusion, bal, thr, luma, temporal, sk, se, nr, cs, ct, grain));
  return g_core.paramAnswer;
}
inline int deInterlaceParam(ObjHandle* h, int lower, int mc, float thr, float fusion, float bal, int32_t step) {
  g_core.params.push_back(
      printed("di %p %d %d %g %g %g %d", static_cast<void*>(h), lower, mc, thr, fusion, bal, step));
  return g_core.paramAnswer;
}
// All three Proc exports map here, so procs holds their calls without a family tag.
inline int proc(ObjHandle* h, void* user, int32_t time, void* dst, int rowBytes, int w, int hh) {
  g_core.procs.push_back({h, user, time, dst, rowBytes, w, hh});
  return g_core.procAnswer;
}
// Records the asked id and answers valid, whatever the handle.
inline int isValid(ObjHandle*, int id) {
  g_core.validIds.push_back(id);
  return g_core.valid;
}
inline int objFree(ObjHandle*) { return 1; }

}  // namespace stand_in

inline void* standInExport(const std::string& name) {
  // An unknown name gives null, just as a name the host lists in missing does.
  static const std::map<std::string, void*> kExports = {
      {"kxRez2XInit", reinterpret_cast<void*>(&stand_in::rez2XInit)},
      {"kxRezDI2XInit", reinterpret_cast<void*>(&stand_in::rezDI2XInit)},
      {"kxDeInterlaceInit", reinterpret_cast<void*>(&stand_in::deInterlaceInit)},
      {"kxRez2XParam", reinterpret_cast<void*>(&stand_in::rez2XParam)},
      {"kxRezDI2XParam", reinterpret_cast<void*>(&stand_in::rezDI2XParam)},
      {"kxDeInterlaceParam", reinterpret_cast<void*>(&stand_in::deInterlaceParam)},
      {"kxRez2XProc", reinterpret_cast<void*>(&stand_in::proc)},
      {"kxRezDI2XProc", reinterpret_cast<void*>(&stand_in::proc)},
      {"kxDeInterlaceProc", reinterpret_cast<void*>(&stand_in::proc)},
      {"kxObjIsValid", reinterpret_cast<void*>(&stand_in::isValid)},
      {"kxObjFree", reinterpret_cast<void*>(&stand_in::objFree)},
  };
  const auto it = kExports.find(name);
  return it != kExports.end() ? it->second : nullptr;
}

// Algorithm is BaseEnlargeRender or BaseDI5fRender; the filter's own
// accessors are added by the test's subclass.
template <class Algorithm>
class MockCallbackHost : public Algorithm {
 public:
  MockCallbackHost() { g_core = CoreCalls{}; }

  // Parameter values by id; an id not set reads as 0.
  std::map<int, float> values;
  std::set<std::string> missing;
  bool conditions = true, deep = false;
  int regionWidth = 176, regionHeight = 112;
  int outputWidth = 352, outputHeight = 224;
  int frameType = 1;
  double fps = 25;
  int currentTime = 96;
  // The processing data the algorithm stored. deallocKX and setProcessingData keep it in step with
  // deallocs.
  void* held = nullptr;
  int deallocs = 0, completes = 0;
  std::optional<std::string> message;
  unsigned char outputPixels[16] = {};

  float getFloatValue(int id) override { return values.count(id) != 0 ? values[id] : 0.0f; }
  int getIntValue(int id) override { return truncatedInt(getFloatValue(id)); }
  bool isDeep() override { return deep; }
  bool conditionsValid() override { return conditions; }
  int getInputImageWidth() override { return regionWidth; }
  int getInputImageHeight() override { return regionHeight; }
  unsigned char* getOutputImagePtr() override { return outputPixels; }
  // 4 bytes a pixel, or 8 when deep: 352 gives 1408 or 2816.
  int getOutputRowBytes() override { return outputWidth * (deep ? 8 : 4); }
  int getOutputHeight() override { return outputHeight; }
  int getOutputWidth() override { return outputWidth; }
  // A removed name records the framework's message and returns null before the export table is
  // consulted.
  void* getDLLFunctionPtr(const char* name) override {
    if (missing.count(name) != 0) {
      message = std::string("Could not load DLL function '") + name + "'";
      return nullptr;
    }
    return standInExport(name);
  }
  void setErrorMessage(const char* text) override { message = text; }
  void checkForChanges() override {}
  // Returns 0 and counts nothing when no data is held; otherwise counts one free and clears held.
  int deallocKX() override {
    if (held == nullptr) return 0;
    ++deallocs;
    held = nullptr;
    return 1;
  }
  void* getProcessingData() override { return held; }
  // Storing a different pointer frees the one held first. Storing the same pointer again frees
  // nothing.
  void setProcessingData(void* h) override {
    if (h != held) static_cast<void>(deallocKX());
    held = h;
  }
  // The host itself is the user pointer, which Init and Proc records can be compared against.
  void* getInData() override { return this; }
  int getFrameType() override { return frameType; }
  int getCurrentTime() override { return currentTime; }
  int getTimeStep() override { return 8; }
  double getFPS() override { return fps; }
  int getTimeChange() override { return 1; }
  FrameGetCallback getAFrameProcPtr() override { return nullptr; }
  ProgressCallback getProgressProcPtr() override { return nullptr; }
  void complete() override { ++completes; }
  // Returns null for any size; the input image accessors below likewise give null and 0.
  unsigned char* allocatePtrData(unsigned long) override { return nullptr; }
  void releasePtrData() override {}
  unsigned char* getInputImagePtr() override { return nullptr; }
  int getInputImageRowBytes() override { return 0; }
  bool progress(int, int) override { return false; }
};

}  // namespace fxtest
