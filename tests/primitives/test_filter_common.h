// A plane with a readable margin around its region, for the filter tests:
// coordinates are region coordinates, from -margin to size + margin - 1.
#pragma once

#include <cstdint>
#include <random>
#include <type_traits>
#include <vector>

namespace vptest {

template <class T>
struct Field {
  int width, height, margin, step;
  std::vector<uint8_t> bytes;

  Field(int w, int h, int m, T fill = T(0)) : width(w), height(h), margin(m) {
    step = (((w + 2 * m) * int(sizeof(T)) + 31) / 32 + 1) * 32;  // a spare 32 bytes a row
    bytes.assign(size_t(step) * (h + 2 * m), 0);
    fillAll([&](int, int) { return fill; });
  }
  T* rowp(int y) { return reinterpret_cast<T*>(bytes.data() + size_t(y + margin) * step) + margin; }
  const T* rowp(int y) const {
    return reinterpret_cast<const T*>(bytes.data() + size_t(y + margin) * step) + margin;
  }
  T& at(int x, int y) { return rowp(y)[x]; }
  T* origin() { return rowp(0); }
  const T* origin() const { return rowp(0); }

  // Every sample of the padded rows, margins and spare bytes included.
  template <class Fn>
  void fillAll(Fn fn) {
    const int perRow = step / int(sizeof(T));
    for (int y = -margin; y < height + margin; ++y)
      for (int x = -margin; x < perRow - margin; ++x) rowp(y)[x] = fn(x, y);
  }
  void fillRandom(uint32_t seed, double lo, double hi) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(lo, hi);
    fillAll([&](int, int) {
      const double v = d(rng);
      if constexpr (std::is_integral_v<T>)
        return T(v < 0 ? v - 0.5 : v + 0.5);
      else
        return T(v);
    });
  }
};

// Full range of a sample type, for seeded fills.
template <class T>
constexpr double lowest() {
  return std::is_same_v<T, uint8_t> ? 0.0 : (std::is_same_v<T, int16_t> ? -32768.0 : -1000.0);
}
template <class T>
constexpr double highest() {
  return std::is_same_v<T, uint8_t> ? 255.0 : (std::is_same_v<T, int16_t> ? 32767.0 : 1000.0);
}

// True when every sample outside the region [x0, x0+w) x [y0, y0+h) still
// holds `sentinel`.
template <class T>
bool untouchedOutside(const Field<T>& f, int x0, int y0, int w, int h, T sentinel) {
  const int perRow = f.step / int(sizeof(T));
  for (int y = -f.margin; y < f.height + f.margin; ++y)
    for (int x = -f.margin; x < perRow - f.margin; ++x) {
      const bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
      if (!inside && !(f.rowp(y)[x] == sentinel)) return false;
    }
  return true;
}

}  // namespace vptest
