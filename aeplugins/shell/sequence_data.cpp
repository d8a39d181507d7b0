/*
 * Manages the sequence-data record of the video-object effects. newSequenceData allocates a zeroed
 * host handle the size of the record and points both the in and out records at it.
 * lockSequenceData returns the locked record only when the handle's size matches. DeAllocKX frees
 * the core object the record names. objectToken and objectHandle convert between core pointers and
 * the 32-bit token the record stores.
 */
#include "sequence_data.h"

#include <cstdint>
#include <cstring>

#include "ae_suite_handler.h"
#include "copy_msg.h"
#include "core_library.h"
#include "effect_shell.h"

uint32_t objectToken(ObjHandle* handle) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(handle);
  // A pointer above 32 bits gives 0, so the record never holds a truncated address.
  return v <= UINT32_MAX ? static_cast<uint32_t>(v) : 0;
}

// The round trip holds only for tokens that objectToken produced.
ObjHandle* objectHandle(uint32_t token) { return reinterpret_cast<ObjHandle*>(static_cast<uintptr_t>(token)); }

PF_Err newSequenceData(PF_InData* in_data, PF_OutData* out_data, int32_t progressMax, int32_t videoType,
                       double frameRate) {
  AEGP_SuiteHandler suites(in_data->pica_basicP);
  const PF_HandleSuite1* handles = suites.HandleSuite1();
  PF_Handle h = handles->host_new_handle(sizeof(SequenceData));
  if (h == nullptr) return PF_Err_OUT_OF_MEMORY;
  auto* seq = static_cast<SequenceData*>(handles->host_lock_handle(h));
  if (seq == nullptr) {
    // The handle is disposed of when it cannot be locked, so a failed set-up leaves no handle
    // behind.
    handles->host_dispose_handle(h);
    return PF_Err_OUT_OF_MEMORY;
  }
  // The record is stored with projects: no byte of it is left to chance.
  std::memset(seq, 0, sizeof *seq);
  seq->progressMax = progressMax;
  seq->videoType = videoType;
  seq->frameRate = frameRate;
  out_data->sequence_data = h;
  // Setting in_data too lets later steps of the same command find the new record through
  // lockSequenceData.
  in_data->sequence_data = h;
  return PF_Err_NONE;
}

SequenceData* lockSequenceData(PF_InData* in_data) {
  if (in_data->sequence_data == nullptr) return nullptr;
  AEGP_SuiteHandler suites(in_data->pica_basicP);
  const PF_HandleSuite1* handles = suites.HandleSuite1();
  // A handle of any other size is refused before it is locked, so no field beyond its end is
  // touched.
  if (handles->host_get_handle_size(in_data->sequence_data) != sizeof(SequenceData)) return nullptr;
  return static_cast<SequenceData*>(handles->host_lock_handle(in_data->sequence_data));
}

PF_Err noRecordStatus(const PF_InData* in_data, PF_Err withoutData) {
  return in_data->sequence_data == nullptr ? withoutData : kStatusSequenceFailed;
}

PF_Err DeAllocKX(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef**, PF_LayerDef*) {
  SequenceData* seq = lockSequenceData(in_data);
  if (seq == nullptr) return noRecordStatus(in_data, PF_Err_NONE);
  const auto objFree = bindKX<decltype(&kxObjFree)>(in_data, "kxObjFree");
  if (objFree == nullptr) return coreFunctionMissing(out_data, thisEffect().description);
  // kxObjFree's answer is ignored; the record is emptied either way.
  if (seq->object != 0) static_cast<void>(objFree(objectHandle(seq->object)));
  seq->object = 0;
  return PF_Err_NONE;
}
