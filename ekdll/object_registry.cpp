// Live objects by token under one lock.
#include "object_registry.h"

#include <mutex>
#include <unordered_map>
#include <utility>

namespace {

struct Entry {
  std::shared_ptr<VideoObject> object;
  uint32_t id = 0;
};

class Registry {
 public:
  ObjHandle* add(std::unique_ptr<VideoObject> obj, uint32_t id) {
    if (obj == nullptr || id == 0) return nullptr;
    std::shared_ptr<VideoObject> shared(std::move(obj));
    std::lock_guard<std::mutex> lock(guard_);
    // `shared` is destroyed after the lock is released when it is refused.
    if (live_.size() >= static_cast<size_t>(kMaxLiveObjects) || next_ == 0) return nullptr;
    const uint32_t token = next_;
    live_.emplace(token, Entry{std::move(shared), id});
    ++next_;  // wraps to 0 once 0xFFFFFFFF is out: then every token has been used
    return toHandle(token);
  }

  HeldObject find(const ObjHandle* h) {
    std::lock_guard<std::mutex> lock(guard_);
    const Entry* e = entryOf(h);
    return e != nullptr ? HeldObject{e->object, e->id} : HeldObject{};
  }

  bool remove(const ObjHandle* h) {
    std::shared_ptr<VideoObject> dying;
    {
      std::lock_guard<std::mutex> lock(guard_);
      const auto it = live_.find(tokenOf(h));
      if (it == live_.end()) return false;
      dying = std::move(it->second.object);
      live_.erase(it);
    }
    return true;  // `dying` releases the registry's reference outside the lock
  }

  int live() {
    std::lock_guard<std::mutex> lock(guard_);
    return static_cast<int>(live_.size());
  }

 private:
  static ObjHandle* toHandle(uint32_t token) {
    return reinterpret_cast<ObjHandle*>(static_cast<uintptr_t>(token));
  }

  // The token a handle carries, or 0 (which no object has) for a value that
  // is not one; the handle's value is all that is read.
  static uint32_t tokenOf(const ObjHandle* h) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(h);
    return v <= 0xFFFFFFFFu ? static_cast<uint32_t>(v) : 0;
  }

  const Entry* entryOf(const ObjHandle* h) const {
    const auto it = live_.find(tokenOf(h));
    return it != live_.end() ? &it->second : nullptr;
  }

  std::mutex guard_;
  std::unordered_map<uint32_t, Entry> live_;
  uint32_t next_ = 1;  // the next token; 0 once all are spent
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
