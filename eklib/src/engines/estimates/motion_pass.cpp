#include "engines/estimates/motion_pass.h"

#include "engines/candidates/keep_best_p3.h"
#include "image/core/image_ops.h"
#include "image/smoothing/wzgauss11.h"
#include "vpp/copy.h"

namespace {
constexpr int kMedianSquare3 = 2;
}

MotionPass::MotionPass(Size window, int slotCount, Median median)
    : size(window),
      candidate(window.width, window.height),
      detail(window.width, window.height),
      smoothDetail(window.width, window.height),
      cost(window.width, window.height),
      scratch(window.width, window.height),
      display(window.width, window.height),
      median_(median) {
  sums.allocate(window.width, window.height);
  slots.allocate(slotCount, window.width, window.height);
  // The window's images were allocated above (callers pass a window of at
  // least 2 x 2), so neither the fill nor the steps of the pass can refuse.
  assuredOk(setImage_8u(0, &display));
}

void MotionPass::insert() {
  if (median_ == Median::Separable3)
    assuredDone(medianSep3x3_8u(cost, scratch));
  else
    assuredDone(median_8u_tmp(cost, kMedianSquare3, scratch));
  keepBestP3_8u(cost, slots.cost, candidate, slots.value, slots.count, scratch);
}

void MotionPass::smoothDetailMap(float sigma) {
  assuredOk(copyImage_8u(&detail, &smoothDetail));
  // A sigma at or below 0.4 leaves the copy as it is, which is the map then.
  sameEitherWay(gauss9_8u_tmp(smoothDetail, sigma, sigma, scratch));
}

void MotionPass::fuse(const PlanarImage<uint8_t>& estimate, PlanarImage<uint8_t>& dst, int x, int y, float sigma,
                      float w0, bool showWeights) {
  gaussWeightTable(sigma, weights_);
  accumulateSlots(slots, weights_, estimate, x, y, w0, sums);
  if (showWeights) writeWeightTotal(sums, 0.5f, display);
  writeFusedMean(sums, dst, x, y);
}

void MotionPass::showInto(PlanarImage<uint8_t>& dst, int x, int y) const {
  vpp::copy<uint8_t, 1>(display.data, display.step, dst.rowPtr(2, y) + x, dst.step, roi());
}
