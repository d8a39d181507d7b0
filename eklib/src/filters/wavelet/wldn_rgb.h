// One packed RGB tile (8-bit or 16-bit samples, rows of exactly 3 x width
// samples) sharpened and denoised in place: luma through the directional
// band shrinkage (dir_band_shrink.h), optionally the edge sharpener, chroma
// through detail enhancement with coring; or, in RGB mode, the three-plane
// shrinkage on R, G, B. The work window is the ROI with 8 pixels of margin a
// side; only the ROI is written back, every pixel outside it keeps its value.
//
// ycMode: bit 0 YUV (else RGB), bit 2 process (else convert only), bit 1
// write Y, U, V instead of RGB (YUV only). 16-bit U and V leave offset by
// 16384, 8-bit ones by 128.
//
// wldnPlanes_16s: 0, tile untouched, when a pointer is NULL or the ROI lacks
// its margin (a negative ROI size counts as lacking it); 0 after the round
// trip when bit 2 is clear; else the shrinkage's result (the ROI is written
// back even when the shrinkage refused). wldnRGB_1s: interlaced 0 gives
// wldnPlanes_16s on the tile; otherwise each field in turn through a field
// buffer with the ROI's rows halved (rounded down), result 1 (0 only for a
// NULL tile). Only rows inside both the caller's ROI and a field's halved
// ROI are written: the row above an odd roiY and the ROI's last rows that no
// field covers (odd roiY or roiH) keep their values. Allocation failure
// throws MemoryException with every work image released; the tile is then
// unchanged.
//
// In RGB mode 16-bit samples above 32767 enter as 32767.
//
// Non-finite and huge settings are defined: a chromaGain whose fixed-point
// factor (4 x gain, truncated) leaves the int range saturates to the
// nearest end of it (NaN to 0, though a NaN gain scales nothing), and NaN
// band values round to 0 (dir_band_shrink.h).
#pragma once

[[nodiscard]] int wldnPlanes_16s(int is16, void* tile, int width, int height, int roiX, int roiY, int roiW, int roiH,
                                 int medianMode, const float* yRadius, float yThreshold, float ySharpness,
                                 float lineAccent, float yFloor, int orientations, int ycMode, const float* cRadius,
                                 float cSharpness, float cThreshold, float cFloor, float chromaGain, float edgeGain,
                                 int directional, const float* bandWeights);

[[nodiscard]] int wldnRGB_1s(int is16, void* tile, int width, int height, int roiX, int roiY, int roiW, int roiH,
                             int medianMode, const float* yRadius, float yThreshold, float ySharpness, float lineAccent,
                             float yFloor, int orientations, int ycMode, const float* cRadius, float cSharpness,
                             float cThreshold, float cFloor, float chromaGain, float edgeGain, int interlaced,
                             int directional, const float* bandWeights);
