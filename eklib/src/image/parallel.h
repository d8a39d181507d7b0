// The one parallel loop of the library: tiles, passes and planes all run
// through it, so the OpenMP scaffolding and the exception rule live here once.
//
// body(i) runs for every i in [0, n) on the OpenMP team. An exception thrown
// by a body is caught inside the loop (it must not cross the region), the
// iterations not yet started are skipped, and the first exception is rethrown
// on the calling thread after the region. Bodies own their scratch; nothing
// here allocates per iteration.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>

#include <omp.h>

template <class Body>
void parallelFor(int n, Body&& body, int threads = 0) {
  if (n <= 0) return;
  std::atomic<bool> failed{false};
  std::exception_ptr first;
  std::mutex guard;
  const int team = threads > 0 ? threads : omp_get_max_threads();
#pragma omp parallel for schedule(dynamic, 1) num_threads(team) if (n > 1 && team > 1)
  for (int i = 0; i < n; ++i) {
    if (failed.load(std::memory_order_relaxed)) continue;
    try {
      body(i);
    } catch (...) {
      std::lock_guard<std::mutex> lock(guard);
      if (!first) first = std::current_exception();
      failed.store(true, std::memory_order_relaxed);
    }
  }
  if (first) std::rethrow_exception(first);
}

#include <algorithm>
#include <cstdint>

// fn(y0, y1) for the strips [y0, y1) of `rows` rows that cover [begin, end),
// through parallelFor. Row loops whose strips write disjoint rows use it;
// their results are those of one strip covering everything.
template <class Fn>
void parallelRows(int begin, int end, int rows, Fn&& fn, int threads = 0) {
  if (end <= begin || rows < 1) return;
  const int n = static_cast<int>((static_cast<int64_t>(end) - begin + rows - 1) / rows);
  parallelFor(n, [&](int i) {
    const int64_t y0 = begin + static_cast<int64_t>(i) * rows;
    fn(static_cast<int>(y0), static_cast<int>(std::min<int64_t>(end, y0 + rows)));
  }, threads);
}
