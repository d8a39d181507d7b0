// Fields of packed 8-bit RGB frames (3 bytes a pixel, R, G, B, rows of
// exactly 3 x width bytes, no padding) as planar YCbCr images, and back.
//
// A field is every second frame row from `firstRow` on: row k of a field
// image is frame row firstRow + 2k. The deinterlace drivers of packed RGB
// frames read their nine fields with rgbFieldToPlanar_8u and write the kept
// and rebuilt lines back with weavePlanarFieldsToRGB_8u. The colour
// conversions are the primitives' BT.601 studio-range ones (vpp/colour.h).
#pragma once

#include <cstdint>

#include "image/core/image.h"

// dst (W x H) = YCbCr of the field at firstRow: row k from frame row
// firstRow + 2k, its first min(W, width) pixels. Field rows past the frame's
// bottom repeat the last field row inside it (a field with no row inside the
// frame takes the frame's last row of firstRow's parity, or row 0), and
// columns past its right edge the last column, so every sample of dst is
// defined. tmp (at least W x H) receives the field's R, G, B.
// Result 1; 0 with nothing written when a pointer is NULL, a planar image
// has no pixels, tmp is smaller than dst, width, height or firstRow is out
// of range (below 1, 1, 0) or a field row pitch (6 x width bytes) does not
// fit a 32-bit step.
[[nodiscard]] int rgbFieldToPlanar_8u(const uint8_t* frame, int width, int height, int firstRow,
                                      PlanarImage<uint8_t>* dst, PlanarImage<uint8_t>* tmp);

// Writes `lines` into frame rows firstRow + 2k and `missing` into rows
// firstRow + 1 + 2k (k = 0 .. H - 1, as far as the rows lie inside the frame),
// the first min(W, width) pixels of each (lines and missing are W x H, one
// size). convert non-zero: the planes are YCbCr and become R, G, B; zero:
// the planes' bytes are written as they are (Y, Cb, Cr in the R, G, B bytes).
// tmp (at least W x H) holds the converted rows. Every field row and missing
// row inside the frame is written; nothing else.
// Result 1; 0 with nothing written for the refusals of rgbFieldToPlanar_8u
// and for `missing` of another size than `lines`.
[[nodiscard]] int weavePlanarFieldsToRGB_8u(const PlanarImage<uint8_t>* lines, const PlanarImage<uint8_t>* missing,
                                            uint8_t* frame, int width, int height, int firstRow, int convert,
                                            PlanarImage<uint8_t>* tmp);

// The pitch of a field of a packed RGB frame of `width` pixels: two rows,
// 6 x width bytes; 0 when width is below 1 or the pitch does not fit a
// 32-bit step.
int rgbFieldPitch(int width);
