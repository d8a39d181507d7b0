// The 2x driver for 8-bit ARGB frames: one tile of the middle of seven frames
// enlarged by 2 in each direction into an ARGB frame of twice the size.
//
// The luma of the seven frames goes through the 2x luma kernel (and, for a
// sharpness above 1.05 after the mapping below, the edge-adaptive sharpener);
// the chroma of the middle frame is enlarged by averaging neighbouring
// samples. Work windows are those of the frame drivers (sr2x_frames.h): a
// margin of 38 samples, edge-replicated, every frame row kept.
//
// frames: seven pointers to ARGB frames (alpha first) of width x height, each
// with its row pitch in rowBytes; frame 3 is enlarged. A neighbour may be
// NULL: the tile is then enlarged from frame 3 alone, and temporalBalance
// (the caller's array) is set to {0, 0, 0, 0} to say so. dst: an ARGB frame of
// 2 width x 2 height with pitch dstRowBytes; only the colour samples of the
// tile's 2x block are written, never alpha, and never the frame's last column
// or row.
//
// Parameters: phaseThreshold, estimateWeight, candidateCounts and
// temporalBalance go to the kernel as they come (see sr2x_kernel.h);
// sharpness s becomes 1 + (s - 1) / 2 when above 1.0001 (single precision),
// which is the kernel's prefilter strength and, above 1.05, the sharpener's
// offset (its gain three times that). rawPlanes non-zero writes Y, Cb, Cr
// unconverted and makes the kernel show its weight maps.
//
// Result 1 when the tile was written; 0, with nothing written and
// temporalBalance untouched, when frameCount is not 7, or the call would read
// or write outside the caller's buffers: a NULL frame array, pitch array, frame
// 3, dst or parameter array, a size below 1, a pitch shorter than a row
// (dstRowBytes below a 2x row), or a tile that does not start inside the frame
// or is empty. A tile reaching past the right or bottom edge is clipped. A
// failed allocation throws MemoryException before anything is written.
#pragma once

[[nodiscard]] int sr2xNFrames_8u(const void* const* frames, const int* rowBytes, int width, int height, int frameCount,
                                 int x, int y, int tileW, int tileH, void* dst, int dstRowBytes,
                                 const float* phaseThreshold, float sharpness, const float* estimateWeight,
                                 const int* candidateCounts, float* temporalBalance, int rawPlanes);
