// Field tiles: windows of one field of a frame, and the weave of two field
// windows (the kept lines and the lines between them) back into a frame.
//
// Readers fill the whole destination with the field window at (x0, y0): row
// r, column j of the destination is frame pixel (x0 + j, y0 + rowOffset + 2r)
// (fieldReaderWindow in frame_windows.h: every existing row of the field is
// read, an odd y0 keeps its rows' parity, the part outside the frame is
// filled by edge replication). They return 1, or 0 with nothing written when
// the frame or destination has no pixels or cannot be addressed (a pitch
// shorter than a row, or a field step beyond 32 bits), the window does not
// meet the frame, or a scratch image does not cover the destination.
//
// ARGB frames are 4 bytes a pixel with alpha first; only bytes 1..3 (R, G,
// B) of a pixel are ever read or written, so a caller may hand a frame
// pointer one byte before its first colour byte.
//
// Weaves write w columns from (x, y) of the frame: kept line k (k = 0..r-1)
// to frame row y + c + 2k and missing line k to row y + c + 1 + 2k, both taken
// from row srcY + k, column srcX of their windows, where r = min(h / 2,
// floor((frameH - y - c - 3) / 2) + 1): a pair is written only where the row
// two below its kept line exists, so the frame's last one or two rows are
// left to whoever owns them. w is clipped to the frame's width. They return 1
// (also when r < 1 and nothing is written), or 0 writing nothing when (x, y)
// lies outside the frame, c is not 0 or 1, the frame cannot be addressed, or
// a window is not inside its image.
#pragma once

#include <cstdint>

#include "image/core/image.h"

// ---- readers ----------------------------------------------------------------------

template <class T>
[[nodiscard]] int fieldTileFromImage(const T* srcData, int srcStep, int srcWidth, int srcHeight, int x0, int y0,
                                     int rowOffset, Image<T>* dst);
inline constexpr auto fieldTileFromImage_8u = &fieldTileFromImage<uint8_t>;
inline constexpr auto fieldTileFromImage_16s = &fieldTileFromImage<int16_t>;

// Studio-range luma of the field window in 12-bit fixed point (the arithmetic
// of argbToLumaTile_8u: white gives 235).
[[nodiscard]] int argbToLumaFieldTile_8u(const uint8_t* argbData, int rowBytes, int frameWidth, int frameHeight, int x0,
                                         int y0, int rowOffset, Image<uint8_t>* dst);
// BT.601 studio-range YCbCr of the field window; tmp holds R, G, B and covers
// dst.
[[nodiscard]] int argbToPlanarFieldTile_8u(const uint8_t* argbData, int rowBytes, int frameWidth, int frameHeight,
                                           int x0, int y0, int rowOffset, PlanarImage<uint8_t>* dst,
                                           PlanarImage<uint8_t>* tmp);

// Whether a reader's dW x dH field window at (x0, y0) with rowOffset meets a
// frameWidth x frameHeight frame (the readers write nothing when it does not).
[[nodiscard]] bool fieldWindowMeetsFrame(int frameWidth, int frameHeight, int x0, int y0, int rowOffset, int dW,
                                         int dH);

// ---- weaves -----------------------------------------------------------------------

template <class T>
[[nodiscard]] int weaveFieldTiles(const Image<T>* lines, const Image<T>* missing, int srcX, int srcY, T* dstData,
                                  int dstStep, int frameWidth, int frameHeight, int x, int y, int w, int h, int c);
inline constexpr auto weaveFieldTiles_8u = &weaveFieldTiles<uint8_t>;
inline constexpr auto weaveFieldTiles_16s = &weaveFieldTiles<int16_t>;

// Into bytes 1..3 of an ARGB frame, alpha untouched: convert != 0 turns
// YCbCr into RGB (BT.601, through tmp, which covers the windows), convert ==
// 0 writes the planes as they are.
[[nodiscard]] int weavePlanarFieldsToARGB_8u(const PlanarImage<uint8_t>* lines, const PlanarImage<uint8_t>* missing,
                                             int srcX, int srcY, uint8_t* dstData, int dstStep, int frameWidth,
                                             int frameHeight, int x, int y, int w, int h, int c, int convert,
                                             PlanarImage<uint8_t>* tmp);

// The number of kept/missing line pairs a weave writes (0 when none).
[[nodiscard]] int weavePairCount(int frameHeight, int y, int h, int c);
