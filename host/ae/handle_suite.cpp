#include "handle_suite.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#include "row_strips.h"

struct PF_HandleRec {};

namespace vphost {
namespace {

// Larger requests fail like exhausted memory.
constexpr uint64_t kMaxHandleBytes = uint64_t{1} << 31;

struct Block {
  std::unique_ptr<uint8_t[]> bytes;
  uint64_t size = 0;
};

struct Registry {
  std::mutex lock;
  // Keyed by an address of our own that is never dereferenced, so that a
  // stale or forged handle is only a failed look-up.
  std::unordered_map<PF_HandleRec*, Block> blocks;
  std::unordered_map<PF_HandleRec*, Block>::iterator find(PF_Handle h) { return blocks.find(h); }
};

Registry& registry() {
  static Registry r;
  return r;
}

PF_Handle newHandle(uint64_t size) {
  if (size > kMaxHandleBytes) return nullptr;
  Block b;
  b.bytes.reset(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
  if (!b.bytes) return nullptr;
  // Cleared, a large block on all cores (an effect's tile buffers for every
  // worker are megabytes a render).
  constexpr size_t kPage = 4096;
  uint8_t* bytes = b.bytes.get();
  const size_t cleared = size == 0 ? 1 : static_cast<size_t>(size);
  forRowStrips(static_cast<int>((cleared + kPage - 1) / kPage), kPage, [&](int first, int end) {
    const size_t from = size_t(first) * kPage;
    std::memset(bytes + from, 0, std::min(cleared, size_t(end) * kPage) - from);
  });
  b.size = size;
  auto* key = new (std::nothrow) PF_HandleRec;
  if (key == nullptr) return nullptr;
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  r.blocks.emplace(key, std::move(b));
  return key;
}

void* lockHandle(PF_Handle h) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.find(h);
  return it == r.blocks.end() ? nullptr : it->second.bytes.get();
}

void unlockHandle(PF_Handle) {}

void disposeHandle(PF_Handle h) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.find(h);
  if (it == r.blocks.end()) return;
  r.blocks.erase(it);
  delete h;
}

uint64_t handleSize(PF_Handle h) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.find(h);
  return it == r.blocks.end() ? 0 : it->second.size;
}

const PF_HandleSuite1 kSuite = {newHandle, lockHandle, unlockHandle, disposeHandle, handleSize};

}  // namespace

const PF_HandleSuite1& handleSuite() { return kSuite; }

int64_t liveHandles() {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  return static_cast<int64_t>(r.blocks.size());
}

}  // namespace vphost
