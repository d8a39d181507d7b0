// The one run-time choice of instruction set for the primitives' row loops
// and the engines' row kernels built on them.
//
// The portable loops (compiled for the x86-64 baseline, SSE2) are the
// definition. Where the processor has AVX2, the same loops compiled a second
// time for it (the `*_avx2.cpp` units, each function marked VP_AVX2) run
// instead: the same integer steps, and float steps without contraction, so
// every result is the same bit for bit. Tests compare both paths by turning
// the AVX2 rows off and on around a call.
#pragma once

#include <atomic>

// The portable row loops that the AVX2 units compile a second time are
// always inlined, so that the AVX2 functions hold their own copy of them.
#define VP_ROWS_INLINE [[gnu::always_inline]] inline
// The same for a lambda, written after its parameter list.
#define VP_ROWS_LAMBDA __attribute__((always_inline))

#if defined(__x86_64__) || defined(__i386__)
#define VP_HAVE_AVX2_ROWS 1
#define VP_AVX2 __attribute__((target("avx2")))
// A lambda of AVX2 code, written after its parameter list: its body is a
// function of its own, which the enclosing VP_AVX2 does not reach.
#define VP_AVX2_LAMBDA __attribute__((always_inline, target("avx2")))
#else
#define VP_AVX2
#define VP_AVX2_LAMBDA VP_ROWS_LAMBDA
#endif

namespace vpp::cpu {

// Whether the processor has AVX2 (asked once).
[[nodiscard]] bool hasAvx2();

namespace detail {
inline std::atomic<bool>& avx2Allowed() {
  static std::atomic<bool> allowed{true};
  return allowed;
}
}  // namespace detail

// Whether the AVX2 rows run: the processor has them and no test has turned
// them off.
[[nodiscard]] inline bool avx2() {
#if defined(VP_HAVE_AVX2_ROWS)
  static const bool has = hasAvx2();
  return has && detail::avx2Allowed().load(std::memory_order_relaxed);
#else
  return false;
#endif
}

// For tests: the portable rows only (false), or the AVX2 rows where the
// processor has them (true, the default). Not for use while other threads
// run primitives.
inline void allowAvx2(bool allowed) { detail::avx2Allowed().store(allowed, std::memory_order_relaxed); }

}  // namespace vpp::cpu
