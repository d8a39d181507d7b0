/*
 * Row-by-row loops over strided float and complex planes: a taper that fades samples outside a
 * rectangle by their distance to it, a pass that scales values and counts them into a 256-bin
 * histogram, and copies or products between real and complex planes. Every routine reaches row y
 * through rowAt, so steps are byte counts and rows may be padded; none allocates or checks its
 * arguments.
 */
#include "filters/loggabor/complex_arrays.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {

// Row y of a strided plane: the base moved by y * step bytes, keeping const when T is const.
template <class T>
T* rowAt(T* base, int step, int y) {
  return reinterpret_cast<T*>(reinterpret_cast<std::conditional_t<std::is_const_v<T>, const char, char>*>(base) +
                              static_cast<ptrdiff_t>(y) * step);
}

// Factor of distance d outside the rectangle, then the rows and columns.
template <class T, class Window>
void taperOutside(T* data, int step, Size size, Rect rect, Window window) {
  // bottom and right are inclusive. The first loop fades whole rows above or below, the second the
  // columns beside over every row, so a corner sample two rows above and three columns left is
  // multiplied by window(2) * window(3).
  const int top = rect.y, bottom = rect.y + rect.height - 1, left = rect.x, right = rect.x + rect.width - 1;
  for (int y = 0; y < size.height; ++y) {
    const int d = y < top ? top - y : (y > bottom ? y - bottom : 0);
    if (d == 0) continue;
    const float f = window(d);
    T* r = rowAt(data, step, y);
    for (int x = 0; x < size.width; ++x) r[x] *= f;
  }
  for (int y = 0; y < size.height; ++y) {
    T* r = rowAt(data, step, y);
    // The min and max bounds keep a rectangle that reaches past the plane from indexing outside
    // it.
    for (int x = 0; x < std::min(left, size.width); ++x) r[x] *= window(left - x);
    for (int x = std::max(right + 1, 0); x < size.width; ++x) r[x] *= window(x - right);
  }
}

// 1 - (d/16)^2 for d = 1..16 to four decimals: d = 8 gives 0.75 and d = 16 gives 0, so the sample
// 16 away is cleared.
constexpr float kTaper16[16] = {0.9961f, 0.9844f, 0.9648f, 0.9375f, 0.9023f, 0.8594f, 0.8086f, 0.75f,
                                0.6836f, 0.6094f, 0.5273f, 0.4375f, 0.3398f, 0.2344f, 0.1211f, 0.0f};

}  // namespace

void taperOutside_32f(float* data, int step, Size size, Rect rect, int n) {
  taperOutside(data, step, size, rect, [n](int d) {
    // A distance past n clears the sample; for n other than 16, e.g. n = 6 and d = 3, the factor
    // is 1 - 0.5^2 = 0.75.
    if (d > n) return 0.0f;
    if (n == 16) return kTaper16[d - 1];
    const float q = static_cast<float>(d) / static_cast<float>(n);
    return 1.0f - q * q;
  });
}

void taperOutside_32fc(Complex32f* data, int step, Size size, Rect rect, float slope) {
  // With slope 0.1 the factor is 0.9 at d = 1 and 0 from d = 10 on.
  taperOutside(data, step, size, rect, [slope](int d) { return std::max(0.0f, 1.0f - d * slope); });
}

void accumulateHistogram_32f(float* data, int step, Size size, float scale, uint32_t hist[256], uint8_t* bins,
                             int binStep) {
  for (int y = 0; y < size.height; ++y) {
    float* r = rowAt(data, step, y);
    uint8_t* b = rowAt(bins, binStep, y);
    for (int x = 0; x < size.width; ++x) {
      // The scaled value stays in data; e.g. 3.7 lands in bin 3, -2 in bin 0 and 300 in bin 255.
      r[x] *= scale;
      const float v = r[x];
      // Truncation toward zero, saturated; NaN counts as 0.
      const int bin = v >= 255.0f ? 255 : (v > 0.0f ? static_cast<int>(v) : 0);
      b[x] = static_cast<uint8_t>(bin);
      // hist is only added to, never cleared, so counts build up over several calls.
      ++hist[bin];
    }
  }
}

void realPart_32fc(const Complex32f* src, int srcStep, float* dst, int dstStep, Size size) {
  for (int y = 0; y < size.height; ++y) {
    const Complex32f* s = rowAt(src, srcStep, y);
    float* d = rowAt(dst, dstStep, y);
    for (int x = 0; x < size.width; ++x) d[x] = s[x].real();
  }
}

void imagPart_32fc(const Complex32f* src, int srcStep, float* dst, int dstStep, Size size) {
  for (int y = 0; y < size.height; ++y) {
    const Complex32f* s = rowAt(src, srcStep, y);
    float* d = rowAt(dst, dstStep, y);
    for (int x = 0; x < size.width; ++x) d[x] = s[x].imag();
  }
}

void mulRealComplex_32f32fc(const float* a, int aStep, const Complex32f* b, int bStep, Complex32f* dst, int dstStep,
                            Size size) {
  for (int y = 0; y < size.height; ++y) {
    const float* ar = rowAt(a, aStep, y);
    const Complex32f* br = rowAt(b, bStep, y);
    Complex32f* d = rowAt(dst, dstStep, y);
    for (int x = 0; x < size.width; ++x) d[x] = Complex32f(ar[x] * br[x].real(), ar[x] * br[x].imag());
  }
}

void mulComplexByReal_32fc(const float* a, int aStep, Complex32f* b, int bStep, Size size) {
  for (int y = 0; y < size.height; ++y) {
    const float* ar = rowAt(a, aStep, y);
    Complex32f* br = rowAt(b, bStep, y);
    // In place: b is overwritten with a times b, sample by sample.
    for (int x = 0; x < size.width; ++x) br[x] = Complex32f(ar[x] * br[x].real(), ar[x] * br[x].imag());
  }
}

void realToComplex_32f(const float* src, int srcStep, Complex32f* dst, int dstStep, Size size) {
  for (int y = 0; y < size.height; ++y) {
    const float* s = rowAt(src, srcStep, y);
    Complex32f* d = rowAt(dst, dstStep, y);
    // Imaginary parts are set to 0.
    for (int x = 0; x < size.width; ++x) d[x] = Complex32f(s[x], 0.0f);
  }
}
