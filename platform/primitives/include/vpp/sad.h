// Sum of absolute differences of a 16 x 16 block of 8-bit samples against a
// reference block at a whole or a half-pixel position.
//
// The reference block starts at `ref`. A half-pixel mode replaces each
// reference sample by a mean rounded half up: with its right neighbour
// ((a + b + 1) / 2, kSadHalfX), with the one below (kSadHalfY), or with those
// two and the one diagonally below right ((a + b + c + d + 2) / 4,
// kSadHalfXY). The half-pixel modes therefore read a 17th column, row, or
// both, of the reference. The sum is exact (at most 16 x 16 x 255).
//
// Status: kNullPtrErr, kSadModeErr (a mode outside kSadWhole..kSadHalfXY).
// A rejected call leaves *sad untouched.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "vpp/core.h"

namespace vpp {

inline constexpr int kSadModeErr = -14;

enum SadMode : int { kSadWhole = 0, kSadHalfX = 1, kSadHalfY = 2, kSadHalfXY = 3 };

// The reference sample at (x, y) of the block in the given mode.
inline int sadRefSample(const uint8_t* ref, int refStep, int x, int y, int mode) {
  const uint8_t* r0 = row(ref, refStep, y);
  const uint8_t* r1 = row(ref, refStep, y + 1);
  switch (mode) {
    case kSadHalfX: return (r0[x] + r0[x + 1] + 1) / 2;
    case kSadHalfY: return (r0[x] + r1[x] + 1) / 2;
    case kSadHalfXY: return (r0[x] + r0[x + 1] + r1[x] + r1[x + 1] + 2) / 4;
    default: return r0[x];
  }
}

// The scalar definition.
inline int sad16x16Ref(const uint8_t* block, int blockStep, const uint8_t* ref, int refStep, int* sad, int mode) {
  if (block == nullptr || ref == nullptr || sad == nullptr) return kNullPtrErr;
  if (mode < kSadWhole || mode > kSadHalfXY) return kSadModeErr;
  int s = 0;
  for (int y = 0; y < 16; ++y) {
    const uint8_t* b = row(block, blockStep, y);
    for (int x = 0; x < 16; ++x) s += std::abs(int(b[x]) - sadRefSample(ref, refStep, x, y, mode));
  }
  *sad = s;
  return kOk;
}

// The vector form (SSE2), bit for bit equal to the definition.
int sad16x16_8u(const uint8_t* block, int blockStep, const uint8_t* ref, int refStep, int* sad, int mode);

}  // namespace vpp
