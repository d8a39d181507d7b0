/*
 * Spreads tile jobs over OpenMP threads, each taking the next index from a shared atomic counter
 * until the indices run out or a stop flag is raised. A tile that fails or throws sets both the
 * failed and stop flags. Only the calling thread reports progress, and it raises stop on a
 * non-zero answer.
 */
#include "parallel_tiles.h"

#include <omp.h>

#include <algorithm>
#include <atomic>

int tileWorkers(int tiles) { return std::max(1, std::min(omp_get_max_threads(), tiles)); }

ParallelTiles runTiles(int tiles, int workers, const std::function<bool(int, int)>& tile,
                       const std::function<int(int)>& progress) {
  ParallelTiles result;
  std::atomic<int> next{0}, done{0};
  std::atomic<bool> stop{false}, failed{false};
  int reported = 0;
  // Clamped again so that no thread starts with no tile to take.
  workers = std::max(1, std::min(workers, tiles));
#pragma omp parallel num_threads(workers)
  {
    const int worker = omp_get_thread_num();
    while (!stop.load(std::memory_order_acquire)) {
      // Each index goes to exactly one thread, and an index past the end just ends that thread's
      // loop.
      const int index = next.fetch_add(1);
      if (index >= tiles) break;
      bool ok = false;
      try {
        ok = tile(worker, index);
      } catch (...) {
        ok = false;
      }
      if (!ok) {
        failed.store(true);
        stop.store(true, std::memory_order_release);
        break;
      }
      const int finished = done.fetch_add(1) + 1;
      if (worker == 0) {
        // Only the host's thread talks to the host.
        reported = finished;
        int answer = 0;
        try {
          answer = progress(finished);
        } catch (...) {
          failed.store(true);
        }
        if (answer != 0 || failed.load()) {
          result.status = answer;
          stop.store(true, std::memory_order_release);
        }
      }
    }
  }
  result.done = done.load();
  result.failed = failed.load();
  // Adds a last report when tiles finished after thread 0's last one; it is skipped once the walk
  // has stopped.
  if (!stop.load() && result.done > reported) result.status = progress(result.done);
  return result;
}
