#include "vpp/memory.h"

#include <cstdlib>
#include <limits>

namespace vpp {

int alignedStep(int64_t rowBytes) {
  if (rowBytes < 1) return 0;
  const int64_t step = (rowBytes + kRowAlign - 1) / kRowAlign * kRowAlign;
  if (step > std::numeric_limits<int32_t>::max()) return 0;
  return static_cast<int>(step);
}

void* malloc2d(int64_t rowBytes, int64_t rows, int* step) {
  if (step) *step = 0;
  if (rows < 1) return nullptr;
  const int s = alignedStep(rowBytes);
  if (s == 0) return nullptr;
  const int64_t bytes = static_cast<int64_t>(s) * rows;
  if (rows > std::numeric_limits<int32_t>::max() / s) return nullptr;
  void* p = std::aligned_alloc(kRowAlign, static_cast<size_t>(bytes));
  if (p && step) *step = s;
  return p;
}

void free2d(void* block) { std::free(block); }

}  // namespace vpp
