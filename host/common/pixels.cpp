#include "pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "row_strips.h"

namespace vphost {
namespace {

// One sample from src's scale to dst's.
template <class S, class D>
struct Rescaler {
  uint32_t from, to;
  D operator()(S v) const {
    if constexpr (std::is_floating_point_v<S> && std::is_floating_point_v<D>) {
      return v;
    } else if constexpr (std::is_floating_point_v<S>) {
      return static_cast<D>(!(v > 0.0f) ? 0u : v >= 1.0f ? to : static_cast<uint32_t>(std::lround(double{v} * to)));
    } else if constexpr (std::is_floating_point_v<D>) {
      return static_cast<float>(std::min<uint32_t>(v, from)) / static_cast<float>(from);
    } else {
      return static_cast<D>(rescale(std::min<uint32_t>(v, from), from, to));
    }
  }
};

// Integer samples of one full scale whose channels keep their cyclic order
// (a file's RGBA and a world's ARGB, either way, or one order): each sample
// only held to full scale and moved by `kTurn` places. The order known when
// compiled lets the compiler vectorise the row.
template <class S, class D, int kTurn>
void clampRow(const S* __restrict s, D* __restrict d, int w, uint32_t max) {
  for (int x = 0; x < w; ++x, s += 4, d += 4)
    for (int c = 0; c < 4; ++c) d[(c + kTurn) & 3] = static_cast<D>(std::min<uint32_t>(s[c], max));
}

// The places every channel moves from src's order to dst's, when it is the
// same for all; -1 otherwise.
int turnBetween(const std::array<uint8_t, 4>& from, const std::array<uint8_t, 4>& to) {
  const int turn = (to[0] - from[0]) & 3;
  for (int c = 1; c < 4; ++c)
    if (((to[c] - from[c]) & 3) != turn) return -1;
  return turn;
}

template <class S, class D>
void clampRows(const PixelView& src, const PixelView& dst, int w, int h, int turn) {
  for (int y = 0; y < h; ++y) {
    const S* s = reinterpret_cast<const S*>(src.row(y));
    D* d = reinterpret_cast<D*>(dst.row(y));
    switch (turn) {
      case 0: clampRow<S, D, 0>(s, d, w, dst.max); break;
      case 1: clampRow<S, D, 1>(s, d, w, dst.max); break;
      case 2: clampRow<S, D, 2>(s, d, w, dst.max); break;
      default: clampRow<S, D, 3>(s, d, w, dst.max); break;
    }
  }
}

// 16-bit samples between the full scales the host meets (a 16-bit file's
// 65535 and a deep world's 32768, either way, and 8-bit values in 16-bit
// storage): the scales known when compiled turn the division of each sample
// into a multiplication.
template <class S, class D, uint32_t kFrom, uint32_t kTo, int kTurn>
void rescaleRow(const S* __restrict s, D* __restrict d, int w) {
  for (int x = 0; x < w; ++x, s += 4, d += 4)
    for (int c = 0; c < 4; ++c) d[(c + kTurn) & 3] = static_cast<D>(rescale(std::min<uint32_t>(s[c], kFrom), kFrom, kTo));
}

template <class S, class D, uint32_t kFrom, uint32_t kTo>
bool rescaleRowsOf(const PixelView& src, const PixelView& dst, int w, int h, int turn) {
  if (src.max != kFrom || dst.max != kTo) return false;
  for (int y = 0; y < h; ++y) {
    const S* s = reinterpret_cast<const S*>(src.row(y));
    D* d = reinterpret_cast<D*>(dst.row(y));
    switch (turn) {
      case 0: rescaleRow<S, D, kFrom, kTo, 0>(s, d, w); break;
      case 1: rescaleRow<S, D, kFrom, kTo, 1>(s, d, w); break;
      case 2: rescaleRow<S, D, kFrom, kTo, 2>(s, d, w); break;
      default: rescaleRow<S, D, kFrom, kTo, 3>(s, d, w); break;
    }
  }
  return true;
}

template <class S, class D>
bool rescaleKnownScales(const PixelView& src, const PixelView& dst, int w, int h, int turn) {
  return rescaleRowsOf<S, D, 65535, 32768>(src, dst, w, h, turn) ||
         rescaleRowsOf<S, D, 32768, 65535>(src, dst, w, h, turn) ||
         rescaleRowsOf<S, D, 255, 32768>(src, dst, w, h, turn) ||
         rescaleRowsOf<S, D, 32768, 255>(src, dst, w, h, turn) ||
         rescaleRowsOf<S, D, 65535, 255>(src, dst, w, h, turn) || rescaleRowsOf<S, D, 255, 65535>(src, dst, w, h, turn);
}

template <class S, class D>
void convertRows(const PixelView& src, const PixelView& dst, int w, int h) {
  const Rescaler<S, D> r{src.max, dst.max};
  const bool sameScale = std::is_same_v<S, D> && (std::is_floating_point_v<S> || src.max == dst.max);
  // Integers of one full scale in samples of another width (a file frame's
  // 16-bit storage of 8-bit values into an 8-bit world) need no division.
  constexpr bool kIntegers = !std::is_floating_point_v<S> && !std::is_floating_point_v<D>;
  const bool sameMax = kIntegers && src.max == dst.max;
  if constexpr (kIntegers) {
    const int turn = turnBetween(src.at, dst.at);
    if (sameMax && turn >= 0 && !(std::is_same_v<S, D> && turn == 0)) return clampRows<S, D>(src, dst, w, h, turn);
    if constexpr (std::is_same_v<S, uint16_t>)
      if (!sameMax && turn >= 0 && rescaleKnownScales<S, D>(src, dst, w, h, turn)) return;
  }
  // An 8-bit source takes its values from a table.
  D table[256];
  if constexpr (std::is_same_v<S, uint8_t>)
    for (int v = 0; v < 256; ++v) table[v] = r(static_cast<S>(v));
  for (int y = 0; y < h; ++y) {
    const S* s = reinterpret_cast<const S*>(src.row(y));
    D* d = reinterpret_cast<D*>(dst.row(y));
    if (sameScale && src.at == dst.at) {
      std::memcpy(d, s, sizeof(S) * 4 * static_cast<size_t>(w));
      continue;
    }
    for (int x = 0; x < w; ++x, s += 4, d += 4)
      for (int c = 0; c < 4; ++c) {
        const S v = s[src.at[c]];
        if constexpr (std::is_same_v<S, uint8_t>)
          d[dst.at[c]] = table[v];
        else if constexpr (kIntegers)
          d[dst.at[c]] = sameMax ? static_cast<D>(std::min<uint32_t>(v, dst.max)) : r(v);
        else
          d[dst.at[c]] = sameScale ? static_cast<D>(v) : r(v);
      }
  }
}

template <class S>
void convertFrom(const PixelView& src, const PixelView& dst, int w, int h) {
  switch (dst.type) {
    case SampleType::kU8: return convertRows<S, uint8_t>(src, dst, w, h);
    case SampleType::kU16: return convertRows<S, uint16_t>(src, dst, w, h);
    case SampleType::kF32: return convertRows<S, float>(src, dst, w, h);
  }
}

template <class T>
bool opaqueRows(const PixelView& v) {
  for (int y = 0; y < v.height; ++y) {
    const T* p = reinterpret_cast<const T*>(v.row(y)) + v.at[3];
    for (int x = 0; x < v.width; ++x, p += 4) {
      if constexpr (std::is_floating_point_v<T>) {
        if (!(*p >= 1.0f)) return false;
      } else if (*p < v.max) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

PixelView viewOf(const Frame& frame) {
  PixelView v;
  v.data = reinterpret_cast<uint8_t*>(const_cast<uint16_t*>(frame.rgba.data()));
  v.rowBytes = static_cast<ptrdiff_t>(frame.width) * 4 * 2;
  v.width = frame.width;
  v.height = frame.height;
  v.type = SampleType::kU16;
  v.max = frame.maxValue();
  v.at = kOrderRGBA;
  return v;
}

void convertPixels(const PixelView& src, const PixelView& dst) {
  if (src.data == nullptr || dst.data == nullptr) return;
  const int w = std::min(src.width, dst.width), h = std::min(src.height, dst.height);
  if (w < 1 || h < 1) return;
  switch (src.type) {
    case SampleType::kU8: return convertFrom<uint8_t>(src, dst, w, h);
    case SampleType::kU16: return convertFrom<uint16_t>(src, dst, w, h);
    case SampleType::kF32: return convertFrom<float>(src, dst, w, h);
  }
}

void clearPixels(const PixelView& v) {
  if (v.data == nullptr || v.width < 1) return;
  for (int y = 0; y < v.height; ++y) std::memset(v.row(y), 0, sampleBytes(v.type) * 4 * static_cast<size_t>(v.width));
}

PixelView rowsOf(const PixelView& v, int first, int end) {
  PixelView r = v;
  r.data = v.row(first);
  r.height = end - first;
  return r;
}

void convertPixelsInStrips(const PixelView& src, const PixelView& dst) {
  const int h = std::min(src.height, dst.height);
  const size_t rowBytes = static_cast<size_t>(std::max<ptrdiff_t>(std::abs(src.rowBytes), std::abs(dst.rowBytes)));
  forRowStrips(h, rowBytes, [&](int first, int end) { convertPixels(rowsOf(src, first, end), rowsOf(dst, first, end)); });
}

bool opaque(const PixelView& v) {
  if (v.data == nullptr) return true;
  switch (v.type) {
    case SampleType::kU8: return opaqueRows<uint8_t>(v);
    case SampleType::kU16: return opaqueRows<uint16_t>(v);
    case SampleType::kF32: return opaqueRows<float>(v);
  }
  return true;
}

}  // namespace vphost
