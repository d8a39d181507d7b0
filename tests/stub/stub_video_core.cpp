// A core library with the video objects' Init, Param and handle functions
// but no Proc: a handle is its type id, every call is counted and the last
// Init and Param arguments are kept, so that a test sees which object a
// filter keeps, frees and makes, and what it asks of it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Fetch = int (*)(void*, int32_t, void*, int, int, int, int*);
using Progress = int (*)(void*);

void* handleOf(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }

}  // namespace

extern "C" {
// Counters and the last call's values, read by the tests through dlsym.
__attribute__((visibility("default"))) int stubInits = 0;
__attribute__((visibility("default"))) int stubFrees = 0;
__attribute__((visibility("default"))) int stubParams = 0;
__attribute__((visibility("default"))) int stubLastId = 0;      // of the last Init
__attribute__((visibility("default"))) int stubInitArgs[4];     // step, tolerance, width, height
__attribute__((visibility("default"))) int stubParamStep = 0;
__attribute__((visibility("default"))) int stubParamLowerFirst = -1;
__attribute__((visibility("default"))) int stubParamInts[4];    // nrLevel, chromaSpatial, chromaTemporal, grain
__attribute__((visibility("default"))) float stubParamFloats[5]; // threshold, lumaThreshold, temporal, sharp x2
__attribute__((visibility("default"))) int stubParamAnswer = 0;
__attribute__((visibility("default"))) int stubRefuseInit = 0;  // Init answers NULL
}

namespace {

void* init(int base, int step, int tolerance, int width, int height, int mode) {
  ++stubInits;
  if (stubRefuseInit != 0) return nullptr;
  stubLastId = base + (mode == 2 ? 1 : 0);
  stubInitArgs[0] = step;
  stubInitArgs[1] = tolerance;
  stubInitArgs[2] = width;
  stubInitArgs[3] = height;
  return handleOf(stubLastId);
}

}  // namespace

STUB_EXPORT void* kxRez2XInit(Fetch, Progress, void*, int32_t step, int32_t tolerance, int width, int height,
                              int mode) {
  return init(63957, step, tolerance, width, height, mode);
}

STUB_EXPORT void* kxRezDI2XInit(Fetch, Progress, void*, int32_t step, int32_t tolerance, int width, int height,
                                int mode) {
  return init(64057, step, tolerance, width, height, mode);
}

STUB_EXPORT void* kxDeInterlaceInit(Fetch, Progress, void*, int32_t step, int32_t tolerance, int width, int height,
                                    int mode) {
  return init(63857, step, tolerance, width, height, mode);
}

STUB_EXPORT int kxRez2XParam(void*, int32_t step, float threshold, float lumaThreshold, float temporal,
                             float sharpKernel, float sharpEdge, int nrLevel, int chromaSpatial, int chromaTemporal,
                             int grain) {
  ++stubParams;
  stubParamStep = step;
  const float f[5] = {threshold, lumaThreshold, temporal, sharpKernel, sharpEdge};
  for (int i = 0; i < 5; ++i) stubParamFloats[i] = f[i];
  const int n[4] = {nrLevel, chromaSpatial, chromaTemporal, grain};
  for (int i = 0; i < 4; ++i) stubParamInts[i] = n[i];
  return stubParamAnswer;
}

STUB_EXPORT int kxRezDI2XParam(void* h, int32_t step, int lowerFirst, int, float, float, float, float threshold,
                               float lumaThreshold, float temporal, float sharpKernel, float sharpEdge, int nrLevel,
                               int chromaSpatial, int chromaTemporal, int grain) {
  stubParamLowerFirst = lowerFirst;
  return kxRez2XParam(h, step, threshold, lumaThreshold, temporal, sharpKernel, sharpEdge, nrLevel, chromaSpatial,
                      chromaTemporal, grain);
}

STUB_EXPORT int kxDeInterlaceParam(void*, int lowerFirst, int candidates, float threshold, float, float balance,
                                   int32_t step) {
  ++stubParams;
  stubParamLowerFirst = lowerFirst;
  stubParamInts[0] = candidates;
  stubParamFloats[0] = threshold;
  stubParamFloats[1] = balance;
  stubParamStep = step;
  return stubParamAnswer;
}

STUB_EXPORT int kxObjIsValid(void* h, int id) { return reinterpret_cast<intptr_t>(h) == id ? 1 : 0; }

STUB_EXPORT int kxObjFree(void*) { return ++stubFrees, 1; }

// At unload, the counters into the file $VP_STUB_REPORT names (when set),
// for tests that run the stand-in in another process.
__attribute__((destructor)) static void reportCalls() {
  const char* path = std::getenv("VP_STUB_REPORT");
  if (path == nullptr) return;
  if (FILE* f = std::fopen(path, "w")) {
    std::fprintf(f, "inits %d frees %d params %d last %d %dx%d\n", stubInits, stubFrees, stubParams, stubLastId,
                 stubInitArgs[2], stubInitArgs[3]);
    std::fclose(f);
  }
}
