// The root of every object that crosses between an FxPlug host and a filter:
// an intrusive reference count. An object is made with one reference owned by
// its maker; retain adds one, release drops one and deletes the object at
// zero. FxRef holds one reference for a scope.
#pragma once

#include <atomic>
#include <utility>

class FxObject {
 public:
  FxObject() = default;
  FxObject(const FxObject&) = delete;
  FxObject& operator=(const FxObject&) = delete;

  FxObject* retain() {
    refs_.fetch_add(1, std::memory_order_relaxed);
    return this;
  }
  void release() {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  int retainCount() const { return refs_.load(std::memory_order_relaxed); }

 protected:
  virtual ~FxObject() = default;

 private:
  std::atomic<int> refs_{1};
};

// Takes over one reference (adopt) or adds one (retain).
template <class T>
class FxRef {
 public:
  FxRef() = default;
  static FxRef adopt(T* p) { return FxRef(p); }
  static FxRef retain(T* p) {
    if (p != nullptr) p->retain();
    return FxRef(p);
  }
  FxRef(const FxRef& o) : p_(o.p_) {
    if (p_ != nullptr) p_->retain();
  }
  FxRef(FxRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  FxRef& operator=(FxRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~FxRef() { reset(); }
  void reset() {
    if (p_ != nullptr) std::exchange(p_, nullptr)->release();
  }
  // Hands the reference to the caller.
  T* detach() { return std::exchange(p_, nullptr); }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  explicit FxRef(T* p) : p_(p) {}
  T* p_ = nullptr;
};
