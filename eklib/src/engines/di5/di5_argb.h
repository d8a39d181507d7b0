// The deinterlace driver for 8-bit ARGB frames: one rectangle of the middle
// of five interlaced frames deinterlaced into the colour bytes of an ARGB
// frame.
//
// The luma of the nine fields goes through the deinterlace kernel as in the
// luma drivers (di5_frames.h: the same field tiles, field selection and
// weave rule). The kept lines come back through BT.601 YCbCr and RGB (the
// luma from the kernel, the chroma of frame 2's kept field; white comes back
// 254), the chroma of a rebuilt line is the mean of the kept lines above and
// below (ties to even). Alpha is never read or written: only bytes 1..3 of a
// pixel are touched, so a frame pointer may stand one byte before its first
// colour byte.
//
// frames: five pointers to ARGB frames (alpha first) of width x height, each
// with its row pitch in rowBytes; frame 2 is deinterlaced. dst: an ARGB frame
// of the same size with pitch dstRowBytes. The rectangle (x, y, w, h) is
// clipped at the right and bottom; an x of width or a y of height leaves
// nothing to do. parity, upperFirst, threshold, fusion, candidates and
// balance as in the luma drivers; yuvOut non-zero writes Y, Cb, Cr instead of
// R, G, B and makes the kernel show its weight map in the luma.
//
// Result 1 (also when nothing was left to do); 0, with nothing written, when
// count is not 5, or the call would read or write outside the caller's
// buffers: a NULL frame array, pitch array, frame or dst, a size below 1, a
// pitch shorter than a row, a negative x or y, an x beyond width or a y
// beyond height, or a w or h below 1. Concurrent calls may share frames and
// dst when they write disjoint rows (y + c .. y + c + 2 (h / 2) - 1 of their
// columns). A failed allocation throws MemoryException before anything is
// written.
#pragma once

[[nodiscard]] int di5Frames_8uARGB_Y(const void* const* frames, const int* rowBytes, int count, void* dst,
                                     int dstRowBytes, int width, int height, int x, int y, int w, int h, int parity,
                                     int upperFirst, float threshold, float fusion, int candidates, float balance,
                                     int yuvOut);
