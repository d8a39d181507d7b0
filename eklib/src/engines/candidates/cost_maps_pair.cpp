// Pair cost maps of the 2X luma kernels, 8-bit and 16-bit.
#include "engines/candidates/cost_map_ops.h"
#include "engines/candidates/cost_maps.h"

namespace {

using namespace costmaps;

// Builds a luma pair cost map and its candidate. The reference window is compared against windows
// A and B into cost, which is then optionally weighed and smoothed by a median and a 5x5 box. The
// returned int is whatever lastMean reports.
template <class T>
[[nodiscard]] int pairCost(const Image<T>& ref, const Image<T>& frameA, const Image<T>& frameB, T weight, int rx,
                           int ry, int ax, int ay, int bx, int by, Image<T>& cost, Image<T>& candidate,
                           Image<T>& scratch1, Image<T>& scratch2) {
  // Every step is limited to cost's width and height; the offsets only place the windows in their
  // images.
  const Roi map = roiOf(cost);
  const In<T> a = at(frameA, ax, ay), b = at(frameB, bx, by);
  // scratch1 and scratch2 serve pairLuma here and are reused as working space by the median and
  // box below.
  pairLuma<T>(at(ref, rx, ry), a, b, cost, scratch1, scratch2, map);
  // Weights of 64 or less skip weighing, so an int16_t weight that is negative also leaves the
  // cost as it is.
  if (weight > 64) weigh<T>(out(cost), weight, map);
  // The median runs before the box, so the box smooths the median-filtered cost.
  median(cost, scratch2, map);
  box5(cost, scratch1);
  // The candidate is taken from the A and B windows only, not from the reference.
  return lastMean<T>(a, b, out(candidate), map);
}

}  // namespace

template <class T>
int pairCostTemporal(const Image<T>& ref, const Image<T>& frameA, const Image<T>& frameB, T weight, int rx, int ry,
                     int ax, int ay, int bx, int by, Image<T>& cost, Image<T>& candidate, Image<T>& scratch1,
                     Image<T>& scratch2) {
  // Temporal form: A and B lie in two different frames.
  return pairCost(ref, frameA, frameB, weight, rx, ry, ax, ay, bx, by, cost, candidate, scratch1, scratch2);
}
template int pairCostTemporal<uint8_t>(const Image<uint8_t>&, const Image<uint8_t>&, const Image<uint8_t>&, uint8_t, int, int, int, int, int,
                                  int, Image<uint8_t>&, Image<uint8_t>&, Image<uint8_t>&, Image<uint8_t>&);
template int pairCostTemporal<int16_t>(const Image<int16_t>&, const Image<int16_t>&, const Image<int16_t>&, int16_t, int, int, int, int, int,
                                  int, Image<int16_t>&, Image<int16_t>&, Image<int16_t>&, Image<int16_t>&);

template <class T>
int pairCostSpatial(const Image<T>& ref, const Image<T>& src, T weight, int rx, int ry, int ax, int ay, int bx, int by,
                    Image<T>& cost, Image<T>& candidate, Image<T>& scratch1, Image<T>& scratch2) {
  // Spatial form: both windows lie in src, so only their offsets tell them apart.
  return pairCost(ref, src, src, weight, rx, ry, ax, ay, bx, by, cost, candidate, scratch1, scratch2);
}
template int pairCostSpatial<uint8_t>(const Image<uint8_t>&, const Image<uint8_t>&, uint8_t, int, int, int, int, int, int, Image<uint8_t>&,
                                 Image<uint8_t>&, Image<uint8_t>&, Image<uint8_t>&);
template int pairCostSpatial<int16_t>(const Image<int16_t>&, const Image<int16_t>&, int16_t, int, int, int, int, int, int, Image<int16_t>&,
                                 Image<int16_t>&, Image<int16_t>&, Image<int16_t>&);
