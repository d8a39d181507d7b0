// Per-pixel references of the SUSAN smoothing pass, written straight from
// the weight formulas (no tap lists, no shared helpers).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace susanref {

// Brightness weight for a difference d under threshold t, computed as trunc(100·exp(-q)) with x =
// d/t and q = x², or q = x⁶ when form is 6. For example, d = 20 and t = 20 give x = 1 and
// exp(-1)·100 = 36.8, so the weight is 36. A difference of 0 always gives 100.
inline int tableEntry(int d, int t, int form) {
  const float x = static_cast<float>(d) / static_cast<float>(t);
  float q = x * x;
  if (form == 6) q = q * q * q;
  return static_cast<uint8_t>(static_cast<int>(static_cast<float>(std::exp(-q) * 100.0)));
}

// Spatial weight trunc(100·exp(-(i²+j²)/s²)). For s = 1, (0,1) gives 36.8 → 36, (0,2) gives 1.8 →
// 1 and (2,2) gives 0.03 → 0, the values the mask test expects.
inline int maskEntry(int i, int j, float s) {
  return static_cast<uint8_t>(
      static_cast<int>(std::exp(static_cast<float>(i * i + j * j) / -(s * s)) * 100.0));
}

// trunc(1.5·s) + 1, clamped to 1..6. For example, s = 2 gives 3 + 1 = 4 and s = 4 gives 7, clamped
// to 6.
inline int radius(float s) {
  const int r = static_cast<int>(s * 1.5) + 1;
  return r < 1 ? 1 : (r > 6 ? 6 : r);
}

// One single-plane pass over a region: neighbours from src, estimate in dst.
inline void passC1(const std::vector<uint8_t>& src, std::vector<uint8_t>& dst, int width, int x0, int y0, int w,
                   int h, int t, float s) {
  // The window is (2R+1)² and is read with no bounds checks, so the caller's region must stay R
  // pixels inside every border of src.
  const int R = radius(s);
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      // The nucleus comes from dst, the incoming estimate, and neighbours come from src. Pixels
      // already written this pass therefore never feed later ones.
      const int c = dst[y * width + x];
      int64_t area = 0, total = 0;
      for (int i = -R; i <= R; ++i)
        for (int j = -R; j <= R; ++j) {
          const int v = src[(y + i) * width + x + j];
          // Spatial weight times brightness weight, at most 100 × 100 = 10000. The centre tap (i =
          // j = 0) is included.
          const int wgt = maskEntry(i, j, s) * tableEntry(c - v, t, 2);
          area += wgt;
          total += static_cast<int64_t>(wgt) * v;
        }
      // area is 0 only when every product truncated to zero; the pixel then keeps its estimate.
      // Otherwise the truncating quotient lies within the range of the window's src values.
      if (area != 0) dst[y * width + x] = static_cast<uint8_t>(total / area);
    }
}


// ---- the detectors, per pixel from their definition ----------------------------------------------------

// Offsets (row, column) of the 37-point mask less its nucleus (rows -3..3 of
// half-widths 1, 2, 3, 3, 3, 2, 1), or of the 8 neighbours.
inline std::vector<std::pair<int, int>> maskPoints(bool ring) {
  // Full mask: 3+5+7+7+7+5+3 = 37 points less the nucleus gives 36 offsets; the ring gives 8.
  // halfWidth is read only when ring is false.
  std::vector<std::pair<int, int>> pts;
  const int halfWidth[7] = {1, 2, 3, 3, 3, 2, 1};
  for (int dy = ring ? -1 : -3; dy <= (ring ? 1 : 3); ++dy)
    for (int dx = ring ? -1 : -halfWidth[dy + 3]; dx <= (ring ? 1 : halfWidth[dy + 3]); ++dx)
      if (dy != 0 || dx != 0) pts.push_back({dy, dx});
  return pts;
}

// The USAN weights c = table[nucleus - p] summed as area (from 100), first
// moments and second moments.
struct Usan {
  // n starts at 100, the nucleus's own weight at difference 0. The moment sums need no nucleus
  // term because its offsets are zero.
  int n = 100, x = 0, y = 0, x2 = 0, y2 = 0, xy = 0;
};
inline Usan usan(const std::vector<uint8_t>& img, int width, int i, int j, const uint8_t* table, bool ring) {
  Usan u;
  const int c = img[i * width + j];
  for (const auto& [dy, dx] : maskPoints(ring)) {
    // The index c − neighbour spans −255..255, so table must point into the middle of its storage.
    const int w = table[c - img[(i + dy) * width + j + dx]];
    u.n += w, u.x += dx * w, u.y += dy * w, u.x2 += dx * dx * w, u.y2 += dy * dy * w, u.xy += dx * dy * w;
  }
  return u;
}

// Response: limit - n where n <= limit, over rows and columns margin..size-1-margin.
inline std::vector<int> response(const std::vector<uint8_t>& img, int width, int height, const uint8_t* table,
                                 int limit, bool ring) {
  // Pixels inside the margin, and those with n above limit, keep response 0. The margin equals the
  // mask's reach (1 or 3), so usan never reads outside img.
  std::vector<int> r(img.size(), 0);
  const int margin = ring ? 1 : 3;
  for (int i = margin; i < height - margin; ++i)
    for (int j = margin; j < width - margin; ++j) {
      const int n = usan(img, width, i, j, table, ring).n;
      if (n <= limit) r[i * width + j] = limit - n;
    }
  return r;
}

// Edge marks on a map of 100s: 1 by the gradient test, 2 by the symmetry test.
inline std::vector<uint8_t> edges(const std::vector<uint8_t>& img, const std::vector<int>& r, int width, int height,
                                  const uint8_t* table, int limit, bool ring) {
  std::vector<uint8_t> mid(img.size(), 100);
  // The margin is one more than response()'s. The floor and ratio pick between the gradient test
  // and the symmetry test below.
  const int margin = ring ? 2 : 4, floor = ring ? 250 : 600;
  const double ratio = ring ? 0.4 : 0.9;
  auto at = [&](int i, int j) { return r[i * width + j]; };
  for (int i = margin; i < height - margin; ++i)
    for (int j = margin; j < width - margin; ++j) {
      const int m = at(i, j);
      // Only pixels with a positive response are tested. n is recovered from the stored response
      // as limit − m.
      if (m <= 0) continue;
      const Usan u = usan(img, width, i, j, table, ring);
      const int n = limit - m;
      auto maximum = [&](int a, int b) {
        // Non-maximum check along step (a,b): strictly above the forward neighbour and at least
        // the backward one, so only one of two equal neighbours survives. The full mask also
        // checks two steps out.
        const bool near = m > at(i + a, j + b) && m >= at(i - a, j - b);
        return ring ? near : near && m > at(i + 2 * a, j + 2 * b) && m >= at(i - 2 * a, j - 2 * b);
      };
      // Gradient case: n above the floor and the first-moment vector longer than ratio·n. For the
      // ring, n = 300 and (u.x, u.y) = (150, 0) gives 150 > 120.
      if (n > floor && std::sqrt(double(u.x) * u.x + double(u.y) * u.y) > ratio * n) {
        // A zero u.x forces |z| > 2, which gives step (1,0).
        float z = u.x == 0 ? 1000000.0f : float(u.y) / float(u.x);
        // The slope u.y/u.x is quantised to four steps: |z| < 0.5 gives (0,1), |z| > 2 gives
        // (1,0), and the middle range gives (1,1) for positive z or (−1,1) for negative z.
        const int a = std::fabs(z) < 0.5f ? 0 : (std::fabs(z) > 2.0f ? 1 : (z > 0 ? 1 : -1));
        const int b = std::fabs(z) > 2.0f ? 0 : 1;
        if (maximum(a, b)) mid[i * width + j] = 1;
        continue;
      }
      const float z = u.y2 == 0 ? 1000000.0f : float(u.x2) / float(u.y2);
      // Symmetry case: the ratio of second moments picks the axis. When x2 and y2 are comparable,
      // the sign of xy picks the diagonal; for example, x2 = y2 with xy > 0 gives (−1,1).
      const int a = z < 0.5f ? 0 : (z > 2.0f ? 1 : (u.xy > 0 ? -1 : 1));
      const int b = z > 2.0f ? 0 : 1;
      if (maximum(a, b)) mid[i * width + j] = 2;
    }
  return mid;
}

// x is the column and y the row. cogX and cogY are the scaled centroid offsets, and brightness is
// the pixel or block value; see the pushes below.
struct Corner {
  int x, y, cogX, cogY, brightness;
  bool operator==(const Corner&) const = default;
};

// Rounds halves away from zero: 2.5 → 3 and −2.5 → −3.
inline int nearestInt(float v) { return v >= 0 ? int(std::trunc(v + 0.5f)) : int(std::trunc(v - 0.5f)); }

// The corners and the response they leave: the full detector (centre of
// gravity and the three-pixel test, margin 5) or the fast one (margin 7).
inline std::vector<Corner> corners(const std::vector<uint8_t>& img, int width, int height, const uint8_t* table,
                                   int limit, bool fast, std::vector<int>& r) {
  // assign both resizes and zeroes r, so nothing from the caller's previous contents survives.
  r.assign(img.size(), 0);
  std::vector<int> cgx(img.size()), cgy(img.size());
  // The margin must cover the 7x7 suppression (reach 3) and, in fast mode, the 5x5 block (reach 2)
  // plus the mask's reach of 3.
  const int margin = fast ? 7 : 5;
  auto px = [&](int i, int j) { return int(img[i * width + j]); };
  for (int i = margin; i < height - margin; ++i)
    for (int j = margin; j < width - margin; ++j) {
      const Usan u = usan(img, width, i, j, table, false);
      // This is a strict test, unlike response(), which accepts n equal to limit.
      if (u.n >= limit) continue;
      if (fast) {
        r[i * width + j] = limit - u.n;
        continue;
      }
      // The centroid must lie further than n/√2 from the nucleus. With n = 120, n²/2 = 7200, so
      // (60, 60) scores exactly 7200 and is rejected. Since n ≥ 100, passing this test leaves a
      // non-zero dominant component for the division below.
      if (u.x * u.x + u.y * u.y <= u.n * u.n / 2) continue;
      int sum = 0;
      const int c = px(i, j);
      // Walks three pixels from the nucleus along the centroid direction. Each table entry is at
      // most 100, so a sum above 290 needs every one of the three to be at least 91.
      for (int k = 1; k <= 3; ++k) {
        // Column-dominant case: the column steps by ±k with the sign of u.x, and the row by
        // k·slope rounded. For u.x = −10 and u.y = 5, k = 1 reaches row +1, column −1.
        if (u.y * u.y < u.x * u.x) {
          const float d = float(u.y) / float(std::abs(u.x));
          sum += table[c - px(i + nearestInt(float(k) * d), j + k * (u.x > 0 ? 1 : -1))];
        } else {
          const float d = float(u.x) / float(std::abs(u.y));
          sum += table[c - px(i + k * (u.y > 0 ? 1 : -1), j + nearestInt(float(k) * d))];
        }
      }
      if (sum > 290) {
        r[i * width + j] = limit - u.n;
        // The offsets are scaled by 51 and divided by n with C++ truncation toward zero.
        cgx[i * width + j] = 51 * u.x / u.n;
        cgy[i * width + j] = 51 * u.y / u.n;
      }
    }
  std::vector<Corner> list;
  for (int i = margin; i < height - margin; ++i)
    for (int j = margin; j < width - margin; ++j) {
      const int v = r[i * width + j];
      bool corner = v > 0;
      // 7x7 suppression: v must beat earlier pixels in raster order strictly and later ones or
      // equal. Of two equal neighbouring responses, only the earlier one survives.
      for (int di = -3; di <= 3; ++di)
        for (int dj = -3; dj <= 3; ++dj) {
          const int o = r[(i + di) * width + j + dj];
          if (di < 0 || (di == 0 && dj < 0)) corner = corner && v > o;
          if (di > 0 || (di == 0 && dj > 0)) corner = corner && v >= o;
        }
      if (!corner) continue;
      if (!fast) {
        list.push_back({j, i, cgx[i * width + j], cgy[i * width + j], px(i, j)});
        continue;
      }
      // In the fast detector, brightness is the truncated mean of the 5x5 block. The centroid uses
      // column and row sums weighted −2, −1, 0, 1, 2 and divided by 15; for column sums 0, 0, 0,
      // 0, 500, cogX = 1000 / 15 = 66.
      int block = 0, col[5] = {}, row[5] = {};
      for (int di = -2; di <= 2; ++di)
        for (int dj = -2; dj <= 2; ++dj) {
          block += px(i + di, j + dj);
          col[dj + 2] += px(i + di, j + dj);
          row[di + 2] += px(i + di, j + dj);
        }
      list.push_back({j, i, (2 * (col[4] - col[0]) + col[3] - col[1]) / 15,
                      (2 * (row[4] - row[0]) + row[3] - row[1]) / 15, block / 25});
    }
  return list;
}

}  // namespace susanref
