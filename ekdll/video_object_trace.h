// The trace records the Init and Proc functions of the 2x families write,
// 64-bit correct: pointers and handle tokens through traceAddress (the full
// value for "%lx"), 32-bit times widened for "%ld". Nothing is formatted
// while records are off.
#pragma once

#include <cstdint>

#include "image/debug/trace.h"
#include "vidproc.h"

template <class Fn>
inline unsigned long traceFunction(Fn* fn) {
  return traceAddress(reinterpret_cast<const void*>(fn));
}

// "%lx %lx %lx %ld %ld, %d, %d %d rc=%lx": getFrame, progress, user,
// frameDuration, tolerance, width, height, mode, the handle (0 when refused).
inline int traceInitRecord(const char* label, FrameGetCallback getFrame, ProgressCallback progress, const void* user,
                           int32_t frameDuration, int32_t tolerance, int width, int height, int mode,
                           const ObjHandle* handle) {
  if ((getTraceMask() & kTraceRecords) == 0) return 0;
  return traceFmt(label, "%lx %lx %lx %ld %ld, %d, %d %d rc=%lx", traceFunction(getFrame), traceFunction(progress),
                  traceAddress(user), static_cast<long>(frameDuration), static_cast<long>(tolerance), width, height,
                  mode, traceAddress(handle));
}

// "%lx %lx %ld %lx  %d %d %d - rc=%d": handle, user, time, dst, row bytes,
// width, height and the result.
inline int traceProcRecord(const char* label, const ObjHandle* handle, const void* user, int32_t time,
                           const void* dst, int dstRowBytes, int dstWidth, int dstHeight, int rc) {
  if ((getTraceMask() & kTraceRecords) == 0) return 0;
  return traceFmt(label, "%lx %lx %ld %lx  %d %d %d - rc=%d", traceAddress(handle), traceAddress(user),
                  static_cast<long>(time), traceAddress(dst), dstRowBytes, dstWidth, dstHeight, rc);
}
