// The host suites: a basic suite hands out function tables by name and
// version. Only the suites and members our effects use are declared.
#pragma once

#include <stdint.h>

#include "ae_effect.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t SPErr;
enum { kSPNoError = 0, kSPSuiteNotFoundError = 0x53214e46 /* 'S!NF' */ };

typedef struct SPBasicSuite {
  // Sets *suite and answers kSPNoError, or answers an error and sets *suite
  // to NULL when the host has no such suite in that version.
  SPErr (*AcquireSuite)(const char* name, int32_t version, const void** suite);
  SPErr (*ReleaseSuite)(const char* name, int32_t version);
} SPBasicSuite;

#define kPFHandleSuite "PF Handle Suite"
#define kPFHandleSuiteVersion1 1
#define kPFANSISuite "PF ANSI Suite"
#define kPFANSISuiteVersion1 1
#define kPFParamUtilsSuite "PF Param Utils Suite"
#define kPFParamUtilsSuiteVersion1 1
#define kAEGPPFInterfaceSuite "AEGP PF Interface Suite"
#define kAEGPPFInterfaceSuiteVersion1 1
#define kAEGPLayerSuite "AEGP Layer Suite"
#define kAEGPLayerSuiteVersion5 5
#define kAEGPCompSuite "AEGP Comp Suite"
#define kAEGPCompSuiteVersion4 4
#define kAEGPItemSuite "AEGP Item Suite"
#define kAEGPItemSuiteVersion3 3
#define kAEGPFootageSuite "AEGP Footage Suite"
#define kAEGPFootageSuiteVersion7 7

typedef struct {
  PF_Handle (*host_new_handle)(uint64_t size);  // NULL when out of memory
  void* (*host_lock_handle)(PF_Handle h);
  void (*host_unlock_handle)(PF_Handle h);
  void (*host_dispose_handle)(PF_Handle h);
  uint64_t (*host_get_handle_size)(PF_Handle h);
} PF_HandleSuite1;

typedef PF_ANSICallbacks PF_ANSICallbacksSuite1;

typedef struct {
  PF_Err (*PF_UpdateParamUI)(PF_ProgPtr effect_ref, A_long index, const PF_ParamDef* def);
} PF_ParamUtilsSuite1;

typedef struct AEGP_LayerRec* AEGP_LayerH;
typedef struct AEGP_CompRec* AEGP_CompH;
typedef struct AEGP_ItemRec* AEGP_ItemH;

typedef enum {
  AEGP_ItemType_NONE = 0,
  AEGP_ItemType_FOLDER = 1,
  AEGP_ItemType_COMP = 2,
  AEGP_ItemType_SOLID = 3,
  AEGP_ItemType_FOOTAGE = 4
} AEGP_ItemType;

// Field type 0: frames rendered whole, no field separation.
typedef enum { AEGP_FieldType_FRAME = 0, AEGP_FieldType_INTERLACED = 1 } AEGP_FieldType;
typedef enum { AEGP_FieldOrder_UPPER = 0, AEGP_FieldOrder_LOWER = 1 } AEGP_FieldOrder;
// 0: no pull-down removal; any other value is a phase.
typedef enum { AEGP_PulldownPhase_NO_PULLDOWN = 0, AEGP_PulldownPhase_WSSWW = 1 } AEGP_PulldownPhase;

typedef struct {
  int32_t type;   // AEGP_FieldType
  int32_t order;  // AEGP_FieldOrder
} AEGP_InterlaceLabel;

typedef struct {
  AEGP_InterlaceLabel il;
  int32_t pulldown;  // AEGP_PulldownPhase
  double native_fpsF;
  double conform_fpsF;
} AEGP_FootageInterp;

typedef struct {
  PF_Err (*AEGP_GetEffectLayer)(PF_ProgPtr effect_ref, AEGP_LayerH* layer);
} AEGP_PFInterfaceSuite1;

typedef struct {
  PF_Err (*AEGP_GetLayerSourceItem)(AEGP_LayerH layer, AEGP_ItemH* item);
  PF_Err (*AEGP_GetLayerParentComp)(AEGP_LayerH layer, AEGP_CompH* comp);
} AEGP_LayerSuite5;

typedef struct {
  PF_Err (*AEGP_GetCompFromItem)(AEGP_ItemH item, AEGP_CompH* comp);
  PF_Err (*AEGP_GetCompFramerate)(AEGP_CompH comp, double* fps);
} AEGP_CompSuite4;

typedef struct {
  PF_Err (*AEGP_GetItemType)(AEGP_ItemH item, AEGP_ItemType* type);
} AEGP_ItemSuite3;

typedef struct {
  PF_Err (*AEGP_GetFootageInterpretation)(AEGP_ItemH item, int proxy, AEGP_FootageInterp* interp);
  PF_Err (*AEGP_SetFootageInterpretation)(AEGP_ItemH item, int proxy, const AEGP_FootageInterp* interp);
} AEGP_FootageSuite7;

#ifdef __cplusplus
}
#endif
