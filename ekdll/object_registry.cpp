// Slots with generations under one lock.
#include "object_registry.h"

#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kSlotBits = 16;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;

struct Slot {
  std::shared_ptr<VideoObject> object;
  uint32_t id = 0;
  uint16_t generation = 0;
};

class Registry {
 public:
  ObjHandle* add(std::unique_ptr<VideoObject> obj, uint32_t id) {
    if (obj == nullptr || id == 0) return nullptr;
    std::shared_ptr<VideoObject> shared(std::move(obj));
    std::lock_guard<std::mutex> lock(guard_);
    uint32_t index;
    if (!free_.empty()) {
      index = free_.front();
      free_.pop_front();
    } else if (slots_.size() < static_cast<size_t>(kMaxLiveObjects)) {
      index = static_cast<uint32_t>(slots_.size());
      slots_.emplace_back();
    } else {
      return nullptr;  // `shared` is destroyed after the lock is released
    }
    Slot& s = slots_[index];
    s.object = std::move(shared);
    s.id = id;
    ++live_;
    return toHandle((static_cast<uint32_t>(s.generation) << kSlotBits) | (index + 1));
  }

  HeldObject find(const ObjHandle* h) {
    std::lock_guard<std::mutex> lock(guard_);
    const Slot* s = slotOf(h);
    return s != nullptr ? HeldObject{s->object, s->id} : HeldObject{};
  }

  bool remove(const ObjHandle* h) {
    std::shared_ptr<VideoObject> dying;
    {
      std::lock_guard<std::mutex> lock(guard_);
      Slot* s = slotOf(h);
      if (s == nullptr) return false;
      dying = std::move(s->object);
      s->id = 0;
      ++s->generation;
      free_.push_back(static_cast<uint32_t>(s - slots_.data()));
      --live_;
    }
    return true;  // `dying` releases the registry's reference outside the lock
  }

  int live() {
    std::lock_guard<std::mutex> lock(guard_);
    return live_;
  }

 private:
  static ObjHandle* toHandle(uint32_t token) {
    return reinterpret_cast<ObjHandle*>(static_cast<uintptr_t>(token));
  }

  // The live slot a token names, or NULL; the token's value is all that is read.
  Slot* slotOf(const ObjHandle* h) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(h);
    if (v == 0 || v > 0xFFFFFFFFu) return nullptr;
    const uint32_t token = static_cast<uint32_t>(v);
    const uint32_t index = (token & kSlotMask);
    if (index == 0 || index > slots_.size()) return nullptr;
    Slot& s = slots_[index - 1];
    if (s.object == nullptr || s.generation != static_cast<uint16_t>(token >> kSlotBits)) return nullptr;
    return &s;
  }

  std::mutex guard_;
  std::vector<Slot> slots_;
  std::deque<uint32_t> free_;
  int live_ = 0;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

ObjHandle* registerObject(std::unique_ptr<VideoObject> obj, uint32_t id) { return registry().add(std::move(obj), id); }

HeldObject findObject(const ObjHandle* h) { return registry().find(h); }

bool removeObject(const ObjHandle* h) { return registry().remove(h); }

int liveObjectCount() { return registry().live(); }
