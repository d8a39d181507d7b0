// The deinterlacing video object: seven source frames, one deinterlaced
// result frame made from five of them. The two spare sources keep frames a
// neighbouring output time needs again.
#pragma once

#include <cstdint>
#include <memory>

#include "pipeline/frames/FrameDIY.h"
#include "pipeline/graph/owned_frames.h"
#include "pipeline/params/video_params.h"
#include "video_object.h"

inline constexpr int kDeInterlaceSources = 7;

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
