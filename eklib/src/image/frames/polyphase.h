// Polyphase images: a 2x image held as four phase images of the source's size.
// Phase (px, py) holds at (x, y) the 2x sample at (2x + px, 2y + py). The
// four are passed in the order (0,0), (1,0), (0,1), (1,1); phase (0,0) gives
// the size w0 x h0 the whole-image routines use, and the others must have the
// same size. Nothing is interpolated.
#pragma once

#include <cstdint>

#include "image/core/image.h"

// big, exactly 2 w0 x 2 h0, into its four phases. 1, or 0 with nothing written.
[[nodiscard]] int splitPhases_8u(const Image<uint8_t>* big, Image<uint8_t>* p00, Image<uint8_t>* p10,
                                 Image<uint8_t>* p01, Image<uint8_t>* p11);

// The four phases into the top-left 2 w0 x 2 h0 of big (the rest untouched).
// 1, or 0 with nothing written when big is smaller.
// p holds the phases (0,0), (1,0), (0,1), (1,1).
template <class T>
[[nodiscard]] int mergePhases(const Image<T>* const p[4], Image<T>* big);
template <class T>
[[nodiscard]] int mergePhases(const Image<T>* p00, const Image<T>* p10, const Image<T>* p01, const Image<T>* p11,
                              Image<T>* big) {
  const Image<T>* const p[4] = {p00, p10, p01, p11};
  return mergePhases(p, big);
}
inline constexpr auto mergePhases_8u = static_cast<int (*)(const Image<uint8_t>*, const Image<uint8_t>*,
    const Image<uint8_t>*, const Image<uint8_t>*, Image<uint8_t>*)>(&mergePhases<uint8_t>);
inline constexpr auto mergePhases_16s = static_cast<int (*)(const Image<int16_t>*, const Image<int16_t>*,
    const Image<int16_t>*, const Image<int16_t>*, Image<int16_t>*)>(&mergePhases<int16_t>);

// Window writers: the w x h window at (srcX, srcY) of every phase goes to the
// 2x destination (W x H) with its origin at (2x, 2y): phase (px, py) sample
// (srcX + i, srcY + j) to (2x + 2i + px, 2y + 2j + py). They return
// 0, writing nothing, when x < 0, y < 0, 2x >= W or 2y >= H, or when a
// phase does not hold its part of the window. Each phase is clipped on its
// own; the destination's last column and last row are never written:
//   even columns: w while 2x + 2w <= W, else W/2 - x
//   odd columns:  w while 2x + 2w <  W, else (W - 1)/2 - x
// and the same for rows with y, h and H.
template <class T>
[[nodiscard]] int mergePhasesAt(const Image<T>* const p[4], int srcX, int srcY, Image<T>* dst, int x, int y, int w,
                                int h);
template <class T>
[[nodiscard]] int mergePhasesAt(const Image<T>* p00, const Image<T>* p10, const Image<T>* p01, const Image<T>* p11,
                                int srcX, int srcY, Image<T>* dst, int x, int y, int w, int h) {
  const Image<T>* const p[4] = {p00, p10, p01, p11};
  return mergePhasesAt(p, srcX, srcY, dst, x, y, w, h);
}
inline constexpr auto mergePhasesAt_8u = static_cast<int (*)(const Image<uint8_t>*, const Image<uint8_t>*,
    const Image<uint8_t>*, const Image<uint8_t>*, int, int, Image<uint8_t>*, int, int, int, int)>(
    &mergePhasesAt<uint8_t>);
inline constexpr auto mergePhasesAt_16s = static_cast<int (*)(const Image<int16_t>*, const Image<int16_t>*,
    const Image<int16_t>*, const Image<int16_t>*, int, int, Image<int16_t>*, int, int, int, int)>(
    &mergePhasesAt<int16_t>);

// The same into colour samples 1..3 of an 8-bit ARGB 2x frame (alpha never
// written), YCbCr converted to RGB through tmp at (srcX, srcY) when convert
// is non-zero (tmp then covers the window), else each phase copied whole into
// tmp first (tmp reallocated when its size differs). Also 0 for a frame that
// cannot be addressed.
[[nodiscard]] int phasesToARGB_8u(const PlanarImage<uint8_t>* p00, const PlanarImage<uint8_t>* p10,
                                  const PlanarImage<uint8_t>* p01, const PlanarImage<uint8_t>* p11, int srcX, int srcY,
                                  uint8_t* frame, int rowBytes, int frameW, int frameH, int x, int y, int w, int h,
                                  int convert, PlanarImage<uint8_t>* tmp);

// Whole 2x images into packed RGB buffers (3 samples a pixel): rows 2j + py
// below rgbHeight and columns 2i + px below rgbWidth are written. With
// convert, the 8-bit writer converts BT.601 YCbCr through tmp (covering w0 x
// h0) and the 16-bit one analog YUV (bounded at 32767); without, the planes
// are copied.
void phasesToRGB_8u(const PlanarImage<uint8_t>* p00, const PlanarImage<uint8_t>* p10, const PlanarImage<uint8_t>* p01,
                    const PlanarImage<uint8_t>* p11, uint8_t* rgb, int rowBytes, int rgbWidth, int rgbHeight,
                    int convert, PlanarImage<uint8_t>* tmp);
void phasesToRGB4_16s(const PlanarImage<int16_t>* p00, const PlanarImage<int16_t>* p10,
                      const PlanarImage<int16_t>* p01, const PlanarImage<int16_t>* p11, short* rgb, int rowSamples,
                      int rgbWidth, int rgbHeight, int convert);
