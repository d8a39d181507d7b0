// The record the video-object effects keep in their sequence-data handle. The
// host stores it with the project, so its 36 bytes are a fixed little-endian
// layout: offsets 0, 4, 8, 12 (a float64), 20 and 24.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "ae_effect.h"
#include "vidproc.h"

#pragma pack(push, 1)
struct SequenceData {
  int32_t progressCount;  // tiles reported in the current render
  int32_t progressMax;    // the largest progressCount seen; never lowered
  int32_t videoType;      // a FootageKind
  double frameRate;       // source frames per second
  // The core object as the core library's 32-bit handle token; 0 is empty. A
  // stored project holds no live object, so the effects empty it at flatten
  // and re-set-up.
  uint32_t object;
  uint8_t reserved[12];  // always zero
};
#pragma pack(pop)

static_assert(std::endian::native == std::endian::little, "SequenceData is stored little-endian");
static_assert(sizeof(SequenceData) == 36);
static_assert(offsetof(SequenceData, progressMax) == 4 && offsetof(SequenceData, videoType) == 8 &&
              offsetof(SequenceData, frameRate) == 12 && offsetof(SequenceData, object) == 20 &&
              offsetof(SequenceData, reserved) == 24);

// The token of a core handle, or 0 for a handle that is no 32-bit token
// (never a truncated pointer).
uint32_t objectToken(ObjHandle* handle);
ObjHandle* objectHandle(uint32_t token);

enum : PF_Err {
  // Re-set-up could not restore the record, or the handle holds no record of
  // ours.
  kStatusSequenceFailed = 512,
};

// Frees the core object of the sequence data (when it holds one) and empties
// the record's object; 0, also without sequence data. 9001 with the effect's
// description in return_msg when the library has no kxObjFree (the record is
// left as it was); 512 when the handle holds no record of ours (nothing is
// freed or written).
PF_Err DeAllocKX(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef** params, PF_LayerDef* output);

// Creates the sequence data of a video-object effect: a host handle of the
// record's 36 bytes, all zero but the three given fields, stored in both
// records. Answers 0, or 4 when the host gives no handle.
PF_Err newSequenceData(PF_InData* in_data, PF_OutData* out_data, int32_t progressMax, int32_t videoType,
                       double frameRate);

// The locked sequence data; NULL without one, and NULL for a handle whose
// size is not the record's (a damaged project, another effect's data), so
// that no command reads or writes past its end.
SequenceData* lockSequenceData(PF_InData* in_data);

// What a command answers when lockSequenceData found no record:
// `withoutData` when there is no sequence data, 512 for a handle that holds
// no record of ours.
PF_Err noRecordStatus(const PF_InData* in_data, PF_Err withoutData);
