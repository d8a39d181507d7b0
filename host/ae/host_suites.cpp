/*
 * Serves an effect the host's callback suites through one basic suite. acquireSuite looks a name
 * and version up in a fixed table and hands out a static table of functions. Each callback finds
 * its session, either through the effect's ref or as the active session, and reads or writes that
 * session's params, layers, items and comps. An unknown handle or a null output gives
 * PF_Err_BAD_CALLBACK_PARAM. The AEGP suites are given only when the session's in_data names After
 * Effects as the application, and a session may withhold any suite by name.
 */
#include "host_suites.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ae_session.h"
#include "handle_suite.h"

namespace vphost {
namespace {

// Writes at most PF_MAX_EFFECT_MSG_LEN characters plus the terminator, cutting longer text. It
// returns vsnprintf's count, which is the length before cutting. A null dst or format writes
// nothing and gives 0.
A_long ansiSprintf(char* dst, const char* format, ...) {
  if (dst == nullptr || format == nullptr) return 0;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(dst, PF_MAX_EFFECT_MSG_LEN + 1, format, args);
  va_end(args);
  return n;
}

char* ansiStrcpy(char* dst, const char* src) {
  if (dst == nullptr) return dst;
  // Copies at most PF_MAX_NAME_LEN bytes and always terminates, so dst must hold PF_MAX_NAME_LEN +
  // 1 bytes; a null src gives an empty string.
  const size_t n = src == nullptr ? 0 : ::strnlen(src, PF_MAX_NAME_LEN);
  if (n > 0) std::memcpy(dst, src, n);
  dst[n] = '\0';
  return dst;
}

const PF_ANSICallbacks kAnsi = {ansiSprintf, ansiStrcpy};

PF_Err updateParamUI(PF_ProgPtr ref, A_long index, const PF_ParamDef* def) {
  AeSession* s = AeSession::fromRef(ref);
  // Indices count from 1, so index 1 updates params()[0]; 0 and any index past the last param are
  // refused.
  if (s == nullptr || def == nullptr || index < 1 || index > static_cast<A_long>(s->params().size()))
    return PF_Err_BAD_CALLBACK_PARAM;
  PF_ParamDef& d = s->params()[index - 1].def;
  // Only the UI flags and the name are taken from the effect's def; the value and the other fields
  // stay as the host holds them.
  d.ui_flags = def->ui_flags;
  std::memcpy(d.name, def->name, sizeof d.name);
  // Terminates the name even when the effect filled every byte of it.
  d.name[PF_MAX_NAME_LEN] = '\0';
  return PF_Err_NONE;
}
const PF_ParamUtilsSuite1 kParamUtils = {updateParamUI};

PF_Err getEffectLayer(PF_ProgPtr ref, AEGP_LayerH* layer) {
  AeSession* s = AeSession::fromRef(ref);
  if (s == nullptr || layer == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  *layer = s->layerHandle();
  return PF_Err_NONE;
}
const AEGP_PFInterfaceSuite1 kPFInterface = {getEffectLayer};

PF_Err getLayerSourceItem(AEGP_LayerH h, AEGP_ItemH* item) {
  // AEGP calls carry no ref, so they answer for the active session; a layer's source pointer
  // itself serves as the item handle.
  AeSession* s = AeSession::active();
  AeSession::Layer* l = s != nullptr ? s->layer(h) : nullptr;
  if (l == nullptr || item == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  *item = reinterpret_cast<AEGP_ItemH>(l->source);
  return PF_Err_NONE;
}
PF_Err getLayerParentComp(AEGP_LayerH h, AEGP_CompH* comp) {
  AeSession* s = AeSession::active();
  AeSession::Layer* l = s != nullptr ? s->layer(h) : nullptr;
  if (l == nullptr || comp == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  *comp = reinterpret_cast<AEGP_CompH>(l->parent);
  return PF_Err_NONE;
}
const AEGP_LayerSuite5 kLayer = {getLayerSourceItem, getLayerParentComp};

PF_Err getCompFromItem(AEGP_ItemH h, AEGP_CompH* comp) {
  AeSession* s = AeSession::active();
  AeSession::Item* i = s != nullptr ? s->item(h) : nullptr;
  if (i == nullptr || comp == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  *comp = s->compOf(i);
  return *comp != nullptr ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
}
PF_Err getCompFramerate(AEGP_CompH h, double* fps) {
  AeSession* s = AeSession::active();
  AeSession::Comp* c = s != nullptr ? s->comp(h) : nullptr;
  if (c == nullptr || fps == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  *fps = c->frameRate;
  return PF_Err_NONE;
}
const AEGP_CompSuite4 kComp = {getCompFromItem, getCompFramerate};

PF_Err getItemType(AEGP_ItemH h, AEGP_ItemType* type) {
  AeSession* s = AeSession::active();
  AeSession::Item* i = s != nullptr ? s->item(h) : nullptr;
  if (i == nullptr || type == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  *type = i->type;
  return PF_Err_NONE;
}
const AEGP_ItemSuite3 kItem = {getItemType};

// Only footage items pass, so interpretation calls on any other item type are refused.
AeSession::Item* footageItem(AEGP_ItemH h) {
  AeSession* s = AeSession::active();
  AeSession::Item* i = s != nullptr ? s->item(h) : nullptr;
  return i != nullptr && i->type == AEGP_ItemType_FOOTAGE ? i : nullptr;
}
PF_Err getInterpretation(AEGP_ItemH h, int proxy, AEGP_FootageInterp* interp) {
  AeSession::Item* i = footageItem(h);
  // Only the main interpretation exists; any proxy request is refused.
  if (i == nullptr || interp == nullptr || proxy != 0) return PF_Err_BAD_CALLBACK_PARAM;
  *interp = i->interp;
  return PF_Err_NONE;
}
PF_Err setInterpretation(AEGP_ItemH h, int proxy, const AEGP_FootageInterp* interp) {
  AeSession::Item* i = footageItem(h);
  if (i == nullptr || interp == nullptr || proxy != 0) return PF_Err_BAD_CALLBACK_PARAM;
  // Stored on the session's item, so a later getInterpretation returns it.
  i->interp = *interp;
  return PF_Err_NONE;
}
const AEGP_FootageSuite7 kFootage = {getInterpretation, setInterpretation};

// One offered suite. A request matches only on the exact name and the exact version.
struct SuiteEntry {
  const char* name;
  int32_t version;
  const void* suite;
  bool aegp;  // After Effects' own project suites
};

const SuiteEntry kSuites[] = {
    {kPFHandleSuite, kPFHandleSuiteVersion1, &handleSuite(), false},
    {kPFANSISuite, kPFANSISuiteVersion1, &kAnsi, false},
    {kPFParamUtilsSuite, kPFParamUtilsSuiteVersion1, &kParamUtils, false},
    {kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1, &kPFInterface, true},
    {kAEGPLayerSuite, kAEGPLayerSuiteVersion5, &kLayer, true},
    {kAEGPCompSuite, kAEGPCompSuiteVersion4, &kComp, true},
    {kAEGPItemSuite, kAEGPItemSuiteVersion3, &kItem, true},
    {kAEGPFootageSuite, kAEGPFootageSuiteVersion7, &kFootage, true},
};

SPErr acquireSuite(const char* name, int32_t version, const void** suite) {
  if (suite == nullptr) return kSPSuiteNotFoundError;
  *suite = nullptr;
  AeSession* s = AeSession::active();
  if (s == nullptr || name == nullptr || s->withholds(name)) return kSPSuiteNotFoundError;
  for (const SuiteEntry& e : kSuites) {
    if (std::strcmp(e.name, name) != 0 || e.version != version) continue;
    // Suites of After Effects' own project are refused outright when another application is named,
    // as if they did not exist.
    if (e.aegp && s->inData().appl_id != PF_APPL_ID_AFTER_EFFECTS) return kSPSuiteNotFoundError;
    *suite = e.suite;
    return kSPNoError;
  }
  return kSPSuiteNotFoundError;
}

// Every suite is static and nothing is counted, so releasing has nothing to undo.
SPErr releaseSuite(const char*, int32_t) { return kSPNoError; }

SPBasicSuite kBasic = {acquireSuite, releaseSuite};

}  // namespace

SPBasicSuite* basicSuite() { return &kBasic; }
const PF_ANSICallbacks& ansiCallbacks() { return kAnsi; }

}  // namespace vphost
