// FFTW behind the 2-D complex transforms: one plan per (size, direction),
// made under a lock (the planner is not thread-safe) and kept for the life of
// the process; executing a plan on new arrays is thread-safe.
#include "vpp/fft.h"

#include <fftw3.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace vpp {
namespace {

// The plans made so far, released with the planner's memory at exit.
struct PlanCache {
  std::mutex lock;
  std::map<std::tuple<int, int, int>, fftwf_plan> plans;
  ~PlanCache() {
    for (auto& [key, plan] : plans) fftwf_destroy_plan(plan);
    fftwf_cleanup();
  }
};

// Out-of-place plans: complex transforms keep their input.
fftwf_plan planFor(int width, int height, int sign) {
  static PlanCache cache;
  auto& plans = cache.plans;
  const std::lock_guard<std::mutex> guard(cache.lock);
  auto it = plans.find({width, height, sign});
  if (it != plans.end()) return it->second;
  // The estimating planner does not touch the arrays; unaligned plans accept
  // any block the callers pass.
  const size_t n = static_cast<size_t>(width) * height;
  auto* a = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * n * 2));
  if (a == nullptr) return nullptr;
  const fftwf_plan p = fftwf_plan_dft_2d(height, width, a, a + n, sign, FFTW_ESTIMATE | FFTW_UNALIGNED);
  fftwf_free(a);
  if (p != nullptr) plans.emplace(std::make_tuple(width, height, sign), p);
  return p;
}

int transform(const std::complex<float>* src, int srcStep, std::complex<float>* dst, int dstStep, Roi size, int sign) {
  if (const int s = check(size, src, dst); s != kOk) return s;
  const fftwf_plan plan = planFor(size.width, size.height, sign);
  if (plan == nullptr) return kSizeErr;
  const int rowBytes = size.width * static_cast<int>(sizeof(std::complex<float>));
  const size_t n = static_cast<size_t>(size.width) * size.height;
  // One out-of-place plan for every layout, so that a block gives the same
  // bits whatever its rows' steps or overlap: padded or overlapping blocks
  // go through packed copies.
  const bool dstPacked = dstStep == rowBytes;
  const auto s0 = reinterpret_cast<uintptr_t>(src), d0 = reinterpret_cast<uintptr_t>(dst);
  const uintptr_t bytes = n * sizeof(std::complex<float>);
  const bool disjoint = s0 + bytes <= d0 || d0 + bytes <= s0;  // as contiguous extents
  std::vector<std::complex<float>> inCopy, outCopy;
  const std::complex<float>* in = src;
  if (srcStep != rowBytes || !disjoint) {
    inCopy.resize(n);
    for (int y = 0; y < size.height; ++y)
      std::memcpy(inCopy.data() + static_cast<size_t>(y) * size.width, row(src, srcStep, y), rowBytes);
    in = inCopy.data();
  }
  std::complex<float>* out = dst;
  if (!dstPacked) {
    outCopy.resize(n);
    out = outCopy.data();
  }
  fftwf_execute_dft(plan, reinterpret_cast<fftwf_complex*>(const_cast<std::complex<float>*>(in)),
                    reinterpret_cast<fftwf_complex*>(out));
  if (sign == FFTW_BACKWARD) {
    const float scale = 1.0f / static_cast<float>(n);
    for (size_t i = 0; i < n; ++i) out[i] *= scale;
  }
  if (out != dst)
    for (int y = 0; y < size.height; ++y)
      std::memcpy(row(dst, dstStep, y), out + static_cast<size_t>(y) * size.width, rowBytes);
  return kOk;
}

}  // namespace

int fft2dForward_32fc(const std::complex<float>* src, int srcStep, std::complex<float>* dst, int dstStep, Roi size) {
  return transform(src, srcStep, dst, dstStep, size, FFTW_FORWARD);
}

int fft2dInverse_32fc(const std::complex<float>* src, int srcStep, std::complex<float>* dst, int dstStep, Roi size) {
  return transform(src, srcStep, dst, dstStep, size, FFTW_BACKWARD);
}

void dft2dRef_32fc(const std::complex<float>* src, int srcStep, std::complex<float>* dst, int dstStep, Roi size,
                   bool inverse) {
  const int w = size.width, h = size.height;
  const double sign = inverse ? 1.0 : -1.0;
  const double pi = 3.14159265358979323846;
  std::vector<std::complex<double>> out(static_cast<size_t>(w) * h);
  for (int v = 0; v < h; ++v)
    for (int u = 0; u < w; ++u) {
      std::complex<double> s = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const double a = sign * 2.0 * pi * (double(u) * x / w + double(v) * y / h);
          s += std::complex<double>(row(src, srcStep, y)[x]) * std::complex<double>(std::cos(a), std::sin(a));
        }
      out[static_cast<size_t>(v) * w + u] = inverse ? s / double(w * h) : s;
    }
  for (int v = 0; v < h; ++v)
    for (int u = 0; u < w; ++u) row(dst, dstStep, v)[u] = std::complex<float>(out[static_cast<size_t>(v) * w + u]);
}

}  // namespace vpp
