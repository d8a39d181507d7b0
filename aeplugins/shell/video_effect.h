// What the two effects that keep a core video object per sequence (Enlarge,
// Deinterlace) share: the host-dependent parameter list (a footage frame-rate
// slider first, only outside After Effects), the sequence commands around
// the stored SequenceData, the footage frame duration, and the object's
// creation and check.
#pragma once

#include <cstdint>
#include <span>

#include "ae_effect.h"
#include "effect_shell.h"
#include "sequence_data.h"

struct VideoEffect {
  // The parameters as added outside After Effects: the footage frame-rate
  // slider first. After Effects gets the rest, so every later id there is
  // one lower.
  std::span<const ParamSpec> params;
  int32_t progressMax;  // the record's first progress total
  double frameRate;     // the record's first frame rate
  const char* otherHostHint;   // sequence set-up's message outside After Effects
  const char* interlacedNote;  // after switching interlaced footage to frames
  const char* pulldownMessage;
  const char* unknownMessage;
};

enum : PF_Err {
  kStatusPulldown = 1005,
  kStatusUnknownFootage = 1003,
  kStatusNoSequenceData = 2004,
  kStatusParamFailed = 2005,
};

inline bool inAfterEffects(const PF_InData* in_data) { return in_data->appl_id == PF_APPL_ID_AFTER_EFFECTS; }

// The position of a parameter whose After Effects id is `aeId` in this host.
inline int paramIndex(const PF_InData* in_data, int aeId) { return inAfterEffects(in_data) ? aeId : aeId + 1; }

// A fixed slider's value in double precision.
inline double fixedToDouble(PF_Fixed v) { return static_cast<double>(v) / 65536.0; }

// One source frame in host time: trunc(timeScale / rate + 0.49999999999).
// A rate below 0.1, or one that is not finite (0 when the footage tells
// none, anything from a project file), counts as 30 frames a second; the
// result is kept within int32.
[[nodiscard]] int32_t frameDuration(uint32_t timeScale, double rate);

// Parameter set-up for this host and the four sequence commands; sets
// *handled for those, leaves it for every other command.
[[nodiscard]] PF_Err videoEffectCommand(const VideoEffect& effect, PF_Cmd cmd, PF_InData* in_data,
                                        PF_OutData* out_data, bool* handled);

// The footage frame rate of a render: the record's in After Effects; else
// the frame-rate slider's, which replaces the record's (and sets *moved)
// when the two differ by more than 0.1.
[[nodiscard]] double renderFrameRate(PF_InData* in_data, PF_ParamDef* params[], SequenceData* seq, bool* moved);

// Creates the sequence's core object with the Init function `initName`
// (cb_getFrame, cb_Prog, in_data, the duration of seq->frameRate and an
// eighth of it as tolerance, the layer's size, sampleMode 1 or 2) and keeps
// its token in seq->object (0 when Init refused). 9001 with the description
// when the library has no such function.
[[nodiscard]] PF_Err allocVideoObject(PF_InData* in_data, PF_OutData* out_data, SequenceData* seq,
                                      const char* initName, int sampleMode);

// Keeps the sequence's object when the library accepts it as `typeId` and
// `recreate` is false; otherwise frees it (DeAllocKX). 9001 with the
// description when a function is missing.
[[nodiscard]] PF_Err dropStaleVideoObject(PF_InData* in_data, PF_OutData* out_data, SequenceData* seq, int typeId,
                                          bool recreate);
