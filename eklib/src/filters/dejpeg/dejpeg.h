// Removal of block-compression artefacts by averaging JPEG re-encodings made
// at shifted phases of the coder's 8 x 8 block grid.
//
// zq_deJpeg(is16, data, pixelStride, rowStep, width, height, quality,
//           subsampling, shiftStep, reserved) -> n
//
// Pixels: interleaved, in place, pixel (x, y) at sample y*rowStep +
// x*pixelStride of data (both counts in samples); 8-bit samples, or 16-bit
// ones read as unsigned when is16 is not 0. Samples 0..2 of each pixel are
// read and written as R, G, B; any further sample is never touched, nor is
// anything between the rows.
//
// Work: the colour goes into an 8-bit RGB copy (16-bit samples shifted right
// by 7 and capped at 255). Each grid shift (dy, dx) of gridShifts(shiftStep)
// makes one pass: the copy is placed at (dx + 4, dy + 4) of a canvas 8 pixels
// wider and higher, the rest of the canvas repeats the nearest image pixel,
// and the canvas goes once through a baseline JPEG encode and decode:
//   quality                the encoder's quality factor
//   subsampling & 0xF0     0: YCbCr coding; else the RGB samples as they are
//   subsampling & 0x0F     0: no chroma subsampling; 1: component 0 sampled
//                          2x1; any other: 2x2
// The image's window of the decoded canvas is added to an integer sum. A
// coding step that fails ends that pass's coding; the pass still adds what the
// canvas then holds (the padded input when the encode failed) and counts.
//
// Result: each colour sample becomes sum * scale, scale = 1/n for 8-bit and
// 128/n for 16-bit samples (single precision, the product too), truncated
// toward zero and capped at 255 or 32767; so 16-bit output is 128 times the
// mean of 8-bit decodes, at most 32640. The sums are exact integers, so the
// result does not depend on the order of the passes or the number of threads.
// The passes run in parallel, each worker with its own canvas and coder
// buffer, all adding into one sum kept in bands of rows with a lock each.
//
// Returns n, the number of passes (64, 16, 9, 4 and 1 for shiftStep 1, 2, 3,
// 4 and 8 or more). A zero width or height returns n without a pass. Returns
// 0 with nothing touched when the call would misread the caller's buffer or
// never end: shiftStep below 1, NULL data, a negative size, pixelStride below
// 3, rowStep shorter than a row (pixelStride * width), 16-bit data not on a
// 2-byte boundary. A failed allocation throws MemoryException; the pixels are
// written only after every pass, so they are then unchanged. `reserved` is
// not read.
#pragma once

#include <cstdint>

// The grid shifts of the passes in pass order: dy from -4 in steps of
// shiftStep while below 4 (outer), dx likewise (inner). count is 0 for a
// shiftStep below 1.
struct GridShifts {
  static constexpr int kMax = 64;
  int count = 0;
  int dy[kMax] = {};
  int dx[kMax] = {};
};

GridShifts gridShifts(int shiftStep);

[[nodiscard]] int zq_deJpeg(int is16, void* data, int pixelStride, int rowStep, int width, int height, uint8_t quality,
                            int subsampling, int shiftStep, int reserved);
