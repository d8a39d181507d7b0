// The render adapter of the filters whose work is done by a video object of
// the core library: the object is kept by the effect between renders and
// pulls its source frames itself, through sMyCBGetAFrame, while Proc runs.
// Times handed to the core library are in units of 1/8 frame: frame n at 8n,
// its second field at 8n + 4; the cache tolerance is 1 unit.
//
//   BaseFCCallbackRender fc(output, &info, apiManager, dllLib, effect, nullptr);
//   fc.setProcessingData(effectHandle);
//   if (fc.conditionsValid()) { ... Init(sMyCBGetAFrame, sMyCBProgress, fc.getInData(), ...) ... }
//   effectHandle = fc.getProcessingData();  // the render may have replaced it
//
// The frame fetch copies frames of the region (extentX, extentY, width x
// height) the filter works on; rows and columns the region holds beyond the
// frame repeat its last row and column, and nothing is read outside the
// frame.
#pragma once

#include <cstdint>

#include "BaseFCRender.h"
#include "fx_object.h"

// What the frame fetch answers when it cannot produce the frame (no host
// interface, no bitmap, a frame of another sample size, no memory).
inline constexpr int kFxFetchFailed = 1501;
// No frame at that time: the core library leaves the source out.
inline constexpr int kFxFetchNoFrame = 9901;

class FXHB_API BaseFCCallbackRender : public BaseFCRender {
 public:
  // `effect` (retained for the adapter's life) is what the timing interface
  // is asked about.
  BaseFCCallbackRender(FxBitmap* output, FxRenderInfo* info, FxHostAPIManager* apiManager, void* dllLib,
                       FxObject* effect);
  BaseFCCallbackRender(FxBitmap* output, FxRenderInfo* info, FxHostAPIManager* apiManager, void* dllLib,
                       FxObject* effect, FxImage* source);
  // Leaves the core object alone: the effect keeps it.
  ~BaseFCCallbackRender() override;

  // The base conditions, then the timing and temporal interfaces and the
  // timeline's frame rate.
  bool conditionsValid() override;

  int getTimeStep() const { return 8; }
  int getTimeChange() const { return 1; }
  // 8 x the render time, truncated (clamped to the 32-bit range).
  int getCurrentTime() const;
  // 1 progressive, 3 upper field first, 2 lower field first, 0 otherwise.
  int getFrameType() const;
  static int frameTypeOfFieldOrder(int fieldOrder);
  // A change of frame type alone never asks for a new core object.
  bool updateFrameType() const { return false; }
  void* getInData() { return this; }
  double fps() const { return fps_; }

  void* getProcessingData() const { return processingData; }
  // Frees the held object first when p is another one.
  void setProcessingData(void* p);
  // Frees the held object through kxObjFree: the call's result, 0 when there
  // is none or the export is missing (the handle is then kept).
  int deallocKX();

  // The core library's frame-fetch and progress callbacks; `user` is the
  // adapter (getInData). Neither lets an exception out.
  static int sMyCBGetAFrame(void* user, int32_t time, void* dst, int dstRowBytes, int width, int height,
                            int* bytesPerChannel) noexcept;
  static int sMyCBProgress(void* user) noexcept;
  int myCBGetAFrame(int32_t time, void* dst, int dstRowBytes, int width, int height, int* bytesPerChannel);

 protected:
  void* processingData = nullptr;
  FxObject* effect = nullptr;
  FxTimingAPI* _timingAPI = nullptr;
  FxTemporalImageAPI* _temporalAPI = nullptr;
  double fps_ = 0;
};
