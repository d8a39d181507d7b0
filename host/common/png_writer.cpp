#include "png_writer.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <system_error>

#include "png_encoder.h"
#include "png_io.h"

namespace vphost {

struct PngWriter::Job {
  std::string path;
  std::shared_ptr<const void> owner;
  bool alpha;       // asked for: else only when the pixels need it
  PngEncoder encoder;
  int strips;       // handed out: the encoder's own count may change in complete()
  int next = 0;     // strips handed out
  int done = 0;     // strips encoded
  bool failed = false;  // a strip ran out of memory
};

PngWriter::PngWriter(int threads, int whileRendering)
    : threads_(std::max(threads, 1)), whileRendering_(std::clamp(whileRendering, 1, std::max(threads, 1))) {
  limit_ = static_cast<size_t>(whileRendering_) + 1;
  // The writers start once their number is settled. Threads that cannot be
  // had (an address-space limit) are done without; with none, submit()
  // writes each frame itself.
  std::lock_guard<std::mutex> hold(lock_);
  for (int i = 0; i < threads_; ++i) {
    try {
      pool_.emplace_back([this, i] { work(i); });
    } catch (const std::system_error&) {
      break;
    }
  }
  threads_ = std::max(static_cast<int>(pool_.size()), 1);
  whileRendering_ = std::min(whileRendering_, threads_);
}

PngWriter::~PngWriter() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
    ++waiting_;  // what is left goes out on every writer
  }
  work_.notify_all();
  for (std::thread& t : pool_) t.join();
}

bool PngWriter::submit(std::string path, PixelView pixels, std::shared_ptr<const void> owner, int bits, bool alpha) {
  PngEncoder encoder(pixels, bits, alpha);
  const int strips = encoder.strips();
  auto job = std::make_shared<Job>(Job{std::move(path), std::move(owner), alpha, std::move(encoder), strips});
  if (pool_.empty()) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!error_.empty()) return false;
    for (int s = 0; s < strips && !job->failed; ++s) job->failed = !job->encoder.encodeStrip(s);
    std::string why;
    if (!complete(*job, why)) {
      error_ = why;
      return false;
    }
    ++written_;
    return true;
  }
  std::unique_lock<std::mutex> hold(lock_);
  if (jobs_.size() >= limit_ && error_.empty()) {
    ++waiting_;
    work_.notify_all();
    progress_.wait(hold, [&] { return jobs_.size() < limit_ || !error_.empty(); });
    --waiting_;
  }
  if (!error_.empty()) return false;
  jobs_.push_back(std::move(job));
  work_.notify_all();
  return true;
}

void PngWriter::discard() {
  std::lock_guard<std::mutex> hold(lock_);
  dropUnstarted();
}

void PngWriter::dropUnstarted() {
  jobs_.erase(std::remove_if(jobs_.begin(), jobs_.end(), [](const std::shared_ptr<Job>& j) { return j->next == 0; }),
              jobs_.end());
  progress_.notify_all();
}

bool PngWriter::finish(std::string& error, const std::atomic<bool>* cancel) {
  std::unique_lock<std::mutex> hold(lock_);
  ++waiting_;
  work_.notify_all();
  const auto idle = [&] { return jobs_.empty(); };
  if (cancel == nullptr) {
    progress_.wait(hold, idle);
  } else {
    // The cancel comes from a signal handler, which cannot wake the wait:
    // it is looked for a few times a second.
    bool dropped = false;
    while (!idle()) {
      if (!dropped && cancel->load(std::memory_order_relaxed)) {
        dropUnstarted();
        dropped = true;
      }
      progress_.wait_for(hold, std::chrono::milliseconds(20), idle);
    }
  }
  --waiting_;
  error = error_;
  return error_.empty();
}

int PngWriter::written() const {
  std::lock_guard<std::mutex> hold(lock_);
  return written_;
}

bool PngWriter::complete(Job& job, std::string& why) {
  PngEncoder& e = job.encoder;
  if (!job.failed && !job.alpha && e.sawTranslucent()) {
    // Pixels the plug-in left translucent keep their alpha: the strips are
    // encoded again, with it.
    e.includeAlpha();
    for (int s = 0; s < e.strips() && !job.failed; ++s) job.failed = !e.encodeStrip(s);
  }
  if (job.failed) {
    why = job.path + ": cannot write: out of memory";
    return false;
  }
  return writePng(job.path, e, why);
}

void PngWriter::work(int index) {
  std::unique_lock<std::mutex> hold(lock_);
  const bool beside = index < whileRendering_;
  if (beside && threads_ > whileRendering_) {
    // Beside the render, this writer takes only what the plug-in leaves of
    // the cores; the others keep the writing going on a busy machine. Best
    // effort: at the usual priority it only competes more.
    sched_param none{};
    static_cast<void>(sched_setscheduler(0, SCHED_IDLE, &none));
  }
  for (;;) {
    std::shared_ptr<Job> job;
    work_.wait(hold, [&] {
      if ((beside || waiting_ > 0) && error_.empty())
        for (const std::shared_ptr<Job>& j : jobs_)
          if (j->next < j->strips) {
            job = j;
            return true;
          }
      return stop_ && (jobs_.empty() || !error_.empty());
    });
    if (!job) return;  // stopping with nothing left
    const int strip = job->next++;
    hold.unlock();
    bool ok = false;
    try {
      ok = job->encoder.encodeStrip(strip);
    } catch (const std::exception&) {
      ok = false;
    }
    hold.lock();
    job->failed = job->failed || !ok;
    ++job->done;
    // The writer of a frame's last strip writes the file; a frame of which
    // no more strips go out after a failure is dropped by its last writer.
    if (job->done < job->next || (job->next < job->strips && error_.empty())) continue;
    if (error_.empty()) {
      std::string why;
      bool written = false;
      hold.unlock();
      try {
        written = complete(*job, why);
      } catch (const std::exception& e) {
        why = job->path + ": cannot write: " + e.what();
      }
      job->owner.reset();
      hold.lock();
      if (written)
        ++written_;
      else if (error_.empty())
        error_ = why;
    }
    if (const auto it = std::find(jobs_.begin(), jobs_.end(), job); it != jobs_.end()) jobs_.erase(it);
    // After a failure the rest is dropped, but for frames with strips still
    // being encoded, which their last writers drop.
    if (!error_.empty())
      jobs_.erase(std::remove_if(jobs_.begin(), jobs_.end(),
                                 [](const std::shared_ptr<Job>& j) {
                                   return j->next == j->done && j->done < j->strips;
                                 }),
                  jobs_.end());
    progress_.notify_all();
    work_.notify_all();
  }
}

}  // namespace vphost
