#include "vpp/memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <limits>

namespace vpp {

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
constexpr int64_t kHugeBlock = int64_t(4) << 20;
}  // namespace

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
  void* p = nullptr;
  if (bytes >= kHugeBlock) {
    // Large images are fresh memory on almost every call, and first touching
    // it one 4 KiB page at a time costs more than many filter passes. Huge
    // pages take that cost down by two orders of magnitude; where the system
    // does not offer them the advice is simply ignored.
    const size_t rounded = (static_cast<size_t>(bytes) + kHugePage - 1) / kHugePage * kHugePage;
    p = std::aligned_alloc(kHugePage, rounded);
    if (p) ::madvise(p, rounded, MADV_HUGEPAGE);
  } else {
    p = std::aligned_alloc(kRowAlign, static_cast<size_t>(bytes));
  }
  if (p && step) *step = s;
  return p;
}

void free2d(void* block) { std::free(block); }

}  // namespace vpp
