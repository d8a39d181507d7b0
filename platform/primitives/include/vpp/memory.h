// Aligned image allocation.
//
// A block of `rowBytes` by `rows` comes back 32-byte aligned with a row step
// that is rowBytes rounded up to a multiple of 32. The block must be
// addressable with 32-bit row arithmetic (step and step x rows both fit an
// int32); a larger request fails exactly like exhausted memory, so that no
// caller's 32-bit size product can wrap around.
#pragma once

#include <cstdint>

namespace vpp {

constexpr int kRowAlign = 32;

// Returns NULL (and *step = 0) when rowBytes < 1, rows < 1, the block would be
// too large, or memory is exhausted.
void* malloc2d(int64_t rowBytes, int64_t rows, int* step);

// Accepts NULL. A block below the huge-block size may be kept by the freeing
// thread and handed out again by a later malloc2d on that thread for a
// request it fits with at most a quarter to spare (a few dozen blocks and
// 8 MiB a thread at most; none in sanitizer builds); the rest goes back to
// the C heap.
void free2d(void* block);

// Whether free2d keeps freed blocks at all in this build.
bool keepsFreedBlocks();

// The step malloc2d gives for a row of rowBytes, or 0 when it cannot.
int alignedStep(int64_t rowBytes);

}  // namespace vpp
