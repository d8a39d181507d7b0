#include "vpp/memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <pthread.h>

#include <cstdlib>
#include <limits>

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#else
#define VALGRIND_MAKE_MEM_UNDEFINED(p, n) ((void)(p), (void)(n))
#endif

namespace vpp {

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
constexpr int64_t kHugeBlock = int64_t(4) << 20;

// The engines make and free the same few dozen working images for every
// tile. Returned to the C heap, the memory goes back to the system whenever
// the heap's top grows free past its trim threshold, and the next tile
// touches fresh pages again: page faults, and on every release a TLB
// shoot-down on all the process's processors. Each thread therefore keeps
// the blocks it freed last (below the huge-block size, up to a byte budget)
// and hands one out again for a request it fits without much waste. The
// content of a reused block is undefined, as of any fresh one. Sanitizer
// builds keep nothing, so that every use after free is still seen.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepFreedBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeepFreedBlocks = false;
#else
constexpr bool kKeepFreedBlocks = true;
#endif
#else
constexpr bool kKeepFreedBlocks = true;
#endif

constexpr int kKeptBlocks = 48;
constexpr size_t kKeptBytes = size_t(8) << 20;

struct Kept {
  void* block;
  size_t bytes;  // usable size
};

// Trivially destructible, so still addressable while the thread's other
// thread-locals are destroyed; `closed` turns the keeping off from then on.
thread_local Kept tKept[kKeptBlocks];
thread_local int tKeptCount = 0;
thread_local size_t tKeptBytes = 0;
thread_local bool tClosed = false;

void dropKept(int i) {
  std::free(tKept[i].block);
  tKeptBytes -= tKept[i].bytes;
  for (int k = i + 1; k < tKeptCount; ++k) tKept[k - 1] = tKept[k];
  --tKeptCount;
}

// The kept blocks go back at thread exit through a thread-specific key: its
// destructor is registered once for the process, so a thread's first kept
// block needs no allocation (a thread_local object with a destructor would
// register one per thread, and glibc aborts when that registration finds no
// memory). The main thread's blocks end with the process.
pthread_key_t gReleaseKey;

void releaseKept(void*) {
  while (tKeptCount > 0) dropKept(tKeptCount - 1);
  tClosed = true;
}

bool armRelease() {
  static const bool made = ::pthread_key_create(&gReleaseKey, releaseKept) == 0;
  thread_local bool armed = false;
  if (!armed && made) armed = ::pthread_setspecific(gReleaseKey, &gReleaseKey) == 0;
  return armed;
}

// The smallest kept block holding `bytes` with at most a quarter to spare.
void* takeKept(size_t bytes) {
  if (!kKeepFreedBlocks || tClosed) return nullptr;
  int best = -1;
  for (int i = 0; i < tKeptCount; ++i)
    if (tKept[i].bytes >= bytes && tKept[i].bytes - bytes <= bytes / 4 &&
        (best < 0 || tKept[i].bytes < tKept[best].bytes))
      best = i;
  if (best < 0) return nullptr;
  void* p = tKept[best].block;
  tKeptBytes -= tKept[best].bytes;
  for (int k = best + 1; k < tKeptCount; ++k) tKept[k - 1] = tKept[k];
  --tKeptCount;
  VALGRIND_MAKE_MEM_UNDEFINED(p, bytes);
  return p;
}

// Keeps a freed block, dropping the oldest ones beyond the budget; false
// when it is not kept.
bool keep(void* block) {
  if (!kKeepFreedBlocks || tClosed) return false;
  const size_t bytes = ::malloc_usable_size(block);
  if (bytes >= static_cast<size_t>(kHugeBlock) || bytes > kKeptBytes) return false;
  if (!armRelease()) return false;
  while (tKeptCount > 0 && (tKeptCount == kKeptBlocks || tKeptBytes + bytes > kKeptBytes)) dropKept(0);
  tKept[tKeptCount++] = {block, bytes};
  tKeptBytes += bytes;
  return true;
}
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
    p = takeKept(static_cast<size_t>(bytes));
    if (p == nullptr) p = std::aligned_alloc(kRowAlign, static_cast<size_t>(bytes));
  }
  if (p && step) *step = s;
  return p;
}

bool keepsFreedBlocks() { return kKeepFreedBlocks; }

void free2d(void* block) {
  if (block != nullptr && !keep(block)) std::free(block);
}

}  // namespace vpp
