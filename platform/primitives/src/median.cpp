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

// A comparator of a pruned network; an output nothing reads afterwards is
// not computed.
struct Step {
  int lo, hi;  // slots that receive the smaller and the larger value
  bool keepLo, keepHi;
};

// The comparators that `wanted` slots depend on, and the slots they read first.
struct Pruned {
  std::vector<Step> steps;
  std::vector<int> inputs;
};

Pruned prune(const Comparators& all, int slots, const std::vector<int>& wanted) {
  std::vector<char> need(static_cast<size_t>(slots), 0);
  for (int s : wanted) need[s] = 1;
  Pruned p;
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    const auto [i, j] = *it;
    if (!need[i] && !need[j]) continue;
    p.steps.push_back({i, j, need[i] != 0, need[j] != 0});
    need[i] = need[j] = 1;  // either output needs both inputs
  }
  std::reverse(p.steps.begin(), p.steps.end());
  for (int s = 0; s < slots; ++s)
    if (need[s]) p.inputs.push_back(s);
  return p;
}

int operations(const Pruned& p) {
  int n = 0;
  for (const Step& c : p.steps) n += int(c.keepLo) + int(c.keepHi);
  return n;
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
// colOrder[k]. Second stage: slot c*size + k holds rank k of column c.
struct SquareNet {
  Pruned columns;
  std::vector<int> colOrder;
  Pruned merge;
  int out = 0;
};

// Second stage, one way: merge the sorted columns pairwise into one list.
// Returns the slot of the median.
int mergeColumns(int size, Comparators& all) {
  std::vector<std::vector<int>> lists;
  for (int c = 0; c < size; ++c) lists.push_back(iota(c * size, size));
  while (lists.size() > 1) {
    std::vector<std::vector<int>> next;
    for (size_t i = 0; i + 1 < lists.size(); i += 2) next.push_back(mergeNet(lists[i], lists[i + 1], all));
    if (lists.size() % 2) next.push_back(lists.back());
    lists = std::move(next);
  }
  return lists[0][size * size / 2];
}

// Second stage, the other way: sort each rank across the columns too. In a
// matrix sorted along rows and columns, entry (i, j) has (i+1)(j+1) entries
// at or below it and (size-i)(size-j) at or above it, so most entries cannot
// hold the median; select among the rest, past those known to lie below.
int selectFromSortedMatrix(int size, Comparators& all) {
  std::vector<std::vector<int>> rows;
  for (int k = 0; k < size; ++k) {
    std::vector<int> r;
    for (int c = 0; c < size; ++c) r.push_back(c * size + k);
    rows.push_back(sortNet(r, all));
  }
  const int half = (size * size + 1) / 2;
  int below = 0;
  std::vector<int> candidates;
  for (int i = 0; i < size; ++i)
    for (int j = 0; j < size; ++j) {
      if ((size - i) * (size - j) > half)
        ++below;
      else if ((i + 1) * (j + 1) <= half)
        candidates.push_back(rows[i][j]);
    }
  return sortNet(candidates, all)[size * size / 2 - below];
}

SquareNet makeSquare(int size) {
  SquareNet s;
  Comparators colAll;
  s.colOrder = sortNet(iota(0, size), colAll);
  // Both second stages give the median; keep the one with fewer operations.
  const int n = size * size;
  Comparators merged, matrix;
  const int outMerged = mergeColumns(size, merged), outMatrix = selectFromSortedMatrix(size, matrix);
  Pruned a = prune(merged, n, {outMerged}), b = prune(matrix, n, {outMatrix});
  const bool useMatrix = operations(b) < operations(a);
  s.merge = useMatrix ? std::move(b) : std::move(a);
  s.out = useMatrix ? outMatrix : outMerged;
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

// One comparator over the lanes of two slots (N > 0: a fixed count the
// compiler unrolls; else n).
template <int N, class T>
inline void compareLanes(const Step& c, T* __restrict a, T* __restrict b, int n) {
  const int count = N > 0 ? N : n;
  if (c.keepLo && c.keepHi) {
    for (int i = 0; i < count; ++i) {
      const T x = a[i], y = b[i];
      a[i] = y < x ? y : x;
      b[i] = y < x ? x : y;
    }
  } else if (c.keepLo) {
    for (int i = 0; i < count; ++i) a[i] = b[i] < a[i] ? b[i] : a[i];
  } else {
    for (int i = 0; i < count; ++i) b[i] = b[i] < a[i] ? a[i] : b[i];
  }
}

// Applies the network to slots of `stride` samples; n lanes are live.
template <class T, int Stride>
void applyNet(const Pruned& net, T* work, int n) {
  if (n == Stride) {
    for (const Step& c : net.steps) compareLanes<Stride>(c, work + c.lo * Stride, work + c.hi * Stride, n);
  } else {
    for (const Step& c : net.steps) compareLanes<0>(c, work + c.lo * Stride, work + c.hi * Stride, n);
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
      applyNet<T, kLanes>(s.net, work, m);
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
  if (int st = check(roi, src, dst); st != kOk) return st;
  for (int y = 0; y < roi.height; ++y) {
    const T* __restrict up = row(src, srcStep, y - 1);
    const T* __restrict mid = row(src, srcStep, y);
    const T* __restrict down = row(src, srcStep, y + 1);
    T* __restrict d = row(dst, dstStep, y);
    for (int x = 0; x < roi.width; ++x) d[x] = median5Sample(mid[x], up[x], down[x], mid[x - 1], mid[x + 1]);
  }
  return kOk;
}

// Nine taps through the pruned selection network of nine slots.
template <class T>
int medianCross5x5(const T* src, int srcStep, T* dst, int dstStep, Roi roi) {
  return medianTaps(src, srcStep, dst, dstStep, roi, kCross5Dx, kCross5Dy, 9);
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
      applyNet<T, kColStride>(s.columns, cols, mc);
      for (int slot : s.merge.inputs) {
        const int c = slot / size, rank = slot % size;
        std::memcpy(&work[size_t(slot) * kLanes], &cols[size_t(s.colOrder[rank]) * kColStride + c],
                    size_t(m) * sizeof(T));
      }
      applyNet<T, kLanes>(s.merge, work, m);
      std::memcpy(d + x0, &work[size_t(s.out) * kLanes], size_t(m) * sizeof(T));
    }
  }
  return kOk;
}

#define VPP_MEDIAN_INSTANTIATE(T)                                  \
  template int medianColumn<T>(const T*, int, T*, int, Roi, int); \
  template int medianRow<T>(const T*, int, T*, int, Roi, int);    \
  template int medianCross3x3<T>(const T*, int, T*, int, Roi);    \
  template int medianCross5x5<T>(const T*, int, T*, int, Roi);    \
  template int medianSquare<T>(const T*, int, T*, int, Roi, int);
VPP_MEDIAN_INSTANTIATE(uint8_t)
VPP_MEDIAN_INSTANTIATE(int16_t)
#undef VPP_MEDIAN_INSTANTIATE

}  // namespace vpp
