// The 2x enlargement video object: seven source frames and one 2x frame,
// driven by Init, Param + Proc per rendered frame, ClearCache and kxObjFree.
#include <cstdint>
#include <memory>

#include "export.h"
#include "image/debug/trace.h"
#include "pipeline/frames/Frame2X.h"
#include "pipeline/graph/owned_frames.h"
#include "pipeline/params/video_params.h"
#include "rez2x_values.h"
#include "video_object.h"
#include "video_object_trace.h"

namespace {

// Each object builds this many source frames, and the 2x frame is given their shared list.
constexpr int kSources = 7;

// What Param, Proc and ClearCache need of an object of either sample type.
class Rez2XObject : public VideoObject {
 public:
  // Values are taken in whole, and the object decides what cached work they uncache.
  virtual void param(int32_t frameDuration, const Rez2XParams& next) = 0;
  // Returns a status code: VP_STATUS_BAD_BUFFER for an output it cannot take, otherwise what
  // rendering answers.
  virtual int proc(void* user, int32_t time, void* dst, int dstRowBytes, int dstWidth, int dstHeight) = 0;
  virtual void clearCache() = 0;
};

// T is the sample type: uint8_t for mode 1, short otherwise (see kxRez2XInit).
template <class T>
class Rez2XContext final : public Rez2XObject {
 public:
  // The values the 2x frame reads through the address it was built with; Param overwrites them in
  // place.
  std::unique_ptr<Rez2XParams> params;
  // Holds the step between source times; Param changes it in place, so the 2x frame sees the new
  // step without being rebuilt.
  std::unique_ptr<DependTimes2X> deps;
  std::unique_ptr<OwnedFrames<CFrameYUVfromARGB<T>>> sources;
  std::unique_ptr<CFrame2XP<T>> result;

  Rez2XContext(FrameGetCallback getFrame, ProgressCallback progress, void* user, int32_t frameDuration,
               int32_t tolerance, int width, int height)
      : params(std::make_unique<Rez2XParams>()),
        deps(std::make_unique<DependTimes2X>(frameDuration)),
        sources(std::make_unique<OwnedFrames<CFrameYUVfromARGB<T>>>()) {
    for (int i = 0; i < kSources; ++i) sources->add(width, height, tolerance, getFrame, user);
    // Built last because it takes the addresses of the source list, deps and params; it is twice
    // the source size in each direction.
    result = std::make_unique<CFrame2XP<T>>(2 * width, 2 * height, tolerance, &sources->list, deps.get(),
                                            params.get(), progress, user);
  }
  // Members are released in this fixed order rather than the reverse declaration order, so result
  // goes last; changing the order changes which member outlives which.
  ~Rez2XContext() override {
    params.reset();
    deps.reset();
    sources.reset();
    result.reset();
  }

  // A frameDuration of 0 or below keeps the current step; only a positive, different step uncaches
  // the 2x frame, whose times depend on it.
  void param(int32_t frameDuration, const Rez2XParams& next) override {
    if (frameDuration > 0 && frameDuration != deps->step) {
      deps->step = frameDuration;
      result->time = TIME_NONE;
    }
    // Uncaches the 2x frame only when the new values differ enough from those it was computed
    // with.
    store2XValues(*result, *params, next);
    // False means the effective median is unchanged, e.g. from 4 to 5 (both map to 3), and cached
    // planes stay; from 0 to 2 every source and the 2x frame are uncached.
    if (setSourceChroma(*sources, next.chromaSpatial, false)) {
      sources->forEach([](CFrameYUVfromARGB<T>& s) { s.time = TIME_NONE; });
      result->time = TIME_NONE;
    }
  }

  // The buffer is checked before anything is touched, so a bad output leaves the object's state as
  // it was.
  int proc(void* user, int32_t time, void* dst, int dstRowBytes, int dstWidth, int dstHeight) override {
    if (!outputBufferOk<T>(dst, dstRowBytes, dstWidth, dstHeight)) return VP_STATUS_BAD_BUFFER;
    // The caller's user pointer goes to the 2x frame and every source before rendering, so frames
    // fetched during this call get this call's pointer.
    result->user = user;
    sources->forEach([&](CFrameYUVfromARGB<T>& s) { s.user = user; });
    // For 16-bit output the grain is shifted up by 7, e.g. a stored 3 is handed on as 384.
    return renderResult<T>(*result, time, dst, dstRowBytes, dstWidth, dstHeight, outputGrain<T>(params->grain));
  }

  // Only the 2x frame is invalidated; the source frames are left as they are.
  void clearCache() override { result->invalidate(); }
};

}  // namespace

// Mode 1 builds the 8-bit object and every other mode the short one; the trace below records the
// handle even when it is NULL.
VP_EXPORT ObjHandle* kxRez2XInit(FrameGetCallback getFrame, ProgressCallback progress, void* user,
                                 int32_t frameDuration, int32_t tolerance, int width, int height, int mode) {
  ObjHandle* h = createVideoObject(kRez2XIds, mode, width, height, 2, [&]() -> std::unique_ptr<VideoObject> {
    if (mode == 1)
      return std::make_unique<Rez2XContext<uint8_t>>(getFrame, progress, user, frameDuration, tolerance, width,
                                                     height);
    return std::make_unique<Rez2XContext<short>>(getFrame, progress, user, frameDuration, tolerance, width, height);
  });
  traceInitRecord("F: kxRez2XInit", getFrame, progress, user, frameDuration, tolerance, width, height, mode, h);
  return h;
}

VP_EXPORT int kxRez2XParam(ObjHandle* handle, int32_t frameDuration, float threshold, float lumaThreshold,
                           float temporal, float sharpKernel, float sharpEdge, int nrLevel, int chromaSpatial,
                           int chromaTemporal, int grain) {
  // Built before the handle is looked up; only the threshold passes through storedRez2XThreshold,
  // the rest are stored as given.
  const Rez2XParams next{storedRez2XThreshold(threshold), lumaThreshold, temporal, sharpKernel, sharpEdge,
                         nrLevel, chromaSpatial, chromaTemporal, grain};
  // ERR_BAD_HANDLE when the handle names no live 2x object, otherwise 0.
  const int rc = withVideoObject<Rez2XObject>(handle, kRez2XIds, int(ERR_BAD_HANDLE), [&](Rez2XObject& o, uint32_t) {
    o.param(frameDuration, next);
    return 0;
  });
  // Written only when the kTraceRecords bit of the mask is set.
  if ((getTraceMask() & kTraceRecords) != 0)
    traceFmt("F: kxRez2XParam", "%lx %d %f %f %f %f %f   %d %d %d %d rc=%d", traceAddress(handle),
             static_cast<int>(frameDuration), threshold, lumaThreshold, temporal, sharpKernel, sharpEdge, nrLevel,
             chromaSpatial, chromaTemporal, grain, rc);
  return rc;
}

VP_EXPORT int kxRez2XProc(ObjHandle* handle, void* user, int32_t time, void* dst, int dstRowBytes, int dstWidth,
                          int dstHeight) {
  // Set from the lambda's second argument, so it stays 0 when the handle is rejected; the dump
  // below relies on that.
  uint32_t id = 0;
  const int rc = withVideoObject<Rez2XObject>(handle, kRez2XIds, int(ERR_BAD_HANDLE), [&](Rez2XObject& o, uint32_t i) {
    id = i;
    return o.proc(user, time, dst, dstRowBytes, dstWidth, dstHeight);
  });
  // Any set trace bit turns on both the record and the image dump.
  if (getTraceMask() != 0) {
    traceProcRecord("F: kxRez2XProc - write ppm", handle, user, time, dst, dstRowBytes, dstWidth, dstHeight, rc);
    // The dump reads the buffer only when it can take the output; otherwise
    // (and for a rejected handle) it writes the header alone.
    const bool sixteen = id == KX_ID_REZ2X_16U;
    const bool readable = id != 0 && (sixteen ? outputBufferOk<short>(dst, dstRowBytes, dstWidth, dstHeight)
                                              : outputBufferOk<uint8_t>(dst, dstRowBytes, dstWidth, dstHeight));
    const int kind = !readable ? 0 : (sixteen ? 2 : 1);
    // NULL when dst is; otherwise it starts one sample width past dst, 1 byte for the 8-bit object
    // and 2 for the 16-bit one.
    const auto* data = dst == nullptr ? nullptr : static_cast<const uint8_t*>(dst) + (sixteen ? 2 : 1);
    dumpPPM(data, dstWidth, dstHeight, dstRowBytes, 4, 0, kind);
  }
  return rc;
}

// Answers 0 rather than ERR_BAD_HANDLE for a handle that names no 2x object, and 1 when the cache
// was cleared.
VP_EXPORT int kxRez2XClearCache(ObjHandle* handle) {
  const int found = withVideoObject<Rez2XObject>(handle, kRez2XIds, 0, [](Rez2XObject& o, uint32_t) {
    o.clearCache();
    return 1;
  });
  // The export returns what traceInt gives back for found.
  return traceInt("F: kxRez2XClearCache  =", found);
}
