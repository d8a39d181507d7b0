// Results that the caller has already made good.
//
// Many routines refuse only records without samples or regions below 1 x 1.
// Where the caller has ruled that out just before (and says why there), the
// result is taken through these: checked where assertions are on (debug and
// sanitizer builds), so a broken precondition shows at once, and free in
// release builds.
#pragma once

#include <cassert>

// A status of the image operations and primitives (0 = done).
inline void assuredOk([[maybe_unused]] int status) { assert(status == 0); }
// A 0/1 answer of the engine routines (1 = done).
inline void assuredDone([[maybe_unused]] int result) { assert(result == 1); }
// A result the caller answers the same whatever it is: the steps before a
// cost map's last one, the centre copied into the outputs of a rejected call
// (which answers 0 whether or not the centre had samples to copy). Each use
// says why.
inline void sameEitherWay(int /*result*/) {}
