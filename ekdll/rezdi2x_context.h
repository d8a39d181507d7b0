// The deinterlace-then-2x video object: eleven source frames, seven
// deinterlaced frames that share the source list and one dependency record,
// and one 2x frame made from the deinterlaced frames at field rate (its step
// half the frame duration).
//
// The source list is longer than the five times a deinterlaced frame needs:
// the spare frames keep the sources of the neighbouring deinterlaced frames,
// so that in playback every host frame is fetched once. The source frames
// filter their chroma over each field apart (the frames are interlaced).
#pragma once

#include <cstdint>
#include <memory>

#include "image/core/assured.h"
#include "pipeline/frames/Frame2X.h"
#include "pipeline/frames/FrameDIY.h"
#include "pipeline/graph/owned_frames.h"
#include "pipeline/params/video_params.h"
#include "rez2x_values.h"
#include "video_object.h"

inline constexpr int kRezDI2XSources = 11;
inline constexpr int kRezDI2XFields = 7;

// What Param, Proc and ClearCache need of an object of either sample type.
class RezDI2XObject : public VideoObject {
 public:
  virtual void param(int32_t frameDuration, const DIParams& di, const Rez2XParams& next) = 0;
  virtual int proc(void* user, int32_t time, void* dst, int dstRowBytes, int dstWidth, int dstHeight) = 0;
  virtual void clearCache() = 0;
};

template <class T>
class RezDI2XContext final : public RezDI2XObject {
 public:
  std::unique_ptr<OwnedFrames<CFrameYUVfromARGB<T>>> sources;
  std::unique_ptr<DIParams> diParams;
  std::unique_ptr<DependTimesDI> diDeps;
  std::unique_ptr<OwnedFrames<CFrameDIP<T>>> diFrames;
  std::unique_ptr<Rez2XParams> params;
  std::unique_ptr<DependTimes2X> deps;
  std::unique_ptr<CFrame2XP<T>> result;

  RezDI2XContext(FrameGetCallback getFrame, ProgressCallback progress, void* user, int32_t frameDuration,
                 int32_t tolerance, int width, int height)
      : sources(std::make_unique<OwnedFrames<CFrameYUVfromARGB<T>>>()),
        diParams(std::make_unique<DIParams>()),
        diDeps(std::make_unique<DependTimesDI>(frameDuration)),
        diFrames(std::make_unique<OwnedFrames<CFrameDIP<T>>>()),
        params(std::make_unique<Rez2XParams>()),
        deps(std::make_unique<DependTimes2X>(frameDuration / 2)) {
    for (int i = 0; i < kRezDI2XSources; ++i) sources->add(width, height, tolerance, getFrame, user);
    for (int i = 0; i < kRezDI2XFields; ++i)
      diFrames->add(width, height, tolerance, &sources->list, diDeps.get(), diParams.get(), progress, user);
    result = std::make_unique<CFrame2XP<T>>(2 * width, 2 * height, tolerance, &diFrames->list, deps.get(),
                                            params.get(), progress, user);
  }
  ~RezDI2XContext() override {
    diParams.reset();
    diDeps.reset();
    sources.reset();
    params.reset();
    deps.reset();
    diFrames.reset();
    result.reset();
  }

  // The deinterlaced frames and the 2x frame hold what was computed from the
  // source times of one step: a new step uncaches them; the source frames
  // keep their times. DI values are stored over cached deinterlaced frames
  // only when they differ enough (storeDIValues).
  void param(int32_t frameDuration, const DIParams& di, const Rez2XParams& next) override {
    if (frameDuration > 0 && (frameDuration != diDeps->step || frameDuration / 2 != deps->step)) {
      diDeps->step = frameDuration;
      deps->step = frameDuration / 2;
      uncacheFields();
    }
    bool anyField = false;
    diFrames->forEach([&](const CFrameDIP<T>& f) { anyField |= f.time != TIME_NONE; });
    if (storeDIValues(*diParams, di, anyField)) uncacheFields();
    store2XValues(*result, *params, next);
    if (setSourceChroma(*sources, next.chromaSpatial, true)) result->invalidate();
  }

  int proc(void* user, int32_t time, void* dst, int dstRowBytes, int dstWidth, int dstHeight) override {
    if (!outputBufferOk<T>(dst, dstRowBytes, dstWidth, dstHeight)) return VP_STATUS_BAD_BUFFER;
    result->user = user;
    diFrames->forEach([&](CFrameDIP<T>& f) { f.user = user; });
    sources->forEach([&](CFrameYUVfromARGB<T>& s) { s.user = user; });
    return renderResult<T>(*result, time, dst, dstRowBytes, dstWidth, dstHeight, outputGrain<T>(params->grain));
  }

  void clearCache() override { result->invalidate(); }

 private:
  void uncacheFields() {
    diFrames->forEach([](CFrameDIP<T>& f) { f.time = TIME_NONE; });
    result->time = TIME_NONE;
  }
};
