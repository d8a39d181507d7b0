// A core library whose video-object functions only record their arguments
// (RecordedCalls, exported as `recordedCalls`): for the effects' values and
// their objects' lifecycle. Objects are small tokens with a type id.
#include <cstdint>
#include <map>

#include "recording_core.h"
#include "vidproc.h"

// Each exported Init, Param and Proc entry point hands its arguments to a shared recorder in the
// anonymous namespace, which stores them in recordedCalls and bumps a counter. Handles are
// consecutive integers from 0x100 cast to ObjHandle*, and the map from objects() ties each live
// one to the 8-bit or 16-bit type id that mode chose. Param and Proc give the test-set paramAnswer
// or procAnswer only for a handle still in that map, else ERR_BAD_HANDLE. kxObjFree erases the
// entry, so later Param, Proc and kxObjIsValid calls refuse a freed handle.
#define RECORDING_EXPORT extern "C" __attribute__((visibility("default")))

extern "C" {
__attribute__((visibility("default"))) RecordedCalls recordedCalls = {};
}

namespace {

// A function-local static, so the map exists on first use from any export whatever the order of
// static initialisation.
std::map<uintptr_t, int>& objects() {
  static std::map<uintptr_t, int> live;
  return live;
}

ObjHandle* init(int family, int id8, int id16, int32_t duration, int32_t tolerance, int w, int h, int mode) {
  RecordedCalls& r = recordedCalls;
  ++r.inits;
  r.initFamily = family;
  r.initDuration = duration;
  r.initTolerance = tolerance;
  r.initWidth = w;
  r.initHeight = h;
  r.initMode = mode;
  // Every argument is recorded before this test, so a refused call or a bad mode still leaves them
  // for the test to read; only mode 1 (8-bit id) or mode 2 (16-bit id) makes an object.
  if (r.refuseInit != 0 || (mode != 1 && mode != 2)) return nullptr;
  // Tokens are never reused and never null: after 0x100 and 0x101 the next Init gives 0x102 even
  // if both earlier ones were freed.
  static uintptr_t next = 0x100;
  const uintptr_t token = next++;
  objects()[token] = mode == 1 ? id8 : id16;
  r.live = static_cast<int>(objects().size());
  return reinterpret_cast<ObjHandle*>(token);
}

// Checks presence only, not the type id; kxObjIsValid checks both.
bool known(ObjHandle* h) { return objects().count(reinterpret_cast<uintptr_t>(h)) != 0; }

// Shared by the Rez2X and RezDI2X Param calls; kxDeInterlaceParam does not use it and counts
// params itself.
void values(int32_t duration, float threshold, float luma, float temporal, float kernel, float edge, int nr,
            int cs, int ct, int grain) {
  RecordedCalls& r = recordedCalls;
  ++r.params;
  r.paramDuration = duration;
  r.threshold = threshold;
  r.lumaThreshold = luma;
  r.temporal = temporal;
  r.sharpKernel = kernel;
  r.sharpEdge = edge;
  r.nrLevel = nr;
  r.chromaSpatial = cs;
  r.chromaTemporal = ct;
  r.grain = grain;
}

int proc(ObjHandle* h, int32_t time, int rowBytes, int w, int hgt) {
  RecordedCalls& r = recordedCalls;
  ++r.procs;
  r.procTime = time;
  r.procWidth = w;
  r.procHeight = hgt;
  r.procRowBytes = rowBytes;
  // Proc's arguments are recorded even for an unknown handle.
  return known(h) ? r.procAnswer : ERR_BAD_HANDLE;
}

}  // namespace

// The family numbers 1, 2 and 3 are what init stores as initFamily; the callbacks and context
// pointer are ignored.
RECORDING_EXPORT ObjHandle* kxRez2XInit(FrameGetCallback, ProgressCallback, void*, int32_t d, int32_t t, int w, int h,
                                        int mode) {
  return init(1, KX_ID_REZ2X_8U, KX_ID_REZ2X_16U, d, t, w, h, mode);
}
RECORDING_EXPORT ObjHandle* kxRezDI2XInit(FrameGetCallback, ProgressCallback, void*, int32_t d, int32_t t, int w,
                                          int h, int mode) {
  return init(2, KX_ID_REZDI2X_8U, KX_ID_REZDI2X_16U, d, t, w, h, mode);
}
RECORDING_EXPORT ObjHandle* kxDeInterlaceInit(FrameGetCallback, ProgressCallback, void*, int32_t d, int32_t t, int w,
                                              int h, int mode) {
  return init(3, KX_ID_DEINTERLACE_8U, KX_ID_DEINTERLACE_16U, d, t, w, h, mode);
}

RECORDING_EXPORT int kxRez2XParam(ObjHandle* h, int32_t d, float threshold, float luma, float temporal, float kernel,
                                  float edge, int nr, int cs, int ct, int grain) {
  values(d, threshold, luma, temporal, kernel, edge, nr, cs, ct, grain);
  // Set after values(), which leaves paramFamily alone.
  recordedCalls.paramFamily = 1;
  return known(h) ? recordedCalls.paramAnswer : ERR_BAD_HANDLE;
}
RECORDING_EXPORT int kxRezDI2XParam(ObjHandle* h, int32_t d, int lower, int candidates, float diThreshold,
                                    float fusion, float balance, float threshold, float luma, float temporal,
                                    float kernel, float edge, int nr, int cs, int ct, int grain) {
  values(d, threshold, luma, temporal, kernel, edge, nr, cs, ct, grain);
  RecordedCalls& r = recordedCalls;
  r.paramFamily = 2;
  r.lowerFieldFirst = lower;
  r.motionCandidates = candidates;
  r.diThreshold = diThreshold;
  r.fusion = fusion;
  r.balance = balance;
  return known(h) ? r.paramAnswer : ERR_BAD_HANDLE;
}
RECORDING_EXPORT int kxDeInterlaceParam(ObjHandle* h, int lower, int candidates, float threshold, float fusion,
                                        float balance, int32_t d) {
  RecordedCalls& r = recordedCalls;
  ++r.params;
  r.paramFamily = 3;
  r.lowerFieldFirst = lower;
  r.motionCandidates = candidates;
  // The deinterlacer's threshold goes into diThreshold, so threshold keeps whatever an earlier
  // Param call stored.
  r.diThreshold = threshold;
  r.fusion = fusion;
  r.balance = balance;
  r.paramDuration = d;
  return known(h) ? r.paramAnswer : ERR_BAD_HANDLE;
}

// The frame buffer pointers are ignored; only time, row bytes and size are recorded.
RECORDING_EXPORT int kxRez2XProc(ObjHandle* h, void*, int32_t t, void*, int rb, int w, int hgt) {
  return proc(h, t, rb, w, hgt);
}
RECORDING_EXPORT int kxRezDI2XProc(ObjHandle* h, void*, int32_t t, void*, int rb, int w, int hgt) {
  return proc(h, t, rb, w, hgt);
}
RECORDING_EXPORT int kxDeInterlaceProc(ObjHandle* h, void*, int32_t t, void*, int rb, int w, int hgt) {
  return proc(h, t, rb, w, hgt);
}

RECORDING_EXPORT int kxObjIsValid(ObjHandle* h, int id) {
  const auto it = objects().find(reinterpret_cast<uintptr_t>(h));
  // An 8-bit object checked against its 16-bit id gives 0, as does a freed handle.
  return it != objects().end() && it->second == id ? 1 : 0;
}

RECORDING_EXPORT int kxObjFree(ObjHandle* h) {
  const bool found = objects().erase(reinterpret_cast<uintptr_t>(h)) != 0;
  ++recordedCalls.freeCalls;
  // Freeing one handle twice leaves freeCalls at 2 and frees at 1.
  recordedCalls.frees += found ? 1 : 0;
  recordedCalls.live = static_cast<int>(objects().size());
  return found ? 1 : 0;
}
