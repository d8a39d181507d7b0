/*
 * Asks the host, through its AEGP suites, about the layer this effect sits on: the frame rate of
 * the layer's composition, and what kind of source it uses, whether footage classified by its
 * interpretation or a nested composition. Every host call goes through check, so any status other
 * than none leaves these functions as a thrown int, and the caller must catch it.
 * AE_changeFootageType reads the footage's interpretation, edits its field settings and writes it
 * back.
 */
#include "footage_info.h"

namespace {

constexpr double kMinFrameRate = 0.001;

void check(PF_Err err) {
  // Throwing lets the query helpers chain host calls without checking a status after each one.
  if (err != PF_Err_NONE) throw static_cast<int>(err);
}

AEGP_LayerH effectLayer(PF_InData* in_data, AEGP_SuiteHandler& suites) {
  AEGP_LayerH layer = nullptr;
  check(suites.PFInterfaceSuite1()->AEGP_GetEffectLayer(in_data->effect_ref, &layer));
  return layer;
}

AEGP_ItemH sourceItem(AEGP_LayerH layer, AEGP_SuiteHandler& suites, AEGP_ItemType* type) {
  AEGP_ItemH item = nullptr;
  check(suites.LayerSuite5()->AEGP_GetLayerSourceItem(layer, &item));
  check(suites.ItemSuite3()->AEGP_GetItemType(item, type));
  return item;
}

// The order of the tests matters. Pulldown wins over any field setting, then frame rendering, then
// field order: interlaced lower-field footage with no pulldown gives 2.
long footageKind(const AEGP_FootageInterp& interp) {
  if (interp.pulldown != AEGP_PulldownPhase_NO_PULLDOWN) return kFootagePulldown;
  if (interp.il.type == AEGP_FieldType_FRAME) return kFootageProgressive;
  if (interp.il.order == AEGP_FieldOrder_LOWER) return kFootageLowerFirst;
  if (interp.il.order == AEGP_FieldOrder_UPPER) return kFootageUpperFirst;
  return kFootageUnknown;
}

}  // namespace

void AE_checkCompFootageInfo(PF_InData* in_data, AEGP_SuiteHandler* suites, long* kind, double* compFrameRate,
                             double* footageFrameRate) {
  AEGP_SuiteHandler& s = *suites;
  const AEGP_LayerH layer = effectLayer(in_data, s);
  AEGP_CompH comp = nullptr;
  check(s.LayerSuite5()->AEGP_GetLayerParentComp(layer, &comp));
  // The composition rate is written on every path that does not throw.
  check(s.CompSuite4()->AEGP_GetCompFramerate(comp, compFrameRate));

  AEGP_ItemType type = AEGP_ItemType_NONE;
  const AEGP_ItemH item = sourceItem(layer, s, &type);
  if (type == AEGP_ItemType_FOOTAGE) {
    AEGP_FootageInterp interp{};
    check(s.FootageSuite7()->AEGP_GetFootageInterpretation(item, 0, &interp));
    *kind = footageKind(interp);
    // A native rate of 0.001 or below leaves the caller's footage rate untouched.
    if (interp.native_fpsF > kMinFrameRate) *footageFrameRate = interp.native_fpsF;
  } else if (type == AEGP_ItemType_COMP) {
    *kind = kFootageComposition;
    AEGP_CompH inner = nullptr;
    check(s.CompSuite4()->AEGP_GetCompFromItem(item, &inner));
    check(s.CompSuite4()->AEGP_GetCompFramerate(inner, footageFrameRate));
  } else {
    *kind = kFootageUnknown;
    *footageFrameRate = 0.0;
    // The kind and the rate are written before the throw, so the caller's variables hold 0 even
    // though the call fails.
    throw static_cast<int>(PF_Err_INTERNAL_STRUCT_DAMAGED);
  }
}

int AE_changeFootageType(PF_InData* in_data, AEGP_SuiteHandler* suites, long mode) {
  AEGP_SuiteHandler& s = *suites;
  AEGP_ItemType type = AEGP_ItemType_NONE;
  const AEGP_ItemH item = sourceItem(effectLayer(in_data, s), s, &type);
  // Anything that is not footage is left alone and answers 0.
  if (type != AEGP_ItemType_FOOTAGE) return 0;
  AEGP_FootageInterp interp{};
  check(s.FootageSuite7()->AEGP_GetFootageInterpretation(item, 0, &interp));
  switch (mode) {
    case 1:
      // Mode 1 changes only the field type; the stored field order stays as it was.
      interp.il.type = AEGP_FieldType_FRAME;
      break;
    case 2:
      interp.il.order = AEGP_FieldOrder_LOWER;
      break;
    case 3:
      interp.il.order = AEGP_FieldOrder_UPPER;
      break;
    default:
      return 0;
  }
  // Pulldown is cleared in every accepted mode before the write.
  interp.pulldown = AEGP_PulldownPhase_NO_PULLDOWN;
  // Unlike the reads, a refused write is not thrown but answered as 0.
  return s.FootageSuite7()->AEGP_SetFootageInterpretation(item, 0, &interp) == PF_Err_NONE ? 1 : 0;
}
