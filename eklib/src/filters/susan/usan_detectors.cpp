// SUSAN feature detectors: USAN responses over the 37-point circular mask or
// the 3x3 neighbourhood, edges with non-maximum suppression, edge thinning,
// and the two corner detectors.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "filters/susan/kxsnfilter.h"
#include "filters/susan/susan_plan.h"

namespace {

// Offset of a mask point from the nucleus, rows first (dy) and then columns (dx).
struct Point {
  int dy, dx;
};

// The 36 points of the circular mask around the nucleus, in row order.
constexpr Point kCircle[36] = {
    {-3, -1}, {-3, 0}, {-3, 1},                                          //
    {-2, -2}, {-2, -1}, {-2, 0}, {-2, 1}, {-2, 2},                       //
    {-1, -3}, {-1, -2}, {-1, -1}, {-1, 0}, {-1, 1}, {-1, 2}, {-1, 3},    //
    {0, -3},  {0, -2},  {0, -1},  {0, 1},   {0, 2},   {0, 3},            //
    {1, -3},  {1, -2},  {1, -1},  {1, 0},   {1, 1},   {1, 2},  {1, 3},   //
    {2, -2},  {2, -1},  {2, 0},   {2, 1},   {2, 2},                      //
    {3, -1},  {3, 0},   {3, 1}};

// The 8 neighbours in the order NW N NE W E SW S SE.
constexpr Point kRing[8] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};

// Sums the brightness-table entries of nucleus minus neighbour over the points in pts: t sits on
// the nucleus value, so t[-v] is entry (nucleus - v), always within -255..255. The starting 100 is
// the nucleus's own entry 0. For kCircle the result lies in 100..3700; for kRing in 100..900.
template <int N>
[[nodiscard]] int usanArea(const uint8_t* p, int width, const uint8_t* table, const Point (&pts)[N]) {
  const uint8_t* t = table + *p;
  int n = 100;
  for (const Point& q : pts) n += t[-p[q.dy * width + q.dx]];
  return n;
}

// USAN area with early abandoning: stops as soon as n reaches limit.
[[nodiscard]] int usanAreaBelow(const uint8_t* p, int width, const uint8_t* table, int limit) {
  // Once the loop breaks the returned sum is already at least limit, so callers compare it with
  // limit and read no exact area from it.
  const uint8_t* t = table + *p;
  int n = 100;
  for (const Point& q : kCircle) {
    n += t[-p[q.dy * width + q.dx]];
    if (n >= limit) break;
  }
  return n;
}

// First and second moments of the mask offsets, each weighted by that neighbour's table entry; the
// nucleus has offset zero and adds nothing.
struct Moments {
  int x = 0, y = 0, x2 = 0, y2 = 0, xy = 0;
};

template <int N>
Moments moments(const uint8_t* p, int width, const uint8_t* table, const Point (&pts)[N]) {
  const uint8_t* t = table + *p;
  Moments m;
  for (const Point& q : pts) {
    const int c = t[-p[q.dy * width + q.dx]];
    m.x += q.dx * c;
    m.y += q.dy * c;
    m.x2 += q.dx * q.dx * c;
    m.y2 += q.dy * q.dy * c;
    m.xy += q.dx * q.dy * c;
  }
  return m;
}

// The element count is formed in size_t, so width times height does not overflow int inside
// memset's size.
void zero(int* r, int width, int height) { std::memset(r, 0, sizeof(int) * static_cast<size_t>(width) * height); }

template <int N>
void responsePass(const uint8_t* image, int* r, const uint8_t* table, int limit, int width, int height, int margin,
                  const Point (&pts)[N]) {
  // Every pixel starts at 0, so the margin rows and columns keep a zero response for later
  // neighbour reads.
  zero(r, width, height);
  for (int i = margin; i < height - margin; ++i)
    for (int j = margin; j < width - margin; ++j) {
      const int n = usanArea(image + i * width + j, width, table, pts);
      // Response is limit - n only where n <= limit, else 0; for example limit 2650 and n 1000
      // give 1650.
      if (n <= limit) r[i * width + j] = limit - n;
    }
}

// Direction of the gradient test: y/x of the first moments.
void gradientDirection(int x, int y, int& a, int& b) {
  // a is the row step and b the column step. x == 0 counts as a huge ratio, giving a vertical
  // step. For example x 10 and y 3 give z 0.3 and the step (0, 1); a signed ratio between 0.5 and
  // 2 picks a diagonal.
  float z = x == 0 ? 1000000.0f : static_cast<float>(y) / static_cast<float>(x);
  const bool positive = z > 0;
  z = std::fabs(z);
  if (z < 0.5f) {
    a = 0, b = 1;
  } else if (z > 2.0f) {
    a = 1, b = 0;
  } else {
    a = positive ? 1 : -1, b = 1;
  }
}

// Direction of the symmetry test: ratio of the second moments.
void symmetryDirection(const Moments& m, int& a, int& b) {
  // m.y2 == 0 counts as a huge ratio, giving a vertical step; on the diagonal the sign of the
  // cross moment m.xy picks which diagonal.
  const float z = m.y2 == 0 ? 1000000.0f : static_cast<float>(m.x2) / static_cast<float>(m.y2);
  if (z < 0.5f) {
    a = 0, b = 1;
  } else if (z > 2.0f) {
    a = 1, b = 0;
  } else {
    a = m.xy > 0 ? -1 : 1, b = 1;
  }
}

// Non-maximum test along (a, b): strict ahead, non-strict behind, at one or
// two steps.
[[nodiscard]] bool isMaximum(const int* r, int width, int i, int j, int a, int b, bool twoSteps) {
  const int m = r[i * width + j];
  const int s = a * width + b;
  const int* p = r + i * width + j;
  // s is the flat offset of one step in r. A strict test ahead with a non-strict one behind keeps
  // exactly one pixel of a run of equal responses along the step.
  if (!(m > p[s] && m >= p[-s])) return false;
  return !twoSteps || (m > p[2 * s] && m >= p[-2 * s]);
}

template <int N>
void markEdges(const uint8_t* image, const int* r, uint8_t* mid, const uint8_t* table, int limit, int width,
               int height, int margin, int gradientFloor, double gradientRatio, const Point (&pts)[N],
               bool twoSteps) {
  // Only pixels with a positive response are tested, and mid is written only where a maximum is
  // found, so the caller presets every other byte. The margin keeps the furthest neighbour read
  // (two steps) inside r.
  for (int i = margin; i < height - margin; ++i)
    for (int j = margin; j < width - margin; ++j) {
      const int m = r[i * width + j];
      if (m <= 0) continue;
      const int n = limit - m;
      const Moments mo = moments(image + i * width + j, width, table, pts);
      int a = 0, b = 0;
      // The gradient direction, marked 1, is used only when the area exceeds gradientFloor and the
      // first-moment length exceeds gradientRatio times n; for example n 700 on the circle needs a
      // length above 630. Otherwise the second moments choose, marked 2.
      if (n > gradientFloor) {
        const double len = std::sqrt(static_cast<double>(mo.x) * mo.x + static_cast<double>(mo.y) * mo.y);
        if (len > gradientRatio * n) {
          gradientDirection(mo.x, mo.y, a, b);
          if (isMaximum(r, width, i, j, a, b, twoSteps)) mid[i * width + j] = 1;
          continue;
        }
      }
      symmetryDirection(mo, a, b);
      if (isMaximum(r, width, i, j, a, b, twoSteps)) mid[i * width + j] = 2;
    }
}

// Round half away from zero.
[[nodiscard]] int nearest(float v) { return v >= 0 ? static_cast<int>(v + 0.5f) : static_cast<int>(v - 0.5f); }

// Corners: local maxima of r over a 7x7 block, strict against the 24 before
// and non-strict against the 24 after in scan order. Stops one record short
// of the list's end to keep room for the end record.
template <class Fill>
void collectCorners(const int* r, CornerRecord* list, int width, int height, int margin, Fill fill) {
  // The 7x7 test reads three pixels around each candidate, so callers pass a margin of at least 3.
  // Among equal responses only the earliest in scan order passes, because an equal value before
  // the candidate fails the strict test.
  int count = 0;
  for (int i = margin; i < height - margin && count < kCornerListSize - 1; ++i)
    for (int j = margin; j < width - margin; ++j) {
      const int* p = r + i * width + j;
      const int v = *p;
      if (v <= 0) continue;
      bool corner = true;
      for (int di = -3; di <= 3 && corner; ++di)
        for (int dj = -3; dj <= 3; ++dj) {
          if (di == 0 && dj == 0) continue;
          const int o = p[di * width + dj];
          const bool before = di < 0 || (di == 0 && dj < 0);
          if (before ? !(v > o) : !(v >= o)) {
            corner = false;
            break;
          }
        }
      if (!corner) continue;
      CornerRecord& rec = list[count++];
      rec.x = j;
      rec.y = i;
      rec.flag = 0;
      fill(rec, i, j);
      // This break leaves the column loop and the row condition then ends the scan, so count never
      // exceeds kCornerListSize - 1.
      if (count == kCornerListSize - 1) break;
    }
  // The end record goes at index count, which stays within the kCornerListSize records.
  list[count] = CornerRecord{0, 0, 7, 0, 0, 0};
}

}  // namespace

int usan_response_8u(const uint8_t* image, int* r, const uint8_t* table, int maxNo, int width, int height) {
  // Margin 3 is the circle's radius, so every mask read stays inside the image.
  responsePass(image, r, table, maxNo, width, height, 3, kCircle);
  return 1;
}

int usan_response3x3_8u(const uint8_t* image, int* r, const uint8_t* table, int /*maxNo*/, int width, int height) {
  // The 3x3 forms ignore maxNo and use the fixed limit 730, below the 900 maximum of nine points.
  responsePass(image, r, table, 730, width, height, 1, kRing);
  return 1;
}

int usan_edges_8u(const uint8_t* image, int* r, uint8_t* mid, const uint8_t* table, int maxNo, int width,
                  int height) {
  responsePass(image, r, table, maxNo, width, height, 3, kCircle);
  // Margin 4 with two-step maxima reads r no closer than two pixels to an edge.
  markEdges(image, r, mid, table, maxNo, width, height, 4, 600, 0.9, kCircle, true);
  return 1;
}

int usan_edges3x3_8u(const uint8_t* image, int* r, uint8_t* mid, const uint8_t* table, int /*maxNo*/, int width,
                     int height) {
  responsePass(image, r, table, 730, width, height, 1, kRing);
  markEdges(image, r, mid, table, 730, width, height, 2, 250, 0.4, kRing, false);
  return 1;
}

namespace {

// Line-end extension weights: per existing neighbour (rows) the factor of
// each ring position, NW N NE W E SW S SE.
constexpr int kExtend[8][8] = {
    {0, 0, 2, 0, 3, 2, 3, 4}, {0, 0, 0, 2, 2, 3, 4, 3}, {2, 0, 0, 3, 0, 4, 3, 2}, {0, 2, 3, 0, 4, 0, 2, 3},
    {3, 2, 0, 4, 0, 3, 2, 0}, {2, 3, 4, 0, 3, 0, 0, 2}, {3, 4, 3, 2, 2, 0, 0, 0}, {4, 3, 2, 3, 0, 2, 0, 0}};

enum { NW, N, NE, W, E, SW, S, SE };

}  // namespace

void usan_thin_edges(const int* r, uint8_t* mid, int width, int height) {
  // Bytes below 8 count as edge: marks 1 to 6 from detection and extension, 3 from a diagonal
  // shift.
  auto edge = [&](int i, int j) { return mid[i * width + j] < 8; };
  for (int i = 4; i < height - 4; ++i) {
    for (int j = 4; j < width - 4; ++j) {
      uint8_t& here = mid[i * width + j];
      if (here >= 8) continue;
      bool nb[8];
      int k = 0;
      for (int q = 0; q < 8; ++q) {
        nb[q] = edge(i + kRing[q].dy, j + kRing[q].dx);
        k += nb[q];
      }
      // Moves the scan back so that the next visited pixel is at (row, col+1).
      auto stepBack = [&](int row, int col) {
        i = row < 4 ? 4 : row;
        j = col < 4 ? 4 : col;
      };
      // An edge pixel with no edge neighbour is cleared.
      if (k == 0) {
        here = 100;
        continue;
      }
      // A line end marked below 6 is extended onto the ring position whose response, scaled by the
      // kExtend row of its one neighbour, is largest. Each extension raises the mark (at least 4,
      // then here + 1), so a chain of extensions stops once a mark reaches 6.
      if (k == 1 && here < 6) {
        int e = 0;
        while (!nb[e]) ++e;
        // A response may come near the int range (the edge limit reaches
        // it), so its weighted value is formed in 64 bits.
        int64_t best = 0;
        int bestQ = -1;
        for (int q = 0; q < 8; ++q) {
          const int64_t v = int64_t{r[(i + kRing[q].dy) * width + j + kRing[q].dx]} * kExtend[e][q];
          if (v > best) best = v, bestQ = q;
        }
        if (bestQ >= 0) {
          const int a = kRing[bestQ].dy + 1, b = kRing[bestQ].dx + 1;
          mid[(i + a - 1) * width + j + b - 1] = static_cast<uint8_t>(here < 4 ? 4 : here + 1);
          // Positions NW to W lie before the scan point, so the scan steps back to visit the new
          // pixel next. The clamp at 4 keeps the scan inside its bounds.
          if (bestQ <= W) stepBack(i - 1 + a, j - 2 + b);
        }
        continue;
      }
      if (k == 2) {
        int q = -1;
        // Two diagonal neighbours on one side: the pixel between them, on q, takes the edge (mark
        // 3) when its response exceeds 0.7 of this one's and the three pixels beyond it are not
        // edges.
        if (nb[NW] && nb[NE]) q = N;
        else if (nb[NW] && nb[SW]) q = W;
        else if (nb[NE] && nb[SE]) q = E;
        else if (nb[SW] && nb[SE]) q = S;
        if (q >= 0) {
          const int di = kRing[q].dy, dj = kRing[q].dx;
          const float ratio = static_cast<float>(r[(i + di) * width + j + dj]) / static_cast<float>(r[i * width + j]);
          // The three pixels two steps out across the side of q.
          const int oi = i + 2 * di, oj = j + 2 * dj;
          const bool clear = di != 0 ? !edge(oi, oj - 1) && !edge(oi, oj) && !edge(oi, oj + 1)
                                     : !edge(oi - 1, oj) && !edge(oi, oj) && !edge(oi + 1, oj);
          if (static_cast<double>(ratio) > 0.7 && clear) {
            here = 100;
            mid[(i + di) * width + j + dj] = 3;
          }
          continue;
        }
        const bool vertical = nb[N] != nb[S], horizontal = nb[E] != nb[W];
        // An L of one vertical and one horizontal neighbour: the corner pixel is cleared when
        // either arm continues outward, and the scan steps back one pixel.
        if (nb[N] + nb[S] + nb[E] + nb[W] == 2 && vertical && horizontal) {
          const bool goes = (nb[N] && (edge(i - 2, j - 1) || edge(i - 2, j + 1))) ||
                            (nb[W] && (edge(i - 1, j - 2) || edge(i + 1, j - 2))) ||
                            (nb[E] && (edge(i - 1, j + 2) || edge(i + 1, j + 2))) ||
                            (nb[S] && (edge(i + 2, j - 1) || edge(i + 2, j + 1)));
          if (goes) {
            here = 100;
            stepBack(i - 1, j - 2);
          }
        }
        continue;
      }
      // With three or more neighbours, at least two of them orthogonal, the pixel is cleared when
      // fewer than two quadrants show a transition.
      if (k >= 3 && nb[N] + nb[S] + nb[E] + nb[W] >= 2) {
        const bool qnw = nb[NW] || nb[N], qne = nb[NE] || nb[E], qse = nb[SE] || nb[S], qsw = nb[SW] || nb[W];
        const int transitions = (qnw && !nb[W]) + (qne && !nb[N]) + (qse && !nb[E]) + (qsw && !nb[S]);
        if (transitions < 2) {
          here = 100;
          stepBack(i - 1, j - 2);
        }
      }
    }
  }
}

int usan_corners_8u(const uint8_t* image, int* r, const uint8_t* table, int maxNo, CornerRecord* list, int width,
                    int height) {
  // r is zeroed first, so a failed allocation still leaves an all-zero response and an empty list.
  zero(r, width, height);
  const size_t count = static_cast<size_t>(width) * height;
  auto cgx = susan::scratch<int>(count);
  auto cgy = susan::scratch<int>(count);
  if (!cgx || !cgy) {
    list[0] = CornerRecord{0, 0, 7, 0, 0, 0};
    return 0;
  }
  for (int i = 5; i < height - 5; ++i)
    for (int j = 5; j < width - 5; ++j) {
      const uint8_t* p = image + i * width + j;
      const int n = usanAreaBelow(p, width, table, maxNo);
      // The area is only checked against maxNo, which is why the early-abandoning sum is enough
      // here.
      if (n >= maxNo) continue;
      const Moments mo = moments(p, width, table, kCircle);
      const int x = mo.x, y = mo.y;
      // The centroid offset must exceed n divided by the square root of 2 (integer arithmetic);
      // for example n 1000 needs x*x + y*y above 500000.
      if (x * x + y * y <= n * n / 2) continue;
      const uint8_t* t = table + *p;
      int sum = 0;
      // Three pixels are sampled along the centroid direction, stepping one unit on the larger
      // axis and rounding the other; since |d| <= 1, every read stays within 3 pixels, inside the
      // margin of 5.
      if (y * y < x * x) {
        const float d = static_cast<float>(y) / static_cast<float>(std::abs(x));
        const int s = x > 0 ? 1 : -1;
        for (int k = 1; k <= 3; ++k) sum += t[-p[nearest(k * d) * width + k * s]];
      } else {
        const float d = static_cast<float>(x) / static_cast<float>(std::abs(y));
        const int s = y > 0 ? 1 : -1;
        for (int k = 1; k <= 3; ++k) sum += t[-p[k * s * width + nearest(k * d)]];
      }
      // The three entries are each at most 100, so a sum above 290 needs every one above 90.
      if (sum > 290) {
        r[i * width + j] = maxNo - n;
        // The centroid is scaled by 51/n with truncating division, stored per pixel for the record
        // fill.
        cgx[i * width + j] = 51 * x / n;
        cgy[i * width + j] = 51 * y / n;
      }
    }
  collectCorners(r, list, width, height, 5, [&](CornerRecord& rec, int i, int j) {
    rec.cogX = cgx[i * width + j];
    rec.cogY = cgy[i * width + j];
    rec.brightness = image[i * width + j];
  });
  return 1;
}

int usan_corners_fast_8u(const uint8_t* image, int* r, const uint8_t* table, int maxNo, CornerRecord* list, int width,
                         int height) {
  zero(r, width, height);
  for (int i = 7; i < height - 7; ++i)
    for (int j = 7; j < width - 7; ++j) {
      const int n = usanAreaBelow(image + i * width + j, width, table, maxNo);
      // The fast detector keeps only the area test, with no centroid or direction checks.
      if (n < maxNo) r[i * width + j] = maxNo - n;
    }
  collectCorners(r, list, width, height, 7, [&](CornerRecord& rec, int i, int j) {
    int sum = 0, col[5] = {}, row[5] = {};
    for (int di = -2; di <= 2; ++di)
      for (int dj = -2; dj <= 2; ++dj) {
        const int v = image[(i + di) * width + j + dj];
        sum += v;
        col[dj + 2] += v;
        row[di + 2] += v;
      }
    rec.brightness = sum / 25;
    // Centre of gravity from the 5x5 column and row sums, weighted -2, -1, 0, 1, 2 and divided by
    // 15. For example, column sums 0, 0, 0, 0 and 150 give cogX 20.
    rec.cogX = (2 * (col[4] - col[0]) + col[3] - col[1]) / 15;
    rec.cogY = (2 * (row[4] - row[0]) + row[3] - row[1]) / 15;
  });
  return 1;
}
