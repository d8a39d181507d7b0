// Objects handed out again once their last user lets them go. A render's
// output frames go to the writer threads and come back here, so that the
// next frame is drawn into storage already mapped: a frame of fresh memory
// costs the kernel a page fault and a cleared page for every 4 KiB, which
// for a 1440x1152 frame is more than the host's own work on it.
//
// Thread safety: take() from any thread; the objects may be let go on any
// thread, also after the Recycler itself is gone.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace vphost {

template <class T>
class Recycler {
 public:
  // At most `keep` objects wait to be taken again; more are freed.
  explicit Recycler(size_t keep = 8) : shelf_(std::make_shared<Shelf>()) {
    shelf_->keep = keep;
    shelf_->spare.reserve(keep);  // so that letting go never allocates
  }
  // Frees what waits; objects let go later are freed too.
  ~Recycler() {
    std::vector<std::unique_ptr<T>> spare;
    std::lock_guard<std::mutex> hold(shelf_->lock);
    shelf_->keep = 0;
    spare.swap(shelf_->spare);
  }
  Recycler(const Recycler&) = delete;
  Recycler& operator=(const Recycler&) = delete;

  // An object let go earlier, as it was left, or a new one. Throws
  // std::bad_alloc.
  std::shared_ptr<T> take() {
    std::unique_ptr<T> object;
    {
      std::lock_guard<std::mutex> hold(shelf_->lock);
      if (!shelf_->spare.empty()) {
        object = std::move(shelf_->spare.back());
        shelf_->spare.pop_back();
      }
    }
    if (object == nullptr) object = std::make_unique<T>();
    std::shared_ptr<Shelf> shelf = shelf_;
    return std::shared_ptr<T>(object.release(), [shelf](T* p) {
      std::unique_ptr<T> back(p);  // freed after the lock is let go, if not kept
      std::lock_guard<std::mutex> hold(shelf->lock);
      if (shelf->spare.size() < shelf->keep) shelf->spare.push_back(std::move(back));
    });
  }

 private:
  struct Shelf {
    std::mutex lock;
    std::vector<std::unique_ptr<T>> spare;
    size_t keep = 0;
  };
  std::shared_ptr<Shelf> shelf_;
};

}  // namespace vphost
