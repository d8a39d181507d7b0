// Block-matching motion search of 16 x 16 blocks of 8-bit luma: for a block
// of one frame, the displacement into another frame with the smallest sum of
// absolute differences (SAD), first at whole pixels by a full or a diamond
// search, then at half pixels.
//
// Addressing: both frames share one row step in bytes. The candidate at whole
// pixel (x, y) is the block at ref + x + y step; a window is xmin <= x <= xmax,
// ymin <= y <= ymax. Half-pixel vectors are int16 pairs in half pixels: (vx,
// vy) starts at the whole pixel (floor(vx / 2), floor(vy / 2)) and takes the
// mean of a pixel and its right neighbour when vx is odd, and its lower one
// when vy is odd, of the four when both are (rounded half up, see vpp/sad.h).
// The caller guarantees that every candidate block of a window lies in the
// searched frame; a half-pixel step never reads beyond the window's whole
// pixel candidates.
//
// Ties: the full search keeps the first position in row order, the diamond
// the lower pattern index, and both keep the start over an equal SAD. A
// search stops at the first SAD at or below `threshold`.
//
// The routines keep no state; the cost map is the caller's.
#pragma once

// The whole-pixel searches. (mvx, mvy) is the start on entry and the result
// on return; sad receives the result's SAD.
//
// fullSearch16x16 tries the start, then every position of the window row by
// row. diamondSearch16x16 walks the large diamond (-2, 0), (-1, -1), (0, -2),
// (1, -1), (2, 0), (1, 1), (0, 2), (-1, 1) around its centre to the best
// candidate until none is better, then tries the small diamond (-1, 0),
// (0, -1), (1, 0), (0, 1) once; costMap holds (xmax - xmin + 1) x (ymax - ymin
// + 1) SADs, entry (y - ymin) W + (x - xmin), -1 where not evaluated, and
// keeps them for the caller. A start outside the window is moved to the
// nearest position inside it. NULL pointers or an empty window: nothing is
// written.
void fullSearch16x16(const unsigned char* block, const unsigned char* ref, int step, int xmin, int xmax, int ymin,
                     int ymax, int* mvx, int* mvy, int* sad, int threshold);
void diamondSearch16x16(const unsigned char* block, const unsigned char* ref, int step, int xmin, int xmax, int ymin,
                        int ymax, int* mvx, int* mvy, int* sad, int* costMap, int threshold);

// The eight half-pixel neighbours of whole pixel (x, y) in the order (hx, hy)
// = (-1, -1), (0, -1), (1, -1), (-1, 0), (1, 0), (-1, 1), (0, 1), (1, 1),
// those of hx = -1 only when x > xmin, hx = 1 only when x < xmax, and the same
// for hy with ymin, ymax. sad holds the SAD at (x, y) on entry and the best
// SAD on return; mv receives (2x + hx, 2y + hy) of the best, (2x, 2y) when no
// neighbour is better. NULL pointers, or (x, y) beyond what an int16
// half-pixel vector can express: nothing is written.
void refineHalfPel16x16(const unsigned char* block, const unsigned char* ref, int step, int xmin, int xmax, int ymin,
                        int ymax, int x, int y, int* sad, short mv[2], int threshold);

// One block: mv is the start on entry (in half pixels, the whole-pixel start
// is its floor half; outside the window the start is (0, 0), moved into the
// window when the window lacks it) and the result on return, sad the
// result's SAD. The whole-pixel search is the full search for mode 0 and the
// diamond search with costMap otherwise; then, unless wholeOnly is 1 or the
// whole-pixel SAD is at or below threshold:
//   - mode 1: the half-pixel step from the costs of the four whole-pixel
//     neighbours L, R, U, D (1000000 outside the window; taken from the cost
//     map, else computed): hx = -1 if 2 (L - c) < R - c, else 1 if 2 (R - c) <
//     L - c, else 0, and hy alike; kept when its SAD is not above c;
//   - other modes: refineHalfPel16x16.
// Nothing is written for NULL block, ref, sad or mv, a NULL cost map in a
// mode other than 0, or a window that is empty or reaches beyond what an
// int16 half-pixel vector can express (-16384 .. 16383).
void searchBlock16x16(const unsigned char* block, const unsigned char* ref, int step, int xmin, int xmax, int ymin,
                      int ymax, int* sad, short mv[2], int mode, int wholeOnly, int* costMap, int threshold);

// The blocksX x blocksY grid of blocks of `cur` from (x0, y0), each searched
// in `ref` around the same position within -rangeX..rangeX, -rangeY..rangeY
// (mode 0: full search; mode 1: diamond search with the mode-1 half-pixel
// step), threshold 0. mvX and mvY hold an entry per block, row by row: the
// start in half pixels (taken as int16) on entry, the found vector minus that
// start on return.
//
// Returns 1; 0 with the vectors unchanged for a mode other than 0 and 1, NULL
// pointers, negative block counts, ranges outside 0..16383, or a cost map
// that cannot be allocated. Blocks are searched in parallel, each worker with
// its own cost map; the result does not depend on the number of threads.
[[nodiscard]] int motionSearch16x16(int* mvX, int* mvY, const unsigned char* ref, const unsigned char* cur, int step,
                                    int x0, int y0, int blocksX, int blocksY, int rangeX, int rangeY, int mode);
