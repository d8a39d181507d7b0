#include "row_strips.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace vphost {
namespace {

// Strips handed out one at a time: a worker held up (a loaded machine) takes
// fewer of them.
struct StripJob {
  const std::function<void(int, int)>* body;
  int rows;
  int strips;
  std::atomic<int> next{0};

  void drain() {
    for (int i; (i = next.fetch_add(1)) < strips;) {
      const int first = static_cast<int>(int64_t{rows} * i / strips);
      const int end = static_cast<int>(int64_t{rows} * (i + 1) / strips);
      (*body)(first, end);
    }
  }
};

class StripWorkers {
 public:
  static StripWorkers& instance() {
    static StripWorkers workers;
    return workers;
  }
  // The calling thread and the workers.
  int threads() const { return static_cast<int>(threads_.size()) + 1; }

  // Runs the job on the calling thread and the workers; false (nothing run)
  // while they serve another call.
  bool run(StripJob& job) {
    if (busy_.exchange(true, std::memory_order_acquire)) return false;
    {
      std::lock_guard<std::mutex> hold(lock_);
      job_ = &job;
      ++generation_;
    }
    wake_.notify_all();
    job.drain();
    {
      // Every strip is handed out; the workers holding one finish it. A
      // worker waking later finds no job.
      std::unique_lock<std::mutex> hold(lock_);
      done_.wait(hold, [&] { return active_ == 0; });
      job_ = nullptr;
    }
    busy_.store(false, std::memory_order_release);
    return true;
  }

 private:
  StripWorkers() {
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 64u);
    try {
      for (unsigned i = 1; i < cores; ++i) threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // Fewer workers than cores: the strips are shared among those there are.
    }
  }
  ~StripWorkers() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  void work() {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      wake_.wait(hold, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      if (job_ == nullptr) continue;
      StripJob* job = job_;
      ++active_;
      hold.unlock();
      job->drain();
      hold.lock();
      if (--active_ == 0) done_.notify_all();
    }
  }

  std::vector<std::thread> threads_;
  std::atomic<bool> busy_{false};
  std::mutex lock_;
  std::condition_variable wake_, done_;
  StripJob* job_ = nullptr;
  uint64_t generation_ = 0;
  int active_ = 0;
  bool stop_ = false;
};

}  // namespace

void forRowStrips(int rows, size_t rowBytes, const std::function<void(int first, int end)>& body) {
  if (rows < 1) return;
  static const unsigned cores = std::thread::hardware_concurrency();
  const uint64_t bytes = uint64_t(rows) * rowBytes;
  if (bytes < 2 * kMinStripBytes || cores < 2) {
    body(0, rows);
    return;
  }
  StripWorkers& workers = StripWorkers::instance();
  // Two strips a thread: a worker held up leaves its second strip to another.
  const uint64_t strips = std::min<uint64_t>({bytes / kMinStripBytes, uint64_t(2) * workers.threads(), uint64_t(rows)});
  StripJob job{&body, rows, static_cast<int>(strips)};
  if (!workers.run(job)) body(0, rows);
}

}  // namespace vphost
