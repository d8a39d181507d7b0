// The deinterlacing video object: seven source frames, one deinterlaced
// result frame made from five of them.
#include <memory>

#include "export.h"
#include "pipeline/frames/FrameDIY.h"
#include "pipeline/graph/owned_frames.h"
#include "pipeline/params/video_params.h"
#include "video_object.h"

namespace {

constexpr int kDeInterlaceSources = 7;

// What Param, Proc and ClearCache need of either sample size.
struct DeInterlaceObject : VideoObject {
  DIParams params;
  DependTimesDI deps;
  explicit DeInterlaceObject(int32_t frameDuration) : deps(frameDuration) {}
  virtual Frame& resultFrame() = 0;
  virtual int render(void* user, int32_t time, void* dst, int dstRowBytes, int dstWidth, int dstHeight) = 0;
};

template <class T>
struct DeInterlaceContext final : DeInterlaceObject {
  OwnedFrames<CFrameYUVfromARGB<T>> sources;
  std::unique_ptr<CFrameDIP<T>> result;

  DeInterlaceContext(FrameGetCallback getFrame, ProgressCallback progress, void* user, int32_t frameDuration,
                     int32_t tolerance, int width, int height)
      : DeInterlaceObject(frameDuration) {
    // Source frames keep chroma mode 0: this object filters no chroma.
    for (int i = 0; i < kDeInterlaceSources; ++i) sources.add(width, height, tolerance, getFrame, user);
    result = std::make_unique<CFrameDIP<T>>(width, height, tolerance, &sources.list, &deps, &params, progress, user);
  }

  Frame& resultFrame() override { return *result; }
  int render(void* user, int32_t time, void* dst, int dstRowBytes, int dstWidth, int dstHeight) override {
    result->user = user;
    sources.forEach([&](CFrameYUVfromARGB<T>& s) { s.user = user; });
    return renderResult(*result, time, dst, dstRowBytes, dstWidth, dstHeight, 0);
  }
};

}  // namespace

VP_EXPORT ObjHandle* kxDeInterlaceInit(FrameGetCallback getFrame, ProgressCallback progress, void* user,
                                       int32_t frameDuration, int32_t tolerance, int width, int height, int mode) {
  return createVideoObject(kDeInterlaceIds, mode, width, height, 1, [&]() -> std::unique_ptr<VideoObject> {
    if (mode == 1)
      return std::make_unique<DeInterlaceContext<uint8_t>>(getFrame, progress, user, frameDuration, tolerance, width,
                                                           height);
    return std::make_unique<DeInterlaceContext<short>>(getFrame, progress, user, frameDuration, tolerance, width,
                                                       height);
  });
}

// Values that differ from the stored ones by no more than the change bounds
// are not stored: the cached result then matches the stored values however
// many small steps a slider makes. A new frame step uncaches the result,
// which was made from the source times of the old one.
VP_EXPORT int kxDeInterlaceParam(ObjHandle* handle, int lowerFieldFirst, int motionCandidates, float threshold,
                                 float fusion, float balance, int32_t frameDuration) {
  return withVideoObject<DeInterlaceObject>(handle, kDeInterlaceIds, int(ERR_BAD_HANDLE),
                                            [&](DeInterlaceObject& c, uint32_t) {
    if (frameDuration > 0 && frameDuration != c.deps.step) {
      c.deps.step = frameDuration;
      c.resultFrame().time = TIME_NONE;
    }
    const DIParams next{lowerFieldFirst, motionCandidates, threshold, fusion, balance};
    if (diValuesChanged(c.params, next)) {
      c.resultFrame().time = TIME_NONE;
      c.params = next;
    }
    return 0;
  });
}

VP_EXPORT int kxDeInterlaceProc(ObjHandle* handle, void* user, int32_t time, void* dst, int dstRowBytes,
                                int dstWidth, int dstHeight) {
  return withVideoObject<DeInterlaceObject>(handle, kDeInterlaceIds, int(ERR_BAD_HANDLE),
                                            [&](DeInterlaceObject& c, uint32_t) {
    return c.render(user, time, dst, dstRowBytes, dstWidth, dstHeight);
  });
}

VP_EXPORT void kxDeInterlaceClearCache(ObjHandle* handle) {
  // The export answers nothing, so a handle that is not a live deinterlacer
  // is simply left alone.
  sameEitherWay(withVideoObject<DeInterlaceObject>(
      handle, kDeInterlaceIds, 0, [](DeInterlaceObject& c, uint32_t) { return c.resultFrame().invalidate(); }));
}
