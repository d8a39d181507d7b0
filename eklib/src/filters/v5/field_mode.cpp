// Field-order detection: which field of a frame moves with the next frame.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "filters/v5/srdizoom.h"
#include "image/core/host_frame.h"
#include "vpp/arith.h"
#include "vpp/core.h"
#include "vpp/filter_fixed.h"

namespace {

constexpr int kMinWidth = 500, kMinHeight = 400;
constexpr int kPairs = 3;

// (1225 R + 2404 G + 467 B) >> 12 of bytes 0..2 of every 4-byte pixel.
void greyOf(const uint8_t* frame, int step, int width, int height, uint8_t* grey) {
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = vpp::row(frame, step, y);
    uint8_t* d = grey + static_cast<ptrdiff_t>(y) * width;
    for (int x = 0; x < width; ++x, s += 4) d[x] = static_cast<uint8_t>((1225 * s[0] + 2404 * s[1] + 467 * s[2]) >> 12);
  }
}

// Each field of grey smoothed on its own (rows of the field two frame rows
// apart) into the zeroed image out: frame rows 4 .. and 5 .., h / 2 - 6 of
// each, columns 2 .. width - 3; the rest of out stays 0.
[[nodiscard]] int smoothFields(const uint8_t* grey, int width, int height, uint8_t* out) {
  const int rows = height / 2 - 6, cols = width - 4;
  for (int parity = 0; parity < 2; ++parity) {
    const ptrdiff_t origin = static_cast<ptrdiff_t>(4 + parity) * width + 2;
    const int st = vpp::filterGauss5x5_8u_C1(grey + origin, 2 * width, out + origin, 2 * width, {cols, rows});
    if (st != vpp::kOk) return st;
  }
  return vpp::kOk;
}

inline uint64_t sq(int d) { return static_cast<uint64_t>(d * d); }

// The six sums of squares of one half-height row pair: even rows (a's, b's
// and b's against a's) against the mean of a's odd rows around them, then
// the odd rows against the mean of a's even rows.
void addFieldRow(const uint8_t* const ra[4], const uint8_t* const rb[3], int n, uint64_t sums[6]) {
  // ra: a rows 2k .. 2k + 3; rb: b rows 2k + 1, 2k + 2 (rb[0] unused).
  uint64_t s[6] = {};
  for (int i = 0; i < n; ++i) {
    const int io = vpp::halveSample(ra[1][i], ra[3][i]);
    const int ie = vpp::halveSample(ra[0][i], ra[2][i]);
    s[0] += sq(ra[2][i] - io);
    s[1] += sq(rb[2][i] - io);
    s[2] += sq(rb[2][i] - ra[2][i]);
    s[3] += sq(ra[1][i] - ie);
    s[4] += sq(rb[1][i] - ie);
    s[5] += sq(rb[1][i] - ra[1][i]);
  }
  for (int j = 0; j < 6; ++j) sums[j] += s[j];
}

}  // namespace

int fieldStats_v5(const uint8_t* a, const uint8_t* b, int step, int width, int height, double out[6]) {
  const int hh = height / 2;
  const int x0 = 8, n = width - 16;
  uint64_t sums[6] = {};
  for (int k = 4; n > 0 && k <= hh - 5; ++k) {
    const uint8_t* const ra[4] = {vpp::row(a, step, 2 * k) + x0, vpp::row(a, step, 2 * k + 1) + x0,
                                  vpp::row(a, step, 2 * k + 2) + x0, vpp::row(a, step, 2 * k + 3) + x0};
    const uint8_t* const rb[3] = {nullptr, vpp::row(b, step, 2 * k + 1) + x0, vpp::row(b, step, 2 * k + 2) + x0};
    addFieldRow(ra, rb, n, sums);
  }
  for (int i = 0; i < 6; ++i) out[i] = std::sqrt(static_cast<double>(sums[i]));
  return 1;
}

int detectFieldMode_v5(const uint8_t* const* frames, int nFrames, int step, int width, int height, double threshold) {
  if (width < kMinWidth || height < kMinHeight) return 1;
  if (nFrames < kPairs + 1 || frames == nullptr) return -1;
  for (int i = 0; i <= kPairs; ++i)
    if (!hostFrameUsable(frames[i], step, width, height)) return -1;

  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::unique_ptr<uint8_t[]> grey(new (std::nothrow) uint8_t[bytes]);
  std::unique_ptr<uint8_t[]> smooth[kPairs + 1];
  if (!grey) return -1;
  for (auto& s : smooth) {
    s.reset(new (std::nothrow) uint8_t[bytes]);
    if (!s) return -1;
    std::memset(s.get(), 0, bytes);
  }
  for (int i = 0; i <= kPairs; ++i) {
    greyOf(frames[i], step, width, height, grey.get());
    if (smoothFields(grey.get(), width, height, smooth[i].get()) != vpp::kOk) return -1;
  }
  grey.reset();

  double S[6] = {};
  for (int i = 0; i < kPairs; ++i) {
    double out[6];
    (void)fieldStats_v5(smooth[i].get(), smooth[i + 1].get(), width, width, height, out);  // always 1
    for (int j = 0; j < 6; ++j) S[j] += out[j];
  }
  const double A = std::fabs(S[1] - S[0]), B = std::fabs(S[4] - S[3]);
  const double D = 2.0 * (A - B) / (1e-15 + S[2] + S[5]);
  if (D > threshold) return 2;
  if (D < -threshold) return 3;
  return 1;
}
