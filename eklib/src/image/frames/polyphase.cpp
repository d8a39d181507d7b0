/*
 * Interleaves four phase images into one image twice their size and splits it back, and writes
 * phases to ARGB frames and packed RGB buffers. Phase k = px + 2 py takes the pixels at column 2i
 * + px and row 2j + py. Each copy reaches those pixels with a two-pixel sample stride and a
 * doubled row step. Windowed writers clip with clipPhases, check with phasesHoldWindow that each
 * phase holds the window, then copy phase by phase. Every size, pointer and step check comes
 * before the first write, so a failing call returns 0, or just returns, with nothing written.
 */
#include "image/frames/polyphase.h"

#include <algorithm>
#include <cstdint>

#include "image/colour/colour_space.h"
#include "image/core/frame_windows.h"
#include "image/core/host_frame.h"
#include "image/core/image_ops.h"
#include "vpp/vpp.h"

namespace {

// Phase k = px + 2 py.
[[nodiscard]] constexpr int px(int k) { return k & 1; }
// k = 0..3 give (0,0), (1,0), (0,1), (1,1), the order of the p00, p10, p01, p11 arguments.
[[nodiscard]] constexpr int py(int k) { return k >> 1; }

// The step of every other row, or 0 when it does not fit a 32-bit step.
[[nodiscard]] int everyOtherRow(int64_t stepBytes) {
  // Doubling lets a copy advance two destination rows at a time, so a phase lands only on rows of
  // its own parity; e.g. a 4000-byte step gives 8000.
  return 2 * stepBytes > INT32_MAX ? 0 : static_cast<int>(2 * stepBytes);
}

template <class T>
bool hasPixels(const Image<T>* img) {
  return img->data != nullptr;
}
template <class T>
bool hasPixels(const PlanarImage<T>* img) {
  return img->p0 != nullptr;
}

// All four phases hold pixels and have phase (0,0)'s size.
template <class R>
[[nodiscard]] bool samePhases(const R* const p[4]) {
  for (int k = 0; k < 4; ++k)
    if (!hasPixels(p[k]) || p[k]->width != p[0]->width || p[k]->height != p[0]->height) return false;
  return true;
}

// Columns and rows each phase writes of a window at (x, y) of w x h in a
// W x H destination; cols[px], rows[py]. False when the origin lies outside.
struct PhaseClip {
  int cols[2];
  int rows[2];
  // Gives 1 when the phase writes at least one column and one row, else 0, so the copy loops can
  // skip phases that fall outside.
  int count(int k) const { return std::min(cols[px(k)], rows[py(k)]) < 1 ? 0 : 1; }
};

[[nodiscard]] bool clipPhases(int W, int H, int x, int y, int w, int h, PhaseClip& c) {
  // x, y, w and h are in phase pixels; the destination origin is (2x, 2y), which must lie inside W
  // x H.
  if (x < 0 || y < 0 || 2LL * x >= W || 2LL * y >= H) return false;
  const int64_t right = 2LL * x + 2LL * w, bottom = 2LL * y + 2LL * h;
  // A window that fits gives every phase all w columns and h rows; e.g. W = 20, x = 3, w = 4 gives
  // right 14, so both column counts are 4.
  c.cols[0] = right <= W ? w : W / 2 - x;
  c.cols[1] = right < W ? w : (W - 1) / 2 - x;
  c.rows[0] = bottom <= H ? h : H / 2 - y;
  c.rows[1] = bottom < H ? h : (H - 1) / 2 - y;
  return true;
}

// Every phase holds the largest part of the window, the (0,0) counts.
template <class R>
[[nodiscard]] bool phasesHoldWindow(const R* const p[4], int srcX, int srcY, const PhaseClip& c) {
  // An empty (0,0) part means nothing will be copied, so the phases need no further check.
  if (c.cols[0] < 1 || c.rows[0] < 1) return true;
  for (int k = 0; k < 4; ++k)
    if (!hasPixels(p[k]) || !windowInside(srcX, srcY, c.cols[0], c.rows[0], p[k]->width, p[k]->height)) return false;
  return true;
}

}  // namespace

template <class T>
int mergePhases(const Image<T>* const p[4], Image<T>* big) {
  const int w0 = p[0]->width, h0 = p[0]->height;
  const int step2 = everyOtherRow(big->step);
  // big may exceed 2w0 x 2h0; only its top-left 2w0 x 2h0 is written.
  if (!samePhases(p) || big->data == nullptr || 2LL * w0 > big->width || 2LL * h0 > big->height || step2 == 0)
    return 0;
  for (int k = 0; k < 4; ++k)
    vpp::copyChannel<T, 1, 2>(p[k]->data, p[k]->step, &big->at(px(k), py(k)), step2, {w0, h0});
  return 1;
}

template <class T>
int mergePhasesAt(const Image<T>* const p[4], int srcX, int srcY, Image<T>* dst, int x, int y, int w, int h) {
  PhaseClip c;
  const int step2 = everyOtherRow(dst->step);
  if (dst->data == nullptr || step2 == 0 || !clipPhases(dst->width, dst->height, x, y, w, h, c) ||
      !phasesHoldWindow(p, srcX, srcY, c))
    return 0;
  for (int k = 0; k < 4; ++k) {
    if (!c.count(k)) continue;
    // Every phase reads its window at the same (srcX, srcY) and writes from destination pixel (2x
    // + px, 2y + py) with its own clipped counts.
    vpp::copyChannel<T, 1, 2>(&p[k]->at(srcX, srcY), p[k]->step, &dst->at(2 * x + px(k), 2 * y + py(k)), step2,
                              {c.cols[px(k)], c.rows[py(k)]});
  }
  return 1;
}

namespace {

// Columns or rows of a packed 2x buffer of `len` that phase offset `o` reaches
// with at most `n` samples. Callers pass INT_MAX for "no clip", so the count
// is formed in 64 bits where len + 1 cannot wrap.
[[nodiscard]] int packedCount(int len, int o, int n) {
  // Counts the positions o, o + 2, ... below len, capped at n and never below 0; e.g. len 7 gives
  // 4 for offset 0 (0, 2, 4, 6) and 3 for offset 1.
  return static_cast<int>(std::clamp<int64_t>((int64_t{len} - o + 1) / 2, 0, std::max(n, 0)));
}

}  // namespace

int splitPhases_8u(const Image<uint8_t>* big, Image<uint8_t>* p00, Image<uint8_t>* p10, Image<uint8_t>* p01,
                   Image<uint8_t>* p11) {
  Image<uint8_t>* const p[4] = {p00, p10, p01, p11};
  const Image<uint8_t>* const cp[4] = {p00, p10, p01, p11};
  const int w0 = p00->width, h0 = p00->height;
  const int step2 = everyOtherRow(big->step);
  // Unlike merging, big must be exactly twice the phase size, so each of its samples goes to
  // exactly one phase.
  if (!samePhases(cp) || big->data == nullptr || big->width != 2LL * w0 || big->height != 2LL * h0 || step2 == 0)
    return 0;
  for (int k = 0; k < 4; ++k)
    vpp::copyChannel<uint8_t, 2, 1>(&big->at(px(k), py(k)), step2, p[k]->data, p[k]->step, {w0, h0});
  return 1;
}

template int mergePhases<uint8_t>(const Image<uint8_t>* const[4], Image<uint8_t>*);
template int mergePhases<int16_t>(const Image<int16_t>* const[4], Image<int16_t>*);
template int mergePhasesAt<uint8_t>(const Image<uint8_t>* const[4], int, int, Image<uint8_t>*, int, int, int, int);
template int mergePhasesAt<int16_t>(const Image<int16_t>* const[4], int, int, Image<int16_t>*, int, int, int, int);

int phasesToARGB_8u(const PlanarImage<uint8_t>* p00, const PlanarImage<uint8_t>* p10, const PlanarImage<uint8_t>* p01,
                    const PlanarImage<uint8_t>* p11, int srcX, int srcY, uint8_t* frame, int rowBytes, int frameW,
                    int frameH, int x, int y, int w, int h, int convert, PlanarImage<uint8_t>* tmp) {
  const PlanarImage<uint8_t>* const p[4] = {p00, p10, p01, p11};
  PhaseClip c;
  const int step2 = everyOtherRow(rowBytes);
  if (!hostFrameUsable(frame, rowBytes, frameW, frameH) || step2 == 0 ||
      !clipPhases(frameW, frameH, x, y, w, h, c) || !phasesHoldWindow(p, srcX, srcY, c))
    return 0;
  // An empty window counts as success with nothing written.
  if (c.cols[0] < 1 || c.rows[0] < 1) return 1;
  // With convert, tmp is addressed at (srcX, srcY) like the phases, so it must hold the window
  // there.
  if (convert != 0 && !(hasPixels(tmp) && windowInside(srcX, srcY, c.cols[0], c.rows[0], tmp->width, tmp->height)))
    return 0;
  for (int k = 0; k < 4; ++k) {
    // tmp is shared by all phases, so each phase is converted and written out before the next one
    // overwrites it.
    if (convert != 0) {
      const uint8_t* const s[3] = {sampleAt(p[k]->p0, p[k]->step, srcX, srcY),
                                   sampleAt(p[k]->p1, p[k]->step, srcX, srcY),
                                   sampleAt(p[k]->p2, p[k]->step, srcX, srcY)};
      uint8_t* const t[3] = {sampleAt(tmp->p0, tmp->step, srcX, srcY), sampleAt(tmp->p1, tmp->step, srcX, srcY),
                             sampleAt(tmp->p2, tmp->step, srcX, srcY)};
      vpp::yCbCrToRgb_8u_P3(s, p[k]->step, t, tmp->step, {c.cols[0], c.rows[0]});
    } else {
      assuredOk(copyPlanar_8u(p[k], tmp));  // the phases hold samples, as checked
    }
    if (!c.count(k)) continue;
    const uint8_t* const t[3] = {sampleAt(tmp->p0, tmp->step, srcX, srcY), sampleAt(tmp->p1, tmp->step, srcX, srcY),
                                 sampleAt(tmp->p2, tmp->step, srcX, srcY)};
    // Adding 1 skips the alpha sample; a stride of 8 samples spans two 4-sample pixels, so a phase
    // fills every other pixel of a row.
    uint8_t* dst = hostPixel(frame, rowBytes, 2 * x + px(k), 2 * y + py(k)) + 1;
    vpp::copyP3Cn<uint8_t, 8>(t, tmp->step, dst, step2, {c.cols[px(k)], c.rows[py(k)]});
  }
  return 1;
}

void phasesToRGB_8u(const PlanarImage<uint8_t>* p00, const PlanarImage<uint8_t>* p10, const PlanarImage<uint8_t>* p01,
                    const PlanarImage<uint8_t>* p11, uint8_t* rgb, int rowBytes, int rgbWidth, int rgbHeight,
                    int convert, PlanarImage<uint8_t>* tmp) {
  const PlanarImage<uint8_t>* const p[4] = {p00, p10, p01, p11};
  const int w0 = p00->width, h0 = p00->height;
  const int step2 = everyOtherRow(rowBytes);
  // rowBytes must hold 3 x rgbWidth bytes; the phases may be larger or smaller than the buffer,
  // because packedCount clips each copy to it.
  if (rgb == nullptr || !samePhases(p) || step2 == 0 || static_cast<int64_t>(rowBytes) < 3LL * rgbWidth) return;
  if (convert != 0 && !(hasPixels(tmp) && tmp->width >= w0 && tmp->height >= h0)) return;
  for (int k = 0; k < 4; ++k) {
    if (convert != 0) {
      const uint8_t* const s[3] = {p[k]->p0, p[k]->p1, p[k]->p2};
      uint8_t* const t[3] = {tmp->p0, tmp->p1, tmp->p2};
      vpp::yCbCrToRgb_8u_P3(s, p[k]->step, t, tmp->step, {w0, h0});
    } else {
      assuredOk(copyPlanar_8u(p[k], tmp));  // the phases hold samples, as checked
    }
    const uint8_t* const t[3] = {tmp->p0, tmp->p1, tmp->p2};
    // Phase k starts at pixel (px, py); a stride of 6 bytes spans two packed pixels.
    uint8_t* dst = vpp::row(rgb, rowBytes, py(k)) + 3 * px(k);
    vpp::copyP3Cn<uint8_t, 6>(t, tmp->step, dst, step2,
                              {packedCount(rgbWidth, px(k), w0), packedCount(rgbHeight, py(k), h0)});
  }
}

void phasesToRGB4_16s(const PlanarImage<int16_t>* p00, const PlanarImage<int16_t>* p10,
                      const PlanarImage<int16_t>* p01, const PlanarImage<int16_t>* p11, short* rgb, int rowSamples,
                      int rgbWidth, int rgbHeight, int convert) {
  const PlanarImage<int16_t>* const p[4] = {p00, p10, p01, p11};
  const int w0 = p00->width, h0 = p00->height;
  // rowSamples counts 16-bit samples, so the byte step is twice it, and step2 doubles that again
  // for every other row.
  const int64_t rowBytes = 2LL * rowSamples;
  const int step2 = rowBytes > INT32_MAX ? 0 : everyOtherRow(rowBytes);
  if (rgb == nullptr || !samePhases(p) || step2 == 0 || rowSamples < 3LL * rgbWidth) return;
  Image<int16_t, 3> t;
  for (int k = 0; k < 4; ++k) {
    if (convert != 0)
      assuredDone(yuv2Rgb_16s_P3C3(p[k], &t, Rect{0, 0, w0, h0}));
    else
      assuredOk(copyPlanarToC3_16s(p[k], &t));  // the phases hold samples, as checked
    int16_t* dst = vpp::row(rgb, static_cast<ptrdiff_t>(rowSamples) * 2, py(k)) + 3 * px(k);
    const vpp::Roi roi{packedCount(rgbWidth, px(k), w0), packedCount(rgbHeight, py(k), h0)};
    // Each channel is copied on its own, from the 3-sample pixels of t into every other 3-sample
    // pixel of rgb (stride 6).
    for (int c = 0; c < 3; ++c) vpp::copyChannel<int16_t, 3, 6>(t.data + c, t.step, dst + c, step2, roi);
  }
}
