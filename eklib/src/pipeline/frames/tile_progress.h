// The progress question the tile loops of computed frames ask before each
// tile (the `ask` of parallelForAsking), so that the host can cancel a long
// computation.
//
// parallelForAsking asks inside the library's one critical section, so a
// host's callback never runs twice at once, whichever frame or object asks,
// and the first non-zero answer stops the tiles not yet started. A NULL
// callback means nobody listens and always answers 0. The 8-bit frames keep
// a trace record of every answer.
#pragma once

#include "image/debug/trace.h"
#include "vidproc.h"

template <class T>
[[nodiscard]] int askProgress(ProgressCallback cb, void* user) {
  const int rc = cb != nullptr ? cb(user) : 0;
  if constexpr (sizeof(T) == 1) traceInt("CB: Progress  rc=", rc);
  return rc;
}
