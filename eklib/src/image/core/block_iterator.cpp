#include "image/core/block_iterator.h"

namespace {

// Interior size of column (or row) i of n: the last one takes what is left.
// A single column is also the last one, so a region narrower than one step
// gets its own width rather than the step's.
[[nodiscard]] int32_t interior(int32_t i, int32_t n, int32_t step, int32_t last) { return i == n - 1 ? last : step; }

// Whether n tiles of `block` pixels, `step` apart from `first`, lie within
// int32 coordinates, the last one's end included.
[[nodiscard]] bool withinInt32(int64_t first, int64_t n, int64_t step, int64_t block) {
  return first >= INT32_MIN && first + (n - 1) * step + block <= INT32_MAX;
}

}  // namespace

extern "C" {

int blockIterator_init(blockIterator* it, int blockW, int blockH, int overlapX, int overlapY, int left, int top,
                       int width, int height) {
  if (it == nullptr) return 0;
  *it = blockIterator{};
  it->overlapX = overlapX;
  it->overlapY = overlapY;
  it->left = left;
  it->top = top;
  it->blockTotal = 1;

  const int64_t stepX = static_cast<int64_t>(blockW) - 2 * static_cast<int64_t>(overlapX);
  const int64_t stepY = static_cast<int64_t>(blockH) - 2 * static_cast<int64_t>(overlapY);
  if (stepX < 1 || stepY < 1 || overlapX < 0 || overlapY < 0 || width < 1 || height < 1) return 0;
  const int64_t cols = (width + stepX - 1) / stepX;
  const int64_t rows = (height + stepY - 1) / stepY;
  if (cols * rows + 1 > INT32_MAX) return 0;
  // Hosts may place a region anywhere in the int range; one whose tiles,
  // margins included, would leave it is refused, so that every position of
  // the walk (x, y, x + overlapX + curW, x + blockW) is an int, here, in
  // blockIterator_next and in the callers' sums.
  if (!withinInt32(int64_t{left} - overlapX, cols, stepX, blockW) ||
      !withinInt32(int64_t{top} - overlapY, rows, stepY, blockH))
    return 0;

  it->stepX = static_cast<int32_t>(stepX);
  it->stepY = static_cast<int32_t>(stepY);
  it->cols = static_cast<int32_t>(cols);
  it->rows = static_cast<int32_t>(rows);
  it->lastW = static_cast<int32_t>(width - (cols - 1) * stepX);
  it->lastH = static_cast<int32_t>(height - (rows - 1) * stepY);
  it->blockTotal = static_cast<int32_t>(cols * rows + 1);
  it->blockNo = 1;
  it->x = left - overlapX;
  it->y = top - overlapY;
  it->curW = interior(0, it->cols, it->stepX, it->lastW);
  it->curH = interior(0, it->rows, it->stepY, it->lastH);
  return 1;
}

int blockIterator_next(blockIterator* it) {
  if (it == nullptr || it->row >= it->rows) return 0;  // over: stays over
  const int32_t c = it->col + 1;
  if (c < it->cols) {
    it->col = c;
    it->curW = interior(c, it->cols, it->stepX, it->lastW);
  } else {
    it->col = 0;
    it->curW = interior(0, it->cols, it->stepX, it->lastW);
    it->row += 1;
    if (it->row >= it->rows) return 0;
    it->curH = interior(it->row, it->rows, it->stepY, it->lastH);
  }
  it->x = it->col * it->stepX + it->left - it->overlapX;
  it->y = it->row * it->stepY + it->top - it->overlapY;
  it->blockNo += 1;
  return 1;
}

}  // extern "C"
