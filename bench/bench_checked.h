// Benchmarked calls read their results: a refused call would time nothing, so
// the run reports an error instead of a figure.
#pragma once

#include <atomic>

#include <benchmark/benchmark.h>

namespace vpbench {

inline void expectResult(benchmark::State& state, int got, int want) {
  if (got != want) state.SkipWithError("a benchmarked call was refused");
}

// The same for calls made on the parallel loop: counted on the workers,
// reported once the loop is done.
class Refusals {
 public:
  void expect(int got, int want) {
    if (got != want) count_.fetch_add(1, std::memory_order_relaxed);
  }
  void report(benchmark::State& state) const {
    if (count_.load(std::memory_order_relaxed) != 0) state.SkipWithError("a benchmarked call was refused");
  }

 private:
  std::atomic<int> count_{0};
};

}  // namespace vpbench
