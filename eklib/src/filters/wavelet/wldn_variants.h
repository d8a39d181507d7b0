// Tile drivers without an exported entry point: a region of interest with a
// fixed margin M is taken out of an 8-bit or 16-bit image, filtered as 16-bit
// planes and written back in place.
//
//   wldn4scaleRGB_1s  packed RGB (3 samples a pixel) through the serial
//                     three-plane joint denoiser wldn4scale_16sP3; M = 12
//   wldn4scaleC1_1s   one channel through wldn4scale_16s; M = 12
//   wldnC1_1s         one channel through the luma path of wldnPlanes_16s
//                     (wldn_plane.h): directional shrinkage (weighted when
//                     `directional` is not 0), then the edge sharpener when
//                     edgeGain > 1.1 as a double; M = 8
//
// Images: `width` pixels a row without gaps, `height` rows. 16-bit samples
// are signed and are written back as the core left them, without a clamp at
// 0 (a core that undershoots leaves negative samples). 8-bit samples enter
// the multi-scale drivers times 64 (0..16320), with the thresholds times 64,
// and leave divided by 64, rounded to nearest with ties to even and
// saturated to 0..255, so a core that changes nothing gives the input back
// exactly; wldnC1_1s takes 8-bit samples as they are and saturates them on
// the way out. No colour conversion: R, G and B are filtered jointly as
// three planes. thr holds 3 values a scale (RGB) or one (one channel) for
// L scales, L = 2 or 3, 4 for any other L; gain, gHi, gLo, K and L go to
// the core unchanged (mrwl_1s.h), as do the shrinkage's settings
// (dir_band_shrink.h).
//
// What is written: the multi-scale drivers write the ROI only; their core
// leaves zeros and part-filtered values in a band of up to 22 pixels along
// its image's edges, so the window is widened to 22 pixels a side by
// repeating its edge pixels before the core runs, and the margin's pixels
// keep their input. Only the window is read. wldnC1_1s writes the whole
// window (the ROI and its 8-pixel margin, which the shrinkage leaves as its
// median left it).
//
// Results: the core's result (0 when it refused, for example K neither 4 nor
// 8, the written pixels then hold the round trip of their input); 0 with
// nothing touched when the ROI keeps less than M pixels from an edge (a
// negative ROI side counts as that), a pointer the call reads is NULL, or a
// row is too long for 32-bit byte steps. A failed allocation throws
// MemoryException before anything is written. Each call runs on the calling
// thread and keeps no state.
#pragma once

[[nodiscard]] int wldn4scaleRGB_1s(int is16, void* tile, int width, int height, int roiX, int roiY, int roiW, int roiH,
                                   int medianMode, const float thr[12], const float* gain, const float* gHi, float gLo,
                                   int K, int L);

[[nodiscard]] int wldn4scaleC1_1s(int is16, void* data, int width, int height, int roiX, int roiY, int roiW, int roiH,
                                  int medianMode, const float thr[4], const float* gain, const float* gHi, float gLo,
                                  int K, int L);

// bandWeights is read only when `directional` is not 0.
[[nodiscard]] int wldnC1_1s(int is16, void* data, int width, int height, int roiX, int roiY, int roiW, int roiH,
                            int medianMode, const float radius[2], float thr, float sharpness, float lineAccent,
                            float gLo, int K, float edgeGain, int directional, const float bandWeights[8]);
