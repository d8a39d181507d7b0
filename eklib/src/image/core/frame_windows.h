// The geometry of reader and writer windows: which part of a window lies in
// its source and how much of it a writer may write.
#pragma once

#include <cstdint>

#include "image/core/image_ops.h"
#include "vpp/core.h"

// A reader's window of dW x dH at (x, y) of a srcW x srcH source: the part at
// (x0, y0) of copyW x copyH lies inside the source and is copied to (left,
// top) of the window; the border counts around it are filled by edge
// replication.
struct ReaderWindow {
  int x0 = 0, y0 = 0;
  int copyW = 0, copyH = 0;
  int left = 0, right = 0, top = 0, bottom = 0;
};

// Whether a window that runs past the source's bottom edge takes the last
// source row (Keep) or stops one row above it and replicates that row instead
// (DropLast: the tile copies and the luma tiles).
enum class BottomRow { Keep, DropLast };

namespace framewindow {

struct Span {
  int before = 0, start = 0, count = 0, after = 0;
};

// One axis of a reader window; count < 1 when nothing of it lies inside.
inline Span span(int srcLen, int pos, int len, bool dropLast) {
  Span s;
  const int64_t before = pos < 0 ? -static_cast<int64_t>(pos) : 0;
  const int64_t start = pos < 0 ? 0 : pos;
  const int64_t inside = static_cast<int64_t>(len) - before;
  int64_t count = inside;
  if (start + inside > srcLen) count = srcLen - start - (dropLast ? 1 : 0);
  if (count < 1 || inside < 1) return s;
  s.before = static_cast<int>(before);
  s.start = static_cast<int>(start);
  s.count = static_cast<int>(count);
  s.after = static_cast<int>(inside - count);
  return s;
}

}  // namespace framewindow

// Fills w and answers true when the copied part holds at least one pixel.
[[nodiscard]] inline bool readerWindow(int srcW, int srcH, int x, int y, int dW, int dH, BottomRow rule,
                                       ReaderWindow& w) {
  const framewindow::Span h = framewindow::span(srcW, x, dW, false);
  const framewindow::Span v = framewindow::span(srcH, y, dH, rule == BottomRow::DropLast);
  if (h.count < 1 || v.count < 1) return false;
  w.x0 = h.start;
  w.copyW = h.count;
  w.left = h.before;
  w.right = h.after;
  w.y0 = v.start;
  w.copyH = v.count;
  w.top = v.before;
  w.bottom = v.after;
  return true;
}

// The field that a field reader's window reads. The window's row r is frame
// row y + rowOffset + 2r; it reads the frame rows of that parity from
// rowOffset + (y & 1) on (firstRow), `rows` of them, and starts at field row
// windowRow of that field. An even y reads rows rowOffset, rowOffset + 2, ...;
// an odd y keeps the parity of its rows too (frame row rowOffset + 1 comes
// first), so a window never holds a row of the other field. Readers take the
// window in field rows with readerWindow(srcW, rows, x, windowRow, dW, dH,
// BottomRow::Keep, ...), every existing row of the field kept. False when
// the field has no row in the frame.
struct FieldOfWindow {
  int firstRow = 0;
  int rows = 0;
  int windowRow = 0;
};

[[nodiscard]] inline bool fieldOfWindow(int srcH, int y, int rowOffset, FieldOfWindow& f) {
  const int64_t base = static_cast<int64_t>(rowOffset) + (y & 1);
  if (base < 0 || base >= srcH) return false;
  f.firstRow = static_cast<int>(base);
  f.rows = static_cast<int>((srcH - base + 1) / 2);
  f.windowRow = y >> 1;
  return true;
}

// Edge replication of the window's border, in the top-left dW x dH of a plane.
template <class T>
void replicateWindow(T* plane, int step, int dW, int dH, const ReaderWindow& w) {
  replicateBorderPlane(plane, step, dW, dH, w.top, w.bottom, w.left, w.right);
}

// A writer's window of w x h at (x, y) of a frameW x frameH frame: false
// when the origin lies outside the frame; otherwise w and h are clipped to it.
[[nodiscard]] inline bool clipWriterWindow(int frameW, int frameH, int x, int y, int& w, int& h) {
  if (x < 0 || y < 0 || x >= frameW || y >= frameH) return false;
  if (static_cast<int64_t>(x) + w > frameW) w = frameW - x;
  if (static_cast<int64_t>(y) + h > frameH) h = frameH - y;
  return true;
}

// Whether the w x h window at (x, y) lies within a width x height image.
[[nodiscard]] inline bool windowInside(int x, int y, int w, int h, int width, int height) {
  return x >= 0 && y >= 0 && static_cast<int64_t>(x) + w <= width && static_cast<int64_t>(y) + h <= height;
}

// Sample (x, y) of a plane or of a 1-channel image; 64-bit offsets.
template <class T>
T* sampleAt(T* base, int step, int x, int y) {
  return vpp::row(base, step, y) + x;
}
