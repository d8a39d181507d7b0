/*
 * Walks a filter's parameter table in order and declares each entry to the host's parameter
 * creation interface, with the call chosen by the entry's kind.
 */
#include "fx_parameters.h"

#include <string>
#include <vector>

bool declareParameters(FxHostAPIManager* apiManager, std::span<const FxParamSpec> params) {
  FxParameterCreationAPI* api = apiForProtocol<FxParameterCreationAPI>(apiManager);
  if (api == nullptr) return false;
  // Turns false on the first refusal, yet every later entry is still declared, since each call
  // runs before its `&& ok`.
  bool ok = true;
  for (const FxParamSpec& p : params) {
    switch (p.kind) {
      case FxParamSpec::Kind::kFloatSlider:
        // The slider range also serves as the parameter limits, so the two always match.
        ok = api->addFloatSliderWithName_parmId_defaultValue_parameterMin_parameterMax_sliderMin_sliderMax_delta_parmFlags(
                 p.name, p.id, p.dephault, p.min, p.max, p.min, p.max, p.delta, 0) && ok;
        break;
      case FxParamSpec::Kind::kPopup:
        // The default is the entry index, truncated from the stored double.
        ok = api->addPopupMenuWithName_parmId_defaultValue_menuEntries_parmFlags(
                 p.name, p.id, static_cast<unsigned>(p.dephault),
                 std::vector<std::string>(p.entries.begin(), p.entries.end()), 0) && ok;
        break;
      case FxParamSpec::Kind::kToggle:
        ok = api->addToggleButtonWithName_parmId_defaultValue_parmFlags(p.name, p.id, p.dephault != 0, 0) && ok;
        break;
      case FxParamSpec::Kind::kGroupStart:
        ok = api->startParameterSubGroup_parmId_parmFlags(p.name, p.id, kFxParameterFlag_COLLAPSED) && ok;
        break;
      case FxParamSpec::Kind::kGroupEnd:
        ok = api->endParameterSubGroup() && ok;
        break;
    }
  }
  return ok;
}
