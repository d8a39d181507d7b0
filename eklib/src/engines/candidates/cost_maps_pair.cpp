// Pair cost maps of the 2X luma kernels, 8-bit and 16-bit.
#include "engines/candidates/cost_map_ops.h"
#include "engines/candidates/cost_maps.h"

namespace {

using namespace costmaps;

template <class T>
int pairCost(const Image<T>& ref, const Image<T>& frameA, const Image<T>& frameB, T weight, int rx, int ry, int ax,
             int ay, int bx, int by, Image<T>& cost, Image<T>& candidate, Image<T>& scratch1, Image<T>& scratch2) {
  const Roi map = roiOf(cost);
  const In<T> a = at(frameA, ax, ay), b = at(frameB, bx, by);
  pairLuma<T>(at(ref, rx, ry), a, b, cost, scratch1, scratch2, map);
  if (weight > 64) weigh<T>(out(cost), weight, map);
  median(cost, scratch2, map);
  box5(cost, scratch1);
  return mean<T>(a, b, out(candidate), map);
}

}  // namespace

int pairCostTemporal_8u(const Image<uint8_t>& ref, const Image<uint8_t>& frameA, const Image<uint8_t>& frameB,
                        uint8_t weight, int rx, int ry, int ax, int ay, int bx, int by, Image<uint8_t>& cost,
                        Image<uint8_t>& candidate, Image<uint8_t>& scratch1, Image<uint8_t>& scratch2) {
  return pairCost(ref, frameA, frameB, weight, rx, ry, ax, ay, bx, by, cost, candidate, scratch1, scratch2);
}

int pairCostSpatial_8u(const Image<uint8_t>& ref, const Image<uint8_t>& src, uint8_t weight, int rx, int ry, int ax,
                       int ay, int bx, int by, Image<uint8_t>& cost, Image<uint8_t>& candidate,
                       Image<uint8_t>& scratch1, Image<uint8_t>& scratch2) {
  return pairCost(ref, src, src, weight, rx, ry, ax, ay, bx, by, cost, candidate, scratch1, scratch2);
}

int pairCostTemporal_16s(const Image<int16_t>& ref, const Image<int16_t>& frameA, const Image<int16_t>& frameB,
                         int16_t weight, int rx, int ry, int ax, int ay, int bx, int by, Image<int16_t>& cost,
                         Image<int16_t>& candidate, Image<int16_t>& scratch1, Image<int16_t>& scratch2) {
  return pairCost(ref, frameA, frameB, weight, rx, ry, ax, ay, bx, by, cost, candidate, scratch1, scratch2);
}

int pairCostSpatial_16s(const Image<int16_t>& ref, const Image<int16_t>& src, int16_t weight, int rx, int ry, int ax,
                        int ay, int bx, int by, Image<int16_t>& cost, Image<int16_t>& candidate,
                        Image<int16_t>& scratch1, Image<int16_t>& scratch2) {
  return pairCost(ref, src, src, weight, rx, ry, ax, ay, bx, by, cost, candidate, scratch1, scratch2);
}
