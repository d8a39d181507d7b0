// denoiseEnhance_C1: one channel of an interleaved 8-bit or 16-bit image
// denoised and enhanced in place, over the whole image without margins.
//
// Sample (x, y) of the channel lies at data + y rowStride + x pixelStride,
// both counted in samples (bytes for 8-bit, 16-bit units for 16-bit).
// 16-bit samples are unsigned; the work runs on 16-bit signed samples at the
// 15-bit scale: min(sample, 32767) for 16-bit input, sample x 128 for 8-bit.
// Thresholds and the range width are given in 8-bit units (times 128 for
// both depths). Steps, each skipped unless its gate holds (gates compare the
// float arguments as doubles):
//   1. medianMode > 0: the median of mode min(medianMode, 4) (median_16s);
//   2. rangeStrength > 0.2: the float range-weighted filter in despeckle mode
//      (mfRangeFilter_32f_C1, one frame: a copy; range width rangeStrength x
//      128, spatial sigma spatialSigma) over {6, 6, width - 12, height - 12};
//      the whole channel first takes the filter's 3x3 median; the result is
//      rounded back to 16 bits;
//   3. coarse scale, thr[0] > 0.1 or sharp[0] > 1.01: dirBandShrink_16s,
//      sigma 5, threshold 128 thr[0], gain 3, ceiling sharp[0], floor 0, 4
//      orientations;
//   4. middle scale, thr[1] > 0.1 or sharp[1] > 1.01: the same at sigma 2;
//   5. fine scale, thr[2] > 0.01 or sharp[2] > 1.01: dirBandShrinkW_16s,
//      sigma 0.75, threshold 128 thr[2], amount sharp[2], mix lineAccent,
//      orientation weights {0.5, 1, 1, 1, 0.5, 1, 1, 1} (the two axes at
//      half weight), floor 0, 8 orientations;
//   6. the blend, in float: v = work p + input origWeight, p = 1 - origWeight
//      (times 1/128 for 8-bit output), with the input sample as read (not
//      limited); v below 0 or not a number gives 0, otherwise v is truncated
//      toward zero and limited to 255 or 32767.
// A step that refuses its input leaves the work as it was: the shrinkage
// for a channel of 16 samples or less in a direction, the range filter for
// a channel under 13 samples in a direction (its rectangle would have a
// negative side). The channel is written only in the blend, the last step.
//
// Results: 1, also for a width or height of 0 (nothing touched then). 0 with
// nothing touched for a NULL data, thr or sharp, a negative width or height,
// a pixelStride below 1, a rowStride shorter than pixelStride x width, or
// 16-bit data not on a 2-byte boundary. A failed allocation throws
// MemoryException before the channel is written. Runs on the calling
// thread and keeps no state.
#pragma once

[[nodiscard]] int denoiseEnhance_C1(int is16, void* data, int pixelStride, int rowStride, int width, int height,
                                    int medianMode, float rangeStrength, float spatialSigma, const float thr[3],
                                    const float sharp[3], float lineAccent, float origWeight);
