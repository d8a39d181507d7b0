// What a filter algorithm driven by a core video object knows of its host:
// the accessors every algorithm has (render_accessors.h; the input size is
// the size of the frames the core object works on) and the output size, the
// object's handle, the core library's time units and the two callbacks it
// hands to Init. The algorithms (BaseEnlargeRender, BaseDI5fRender) derive
// from it and add their own; the render adapter (FCCallbackAdapter) answers
// every one of them.
#pragma once

#include <cmath>

#include "render_accessors.h"
#include "vidproc.h"

class CallbackAlgorithmHost : public RenderAccessors {
 public:
  virtual int getOutputHeight() = 0;
  virtual int getOutputWidth() = 0;
  virtual int deallocKX() = 0;
  virtual void* getProcessingData() = 0;
  virtual void setProcessingData(void* handle) = 0;
  virtual void* getInData() = 0;
  virtual int getFrameType() = 0;
  virtual int getCurrentTime() = 0;
  virtual int getTimeStep() = 0;
  virtual double getFPS() = 0;
  virtual int getTimeChange() = 0;
  virtual FrameGetCallback getAFrameProcPtr() = 0;
  virtual ProgressCallback getProgressProcPtr() = 0;
  // Puts the input's alpha into the output after the core library wrote it.
  virtual void complete() {}
  // The offset added to every parameter id.
  virtual int getParameterDiff() { return 0; }

  // Frees the held object when kxObjIsValid rejects it for `id`, or
  // whatever it is when `changed`.
  void dropUnlessValid(int (*isValid)(ObjHandle*, int), int id, bool changed) {
    void* held = getProcessingData();
    if (held != nullptr && (changed || isValid(static_cast<ObjHandle*>(held), id) == 0))
      static_cast<void>(deallocKX());
  }
};

// The frame step handed to Param: `step`, doubled on a timeline of about 60
// or 50 frames a second (strictly between 59 and 61, or 49 and 51), whose
// renders come a field apart.
constexpr int paramTimeStep(int step, double fps) {
  return (fps > 59.0 && fps < 61.0) || (fps > 49.0 && fps < 51.0) ? 2 * step : step;
}

// A slider value read as a whole number: truncated toward zero; NaN 0, and
// values beyond the int range at its ends.
inline int truncatedInt(float v) {
  if (!(v == v)) return 0;
  if (v >= 2147483520.0f) return 2147483647;
  if (v <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int>(std::trunc(v));
}
