// Shared helpers of the filter-collection tests: the photograph as 8-bit,
// 16-bit and float planes, fills, window references.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "image/core/image.h"
#include "support/test_images.h"

namespace wzt {

// The grey photograph (500 x 500), or a crop of it.
inline Image<uint8_t> photo8u(int w = 0, int h = 0) {
  static const vptest::Picture pic = vptest::loadPng(vptest::dataPath("bliznaca.png"), 1);
  Image<uint8_t> full;
  vptest::pictureChannel(pic, 0, full);
  if (w <= 0) return full;
  Image<uint8_t> out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.at(x, y) = full.at(x % full.width, y % full.height);
  return out;
}

// The photograph as 16-bit samples 0..32640 (8-bit x 128).
inline Image<int16_t> photo16s(int w = 0, int h = 0) {
  const Image<uint8_t> p = photo8u(w, h);
  Image<int16_t> out(p.width, p.height);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) out.at(x, y) = int16_t(p.at(x, y) * 128);
  return out;
}

inline Image<float> photo32f(int w = 0, int h = 0, float scale = 1.0f) {
  const Image<uint8_t> p = photo8u(w, h);
  Image<float> out(p.width, p.height);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) out.at(x, y) = float(p.at(x, y)) * scale;
  return out;
}

template <class T>
Image<T> clone(const Image<T>& src) {
  Image<T> out(src.width, src.height);
  for (int y = 0; y < src.height; ++y) std::copy(src.rowPtr(y), src.rowPtr(y) + src.width, out.rowPtr(y));
  return out;
}

template <class T>
Image<T> filled(int w, int h, T v) {
  Image<T> out(w, h);
  for (int y = 0; y < h; ++y) std::fill(out.rowPtr(y), out.rowPtr(y) + w, v);
  return out;
}

// Planes of a PlanarImage as separate images, and back.
template <class T>
Image<T> planeCopy(const PlanarImage<T>& p, int k) {
  Image<T> out(p.width, p.height);
  for (int y = 0; y < p.height; ++y) {
    const T* r = reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(p.plane(k)) + size_t(y) * p.step);
    std::copy(r, r + p.width, out.rowPtr(y));
  }
  return out;
}
template <class T>
void setPlane(PlanarImage<T>& p, int k, const Image<T>& img) {
  for (int y = 0; y < p.height; ++y) {
    T* r = reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(p.plane(k)) + size_t(y) * p.step);
    std::copy(img.rowPtr(y), img.rowPtr(y) + p.width, r);
  }
}

// Index of the first differing sample (x + y * width), or -1.
template <class T>
long firstDifference(const Image<T>& a, const Image<T>& b) {
  if (a.width != b.width || a.height != b.height) return -2;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (!(a.at(x, y) == b.at(x, y))) return long(y) * a.width + x;
  return -1;
}

// True when a and b agree outside the region [x0, x0 + w) x [y0, y0 + h).
template <class T>
bool sameOutside(const Image<T>& a, const Image<T>& b, int x0, int y0, int w, int h) {
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
      if (!inside && !(a.at(x, y) == b.at(x, y))) return false;
    }
  return true;
}

// The median of the values at (x + dx, y + dy) for the offsets of a window.
template <class T>
T windowMedian(const Image<T>& img, int x, int y, const std::vector<std::pair<int, int>>& offsets) {
  std::vector<T> v;
  for (const auto& [dx, dy] : offsets) v.push_back(img.at(x + dx, y + dy));
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

inline std::vector<std::pair<int, int>> square(int r) {
  std::vector<std::pair<int, int>> o;
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx) o.emplace_back(dx, dy);
  return o;
}
inline std::vector<std::pair<int, int>> line(int r, bool vertical) {
  std::vector<std::pair<int, int>> o;
  for (int d = -r; d <= r; ++d) o.emplace_back(vertical ? 0 : d, vertical ? d : 0);
  return o;
}
inline std::vector<std::pair<int, int>> cross3() { return {{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}}; }

}  // namespace wzt
