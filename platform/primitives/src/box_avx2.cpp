// The box-average rows of box.h for AVX2.
//
// 8-bit 5 x 5 boxes (the engines' cost smoothing): whole vectors only, the
// last one of a row laid over the row's end (vpp/avx2_bytes.h). Each row's
// column sums are taken afresh from its five source rows rather than slid
// down from the row above, so that a sample done twice is the same; the
// sums and their rounding are those of the portable rows. Other boxes: the
// portable rows compiled for AVX2, inlined. Either way the same samples bit
// for bit.
#include <algorithm>

#include "vpp/avx2_bytes.h"
#include "vpp/box.h"

namespace vpp::avx2 {

namespace {

// Regions at least one vector wide.
VP_AVX2 void box5Bytes(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Roi roi) {
  using namespace bytes;
  constexpr int kStrip = 1024;
  uint16_t col[kStrip + 4];
  const Weigh plain(64);
  forStrips<kStrip>(roi.width, [&](int start, int m) VP_AVX2_LAMBDA {
    for (int y = 0; y < roi.height; ++y) {
      const uint8_t* const rows[5] = {row(src, srcStep, y - 2) + start - 2, row(src, srcStep, y - 1) + start - 2,
                                      row(src, srcStep, y) + start - 2, row(src, srcStep, y + 1) + start - 2,
                                      row(src, srcStep, y + 2) + start - 2};
      columnSums5(rows, col, m + 4);
      boxMeans5(col, row(dst, dstStep, y) + start, m, plain);
    }
  });
}

}  // namespace

template <class T, int K>
VP_AVX2 void boxRows(const T* src, int srcStep, T* dst, int dstStep, Roi roi) {
  if constexpr (std::is_same_v<T, uint8_t> && K == 5) {
    if (roi.width >= bytes::kLanes) return box5Bytes(src, srcStep, dst, dstStep, roi);
  }
  detail::boxRows<T, K>(src, srcStep, dst, dstStep, roi);
}

template void boxRows<uint8_t, 3>(const uint8_t*, int, uint8_t*, int, Roi);
template void boxRows<uint8_t, 5>(const uint8_t*, int, uint8_t*, int, Roi);
template void boxRows<int16_t, 3>(const int16_t*, int, int16_t*, int, Roi);
template void boxRows<int16_t, 5>(const int16_t*, int, int16_t*, int, Roi);

}  // namespace vpp::avx2
