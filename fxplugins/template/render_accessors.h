// What every filter algorithm reads through its render adapter, whatever
// drives it: parameters at the render time, the sample size, the conditions
// of the render, the input and output frames, a scratch buffer, the core
// library's functions by name, the message to show and progress.
// AlgorithmHost (single-call filters) and CallbackAlgorithmHost (filters
// driven by a core video object) add their own.
#pragma once

#include "core_binding.h"

class RenderAccessors {
 public:
  virtual ~RenderAccessors() = default;

  virtual float getFloatValue(int id) = 0;
  virtual int getIntValue(int id) = 0;
  virtual bool isDeep() = 0;
  virtual bool conditionsValid() = 0;
  virtual unsigned char* allocatePtrData(unsigned long size) = 0;
  virtual void releasePtrData() = 0;
  virtual int getInputImageWidth() = 0;
  virtual int getInputImageHeight() = 0;
  virtual unsigned char* getInputImagePtr() = 0;
  virtual int getInputImageRowBytes() = 0;
  virtual unsigned char* getOutputImagePtr() = 0;
  virtual int getOutputRowBytes() = 0;
  virtual void* getDLLFunctionPtr(const char* name) = 0;
  virtual void setErrorMessage(const char* text) = 0;
  virtual bool progress(int done, int total) = 0;
  virtual void checkForChanges() = 0;

  // The export `name` with the type of its declaration, decltype(&name), or
  // NULL when it is missing; the message then recorded is the framework's
  // "Could not load DLL function '%s'", or `missingText` where the filter
  // reports a missing export in words of its own.
  template <class Fn>
  [[nodiscard]] Fn bind(const char* name, const char* missingText = nullptr) {
    const Fn f = exportAs<Fn>(getDLLFunctionPtr(name));
    if (f == nullptr && missingText != nullptr) setErrorMessage(missingText);
    return f;
  }
};
