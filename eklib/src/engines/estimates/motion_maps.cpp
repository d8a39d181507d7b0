/*
 * Computes motion-hypothesis cost maps and candidates by chaining whole-window primitives over the
 * size of the first output map, reading the centre at (x, y) and each neighbour at its own offset.
 * Output maps and work planes double as scratch in a fixed order, so a map may be overwritten
 * several times before it holds its result. Each function returns the status of its last
 * primitive.
 */
#include "engines/estimates/motion_maps.h"

#include "engines/candidates/cost_map_ops.h"
#include "vpp/arith.h"

using namespace costmaps;

namespace {

using In8 = In<uint8_t>;

// centreDiff = mean(|B - c|, |A - c|) through pairDiff (the order of the
// pair and split members).
void centreMean(In8 c, In8 a, In8 b, Image<uint8_t>& pairDiff, Image<uint8_t>& centreDiff, Roi r) {
  // pairDiff is only scratch here; every caller overwrites it with its pair difference straight
  // after.
  absDiff<uint8_t>(b, c, out(pairDiff), r);
  absDiff<uint8_t>(a, c, out(centreDiff), r);
  mean<uint8_t>(out(pairDiff), out(centreDiff), out(centreDiff), r);
}

}  // namespace

int motionCost3_8u(const PlanarImage<uint8_t>& centre, const PlanarImage<uint8_t>& A, const PlanarImage<uint8_t>& B,
                   int x, int y, int ax, int ay, int bx, int by, Image<uint8_t>& cost, const Image<uint8_t>& threshold,
                   PlanarImage<uint8_t>& work) {
  const Roi r = roiOf(cost);
  const In8 c = at(centre, x, y), a = at(A, x + ax, y + ay), b = at(B, x + bx, y + by);
  // Example with c = 100, A = 110, B = 90, threshold 4 and incoming cost 20: the centre mean is
  // 10, minus 4 gives 6, plus 20 gives 26, and |B - A| = 20 makes the final cost mean(20, 26) =
  // 23.
  absDiff<uint8_t>(b, c, out(work, 0), r);
  absDiff<uint8_t>(a, c, out(work, 1), r);
  mean<uint8_t>(out(work, 0), out(work, 1), out(work, 1), r);
  // Plane 1 is reached through raw pointers; the subtraction saturates at 0, so centre mismatches
  // at or below the threshold add nothing to the cost.
  vpp::sub<uint8_t>(work.p1, work.step, threshold.data, threshold.step, work.p1, work.step, r, 0);
  sum<uint8_t>(out(work, 1), out(cost), out(cost), r);
  absDiff<uint8_t>(b, a, out(work, 0), r);
  mean<uint8_t>(out(work, 0), out(cost), out(cost), r);
  // meanPlanes must run last because it writes all three work planes, replacing the scratch used
  // above.
  return meanPlanes(B, x + bx, y + by, A, x + ax, y + ay, work, r);
}

int motionCost2_8u(const PlanarImage<uint8_t>& centre, const PlanarImage<uint8_t>& A, const PlanarImage<uint8_t>& B,
                   int x, int y, int ax, int ay, int bx, int by, Image<uint8_t>& cost, Image<uint8_t>& scratch) {
  const Roi r = roiOf(cost);
  refPair<uint8_t>(at(centre, x, y), at(B, x + bx, y + by), at(A, x + ax, y + ay), out(cost), out(scratch), r, 0);
  // Example: sums of 10 and 30 in two adjacent rows leave 20 in the upper row; the last row has no
  // row below and keeps its sum.
  return lastRowMean<uint8_t>(out(cost), out(scratch), r);
}

int motionAverage_8uP3(const PlanarImage<uint8_t>& centre, const PlanarImage<uint8_t>& A,
                       const PlanarImage<uint8_t>& B, int x, int y, int ax, int ay, int bx, int by,
                       Image<uint8_t>& cost, PlanarImage<uint8_t>& candidate) {
  const Roi r = roiOf(cost);
  // Candidate plane 0 takes refPair's scratch first; meanPlanes then overwrites it with the
  // candidate, so the order cannot be swapped.
  refPair<uint8_t>(at(centre, x, y), at(B, x + bx, y + by), at(A, x + ax, y + ay), out(cost), out(candidate, 0), r,
                   0);
  return meanPlanes(B, x + bx, y + by, A, x + ax, y + ay, candidate, r);
}

int motionCostPair_8u(const PlanarImage<uint8_t>& centre, const PlanarImage<uint8_t>& A,
                      const PlanarImage<uint8_t>& B, int x, int y, int ax, int ay, int bx, int by,
                      Image<uint8_t>& pairDiff, Image<uint8_t>& centreDiff, PlanarImage<uint8_t>& candidate) {
  const Roi r = roiOf(pairDiff);
  const In8 a = at(A, x + ax, y + ay), b = at(B, x + bx, y + by);
  centreMean(at(centre, x, y), a, b, pairDiff, centreDiff, r);
  absDiff<uint8_t>(b, a, out(pairDiff), r);
  return meanPlanes(B, x + bx, y + by, A, x + ax, y + ay, candidate, r);
}

int motionCostSplit_8u(const PlanarImage<uint8_t>& P, const PlanarImage<uint8_t>& Q,
                       const PlanarImage<uint8_t>& centre, const Image<uint8_t>& A, const Image<uint8_t>& B, int x,
                       int y, int px, int py, int qx, int qy, int ax, int ay, int bx, int by, Image<uint8_t>& pairDiff,
                       Image<uint8_t>& centreDiff, PlanarImage<uint8_t>& candidate) {
  const Roi r = roiOf(pairDiff);
  centreMean(at(centre, x, y), at(A, x + ax, y + ay), at(B, x + bx, y + by), pairDiff, centreDiff, r);
  // The centre is rated against the single-plane pair A, B, but the pair difference and candidate
  // come from P and Q at their own offsets.
  absDiff<uint8_t>(at(Q, x + qx, y + qy), at(P, x + px, y + py), out(pairDiff), r);
  return meanPlanes(Q, x + qx, y + qy, P, x + px, y + py, candidate, r);
}

int motionCostSplitC1_8u(const PlanarImage<uint8_t>& P, const PlanarImage<uint8_t>& Q, const Image<uint8_t>& centre,
                         const Image<uint8_t>& A, const Image<uint8_t>& B, int x, int y, int ax, int ay, int bx,
                         int by, Image<uint8_t>& pairDiff, Image<uint8_t>& centreDiff,
                         PlanarImage<uint8_t>& candidate) {
  const Roi r = roiOf(pairDiff);
  centreMean(at(centre, x, y), at(A, x + ax, y + ay), at(B, x + bx, y + by), pairDiff, centreDiff, r);
  // P and Q are read at A's and B's offsets, so both pairs share one displacement.
  absDiff<uint8_t>(at(Q, x + bx, y + by), at(P, x + ax, y + ay), out(pairDiff), r);
  return meanPlanes(Q, x + bx, y + by, P, x + ax, y + ay, candidate, r);
}
