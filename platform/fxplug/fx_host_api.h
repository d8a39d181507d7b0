// The host's side of the FxPlug interface as filters reach it: the API
// manager answers apiForProtocol with the host object that adopts the named
// protocol, or NULL when the host has none. The objects belong to the host;
// a filter that keeps one past the call retains it.
#pragma once

#include <string>
#include <vector>

#include "fx_image.h"

class FxHostAPIManager {
 public:
  virtual void* apiForProtocol(const char* protocol) = 0;

 protected:
  ~FxHostAPIManager() = default;
};

// The host's object for protocol P, or NULL.
template <class P>
P* apiForProtocol(FxHostAPIManager* manager) {
  return manager != nullptr ? static_cast<P*>(manager->apiForProtocol(P::kProtocol)) : nullptr;
}

class FxParameterCreationAPI : public FxObject {
 public:
  static constexpr const char* kProtocol = "FxParameterCreationAPI";
  virtual bool addFloatSliderWithName_parmId_defaultValue_parameterMin_parameterMax_sliderMin_sliderMax_delta_parmFlags(
      const std::string& name, unsigned parmId, double defaultValue, double parameterMin, double parameterMax,
      double sliderMin, double sliderMax, double delta, unsigned parmFlags) = 0;
  // The default is an index into the entries, from 0.
  virtual bool addPopupMenuWithName_parmId_defaultValue_menuEntries_parmFlags(const std::string& name, unsigned parmId,
                                                                             unsigned defaultValue,
                                                                             const std::vector<std::string>& entries,
                                                                             unsigned parmFlags) = 0;
  virtual bool addToggleButtonWithName_parmId_defaultValue_parmFlags(const std::string& name, unsigned parmId,
                                                                    bool defaultValue, unsigned parmFlags) = 0;
  virtual bool startParameterSubGroup_parmId_parmFlags(const std::string& name, unsigned parmId,
                                                       unsigned parmFlags) = 0;
  virtual bool endParameterSubGroup() = 0;
};

// Flags of a parameter subgroup shown closed.
inline constexpr unsigned kFxParameterFlag_COLLAPSED = 8;

class FxParameterRetrievalAPI : public FxObject {
 public:
  static constexpr const char* kProtocol = "FxParameterRetrievalAPI";
  virtual bool getFloatValue_fromParm_atTime(double* value, unsigned parmId, double time) = 0;
  virtual bool getIntValue_fromParm_atTime(int* value, unsigned parmId, double time) = 0;
  virtual bool getBoolValue_fromParm_atTime(bool* value, unsigned parmId, double time) = 0;
};

class FxProgressAPI : public FxObject {
 public:
  static constexpr const char* kProtocol = "FxProgressAPI";
  virtual void updateProgress(double fraction) = 0;
  virtual bool userHasCancelled() = 0;
};

// Both answer YES with a new bitmap (one reference for the caller) or NO.
class FxTemporalImageAPI : public FxObject {
 public:
  static constexpr const char* kProtocol = "FxTemporalImageAPI";
  virtual bool getInputBitmap_withInfo_atTime(FxBitmap** bitmap, const FxRenderInfo& info, double time) = 0;
  virtual bool getSourceBitmap_withInfo_atTime(FxBitmap** bitmap, const FxRenderInfo& info, double time) = 0;
};

// Times in frames of the timeline.
class FxTimingAPI : public FxObject {
 public:
  static constexpr const char* kProtocol = "FxTimingAPI";
  virtual unsigned timelineFpsNumeratorForEffect(const void* effect) = 0;
  virtual unsigned timelineFpsDenominatorForEffect(const void* effect) = 0;
  virtual double inPointOfTimelineForEffect(const void* effect) = 0;
  virtual double durationForEffect(const void* effect) = 0;
  virtual double durationOfInputToFilter(const void* effect) = 0;
};

class FxHostCapabilities : public FxObject {
 public:
  static constexpr const char* kProtocol = "FxHostCapabilities";
  // The host's capabilities object, retained for the caller, or NULL.
  static FxHostCapabilities* initWithAPIManager(FxHostAPIManager* manager) {
    FxHostCapabilities* c = apiForProtocol<FxHostCapabilities>(manager);
    if (c != nullptr) c->retain();
    return c;
  }
  virtual bool hostIsFCP() = 0;
};
