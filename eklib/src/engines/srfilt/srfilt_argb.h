// The same-size N-frame filter for 8-bit ARGB frames: one tile of the middle
// of 3, 5, 7 or 9 frames filtered into the colour samples of an ARGB frame.
//
// A call converts the window of every frame around the tile (a margin of
// m = 4c + 12 samples on every side for 2c + 1 frames, edge-replicated where
// it leaves the frame) into planar BT.601 studio-range YCbCr, runs the
// same-size kernel (srfilt_kernel.h) with a shift range of (4, 4) and writes
// the tile of the result back, converted to RGB. The tile lies 4 samples
// inside the kernel's interior, so every written sample is filtered. It reads
// only the frames, writes only the tile's colour samples of dst (never alpha)
// and owns its work images, so calls for different tiles run concurrently.
//
// frames: frameCount pointers to ARGB frames (alpha first) of width x height,
// each with its pitch in rowBytes; the centre is frames[frameCount / 2]. A
// NULL neighbour is replaced by the centre and the tile filtered spatially
// (balance 0). dst: an ARGB frame of width x height with pitch dstRowBytes.
// The tile (x, y, tileW, tileH) is clipped at the right and bottom.
//
// Parameters go to the kernel as they come: threshold, sharpness,
// estimateWeight (the centre weight), chromaWeight, candidateCounts,
// balance, and rawPlanes as showWeights; rawPlanes non-zero also writes Y,
// Cb, Cr unconverted.
//
// Result: 0, nothing written, when frameCount is not 3, 5, 7 or 9; then 1,
// nothing written, for is16 1 or 2 (16-bit frames are accepted and left), 0
// for any other non-zero is16. For is16 0: 0, nothing written, when the call
// would read or write outside the caller's buffers (a NULL frame array,
// pitch array, centre frame, dst or candidateCounts, a size below 1, a pitch
// shorter than a row) or the tile does not start inside the frame or is
// empty; otherwise 1 once the tile is written (also when the kernel rejected
// its parameters: the tile is then the centre after the colour round trip).
// A failed allocation throws MemoryException before dst is touched.
#pragma once

[[nodiscard]] int srFilt_NFrames_YC(int is16, const void* const* frames, const int* rowBytes, int width, int height,
                                    int frameCount, int x, int y, int tileW, int tileH, void* dst, int dstRowBytes,
                                    float threshold, float sharpness, float estimateWeight, float chromaWeight,
                                    const int* candidateCounts, float balance, int rawPlanes);

// The margin around a tile for 2c + 1 frames.
[[nodiscard]] inline constexpr int srFiltMargin(int centre) { return 4 * centre + 12; }
