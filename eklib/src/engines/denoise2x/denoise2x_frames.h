// The denoising 2x drivers of colour frames: the middle of seven frames
// enlarged by 2 each way and denoised, all three planes, by a multi-frame 2x
// kernel of planar BT.601 studio-range YCbCr work images, written back to RGB.
//
// Phase (px, py) sample (i, j) of the kernel's result goes to the 2x pixel
// (2i + px, 2j + py). The work images start as the seven frames and the four
// phases as copies of the centre frame, so every byte a kernel leaves
// unwritten (the phases' outer ring) holds the centre's own sample. Missing
// neighbours (NULL frames) are replaced by the centre, and a kernel with
// temporal candidates then uses none for the call. The caller's frames are
// only read; each call owns its work images, so calls on different
// rectangles or buffers run concurrently.
//
// Parameters go to the kernel as they come (denoise2x_kernel.h,
// motion2x_kernel.h): phaseThreshold is its sigma, prefilterStrength its
// sharpness, candidateCounts its counts, temporalBalance its balance.
// rawPlanes non-zero writes Y, Cb, Cr unconverted and makes the kernel show
// its weights.
//
// A kernel that refuses its parameters (candidate counts below 1 or summing
// to more than 12, a candidateCount outside 1..8, frames smaller than its
// minimum) hands back the centre frame in every phase: the result is then
// the centre with every pixel repeated over 2 x 2, after the colour round
// trip, and the driver still answers 1.
//
// A failed allocation throws MemoryException before the destination is
// touched.
#pragma once

// 8-bit ARGB frames (alpha first), a rectangle of them: frames are seven
// frames of frameW x frameH in time order, frame i with row pitch
// rowBytes[i]; frame 3 is enlarged by denoise2xKernel_8u over work images of
// the clipped rectangle w' x h' plus a margin of 38 on every side (edge
// replicated where it leaves the frame), w' + 76 by h' + 76 made even. dst is
// an ARGB frame of 2 frameW x 2 frameH with pitch dstRowBytes; the colour
// bytes of the rectangle's 2x block at (2x, 2y) are written, never alpha and
// never dst's last column or row (the caller replicates them).
//
// Result 1 once the block is written. 0 with nothing written when count is
// not 7, or the call would read or write outside the caller's buffers: a
// NULL frame array, pitch array, centre frame, dst or parameter array, a
// size below 1, a pitch shorter than a row, or a rectangle that is empty or
// does not start inside the frame. A rectangle reaching past the right or
// bottom edge is clipped there.
int denoise2xFrames_8uARGB(const void* const* frames, const int* rowBytes, int frameW, int frameH, int count, int x,
                           int y, int w, int h, void* dst, int dstRowBytes, const float* phaseThreshold,
                           float prefilterStrength, const float* estimateWeight, const float* chromaWeight,
                           const int* candidateCounts, const float* temporalBalance, int rawPlanes);

// Whole packed 8-bit RGB frames (rows of exactly 3w bytes) through
// denoise2xKernelB_8u, with a Gaussian ranking of the costs per phase
// (spatialCostSmoothing, temporalCostSmoothing; none at or below 0.8), into
// dst, a packed RGB buffer of 2w x 2h with rows of exactly 6w bytes, written
// whole. Result 0 with nothing written when c is not 3, a pointer (the frame
// array, the centre frame, dst, a parameter array) is NULL, or a size is
// below 1 or a 2x row would not fit an int; otherwise 1.
int denoise2xFrames_8uRGB(unsigned char* const* frames, int c, int w, int h, unsigned char* dst,
                          const float* phaseThreshold, float prefilterStrength, const float* estimateWeight,
                          const float* chromaWeight, const int* candidateCounts, const float* temporalBalance,
                          const float* spatialCostSmoothing, const float* temporalCostSmoothing, int rawPlanes);

// The same through the motion-hypothesis kernel motion2xKernel_8uP3, which
// keeps candidateCount candidates per pixel (1..8). Missing neighbours are
// replaced by the centre (the motion candidates then see a still sequence).
int denoise2xFramesM_8uRGB(unsigned char* const* frames, int c, int w, int h, unsigned char* dst,
                           const float* phaseThreshold, const float* estimateWeight, int candidateCount,
                           int rawPlanes);
