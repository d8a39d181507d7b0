// Output frames written as PNG files on threads of their own, so that the
// render goes on while earlier frames are compressed. A frame is cut into
// the strips of its PngEncoder, handed out to the writers in the order the
// frames came, so that the oldest frame is finished first and the last
// frame of a run is compressed by every writer at once. While the render
// runs, only a few writers work, at the lowest priority, on what the
// plug-in leaves of the cores (its workers sleep between its parallel
// steps); once the render waits for them (a full queue, or finish()), all
// of them do, the others at the usual priority, so that a busy machine
// cannot starve the writing. Each file is written whole or not at all
// (writePng); the queue is bounded, so that a render faster than the disk
// waits instead of holding every frame.
//
// Thread safety: submit(), discard(), finish() and written() from one
// thread (the render's); the writer threads are private.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pixels.h"

namespace vphost {

class PngWriter {
 public:
  // `threads` writers (at least 1), of which `whileRendering` (at least 1)
  // work while the render runs; at most `whileRendering` + 1 frames wait.
  PngWriter(int threads, int whileRendering);
  ~PngWriter();  // finishes what was queued
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  // Queues the pixels (kept alive by `owner`) for `path`, as `bits` a sample;
  // alpha is written when `alpha` is set or the pixels are not all opaque.
  // Waits while the queue is full. False once a write has failed.
  [[nodiscard]] bool submit(std::string path, PixelView pixels, std::shared_ptr<const void> owner, int bits,
                            bool alpha);
  // Drops the frames of which nothing is started (their files are then not
  // written).
  void discard();
  // Waits for every queued write; false with the first failure's reason.
  // Once *cancel (when given) is set, the frames of which nothing is started
  // are dropped as by discard(), and the wait is for the others only.
  [[nodiscard]] bool finish(std::string& error, const std::atomic<bool>* cancel = nullptr);
  // Files written so far.
  int written() const;

 private:
  struct Job;
  // Writer `index`: the first `whileRendering` work beside the render.
  void work(int index);
  // discard() with the lock held.
  void dropUnstarted();
  // Writes a job whose strips are all encoded; false with the reason.
  static bool complete(Job& job, std::string& why);

  mutable std::mutex lock_;
  std::condition_variable work_;      // to the writers: strips to take, or stop
  std::condition_variable progress_;  // to the render: a strip or a file done
  std::deque<std::shared_ptr<Job>> jobs_;  // in the order submitted, until written or dropped
  size_t limit_;
  int threads_, whileRendering_;
  int waiting_ = 0;  // the render waiting for the writers
  int written_ = 0;
  bool stop_ = false;
  std::string error_;
  std::vector<std::thread> pool_;
};

}  // namespace vphost
