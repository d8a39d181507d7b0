// Acquires host suites on first use for the lifetime of one function call and
// releases them when it goes out of scope. A suite the host does not provide
// raises MissingSuiteError as a thrown int, so an effect's entry point must
// catch ints.
#pragma once

#include <cstddef>

#include "ae_suites.h"

// Each accessor asks the basic suite for one host suite by name and version the first time it is
// called, and caches the pointer in held_ at that suite's Index. Later calls return the cached
// pointer. The destructor releases each suite that was acquired, once, using the same tables.
// Copying is deleted so that no suite is released twice.
class AEGP_SuiteHandler {
 public:
  static constexpr int MissingSuiteError = 516;

  explicit AEGP_SuiteHandler(const SPBasicSuite* basic) : basic_(basic) {}
  // Only filled slots are released, and a slot is filled only after basic_ was checked non-null,
  // so a handler that acquired nothing never touches basic_.
  ~AEGP_SuiteHandler() {
    for (std::size_t i = 0; i < kCount; ++i)
      if (held_[i] != nullptr) basic_->ReleaseSuite(kNames[i], kVersions[i]);
  }
  AEGP_SuiteHandler(const AEGP_SuiteHandler&) = delete;
  AEGP_SuiteHandler& operator=(const AEGP_SuiteHandler&) = delete;

  const PF_HandleSuite1* HandleSuite1() { return get<PF_HandleSuite1>(kHandle); }
  const PF_ANSICallbacksSuite1* ANSICallbacksSuite1() { return get<PF_ANSICallbacksSuite1>(kAnsi); }
  const PF_ParamUtilsSuite1* ParamUtilsSuite1() { return get<PF_ParamUtilsSuite1>(kParamUtils); }
  const AEGP_PFInterfaceSuite1* PFInterfaceSuite1() { return get<AEGP_PFInterfaceSuite1>(kPFInterface); }
  const AEGP_LayerSuite5* LayerSuite5() { return get<AEGP_LayerSuite5>(kLayer); }
  const AEGP_CompSuite4* CompSuite4() { return get<AEGP_CompSuite4>(kComp); }
  const AEGP_ItemSuite3* ItemSuite3() { return get<AEGP_ItemSuite3>(kItem); }
  const AEGP_FootageSuite7* FootageSuite7() { return get<AEGP_FootageSuite7>(kFootage); }

 private:
  // kCount sizes the tables, so kNames and kVersions must list their entries in this order.
  enum Index : std::size_t { kHandle, kAnsi, kParamUtils, kPFInterface, kLayer, kComp, kItem, kFootage, kCount };
  static constexpr const char* kNames[kCount] = {kPFHandleSuite,        kPFANSISuite,    kPFParamUtilsSuite,
                                                 kAEGPPFInterfaceSuite, kAEGPLayerSuite, kAEGPCompSuite,
                                                 kAEGPItemSuite,        kAEGPFootageSuite};
  static constexpr int32_t kVersions[kCount] = {
      kPFHandleSuiteVersion1,  kPFANSISuiteVersion1,   kPFParamUtilsSuiteVersion1, kAEGPPFInterfaceSuiteVersion1,
      kAEGPLayerSuiteVersion5, kAEGPCompSuiteVersion4, kAEGPItemSuiteVersion3,     kAEGPFootageSuiteVersion7};

  template <class Suite>
  const Suite* get(Index i) {
    if (held_[i] == nullptr) {
      const void* suite = nullptr;
      // All three failures throw before held_[i] is set, so the destructor never releases a suite
      // that was not acquired.
      if (basic_ == nullptr || basic_->AcquireSuite(kNames[i], kVersions[i], &suite) != kSPNoError ||
          suite == nullptr)
        throw static_cast<int>(MissingSuiteError);
      held_[i] = suite;
    }
    return static_cast<const Suite*>(held_[i]);
  }

  const SPBasicSuite* basic_;
  // Null marks a suite not yet acquired.
  const void* held_[kCount] = {};
};
