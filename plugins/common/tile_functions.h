// The tile walk and the tile copies the plug-ins use to run the core library's
// single-call filters on small packed tiles of a host frame, and the bounded
// message copy into a host's message buffer (copy_msg.h). These are the
// plug-ins' C-level tile functions: FxHostBridge exports them by these names,
// every After Effects effect links them in, and tile_walk.h drives them. The
// walk's record and its two steps are the core library's own unit
// (block_iterator.h), compiled into the plug-in kit once more for the plug-in
// side, which never links the core library.
//
// Host frames hold 4 samples a pixel with alpha first (A, R, G, B); tiles
// hold R, G, B packed. The 8-bit copies count row pitches in bytes, the
// 16-bit ones in 16-bit samples. A copy into a tile fills the whole
// blockW x blockH tile: tile pixel (i, r) takes frame pixel
// (clamp(x + i, 0, srcW - 1), clamp(y + r, 0, srcH - 1)), so a window that
// overhangs the frame on any side, or is larger than the frame, repeats the
// nearest edge. A copy out of a tile writes R, G, B of w x h frame pixels and
// never the alpha; the caller keeps both windows inside their buffers.
// Each copy answers 1, or 0 (writing nothing) for a NULL buffer or an empty
// tile or frame.
#pragma once

#include <cstdint>

#include "copy_msg.h"
#include "image/core/block_iterator.h"

extern "C" {

int copyToBlock_8uC48uC3(unsigned char* tile, int tilePitch, int blockW, int blockH, const unsigned char* frame,
                         int framePitch, int srcW, int srcH, int x, int y);
int copyToBlock_16uC4_16uC3(uint16_t* tile, int tilePitch, int blockW, int blockH, const uint16_t* frame,
                            int framePitch, int srcW, int srcH, int x, int y);
// Frame samples with the top bit set become 32767 in the signed tile.
int copyToBlock_16uC4_16sC3(int16_t* tile, int tilePitch, int blockW, int blockH, const uint16_t* frame,
                            int framePitch, int srcW, int srcH, int x, int y);

int copyFromBlock_8uC48uC3(unsigned char* frame, int framePitch, int dstX, int dstY, int w, int h,
                           const unsigned char* tile, int tilePitch, int srcX, int srcY);
int copyFromBlock_16uC4_16uC3(uint16_t* frame, int framePitch, int dstX, int dstY, int w, int h,
                              const uint16_t* tile, int tilePitch, int srcX, int srcY);
// Negative tile samples become 0 in the frame.
int copyFromBlock_16uC4_16sC3(uint16_t* frame, int framePitch, int dstX, int dstY, int w, int h, const int16_t* tile,
                              int tilePitch, int srcX, int srcY);

}  // extern "C"
