// The 2x luma frame drivers: one rectangle of a 2x-enlarged luma plane from
// the luma planes of seven neighbouring frames.
//
// The frame pipeline cuts the source frame into tiles and calls a driver once
// per tile from its parallel tile loop, all tiles with the same frames,
// destination and parameters. A call cuts a padded work copy of its rectangle
// out of every frame (a margin of 38 samples on every side, edge-replicated
// where it leaves the frame, every frame row kept), runs the 2x kernel on the
// seven copies and writes the four phase images of the rectangle into the
// destination at twice the rectangle's coordinates. It reads only the frames
// and the parameters, writes only its own block of the destination, and owns
// its work images, so calls for different tiles run concurrently.
//
// frames: seven luma planes in ascending time order, index 3 at the output
// time, all of frame 0's size FW x FH. The rectangle (x, y, w, h) is clipped
// at the right and bottom to the frame (w' x h'); the work images are
// (w' + 76) x (h' + 76), the height made even. dst: twice the frame's size.
// The destination receives the 2w' x 2h' block at (2x, 2y) except its own
// last column and last row, which are never written (the pipeline fills them
// by replication afterwards).
//
// Parameters, handed to the kernel unchanged (see sr2x_kernel.h) except that
// the weight maps are never shown; in the suffixed forms:
//   phaseThreshold[4]   per phase; below 0.51 the phase is not refined
//   prefilterStrength   sharpening gain of the work copies (none <= 1.05)
//   estimateWeight[4]   weight of the spatial estimate in the fusion
//   candidateCounts[2]  spatial and temporal candidates kept per pixel
//   temporalBalance[4]  0 spatial only .. 1 temporal only
//
// Result 1 when the rectangle was processed (also when the kernel rejected
// its parameters: the block then repeats every source sample over 2 x 2),
// 0 with nothing written and nothing allocated when count is not 7, a frame
// or the destination is missing, the frames differ in size, or the rectangle
// does not start inside the frame or is empty; 0 with nothing written when
// the destination cannot hold the block. A failed allocation throws
// MemoryException before the destination is touched.
#pragma once

#include <cstdint>

#include "engines/sr2x/sr2x_kernel.h"
#include "image/core/image.h"
#include "vpp/copy.h"

template <class T>
[[nodiscard]] int sr2xFrames(const Image<T>* frames[], int count, int x, int y, int w, int h, Image<T>* dst,
                             const Sr2xParams& params);

// sr2xFrames in steps, for a tile loop that runs the four phases of one
// rectangle on different workers: the constructor checks the arguments, reads
// the work copies and prepares the kernel (Sr2xKernelSteps); phase(p) for p
// in [0, phases()) refines phase p, the phases concurrently if need be;
// finish() writes the rectangle and answers what sr2xFrames answers.
template <class T>
class Sr2xTile {
 public:
  Sr2xTile(const Image<T>* frames[], int count, int x, int y, int w, int h, Image<T>* dst, const Sr2xParams& params);
  Sr2xTile(const Sr2xTile&) = delete;
  Sr2xTile& operator=(const Sr2xTile&) = delete;
  [[nodiscard]] int phases() const { return read_ && steps_.phasesLeft() ? 4 : 0; }
  void phase(int p) { steps_.refinePhase(p); }
  [[nodiscard]] int finish();

 private:
  Image<T> work_[7];
  Image<T> phase_[4];
  Image<T>* const phaseOut_[4] = {&phase_[0], &phase_[1], &phase_[2], &phase_[3]};
  Sr2xKernelSteps<T> steps_;
  Image<T>* dst_ = nullptr;
  int x_ = 0, y_ = 0, clippedW_ = 0, clippedH_ = 0;
  bool read_ = false;  // the arguments were taken and the work copies read
};

[[nodiscard]] inline int sr2xFrames_8u(const Image<uint8_t>* frames[], int count, int x, int y, int w, int h,
                                       Image<uint8_t>* dst, const float phaseThreshold[4], float prefilterStrength,
                                       const float estimateWeight[4], const int candidateCounts[2],
                                       const float temporalBalance[4]) {
  return sr2xFrames<uint8_t>(frames, count, x, y, w, h, dst,
                             Sr2xParams::from(phaseThreshold, prefilterStrength, estimateWeight, candidateCounts,
                                              temporalBalance, 0));
}
[[nodiscard]] inline int sr2xFrames_16s(const Image<int16_t>* frames[], int count, int x, int y, int w, int h,
                                        Image<int16_t>* dst, const float phaseThreshold[4], float prefilterStrength,
                                        const float estimateWeight[4], const int candidateCounts[2],
                                        const float temporalBalance[4]) {
  return sr2xFrames<int16_t>(frames, count, x, y, w, h, dst,
                             Sr2xParams::from(phaseThreshold, prefilterStrength, estimateWeight, candidateCounts,
                                              temporalBalance, 0));
}

// The tiles the frame pipeline cuts a W x H frame into for the drivers:
// W / 128 columns and H / 128 rows (at least 4 each) of W / nx + 2 by
// H / ny + 2 samples, limited to the frame and made even. Tile t sits at
// column t % nx, row t / nx; tiles of the last column and row may reach
// past the frame (the drivers clip) or start outside it (no call).
struct Sr2xTileGrid {
  int nx, ny, tileW, tileH;
  Sr2xTileGrid(int W, int H)
      : nx(W / 128 > 4 ? W / 128 : 4),
        ny(H / 128 > 4 ? H / 128 : 4),
        tileW(W / nx + 2 < W ? W / nx + 2 : W),
        tileH(H / ny + 2 < H ? H / ny + 2 : H) {
    tileW += tileW & 1;
    tileH += tileH & 1;
  }
  int count() const { return nx * ny; }
  int originX(int t) const { return (t % nx) * tileW; }
  int originY(int t) const { return (t / nx) * tileH; }
};

// The margin around a rectangle in its work images, and the work size of a
// clipped rectangle: w' + 76 by h' + 76, the height made even.
inline constexpr int kSr2xMargin = 38;
inline Size sr2xWorkSize(int clippedW, int clippedH) {
  const int h = clippedH + 2 * kSr2xMargin;
  return {clippedW + 2 * kSr2xMargin, h + (h & 1)};
}

// The tile readers stop a window that runs past the frame's bottom one row
// early and replicate the last but one row in place of the last. The 2x
// drivers need the last row itself (phase (0,0) repeats the frame's samples,
// and the colour driver pairs the luma with chroma read up to the last row).
// read(x, y, img) fills img from the reader's window at (x, y) and answers
// whether it did; this reads the work window at (x, y) of a frame frameH rows
// high, then reads the frame's last row again as a one-row window (which does
// not run past the bottom) into every work row from the one that holds it
// down. A frame one row high leaves the reader nothing to read at all: every
// work row is then that row. Answers whether the work image was filled.
template <class T, class Read>
[[nodiscard]] bool readWindowKeepingLastRow(int frameH, int x, int y, Image<T>& work, Read read) {
  const bool whole = read(x, y, work);
  const int64_t last = int64_t(frameH) - 1 - y;  // work row holding the frame's last row
  if (last < 0 || last >= work.height - 1) return whole;
  Image<T> row(work.width, 1);
  if (!read(x, frameH - 1, row)) return whole;
  for (int r = whole ? int(last) : 0; r < work.height; ++r)
    vpp::copy<T, 1>(row.data, row.step, work.rowPtr(r), work.step, {work.width, 1});
  return true;
}
