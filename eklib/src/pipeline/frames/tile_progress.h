// The progress question the tile loops of computed frames ask before each
// tile, so that the host can cancel a long computation.
//
// Every loop of the library asks inside its one critical section (the one
// parallelForAsking uses), so a host's callback never runs twice at once,
// whichever frame or object asks. The
// first non-zero answer is kept: later tiles are not asked and skip their
// work. A NULL callback means nobody listens and always answers 0.
#pragma once

#include <atomic>
#include <mutex>

#include "image/core/parallel.h"
#include "image/debug/trace.h"
#include "vidproc.h"

class TileProgress {
 public:
  // traceLabel: a record of every answer under this label, or NULL for none.
  TileProgress(ProgressCallback cb, void* user, const char* traceLabel) : cb_(cb), user_(user), label_(traceLabel) {}

  // Asks the callback unless an earlier answer stopped the loop; true when
  // the tile may run.
  [[nodiscard]] bool proceed() {
    std::lock_guard<std::mutex> lock(libraryCriticalSection());
    if (status_.load(std::memory_order_relaxed) != 0) return false;
    if (cb_ == nullptr) return true;
    const int rc = cb_(user_);
    status_.store(rc, std::memory_order_relaxed);
    if (label_ != nullptr) traceInt(label_, rc);
    return rc == 0;
  }

  // 0, or the first non-zero answer.
  int status() const { return status_.load(std::memory_order_acquire); }

 private:
  ProgressCallback cb_;
  void* user_;
  const char* label_;
  std::atomic<int> status_{0};
};
