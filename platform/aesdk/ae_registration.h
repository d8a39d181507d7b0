// What a host learns of an effect module before it sends the first command:
// the module exports the entry point under PF_ENTRY_POINT_NAME and this record
// under PF_REGISTRATION_NAME.
#pragma once

#include <stdint.h>

#include "ae_effect.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PF_ENTRY_POINT_NAME "EntryPointFunc"
#define PF_REGISTRATION_NAME "EffectRegistration"
#define PF_REGISTRATION_REVISION 1

typedef struct {
  int32_t revision;        // PF_REGISTRATION_REVISION
  const char* name;        // shown to the user, the first line of the description
  const char* match_name;  // unique, stored with projects
  const char* category;
  int32_t version;         // equals PF_OutData::my_version after global set-up
  int32_t out_flags;       // equals the flags global set-up ORs in
} PF_Registration;

#ifdef __cplusplus
}
#endif
