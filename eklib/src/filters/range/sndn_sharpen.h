// Single-frame iterated cleaning with directional sharpening, in place.
//
// Each of `iterations` + 1 cycles (none for a negative count) runs the
// range-weighted filter (range_filter.h) in despeckle mode (includeCentre 0,
// one frame of weight 1.0: a copy of the working planes) over the rectangle
// {roiX - 8, roiY - 8, roiW + 16, roiH + 16}, then, when mix > 0.1, amount >
// 1.04 or amount < 0.96 (the float arguments compared as doubles), sharpens
// the detail band of the planes named below by dirBandShrinkW_16s (sigmas
// {sigma, sigma}, median mode 0, eight orientations of weight 1, floor 0),
// and multiplies the range widths by 0.75.
//
// Members (rows follow each other without gaps):
//   member               data                     planes (kernel)        sharpened
//   sndnSharpen_16s_C1   signed 16-bit plane      float (_32f_C1)        the plane
//   sndnSharpen_8u_C1    8-bit plane              8-bit (_8u_C1)         the plane
//   sndnSharpen_16s_C3   packed signed 16-bit RGB float R, G, B (_32f_P3) all three
//   sndnSharpenYC_16s_C3 packed signed 16-bit RGB float Y, U, V (YC_32f_P3)  Y
//   sndnSharpen_8u_C3    packed 8-bit RGB         8-bit R, G, B (_8u_P3) all three
//   sndnSharpenYC_8u_C3  packed 8-bit RGB         8-bit Y, U, V (YC_8u_P3)   Y
// The 8-bit kernels write the rectangle only; the float kernels' despeckle
// median first covers the whole plane (range_filter.h), so the float members
// also change the pixels outside the rectangle. Sharpening covers each
// sharpened plane less its 8-pixel frame.
// The float members convert exactly to float and write back rounded to
// nearest (ties to even) and saturated; the YC ones through the float analog
// Y, U, V (colour_space.h). The 8-bit YC members use the integer analog
// Y, U, V of vpp/colour.h. Sharpening a float plane goes through 16 bits
// (rounded, saturated) with threshold 4; an 8-bit plane is lifted to 64
// times its value (sample_lift.h), sharpened with threshold 2 and lowered.
//
// Range widths: the one-plane members scale their own copy of `threshold`.
// The three-channel members scale the caller's array in place: entries 0,
// 1, 2 (RGB) or 0 and 1 (YC, whose kernels read luma and chroma widths only;
// entry 2 is never touched), so the array holds 0.75^(iterations + 1) times
// its entries on return (0.421875 w after three cycles). `radius` / `radii`
// are the kernel's spatial sigmas, the same in every cycle.
//
// Results: 1 when processed (the whole image is written back, also with no
// cycle: then the RGB members give their input and the YC members its
// round trip through Y, U, V). 0 with nothing touched and nothing allocated
// when the rectangle keeps less than 16 pixels from an edge of the image (a
// negative side counts as that), data is NULL, or a width or radius array is
// NULL. A failed allocation throws MemoryException before data is written.
// Each call runs on the calling thread and keeps no state; calls on
// different images may run at once.
#pragma once

#include <cstdint>

[[nodiscard]] int sndnSharpen_16s_C1(int16_t* data, int width, int height, int roiX, int roiY, int roiW, int roiH,
                                     float threshold, float radius, int iterations, float sigma, float amount,
                                     float mix);
[[nodiscard]] int sndnSharpen_8u_C1(uint8_t* data, int width, int height, int roiX, int roiY, int roiW, int roiH,
                                    float threshold, float radius, int iterations, float sigma, float amount,
                                    float mix);

[[nodiscard]] int sndnSharpen_16s_C3(int16_t* data, int width, int height, int roiX, int roiY, int roiW, int roiH,
                                     float thresholds[3], const float radii[3], int iterations, float sigma,
                                     float amount, float mix);
[[nodiscard]] int sndnSharpenYC_16s_C3(int16_t* data, int width, int height, int roiX, int roiY, int roiW, int roiH,
                                       float thresholds[3], const float radii[3], int iterations, float sigma,
                                       float amount, float mix);
[[nodiscard]] int sndnSharpen_8u_C3(uint8_t* data, int width, int height, int roiX, int roiY, int roiW, int roiH,
                                    float thresholds[3], const float radii[3], int iterations, float sigma,
                                    float amount, float mix);
[[nodiscard]] int sndnSharpenYC_8u_C3(uint8_t* data, int width, int height, int roiX, int roiY, int roiW, int roiH,
                                      float thresholds[3], const float radii[3], int iterations, float sigma,
                                      float amount, float mix);
