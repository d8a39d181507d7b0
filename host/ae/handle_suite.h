// The host's memory handles: zero-filled blocks reached by locking, counted
// while alive so that a run can report the handles an effect never disposed
// of. Thread-safe: effects lock their sequence data from the core library's
// worker threads.
#pragma once

#include <cstdint>

#include "ae_suites.h"

namespace vphost {

const PF_HandleSuite1& handleSuite();
// Handles created and not yet disposed of, in the whole process.
int64_t liveHandles();

}  // namespace vphost
