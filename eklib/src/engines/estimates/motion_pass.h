// The working set of one motion-hypothesis kernel call over its candidate
// window: the candidate and cost images the motion maps write, the detail
// allowance and its smoothed copy, the k-best slots and the float fusion.
// Shared by the planar motion 2x and deinterlace kernels, which differ only
// in their hypotheses and in the median that smooths a cost.
#pragma once

#include <cstdint>

#include "engines/candidates/slot_fusion.h"
#include "image/core/image.h"

class MotionPass {
 public:
  enum class Median { Separable3, Square3 };

  Size size;
  PlanarImage<uint8_t> candidate;  // the candidate; its planes are the maps' scratch
  Image<uint8_t> detail;           // the allowance A
  Image<uint8_t> smoothDetail;     // D, its smoothed copy
  Image<uint8_t> cost;
  Image<uint8_t> scratch;          // median scratch and insertion mask
  Image<uint8_t> display;          // the weight view, 0 until written
  SlotArrays<uint8_t> slots;
  FusionSums sums;

  // Everything at the window's size, slotCount slots. Throws MemoryException.
  MotionPass(Size window, int slotCount, Median median);

  vpp::Roi roi() const { return {size.width, size.height}; }

  // The cost smoothed by the median, then the candidate inserted.
  void insert();
  // smoothDetail = detail smoothed by the 9-tap Gaussian of sigma.
  void smoothDetailMap(float sigma);
  // dst's window at (x, y) = fusion of estimate's window there with the
  // slots, weights trunc(255 exp(-(cost/sigma)^2)) against w0; with
  // `showWeights` the view takes half the weight sum.
  void fuse(const PlanarImage<uint8_t>& estimate, PlanarImage<uint8_t>& dst, int x, int y, float sigma, float w0,
            bool showWeights);
  // Plane 2 of dst's window at (x, y) = the weight view.
  void showInto(PlanarImage<uint8_t>& dst, int x, int y) const;

 private:
  Median median_;
  float weights_[256];
};
