// Gaussian smoothing of the filter collection: float kernels (the 7-tap
// table, the 17-tap modes, sampled kernels) and integer kernels (the 9-tap
// family and the sampled kernels of gaussN_32f). Every filter is separable and
// runs through one two-pass driver.
#include <algorithm>
#include <cmath>

#include "image/core/image_ops.h"
#include "image/core/parallel.h"
#include "image/smoothing/wzgauss11.h"
#include "vpp/copy.h"
#include "vpp/filter_separable.h"

// exp(-k^2 / (2 s^2)) for k = -3..3 over the sum of the seven, rounded to 4
// decimals; sigma s = 0.5 + 0.1 i. Not renormalised after rounding.
const float gaussKernelTable7[20][7] = {
    {0.0000f, 0.0003f, 0.1065f, 0.7866f, 0.1065f, 0.0003f, 0.0000f},  // sigma 0.5
    {0.0000f, 0.0026f, 0.1655f, 0.6638f, 0.1655f, 0.0026f, 0.0000f},  // sigma 0.6
    {0.0001f, 0.0096f, 0.2054f, 0.5698f, 0.2054f, 0.0096f, 0.0001f},  // sigma 0.7
    {0.0004f, 0.0219f, 0.2283f, 0.4987f, 0.2283f, 0.0219f, 0.0004f},  // sigma 0.8
    {0.0017f, 0.0375f, 0.2391f, 0.4433f, 0.2391f, 0.0375f, 0.0017f},  // sigma 0.9
    {0.0044f, 0.0540f, 0.2420f, 0.3991f, 0.2420f, 0.0540f, 0.0044f},  // sigma 1.0
    {0.0088f, 0.0695f, 0.2402f, 0.3630f, 0.2402f, 0.0695f, 0.0088f},  // sigma 1.1
    {0.0146f, 0.0831f, 0.2356f, 0.3333f, 0.2356f, 0.0831f, 0.0146f},  // sigma 1.2
    {0.0215f, 0.0945f, 0.2296f, 0.3087f, 0.2296f, 0.0945f, 0.0215f},  // sigma 1.3
    {0.0290f, 0.1038f, 0.2232f, 0.2880f, 0.2232f, 0.1038f, 0.0290f},  // sigma 1.4
    {0.0366f, 0.1113f, 0.2167f, 0.2707f, 0.2167f, 0.1113f, 0.0366f},  // sigma 1.5
    {0.0441f, 0.1172f, 0.2106f, 0.2560f, 0.2106f, 0.1172f, 0.0441f},  // sigma 1.6
    {0.0513f, 0.1219f, 0.2049f, 0.2436f, 0.2049f, 0.1219f, 0.0513f},  // sigma 1.7
    {0.0581f, 0.1257f, 0.1997f, 0.2330f, 0.1997f, 0.1257f, 0.0581f},  // sigma 1.8
    {0.0644f, 0.1287f, 0.1950f, 0.2239f, 0.1950f, 0.1287f, 0.0644f},  // sigma 1.9
    {0.0702f, 0.1311f, 0.1907f, 0.2161f, 0.1907f, 0.1311f, 0.0702f},  // sigma 2.0
    {0.0755f, 0.1330f, 0.1869f, 0.2093f, 0.1869f, 0.1330f, 0.0755f},  // sigma 2.1
    {0.0803f, 0.1346f, 0.1835f, 0.2034f, 0.1835f, 0.1346f, 0.0803f},  // sigma 2.2
    {0.0847f, 0.1358f, 0.1804f, 0.1982f, 0.1804f, 0.1358f, 0.0847f},  // sigma 2.3
    {0.0887f, 0.1369f, 0.1776f, 0.1937f, 0.1776f, 0.1369f, 0.0887f},  // sigma 2.4
};

// exp(-k^2 / (2 s^2)) for k = -8..8 over the sum of the seventeen, rounded to
// 14 decimals.
const float gaussKernels17[5][17] = {
    // mode 1: sigma 1.0
    {1.00000000000000e-14f, 9.13000000000000e-12f, 6.07588000000000e-09f, 1.48671951000000e-06f,
     1.33830225050000e-04f, 4.43184838823000e-03f, 5.39909662243100e-02f, 2.41970723224460e-01f,
     3.98942278266860e-01f, 2.41970723224460e-01f, 5.39909662243100e-02f, 4.43184838823000e-03f,
     1.33830225050000e-04f, 1.48671951000000e-06f, 6.07588000000000e-09f, 9.13000000000000e-12f,
     1.00000000000000e-14f},
    // mode 2: sigma 2.5
    {9.54227084960000e-04f, 3.16814549290000e-03f, 8.96337113244000e-03f, 2.16097888317200e-02f,
     4.43958678508800e-02f, 7.77226249733200e-02f, 1.15948531500700e-01f, 1.47399472151280e-01f,
     1.59675941963600e-01f, 1.47399472151280e-01f, 1.15948531500700e-01f, 7.77226249733200e-02f,
     4.43958678508800e-02f, 2.16097888317200e-02f, 8.96337113244000e-03f, 3.16814549290000e-03f,
     9.54227084960000e-04f},
    // mode 3: sigma 4.0
    {1.39601888918400e-02f, 2.23083183296100e-02f, 3.34887522317400e-02f, 4.72267102743800e-02f,
     6.25652259764000e-02f, 7.78636817745600e-02f, 9.10318666493100e-02f, 9.99789464354200e-02f,
     1.03152618873460e-01f, 9.99789464354200e-02f, 9.10318666493100e-02f, 7.78636817745600e-02f,
     6.25652259764000e-02f, 4.72267102743800e-02f, 3.34887522317400e-02f, 2.23083183296100e-02f,
     1.39601888918400e-02f},
    // mode 4: sigma 2.0
    {6.69162895700000e-05f, 4.36349020510000e-04f, 2.21596317260000e-03f, 8.76430436279000e-03f,
     2.69959579673000e-02f, 6.47599366047300e-02f, 1.20987489765350e-01f, 1.76035758884790e-01f,
     1.99474647864750e-01f, 1.76035758884790e-01f, 1.20987489765350e-01f, 6.47599366047300e-02f,
     2.69959579673000e-02f, 8.76430436279000e-03f, 2.21596317260000e-03f, 4.36349020510000e-04f,
     6.69162895700000e-05f},
    // mode 5: sigma 5.0
    {2.43407024471700e-02f, 3.28565115809000e-02f, 4.26125984121500e-02f, 5.30985673112500e-02f,
     6.35705267419200e-02f, 7.31235112907800e-02f, 8.08139781061400e-02f, 8.58112354248200e-02f,
     8.75447373697500e-02f, 8.58112354248200e-02f, 8.08139781061400e-02f, 7.31235112907800e-02f,
     6.35705267419200e-02f, 5.30985673112500e-02f, 4.26125984121500e-02f, 3.28565115809000e-02f,
     2.43407024471700e-02f},
};

namespace {

// ---- kernels ---------------------------------------------------------------------------

// exp(-0.5 k^2 / s2) with s2 = sigma^2 formed in single precision; a zero
// sigma gives the unit impulse (the limit) instead of 0/0.
double sampledWeight(int k, float s2) {
  if (!(s2 > 0.0f)) return k == 0 ? 1.0 : 0.0;
  return std::exp(-0.5 * static_cast<double>(k * k) / static_cast<double>(s2));
}

// (trunc(scale x sigma) with its lowest bit cleared) + add, clamped to 5..17.
[[nodiscard]] int sampledLength(float sigma, double scale, int add) {
  const double t = scale * static_cast<double>(sigma);
  const int whole = t >= 64.0 ? 64 : (t > 0.0 ? static_cast<int>(t) : 0);
  return std::clamp((whole & ~1) + add, 5, 17);
}

// ---- the two-pass driver ---------------------------------------------------------------

// One pass: its kernel (none: the pass is a copy), length and divisor.
template <class K>
struct Pass {
  const K* taps = nullptr;
  int len = 0;
  int divisor = 1;
  int anchor() const { return len / 2; }
};

template <class T>
void columnPass(const T* s, int ss, T* d, int ds, vpp::Roi roi, const Pass<float>& p) {
  vpp::filterColumn<T>(s, ss, d, ds, roi, p.taps, p.len, p.anchor());
}
template <class T>
void columnPass(const T* s, int ss, T* d, int ds, vpp::Roi roi, const Pass<int32_t>& p) {
  vpp::filterColumnDiv<T>(s, ss, d, ds, roi, p.taps, p.len, p.anchor(), p.divisor);
}
template <class T>
void rowPass(const T* s, int ss, T* d, int ds, vpp::Roi roi, const Pass<float>& p) {
  vpp::filterRow<T>(s, ss, d, ds, roi, p.taps, p.len, p.anchor());
}
template <class T>
void rowPass(const T* s, int ss, T* d, int ds, vpp::Roi roi, const Pass<int32_t>& p) {
  vpp::filterRowDiv<T>(s, ss, d, ds, roi, p.taps, p.len, p.anchor(), p.divisor);
}

// Source I through scratch S into result R (w x h planes; R may be I): the
// vertical pass over the rows its kernel reaches, the rows it cannot reach
// copied from I so that S is defined everywhere; then the horizontal pass
// over every row and the columns its kernel reaches. A pass without kernel
// is a whole copy; a pass the plane is too small for writes nothing (the
// vertical one still leaves S a copy of I).
template <class T, class K>
void separable(const T* I, int iStep, T* S, int sStep, T* R, int rStep, int w, int h, const Pass<K>& v,
               const Pass<K>& hz) {
  if (I == nullptr || S == nullptr || R == nullptr || w < 1 || h < 1) return;
  const int a = v.anchor();
  if (v.taps != nullptr && h - 2 * a >= 1) {
    columnPass<T>(vpp::row(I, iStep, a), iStep, vpp::row(S, sStep, a), sStep, {w, h - 2 * a}, v);
    vpp::copy<T, 1>(I, iStep, S, sStep, {w, a});
    vpp::copy<T, 1>(vpp::row(I, iStep, h - a), iStep, vpp::row(S, sStep, h - a), sStep, {w, a});
  } else {
    vpp::copy<T, 1>(I, iStep, S, sStep, {w, h});
  }
  const int b = hz.anchor();
  if (hz.taps == nullptr)
    vpp::copy<T, 1>(S, sStep, R, rStep, {w, h});
  else if (w - 2 * b >= 1)
    rowPass<T>(S + b, sStep, R + b, rStep, {w - 2 * b, h}, hz);
}

// A caller's scratch must reach over w x h; a smaller one is reallocated,
// and so is one whose allocation failed (it keeps a size but no pixels).
template <class T>
void fitScratch(Image<T>& tmp, int w, int h) {
  if (tmp.width < w || tmp.height < h || (tmp.empty() && int64_t{w} * h != 0)) tmp.allocate(w, h);
}

// ---- the sampled float kernel over three planes --------------------------------------

struct SampledKernel {
  float taps[17];
  Pass<float> pass;
  explicit SampledKernel(float sigma) {
    const int n = gaussKernelLength_32f(sigma);
    makeGaussKernel_32f(taps, n, sigma);
    pass = {taps, n, 1};
  }
};

// Plane p of src through the scratch plane s into plane p of dst.
void sampledPlane(const PlanarImage<float>& src, PlanarImage<float>& dst, int p, const SampledKernel& k, float* s,
                  int sStep) {
  separable(src.plane(p), src.step, s, sStep, dst.plane(p), dst.step, src.width, src.height, k.pass, k.pass);
}

// ---- the 9-tap integer filters --------------------------------------------------------

[[nodiscard]] bool anyFilters(const float sx[3], const float sy[3]) {
  for (int p = 0; p < 3; ++p)
    if (gaussSigmaFilters(sx[p]) || gaussSigmaFilters(sy[p])) return true;
  return false;
}

// The 9-tap filter of one plane I into R through tmp (already w x h or more);
// the kernels are computed afresh for each pass.
template <class T>
void gauss9Plane(const T* I, int iStep, T* R, int rStep, int w, int h, float sx, float sy, Image<T>& tmp) {
  int32_t kx[9], ky[9];
  Pass<int32_t> v, hz;
  if (gaussSigmaFilters(sy)) v = {ky, 9, makeGaussKernel9_32s(ky, sy)};
  if (gaussSigmaFilters(sx)) hz = {kx, 9, makeGaussKernel9_32s(kx, sx)};
  separable(I, iStep, tmp.data, tmp.step, R, rStep, w, h, v, hz);
}

template <class T>
[[nodiscard]] int gauss9InPlace(Image<T>& img, float sx, float sy, Image<T>& tmp) {
  const int w = img.width, h = img.height;
  // A copying vertical pass is a whole-image copy into tmp, which takes
  // img's size; a filtering one needs tmp to reach over img.
  if (!gaussSigmaFilters(sy) && !tmp.holds(w, h)) tmp.allocate(w, h);
  fitScratch(tmp, w, h);
  gauss9Plane(img.data, img.step, img.data, img.step, w, h, sx, sy, tmp);
  return 1;
}

template <class T>
void gauss9Planes(PlanarImage<T>& planes, const float sx[3], const float sy[3], Image<T>& tmp) {
  fitScratch(tmp, planes.width, planes.height);
  for (int p = 0; p < 3; ++p)
    gauss9Plane(planes.plane(p), planes.step, planes.plane(p), planes.step, planes.width, planes.height, sx[p],
                sy[p], tmp);
}

}  // namespace

// ---- kernels -----------------------------------------------------------------------------

const float* getGaussKernel7(float sigma) {
  const double t = (static_cast<double>(sigma) - 0.54) * 10.0;
  const int i = !(t > 0.0) ? 0 : (t > 19.0 ? 19 : static_cast<int>(t));
  return gaussKernelTable7[i];
}

int gaussKernelLength_32f(float sigma) { return sampledLength(sigma, 3.0, 3); }

void makeGaussKernel_32f(float* kernel, int n, float sigma) {
  if (kernel == nullptr || n < 1) return;
  const float s2 = sigma * sigma;
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) {
    kernel[i] = static_cast<float>(sampledWeight(i - n / 2, s2));
    sum += kernel[i];
  }
  for (int i = 0; i < n; ++i) kernel[i] /= sum;
}

int makeGaussKernel_32s(int* kernel, int n, float sigma) {
  if (kernel == nullptr || n < 1) return 0;
  const float s2 = sigma * sigma;
  int sum = 0;
  for (int i = 0; i < n; ++i) {
    kernel[i] = static_cast<int>(512.0 * sampledWeight(i - n / 2, s2));
    sum += kernel[i];
  }
  return sum;
}

int makeGaussKernel9_32s(int kernel[9], float sigma) {
  const float s2 = sigma * sigma;
  int sum = 0;
  for (int k = -4; k <= 4; ++k) {
    const double e = s2 > 0.0f ? std::exp(-static_cast<double>(k * k) / (2.0 * static_cast<double>(s2)))
                               : (k == 0 ? 1.0 : 0.0);
    kernel[k + 4] = static_cast<int>(512.0 * e);
    sum += kernel[k + 4];
  }
  return sum;
}

// ---- Gaussian filters with float kernels ----------------------------------------------

int gauss7_32f(Image<float>& img, float sigmaX, float sigmaY) {
  const bool fx = gaussSigmaFilters(sigmaX), fy = gaussSigmaFilters(sigmaY);
  if (!fx && !fy) return 1;  // both passes would copy: the image ends as it was
  Image<float> scratch(img.width, img.height);
  const Pass<float> v{fy ? getGaussKernel7(sigmaY) : nullptr, 7}, hz{fx ? getGaussKernel7(sigmaX) : nullptr, 7};
  separable(img.data, img.step, scratch.data, scratch.step, img.data, img.step, img.width, img.height, v, hz);
  return 1;
}

void gauss17_32f(const Image<float>& src, Image<float>& dst, int mode, Image<float>& tmp) {
  if (mode < 1 || mode > 5) return;
  const int w = src.width, h = src.height;
  if (src.data == nullptr || w < 17 || h < 17 || dst.width < w || dst.height < h) return;
  fitScratch(tmp, w, h);
  const float* k = gaussKernels17[mode - 1];
  // The vertical pass covers the full width, so that the horizontal pass
  // reads defined samples right up to the region's edges.
  vpp::filterColumn<float>(vpp::row(src.data, src.step, 8), src.step, vpp::row(tmp.data, tmp.step, 8), tmp.step,
                           {w, h - 16}, k, 17, 8);
  vpp::filterRow<float>(vpp::row(tmp.data, tmp.step, 8) + 8, tmp.step, vpp::row(dst.data, dst.step, 8) + 8, dst.step,
                        {w - 16, h - 16}, k, 17, 8);
}

int gaussN_32fP3(const PlanarImage<float>& src, PlanarImage<float>& dst, float sigma, Image<float>& tmp) {
  if (!gaussSigmaFilters(sigma)) return 0;
  if (dst.width < src.width || dst.height < src.height) return 0;
  const SampledKernel k(sigma);
  fitScratch(tmp, src.width, src.height);
  for (int p = 0; p < 3; ++p) sampledPlane(src, dst, p, k, tmp.data, tmp.step);
  return 1;
}

int gaussPlane_32f(const float* src, int srcStep, float* dst, int dstStep, int w, int h, float sigma, float* tmp,
                   int tmpStep) {
  if (!gaussSigmaFilters(sigma) || src == nullptr || dst == nullptr || tmp == nullptr) return 0;
  const SampledKernel k(sigma);
  separable(src, srcStep, tmp, tmpStep, dst, dstStep, w, h, k.pass, k.pass);
  return 1;
}

int guassFilter(const PlanarImage<float>& src, PlanarImage<float>& dst, float sigma) {
  if (!gaussSigmaFilters(sigma)) return 0;
  if (dst.width < src.width || dst.height < src.height) return 0;
  const SampledKernel k(sigma);
  PlanarImage<float> scratch(src.width, src.height);
  // Each plane reads its source plane and writes only its own scratch and
  // destination planes.
  parallelFor(3, [&](int p) { sampledPlane(src, dst, p, k, scratch.plane(p), scratch.step); });
  return 1;
}

// ---- Gaussian filters with integer kernels ----------------------------------------------

template <class T>
int gauss9_tmp(Image<T>& img, float sigmaX, float sigmaY, Image<T>& tmp) {
  if (!gaussSigmaFilters(sigmaX) && !gaussSigmaFilters(sigmaY)) return 0;
  return gauss9InPlace(img, sigmaX, sigmaY, tmp);
}
template int gauss9_tmp<uint8_t>(Image<uint8_t>&, float, float, Image<uint8_t>&);
template int gauss9_tmp<int16_t>(Image<int16_t>&, float, float, Image<int16_t>&);

int gauss9_8u(Image<uint8_t>& img, float sigmaX, float sigmaY) {
  if (!gaussSigmaFilters(sigmaX) && !gaussSigmaFilters(sigmaY)) return 0;
  Image<uint8_t> tmp(img.width, img.height);
  return gauss9InPlace(img, sigmaX, sigmaY, tmp);
}

int gauss9_16s(Image<int16_t>& img, float sigmaX, float sigmaY) {
  if (!gaussSigmaFilters(sigmaX) && !gaussSigmaFilters(sigmaY)) return 0;
  Image<int16_t> tmp(img.width, img.height);
  return gauss9InPlace(img, sigmaX, sigmaY, tmp);
}

int gauss9Luma_8u_tmp(const PlanarImage<uint8_t>& src, float sigmaX, float sigmaY, Image<uint8_t>& dst,
                      Image<uint8_t>& tmp) {
  const int w = src.width, h = src.height;
  if (dst.width < w || dst.height < h) return 0;
  if (!gaussSigmaFilters(sigmaX) && !gaussSigmaFilters(sigmaY)) {
    vpp::copy<uint8_t, 1>(src.p0, src.step, dst.data, dst.step, {w, h});
    return 0;
  }
  fitScratch(tmp, w, h);
  gauss9Plane(src.p0, src.step, dst.data, dst.step, w, h, sigmaX, sigmaY, tmp);
  return 1;
}

int gauss9_8uP3_tmp(PlanarImage<uint8_t>& planes, const float sigmaX[3], const float sigmaY[3],
                    Image<uint8_t>& tmp) {
  gauss9Planes(planes, sigmaX, sigmaY, tmp);
  return 1;
}

int gauss9_16sP3_tmp(PlanarImage<int16_t>& planes, const float sigmaX[3], const float sigmaY[3],
                     Image<int16_t>& tmp) {
  if (!anyFilters(sigmaX, sigmaY)) return 0;
  gauss9Planes(planes, sigmaX, sigmaY, tmp);
  return 1;
}

int gauss9_16sP3(PlanarImage<int16_t>& planes, const float sigmaX[3], const float sigmaY[3]) {
  if (!anyFilters(sigmaX, sigmaY)) return 0;
  Image<int16_t> tmp(planes.width, planes.height);
  gauss9Planes(planes, sigmaX, sigmaY, tmp);
  return 1;
}

int gaussN_32f(Image<float>& img, float sigmaX, float sigmaY) {
  const bool fx = gaussSigmaFilters(sigmaX), fy = gaussSigmaFilters(sigmaY);
  if (!fx && !fy) return 0;
  const int w = img.width, h = img.height;
  Image<int16_t> a, b(w, h);
  // Only an image without samples is refused, and it has nothing to filter.
  sameEitherWay(convertImage_32f16s(&img, &a));
  int32_t kx[17], ky[17];
  Pass<int32_t> v, hz;
  int margin = 0;
  if (fy) {
    const int n = sampledLength(sigmaY, 4.0, 3);
    v = {ky, n, makeGaussKernel_32s(ky, n, sigmaY)};
    margin = n / 2;
  }
  if (fx) {
    const int n = sampledLength(sigmaX, 4.0, 1);
    hz = {kx, n, makeGaussKernel_32s(kx, n, sigmaX)};
    margin = std::max(margin, n / 2);
  }
  separable(a.data, a.step, b.data, b.step, a.data, a.step, w, h, v, hz);
  sameEitherWay(convertImage_16s32f(&a, &img));
  return margin;
}
