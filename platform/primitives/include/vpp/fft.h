// Two-dimensional complex FFT of single-precision samples (real, then
// imaginary). The forward transform is unscaled; the inverse is divided by
// the number of samples, so inverse(forward(x)) = x. Plans are made once per
// size and direction under a lock, with the estimating planner, so a size
// gives the same results on every run; transforms themselves may run on
// several threads at once. src and dst may be the same block; any row step
// (in bytes) is accepted, whole contiguous blocks go to the transform as
// they are.
//
// Status: kNullPtrErr, kSizeErr (a side below 1), and kSizeErr when the plan
// cannot be made.
#pragma once

#include <complex>

#include "vpp/core.h"

namespace vpp {

int fft2dForward_32fc(const std::complex<float>* src, int srcStep, std::complex<float>* dst, int dstStep, Roi size);
int fft2dInverse_32fc(const std::complex<float>* src, int srcStep, std::complex<float>* dst, int dstStep, Roi size);

// Per-sample reference: the direct sum over all frequencies, in double.
void dft2dRef_32fc(const std::complex<float>* src, int srcStep, std::complex<float>* dst, int dstStep, Roi size,
                   bool inverse);

}  // namespace vpp
