// Row loops over the pair positions: every row reads three rows of each
// plane at fixed offsets.
#include "engines/rgbdi/line_pairs.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace {

// The largest cost or difference of the sample type.
template <class T>
constexpr int kMax = std::is_same_v<T, uint8_t> ? 255 : 32767;

// |a - b| of the samples read as unsigned.
template <class T>
inline int absU(T a, T b) {
  using U = std::make_unsigned_t<T>;
  // Both samples pass through the unsigned type first, so an int16_t sample of -1 counts as 65535;
  // the difference of two such values still fits in int.
  const int d = int(U(a)) - int(U(b));
  return d < 0 ? -d : d;
}

// (a + b) / 2 rounded to nearest, ties to even (a + b >= 0).
inline int halfEven(int s) { return (s + ((s >> 1) & 1)) >> 1; }

// Clamps from above only; the callers pass sums of absolute differences, which are never negative.
template <class T>
inline T capped(int v) {
  return static_cast<T>(std::min(v, kMax<T>));
}

// Row y of the pair's three planes.
template <class T>
void pairRow(const PlanarImage<T>& p, const PlanarImage<T>& q, int px, int py, int qx, int qy, int w,
             PlanarImage<T>& pair, int y) {
  // All three planes take the mean at the same positions, so chroma follows the luma's pairing;
  // e.g. 2 and 3 give halfEven(5) = 2, 3 and 4 give halfEven(7) = 4.
  for (int k = 0; k < 3; ++k) {
    const T* __restrict a = p.rowPtr(k, py) + px;
    const T* __restrict b = q.rowPtr(k, qy) + qx;
    T* __restrict d = pair.rowPtr(k, y);
    for (int x = 0; x < w; ++x) d[x] = static_cast<T>(halfEven(int(b[x]) + int(a[x])));
  }
}

}  // namespace

// The cost is half the summed luma mismatch of the two samples against the centre, so it stays on
// the scale of a single difference.
template <class T>
void ownLinePair(const PlanarImage<T>& centre, const PlanarImage<T>& p, const PlanarImage<T>& q, int x0, int y0,
                 int dx, int dyP, int dyQ, Image<T>& cost, PlanarImage<T>& pair) {
  const int w = cost.width;
  for (int y = 0; y < cost.height; ++y) {
    // The pair sits point-symmetrically in x about column x0 + x: with x0 = 20 and dx = 6, p is
    // read from column 14 and q from column 26; the rows move by dyP and dyQ separately.
    const int cy = y0 + y, py = cy + dyP, qy = cy + dyQ, px = x0 - dx, qx = x0 + dx;
    const T* __restrict c = centre.rowPtr(0, cy) + x0;
    const T* __restrict a = p.rowPtr(0, py) + px;
    const T* __restrict b = q.rowPtr(0, qy) + qx;
    T* __restrict o = cost.rowPtr(y);
    // E.g. a = 10, b = 16, c = 12: 4 + 2 = 6, halved to 3.
    for (int x = 0; x < w; ++x) o[x] = capped<T>(halfEven(absU(b[x], c[x]) + absU(a[x], c[x])));
    pairRow(p, q, px, py, qx, qy, w, pair, y);
  }
}

// Unlike ownLinePair, the cost compares blurred lumas with the reference and is not halved, and
// difference keeps the raw luma gap between the two samples of the pair.
template <class T>
void missingLinePair(const PlanarImage<T>& p, const PlanarImage<T>& q, const Image<T>& reference,
                     const Image<T>& blurredP, const Image<T>& blurredQ, int x0, int y0, int dx, int dyP, int dyQ,
                     Image<T>& difference, Image<T>& cost, PlanarImage<T>& pair) {
  const int w = difference.width;
  for (int y = 0; y < difference.height; ++y) {
    const int cy = y0 + y, py = cy + dyP, qy = cy + dyQ, px = x0 - dx, qx = x0 + dx;
    const T* __restrict r = reference.rowPtr(cy) + x0;
    const T* __restrict bp = blurredP.rowPtr(py) + px;
    const T* __restrict bq = blurredQ.rowPtr(qy) + qx;
    const T* __restrict a = p.rowPtr(0, py) + px;
    const T* __restrict b = q.rowPtr(0, qy) + qx;
    T* __restrict co = cost.rowPtr(y);
    T* __restrict di = difference.rowPtr(y);
    for (int x = 0; x < w; ++x) {
      // For 8-bit, mismatches of 200 and 100 sum to 300 and are capped at 255.
      co[x] = capped<T>(absU(bq[x], r[x]) + absU(bp[x], r[x]));
      di[x] = capped<T>(absU(b[x], a[x]));
    }
    pairRow(p, q, px, py, qx, qy, w, pair, y);
  }
}

// Only uint8_t and int16_t are instantiated here.
template void ownLinePair<uint8_t>(const PlanarImage<uint8_t>&, const PlanarImage<uint8_t>&,
                                   const PlanarImage<uint8_t>&, int, int, int, int, int, Image<uint8_t>&,
                                   PlanarImage<uint8_t>&);
template void ownLinePair<int16_t>(const PlanarImage<int16_t>&, const PlanarImage<int16_t>&,
                                   const PlanarImage<int16_t>&, int, int, int, int, int, Image<int16_t>&,
                                   PlanarImage<int16_t>&);
template void missingLinePair<uint8_t>(const PlanarImage<uint8_t>&, const PlanarImage<uint8_t>&,
                                       const Image<uint8_t>&, const Image<uint8_t>&, const Image<uint8_t>&, int, int,
                                       int, int, int, Image<uint8_t>&, Image<uint8_t>&, PlanarImage<uint8_t>&);
template void missingLinePair<int16_t>(const PlanarImage<int16_t>&, const PlanarImage<int16_t>&,
                                       const Image<int16_t>&, const Image<int16_t>&, const Image<int16_t>&, int, int,
                                       int, int, int, Image<int16_t>&, Image<int16_t>&, PlanarImage<int16_t>&);
