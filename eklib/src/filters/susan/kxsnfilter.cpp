// SUSAN smoothing: brightness tables, the directional median pre-filter, the
// one-pass kernels and the iterating drivers.
#include "filters/susan/kxsnfilter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "filters/susan/susan_plan.h"
#include "image/core/assured.h"

using susan::Region;
using susan::regionFits;
using susan::scratch;
using susan::Table;
using susan::Taps;
using susan::validSigma;

// Allocates 516 bytes and returns a pointer 258 bytes in, so the table can be read from -258 to
// 257; with c and v in 0..255 the kernels read c - v in -255..255. *table is NULL when threshold
// is below 1 or malloc fails. Release only through susan_free_brightness_table, which undoes the
// offset.
void susan_brightness_table(uint8_t** table, int threshold, int form) {
  if (table == nullptr) return;
  *table = nullptr;
  if (threshold < 1) return;
  auto* block = static_cast<uint8_t*>(std::malloc(516));
  if (block == nullptr) return;
  susan::fillTable(block + 258, threshold, form);
  *table = block + 258;
}

void susan_free_brightness_table(uint8_t* table) {
  // Expects the centre pointer that susan_brightness_table returned, not the block's start.
  if (table != nullptr) std::free(table - 258);
}

namespace {

// Median by min and max: for (5, 1, 3), min(5, 1) = 1, min(max(5, 1), 3) = 3, and the larger of
// these, 3, is the median.
[[nodiscard]] inline int median3(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// Directional median of every channel of a packed region; src and dst share
// the geometry.
void median3hv(const uint8_t* src, uint8_t* dst, ptrdiff_t rowStride, int nCh, const Region& r) {
  // Takes the median along the row and along the column and keeps the one whose three values lie
  // closer to it, the row on a tie. For l, c, r = 10, 200, 12 and u, c, d = 195, 200, 205, mH = 12
  // with spread 190 and mV = 200 with spread 10, so 200 is kept and a vertical line survives.
  // Reading one pixel on every side needs a one-pixel margin around the region, and src must not
  // be dst, or updated neighbours are read.
  for (int y = r.y; y < r.y + r.h; ++y) {
    for (int x = r.x; x < r.x + r.w; ++x) {
      const ptrdiff_t p = y * rowStride + static_cast<ptrdiff_t>(x) * nCh;
      for (int k = 0; k < nCh; ++k) {
        const uint8_t* s = src + p + k;
        const int c = s[0], l = s[-nCh], rr = s[nCh], u = s[-rowStride], d = s[rowStride];
        const int mH = median3(l, c, rr), mV = median3(u, c, d);
        const int sH = std::abs(mH - l) + std::abs(mH - c) + std::abs(mH - rr);
        const int sV = std::abs(mV - u) + std::abs(mV - c) + std::abs(mV - d);
        dst[p + k] = static_cast<uint8_t>(sH <= sV ? mH : mV);
      }
    }
  }
}

// Table and taps of one channel of a kernel.
struct ChannelPlan {
  Table table;
  Taps taps;
};

// One pass with channels independent: the estimate of channel k at a pixel is
// dst's, its neighbours every tap position of every frame in src. A channel
// whose weights sum to zero keeps its estimate. Acc is wide enough for the
// number of terms (one frame: at most 169 of at most 2 550 000).
template <class Acc, bool kFrames>
void passIndependent(const uint8_t* src, ptrdiff_t srcRow, ptrdiff_t srcPixel, int nFrames, uint8_t* dst,
                     ptrdiff_t dstRow, int nCh, const Region& r, const ChannelPlan* plans) {
  for (int y = r.y; y < r.y + r.h; ++y) {
    const uint8_t* srow = src + y * srcRow;
    uint8_t* drow = dst + y * dstRow;
    // The centre brightness is read from dst, the current estimate, while neighbours come from
    // src; the drivers pass the unfiltered copy as src, so every pass compares the same original
    // neighbours with a refined centre. src must not be dst.
    for (int x = r.x; x < r.x + r.w; ++x) {
      const uint8_t* s0 = srow + static_cast<ptrdiff_t>(x) * srcPixel;
      uint8_t* d = drow + static_cast<ptrdiff_t>(x) * nCh;
      for (int k = 0; k < nCh; ++k) {
        const ChannelPlan& plan = plans[k];
        const uint8_t* t = plan.table.zero() + d[k];  // t[-v] = table[c - v]
        Acc area = 0, total = 0;
        for (int i = 0; i < plan.taps.count; ++i) {
          const uint8_t* s = s0 + plan.taps.offset[i] + k;
          const int m = plan.taps.weight[i];
          if constexpr (kFrames) {
            for (int f = 0; f < nFrames; ++f) {
              // Frames are interleaved per pixel, three bytes each, so frame f of channel k lies 3
              // f bytes further; this path assumes three channels.
              const int v = s[static_cast<ptrdiff_t>(f) * 3];
              const Acc w = m * t[-v];
              area += w;
              total += w * v;
            }
          } else {
            const int v = *s;
            const Acc w = m * t[-v];
            area += w;
            total += w * v;
          }
        }
        // Integer division truncates toward zero; a zero area leaves d[k] as it was.
        if (area != 0) d[k] = static_cast<uint8_t>(total / area);
      }
    }
  }
}

// Taps of the channel-0-guided kernel: every position where either mask
// weighs.
struct LumaTaps {
  int count = 0;
  ptrdiff_t offset[susan::kMaxTaps];
  // Luma and chroma mask weights at one position; either may be zero, not both.
  int wY[susan::kMaxTaps];
  int wC[susan::kMaxTaps];
};

template <class Acc, bool kFrames>
void passLuma(const uint8_t* src, ptrdiff_t srcRow, ptrdiff_t srcPixel, int nFrames, uint8_t* dst, ptrdiff_t dstRow,
              const Region& r, const Table& tY, const Table& tC, const LumaTaps& taps, bool lumaOnly) {
  for (int y = r.y; y < r.y + r.h; ++y) {
    for (int x = r.x; x < r.x + r.w; ++x) {
      const uint8_t* s0 = src + y * srcRow + static_cast<ptrdiff_t>(x) * srcPixel;
      uint8_t* d = dst + y * dstRow + static_cast<ptrdiff_t>(x) * 3;
      // Both tables are indexed by the luma estimate d[0] as it was before this pixel's update, so
      // chroma weights also come from luma similarity.
      const uint8_t* ty = tY.zero() + d[0];
      const uint8_t* tc = tC.zero() + d[0];
      Acc aY = 0, sY = 0, aC = 0, s1 = 0, s2 = 0;
      const int nf = kFrames ? nFrames : 1;
      for (int i = 0; i < taps.count; ++i) {
        const uint8_t* s = s0 + taps.offset[i];
        for (int f = 0; f < nf; ++f, s += 3) {
          const int a = s[0];
          const Acc wy = taps.wY[i] * ty[-a];
          aY += wy;
          sY += wy * a;
          // Channels 1 and 2 are averaged with weights from the luma difference and the chroma
          // mask, never from their own values.
          if (!lumaOnly) {
            const Acc wc = taps.wC[i] * tc[-a];
            aC += wc;
            s1 += wc * s[1];
            s2 += wc * s[2];
          }
        }
      }
      // Luma and chroma are each left unchanged when their area sums to zero.
      if (aY != 0) d[0] = static_cast<uint8_t>(sY / aY);
      if (!lumaOnly && aC != 0) {
        d[1] = static_cast<uint8_t>(s1 / aC);
        d[2] = static_cast<uint8_t>(s2 / aC);
      }
    }
  }
}

[[nodiscard]] bool validThresholds(const int* t, int n) {
  for (int i = 0; i < n; ++i)
    if (t[i] < 1) return false;
  return true;
}

[[nodiscard]] bool validSigmas(const float* s, int n) {
  for (int i = 0; i < n; ++i)
    if (!validSigma(s[i])) return false;
  return true;
}

// Checks shared by the packed kernels: pointers, size, parameters, window
// and region. On success radius holds R.
[[nodiscard]] bool packedArgsOk(const void* src, const void* dst, int width, int height, const Region& r,
                                const int* thresholds, int nThresholds, const float* sigmas, int nSigmas, int& radius) {
  if (src == nullptr || dst == nullptr || thresholds == nullptr || sigmas == nullptr) return false;
  if (width < 1 || height < 1) return false;
  if (!validThresholds(thresholds, nThresholds) || !validSigmas(sigmas, nSigmas)) return false;
  // radiusFromSigma yields one radius R for all given sigmas; the image must hold a (2R + 1)
  // square window, and regionFits checks the region against R.
  radius = radiusFromSigma(sigmas, nSigmas);
  const int n = 2 * radius + 1;
  return width >= n && height >= n && regionFits(r, width, height, radius);
}

// Independent channels of a packed image (nFrames == 1) or of interleaved
// frames (nFrames >= 2).
[[nodiscard]] int smoothPacked(const uint8_t* src, uint8_t* dst, int nCh, int nFrames, int width, int height,
                               const Region& r, const int* thresholds, const float* sigmas) {
  int radius = 0;
  if (!packedArgsOk(src, dst, width, height, r, thresholds, nCh, sigmas, nCh, radius)) return 0;
  // An empty region succeeds after the checks, with dst untouched.
  if (r.empty()) return 1;
  // srcPixel steps over a whole pixel of every frame, so tap offsets built with it skip the other
  // frames' bytes.
  const ptrdiff_t srcPixel = static_cast<ptrdiff_t>(nCh) * nFrames;
  const ptrdiff_t srcRow = static_cast<ptrdiff_t>(width) * srcPixel;
  // Room for four channels; the public entries refuse more.
  ChannelPlan plans[4];
  for (int k = 0; k < nCh; ++k) {
    susan::buildTable(plans[k].table, thresholds[k], 2);
    susan::buildTaps(plans[k].taps, radius, sigmas[k], srcRow, srcPixel);
  }
  const ptrdiff_t dstRow = static_cast<ptrdiff_t>(width) * nCh;
  // One frame fits int32 sums; interleaved frames multiply the number of terms, so they accumulate
  // in int64.
  if (nFrames == 1)
    passIndependent<int32_t, false>(src, srcRow, srcPixel, 1, dst, dstRow, nCh, r, plans);
  else
    passIndependent<int64_t, true>(src, srcRow, srcPixel, nFrames, dst, dstRow, nCh, r, plans);
  return 1;
}

[[nodiscard]] int smoothLuma(const uint8_t* src, uint8_t* dst, int nFrames, int width, int height, const Region& r,
                             const int* thresholds, const float* sigmas, bool lumaOnly) {
  int radius = 0;
  // Two thresholds (luma, chroma) and three sigmas are checked; only sigmas 0 and 1 shape masks,
  // sigma 2 counts towards the radius only.
  if (!packedArgsOk(src, dst, width, height, r, thresholds, 2, sigmas, 3, radius)) return 0;
  if (r.empty()) return 1;
  const ptrdiff_t srcPixel = static_cast<ptrdiff_t>(3) * nFrames;
  const ptrdiff_t srcRow = static_cast<ptrdiff_t>(width) * srcPixel;
  Table tY, tC;
  susan::buildTable(tY, thresholds[0], 2);
  susan::buildTable(tC, thresholds[1], 2);
  LumaTaps taps;
  // One tap list serves both masks: every position of the (2R + 1) square where either weight is
  // nonzero, so the window is walked once.
  for (int i = -radius; i <= radius; ++i)
    for (int j = -radius; j <= radius; ++j) {
      const int wy = susan::maskWeight(i, j, sigmas[0]), wc = susan::maskWeight(i, j, sigmas[1]);
      if (wy == 0 && wc == 0) continue;
      taps.offset[taps.count] = i * srcRow + static_cast<ptrdiff_t>(j) * srcPixel;
      taps.wY[taps.count] = wy;
      taps.wC[taps.count] = wc;
      ++taps.count;
    }
  const ptrdiff_t dstRow = static_cast<ptrdiff_t>(width) * 3;
  if (nFrames == 1)
    passLuma<int32_t, false>(src, srcRow, srcPixel, 1, dst, dstRow, r, tY, tC, taps, lumaOnly);
  else
    passLuma<int64_t, true>(src, srcRow, srcPixel, nFrames, dst, dstRow, r, tY, tC, taps, lumaOnly);
  return 1;
}

// Per-pass threshold factor of a driver running `iterations` passes.
double passFactor(int iterations) { return iterations <= 1 ? 1.0 : std::pow(0.75, 1.0 / (iterations - 1)); }

// Truncates toward zero on each call. With passFactor's f, where f^(iterations - 1) = 0.75, four
// passes give f ≈ 0.9086 and a threshold of 20 goes 18, 16, 14 over three scalings, below the
// exact 15.
void scaleThresholds(int* t, int n, double f) {
  for (int i = 0; i < n; ++i) t[i] = static_cast<int>(t[i] * f);
}

// The size_t product keeps width x height from overflowing int.
size_t pixelCount(int width, int height) { return static_cast<size_t>(width) * static_cast<size_t>(height); }

// Interleaved frames are walked by a row of width x 3 x nFrames bytes. A count
// whose row no int32 step can address is refused, as an allocation that large
// would fail, rather than let a stride wrap or a read run off the buffer.
[[nodiscard]] bool frameRowAddressable(int width, int nFrames) {
  return static_cast<int64_t>(width) * 3 * nFrames <= INT32_MAX;
}

}  // namespace

int susan_median3_hv_8u(const uint8_t* src, uint8_t* dst, int stride, int roiX, int roiY, int roiW, int roiH) {
  const Region r{roiX, roiY, roiW, roiH};
  if (src == nullptr || dst == nullptr || stride < 1) return 0;
  // Only the left, top and right margins are checked, with stride taken as the row width; no
  // height is given, so the row below the region must exist in both buffers. The 64-bit sum keeps
  // x + w from overflowing.
  if (r.w < 0 || r.h < 0 || r.x < 1 || r.y < 1 || static_cast<int64_t>(stride) - r.x - r.w < 1) return 0;
  median3hv(src, dst, stride, 1, r);
  return 1;
}

int susan_median3_hv_8uCn(const uint8_t* src, uint8_t* dst, int nChannels, int width, int roiX, int roiY, int roiW,
                          int roiH) {
  const Region r{roiX, roiY, roiW, roiH};
  if (src == nullptr || dst == nullptr || nChannels < 1 || nChannels > 4 || width < 1) return 0;
  if (r.w < 0 || r.h < 0 || r.x < 1 || r.y < 1 || static_cast<int64_t>(width) - r.x - r.w < 1) return 0;
  // The row stride in bytes is width x nChannels, while the margin checks count pixels.
  median3hv(src, dst, static_cast<ptrdiff_t>(width) * nChannels, nChannels, r);
  return 1;
}

int susan_smoothing_8uC1(const uint8_t* src, uint8_t* dst, int width, int height, int roiX, int roiY, int roiW,
                         int roiH, int threshold, float sigma) {
  return smoothPacked(src, dst, 1, 1, width, height, Region{roiX, roiY, roiW, roiH}, &threshold, &sigma);
}

int susan_smoothing_8uC3(const uint8_t* src, uint8_t* dst, int width, int height, int roiX, int roiY, int roiW,
                         int roiH, const int thresholds[3], const float sigmas[3]) {
  return smoothPacked(src, dst, 3, 1, width, height, Region{roiX, roiY, roiW, roiH}, thresholds, sigmas);
}

int susan_smoothing_8uC3_frames(const uint8_t* frames, uint8_t* dst, int width, int height, int nFrames, int roiX,
                                int roiY, int roiW, int roiH, const int thresholds[3], const float sigmas[3]) {
  // Fewer than two frames are refused; one frame is the packed kernel's case.
  if (nFrames < 2 || !frameRowAddressable(width, nFrames)) return 0;
  return smoothPacked(frames, dst, 3, nFrames, width, height, Region{roiX, roiY, roiW, roiH}, thresholds, sigmas);
}

int susan_smoothing_8uCn(const uint8_t* src, uint8_t* dst, int nChannels, int width, int height, int roiX, int roiY,
                         int roiW, int roiH, const int thresholds[], const float sigmas[]) {
  if (nChannels < 1 || nChannels > 4) return 0;
  return smoothPacked(src, dst, nChannels, 1, width, height, Region{roiX, roiY, roiW, roiH}, thresholds, sigmas);
}

int susan_smoothing_8uC3_luma(const uint8_t* src, uint8_t* dst, int width, int height, int roiX, int roiY, int roiW,
                              int roiH, const int thresholds[3], const float sigmas[3], int lumaOnly) {
  return smoothLuma(src, dst, 1, width, height, Region{roiX, roiY, roiW, roiH}, thresholds, sigmas, lumaOnly != 0);
}

int susan_smoothing_8uC3_luma_frames(const uint8_t* frames, uint8_t* dst, int width, int height, int nFrames,
                                     int roiX, int roiY, int roiW, int roiH, const int thresholds[3],
                                     const float sigmas[3]) {
  if (nFrames < 2 || !frameRowAddressable(width, nFrames)) return 0;
  return smoothLuma(frames, dst, nFrames, width, height, Region{roiX, roiY, roiW, roiH}, thresholds, sigmas, false);
}

int susan_smoothing_8uPn(const uint8_t* planes, uint8_t* guide, int width, int height, int nPlanes, int roiX,
                         int roiY, int roiW, int roiH, int threshold, float sigma, const float* planeWeights) {
  const Region r{roiX, roiY, roiW, roiH};
  // Planes lie one after another, width x height bytes each; guide holds the centre estimate and
  // receives the result.
  if (planes == nullptr || guide == nullptr || planeWeights == nullptr || nPlanes < 1) return 0;
  // Weights are bounded so that the weighted sums stay exact integers.
  for (int k = 0; k < nPlanes; ++k)
    if (!(std::fabs(planeWeights[k]) <= 1e6f)) return 0;
  int radius = 0;
  if (!packedArgsOk(planes, guide, width, height, r, &threshold, 1, &sigma, 1, radius)) return 0;
  if (r.empty()) return 1;
  const ptrdiff_t row = width;
  const size_t planeSize = pixelCount(width, height);
  Table table;
  susan::buildTable(table, threshold, 2);
  Taps taps;
  susan::buildTaps(taps, radius, sigma, row, 1);
  for (int y = r.y; y < r.y + r.h; ++y) {
    for (int x = r.x; x < r.x + r.w; ++x) {
      const ptrdiff_t p = y * row + x;
      // Every plane is weighed by its closeness to the guide's value at p, one brightness for all
      // planes.
      const uint8_t* t = table.zero() + guide[p];
      int64_t A = 0, T = 0;
      for (int k = 0; k < nPlanes; ++k) {
        const uint8_t* s0 = planes + k * planeSize + p;
        int32_t area = 0, total = 0;
        for (int i = 0; i < taps.count; ++i) {
          const int v = s0[taps.offset[i]];
          const int32_t w = taps.weight[i] * t[-v];
          area += w;
          total += w * v;
        }
        // Each plane's sums are scaled by its weight through float and truncated toward zero
        // before adding: weights 1 and 0.5 give A = area0 + area1 / 2.
        A += static_cast<int64_t>(static_cast<float>(area) * planeWeights[k]);
        T += static_cast<int64_t>(static_cast<float>(total) * planeWeights[k]);
      }
      // Neighbours come only from planes, so writing guide during the scan leaves later pixels'
      // neighbourhoods unchanged.
      if (A != 0) guide[p] = static_cast<uint8_t>(T / A);
    }
  }
  return 1;
}

int susan_filter_8uC1(uint8_t* image, int width, int height, int roiX, int roiY, int roiW, int roiH, int threshold,
                      float sigma, int iterations, int prefilter) {
  const Region r{roiX, roiY, roiW, roiH};
  if (image == nullptr || width < 1 || height < 1 || threshold < 1 || !validSigma(sigma)) return 0;
  // The region is checked before any allocation; an empty one succeeds with image untouched.
  if (!regionFits(r, width, height, radiusFromSigma(&sigma, 1))) return 0;
  if (r.empty()) return 1;
  const size_t size = pixelCount(width, height);
  auto copy = scratch<uint8_t>(size);
  if (!copy) return 0;
  // copy keeps the original as the neighbour source of every pass; image becomes the estimate.
  std::memcpy(copy.get(), image, size);
  // The median is written into image inside the region only, so the passes start from the median
  // while still comparing against unfiltered neighbours.
  if (prefilter != 0) median3hv(copy.get(), image, width, 1, r);
  const double f = passFactor(iterations);
  // At least one pass runs; the threshold is scaled after each, so with iterations of 2 or more
  // the last pass uses about 0.75 of the starting threshold.
  for (int pass = 0; pass < std::max(iterations, 1); ++pass) {
    sameEitherWay(susan_smoothing_8uC1(copy.get(), image, width, height, roiX, roiY, roiW, roiH, threshold, sigma));
    threshold = static_cast<int>(threshold * f);
  }
  return 1;
}

int susan_filter_8uPn(uint8_t* planes, int width, int height, int nPlanes, int guidePlane, int roiX, int roiY,
                      int roiW, int roiH, int threshold, float sigma, const float* planeWeights, int iterations,
                      int prefilter) {
  const Region r{roiX, roiY, roiW, roiH};
  if (planes == nullptr || planeWeights == nullptr || width < 1 || height < 1 || nPlanes < 1) return 0;
  if (guidePlane < 0 || guidePlane >= nPlanes || threshold < 1 || !validSigma(sigma)) return 0;
  if (!regionFits(r, width, height, radiusFromSigma(&sigma, 1))) return 0;
  const size_t size = pixelCount(width, height);
  auto buffer = scratch<uint8_t>(size);
  if (!buffer) return 0;
  // Plane k starts k x width x height bytes into planes.
  const uint8_t* guideSrc = planes + guidePlane * size;
  std::memcpy(buffer.get(), guideSrc, size);
  // The guide estimate starts as a copy of the guide plane, median filtered inside the region when
  // asked; the passes read the planes and write only buffer.
  if (prefilter != 0 && !r.empty()) median3hv(guideSrc, buffer.get(), width, 1, r);
  const double f = passFactor(iterations);
  for (int pass = 0; pass < std::max(iterations, 1) && !r.empty(); ++pass) {
    sameEitherWay(susan_smoothing_8uPn(planes, buffer.get(), width, height, nPlanes, roiX, roiY, roiW, roiH, threshold,
                                       sigma, planeWeights));
    threshold = static_cast<int>(threshold * f);
  }
  std::memcpy(planes, buffer.get(), size);
  return 1;
}

int susan_filter_8uC3_frames(uint8_t* dst, const uint8_t* frames, int width, int height, int nFrames, int roiX,
                             int roiY, int roiW, int roiH, int currentFrame, const int thresholds[3],
                             const float sigmas[3], int iterations, int flags) {
  const Region r{roiX, roiY, roiW, roiH};
  if (dst == nullptr || frames == nullptr || thresholds == nullptr || sigmas == nullptr) return 0;
  if (width < 1 || height < 1 || nFrames < 1 || currentFrame < 0 || currentFrame >= nFrames) return 0;
  if (!frameRowAddressable(width, nFrames)) return 0;
  // A high nibble of 0x10 in flags selects the luma-guided kernels; any nonzero low nibble turns
  // on the median prefilter.
  const bool luma = (flags & 0xF0) == 0x10;
  // Luma mode reads two thresholds, otherwise three.
  if (!validThresholds(thresholds, luma ? 2 : 3) || !validSigmas(sigmas, 3)) return 0;
  if (!regionFits(r, width, height, radiusFromSigma(sigmas, 3))) return 0;
  if (r.empty()) return 1;
  const size_t count = pixelCount(width, height);
  auto copy = scratch<uint8_t>(count * 3);
  if (!copy) return 0;
  // Pulls the current frame out of the interleaved frames: pixel p of frame f sits at p x 3 x
  // nFrames + 3 f bytes.
  const uint8_t* s = frames + static_cast<size_t>(currentFrame) * 3;
  for (size_t p = 0; p < count; ++p, s += static_cast<size_t>(3) * nFrames)
    for (int k = 0; k < 3; ++k) copy[p * 3 + k] = s[k];
  std::memcpy(dst, copy.get(), count * 3);
  if ((flags & 0x0F) != 0) median3hv(copy.get(), dst, static_cast<ptrdiff_t>(width) * 3, 3, r);
  int t[3] = {thresholds[0], thresholds[1], thresholds[2]};
  const double f = passFactor(iterations);
  // iterations - 1 single-frame passes refine dst (luma only in luma mode), each followed by a
  // threshold scaling; then one pass over all frames uses the last thresholds, luma and chroma.
  // For iterations 3, f ≈ 0.866 and the frames pass runs at about 0.75 of the start; with
  // iterations of 1 or less only the frames pass runs.
  for (int pass = 0; pass < iterations - 1; ++pass) {
    if (luma)
      sameEitherWay(susan_smoothing_8uC3_luma(copy.get(), dst, width, height, roiX, roiY, roiW, roiH, t, sigmas, 1));
    else
      sameEitherWay(susan_smoothing_8uC3(copy.get(), dst, width, height, roiX, roiY, roiW, roiH, t, sigmas));
    scaleThresholds(t, 3, f);
  }
  // The frames kernels refuse fewer than two frames, so with nFrames 1 dst keeps what the steps
  // above left.
  if (luma)
    sameEitherWay(
        susan_smoothing_8uC3_luma_frames(frames, dst, width, height, nFrames, roiX, roiY, roiW, roiH, t, sigmas));
  else
    sameEitherWay(susan_smoothing_8uC3_frames(frames, dst, width, height, nFrames, roiX, roiY, roiW, roiH, t, sigmas));
  return 1;
}

int susan_filter_8uC3_luma(uint8_t* image, int width, int height, int roiX, int roiY, int roiW, int roiH,
                           const int thresholds[3], const float sigmas[3], int iterations, int prefilter) {
  const Region r{roiX, roiY, roiW, roiH};
  if (image == nullptr || thresholds == nullptr || sigmas == nullptr || width < 1 || height < 1) return 0;
  if (!validThresholds(thresholds, 2) || !validSigmas(sigmas, 3)) return 0;
  if (!regionFits(r, width, height, radiusFromSigma(sigmas, 3))) return 0;
  if (r.empty()) return 1;
  const size_t size = pixelCount(width, height) * 3;
  auto copy = scratch<uint8_t>(size);
  if (!copy) return 0;
  std::memcpy(copy.get(), image, size);
  if (prefilter != 0) median3hv(copy.get(), image, static_cast<ptrdiff_t>(width) * 3, 3, r);
  int t[3] = {thresholds[0], thresholds[1], thresholds[2]};
  const double f = passFactor(iterations);
  // All but the last pass smooth luma only; the last adds chroma, guided by the refined luma, so
  // chroma is averaged once whatever iterations is.
  for (int pass = 0; pass < iterations - 1; ++pass) {
    sameEitherWay(susan_smoothing_8uC3_luma(copy.get(), image, width, height, roiX, roiY, roiW, roiH, t, sigmas, 1));
    scaleThresholds(t, 3, f);
  }
  sameEitherWay(susan_smoothing_8uC3_luma(copy.get(), image, width, height, roiX, roiY, roiW, roiH, t, sigmas, 0));
  return 1;
}

int susan_filter_8uCn(uint8_t* image, int nChannels, int width, int height, int roiX, int roiY, int roiW, int roiH,
                      const int thresholds[], const float sigmas[], int iterations, int prefilter) {
  const Region r{roiX, roiY, roiW, roiH};
  // The local threshold copy has room for four channels, as the kernel does.
  if (nChannels < 1 || nChannels > 4) return 0;
  if (image == nullptr || thresholds == nullptr || sigmas == nullptr || width < 1 || height < 1) return 0;
  if (!validThresholds(thresholds, nChannels) || !validSigmas(sigmas, nChannels)) return 0;
  if (!regionFits(r, width, height, radiusFromSigma(sigmas, nChannels))) return 0;
  if (r.empty()) return 1;
  const size_t size = pixelCount(width, height) * nChannels;
  auto copy = scratch<uint8_t>(size);
  if (!copy) return 0;
  std::memcpy(copy.get(), image, size);
  if (prefilter != 0) median3hv(copy.get(), image, static_cast<ptrdiff_t>(width) * nChannels, nChannels, r);
  // Entries past nChannels stay zero and are never read.
  int t[4] = {};
  std::copy(thresholds, thresholds + nChannels, t);
  const double f = passFactor(iterations);
  // As in the one-channel driver: at least one pass, every threshold scaled after each.
  for (int pass = 0; pass < std::max(iterations, 1); ++pass) {
    sameEitherWay(susan_smoothing_8uCn(copy.get(), image, nChannels, width, height, roiX, roiY, roiW, roiH, t, sigmas));
    scaleThresholds(t, nChannels, f);
  }
  return 1;
}
