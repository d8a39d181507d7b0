// The deinterlace drivers of whole packed 8-bit RGB frames (3 bytes a pixel,
// R, G, B, rows of exactly 3 x width bytes): the middle of five consecutive
// interlaced frames deinterlaced in place, all three colour planes at once.
//
// A call turns nine fields of the five frames (field_selection.h: the kept
// field of frame 2 on row offset c, its neighbours on c or c + 1) into
// planar YCbCr images of width x height / 2 (rgb_fields.h), runs a
// three-plane deinterlace kernel on them and weaves its two outputs back
// into frame 2: the kept lines on rows c, c + 2, ..., the rebuilt lines on
// rows c + 1, c + 3, ..., every such row inside the frame. c = 0 when parity
// is non-zero (the even rows are kept; with an odd height the last row is
// not written), 1 when it is zero (row 0 is never written; with an odd
// height the last row is a rebuilt line). upperFirst non-zero: the field on
// row offset 0 comes first in time.
//
// Before the kernel runs, the rebuilt-line image holds the kept field's line
// mean (its last row the kept field's last row), so that the rim the
// kernels' half-sample estimate does not reach is defined. Rejected kernel
// arguments leave the kept field in both outputs: every rebuilt line then
// repeats the kept line above it.
//
// Both drivers return 1 when frame 2 was written; 0, with nothing written,
// when frames, one of the five frames or `sigmas` is NULL, width or height
// is below 1 (or height below 2: a field needs a row), or a field's row
// pitch does not fit a 32-bit step. A failed allocation throws
// MemoryException before frame 2 is touched. Calls on different frames may
// run concurrently; nothing is kept between calls.
#pragma once

#include <cstdint>

#include "image/core/image.h"

// di5Kernel_8uRGB (di5_kernel.h) with the settings as they come: threshold,
// fusion (the estimate's weight), chromaWeight, candidates (1..6), balance,
// sigmas (the ranking costs' smoothing, spatial and temporal) and flag
// (showWeights). flag non-zero also leaves the planes unconverted: frame 2
// receives Y, Cb, Cr bytes, with the weight view in the Cr bytes of the
// kernel's interior.
int di5Frames_8uRGB(uint8_t* const frames[], int width, int height, int parity, int upperFirst, float threshold,
                    float fusion, float chromaWeight, int candidates, float balance, const float sigmas[2], int flag);

// motionDi5Kernel_8uP3 (motion_di5_kernel.h) with showWeights = (mode == 1),
// sigmaCur = b, sigmaMissing = a, centreWeight 1.0, estimateWeight 0.05 and
// slotCount = count. mode 0 writes R, G, B; any other mode writes the planes'
// Y, Cb, Cr bytes as they are (mode 1 with the weight view in Cr, mode 2
// without it).
int di5FramesMotion_8uRGB(uint8_t* const frames[], int width, int height, int parity, int upperFirst, int mode,
                          float a, float b, int count);
