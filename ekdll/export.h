// The export layer's two rules: only VP_EXPORT functions leave the library,
// and nothing throws across the C boundary.
#pragma once

#include <exception>
#include <new>

#include "image/core/image.h"
#include "vidproc.h"

#define VP_EXPORT extern "C" __attribute__((visibility("default")))

// Runs body() and answers `failed` when anything is thrown out of it.
template <class R, class Body>
inline R guardExport(R failed, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return failed;
  }
}
