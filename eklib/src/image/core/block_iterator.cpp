#include "image/core/block_iterator.h"

namespace {

// Interior size of column (or row) i of n: the last one takes what is left.
// A single column is also the last one, so a region narrower than one step
// gets its own width rather than the step's.
[[nodiscard]] int32_t interior(int32_t i, int32_t n, int32_t step, int32_t last) { return i == n - 1 ? last : step; }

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
