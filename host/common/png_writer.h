// Output frames written as PNG files on threads of their own, so that the
// render goes on while earlier frames are compressed. Each file is written
// whole or not at all (writePng); the queue is bounded, so that a render
// faster than the disk waits instead of holding every frame.
#pragma once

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
  // `threads` writers (at least 1); at most `threads` + 1 frames wait.
  explicit PngWriter(int threads);
  ~PngWriter();  // finishes what was queued
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  // Queues the pixels (kept alive by `owner`) for `path`, as `bits` a sample;
  // alpha is written when `alpha` is set or the pixels are not all opaque.
  // Waits while the queue is full. False once a write has failed.
  [[nodiscard]] bool submit(std::string path, PixelView pixels, std::shared_ptr<const void> owner, int bits,
                            bool alpha);
  // Drops what waits unstarted (the files are then not written).
  void discard();
  // Waits for every queued write; false with the first failure's reason.
  [[nodiscard]] bool finish(std::string& error);
  // Files written so far.
  int written() const;

 private:
  struct Job {
    std::string path;
    PixelView pixels;
    std::shared_ptr<const void> owner;
    int bits;
    bool alpha;
  };
  void work();

  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Job> queue_;
  size_t limit_;
  int busy_ = 0;
  int written_ = 0;
  bool stop_ = false;
  std::string error_;
  std::vector<std::thread> threads_;
};

}  // namespace vphost
