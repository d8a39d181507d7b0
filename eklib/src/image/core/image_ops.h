// Whole-image operations over the image primitives: clone and convert, set,
// shifted minimum/maximum, sorted insertion, blend, crop and borders.
//
// Results are the last primitive's status (0, -8 NULL pointer, -6 region below
// 1 x 1). The caller guarantees that every record reaches over the region.
#pragma once

#include "image/core/image.h"

// ---- clone operations: dst takes src's size (reallocated only when it differs)
// The copies and fills over one sample type, one name for every type the
// engines are written over; the suffixed names are these instances.
template <class T>
[[nodiscard]] int copyImage(const Image<T>* src, Image<T>* dst);
template <class T>
[[nodiscard]] int copyPlanar(const PlanarImage<T>* src, PlanarImage<T>* dst);
template <class T>
[[nodiscard]] int setImage(T value, Image<T>* img);

inline constexpr auto copyImage_8u = &copyImage<uint8_t>;
inline constexpr auto copyImage_16s = &copyImage<int16_t>;
inline constexpr auto copyImage_32f = &copyImage<float>;
inline constexpr auto copyPlanar_8u = &copyPlanar<uint8_t>;
inline constexpr auto copyPlanar_16s = &copyPlanar<int16_t>;
inline constexpr auto copyPlanar_32f = &copyPlanar<float>;
inline constexpr auto setImage_8u = &setImage<uint8_t>;
inline constexpr auto setImage_16s = &setImage<int16_t>;
inline constexpr auto setImage_32f = &setImage<float>;

[[nodiscard]] int copyImage_8uC3(const Image<uint8_t, 3>* src, Image<uint8_t, 3>* dst);
[[nodiscard]] int convertImage_32f16u_C3(const Image<float, 3>* src, Image<uint16_t, 3>* dst);
[[nodiscard]] int convertImage_32f16s_C3(const Image<float, 3>* src, Image<int16_t, 3>* dst);
[[nodiscard]] int convertPlanar_32f16u(const PlanarImage<float>* src, PlanarImage<uint16_t>* dst);
[[nodiscard]] int convertPlanar_32f16s(const PlanarImage<float>* src, PlanarImage<int16_t>* dst);
[[nodiscard]] int convertImage_32f16s(const Image<float>* src, Image<int16_t>* dst);
[[nodiscard]] int convertImage_16u32f_C3(const Image<uint16_t, 3>* src, Image<float, 3>* dst);
[[nodiscard]] int convertImage_16s32f_C3(const Image<int16_t, 3>* src, Image<float, 3>* dst);
[[nodiscard]] int convertPlanar_16u32f(const PlanarImage<uint16_t>* src, PlanarImage<float>* dst);
[[nodiscard]] int convertPlanar_16s32f(const PlanarImage<int16_t>* src, PlanarImage<float>* dst);
[[nodiscard]] int convertImage_16s32f(const Image<int16_t>* src, Image<float>* dst);
[[nodiscard]] int copyPlanarToC3_16s(const PlanarImage<int16_t>* src, Image<int16_t, 3>* dst);
[[nodiscard]] int copyPlane_8u(const PlanarImage<uint8_t>* src, int k, Image<uint8_t>* dst);
[[nodiscard]] int convertImage_16s8u(const Image<int16_t>* src, Image<uint8_t>* dst);
[[nodiscard]] int convertImage_8u16u(const Image<uint8_t>* src, Image<uint16_t>* dst);
[[nodiscard]] int convertImage_8u32f(const Image<uint8_t>* src, Image<float>* dst);
[[nodiscard]] int convertImage_32f8u(const Image<float>* src, Image<uint8_t>* dst);

// ---- set operations over the whole image
[[nodiscard]] int setPlanar_32f(float value, PlanarImage<float>* img);
[[nodiscard]] int setPlanar_16s(int16_t value, PlanarImage<int16_t>* img);
[[nodiscard]] int setPlanar_8u(const uint8_t values[3], PlanarImage<uint8_t>* img);

// ---- minimum and maximum against a window of src at (x, y), over dst's size.
// Strict comparison; the mask ends holding the comparison of the call.
template <class T>
[[nodiscard]] int minShifted(const Image<T>* src, int x, int y, Image<T>* dst, Image<uint8_t>* mask);
template <class T>
[[nodiscard]] int maxShifted(const Image<T>* src, int x, int y, Image<T>* dst, Image<uint8_t>* mask);
inline constexpr auto minShifted_16s = &minShifted<int16_t>;
inline constexpr auto minShifted_8u = &minShifted<uint8_t>;
inline constexpr auto maxShifted_16s = &maxShifted<int16_t>;
inline constexpr auto maxShifted_8u = &maxShifted<uint8_t>;
[[nodiscard]] int minShiftedByLuma_8uP3(const PlanarImage<uint8_t>* src, int x, int y, PlanarImage<uint8_t>* dst,
                                        Image<uint8_t>* mask);
[[nodiscard]] int maxShiftedByLuma_8uP3(const PlanarImage<uint8_t>* src, int x, int y, PlanarImage<uint8_t>* dst,
                                        Image<uint8_t>* mask);
[[nodiscard]] int minImage_8u(const Image<uint8_t>* src, Image<uint8_t>* dst, Image<uint8_t>* mask);
[[nodiscard]] int maxImage_8u(const Image<uint8_t>* src, Image<uint8_t>* dst, Image<uint8_t>* mask);

// ---- per-pixel sorted list of the n smallest values seen (ascending; ties
// go after the equal entry). n < 1 does nothing and answers n - 1.
template <class T>
[[nodiscard]] int insertSorted(const Image<T>* x, Image<T> list[], int n, Image<uint8_t>* mask);
inline constexpr auto insertSorted_16s = &insertSorted<int16_t>;
inline constexpr auto insertSorted_8u = &insertSorted<uint8_t>;

// ---- blend and rectangle copy
// b = (a*wa + b*wb)/255 per pixel and plane; scratch at least a's size.
[[nodiscard]] int blendPlanar_8u(const PlanarImage<uint8_t>* a, const Image<uint8_t>* wa, PlanarImage<uint8_t>* b,
                                 const Image<uint8_t>* wb, Image<float>* scratch);
[[nodiscard]] int cropImage_16s(const Image<int16_t>* src, const Rect* r, Image<int16_t>* dst);

// ---- borders
// Copy src's frame of bx columns and by rows into dst, inner part untouched.
template <class T>
[[nodiscard]] int copyBorder(const Image<T>* src, Image<T>* dst, int bx, int by);
inline constexpr auto copyBorder_8u = &copyBorder<uint8_t>;
inline constexpr auto copyBorder_16s = &copyBorder<int16_t>;
inline constexpr auto copyBorder_32f = &copyBorder<float>;
// Make the border repeat the nearest interior pixel, in place. Mind the order
// of the counts: replicateBorder_32f takes left, right, top, bottom; all the
// others take top, bottom, left, right.
void replicateBorder_32f(Image<float>* img, int left, int right, int top, int bottom);
void replicateBorder_8u(Image<uint8_t>* img, int top, int bottom, int left, int right);
void replicateBorder_16u(Image<uint16_t>* img, int top, int bottom, int left, int right);
void replicateBorder_16s(Image<int16_t>* img, int top, int bottom, int left, int right);
void replicateBorder_8uP3(PlanarImage<uint8_t>* img, int top, int bottom, int left, int right);
void replicateBorder_16sP3(PlanarImage<int16_t>* img, int top, int bottom, int left, int right);
void replicateBorder_32fP3(PlanarImage<float>* img, int top, int bottom, int left, int right);

// The replication itself, on W x H pixels of C interleaved samples: rows
// first, then the columns over every row, so each corner block repeats the
// interior's corner.
template <class T, int C = 1>
void replicateBorderPlane(T* data, int step, int W, int H, int top, int bottom, int left, int right);
