// The SUSAN unit: edge-preserving smoothing and feature detection on 8-bit
// images, and the window-radius rule that the range-weighted filters share.
//
// Smoothing: every pixel becomes a weighted mean of its window, a neighbour
// weighing (spatial Gaussian mask) x (brightness table of its difference from
// the current estimate). Neighbours always come from the unchanged source; the
// estimate is read from and written to the destination, so passes can iterate.
// Images are caller-owned byte buffers, rows of width (x channels) bytes.
//
// Refusals answer 0 and write nothing: NULL pointers, a non-positive size, a
// threshold below 1, a sigma that is not > 0 (NaN included), a region with a
// negative side or closer than the window radius R to an edge, indices out of
// range, too few planes or frames, so many frames that one interleaved row
// (width x 3 x nFrames bytes) exceeds INT32_MAX, a channel count outside 1..4,
// and failed allocations. A region with a zero side answers 1 and changes
// nothing (except that susan_filter_8uPn still copies the guide plane over
// plane 0).
#pragma once

#include <cstdint>

// Search radius of a filter with these spatial sigmas: per sigma
// trunc(1.5 sigma) + 1 (the product in double), clamped to 1..6; the largest
// of them. A count below 1 gives 0. A sigma that is not a number counts as the
// smallest radius, 1, instead of converting an undefined value.
[[nodiscard]] inline int radiusFromSigma(const float* sigmas, int count) {
  int r = 0;
  for (int i = 0; i < count; ++i) {
    const double v = 1.5 * static_cast<double>(sigmas[i]);
    // Clamping before the conversion keeps it defined for any input:
    // trunc(v) + 1 lies in 1..6 exactly when v lies in [0, 6).
    const int ri = v >= 5.0 ? 6 : (v >= 0.0 ? static_cast<int>(v) + 1 : 1);
    r = ri > r ? ri : r;
  }
  return r;
}

// Brightness table of threshold t: entry d (d = -256..256) is
// trunc(100 exp(-(d/t)^2)) (form 6: the sixth power), entry 0 being 100.
// *table receives a pointer to entry 0 of a block from malloc; release it
// with susan_free_brightness_table. A threshold below 1 or a failed
// allocation leaves *table NULL.
void susan_brightness_table(uint8_t** table, int threshold, int form);
void susan_free_brightness_table(uint8_t* table);

// Directional three-point median over a region: per pixel the horizontal or
// vertical median of three, whichever lies closer to its three samples (ties
// horizontal). Reads one pixel around the region, writes only the region.
// The single-plane form cannot see the image height: the caller keeps a
// one-pixel margin below the region.
[[nodiscard]] int susan_median3_hv_8u(const uint8_t* src, uint8_t* dst, int stride, int roiX, int roiY, int roiW,
                                      int roiH);
[[nodiscard]] int susan_median3_hv_8uCn(const uint8_t* src, uint8_t* dst, int nChannels, int width, int roiX,
                                        int roiY, int roiW, int roiH);

// One smoothing pass (kernels). src supplies the neighbours, dst the estimate
// and the result.
[[nodiscard]] int susan_smoothing_8uC1(const uint8_t* src, uint8_t* dst, int width, int height, int roiX, int roiY,
                                       int roiW, int roiH, int threshold, float sigma);
// Planar stack: every plane's sums against the guide's value, weighted per
// plane; the result is written into guide.
[[nodiscard]] int susan_smoothing_8uPn(const uint8_t* planes, uint8_t* guide, int width, int height, int nPlanes,
                                       int roiX, int roiY, int roiW, int roiH, int threshold, float sigma,
                                       const float* planeWeights);
[[nodiscard]] int susan_smoothing_8uC3(const uint8_t* src, uint8_t* dst, int width, int height, int roiX, int roiY,
                                       int roiW, int roiH, const int thresholds[3], const float sigmas[3]);
// frames: nFrames (>= 2) three-byte pixels per position, interleaved.
[[nodiscard]] int susan_smoothing_8uC3_frames(const uint8_t* frames, uint8_t* dst, int width, int height,
                                              int nFrames, int roiX, int roiY, int roiW, int roiH,
                                              const int thresholds[3], const float sigmas[3]);
// Channel 0 guides channels 1 and 2 (thresholds[2] takes no part; sigmas[2]
// still counts towards R). lumaOnly != 0 writes channel 0 only.
[[nodiscard]] int susan_smoothing_8uC3_luma(const uint8_t* src, uint8_t* dst, int width, int height, int roiX,
                                            int roiY, int roiW, int roiH, const int thresholds[3],
                                            const float sigmas[3], int lumaOnly);
[[nodiscard]] int susan_smoothing_8uC3_luma_frames(const uint8_t* frames, uint8_t* dst, int width, int height,
                                                   int nFrames, int roiX, int roiY, int roiW, int roiH,
                                                   const int thresholds[3], const float sigmas[3]);
[[nodiscard]] int susan_smoothing_8uCn(const uint8_t* src, uint8_t* dst, int nChannels, int width, int height,
                                       int roiX, int roiY, int roiW, int roiH, const int thresholds[],
                                       const float sigmas[]);

// Drivers: validate, keep an unfiltered copy for the neighbours, optionally
// pre-filter with the directional median, then run max(iterations, 1) passes
// with the threshold(s) scaled by 0.75^(1/(iterations-1)) after each pass
// (truncated; a pass whose threshold fell below 1 does nothing: its refusal
// is the driver's plan, so the drivers do not read the passes' answers). The caller's
// thresholds are never modified.
[[nodiscard]] int susan_filter_8uC1(uint8_t* image, int width, int height, int roiX, int roiY, int roiW, int roiH,
                                    int threshold, float sigma, int iterations, int prefilter);
// The result replaces plane 0; plane guidePlane gives the first estimate.
[[nodiscard]] int susan_filter_8uPn(uint8_t* planes, int width, int height, int nPlanes, int guidePlane, int roiX,
                                    int roiY, int roiW, int roiH, int threshold, float sigma,
                                    const float* planeWeights, int iterations, int prefilter);
// dst (packed, 3 width height bytes) receives frame currentFrame filtered:
// iterations-1 single-frame passes then one pass over all frames. flags & 0x0F
// pre-filters; (flags & 0xF0) == 0x10 selects the channel-0-guided kernels.
[[nodiscard]] int susan_filter_8uC3_frames(uint8_t* dst, const uint8_t* frames, int width, int height, int nFrames,
                                           int roiX, int roiY, int roiW, int roiH, int currentFrame,
                                           const int thresholds[3], const float sigmas[3], int iterations,
                                           int flags);
[[nodiscard]] int susan_filter_8uC3_luma(uint8_t* image, int width, int height, int roiX, int roiY, int roiW,
                                         int roiH, const int thresholds[3], const float sigmas[3], int iterations,
                                         int prefilter);
[[nodiscard]] int susan_filter_8uCn(uint8_t* image, int nChannels, int width, int height, int roiX, int roiY,
                                    int roiW, int roiH, const int thresholds[], const float sigmas[], int iterations,
                                    int prefilter);

// ---- Feature detectors (37-point circular mask or 3x3), over a table of
// form 6. r: width x height ints (response), mid: width x height bytes (edge
// map, 100 = none, < 8 = edge). Images smaller than a detector's margins get
// an all-zero response and nothing else.

// One found corner; flag 7 ends a list.
struct CornerRecord {
  int32_t x;
  int32_t y;
  int32_t flag;
  int32_t cogX;
  int32_t cogY;
  int32_t brightness;
};
// Records of a corner list, the end record included: a detector stops after
// kCornerListSize - 1 corners.
inline constexpr int kCornerListSize = 15000;

[[nodiscard]] int usan_response_8u(const uint8_t* image, int* r, const uint8_t* table, int maxNo, int width,
                                   int height);
[[nodiscard]] int usan_response3x3_8u(const uint8_t* image, int* r, const uint8_t* table, int maxNo, int width,
                                      int height);
[[nodiscard]] int usan_edges_8u(const uint8_t* image, int* r, uint8_t* mid, const uint8_t* table, int maxNo, int width,
                                int height);
[[nodiscard]] int usan_edges3x3_8u(const uint8_t* image, int* r, uint8_t* mid, const uint8_t* table, int maxNo,
                                   int width, int height);
void usan_thin_edges(const int* r, uint8_t* mid, int width, int height);
// list holds kCornerListSize records. usan_corners_8u answers 0 (r zeroed,
// list empty) when its scratch cannot be allocated.
[[nodiscard]] int usan_corners_8u(const uint8_t* image, int* r, const uint8_t* table, int maxNo, CornerRecord* list,
                                  int width, int height);
[[nodiscard]] int usan_corners_fast_8u(const uint8_t* image, int* r, const uint8_t* table, int maxNo,
                                       CornerRecord* list, int width, int height);

// ---- Classic smoothing, driver and helpers.

// Whole-image SUSAN smoothing, nucleus excluded, 8-neighbour median where a
// pixel's USAN is empty, over a mirrored border m (1 for the flat 3x3 window,
// else trunc(1.5 distance) + 1). Refused (0) for distance not in (0, 15],
// images not larger than 2m, a NULL argument or a failed allocation.
[[nodiscard]] int usan_smoothing_8u(int small3x3, uint8_t* image, float distance, int width, int height,
                                    const uint8_t* table);
// Copies *image into buffer ((width + 2 border) x (height + 2 border)) with
// mirrored borders, then points *image at buffer and grows the sizes.
// border must not exceed the width or height.
void mirror_border_8u(uint8_t** image, uint8_t* buffer, int* width, int* height, int border);
// Mean of the middle two of the 8 neighbours (truncated).
[[nodiscard]] int median8_8u(const uint8_t* image, int row, int column, int width);
// Rescales r to 0..255 by its range; a constant response writes 0.
void scale_to_8u(const int* r, uint8_t* out, int count);
void draw_edges_8u(uint8_t* image, const uint8_t* mid, int width, int height, int drawMode);
void draw_corners_8u(uint8_t* image, const CornerRecord* list, int width, int drawMode);

// One call: mode 0 smooths, 1 finds edges, 2 corners (principle != 0 writes
// the rescaled response; principle 1 with mode 0 means edges). Answers 1;
// refused arguments (NULL, size < 1 or above 2^31 - 1 pixels, threshold < 1,
// smoothing distance not > 0) and failed allocations leave the image unchanged.
[[nodiscard]] int kxsn_8u(uint8_t* image, int width, int height, int mode, int principle, int quick, int small3x3,
                          int threshold, float distance, int thin, int drawMode, int maxCorners, int maxEdges);
