// Medians by pruned sorting networks.
//
// A network is a list of comparators (i, j) over value slots: afterwards slot
// i holds the smaller and slot j the larger value. Batcher's odd-even merge,
// written for lists of any length, builds the sorting and merging networks;
// pruning then keeps only the comparators the median slot depends on. Each
// slot is a row segment of kLanes samples, so a comparator is one min and one
// max over whole segments, which the compiler vectorises.
//
// The square median works in two stages per row segment: every column of the
// window is sorted once (shared by the `size` windows that contain it), then
// the sorted columns are merged, pruned down to the median.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "vpp/median.h"

namespace vpp {
namespace {

constexpr int kLanes = 64;

using Comparators = std::vector<std::pair<int, int>>;

// Merges two ascending slot lists by comparators; returns the merged order.
std::vector<int> mergeNet(const std::vector<int>& a, const std::vector<int>& b, Comparators& out) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  if (a.size() == 1 && b.size() == 1) {
    out.emplace_back(a[0], b[0]);
    return {a[0], b[0]};
  }
  std::vector<int> ae, ao, be, bo;
  for (size_t i = 0; i < a.size(); ++i) (i % 2 ? ao : ae).push_back(a[i]);
  for (size_t i = 0; i < b.size(); ++i) (i % 2 ? bo : be).push_back(b[i]);
  const std::vector<int> e = mergeNet(ae, be, out);
  const std::vector<int> o = mergeNet(ao, bo, out);
  // The evens hold zero, one or two more small values than the odds (0-1
  // principle), so one compare of each odd with the next even finishes it.
  std::vector<int> r{e[0]};
  size_t i = 0;
  for (; i < o.size(); ++i) {
    r.push_back(o[i]);
    if (i + 1 < e.size()) {
      out.emplace_back(o[i], e[i + 1]);
      r.push_back(e[i + 1]);
    }
  }
  for (size_t k = i + 1; k < e.size(); ++k) r.push_back(e[k]);
  return r;
}

std::vector<int> sortNet(const std::vector<int>& slots, Comparators& out) {
  if (slots.size() <= 1) return slots;
  const auto mid = slots.begin() + static_cast<std::ptrdiff_t>(slots.size() / 2);
  const std::vector<int> lo = sortNet(std::vector<int>(slots.begin(), mid), out);
  const std::vector<int> hi = sortNet(std::vector<int>(mid, slots.end()), out);
  return mergeNet(lo, hi, out);
}

// The comparators that `wanted` slots depend on, and the slots they read first.
struct Pruned {
  Comparators cmps;
  std::vector<int> inputs;
};

Pruned prune(const Comparators& all, int slots, const std::vector<int>& wanted) {
  std::vector<char> need(static_cast<size_t>(slots), 0);
  for (int s : wanted) need[s] = 1;
  Pruned p;
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (need[it->first] || need[it->second]) {
      p.cmps.push_back(*it);
      need[it->first] = need[it->second] = 1;
    }
  std::reverse(p.cmps.begin(), p.cmps.end());
  for (int s = 0; s < slots; ++s)
    if (need[s]) p.inputs.push_back(s);
  return p;
}

std::vector<int> iota(int first, int n) {
  std::vector<int> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[i] = first + i;
  return v;
}

// Median of n unordered slots.
struct SelectNet {
  Pruned net;
  int out = 0;
};

SelectNet makeSelect(int n) {
  Comparators all;
  const std::vector<int> order = sortNet(iota(0, n), all);
  SelectNet s;
  s.out = order[n / 2];
  s.net = prune(all, n, {s.out});
  return s;
}

// The networks of every odd size up to Most, built once on first use.
template <class Net, int Most>
std::array<Net, Most + 1> buildAll(Net (*make)(int)) {
  std::array<Net, Most + 1> a;
  for (int n = 1; n <= Most; n += 2) a[n] = make(n);
  return a;
}

const SelectNet& selectNet(int n) {
  static const auto nets = buildAll<SelectNet, kMaxMedianLen>(makeSelect);
  return nets[n];
}

// Median of a size x size window from its sorted columns. Column stage: the
// window's rows are slots 0..size-1; rank k of a sorted column ends in slot
// colOrder[k]. Merge stage: slot c*size + k holds rank k of column c.
struct SquareNet {
  Pruned columns;
  std::vector<int> colOrder;
  Pruned merge;
  int out = 0;
};

SquareNet makeSquare(int size) {
  SquareNet s;
  Comparators colAll;
  s.colOrder = sortNet(iota(0, size), colAll);
  Comparators all;
  std::vector<std::vector<int>> lists;
  for (int c = 0; c < size; ++c) lists.push_back(iota(c * size, size));
  while (lists.size() > 1) {
    std::vector<std::vector<int>> next;
    for (size_t i = 0; i + 1 < lists.size(); i += 2) next.push_back(mergeNet(lists[i], lists[i + 1], all));
    if (lists.size() % 2) next.push_back(lists.back());
    lists = std::move(next);
  }
  const int n = size * size;
  s.out = lists[0][n / 2];
  s.merge = prune(all, n, {s.out});
  std::vector<int> ranks;
  for (int slot : s.merge.inputs) ranks.push_back(s.colOrder[slot % size]);
  std::sort(ranks.begin(), ranks.end());
  ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
  s.columns = prune(colAll, size, ranks);
  return s;
}

const SquareNet& squareNet(int size) {
  static const auto nets = buildAll<SquareNet, kMaxMedianSize>(makeSquare);
  return nets[size];
}

// ---- running a network over row segments ------------------------------------

template <class T, int N>
inline void minMax(T* __restrict a, T* __restrict b) {
  for (int i = 0; i < N; ++i) {
    const T x = a[i], y = b[i];
    a[i] = y < x ? y : x;
    b[i] = y < x ? x : y;
  }
}

template <class T>
inline void minMax(T* __restrict a, T* __restrict b, int n) {
  for (int i = 0; i < n; ++i) {
    const T x = a[i], y = b[i];
    a[i] = y < x ? y : x;
    b[i] = y < x ? x : y;
  }
}

// Applies the comparators to slots of `stride` samples; n lanes are live.
template <class T, int Stride>
void applyNet(const Comparators& cmps, T* work, int n) {
  if (n == Stride) {
    for (const auto& [i, j] : cmps) minMax<T, Stride>(work + i * Stride, work + j * Stride);
  } else {
    for (const auto& [i, j] : cmps) minMax(work + i * Stride, work + j * Stride, n);
  }
}

// Median of taps at fixed offsets: tap k of pixel x of row y is
// row(src, y + dy[k])[x + dx[k]].
template <class T>
int medianTaps(const T* src, int srcStep, T* dst, int dstStep, Roi roi, const int* dx, const int* dy, int n) {
  if (int st = check(roi, src, dst); st != kOk) return st;
  const SelectNet& s = selectNet(n);
  alignas(32) T work[kMaxMedianLen * kLanes];
  for (int y = 0; y < roi.height; ++y) {
    T* d = row(dst, dstStep, y);
    for (int x0 = 0; x0 < roi.width; x0 += kLanes) {
      const int m = std::min(kLanes, roi.width - x0);
      for (int k : s.net.inputs)
        std::memcpy(&work[size_t(k) * kLanes], row(src, srcStep, y + dy[k]) + x0 + dx[k], size_t(m) * sizeof(T));
      applyNet<T, kLanes>(s.net.cmps, work, m);
      std::memcpy(d + x0, &work[size_t(s.out) * kLanes], size_t(m) * sizeof(T));
    }
  }
  return kOk;
}

template <class T>
int medianLine(const T* src, int srcStep, T* dst, int dstStep, Roi roi, int len, bool vertical) {
  if (int st = check(roi, src, dst); st != kOk) return st;
  if (!medianLenOk(len, kMaxMedianLen)) return kMaskSizeErr;
  const LineTaps t(len, vertical);
  return medianTaps(src, srcStep, dst, dstStep, roi, t.dx, t.dy, len);
}

}  // namespace

template <class T>
int medianColumn(const T* src, int srcStep, T* dst, int dstStep, Roi roi, int len) {
  return medianLine(src, srcStep, dst, dstStep, roi, len, true);
}

template <class T>
int medianRow(const T* src, int srcStep, T* dst, int dstStep, Roi roi, int len) {
  return medianLine(src, srcStep, dst, dstStep, roi, len, false);
}

template <class T>
int medianCross3x3(const T* src, int srcStep, T* dst, int dstStep, Roi roi) {
  return medianTaps(src, srcStep, dst, dstStep, roi, kCrossDx, kCrossDy, 5);
}

template <class T>
int medianSquare(const T* src, int srcStep, T* dst, int dstStep, Roi roi, int size) {
  if (int st = check(roi, src, dst); st != kOk) return st;
  if (!medianLenOk(size, kMaxMedianSize)) return kMaskSizeErr;
  constexpr int kColStride = kLanes + kMaxMedianSize - 1;
  const SquareNet& s = squareNet(size);
  const int r = size / 2;
  // Stack only: a primitive allocates nothing.
  alignas(32) T cols[kMaxMedianSize * kColStride];
  alignas(32) T work[kMaxMedianSize * kMaxMedianSize * kLanes];
  for (int y = 0; y < roi.height; ++y) {
    T* d = row(dst, dstStep, y);
    for (int x0 = 0; x0 < roi.width; x0 += kLanes) {
      const int m = std::min(kLanes, roi.width - x0);
      const int mc = m + 2 * r;
      for (int k : s.columns.inputs)
        std::memcpy(&cols[size_t(k) * kColStride], row(src, srcStep, y - r + k) + x0 - r, size_t(mc) * sizeof(T));
      applyNet<T, kColStride>(s.columns.cmps, cols, mc);
      for (int slot : s.merge.inputs) {
        const int c = slot / size, rank = slot % size;
        std::memcpy(&work[size_t(slot) * kLanes], &cols[size_t(s.colOrder[rank]) * kColStride + c],
                    size_t(m) * sizeof(T));
      }
      applyNet<T, kLanes>(s.merge.cmps, work, m);
      std::memcpy(d + x0, &work[size_t(s.out) * kLanes], size_t(m) * sizeof(T));
    }
  }
  return kOk;
}

#define VPP_MEDIAN_INSTANTIATE(T)                                  \
  template int medianColumn<T>(const T*, int, T*, int, Roi, int); \
  template int medianRow<T>(const T*, int, T*, int, Roi, int);    \
  template int medianCross3x3<T>(const T*, int, T*, int, Roi);    \
  template int medianSquare<T>(const T*, int, T*, int, Roi, int);
VPP_MEDIAN_INSTANTIATE(uint8_t)
VPP_MEDIAN_INSTANTIATE(int16_t)
#undef VPP_MEDIAN_INSTANTIATE

}  // namespace vpp
