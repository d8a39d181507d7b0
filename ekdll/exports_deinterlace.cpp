// The deinterlacing video object's four functions: Init, Param + Proc per
// rendered frame, ClearCache; kxObjFree releases it like every object.
#include <memory>

#include "deinterlace_context.h"
#include "export.h"
#include "pipeline/params/video_params.h"
#include "video_object.h"

VP_EXPORT ObjHandle* kxDeInterlaceInit(FrameGetCallback getFrame, ProgressCallback progress, void* user,
                                       int32_t frameDuration, int32_t tolerance, int width, int height, int mode) {
  // Mode 1 builds 8-bit samples and any other mode builds short samples. The width, height and
  // mode go to createVideoObject with the deinterlacer's ids, so the handle can be checked against
  // them later.
  return createVideoObject(kDeInterlaceIds, mode, width, height, 1, [&]() -> std::unique_ptr<VideoObject> {
    if (mode == 1)
      return std::make_unique<DeInterlaceContext<uint8_t>>(getFrame, progress, user, frameDuration, tolerance, width,
                                                           height);
    return std::make_unique<DeInterlaceContext<short>>(getFrame, progress, user, frameDuration, tolerance, width,
                                                       height);
  });
}

VP_EXPORT int kxDeInterlaceParam(ObjHandle* handle, int lowerFieldFirst, int motionCandidates, float threshold,
                                 float fusion, float balance, int32_t frameDuration) {
  // A handle that is not a live deinterlacer answers ERR_BAD_HANDLE. Otherwise the five settings
  // are packed into DIParams in argument order and passed with the frame duration.
  return withVideoObject<DeInterlaceObject>(handle, kDeInterlaceIds, int(ERR_BAD_HANDLE),
                                            [&](DeInterlaceObject& c, uint32_t) {
    c.param(frameDuration, DIParams{lowerFieldFirst, motionCandidates, threshold, fusion, balance});
    return 0;
  });
}

VP_EXPORT int kxDeInterlaceProc(ObjHandle* handle, void* user, int32_t time, void* dst, int dstRowBytes,
                                int dstWidth, int dstHeight) {
  return withVideoObject<DeInterlaceObject>(handle, kDeInterlaceIds, int(ERR_BAD_HANDLE),
                                            [&](DeInterlaceObject& c, uint32_t) {
    // render points the result and all seven sources at this call's user pointer, so the frame
    // callback gets the caller's current context.
    return c.render(user, time, dst, dstRowBytes, dstWidth, dstHeight);
  });
}

VP_EXPORT void kxDeInterlaceClearCache(ObjHandle* handle) {
  // The export answers nothing, so a handle that is not a live deinterlacer
  // is simply left alone.
  sameEitherWay(withVideoObject<DeInterlaceObject>(handle, kDeInterlaceIds, 0, [](DeInterlaceObject& c, uint32_t) {
    // Only the result frame is invalidated, and the sources keep their frames.
    c.resultFrame().invalidate();
    return 0;
  }));
}
