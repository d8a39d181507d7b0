// Row by row: all slots of one row while the row is in cache, with the same
// samples as the whole-image steps (every pixel depends only on itself).
#include "engines/candidates/keep_best_p3.h"

#include "engines/candidates/sorted_insert_rows.h"

template <class T>
void keepBestP3(const Image<T>& cost, Image<T> slotCosts[], const PlanarImage<T>& value, PlanarImage<T> slotValues[],
                int k, Image<uint8_t>& mask) {
  const int w = cost.width, h = cost.height;
  if (k <= 0 || w < 1 || h < 1) return;
  for (int y = 0; y < h; ++y) {
    uint8_t* m = mask.rowPtr(y);
    const T* c = cost.rowPtr(y);
    for (int s = k - 1; s >= 0; --s) {
      const bool move = s < k - 1;
      sorted_rows::lessRow(c, slotCosts[s].rowPtr(y), m, w);
      sorted_rows::shiftInsertRow(m, c, slotCosts[s].rowPtr(y), move ? slotCosts[s + 1].rowPtr(y) : nullptr, w);
      for (int p = 0; p < 3; ++p)
        sorted_rows::shiftInsertRow(m, value.rowPtr(p, y), slotValues[s].rowPtr(p, y),
                                    move ? slotValues[s + 1].rowPtr(p, y) : nullptr, w);
    }
  }
}

template void keepBestP3<uint8_t>(const Image<uint8_t>&, Image<uint8_t>[], const PlanarImage<uint8_t>&,
                                  PlanarImage<uint8_t>[], int, Image<uint8_t>&);
template void keepBestP3<int16_t>(const Image<int16_t>&, Image<int16_t>[], const PlanarImage<int16_t>&,
                                  PlanarImage<int16_t>[], int, Image<uint8_t>&);
