// The deinterlace-then-2x video object's four functions: Init, Param + Proc
// per rendered field, ClearCache; kxObjFree releases it like every object.
#include <cstdint>
#include <memory>

#include "export.h"
#include "image/debug/trace.h"
#include "pipeline/params/video_params.h"
#include "rezdi2x_context.h"
#include "video_object.h"
#include "video_object_trace.h"

// Mode 1 builds the 8-bit object and every other mode the short one, as in kxRez2XInit; the trace
// records the handle even when it is NULL.
VP_EXPORT ObjHandle* kxRezDI2XInit(FrameGetCallback getFrame, ProgressCallback progress, void* user,
                                   int32_t frameDuration, int32_t tolerance, int width, int height, int mode) {
  ObjHandle* h = createVideoObject(kRezDI2XIds, mode, width, height, 2, [&]() -> std::unique_ptr<VideoObject> {
    if (mode == 1)
      return std::make_unique<RezDI2XContext<uint8_t>>(getFrame, progress, user, frameDuration, tolerance, width,
                                                       height);
    return std::make_unique<RezDI2XContext<short>>(getFrame, progress, user, frameDuration, tolerance, width,
                                                   height);
  });
  (void)traceInitRecord("F: kxRezDI2XInit", getFrame, progress, user, frameDuration, tolerance, width, height, mode,
                        h);
  return h;
}

// The flat arguments are split in two: the first five after frameDuration are the deinterlace
// values, the rest the 2x values.
VP_EXPORT int kxRezDI2XParam(ObjHandle* handle, int32_t frameDuration, int lowerFieldFirst, int motionCandidates,
                             float diThreshold, float fusion, float balance, float threshold, float lumaThreshold,
                             float temporal, float sharpKernel, float sharpEdge, int nrLevel, int chromaSpatial,
                             int chromaTemporal, int grain) {
  const DIParams di{lowerFieldFirst, motionCandidates, diThreshold, fusion, balance};
  // Built before the lookup; only the threshold passes through storedRez2XThreshold.
  const Rez2XParams next{storedRez2XThreshold(threshold), lumaThreshold, temporal, sharpKernel, sharpEdge,
                         nrLevel, chromaSpatial, chromaTemporal, grain};
  // ERR_BAD_HANDLE when the handle names no live deinterlace-then-2x object, otherwise 0 once both
  // sets of values are stored.
  const int rc =
      withVideoObject<RezDI2XObject>(handle, kRezDI2XIds, int(ERR_BAD_HANDLE), [&](RezDI2XObject& o, uint32_t) {
        o.param(frameDuration, di, next);
        return 0;
      });
  // Written only when the kTraceRecords bit of the mask is set; the string lists every argument in
  // call order, then rc.
  if ((getTraceMask() & kTraceRecords) != 0)
    (void)traceFmt("F: kxRezDI2XParam", "%lx %d %d %d  %f %f %f  %f %f %f %f %f   %d %d %d %d rc=%d",
                   traceAddress(handle), static_cast<int>(frameDuration), lowerFieldFirst, motionCandidates,
                   diThreshold, fusion, balance, threshold, lumaThreshold, temporal, sharpKernel, sharpEdge, nrLevel,
                   chromaSpatial, chromaTemporal, grain, rc);
  return rc;
}

// Unlike kxRez2XProc this writes no image dump, and the record is passed to traceProcRecord after
// every call, rejected handles included.
VP_EXPORT int kxRezDI2XProc(ObjHandle* handle, void* user, int32_t time, void* dst, int dstRowBytes, int dstWidth,
                            int dstHeight) {
  const int rc =
      withVideoObject<RezDI2XObject>(handle, kRezDI2XIds, int(ERR_BAD_HANDLE), [&](RezDI2XObject& o, uint32_t) {
        // The object checks the output buffer and passes the user pointer to every frame before
        // rendering.
        return o.proc(user, time, dst, dstRowBytes, dstWidth, dstHeight);
      });
  (void)traceProcRecord("F: kxRezDI2XProc", handle, user, time, dst, dstRowBytes, dstWidth, dstHeight, rc);
  return rc;
}

// Answers 0 for a handle that names no such object and 1 once the 2x frame is invalidated; the
// deinterlaced frames keep their cache.
VP_EXPORT int kxRezDI2XClearCache(ObjHandle* handle) {
  const int found = withVideoObject<RezDI2XObject>(handle, kRezDI2XIds, 0, [](RezDI2XObject& o, uint32_t) {
    o.clearCache();
    return 1;
  });
  return traceInt("F: kxRezDI2XClearCache", found);
}
