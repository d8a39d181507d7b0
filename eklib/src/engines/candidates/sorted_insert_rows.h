// The row steps of every sorted insertion of the candidate stores: a strict
// comparison into a mask row, and a masked move-down-and-insert. A whole-image
// "compare into a mask, copy under the mask" sequence, run one row at a time
// while the row is in cache, gives the same samples.
#pragma once

#include <cstdint>
#include <type_traits>

namespace sorted_rows {

// m = a < b (255 or 0).
template <class T>
inline void lessRow(const T* __restrict a, const T* __restrict b, uint8_t* __restrict m, int n) {
  for (int x = 0; x < n; ++x) m[x] = a[x] < b[x] ? 255 : 0;
}

// Where m is set: `next` (when given) takes `cur`, then `cur` takes `cand`.
// The select is spelled with an all-ones lane mask so that it vectorises.
template <class T>
inline void shiftInsertRow(const uint8_t* __restrict m, const T* __restrict cand, T* __restrict cur,
                           T* __restrict next, int n) {
  using U = std::make_unsigned_t<T>;
  if (next != nullptr) {
    for (int x = 0; x < n; ++x) {
      const U on = static_cast<U>(U(0) - U(m[x] != 0));
      const U c = static_cast<U>(cur[x]);
      next[x] = static_cast<T>((c & on) | (static_cast<U>(next[x]) & U(~on)));
      cur[x] = static_cast<T>((static_cast<U>(cand[x]) & on) | (c & U(~on)));
    }
  } else {
    for (int x = 0; x < n; ++x) {
      const U on = static_cast<U>(U(0) - U(m[x] != 0));
      cur[x] = static_cast<T>((static_cast<U>(cand[x]) & on) | (static_cast<U>(cur[x]) & U(~on)));
    }
  }
}

}  // namespace sorted_rows
