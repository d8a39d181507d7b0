// The v5 enhancement pipelines and their stages: eight consecutive frames in,
// one enhanced frame of any size out, through field-order detection, noise
// measurement, deinterlacing, multi-frame denoising at the input size or 2x,
// crop and resize, levels, sharpening and grain.
//
// Frame layout of every stage: 8-bit pixels of 4 bytes, colour in bytes 0..2
// (R, G, B) and a fourth byte (alpha) that no stage reads as colour; a frame
// is a pointer to its first colour byte, and all frames of a set share one
// row step in bytes. The multi-frame engines address alpha-first pixels, so
// the drivers hand them every frame and destination pointer less one byte:
// the engines touch only bytes 1..3 of those pixels, never the byte before a
// frame.
//
// Progress is reported in per mille through a PipelineProgressCallback,
// whose answer 0 stops the work (the opposite of the video objects'
// ProgressCallback). Calls from worker threads are made one at a time inside
// the library's one critical section; a NULL callback is never called.
//
// Nothing here keeps state between calls. The pipelines catch everything;
// the stages let MemoryException from the engines pass only where stated.
#pragma once

#include <cstdint>

using PipelineProgressCallback = int (*)(void* user, int permille);

// ---- measuring ---------------------------------------------------------------

// The field order of frames 0..3: 1 progressive or undecided (also at once,
// without reading a frame, for a width below 500 or a height below 400), 2 or
// 3 interlaced with one or the other field order, -1 for fewer than 4 frames,
// a NULL frame, a step shorter than a row, or memory that ran out. The
// measure D = 2 (|S1 - S0| - |S4 - S3|) / (1e-15 + S2 + S5) sums the six
// field norms of fieldStats_v5 over the pairs (0, 1), (1, 2), (2, 3) of
// field-wise smoothed grey frames; D > threshold gives 2, D < -threshold 3.
[[nodiscard]] int detectFieldMode_v5(const uint8_t* const* frames, int nFrames, int step, int width, int height,
                                     double threshold);

// Six L2 norms between the fields of grey images a and b (width x height,
// rows `step` bytes apart) over half-height rows 4 .. height / 2 - 5 and
// columns 8 .. width - 9: even rows of a, of b against the interpolation of
// a's odd rows, b's even rows against a's; then the same for the odd rows.
// Interpolations are means rounded to nearest, ties to even. Answers 1 (the
// norms are 0 where the region is empty).
[[nodiscard]] int fieldStats_v5(const uint8_t* a, const uint8_t* b, int step, int width, int height, double out[6]);

// Noise levels (Y, Cb, Cr) of frame nFrames / 2: the median of the non-zero,
// non-saturated horizontal differences two pixels apart of its BT.601
// YCbCr channels, over the frame less 8 pixels on each side (the whole
// computed difference image in a direction of 32 pixels or less); 254 where
// no difference counts. Answers 1, or 0 with out untouched for a frame that
// cannot be addressed (nFrames below 1, NULL, a size below 1, a short step)
// or memory that ran out.
[[nodiscard]] int noiseStats_v5(const uint8_t* const* frames, int nFrames, int step, int width, int height,
                                float out[3]);

// ---- output stages -----------------------------------------------------------

// Crops the borders off buf and writes the rest, resized to dstWidth x
// dstHeight, into dst: a row copy (all four bytes) when the crop is the
// output size; otherwise all four samples resized, super-sampled when a
// factor is below 0.3 and neither is above 1, else Lanczos-3. Answers 1, or
// 0 with nothing written when a crop is negative, nothing is left after
// cropping, a pointer is NULL, a size is below 1, a step is shorter than a
// row, or memory ran out.
[[nodiscard]] int resizeToOutput(const uint8_t* buf, int bufStep, int bufWidth, int bufHeight, int cropTop,
                                 int cropBottom, int cropLeft, int cropRight, uint8_t* dst, int dstStep, int dstWidth,
                                 int dstHeight);

// Sharpens the colour of dst in place through a BT.601 YCbCr copy (edge
// sharpener with `amount`, radii max(0.8, scale)), after autoLevels_v5 when
// a stretch is above 0.01. Answers 1, or 0 with dst untouched unless width,
// height >= 8, 0 <= amount <= 10, 0.01 <= scaleX, scaleY <= 10 (bounds in
// double precision), 0 <= stretches <= 2, and the copy could be made.
[[nodiscard]] int sharpenOutput_v5(uint8_t* dst, int dstStep, int width, int height, float amount, float scaleX,
                                   float scaleY, float lumaStretch, float chromaStretch);

// The levels stretch of YCbCr samples 0..2 in place (byte 3 untouched): luma
// between the points cutting 0.5 % of either histogram tail, scaled by
// lumaStretch; chroma symmetrically about 127 by chromaStretch. Each sample
// becomes (max(v - s, 0) x m) / 128, nearest with ties to even, at most 255,
// with m at most 255. Answers 1, or 0 for a NULL image or a size below 1.
[[nodiscard]] int autoLevels_v5(uint8_t* img, int step, int width, int height, float lumaStretch, float chromaStretch);

// The subtrahends and multipliers autoLevels_v5 applies to Y, Cb, Cr, from
// the three 256-bin histograms of the image.
struct LevelsStretch {
  int subtrahend[3];
  int multiplier[3];
};
[[nodiscard]] LevelsStretch levelsStretch_v5(const uint64_t (&hist)[3][256], float lumaStretch, float chromaStretch);

// ---- tiled frame drivers -----------------------------------------------------
//
// The denoising drivers read nFrames frames (the middle one is denoised),
// write dst (width x height pixels, or 2 width x 2 height for the 2x ones,
// colour bytes only) and report progressFrom + k x step after tile k, step =
// (progressTo - progressFrom) / tiles, at least 1; a 0 answer lets running
// tiles finish and skips the rest. They answer 1 when every tile ran, 0 when
// stopped, when the engine would refuse the frame count or the frames or
// dst cannot be addressed (a NULL pointer, a side below 1, a short step)
// with nothing written, or when an engine failed (memory). The same-size
// drivers take the largest odd count up to nFrames (3..9 frames), the 2x
// drivers exactly 7; the 2x enlargement's last column and row repeat their
// neighbours.

// The engine settings both denoisers derive from the noise levels and the
// strength: N = Y + (Cb + Cr) / 2, mode 2, 3 or 4 (strength below 0.5, below
// 1.5, above), L = strength x N, T = max(N, 4, L), the same-size threshold
// max(4, L) and centre weight 0.5 / (mode + 1), all in single precision.
struct DenoiseSettings {
  float N;
  int mode;
  float L;
  float T;
  float threshold;
  float originalWeight;
};
[[nodiscard]] DenoiseSettings denoiseSettings_v5(const float noise[3], float strength);

[[nodiscard]] int denoiseAnd2X_v5(const uint8_t* const* frames, int nFrames, int step, int width, int height,
                                  uint8_t* dst, int dstStep, const float noise[3], float strength, float sharpness,
                                  PipelineProgressCallback callback, void* user, int progressFrom, int progressTo);
[[nodiscard]] int denoiseAndEnhance_v5(const uint8_t* const* frames, int nFrames, int step, int width, int height,
                                       uint8_t* dst, int dstStep, const float noise[3], float strength, float sharpness,
                                       PipelineProgressCallback callback, void* user, int progressFrom, int progressTo);

// The serial twins: one thread, overlapping tiles copied to packed RGB, the
// packed engines; also 0 when memory ran out or the frame is too small for
// the tiles' margins.
[[nodiscard]] int denoiseAnd2XSerial_v5(const uint8_t* const* frames, int nFrames, int step, int width, int height,
                                        uint8_t* dst, int dstStep, const float noise[3], float strength,
                                        float sharpness, PipelineProgressCallback callback, void* user,
                                        int progressFrom, int progressTo);
[[nodiscard]] int denoiseAndEnhanceSerial_v5(const uint8_t* const* frames, int nFrames, int step, int width, int height,
                                             uint8_t* dst, int dstStep, const float noise[3], float strength,
                                             float sharpness, PipelineProgressCallback callback, void* user,
                                             int progressFrom, int progressTo);

// Deinterlaces the middle of five frames into dst (width x height, colour
// bytes of the rows the engine writes: all but the rows outside its kept
// field's line pairs, row 0 for parity 0 and the last one or two rows at the
// bottom). The first field flag is fieldParity (invert 0) or
// fieldParity == 0 (invert non-zero), the second fieldParity == 0. Answers 1,
// or 0 with nothing written when nFrames is not 5 or the frames or dst cannot
// be addressed, and 0 when the engine failed (memory).
[[nodiscard]] int deinterlace5Frames_Y(const uint8_t* const* frames, int nFrames, int step, int width, int height,
                                       uint8_t* dst, int dstStep, float threshold, int fieldParity, int invert);
[[nodiscard]] int deinterlace5FramesSerial_v5(const uint8_t* const* frames, int nFrames, int step, int width,
                                              int height, uint8_t* dst, int dstStep, float threshold, int fieldParity,
                                              int invert);

// The tile grids of the parallel drivers: columns, rows, tile width and
// height (the 2x grid in input pixels).
struct TileGrid {
  int nx, ny, tileW, tileH;
  int tiles() const { return nx * ny; }
};
[[nodiscard]] TileGrid denoise2xGrid_v5(int width, int height);
[[nodiscard]] TileGrid enhanceGrid_v5(int width, int height);
[[nodiscard]] TileGrid deinterlaceGrid_v5(int width, int height);

// ---- deinterlacing of the frame slots ------------------------------------------

// The deinterlacer's threshold: the luma noise level clamped to 5..8.
[[nodiscard]] float deinterlaceThreshold_v5(const float noise[3]);

// Deinterlaces frames 0..6 of eight in place (frame 7 only read), slot k from
// frames k / 2 .. k / 2 + 4, into buffers that start as copies of the frames
// and are copied back, colour and fourth bytes, once all seven are done.
// fieldMode 2 or 3: the two field orders; 0, 1, 4: nothing to do, 1; any
// other value is answered unchanged. Reports progressFrom + k ((progressTo -
// progressFrom) / 7) after slot k; a 0 answer stops with the frames
// untouched, answer 1. Answers -1, frames untouched, for fewer than 8 frames,
// a NULL frame, a side below 1, a short step, or memory that ran out.
[[nodiscard]] int DeinterlaceFrames(uint8_t* const* frames, int nFrames, int step, int width, int height,
                                    const float noise[3], int fieldMode, PipelineProgressCallback callback, void* user,
                                    int progressFrom, int progressTo);

// ---- the pipelines -------------------------------------------------------------

// Eight frames (only 0..6 are read; deinterlacing changes 0..6 in place when
// it runs to the end) to one dstWidth x dstHeight frame showing the input
// less the crop margins. fieldMode 0 detects the field order (report 20),
// then: noise (50), deinterlacing (50..500, unless progressive), denoising at
// the input size when both scales are below 1.25, else 2x (to 900), 905,
// resize, 950, sharpening with `sharpness` and the two level stretches,
// grain min(grain, 25) with seed 1234 on colour bytes, 1000. The fourth byte
// of the output is 255.
//
// Answers 1; 2 when the callback stopped the run or a stage failed (the
// output may then hold nothing of the run); before anything is read or
// written: -1 frameCount not 8, -2 a NULL frame, -3 a side below 4, -4
// rowBytes below 4 width, -5 dst NULL, -6 an output side below 4, -7
// dstRowBytes below 4 dstWidth, -8 a negative crop or fewer than 4 pixels
// left after cropping, -9 fieldMode outside 0..3.
[[nodiscard]] int srPipeline_v5(uint8_t* const* frames, int frameCount, int rowBytes, int width, int height,
                                uint8_t* dst, int dstRowBytes, int dstWidth, int dstHeight, int cropTop, int cropBottom,
                                int cropLeft, int cropRight, float strength, float sharpness, float lumaLevels,
                                float chromaLevels, int fieldMode, int grain, PipelineProgressCallback progress,
                                void* user);

// The same without grain; answers 1, or 0 for everything srPipeline_v5
// answers otherwise except -9: fieldMode passes unchecked (4 and 5 or more
// skip deinterlacing, a negative mode ends the run).
[[nodiscard]] int srPipelineBasic_v5(uint8_t* const* frames, int frameCount, int rowBytes, int width, int height,
                                     uint8_t* dst, int dstRowBytes, int dstWidth, int dstHeight, int cropTop,
                                     int cropBottom, int cropLeft, int cropRight, float strength, float sharpness,
                                     float lumaLevels, float chromaLevels, int fieldMode,
                                     PipelineProgressCallback progress, void* user);
