// The two callbacks the video-object effects hand to the core library; the
// user pointer is the effect's PF_InData. Neither throws.
#pragma once

#include <cstdint>

#include "ae_effect.h"

enum : int {
  kStatusNoFrame = 9901,    // a time before 0 or after the clip's end
  kStatusWrongSize = 2068,  // the host's frame has another size than asked for
};

// Copies the input layer's frame at `time` into dst (rows dstRowBytes apart):
// an 8-bit world row by row, min(world row bytes, dstRowBytes) bytes each; a
// deep world's red, green and blue, 32768 and above becoming 32767, the
// destination's alpha left as it was. Sets *bytesPerSample to 1 or 2.
// Answers 0, 9901 without asking the host for a time outside
// [0, total_time], 2068 for a frame of another size, or the host's status.
int cb_getFrame(void* ctx, int32_t time, void* dst, int dstRowBytes, int width, int height, int* bytesPerSample);

// Counts one tile in the sequence data, raises the total when the count
// passes it, reports both to the host and answers the host's answer (0
// continues). Without sequence data it answers 9001.
int cb_Prog(void* ctx);
