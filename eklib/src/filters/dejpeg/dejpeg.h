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

// deJpegOnce(rgb, step, width, height, jpegBuf, jpegBufSize, ycbcrCoding,
//            subsamplingCode, quality) -> 0 or 1
//
// One JPEG round trip of a packed 8-bit RGB image (rows `step` bytes apart)
// in place: encoded into the caller's buffer of jpegBufSize bytes, decoded
// from there over the image. ycbcrCoding non-zero: YCbCr, else the RGB
// samples as they are; subsamplingCode 0: none, 1: component 0 sampled 2x1,
// any other: 2x2; quality clamped to 1..100. Nothing is allocated.
//
// 1 when every coding step succeeded. 0 when one failed: a stream larger
// than the buffer fails the encode (the image is then unchanged, the buffer
// holds garbage); a failed decode leaves the rows decoded so far. 0 with
// nothing touched for NULL pointers, a size below 1 or step shorter than a
// row.
[[nodiscard]] int deJpegOnce(uint8_t* rgb, int step, int width, int height, uint8_t* jpegBuf, int jpegBufSize,
                             int ycbcrCoding, int subsamplingCode, int quality);

// deJpegSerial(is16, data, pixelStride, rowStep, width, height, quality,
//              subsampling, shiftStep, thr, gHi) -> n or 0
//
// zq_deJpeg's removal (the first nine arguments mean the same) with its passes
// run one after another on the calling thread, through one canvas and one
// coder buffer, followed by a directional shrinkage of each colour channel of
// the scaled sum: the sum goes to 16-bit samples (sum * scale rounded to
// nearest, ties to even) and each channel through dirBandShrink_16s three
// times, sigma 4, 2, 1 (scale s = 0, 1, 2), each with median mode 0,
// threshold thr[s] (times 128 for 16-bit samples), gain 3, ceiling gHi[s],
// floor 0.1 and 4 orientations; the result is then written back as zq_deJpeg
// writes (0 and 255 or 32767 as limits). The shrinkage runs unless every
// gHi[s] <= 1.0 and every thr[s] <= 0.05, compared in double precision (so a
// float 0.05 runs it). Without it the bytes equal zq_deJpeg's: both sum
// exactly in integers.
//
// Returns n as zq_deJpeg, and 0 with nothing touched for what zq_deJpeg
// refuses, a NULL thr or gHi, or a coder buffer of (height + 8) rows of the
// canvas that cannot be had. The buffer grows when a stream needs more. A
// failed allocation of a work image throws MemoryException before the pixels
// are written.
[[nodiscard]] int deJpegSerial(int is16, void* data, int pixelStride, int rowStep, int width, int height, uint8_t quality,
                               int subsampling, int shiftStep, const float* thr, const float* gHi);
