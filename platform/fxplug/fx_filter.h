// A filter as an FxPlug host drives it. Each filter module exports a C
// factory (FX_PLUG_FACTORY) answering a new filter with one reference for the
// host, or NULL when the filter cannot work (its initializer answered nil),
// and a description of itself (FX_PLUG_BUNDLE_INFO). No call lets an
// exception reach the host.
#pragma once

#include <map>
#include <string>

#include "fx_host_api.h"
#include "fx_image.h"

// Property values as numbers (YES 1, NO 0).
using FxProperties = std::map<std::string, long>;

class FxBaseEffect : public FxObject {
 public:
  virtual bool variesOverTime() = 0;
  virtual FxProperties properties() = 0;
  virtual bool addParameters() = 0;
  virtual bool parameterChanged(unsigned parmId) = 0;
};

class FxFilter : public FxBaseEffect {
 public:
  virtual bool getOutputWidth_height_withInput_withInfo(unsigned* width, unsigned* height, FxImage* input,
                                                        const FxRenderInfo& info) = 0;
  virtual bool frameSetup_inputInfo_hardware_software(const FxRenderInfo& info, const FxImageInfo& inputInfo,
                                                      bool* hardware, bool* software) = 0;
  virtual bool renderOutput_withInput_withInfo(FxImage* output, FxImage* input, const FxRenderInfo& info) = 0;
  virtual bool frameCleanup() = 0;
};

struct FxBundleInfo {
  const char* className;    // the effect class
  const char* displayName;  // what a host shows
};

#define FX_PLUG_FACTORY_NAME "FxPlugCreateFilter"
#define FX_PLUG_BUNDLE_INFO_NAME "FxPlugBundleInfo"

extern "C" {
using FxPlugFactory = FxFilter* (*)(FxHostAPIManager* apiManager);
using FxPlugBundleInfoFn = const FxBundleInfo* (*)();
}
