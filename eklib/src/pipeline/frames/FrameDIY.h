// Deinterlaced frames: one progressive frame rebuilt from five interlaced
// source frames, the middle one deinterlaced.
//
// CFrameDIP<T> keeps the field of the middle input that the time selects
// (the parity rule of diFieldParity), rebuilds the luma lines of the other
// field with the five-frame deinterlace engine tile by tile in a parallel
// loop (asking the progress callback before every tile), and the chroma
// lines of that field as the mean of the lines above and below. It is the
// result frame of a deinterlacing object and the intermediate frames of a
// deinterlace-then-2x object, whose seven deinterlaced frames share one
// source list and one dependency record.
#pragma once

#include <cstdint>

#include "pipeline/frames/FrameP_tsp.h"
#include "pipeline/params/video_params.h"

// The luma tile grid over a W x H frame: about 128 x 128, at least 2 x 2
// tiles, widths even and heights a multiple of 4 so that each tile holds
// whole field-line pairs. The last column and row reach past the frame.
struct DiTileGrid {
  int nx = 0, ny = 0;
  int tileW = 0, tileH = 0;
  int count() const { return nx * ny; }
  int originX(int t) const { return (t % nx) * tileW; }
  int originY(int t) const { return (t / nx) * tileH; }
};
DiTileGrid diTileGrid(int W, int H);

// The parity of the kept field at `time` for frames `step` apart (step >= 1):
// 1 keeps the even rows, 0 the odd ones. Within a quarter step of a frame
// time the field that comes first in the frame is kept, in between the one
// `fieldFlag` names (as the dependency record computed it for this time).
[[nodiscard]] int diFieldParity(int32_t time, int32_t step, int fieldFlag, int lowerFieldFirst);

template <class T>
class CFrameDIP : public CFrameP<T> {
 public:
  DIParams* params = nullptr;           // the object's record, read at every computation
  ProgressCallback progress = nullptr;  // asked before each luma tile; NULL never cancels
  void* user = nullptr;                 // handed to progress; replaced by every Proc call

  CFrameDIP(int w, int h, int32_t tol, FrameList* in, DependTimes* dep, DIParams* p, ProgressCallback cb,
            void* userData);

  // 0; ERR_BAD_DI_DEPENDS when the dependency record does not hold five
  // times of a step >= 1, or the inputs are not five planar frames of the
  // frame's own size (nothing touched); the progress callback's non-zero
  // answer (the luma tiles not yet started are skipped, the chroma is still
  // made). A middle input without a valid time leaves the frame untouched
  // and uncached with 0; another missing input turns the temporal balance
  // off. A frame of fewer than 3 rows has no line to rebuild: it becomes the
  // middle input as it is. An exception (out of memory) passes on after the
  // loops.
  int computeFrame() override;
};

extern template class CFrameDIP<uint8_t>;
extern template class CFrameDIP<short>;
