// The classic SUSAN operators in one call, the whole-image smoothing with a
// median fallback, and the helpers that rescale and draw detector results.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "filters/susan/kxsnfilter.h"
#include "filters/susan/susan_plan.h"
#include "image/core/assured.h"

// Pads the w x h image into buffer, which must hold (w + 2 border) x (h + 2 border) bytes,
// mirroring each edge with the edge row or column itself repeated: for border 2, padded row 1 is
// source row 0 and padded row 0 is source row 1. border must not exceed w or h, or the mirrored
// reads leave the source. On return the three in-out arguments describe the padded buffer instead
// of the image.
void mirror_border_8u(uint8_t** image, uint8_t* buffer, int* width, int* height, int border) {
  const int w = *width, h = *height, pw = w + 2 * border;
  const uint8_t* src = *image;
  for (int y = 0; y < h; ++y) std::memcpy(buffer + static_cast<size_t>(y + border) * pw + border, src + static_cast<size_t>(y) * w, w);
  for (int i = 0; i < border; ++i) {
    std::memcpy(buffer + static_cast<size_t>(border - 1 - i) * pw + border, src + static_cast<size_t>(i) * w, w);
    std::memcpy(buffer + static_cast<size_t>(h + border + i) * pw + border, src + static_cast<size_t>(h - 1 - i) * w, w);
  }
  // The column pass runs over every padded row, the mirrored top and bottom rows included, so the
  // four corners are filled from rows copied above; it has to come after the row copies.
  for (int y = 0; y < h + 2 * border; ++y) {
    uint8_t* row = buffer + static_cast<size_t>(y) * pw;
    for (int i = 0; i < border; ++i) {
      row[border - 1 - i] = row[border + i];
      row[w + border + i] = row[w + border - 1 - i];
    }
  }
  *image = buffer;
  *width = pw;
  *height = h + 2 * border;
}

// Median of the eight neighbours, centre excluded, taken as the floor of the mean of the two
// middle values after a bubble sort: neighbours 1..8 give (4 + 5) / 2 = 4. row and column need one
// pixel on every side.
int median8_8u(const uint8_t* image, int row, int column, int width) {
  const uint8_t* p = image + static_cast<ptrdiff_t>(row) * width + column;
  int v[8] = {p[-width - 1], p[-width], p[-width + 1], p[-1], p[1], p[width - 1], p[width], p[width + 1]};
  for (int pass = 0; pass < 7; ++pass)
    for (int i = 0; i < 7 - pass; ++i)
      if (v[i] > v[i + 1]) std::swap(v[i], v[i + 1]);
  return (v[3] + v[4]) / 2;
}

// Stretches the responses linearly so the minimum maps to 0 and the maximum to 255, truncating;
// the 64-bit products keep r * 255 from overflowing. For responses spanning -10..10 a 0 gives 2550
// / 20 = 127. All-equal responses give all zeros.
void scale_to_8u(const int* r, uint8_t* out, int count) {
  if (count < 1) return;
  const auto [lo, hi] = std::minmax_element(r, r + count);
  const int64_t mn = *lo, range = static_cast<int64_t>(*hi) - mn;
  for (int i = 0; i < count; ++i)
    out[i] = range == 0 ? 0 : static_cast<uint8_t>((static_cast<int64_t>(r[i]) * 255 - mn * 255) / range);
}

// A pixel whose mid value is below 8 is an edge point; the driver fills mid with 100 before the
// detector marks it.
void draw_edges_8u(uint8_t* image, const uint8_t* mid, int width, int height, int drawMode) {
  if (drawMode == 0) {
    // Border pixels are skipped so the 3 x 3 halo stays inside the image.
    for (int i = 1; i < height - 1; ++i)
      for (int j = 1; j < width - 1; ++j) {
        if (mid[i * width + j] >= 8) continue;
        for (int di = -1; di <= 1; ++di)
          for (int dj = -1; dj <= 1; ++dj)
            if (di != 0 || dj != 0) image[(i + di) * width + j + dj] = 255;
      }
  }
  // Blackening runs after the halo, so an edge point lying next to another edge point ends black,
  // not white.
  for (int p = 0; p < width * height; ++p)
    if (mid[p] < 8) image[p] = 0;
}

// The list ends at the first record whose flag is 7. Mode 0 paints a white 3 x 3 square first,
// then the corner itself black.
void draw_corners_8u(uint8_t* image, const CornerRecord* list, int width, int drawMode) {
  for (const CornerRecord* c = list; c->flag != 7; ++c) {
    uint8_t* p = image + c->y * width + c->x;
    if (drawMode == 0)
      for (int di = -1; di <= 1; ++di)
        for (int dj = -1; dj <= 1; ++dj) p[di * width + dj] = 255;
    *p = 0;
  }
}

[[nodiscard]] int usan_smoothing_8u(int small3x3, uint8_t* image, float distance, int width, int height,
                                    const uint8_t* table) {
  // distance above 15 is refused; at 15 the window is already 47 x 47.
  if (image == nullptr || table == nullptr || !susan::validSigma(distance) || distance > 15.0f) return 0;
  // Radius 1 in the 3 x 3 mode, else floor(1.5 distance) + 1: distance 2 gives 4, a 9 x 9 window.
  // The size check below also keeps the mirrored reads inside the image.
  const int m = small3x3 != 0 ? 1 : static_cast<int>(1.5 * distance) + 1;
  if (width <= 2 * m || height <= 2 * m) return 0;
  const int pw = width + 2 * m, ph = height + 2 * m;
  auto padded = susan::scratch<uint8_t>(static_cast<size_t>(pw) * ph);
  if (!padded) return 0;
  uint8_t* p = image;
  int w = width, h = height;
  // Output goes into image while every read comes from the padded copy, so the filter runs in
  // place.
  mirror_border_8u(&p, padded.get(), &w, &h, m);

  // Window taps (mask weight, offset), nucleus included: its term is removed
  // from the sums afterwards.
  std::vector<std::pair<int, ptrdiff_t>> taps;
  for (int i = -m; i <= m; ++i)
    for (int j = -m; j <= m; ++j) {
      const int wgt = small3x3 != 0 ? 1 : susan::maskWeight(i, j, distance);
      if (wgt != 0) taps.emplace_back(wgt, static_cast<ptrdiff_t>(i) * pw + j);
    }
  // Taken as the centre tap's weight times the table's zero-difference entry, 100 or 10000; it has
  // to match the scaling of table and mask.
  const int64_t nucleus = small3x3 != 0 ? 100 : 10000;
  for (int y = 0; y < height; ++y) {
    uint8_t* out = image + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      const uint8_t* q = padded.get() + static_cast<size_t>(y + m) * pw + x + m;
      const int c = *q;
      // t[-v] reads table[c - v], so table must be readable from -255 to 255 around its zero.
      const uint8_t* t = table + c;
      // A 47 x 47 window at full weight exceeds 32 bits.
      int64_t area = 0, total = 0;
      for (const auto& [wgt, off] : taps) {
        const int v = q[off];
        const int64_t wv = wgt * t[-v];
        area += wv;
        total += wv * v;
      }
      area -= nucleus;
      total -= nucleus * c;
      // When no neighbour is similar enough the pixel takes the median of its eight padded
      // neighbours; otherwise the truncated weighted mean.
      out[x] = area == 0 ? static_cast<uint8_t>(median8_8u(padded.get(), y + m, x + m, pw))
                         : static_cast<uint8_t>(total / area);
    }
  }
  return 1;
}

int kxsn_8u(uint8_t* image, int width, int height, int mode, int principle, int quick, int small3x3, int threshold,
            float distance, int thin, int drawMode, int maxCorners, int maxEdges) {
  // Every path returns 1, bad arguments included, so the result carries no status.
  if (image == nullptr || width < 1 || height < 1 || threshold < 1) return 1;
  // The detectors index pixels and the rescaling counts them in int.
  if (static_cast<int64_t>(width) * height > std::numeric_limits<int>::max()) return 1;
  // Modes are 0 smoothing, 1 edges, 2 corners; a principle response asked for in mode 0 is given
  // as edges.
  if (principle == 1 && mode == 0) mode = 1;
  if (mode < 0 || mode > 2) return 1;
  susan::Table table;
  // Smoothing builds the table with form 2, the detectors with form 6.
  susan::buildTable(table, threshold, mode == 0 ? 2 : 6);
  if (mode == 0) {
    // The driver answers 1 whatever the smoothing refused, as it does for a
    // scratch it cannot allocate below.
    sameEitherWay(usan_smoothing_8u(small3x3, image, distance, width, height, table.zero()));
    return 1;
  }
  const size_t count = static_cast<size_t>(width) * height;
  auto r = susan::scratch<int>(count);
  if (!r) return 1;
  if (principle != 0) {
    if (mode == 1 && small3x3 != 0)
      assuredDone(usan_response3x3_8u(image, r.get(), table.zero(), maxEdges, width, height));
    else
      assuredDone(usan_response_8u(image, r.get(), table.zero(), mode == 1 ? maxEdges : maxCorners, width, height));
    // Principle mode replaces the image with the raw response stretched to 0..255.
    scale_to_8u(r.get(), image, static_cast<int>(count));
    return 1;
  }
  if (mode == 1) {
    auto mid = susan::scratch<uint8_t>(count);
    if (!mid) return 1;
    // 100 means no edge; draw_edges_8u treats values below 8 as edges.
    std::memset(mid.get(), 100, count);
    if (small3x3 == 0)
      assuredDone(usan_edges_8u(image, r.get(), mid.get(), table.zero(), maxEdges, width, height));
    else
      assuredDone(usan_edges3x3_8u(image, r.get(), mid.get(), table.zero(), maxEdges, width, height));
    if (thin != 0) usan_thin_edges(r.get(), mid.get(), width, height);
    draw_edges_8u(image, mid.get(), width, height, drawMode);
    return 1;
  }
  auto list = susan::scratch<CornerRecord>(kCornerListSize);
  if (!list) return 1;
  const int found = quick != 0 ? usan_corners_fast_8u(image, r.get(), table.zero(), maxCorners, list.get(), width, height)
                               : usan_corners_8u(image, r.get(), table.zero(), maxCorners, list.get(), width, height);
  // Nothing is drawn when the detector found no corner.
  if (found != 0) draw_corners_8u(image, list.get(), width, drawMode);
  return 1;
}
