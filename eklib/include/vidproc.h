/* libvidproc: the exported interface of the core video-enhancement library.
 *
 * Twenty-nine plain C functions: three video-object families (2x enlargement,
 * deinterlacing, deinterlacing then 2x) with their handle functions, the two
 * trace switches, and twelve single-call filters. Plug-ins open the library at
 * run time by file name (VP_LIBRARY_FILE) and bind every function by name.
 *
 * Frames are interleaved 4-channel pixels with alpha first (ARGB, or AYCbCr for
 * the colour-conversion and edge functions), 8 bits a sample or 16 bits holding
 * 0..32767 (32768 is full scale for the colour-conversion and edge functions).
 * Times are 32-bit signed integers in the caller's units.
 *
 * No function lets an exception out. Where a body runs out of memory the
 * function answers as for a rejected call: NULL from an Init function,
 * VP_STATUS_OUT_OF_MEMORY from a Proc function, 0 from a single-call filter.
 */
#ifndef VIDPROC_H
#define VIDPROC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VP_LIBRARY_FILE "libvidproc.so.2.3"

/* Opaque handle of a video object. Handles are tokens checked against the
 * library's registry of live objects: stale, forged and freed handles are
 * rejected, never dereferenced. A token fits in 32 bits and is never handed
 * out twice in the life of the process, so a freed handle stays rejected
 * however many objects are made and freed after it; once all 2^32 - 1
 * tokens have been used, the Init functions answer NULL. */
typedef struct ObjHandle ObjHandle;

/* Type ids of the video objects. */
enum {
  KX_ID_REZ2X_8U = 63957,
  KX_ID_REZ2X_16U = 63958,
  KX_ID_REZDI2X_8U = 64057,
  KX_ID_REZDI2X_16U = 64058,
  KX_ID_DEINTERLACE_8U = 63857,
  KX_ID_DEINTERLACE_16U = 63858
};

/* Status codes of the frame pipeline; 0 is success everywhere. */
enum {
  ERR_FRAME_UNAVAILABLE = 2048,
  ERR_FRAME_CANCELLED = 2049,
  ERR_NOT_IMPLEMENTED = 2051,
  ERR_NO_FRAME_CALLBACK = 2052,
  ERR_BAD_PLANE = 2055,
  ERR_BAD_HANDLE = 2057,
  ERR_FRAME_FETCH = 2058,
  ERR_BAD_DEPTH = 2059,
  ERR_BAD_2X_DEPENDS = 2060,
  ERR_BAD_CHROMA_MODE = 2061,
  ERR_BAD_DI_DEPENDS = 2062,
  /* A working image could not be allocated; the output buffer is untouched. */
  VP_STATUS_OUT_OF_MEMORY = 2070,
  /* Proc's output buffer cannot take the output (NULL with a non-zero size,
   * a negative size, rows shorter than the output's); nothing was evaluated
   * or written. */
  VP_STATUS_BAD_BUFFER = 2071
};

/* Answers of a frame-fetch callback besides 0. */
enum {
  KX_CB_NO_FRAME = 9901,
  KX_CB_INTERRUPTED = 517
};

/* Copies the host frame at `time` into dst as ARGB (4 samples a pixel, alpha
 * first), sets *bytesPerSample to 1 or 2 and returns 0; KX_CB_NO_FRAME when
 * there is no frame at that time, KX_CB_INTERRUPTED when interrupted, any
 * other value on failure. Called on the thread that called Proc. */
typedef int (*FrameGetCallback)(void* user, int32_t time, void* dst, int dstRowBytes,
                                int width, int height, int* bytesPerSample);

/* 0 continues; any other value cancels the frame and becomes Proc's result.
 * Called from worker threads, one call at a time. */
typedef int (*ProgressCallback)(void* user);

/* ---- 2x enlargement ------------------------------------------------------ */
ObjHandle* kxRez2XInit(FrameGetCallback getFrame, ProgressCallback progress, void* user,
                       int32_t frameDuration, int32_t tolerance, int width, int height,
                       int mode);
int kxRez2XParam(ObjHandle* handle, int32_t frameDuration, float threshold,
                 float lumaThreshold, float temporal, float sharpKernel, float sharpEdge,
                 int nrLevel, int chromaSpatial, int chromaTemporal, int grain);
int kxRez2XProc(ObjHandle* handle, void* user, int32_t time, void* dst, int dstRowBytes,
                int dstWidth, int dstHeight);
int kxRez2XClearCache(ObjHandle* handle);

/* ---- deinterlacing then 2x enlargement ----------------------------------- */
ObjHandle* kxRezDI2XInit(FrameGetCallback getFrame, ProgressCallback progress, void* user,
                         int32_t frameDuration, int32_t tolerance, int width, int height,
                         int mode);
int kxRezDI2XParam(ObjHandle* handle, int32_t frameDuration, int lowerFieldFirst,
                   int motionCandidates, float diThreshold, float fusion, float balance,
                   float threshold, float lumaThreshold, float temporal, float sharpKernel,
                   float sharpEdge, int nrLevel, int chromaSpatial, int chromaTemporal,
                   int grain);
int kxRezDI2XProc(ObjHandle* handle, void* user, int32_t time, void* dst, int dstRowBytes,
                  int dstWidth, int dstHeight);
int kxRezDI2XClearCache(ObjHandle* handle);

/* ---- deinterlacing ------------------------------------------------------- */
ObjHandle* kxDeInterlaceInit(FrameGetCallback getFrame, ProgressCallback progress,
                             void* user, int32_t frameDuration, int32_t tolerance,
                             int width, int height, int mode);
int kxDeInterlaceParam(ObjHandle* handle, int lowerFieldFirst, int motionCandidates,
                       float threshold, float fusion, float balance, int32_t frameDuration);
int kxDeInterlaceProc(ObjHandle* handle, void* user, int32_t time, void* dst,
                      int dstRowBytes, int dstWidth, int dstHeight);
void kxDeInterlaceClearCache(ObjHandle* handle);

/* ---- handles ------------------------------------------------------------- */
/* For a NULL, forged, stale or freed handle: kxObjFree 0 (nothing released),
 * kxObjIsValid 0, kxObjGetId 0, and ERR_BAD_HANDLE from the Param and Proc
 * functions; for a live handle: kxObjFree 1 (the handle is then freed),
 * kxObjIsValid 1 when id is its type id, kxObjGetId its type id. */
int kxObjFree(ObjHandle* handle);
int kxObjIsValid(ObjHandle* handle, int id);
int kxObjGetId(ObjHandle* handle);

/* ---- trace switches ------------------------------------------------------ */
int kxSetupLib(int mask, const char* directory);
int setDebugTrace(int mask, const char* directory);

/* ---- single-call filters ------------------------------------------------- */
int ekAYCbCr2ARGB(int mode, void* data, int rowBytes, int width, int height);
int ekARGB2AYCbCr(int mode, void* data, int rowBytes, int width, int height);
int ekAYCbCrEdge(int is16, void* data, int rowBytes, int width, int height, double sharp,
                 double details, double radiusX, double radiusY, double crisp,
                 double prefilterX, double prefilterY, int shiftX, int shiftY,
                 double bleedRadiusX, double bleedRadiusY, double bleedThreshold,
                 int lastFlag);
int ekEdgeC1(int is16, void* channel, int pixelStride, int rowBytes, int width, int height,
             double sharp, double details, double radiusX, double radiusY, double crisp);
int kxSRFilt_NFrames_YC(int mode, void** frames, int* rowBytes, int width, int height,
                        int frameCount, int x, int y, int tileWidth, int tileHeight,
                        void* dst, int dstRowBytes, float threshold, float sharpness,
                        float pixelWeight, float chromaWeight, int* strength,
                        float balance, int lastFlag);
int kxSR2X_NFrames_8uRGB_Y(const void* const* frames, const int* rowBytes, int width,
                           int height, int frameCount, int x, int y, int tileWidth,
                           int tileHeight, void* dst, int dstRowBytes,
                           const float* phaseThreshold, float sharpness,
                           const float* estimateWeight, const int* candidateCounts,
                           float* temporalBalance, int rawPlanes);
int kxDIF5_8uARGB_Y(void** frames, int* rowBytes, int width, int height, int frameCount,
                    int x, int y, int roiWidth, int roiHeight, void* dst, int dstRowBytes,
                    int parity, int fieldOrder, float threshold, float fusion,
                    int motionCandidates, float balance, int flag);
/* One packed RGB tile (rows of 3 x width samples of 8 or 16 bits) sharpened
 * and denoised in place over the ROI and 8 pixels around it; yRadius and
 * cRadius point to 2 floats, bandWeights to 8. A NULL pointer: 0, the tile
 * untouched. Non-finite and huge float settings give a defined result, never
 * an undefined conversion: a chromaGain beyond the int range acts as the
 * largest gain (NaN as no gain); a value that non-finite luma settings
 * (ySharpness, lineAccent, bandWeights, or radius, threshold and floor) make
 * NaN is rounded as 0 (in YUV mode a NaN ySharpness gives what 0 gives);
 * every other value saturates. */
int mrwldnRGB_1s(int is16, void* tile, int width, int height, int roiX, int roiY,
                 int roiWidth, int roiHeight, int medianMode, float* yRadius,
                 float yThreshold, float ySharpness, float lineAccent, float yFloor,
                 int orientations, int ycMode, float* cRadius, float cSharpness,
                 float cThreshold, float cFloor, float chromaGain, float edgeGain,
                 int interlaced, int directional, float* bandWeights);
/* One tile of an ARGB frame (depth 0: 8-bit, 1: 16-bit samples) read with a
 * 20-pixel margin from src, denoised jointly over R, G and B, and written into
 * the same rectangle of dst (a frame of the same size; alpha untouched).
 * thr and gain: L rows of 3 floats (R, G, B); gHi: L floats; gLo: the floor
 * of the band gain; K: 4 or 8 orientations; L: 2, 3 or 4 scales. 1 when
 * handled, 0 when refused (dst untouched); an L outside 2..4 is refused
 * before thr, gain or gHi is read. */
int mrwldn4scale_ARGBJointly(int depth, void* src, int srcRowBytes, int frameW,
                             int frameH, int x, int y, int tileW, int tileH,
                             void* dst, int dstRowBytes, float* thr, float* gain,
                             float* gHi, float gLo, int K, int L);
int kxsndn_8uRGBFn(void** tiles, int frameCount, int current, int width, int height,
                   int roiX, int roiY, int roiWidth, int roiHeight, float* thresholds,
                   float* radii, int iteration, int mode);
int kxsndn_RGBFn(int is16, void** tiles, int frameCount, int current, int width, int height,
                 int roiX, int roiY, int roiWidth, int roiHeight, float* thresholds,
                 float* radii, int iteration, int mode);
int kxDeJpeg(int is16, void* data, int pixelStride, int rowStep, int width, int height,
             unsigned char quality, int subsampling, int shiftStep, int lastFlag);

#ifdef __cplusplus
}
#endif

#endif /* VIDPROC_H */
