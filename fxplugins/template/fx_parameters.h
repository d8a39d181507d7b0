// A filter's parameters as one table, declared to the host in order through
// its parameter creation interface. Every parameter has flags 0; a subgroup
// opens with the collapsed flag under an id of its own and closes after its
// last parameter.
#pragma once

#include <span>

#include "fx_host_api.h"

struct FxParamSpec {
  enum class Kind { kFloatSlider, kPopup, kToggle, kGroupStart, kGroupEnd };
  Kind kind = Kind::kGroupEnd;
  unsigned id = 0;
  const char* name = "";
  double dephault = 0;  // a popup's entry from 0; a toggle's 0 or 1
  double min = 0;
  double max = 0;
  double delta = 0.01;
  std::span<const char* const> entries{};
};

constexpr FxParamSpec floatSlider(unsigned id, const char* name, double dephault, double min, double max,
                                  double delta = 0.01) {
  return {FxParamSpec::Kind::kFloatSlider, id, name, dephault, min, max, delta, {}};
}
constexpr FxParamSpec popupMenu(unsigned id, const char* name, unsigned dephault, std::span<const char* const> entries) {
  return {FxParamSpec::Kind::kPopup, id, name, static_cast<double>(dephault), 0, 0, 0, entries};
}
constexpr FxParamSpec toggle(unsigned id, const char* name, bool dephault) {
  return {FxParamSpec::Kind::kToggle, id, name, dephault ? 1.0 : 0.0, 0, 1, 1, {}};
}
constexpr FxParamSpec subGroup(unsigned id, const char* name) {
  return {FxParamSpec::Kind::kGroupStart, id, name, 0, 0, 0, 0, {}};
}
constexpr FxParamSpec endSubGroup() { return {}; }

// False when the host has no creation interface or refuses a parameter.
[[nodiscard]] bool declareParameters(FxHostAPIManager* apiManager, std::span<const FxParamSpec> params);
