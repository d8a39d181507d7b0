// Plain functions on host bitmaps: bytes per channel, float samples to 16-bit
// (0..32767) and back, the RGBA test, the field test, the one-channel shift of
// an RGBA pointer, and an 8-bit copy of a float bitmap with the way back.
// Row pitches are in bytes; each row starts at its accumulated pitch rounded
// down to a whole sample.
#pragma once

#include <cstdint>

#include "fx_image.h"

#define FXHB_API __attribute__((visibility("default")))

// 1 for depth <= 8, 2 for <= 16, 4 for <= 32; otherwise logs and answers 1.
FXHB_API int bytesPerChannelInFxImage(int depth);

// 4 x width samples a row: >= 1.0 gives 32767, <= 0 and NaN give 0, others
// value x 32767 truncated toward zero.
FXHB_API void BitmapFloat32ToInt16(const float* src, int srcRowBytes, short* dst, int dstRowBytes, unsigned width,
                                   unsigned height);
// Each sample value / 32767, at most 1.0.
FXHB_API void BitmapInt16ToFloat32(const unsigned short* src, int srcRowBytes, float* dst, int dstRowBytes,
                                   unsigned width, unsigned height);

// The image's pixel format is RGBA.
FXHB_API bool isRGBA(FxImage* image);
// The bitmap's rows are at least twice one row of its pixels: one field kept
// in the rows of a whole frame.
FXHB_API bool isHalfImage(FxBitmap* bitmap);
// ptr one channel further (1, 2 or 4 bytes by depth; 1 for a strange depth).
FXHB_API unsigned char* adjustPtrForRGBA(unsigned char* ptr, int depth);

// An 8-bit copy of a float bitmap, in ARGB order, one reference for the
// caller; NULL when the bitmap is no float bitmap or memory runs out. Samples
// are value x 255 truncated, clamped to 0..255 (NaN 0).
FXHB_API FxBitmap* Bitmap8ForBitmap32(FxBitmap* floatBitmap);
// The 8-bit ARGB proxy back into the float bitmap (byte / 255), each sample
// to its channel in the float bitmap's own order.
FXHB_API void WriteBitmap8ToBitmap32(FxBitmap* proxy, FxBitmap* floatBitmap);
