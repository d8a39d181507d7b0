// One view for a plane of an Image or of a PlanarImage, so that the engines'
// row loops are written once for one-plane and three-plane records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "image/core/image.h"

template <class T>
struct Plane {
  T* data;
  int32_t step;

  T* rowPtr(int y) const { return ImageBlock::rowOf(data, step, y); }
};

// Number of planes of a record type.
template <class R>
struct PlaneCount;
template <class T>
struct PlaneCount<Image<T>> : std::integral_constant<int, 1> {};
template <class T>
struct PlaneCount<PlanarImage<T>> : std::integral_constant<int, 3> {};
template <class R>
inline constexpr int kPlanes = PlaneCount<std::remove_cv_t<R>>::value;

template <class T>
inline Plane<T> planeOf(Image<T>& img, int = 0) { return {img.data, img.step}; }
template <class T>
inline Plane<const T> planeOf(const Image<T>& img, int = 0) { return {img.data, img.step}; }
template <class T>
inline Plane<T> planeOf(PlanarImage<T>& img, int k) { return {img.plane(k), img.step}; }
template <class T>
inline Plane<const T> planeOf(const PlanarImage<T>& img, int k) { return {img.plane(k), img.step}; }
