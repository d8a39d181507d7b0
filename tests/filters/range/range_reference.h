// Per-pixel references of the range-weighted filters, written from their
// definition: for every pixel of the rectangle the sums over frame, dy, dx
// in this order, the weights formed sample by sample; the despeckle median is
// a sort of the nine samples. They follow the library's documented answers
// for degenerate widths and zero sums, and take only accepted arguments.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "filters/susan/kxsnfilter.h"
#include "image/core/image.h"
#include "image/core/planes.h"

namespace rangeref {

enum class Kind { kC1, kP3, kYC };

// Number of spatial sigmas a member reads: 1 for kC1, 3 for kP3 and 2 for kYC. It sets the loop
// length in spatial and the count passed to radiusFromSigma.
inline int widthsOf(Kind k) { return k == Kind::kC1 ? 1 : (k == Kind::kP3 ? 3 : 2); }
// Only kC1 filters a single plane. The other two members read and write all three planes; kYC
// keeps plane 0 apart and handles planes 1 and 2 as a pair.
inline int planesOf(Kind k) { return k == Kind::kC1 ? 1 : 3; }

// One view over Image and PlanarImage records.
template <class T>
struct View {
  // For an Image all three entries hold the same plane, so the per-pixel loops can read three
  // planes without checking the kind; only the first nP planes are ever written.
  Plane<T> p[3];
  int width, height;
};
template <class T>
View<T> view(Image<T>& img) {
  const Plane<T> q = planeOf(img, 0);
  return {{q, q, q}, img.width, img.height};
}
template <class T>
View<T> view(PlanarImage<T>& img) {
  return {{planeOf(img, 0), planeOf(img, 1), planeOf(img, 2)}, img.width, img.height};
}

// Exponent of the spatial Gaussian, -d2/s². A zero offset returns 0 directly, so the centre weight
// is exp(0) = 1 even when s is 0, where -0/0 would give NaN. Example: d2 = 2, s = 1.5 gives
// -0.889, which exp turns into 0.411.
inline float expo(int d2, float s) { return d2 == 0 ? 0.0f : static_cast<float>(-d2) / (s * s); }

// Spatial weights of one offset as each member forms them.
inline void spatial(Kind k, int d2, float fw, const float* s, float* w) {
  // For kP3 each product fw·exp is formed in double and narrowed to float once. w[0] takes the
  // double exponential of the widened exponent; w[1] and w[2] take the float exponential and then
  // widen it.
  if (k == Kind::kP3) {
    w[0] = static_cast<float>(double(fw) * std::exp(double(expo(d2, s[0]))));
    w[1] = static_cast<float>(double(fw) * double(std::exp(expo(d2, s[1]))));
    w[2] = static_cast<float>(double(fw) * double(std::exp(expo(d2, s[2]))));
  } else {
    // The other members form the product in float.
    for (int c = 0; c < widthsOf(k); ++c) w[c] = std::exp(expo(d2, s[c])) * fw;
  }
}

// 8-bit range weight 250·exp(-(i/h)²), truncated. Example: h = 10, i = 10 gives 250·0.3679 =
// 91.97, so 91. When h is not positive (NaN included), only a zero difference gets 250 and every
// other difference gets 0.
inline int table8(float h, int i) {
  if (!(h > 0.0f)) return i == 0 ? 250 : 0;
  const double q = i / double(h);
  return int(250.0 * std::exp(-q * q));
}

// Spatial weight in 1/128 units, truncated by the int64 conversion and reduced to its low 8 bits.
// Products at or above 2^31 give 0. Example: w = 1 gives 128; w = 0.6 gives 76.8, so 76.
inline int kOf(float w) {
  const float p = 128.0f * w;
  return p >= 2147483648.0f ? 0 : int(int64_t(p) & 255);
}

// t k / 128 rounded half to even, at most 255.
inline int gOf(int t, int k) {
  // Example: t = 91, k = 76 gives p = 6916, q = 54, rem = 4, so 54. On a tie, t = 1, k = 64 gives
  // q = 0, rem = 64, and stays 0 because q is even; t = 3, k = 64 gives q = 1, rem = 64, and
  // rounds up to 2.
  const int p = t * k, q = p / 128, rem = p % 128;
  const int g = rem > 64 || (rem == 64 && (q & 1)) ? q + 1 : q;
  return std::min(g, 255);
}

// NaN becomes 0. nearbyint follows the current rounding mode, which by default sends ties to even
// (2.5 gives 2); the result is then limited to 0..255.
inline uint8_t round8(float v) {
  if (!(v == v)) return 0;
  const float r = std::nearbyint(v);
  return uint8_t(std::clamp(r, 0.0f, 255.0f));
}

template <class T>
T median9(const Plane<T>& p, int x, int y) {
  T v[9];
  int n = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) v[n++] = p.rowPtr(y + dy)[x + dx];
  std::sort(v, v + 9);
  return v[4];
}

// ---- 8-bit ----------------------------------------------------------------------

template <class R>
int filter8u(Kind kind, R* frames[], int n, R* current, const int* roi, const float* h, const float* s,
             const float* fw, int inc) {
  // The radius follows from the sigmas. The rectangle needs r pixels of margin on every side and 1
  // to 7 frames are accepted; otherwise the function returns 0 before anything is written.
  const int r = radiusFromSigma(s, widthsOf(kind));
  View<uint8_t> c = view(*current);
  if (n < 1 || n > 7 || roi[0] < r || roi[1] < r || c.width - roi[0] - roi[2] < r || c.height - roi[1] - roi[3] < r)
    return 0;
  std::vector<View<uint8_t>> F;
  for (int f = 0; f < n; ++f) F.push_back(view(*frames[f]));
  const int nP = planesOf(kind);
  // The sums start slightly above zero, so a pixel where no sample passes divides 0 by a tiny
  // value and gets 0. round8 then turns that sum into a zero mask, and the median is kept for that
  // pixel.
  const float start = kind == Kind::kC1 ? 1e-12f : (kind == Kind::kP3 ? 1e-11f : 1e-7f);
  // out keeps three slots per pixel. mask keeps two: the plane-0 sum and the kYC chroma sum.
  std::vector<uint8_t> out(size_t(roi[2]) * roi[3] * 3), mask(size_t(roi[2]) * roi[3] * 2);
  for (int y = 0; y < roi[3]; ++y)
    for (int x = 0; x < roi[2]; ++x) {
      const int px = roi[0] + x, py = roi[1] + y;
      // W[1] is used only by kYC.
      float W[2] = {start, start}, A[3] = {0, 0, 0};
      int cur[3];
      for (int p = 0; p < 3; ++p) cur[p] = c.p[p].rowPtr(py)[px];
      for (int f = 0; f < n; ++f)
        for (int dy = -r; dy <= r; ++dy)
          for (int dx = -r; dx <= r; ++dx) {
            // When inc is 0, each frame's centre sample is skipped unless that frame's weight is
            // below 1. Example: a frame weighted 0.9 keeps its centre.
            if (dx == 0 && dy == 0 && inc == 0 && !(fw[f] < 1.0f)) continue;
            float w[3] = {0, 0, 0};
            spatial(kind, dx * dx + dy * dy, fw[f], s, w);
            int v[3];
            for (int p = 0; p < 3; ++p) v[p] = F[f].p[p].rowPtr(py + dy)[px + dx];
            auto d = [&](int p) { return std::abs(v[p] - cur[p]); };
            if (kind == Kind::kC1) {
              // The spatial weight must exceed 0.05; a NaN weight fails the test and is skipped
              // too.
              if (!(w[0] > 0.05f)) continue;
              // Example: h = 10, difference 10, w = 0.6 gives table 91 and k = 76, so g = gOf(91,
              // 76) = 54.
              const int g = gOf(table8(h[0], d(0)), kOf(w[0]));
              W[0] += float(g);
              A[0] += float(g * v[0]);
            } else if (kind == Kind::kP3) {
              if (!(w[0] > 0.05f || w[1] > 0.05f || w[2] > 0.05f)) continue;
              // One k, taken from plane 0's spatial weight, scales all three range weights. The
              // minimum means a large difference in any single plane lowers the shared weight. The
              // sample enters if any plane's spatial weight passes.
              const int k = kOf(w[0]);
              int g = 255;
              for (int p = 0; p < 3; ++p) g = std::min(g, gOf(table8(h[p], d(p)), k));
              W[0] += float(g);
              for (int p = 0; p < 3; ++p) A[p] += float(g * v[p]);
            } else {
              if (w[0] > 0.05f) {
                const int g = gOf(table8(h[0], d(0)), kOf(w[0]));
                W[0] += float(g);
                A[0] += float(g * v[0]);
              }
              if (w[1] > 0.05f) {
                const int k = kOf(w[1]);
                // The luma difference inside the chroma weight uses the threshold of the plane
                // with the larger spatial sigma; on a tie it uses h[1].
                const float hl = s[0] > s[1] ? h[0] : h[1];
                const int g = std::min({gOf(table8(hl, d(0)), k), gOf(table8(h[1], d(1)), k),
                                        gOf(table8(h[1], d(2)), k)});
                W[1] += float(g);
                A[1] += float(g * v[1]);
                A[2] += float(g * v[2]);
              }
            }
          }
      const size_t i = size_t(y) * roi[2] + x;
      if (kind == Kind::kC1) {
        out[3 * i] = round8(A[0] / W[0]);
      } else if (kind == Kind::kP3) {
        // A multiply by the reciprocal and a plain division can differ in the last bit, so each
        // member keeps its own form.
        const float rcp = 1.0f / W[0];
        for (int p = 0; p < 3; ++p) out[3 * i + p] = round8(A[p] * rcp);
      } else {
        out[3 * i] = round8(A[0] / W[0]);
        const float rcp = 1.0f / W[1];
        out[3 * i + 1] = round8(A[1] * rcp);
        out[3 * i + 2] = round8(A[2] * rcp);
      }
      // The masks: the sums converted to 8 bits, rounded (truncated for the
      // three-plane member), non-zero.
      if (kind == Kind::kP3) {
        mask[2 * i] = std::trunc(std::min(W[0], 255.0f)) != 0.0f;
      } else {
        mask[2 * i] = round8(W[0]) != 0;
        mask[2 * i + 1] = round8(W[1]) != 0;
      }
    }
  // All medians are taken from the current image before the write loop below changes it. Likewise,
  // every output was computed before any pixel was written, so no filtered value feeds another
  // pixel.
  std::vector<uint8_t> med(out.size());
  if (inc == 0)
    for (int y = 0; y < roi[3]; ++y)
      for (int x = 0; x < roi[2]; ++x)
        for (int p = 0; p < nP; ++p)
          med[3 * (size_t(y) * roi[2] + x) + p] = median9(c.p[p], roi[0] + x, roi[1] + y);
  for (int y = 0; y < roi[3]; ++y)
    for (int x = 0; x < roi[2]; ++x)
      for (int p = 0; p < nP; ++p) {
        const size_t i = size_t(y) * roi[2] + x;
        // In incremental mode the filtered value is always taken. Otherwise the mask decides, and
        // kYC's planes 1 and 2 read the second mask.
        const bool take = inc != 0 || mask[2 * i + (kind == Kind::kYC && p > 0 ? 1 : 0)];
        c.p[p].rowPtr(roi[1] + y)[roi[0] + x] = take ? out[3 * i + p] : med[3 * i + p];
      }
  return 1;
}

// ---- float ----------------------------------------------------------------------

// The 13-knot curve, searched interval by interval.
inline float curve(float h, float d) {
  // When h is not positive, the curve gives 1 at a zero difference, 1e-20 for a positive one, and
  // 0 for anything else, including NaN.
  if (!(h > 0.0f)) return d == 0.0f ? 1.0f : (d > 0.0f ? 1e-20f : 0.0f);
  const float sc[12] = {0.0f, 0.15f, 0.25f, 0.5f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 2.25f, 3.0f, 5.0f};
  const float val[13] = {1.0f,     0.97775f, 0.93941f,  0.7788f,    0.36788f,    0.20961f, 0.1054f,
                         0.046771f, 0.018316f, 0.0063297f, 0.00012341f, 1.3888e-11f, 1e-20f};
  float L[13];
  L[0] = 0.0f;
  // The knots are fixed multiples of h. The last knot, 1e20, makes the final interval cover any
  // finite difference below it.
  for (int k = 1; k < 12; ++k) L[k] = sc[k] * h;
  L[12] = 1e20f;
  for (int k = 0; k < 12; ++k)
    if (L[k] <= d && d < L[k + 1]) {
      // Linear interpolation in double between neighbouring knots. Example: h = 10, d = 7 lies
      // between 5 and 10, giving 0.7788 + 2·(0.36788 - 0.7788)/5 = 0.61443.
      const double slope = (double(val[k + 1]) - double(val[k])) / (double(L[k + 1]) - double(L[k]));
      return float(double(val[k]) + (double(d) - double(L[k])) * slope);
    }
  // Reached only when d is at least 1e20 (giving 1e-20) or NaN (giving 0).
  return d == d ? 1e-20f : 0.0f;
}

// The float despeckle median: every sample rounded to a 16-bit integer, the
// interior (one pixel in) the 3x3 median of those.
template <class R>
void median32f(R& img) {
  // The median covers the whole image, not only the rectangle. An Image has one plane; a
  // PlanarImage has three.
  View<float> v = view(img);
  const int nP = std::is_same_v<R, Image<float>> ? 1 : 3;
  for (int p = 0; p < nP; ++p) {
    std::vector<float> q(size_t(v.width) * v.height);
    for (int y = 0; y < v.height; ++y)
      for (int x = 0; x < v.width; ++x) {
        const float a = v.p[p].rowPtr(y)[x];
        // NaN becomes 0. Every other sample is rounded and limited to the signed 16-bit range
        // before the median is taken.
        q[size_t(y) * v.width + x] = a == a ? std::clamp(std::nearbyint(a), -32768.0f, 32767.0f) : 0.0f;
      }
    // The row stride is the row's byte width, width times the float size.
    Plane<float> qp{q.data(), int32_t(v.width * sizeof(float))};
    for (int y = 0; y < v.height; ++y)
      for (int x = 0; x < v.width; ++x) {
        const bool inner = x > 0 && y > 0 && x < v.width - 1 && y < v.height - 1;
        // Medians read the rounded copy q rather than the plane being written, so earlier writes
        // never feed later medians. Border pixels keep their rounded sample.
        v.p[p].rowPtr(y)[x] = inner ? median9(qp, x, y) : q[size_t(y) * v.width + x];
      }
  }
}

template <class R>
int filter32f(Kind kind, R* frames[], int n, R* current, const int* roi, const float* h, const float* s,
              const float* fw, int inc) {
  const int r = radiusFromSigma(s, widthsOf(kind));
  View<float> c = view(*current);
  if (n < 1 || n > 7 || roi[0] < r || roi[1] < r || c.width - roi[0] - roi[2] < r || c.height - roi[1] - roi[3] < r)
    return 0;
  std::vector<View<float>> F;
  for (int f = 0; f < n; ++f) F.push_back(view(*frames[f]));
  const int nP = planesOf(kind);
  // kC1 starts both sums at 1e-20, so an empty pixel yields 1e-20/1e-20 = 1. Its sum stays below
  // 1e-10, though, so that value is never written. kYC starts at 0 and falls back to the current
  // sample instead.
  const float startW = kind == Kind::kC1 ? 1e-20f : (kind == Kind::kP3 ? 1e-11f : 0.0f);
  const float startA = kind == Kind::kC1 ? 1e-20f : 0.0f;
  std::vector<float> out(size_t(roi[2]) * roi[3] * 3);
  std::vector<uint8_t> take(size_t(roi[2]) * roi[3] * 2);
  for (int y = 0; y < roi[3]; ++y)
    for (int x = 0; x < roi[2]; ++x) {
      const int px = roi[0] + x, py = roi[1] + y;
      float W[2] = {startW, startW}, A[3] = {startA, startA, startA};
      float cur[3];
      for (int p = 0; p < 3; ++p) cur[p] = c.p[p].rowPtr(py)[px];
      for (int f = 0; f < n; ++f)
        for (int dy = -r; dy <= r; ++dy)
          for (int dx = -r; dx <= r; ++dx) {
            if (dx == 0 && dy == 0 && inc == 0 && !(fw[f] < 1.0f)) continue;
            float w[3] = {0, 0, 0};
            spatial(kind, dx * dx + dy * dy, fw[f], s, w);
            float v[3];
            for (int p = 0; p < 3; ++p) v[p] = F[f].p[p].rowPtr(py + dy)[px + dx];
            auto d = [&](int p) { return std::fabs(v[p] - cur[p]); };
            if (kind == Kind::kC1) {
              if (!(w[0] > 0.05f)) continue;
              const float g = curve(h[0], d(0)) * w[0];
              W[0] += g;
              // Adding 0 for a zero weight, rather than 0·v, keeps an infinite or NaN sample with
              // no weight out of the sum.
              A[0] += g != 0.0f ? g * v[0] : 0.0f;
            } else if (kind == Kind::kP3) {
              if (!(w[0] > 0.05f || w[1] > 0.05f || w[2] > 0.05f)) continue;
              // The kP3 weight is the product of three per-plane factors, each a curve value times
              // that plane's spatial weight.
              const float g = ((curve(h[0], d(0)) * w[0]) * (curve(h[1], d(1)) * w[1])) * (curve(h[2], d(2)) * w[2]);
              W[0] += g;
              for (int p = 0; p < 3; ++p) A[p] += g != 0.0f ? g * v[p] : 0.0f;
            } else {
              if (w[0] > 0.05f) {
                const float g = curve(h[0], d(0)) * w[0];
                W[0] += g;
                A[0] += g != 0.0f ? g * v[0] : 0.0f;
              }
              if (w[1] > 0.05f) {
                const float hl = s[0] > s[1] ? h[0] : h[1];
                const float g =
                    ((curve(hl, d(0)) * w[1]) * (curve(h[1], d(1)) * w[1])) * (curve(h[1], d(2)) * w[1]);
                W[1] += g;
                A[1] += g != 0.0f ? g * v[1] : 0.0f;
                A[2] += g != 0.0f ? g * v[2] : 0.0f;
              }
            }
          }
      const size_t i = size_t(y) * roi[2] + x;
      if (kind == Kind::kC1) {
        out[3 * i] = A[0] / W[0];
      } else if (kind == Kind::kP3) {
        const float rcp = 1.0f / W[0];
        for (int p = 0; p < 3; ++p) out[3 * i + p] = rcp * A[p];
      } else {
        // When a sum is zero, the current sample is kept.
        out[3 * i] = W[0] != 0.0f ? A[0] / W[0] : cur[0];
        const float rcp = 1.0f / W[1];
        for (int p = 1; p < 3; ++p) out[3 * i + p] = W[1] != 0.0f ? rcp * A[p] : cur[p];
      }
      // A pixel is written only when its sum exceeds 1e-10. For kC1 and kP3, W[1] keeps its start
      // value and is never read.
      take[2 * i] = W[0] > 1e-10f;
      take[2 * i + 1] = W[1] > 1e-10f;
    }
  // In non-incremental mode the whole current image is medianed first. Pixels that are not taken
  // then keep the median, while taken pixels get values filtered from the unmedianed samples.
  if (inc == 0) median32f(*current);
  for (int y = 0; y < roi[3]; ++y)
    for (int x = 0; x < roi[2]; ++x)
      for (int p = 0; p < nP; ++p) {
        const size_t i = size_t(y) * roi[2] + x;
        if (inc != 0 || take[2 * i + (kind == Kind::kYC && p > 0 ? 1 : 0)])
          c.p[p].rowPtr(roi[1] + y)[roi[0] + x] = out[3 * i + p];
      }
  return 1;
}

}  // namespace rangeref
