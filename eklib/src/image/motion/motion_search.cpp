/*
 * Block matching of 16 x 16 luma blocks: a Matcher turns whole- or half-pixel candidates into SADs
 * through vpp::sad16x16_8u, fullSearch and diamondSearch find the best whole pixel inside a
 * Window, and searchBlock chains one of them with a half-pixel step. The diamond search records
 * each SAD it computes, apart from one that ends the search at the threshold, in a cost map laid
 * out by Window::index, which the mode-1 half-pixel step reads back. The exported entries check
 * pointers and windows before calling these helpers; motionSearch16x16 runs searchBlock over a
 * grid of blocks in parallel, a CostMap per worker.
 */
#include "image/motion/motion_search.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/core/image.h"
#include "image/core/parallel.h"
#include "vpp/memory.h"
#include "vpp/sad.h"

namespace {

using Byte = unsigned char;

// The cost of a neighbour outside the window in the mode-1 half-pixel step.
constexpr int kOutside = 1000000;
// Half-pixel vectors are int16: whole pixels within this range double into it.
constexpr int kMinPos = -16384;
// For x = 16383 the half-pixel 2x + 1 is 32767, and for x = -16384 the value 2x is -32768, the
// int16 limits.
constexpr int kMaxPos = 16383;

// Inclusive bounds of the whole-pixel candidates; width and index are 64-bit so the products stay
// exact for the widest windows.
struct Window {
  int xmin, xmax, ymin, ymax;
  bool empty() const { return xmin > xmax || ymin > ymax; }
  bool holds(int x, int y) const { return x >= xmin && x <= xmax && y >= ymin && y <= ymax; }
  int64_t width() const { return int64_t(xmax) - xmin + 1; }
  // Row-major offset into the cost map: for x in -2..2 and y in -1..1 the width is 5, and (1, 0)
  // lands at 1 x 5 + 3 = 8.
  int64_t index(int x, int y) const { return (int64_t(y) - ymin) * width() + (int64_t(x) - xmin); }
};

// The block and its frame, with the SADs against candidates of the frame.
struct Matcher {
  const Byte* block;
  const Byte* ref;
  int step;

  // The pointer offset is computed in ptrdiff_t so that y times step is not formed in int.
  const Byte* at(int x, int y) const { return ref + static_cast<ptrdiff_t>(y) * step + x; }
  int sad(int x, int y) const {
    int s = 0;
    vpp::sad16x16_8u(block, step, at(x, y), step, &s, vpp::kSadWhole);
    return s;
  }
  // At a half-pixel vector: the whole pixel of its floor half, the parities
  // of its components choosing the mean.
  int halfSad(int vx, int vy) const {
    int s = 0;
    // The shift floors negative components too: vx = -3, vy = 4 reads from whole pixel (-2, 2)
    // with mode 1, the horizontal mean.
    vpp::sad16x16_8u(block, step, at(vx >> 1, vy >> 1), step, &s, (vx & 1) | ((vy & 1) << 1));
    return s;
  }
};

struct Offset {
  int dx, dy;
};
// The pattern index order fixes ties: diamondRound only replaces its pick on a strictly smaller
// SAD.
constexpr Offset kLarge[8] = {{-2, 0}, {-1, -1}, {0, -2}, {1, -1}, {2, 0}, {1, 1}, {0, 2}, {-1, 1}};
constexpr Offset kSmall[4] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};

struct Found {
  int x, y, sad;
};

// The start is measured first; since only a strictly smaller SAD replaces the best, the start wins
// ties, and so does the earlier position in row order.
Found fullSearch(const Matcher& m, const Window& win, int sx, int sy, int threshold) {
  Found best{sx, sy, m.sad(sx, sy)};
  if (best.sad <= threshold) return best;
  for (int y = win.ymin; y <= win.ymax; ++y)
    for (int x = win.xmin; x <= win.xmax; ++x) {
      const int s = m.sad(x, y);
      if (s < best.sad) {
        best = {x, y, s};
        if (s <= threshold) return best;
      }
    }
  return best;
}

// One round of a diamond around `centre`: the candidates inside the window
// not yet in the map. True when one reached the threshold (centre then holds
// it); otherwise centre moves to the best candidate that beat its SAD.
template <size_t N>
[[nodiscard]] bool diamondRound(const Matcher& m, const Window& win, int* map, const Offset (&pattern)[N],
                                Found& centre, int threshold, bool& moved) {
  int chosen = -1;
  // Starting from the centre's SAD means only a strictly better candidate moves the centre.
  int best = centre.sad;
  for (size_t k = 0; k < N; ++k) {
    const int x = centre.x + pattern[k].dx, y = centre.y + pattern[k].dy;
    // Positions already in the map, the centre included, are neither recomputed nor reconsidered.
    if (!win.holds(x, y) || map[win.index(x, y)] != -1) continue;
    const int s = m.sad(x, y);
    if (s <= threshold) {
      centre = {x, y, s};
      return true;
    }
    // Recorded so that later rounds skip this position and the mode-1 half-pixel step can reuse
    // the SAD.
    map[win.index(x, y)] = s;
    if (s < best) {
      best = s;
      chosen = static_cast<int>(k);
    }
  }
  moved = chosen >= 0;
  if (moved) centre = {centre.x + pattern[chosen].dx, centre.y + pattern[chosen].dy, best};
  return false;
}

Found diamondSearch(const Matcher& m, const Window& win, int sx, int sy, int* map, int threshold) {
  sx = std::clamp(sx, win.xmin, win.xmax);
  sy = std::clamp(sy, win.ymin, win.ymax);
  Found centre{sx, sy, m.sad(sx, sy)};
  if (centre.sad <= threshold) return centre;
  // Each search resets the whole window's map, so the caller's buffer must hold width x height
  // ints.
  std::fill_n(map, win.width() * (int64_t(win.ymax) - win.ymin + 1), -1);
  map[win.index(sx, sy)] = centre.sad;
  // Every move lowers the best SAD, so the walk ends.
  bool moved = true;
  while (moved)
    if (diamondRound(m, win, map, kLarge, centre, threshold, moved)) return centre;
  // The last round ends the search whether or not it reaches the threshold.
  sameEitherWay(diamondRound(m, win, map, kSmall, centre, threshold, moved));
  return centre;
}

void writeVector(short mv[2], int vx, int vy) {
  mv[0] = static_cast<short>(vx);
  mv[1] = static_cast<short>(vy);
}

// Neighbours on a window edge are skipped, so the mean of a half-pixel candidate never reaches a
// whole pixel outside the window; with no better neighbour, choice stays (0, 0) and the vector is
// (2x, 2y).
void refineHalfPel(const Matcher& m, const Window& win, int x, int y, int* sad, short mv[2], int threshold) {
  static constexpr Offset kOrder[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  int best = *sad;
  Offset choice{0, 0};
  for (const Offset& h : kOrder) {
    if ((h.dx < 0 && x <= win.xmin) || (h.dx > 0 && x >= win.xmax) || (h.dy < 0 && y <= win.ymin) ||
        (h.dy > 0 && y >= win.ymax))
      continue;
    const int s = m.halfSad(2 * x + h.dx, 2 * y + h.dy);
    if (s < best) {
      best = s;
      choice = h;
      if (s <= threshold) break;
    }
  }
  writeVector(mv, 2 * x + choice.dx, 2 * y + choice.dy);
  *sad = best;
}

// The half-pixel step along one axis from the costs before and after.
[[nodiscard]] int halfStep(int64_t before, int64_t after, int64_t c) {
  // Steps towards the side whose excess over c is under half the other's: before 10, after 20, c 4
  // gives 12 < 16, so -1.
  if (2 * (before - c) < after - c) return -1;
  if (2 * (after - c) < before - c) return 1;
  return 0;
}

[[nodiscard]] bool windowUsable(const Window& w) {
  return !w.empty() && w.xmin >= kMinPos && w.xmax <= kMaxPos && w.ymin >= kMinPos && w.ymax <= kMaxPos;
}

void searchBlock(const Matcher& m, const Window& win, int* sad, short mv[2], int mode, int wholeOnly, int* map,
                 int threshold) {
  // The shift takes the floor half, so a start of mv = (-3, 5) becomes whole pixel (-2, 2).
  int sx = mv[0] >> 1, sy = mv[1] >> 1;
  if (!win.holds(sx, sy)) {
    // A window without (0, 0) starts at its position nearest to it.
    sx = std::clamp(0, win.xmin, win.xmax);
    sy = std::clamp(0, win.ymin, win.ymax);
  }
  // Any non-zero mode takes the diamond search, which needs the cost map.
  const Found f = mode == 0 ? fullSearch(m, win, sx, sy, threshold) : diamondSearch(m, win, sx, sy, map, threshold);
  const int c = f.sad;
  *sad = c;
  if (wholeOnly == 1 || c <= threshold) {
    writeVector(mv, 2 * f.x, 2 * f.y);
    return;
  }
  // Modes other than 0 and 1 reach here with the diamond result and refine like mode 0.
  if (mode != 1) {
    refineHalfPel(m, win, f.x, f.y, sad, mv, threshold);
    return;
  }
  // A neighbour not in the map is computed here but not stored; one outside the window costs
  // kOutside, which keeps the step away from it.
  auto cost = [&](int x, int y) -> int64_t {
    if (!win.holds(x, y)) return kOutside;
    const int known = map[win.index(x, y)];
    return known != -1 ? known : m.sad(x, y);
  };
  const int hx = halfStep(cost(f.x - 1, f.y), cost(f.x + 1, f.y), c);
  const int hy = halfStep(cost(f.x, f.y - 1), cost(f.x, f.y + 1), c);
  writeVector(mv, 2 * f.x + hx, 2 * f.y + hy);
  if (hx == 0 && hy == 0) return;
  // Only a non-zero step needs a new SAD; a step whose SAD exceeds c falls back to the whole-pixel
  // vector with sad left at c.
  const int s = m.halfSad(2 * f.x + hx, 2 * f.y + hy);
  if (s > c) {
    writeVector(mv, 2 * f.x, 2 * f.y);
  } else {
    *sad = s;
  }
}

// A cost map of the primitives' allocator, one per worker.
class CostMap {
 public:
  // No entries, no map (the full search needs none).
  explicit CostMap(int64_t entries) {
    // With zero entries data_ stays null, which is what mode 0 passes to searchBlock.
    if (entries == 0) return;
    int unused = 0;
    // One row of entries x sizeof(int) bytes; the row step it reports is not needed.
    data_ = static_cast<int*>(vpp::malloc2d(entries * int64_t(sizeof(int)), 1, &unused));
    // The exception reaches the catch in motionSearch16x16, which then returns 0.
    if (data_ == nullptr) throw MemoryException();
  }
  // The source is left null so that only one object frees the buffer.
  CostMap(CostMap&& o) noexcept : data_(o.data_) { o.data_ = nullptr; }
  CostMap(const CostMap&) = delete;
  CostMap& operator=(const CostMap&) = delete;
  CostMap& operator=(CostMap&&) = delete;
  ~CostMap() { vpp::free2d(data_); }
  int* get() const { return data_; }

 private:
  int* data_ = nullptr;
};

}  // namespace

void fullSearch16x16(const unsigned char* block, const unsigned char* ref, int step, int xmin, int xmax, int ymin,
                     int ymax, int* mvx, int* mvy, int* sad, int threshold) {
  const Window win{xmin, xmax, ymin, ymax};
  if (block == nullptr || ref == nullptr || mvx == nullptr || mvy == nullptr || sad == nullptr || win.empty()) return;
  const Found f = fullSearch(Matcher{block, ref, step}, win, *mvx, *mvy, threshold);
  *mvx = f.x;
  *mvy = f.y;
  *sad = f.sad;
}

void diamondSearch16x16(const unsigned char* block, const unsigned char* ref, int step, int xmin, int xmax, int ymin,
                        int ymax, int* mvx, int* mvy, int* sad, int* costMap, int threshold) {
  const Window win{xmin, xmax, ymin, ymax};
  if (block == nullptr || ref == nullptr || mvx == nullptr || mvy == nullptr || sad == nullptr || costMap == nullptr ||
      win.empty())
    return;
  const Found f = diamondSearch(Matcher{block, ref, step}, win, *mvx, *mvy, costMap, threshold);
  *mvx = f.x;
  *mvy = f.y;
  *sad = f.sad;
}

void refineHalfPel16x16(const unsigned char* block, const unsigned char* ref, int step, int xmin, int xmax, int ymin,
                        int ymax, int x, int y, int* sad, short mv[2], int threshold) {
  if (block == nullptr || ref == nullptr || sad == nullptr || mv == nullptr) return;
  // Keeps 2x - 1 and 2x + 1 inside int16 for the vector written by refineHalfPel.
  if (x < kMinPos || x > kMaxPos || y < kMinPos || y > kMaxPos) return;
  refineHalfPel(Matcher{block, ref, step}, Window{xmin, xmax, ymin, ymax}, x, y, sad, mv, threshold);
}

void searchBlock16x16(const unsigned char* block, const unsigned char* ref, int step, int xmin, int xmax, int ymin,
                      int ymax, int* sad, short mv[2], int mode, int wholeOnly, int* costMap, int threshold) {
  const Window win{xmin, xmax, ymin, ymax};
  if (block == nullptr || ref == nullptr || sad == nullptr || mv == nullptr || !windowUsable(win)) return;
  // Only the full search of mode 0 runs without a map.
  if (mode != 0 && costMap == nullptr) return;
  searchBlock(Matcher{block, ref, step}, win, sad, mv, mode, wholeOnly, costMap, threshold);
}

int motionSearch16x16(int* mvX, int* mvY, const unsigned char* ref, const unsigned char* cur, int step, int x0,
                      int y0, int blocksX, int blocksY, int rangeX, int rangeY, int mode) {
  if (mode != 0 && mode != 1) return 0;
  if (mvX == nullptr || mvY == nullptr || ref == nullptr || cur == nullptr || blocksX < 0 || blocksY < 0) return 0;
  if (rangeX < 0 || rangeY < 0 || rangeX > kMaxPos || rangeY > kMaxPos) return 0;
  const Window win{-rangeX, rangeX, -rangeY, rangeY};
  // Mode 1 needs (2 rangeX + 1) x (2 rangeY + 1) ints per map: ranges 8 and 4 give 17 x 9 = 153.
  const int64_t entries = mode == 1 ? win.width() * (2 * int64_t(rangeY) + 1) : 0;
  const int64_t blocks = int64_t(blocksX) * blocksY;
  // An empty grid succeeds without touching the vectors.
  if (blocks == 0) return 1;
  // The vectors change only once every block is done, so that a failed
  // allocation leaves them as they were.
  std::vector<short> found;
  try {
    found.resize(static_cast<size_t>(2 * blocks));
    parallelForScratch(
        blocksY, [&] { return CostMap(entries); },
        [&](CostMap& map, int by) {
          for (int bx = 0; bx < blocksX; ++bx) {
            const int64_t i = int64_t(by) * blocksX + bx;
            // Byte offset of block (bx, by) in both frames, in 64-bit: step 64, origin (0, 0),
            // block (1, 2) gives 32 x 64 + 16 = 2064.
            const ptrdiff_t at = static_cast<ptrdiff_t>((int64_t(y0) + 16 * int64_t(by)) * step + x0 + 16 * int64_t(bx));
            short mv[2] = {static_cast<short>(mvX[i]), static_cast<short>(mvY[i])};
            int sad = 0;
            // wholeOnly 0 and threshold 0: a search ends early only on an exact match.
            searchBlock(Matcher{cur + at, ref + at, step}, win, &sad, mv, mode, 0, map.get(), 0);
            found[2 * i] = mv[0];
            found[2 * i + 1] = mv[1];
          }
        });
  } catch (...) {
    return 0;
  }
  for (int64_t i = 0; i < blocks; ++i) {
    // Found vector minus the int16 start: a start of 6 and a result of 9 store 3.
    mvX[i] = found[2 * i] - static_cast<short>(mvX[i]);
    mvY[i] = found[2 * i + 1] - static_cast<short>(mvY[i]);
  }
  return 1;
}
