// Comparisons into 8-bit masks: 255 where the relation holds, 0 elsewhere.
#pragma once

#include "vpp/core.h"

namespace vpp {

// Each relation maps to one instantiation of holds and of the row loops below.
enum class Cmp { Less, LessEq, Eq, GreaterEq, Greater };

// The relation is picked at compile time, so each instantiation holds a single test. For float
// samples a NaN on either side makes every relation false, so the mask gets 0 there.
template <Cmp op, class T>
inline bool holds(T a, T b) {
  if constexpr (op == Cmp::Less) return a < b;
  if constexpr (op == Cmp::LessEq) return a <= b;
  if constexpr (op == Cmp::Eq) return a == b;
  if constexpr (op == Cmp::GreaterEq) return a >= b;
  if constexpr (op == Cmp::Greater) return a > b;
}

namespace detail {
// forRows rejects a null a, b or mask, or a region side below 1, before any row is touched. One
// mask byte is written per sample, e.g. Less with a=3, b=5 gives 255.
template <Cmp op, class T>
inline int compareRows(const T* a, int aStep, const T* b, int bStep, uint8_t* mask, int maskStep, Roi roi) {
  return forRows(roi, [&](int y) {
    const T* pa = row(a, aStep, y);
    const T* pb = row(b, bStep, y);
    uint8_t* m = row(mask, maskStep, y);
    for (int x = 0; x < roi.width; ++x) m[x] = holds<op>(pa[x], pb[x]) ? 255 : 0;
  }, a, b, mask);
}
// Only a and mask are pointer-checked; value is passed by copy. With GreaterEq and value 128, a
// sample of 128 gives 255 and 127 gives 0.
template <Cmp op, class T>
inline int compareRowsC(const T* a, int aStep, T value, uint8_t* mask, int maskStep, Roi roi) {
  return forRows(roi, [&](int y) {
    const T* pa = row(a, aStep, y);
    uint8_t* m = row(mask, maskStep, y);
    for (int x = 0; x < roi.width; ++x) m[x] = holds<op>(pa[x], value) ? 255 : 0;
  }, a, mask);
}
}  // namespace detail

// mask(p) = a(p) op b(p). The relation is chosen once, outside the row loop.
template <class T>
inline int compare(const T* a, int aStep, const T* b, int bStep, uint8_t* mask, int maskStep, Roi roi,
                   Cmp op) {
  // Turning the run-time op into a template argument here keeps the per-sample loop free of a
  // branch on op.
  switch (op) {
    case Cmp::Less: return detail::compareRows<Cmp::Less>(a, aStep, b, bStep, mask, maskStep, roi);
    case Cmp::LessEq: return detail::compareRows<Cmp::LessEq>(a, aStep, b, bStep, mask, maskStep, roi);
    case Cmp::Eq: return detail::compareRows<Cmp::Eq>(a, aStep, b, bStep, mask, maskStep, roi);
    case Cmp::GreaterEq: return detail::compareRows<Cmp::GreaterEq>(a, aStep, b, bStep, mask, maskStep, roi);
    case Cmp::Greater: return detail::compareRows<Cmp::Greater>(a, aStep, b, bStep, mask, maskStep, roi);
  }
  return kOk;
}

// mask(p) = a(p) op value.
template <class T>
inline int compareC(const T* a, int aStep, T value, uint8_t* mask, int maskStep, Roi roi, Cmp op) {
  switch (op) {
    case Cmp::Less: return detail::compareRowsC<Cmp::Less>(a, aStep, value, mask, maskStep, roi);
    case Cmp::LessEq: return detail::compareRowsC<Cmp::LessEq>(a, aStep, value, mask, maskStep, roi);
    case Cmp::Eq: return detail::compareRowsC<Cmp::Eq>(a, aStep, value, mask, maskStep, roi);
    case Cmp::GreaterEq: return detail::compareRowsC<Cmp::GreaterEq>(a, aStep, value, mask, maskStep, roi);
    case Cmp::Greater: return detail::compareRowsC<Cmp::Greater>(a, aStep, value, mask, maskStep, roi);
  }
  return kOk;
}

// These fix T, so callers select the sample type by name; 16s compares signed, so -1 is less than
// 0.
inline constexpr auto compare_8u_C1 = &compare<uint8_t>;
inline constexpr auto compare_16s_C1 = &compare<int16_t>;
inline constexpr auto compare_32f_C1 = &compare<float>;

}  // namespace vpp
