// What the two enlarging families (2x, deinterlace-then-2x) do alike with
// the 2x values of a Param call and the grain of a Proc call.
#pragma once

#include <cstdint>

#include "pipeline/frames/Frame2X.h"
#include "pipeline/frames/FrameP_tsp.h"
#include "pipeline/graph/owned_frames.h"
#include "pipeline/params/video_params.h"

// The chroma median a source frame applies for a mode: none at or below 0,
// at most the 7x7 one.
inline int effectiveChromaMode(int mode) { return mode <= 0 ? 0 : (mode < 3 ? mode : 3); }

// Stores the 2x values. A cached 2x frame is compared with the values it was
// computed with, so that slider steps each below the tolerance cannot add up
// unnoticed; it is uncached when they differ enough.
template <class T>
void store2XValues(CFrame2XP<T>& result, Rez2XParams& stored, const Rez2XParams& next) {
  if (result.time != TIME_NONE && rez2XValuesChanged(result.computedWith, next)) result.time = TIME_NONE;
  stored = next;
}

// Gives every source frame the chroma median `chromaSpatial`, over each
// field apart when perField. True when the median the sources apply changes
// (their cached planes were made with another one).
template <class T>
bool setSourceChroma(OwnedFrames<CFrameYUVfromARGB<T>>& sources, int chromaSpatial, bool perField) {
  bool changed = false;
  sources.forEach([&](CFrameYUVfromARGB<T>& s) {
    changed |= effectiveChromaMode(s.chromaFilter) != effectiveChromaMode(chromaSpatial);
    s.chromaFilter = chromaSpatial;
    s.interlaced = perField ? 1 : 0;
  });
  return changed;
}

// The grain Proc hands to the output conversion: the stored value for 8-bit
// samples; for 16-bit ones it is in 8-bit units, scaled to the 15-bit samples.
template <class T>
int outputGrain(int32_t grain) {
  if constexpr (sizeof(T) == 1)
    return grain;
  else
    return static_cast<int>(static_cast<uint32_t>(grain) << 7);
}
