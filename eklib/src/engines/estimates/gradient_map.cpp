/*
 * Builds a contrast map from the four absolute differences of each sample to its left, right,
 * upper and lower neighbours, combining them pairwise with halving adds so no intermediate leaves
 * the sample type. The horizontal pair is gathered in out and the vertical pair in scratch1, then
 * the two are merged into out. The 16-bit entry point allocates both scratch images on every call.
 */
#include "engines/estimates/gradient_map.h"

#include "vpp/arith.h"

template <class T>
int gradientMap(const PlanarImage<T>& src, int x, int y, Image<T>& out, Image<T>& scratch1, Image<T>& scratch2) {
  const vpp::Roi r{out.width, out.height};
  const int s = src.step;
  const T* p = ImageBlock::rowOf(src.p0, s, y) + x;
  const auto at = [&](int dx, int dy) { return ImageBlock::rowOf(src.p0, s, y + dy) + x + dx; };
  vpp::absDiff<T>(p, s, at(-1, 0), s, out.data, out.step, r);
  vpp::absDiff<T>(p, s, at(1, 0), s, scratch1.data, scratch1.step, r);
  // The trailing 1 halves the sum, so out now holds the horizontal mean and scratch1 is free for
  // the vertical pair, with scratch2 as its partner.
  vpp::add<T>(scratch1.data, scratch1.step, out.data, out.step, out.data, out.step, r, 1);
  vpp::absDiff<T>(p, s, at(0, -1), s, scratch1.data, scratch1.step, r);
  vpp::absDiff<T>(p, s, at(0, 1), s, scratch2.data, scratch2.step, r);
  vpp::add<T>(scratch2.data, scratch2.step, scratch1.data, scratch1.step, scratch1.data, scratch1.step, r, 1);
  vpp::add<T>(scratch1.data, scratch1.step, out.data, out.step, out.data, out.step, r, 1);
  return 1;
}

template int gradientMap<uint8_t>(const PlanarImage<uint8_t>&, int, int, Image<uint8_t>&, Image<uint8_t>&,
                                  Image<uint8_t>&);
template int gradientMap<int16_t>(const PlanarImage<int16_t>&, int, int, Image<int16_t>&, Image<int16_t>&,
                                  Image<int16_t>&);

int gradientMap_16s(const PlanarImage<int16_t>& src, int x, int y, Image<int16_t>& out) {
  Image<int16_t> scratch1(out.width, out.height), scratch2(out.width, out.height);
  return gradientMap<int16_t>(src, x, y, out, scratch1, scratch2);
}
