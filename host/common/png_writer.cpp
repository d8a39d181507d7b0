#include "png_writer.h"

#include <algorithm>
#include <exception>

#include "png_io.h"

namespace vphost {

PngWriter::PngWriter(int threads) : limit_(static_cast<size_t>(std::max(threads, 1)) + 1) {
  for (int i = 0; i < std::max(threads, 1); ++i) threads_.emplace_back([this] { work(); });
}

PngWriter::~PngWriter() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : threads_) t.join();
}

bool PngWriter::submit(std::string path, PixelView pixels, std::shared_ptr<const void> owner, int bits, bool alpha) {
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [&] { return queue_.size() < limit_ || !error_.empty(); });
  if (!error_.empty()) return false;
  queue_.push_back(Job{std::move(path), pixels, std::move(owner), bits, alpha});
  changed_.notify_all();
  return true;
}

void PngWriter::discard() {
  std::lock_guard<std::mutex> hold(lock_);
  queue_.clear();
  changed_.notify_all();
}

bool PngWriter::finish(std::string& error) {
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [&] { return (queue_.empty() && busy_ == 0) || !error_.empty(); });
  changed_.wait(hold, [&] { return busy_ == 0; });
  error = error_;
  return error_.empty();
}

int PngWriter::written() const {
  std::lock_guard<std::mutex> hold(lock_);
  return written_;
}

void PngWriter::work() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    changed_.wait(hold, [&] { return !queue_.empty() || stop_; });
    if (queue_.empty()) return;  // stopping with nothing left
    Job job = std::move(queue_.front());
    queue_.pop_front();
    ++busy_;
    changed_.notify_all();
    const bool failed = !error_.empty();
    hold.unlock();
    std::string why;
    bool ok = failed;  // after a failure the rest is dropped
    if (!failed) {
      try {
        ok = writePng(job.path, job.pixels, job.bits, job.alpha || !opaque(job.pixels), why);
      } catch (const std::exception& e) {
        ok = false;
        why = job.path + ": cannot write: " + e.what();
      }
    }
    job.owner.reset();
    hold.lock();
    --busy_;
    if (!failed) {
      if (ok)
        ++written_;
      else if (error_.empty())
        error_ = why;
    }
    changed_.notify_all();
  }
}

}  // namespace vphost
