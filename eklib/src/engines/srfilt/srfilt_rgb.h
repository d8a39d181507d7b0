// The same-size N-frame filter for whole packed RGB frames: the centre frame
// of 2c + 1 is filtered from its neighbours and written back into its own
// buffer. The other buffers are only read.
#pragma once

#include <cstdint>

// 8-bit frames: 2c + 1 buffers of width x height pixels, rows of exactly
// 3 x width bytes, centre frames[c]. Every frame is converted whole to BT.601
// studio-range YCbCr, filtered by srFiltKernelB_8u with a shift range of
// (4, 4) and costSmoothing as its sigmas (spatial, then temporal; none at or
// below 0.8), and the result written back to RGB (rawPlanes non-zero: Y, Cb,
// Cr unconverted, and the kernel shows its weights). A frame too small for
// the kernel's border comes back as its colour round trip.
//
// Result 0, nothing written, when c is outside 0..4, a pointer (the frame
// array, a frame, candidateCounts, costSmoothing) is NULL, or a size is below
// 1 or a row would not fit an int; otherwise 1. A failed allocation throws
// MemoryException before any buffer is written.
[[nodiscard]] int srFiltFrames_8uRGB(unsigned char* const* frames, int c, int width, int height, float threshold,
                                     float sharpness, float estimateWeight, float chromaWeight,
                                     const int* candidateCounts, float balance, const float* costSmoothing,
                                     int rawPlanes);

// 16-bit frames (R, G, B signed samples, 0..32767 in use, rows of exactly 3w
// samples): the centre frame passes through analog YUV (negative samples
// read as 0) and back to RGB, bounded at 32767 (rawPlanes non-zero: Y, U, V
// written unconverted). There is no 16-bit filter: the result image is the
// centre's YUV image, the family's fallback. The seven settings stand where
// the 8-bit driver takes its kernel's and are not read.
//
// Result 0, nothing written, when c is outside 0..3, the frame array or one
// of its 2c + 1 frames is NULL, or a size is below 1 or a row would not fit
// an int; otherwise 1. A failed allocation throws MemoryException before the
// centre buffer is written.
[[nodiscard]] int srFiltFrames_16sRGB(short* const* frames, int c, int w, int h, float threshold, float sharpness,
                                      float estimateWeight, float chromaWeight, const int* candidateCounts,
                                      float balance, const float* costSmoothing, int rawPlanes);
