// The deinterlace luma drivers: one tile of a deinterlaced luma plane from
// the luma planes of five consecutive interlaced frames.
//
// The frame pipeline calls a driver once per tile from its parallel tile
// loop, every tile with the same frames, destination and settings. A call
// cuts nine fields out of the five frames (field_selection.h) as field tiles
// with a margin of 38 columns and 38 field rows (edge-replicated where they
// leave the frame, every field row kept), runs the deinterlace kernel on
// them and weaves the kept lines and the rebuilt lines back into the
// destination (field_tiles.h). It reads only the frames, writes only its own
// rows of its columns, and owns its work images: calls for different tiles
// run concurrently, and nothing is kept between calls.
//
// frames: five luma planes in time order, frame 2 the one deinterlaced; the
// frame size FW x FH is frame 0's. The tile (x, y, w, h) is clipped at the
// right and bottom to the frame (w' x h'); the field tiles are (w' + 76) x
// (h' / 2 + 76), the height made even. parity non-zero keeps the field on the
// rows of y's parity (c = 0) and rebuilds the other; zero keeps the other
// (c = 1). upperFirst non-zero: the field on y's parity comes first in time.
// The destination receives, in columns x .. x + w' - 1, rows y + c ..
// y + c + 2 (h' / 2) - 1 (fewer at the frame's bottom, see field_tiles.h): the
// kept lines as they are in frame 2, the rebuilt lines between them. Tiles
// of even height laid edge to edge write every row once (with c = 1 a tile
// writes the first row of the tile below and not its own first).
//
// Settings, handed to the kernel unchanged (di5_kernel.h): threshold (the
// 16-bit driver's in 16-bit units), fusion (the line mean's weight),
// candidates (slots, 1..6; others leave every missing line a copy of the
// kept line above), balance.
//
// Result 1 when the tile was written; 0, with nothing written and nothing
// allocated, when count is not 5, the frame array, a frame or dst is NULL or
// has no pixels, a frame or dst is smaller than frame 0, or the tile does
// not start inside the frame or is empty. A failed allocation throws
// MemoryException before the destination is touched.
#pragma once

#include <cstdint>

#include "engines/di5/field_selection.h"
#include "image/core/image.h"

template <class T>
[[nodiscard]] int di5Frames(const Image<T>* const frames[], int count, Image<T>* dst, int x, int y, int w, int h,
                            int parity, int upperFirst, float threshold, float fusion, int candidates, float balance);
inline constexpr auto di5Frames_8u_Y = &di5Frames<uint8_t>;
inline constexpr auto di5Frames_16s_Y = &di5Frames<int16_t>;

// The margin of a field tile around the tile, in columns and field rows, and
// the field-tile size of a clipped tile: w' + 76 by h' / 2 + 76, made even.
inline constexpr int kDi5Margin = 38;
inline constexpr int kDi5Frames = 5;
inline Size di5FieldTileSize(int clippedW, int clippedH) {
  const int h = clippedH / 2 + 2 * kDi5Margin;
  return {clippedW + 2 * kDi5Margin, h + (h & 1)};
}

// Where one tile's fields come from: the tile clipped at the right and
// bottom (w' x h'), its field-tile size, the window origin (x - 38, y - 76),
// the kept field's row offset c, and the frame and row offset of each of the
// kernel's nine inputs. False when the tile does not start inside the frame,
// is empty, or a field window would not meet the frame (the readers would
// refuse it): the caller then writes nothing.
struct Di5TilePlan {
  int clippedW = 0, clippedH = 0;
  Size fieldTile{0, 0};
  int x0 = 0, y0 = 0, c = 0;
  FieldSource source[9] = {};
};
[[nodiscard]] bool planDi5Tile(int frameW, int frameH, int x, int y, int w, int h, int parity, int upperFirst,
                               Di5TilePlan& plan);
