// The parallel loops of the library: tiles, passes and planes all run through
// them, so the OpenMP scaffolding, the exception rule and the per-worker
// scratch live here once. parallelFor is the plain loop; the tile loops of
// the computed frames, which ask the host before every tile and may split a
// tile into parts, use parallelForAskingParts below.
//
// body(i) runs for every i in [0, n) on the OpenMP team. An exception thrown
// by a body is caught inside the loop (it must not cross the region), the
// iterations not yet started are skipped, and the first exception is rethrown
// on the calling thread after the region. Nothing here allocates per iteration.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

#include <omp.h>

// How a loop may spread: `threads` caps the team (0: the OpenMP default), and
// every worker gets at least `minPerThread` iterations, so that small loops
// do not pay for waking a team they cannot feed. Implicit from an int so that
// a plain thread count still reads naturally at the call.
struct ParallelOptions {
  int threads = 0;
  int minPerThread = 1;
  ParallelOptions() = default;
  ParallelOptions(int threadCount) : threads(threadCount) {}  // NOLINT(google-explicit-constructor)
  ParallelOptions(int threadCount, int minimum) : threads(threadCount), minPerThread(minimum) {}
};

// A team of at most `threads`, and never more than the OpenMP default.
inline ParallelOptions atMostThreads(int threads) { return ParallelOptions(std::min(threads, omp_get_max_threads())); }

namespace parallel_detail {

[[nodiscard]] inline int teamSize(int n, const ParallelOptions& opt) {
  const int team = opt.threads > 0 ? opt.threads : omp_get_max_threads();
  const int byWork = std::max(1, n / std::max(1, opt.minPerThread));
  return std::max(1, std::min({team, byWork, n}));
}

// The first failure of a loop, taken once from whichever worker hits it.
class FirstFailure {
 public:
  bool stopped() const { return failed_.load(std::memory_order_relaxed); }
  void capture() {
    std::lock_guard<std::mutex> lock(guard_);
    if (!first_) first_ = std::current_exception();
    failed_.store(true, std::memory_order_relaxed);
  }
  void rethrow() const {
    if (first_) std::rethrow_exception(first_);
  }

 private:
  std::atomic<bool> failed_{false};
  std::exception_ptr first_;
  std::mutex guard_;
};

}  // namespace parallel_detail

// body(scratch, i) with one scratch per worker, made by make() on that worker
// before its first iteration and kept for all its iterations; a worker that
// gets no iteration makes none. Units with per-row or per-tile buffers use it
// instead of indexing arrays by thread number.
template <class Make, class Body>
void parallelForScratch(int n, Make&& make, Body&& body, ParallelOptions opt = {}) {
  if (n <= 0) return;
  parallel_detail::FirstFailure failure;
  const int team = parallel_detail::teamSize(n, opt);
#pragma omp parallel num_threads(team) if (team > 1)
  {
    std::optional<decltype(make())> scratch;
#pragma omp for schedule(dynamic, 1)
    for (int i = 0; i < n; ++i) {
      if (failure.stopped()) continue;
      try {
        if (!scratch) scratch.emplace(make());
        body(*scratch, i);
      } catch (...) {
        failure.capture();
      }
    }
  }
  failure.rethrow();
}

template <class Body>
void parallelFor(int n, Body&& body, ParallelOptions opt = {}) {
  struct NoScratch {};
  parallelForScratch(n, [] { return NoScratch{}; }, [&](NoScratch&, int i) { body(i); }, opt);
}

// fn(y0, y1) for the strips [y0, y1) of `rows` rows that cover [begin, end),
// through parallelFor. Row loops whose strips write disjoint rows use it;
// their results are those of one strip covering everything.
template <class Fn>
void parallelRows(int begin, int end, int rows, Fn&& fn, ParallelOptions opt = {}) {
  if (end <= begin || rows < 1) return;
  const int n = static_cast<int>((static_cast<int64_t>(end) - begin + rows - 1) / rows);
  parallelFor(n, [&](int i) {
    const int64_t y0 = begin + static_cast<int64_t>(i) * rows;
    fn(static_cast<int>(y0), static_cast<int>(std::min<int64_t>(end, y0 + rows)));
  }, opt);
}

// The strip form with one scratch per worker: fn(scratch, y0, y1).
template <class Make, class Fn>
void parallelRowsScratch(int begin, int end, int rows, Make&& make, Fn&& fn, ParallelOptions opt = {}) {
  if (end <= begin || rows < 1) return;
  const int n = static_cast<int>((static_cast<int64_t>(end) - begin + rows - 1) / rows);
  parallelForScratch(
      n, make,
      [&](auto& scratch, int i) {
        const int64_t y0 = begin + static_cast<int64_t>(i) * rows;
        fn(scratch, static_cast<int>(y0), static_cast<int>(std::min<int64_t>(end, y0 + rows)));
      },
      opt);
}

// The one critical section every parallel loop of the library shares:
// callbacks into the host made from worker threads run inside it, so they
// never overlap, across loops and objects.
inline std::mutex& libraryCriticalSection() {
  static std::mutex section;
  return section;
}

// parallelFor with a question before every iteration, whose iterations may
// split into parts that idle workers take up.
//
// ask(i) runs inside the library's critical section as long as every earlier
// answer was 0, and the first non-zero answer stops every iteration that has
// not yet passed its check (iterations already running finish). For an
// iteration answered 0, start(i) runs on the worker that asked and answers
// how many parts follow; part(i, k) then runs once for every k in
// [0, parts), and finish(i) once after the last of them (at once when there
// are none) on the worker that completed it. The worker that started an
// iteration runs its parts itself as long as any is left, and offers each
// one to the workers the loop's last iterations leave without work, so a
// few large iterations at the end no longer leave the team idle: parts of
// one iteration may run concurrently and must be independent.
//
// The team is opt.threads (or the OpenMP default) whatever n; minPerThread
// is not used. Answers the first non-zero answer, or 0. An exception from
// ask, start, a part or finish stops the loop like a failure of parallelFor
// (the failed iteration's remaining parts and its finish are skipped too)
// and is rethrown after it.
template <class Ask, class Start, class Part, class Finish>
[[nodiscard]] int parallelForAskingParts(int n, Ask&& ask, Start&& start, Part&& part, Finish&& finish,
                                         ParallelOptions opt = {}) {
  if (n <= 0) return 0;
  struct Parts {
    std::atomic<int> count{0};  // set once by start, before any part is taken
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::atomic<bool> failed{false};
  };
  const std::unique_ptr<Parts[]> items(new Parts[static_cast<size_t>(n)]);
  parallel_detail::FirstFailure failure;
  std::atomic<int> status{0};
  std::atomic<int> nextItem{0};
  // Takes parts of iteration i until none is left; whoever completes the
  // last one finishes the iteration.
  const auto runParts = [&](int i) {
    Parts& it = items[static_cast<size_t>(i)];
    const int count = it.count.load(std::memory_order_acquire);
    for (int k = it.next.fetch_add(1); k < count; k = it.next.fetch_add(1)) {
      if (it.failed.load() || failure.stopped()) {
        it.failed.store(true);
      } else {
        try {
          part(i, k);
        } catch (...) {
          it.failed.store(true);
          failure.capture();
        }
      }
      if (it.done.fetch_add(1) + 1 == count && !it.failed.load()) {
        try {
          finish(i);
        } catch (...) {
          failure.capture();
        }
      }
    }
  };
  // Parts can feed more workers than there are iterations: the team is
  // the whole of opt.threads.
  const int team = std::max(1, opt.threads > 0 ? opt.threads : omp_get_max_threads());
#pragma omp parallel num_threads(team) if (team > 1)
  {
    for (int i = nextItem.fetch_add(1); i < n; i = nextItem.fetch_add(1)) {
      if (failure.stopped()) continue;
      int parts = 0;
      try {
        // The iteration runs on its own answer: a stop answered to another
        // worker after this one was told to go does not undo that.
        bool go = false;
        {
          std::lock_guard<std::mutex> lock(libraryCriticalSection());
          if (status.load(std::memory_order_relaxed) == 0) {
            const int rc = ask(i);
            status.store(rc, std::memory_order_relaxed);
            go = rc == 0;
          }
        }
        if (!go) continue;
        parts = std::max(0, static_cast<int>(start(i)));
        if (parts == 0) finish(i);
      } catch (...) {
        failure.capture();
        continue;
      }
      if (parts == 0) continue;
      items[static_cast<size_t>(i)].count.store(parts, std::memory_order_release);
      // Offers to idle workers: each takes whatever part is still left then.
      for (int k = 1; k < parts; ++k) {
#pragma omp task default(shared) firstprivate(i)
        runParts(i);
      }
      runParts(i);
    }
  }
  failure.rethrow();
  return status.load();
}

// parallelForAskingParts with iterations of no parts: body(i) for every
// iteration answered 0.
template <class Ask, class Body>
[[nodiscard]] int parallelForAsking(int n, Ask&& ask, Body&& body, ParallelOptions opt = {}) {
  return parallelForAskingParts(
      n, ask,
      [&](int i) {
        body(i);
        return 0;
      },
      [](int, int) {}, [](int) {}, ParallelOptions(parallel_detail::teamSize(n, opt)));
}
