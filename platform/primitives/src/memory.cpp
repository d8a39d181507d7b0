#include "vpp/memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <pthread.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <mutex>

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
// shoot-down on all the process's processors. Freed blocks (below the
// huge-block size, up to a byte budget) are therefore kept in a few shelves,
// each thread using the shelf its thread id falls on, and handed out again
// for a request they fit without much waste. The content of a reused block is
// undefined, as of any fresh one. Sanitizer builds keep nothing, so that
// every block stays a checked allocation of its own. A shelf holds what one
// worker frees over a deinterlaced or enlarged tile (about forty images, a
// few MiB), twice over for two threads that fall on one shelf.
//
// The shelves are plain globals behind a lock each, not thread-locals: this
// code runs in a library loaded at run time, where a thread's first use of a
// thread-local allocates, and glibc aborts the process when that allocation
// finds no memory.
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

constexpr int kShelfBits = 5;
constexpr int kShelves = 1 << kShelfBits;
constexpr int kKeptBlocks = 128;
constexpr size_t kKeptBytes = size_t(16) << 20;  // per shelf

struct Kept {
  void* block;
  size_t bytes;  // usable size
};

struct Shelf {
  std::mutex lock;
  Kept kept[kKeptBlocks];
  int count = 0;
  size_t bytes = 0;

  void drop(int i) {
    std::free(kept[i].block);
    bytes -= kept[i].bytes;
    for (int k = i + 1; k < count; ++k) kept[k - 1] = kept[k];
    --count;
  }
};

Shelf gShelves[kShelves];

// Thread ids are the addresses of the threads' descriptors, which sit one
// stack apart (8 MiB and a guard page by default): their low bits are alike
// for every thread, so the page number is spread by a multiplicative hash
// and the shelf taken from its top bits.
Shelf& myShelf() {
  const uint64_t page = static_cast<uint64_t>(std::hash<pthread_t>{}(::pthread_self())) >> 12;
  return gShelves[(page * 0x9E3779B97F4A7C15ull) >> (64 - kShelfBits)];
}

// The smallest kept block holding `bytes` with at most a quarter to spare.
void* takeKept(size_t bytes) {
  if (!kKeepFreedBlocks) return nullptr;
  Shelf& shelf = myShelf();
  std::lock_guard<std::mutex> hold(shelf.lock);
  int best = -1;
  for (int i = 0; i < shelf.count; ++i)
    if (shelf.kept[i].bytes >= bytes && shelf.kept[i].bytes - bytes <= bytes / 4 &&
        (best < 0 || shelf.kept[i].bytes < shelf.kept[best].bytes))
      best = i;
  if (best < 0) return nullptr;
  void* p = shelf.kept[best].block;
  shelf.bytes -= shelf.kept[best].bytes;
  for (int k = best + 1; k < shelf.count; ++k) shelf.kept[k - 1] = shelf.kept[k];
  --shelf.count;
  VALGRIND_MAKE_MEM_UNDEFINED(p, bytes);
  return p;
}

// Keeps a freed block, dropping the oldest ones beyond the budget; false
// when it is not kept.
bool keep(void* block) {
  if (!kKeepFreedBlocks) return false;
  const size_t bytes = ::malloc_usable_size(block);
  if (bytes >= static_cast<size_t>(kHugeBlock) || bytes > kKeptBytes) return false;
  Shelf& shelf = myShelf();
  std::lock_guard<std::mutex> hold(shelf.lock);
  while (shelf.count > 0 && (shelf.count == kKeptBlocks || shelf.bytes + bytes > kKeptBytes)) shelf.drop(0);
  shelf.kept[shelf.count++] = {block, bytes};
  shelf.bytes += bytes;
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
