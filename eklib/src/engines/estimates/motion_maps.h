// Cost maps of motion hypotheses on three-plane 8-bit frames.
//
// A hypothesis pairs two motion-compensated neighbours of the centre frame,
// A read at (x + ax, y + ay) and B at (x + bx, y + by), symmetric in time
// about it; the candidate is their mean and the cost says how badly the pair
// agrees with the centre and with itself. Every map is a fixed sequence of
// whole-window operations over the size of its first output map, on plane 0
// unless all three planes are named: |P - Q| exact, mean(P, Q) the halving sum
// rounded to nearest with ties to even, sum(P, Q) saturated at 255, P (-) Q
// the difference saturated at 0. The centre is read at (x, y).
//
// Nothing is validated: windows and outputs reach over the map size. Results
// are the last primitive's status (0, or -8 / -6 for a missing image or an
// empty map).
#pragma once

#include <cstdint>

#include "image/core/image.h"

// cost = mean(sum(mean(|B - c|, |A - c|) (-) threshold, cost), |B - A|), the
// incoming cost being the kernel's; work.p0 and p1 are scratch and work ends
// holding the candidate mean(B, A) on all three planes. A threshold of 255
// leaves cost = mean(cost, |B - A|).
[[nodiscard]] int motionCost3_8u(const PlanarImage<uint8_t>& centre, const PlanarImage<uint8_t>& A,
                                 const PlanarImage<uint8_t>& B, int x, int y, int ax, int ay, int bx, int by,
                                 Image<uint8_t>& cost, const Image<uint8_t>& threshold, PlanarImage<uint8_t>& work);

// cost = sum(|B - c|, |A - c|), then every row but the last becomes the mean
// of itself and the row below as it was: the cost of a sample point half-way
// between two centre rows. The last row keeps the plain sum.
[[nodiscard]] int motionCost2_8u(const PlanarImage<uint8_t>& centre, const PlanarImage<uint8_t>& A,
                                 const PlanarImage<uint8_t>& B, int x, int y, int ax, int ay, int bx, int by,
                                 Image<uint8_t>& cost, Image<uint8_t>& scratch);

// cost = sum(|B - c|, |A - c|); candidate = mean(B, A) on all three planes
// (its plane 0 is scratch first).
[[nodiscard]] int motionAverage_8uP3(const PlanarImage<uint8_t>& centre, const PlanarImage<uint8_t>& A,
                                     const PlanarImage<uint8_t>& B, int x, int y, int ax, int ay, int bx, int by,
                                     Image<uint8_t>& cost, PlanarImage<uint8_t>& candidate);

// The pair and split members: pairDiff = the B difference, centreDiff = the A
// difference, centreDiff = mean(pairDiff, centreDiff), then pairDiff = the
// pair difference and the candidate planes. The split members rate one pair
// (A, B) against the centre and take the pair difference and the candidate
// from another (P, Q).
//   pair:    pairDiff = |B - A|, candidate = mean(B, A)
//   split:   pairDiff = |Q(qx, qy) - P(px, py)|, candidate = mean(Q, P) there
//   splitC1: pairDiff = |Q(bx, by) - P(ax, ay)|, candidate = mean(Q, P) there
[[nodiscard]] int motionCostPair_8u(const PlanarImage<uint8_t>& centre, const PlanarImage<uint8_t>& A,
                                    const PlanarImage<uint8_t>& B, int x, int y, int ax, int ay, int bx, int by,
                                    Image<uint8_t>& pairDiff, Image<uint8_t>& centreDiff,
                                    PlanarImage<uint8_t>& candidate);
[[nodiscard]] int motionCostSplit_8u(const PlanarImage<uint8_t>& P, const PlanarImage<uint8_t>& Q,
                                     const PlanarImage<uint8_t>& centre, const Image<uint8_t>& A,
                                     const Image<uint8_t>& B, int x, int y, int px, int py, int qx, int qy, int ax,
                                     int ay, int bx, int by, Image<uint8_t>& pairDiff, Image<uint8_t>& centreDiff,
                                     PlanarImage<uint8_t>& candidate);
[[nodiscard]] int motionCostSplitC1_8u(const PlanarImage<uint8_t>& P, const PlanarImage<uint8_t>& Q,
                                       const Image<uint8_t>& centre, const Image<uint8_t>& A, const Image<uint8_t>& B,
                                       int x, int y, int ax, int ay, int bx, int by, Image<uint8_t>& pairDiff,
                                       Image<uint8_t>& centreDiff, PlanarImage<uint8_t>& candidate);
