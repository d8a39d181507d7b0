// The 2x frame of a video object: one frame of 2W x 2H from seven input
// frames of W x H (oldest first, input 3 the middle).
//
// The luma is enlarged by the multi-frame 2x engine tile by tile on the
// OpenMP team, the progress callback asked before every tile so that the
// host can cancel (a NULL callback continues); above sharpens() the enlarged
// luma gets the edge sharpening; the chroma is the middle input's, or the
// per-pixel median of the three or five middle inputs, doubled by averaging
// neighbours. The last row and column of every 2x plane repeat their
// neighbours.
//
// Results of computeFrame: 0; ERR_BAD_2X_DEPENDS (not seven times or
// inputs, nothing touched); ERR_BAD_CHROMA_MODE (chromaTemporal not 0..2,
// after the luma); the progress callback's first non-zero answer (no later
// tile starts; no sharpening, no chroma). A middle input without a frame
// gives 0 with the frame uncached and its planes untouched; another input
// without one makes the luma spatial-only, and the middle input stands in
// for it (its planes may never have been written). A failed allocation, here or in a
// tile, throws MemoryException; the graph then leaves the frame uncached.
#pragma once

#include <cstdint>

#include "engines/sr2x/sr2x_frames.h"
#include "engines/sr2x/sr2x_kernel.h"
#include "image/core/parallel.h"
#include "image/edge/enh_edge.h"
#include "pipeline/frames/FrameP_tsp.h"
#include "pipeline/params/video_params.h"
#include "vidproc.h"

// The tiles of the luma: those of the 2x drivers' grid (sr2x_frames.h).
using Frame2XGrid = Sr2xTileGrid;

// The engine settings of a parameter record: strengths lumaThreshold for
// phase (0,0) and threshold for the others (times 128 for 16-bit samples),
// prefilter sharpKernel, fusion scale 1/255, nrLevel candidates of each
// kind, temporal weight `temporal` on every phase (0 when spatialOnly).
Sr2xParams frame2XSettings(const Rez2XParams& p, bool sixteenBit, bool spatialOnly);

template <class T>
class CFrame2XP : public CFrameP<T> {
 public:
  bool chroma = true;                    // make the chroma planes
  const Rez2XParams* params = nullptr;   // the object's record, read at every computation
  ProgressCallback progress = nullptr;   // asked before every luma tile; NULL continues
  void* user = nullptr;                  // handed to progress; replaced by every Proc call
  Rez2XParams computedWith;              // the values of the last computation
  ParallelOptions threads;               // the tile loop's team (0: the OpenMP default)

  // Planes of w x h (twice the inputs' size).
  CFrame2XP(int w, int h, int32_t tol, FrameList* in, DependTimes* dep, const Rez2XParams* p, ProgressCallback cb,
            void* userData);

  int computeFrame() override;

 private:
  // The edge sharpening's working images, kept from frame to frame.
  LumaSharpening sharpening;

  // The chroma planes made in the luma's loop: `planes` of them (0 or 2),
  // plane 1 + i's status into rc[i].
  struct ChromaWork {
    const CFrameP<T>* const* src;
    int planes;
    int mode;
    int* rc;
  };
  [[nodiscard]] int enlargeLuma(const Image<T>* luma[], const Sr2xParams& settings, const ChromaWork& chromaWork);
  [[nodiscard]] int makeChroma(const CFrameP<T>* const src[], int k, int mode);
};

extern template class CFrame2XP<uint8_t>;
extern template class CFrame2XP<short>;
