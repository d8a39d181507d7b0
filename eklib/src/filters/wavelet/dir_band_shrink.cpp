// Directional band shrinkage: one algorithm for one and three planes; the
// forms differ in the gain slope, the ceiling, the split test and how the
// rebuilt band meets the low band and the frame.
#include "filters/wavelet/dir_band_shrink.h"

#include <algorithm>
#include <cmath>

#include "filters/wavelet/directional_banks.h"
#include "image/core/image_ops.h"
#include "image/core/planes.h"
#include "image/smoothing/wzgauss11.h"
#include "vpp/core.h"
#include "vpp/filter_symmetric.h"

namespace {

// The interior leaves 8 pixels on each side. The 9 x 9 bank reaches 4 from its anchor, so the
// filters read only inside the plane, and a width or height above 16 leaves at least one interior
// pixel.
constexpr int kInset = 8;

// Nearest, ties to even, saturated; NaN (from non-finite settings) to 0.
inline int16_t roundSat16(float v) { return vpp::saturate<int16_t>(v); }

// Adds in int, then clamps to the 16-bit range; for example, 30000 + 5000 gives 32767.
inline int16_t addSat16(int a, int b) { return static_cast<int16_t>(std::clamp(a + b, -32768, 32767)); }

// What the pixels outside the interior become.
enum class Frame { Keep, Zero, Low };

// Per-call settings. thr and f hold one value per plane, with only [0] used for one plane. gLo and
// ceiling clamp the gain. weighted selects the weighted rebuild, which uses amount, mix and the K
// orientation weights w. split decides whether a low band is taken off first.
struct Shrink {
  float thr[3];
  float f[3];
  float gLo;
  float ceiling;
  bool weighted;
  float amount;
  float mix;
  const float* w;
  int K;
  bool split;
  Frame frame;
  // The low band enters as float before rounding (else as 16-bit after).
  bool lowInFloat;
};

template <class Rec>
using FloatOf = std::conditional_t<kPlanes<Rec> == 3, PlanarImage<float>, Image<float>>;

// The median's result is discarded; the image is always passed on as it stands.
void median(Image<int16_t>& img, int mode) { static_cast<void>(median_16s(img, mode)); }
void median(PlanarImage<int16_t>& img, int mode) { static_cast<void>(median_16sP3(img, mode)); }

void lowPass(Image<int16_t>& low, const float* sigma) { static_cast<void>(gauss9_16s(low, sigma[0], sigma[1])); }
// The same across and down sigma applies to all three planes.
void lowPass(PlanarImage<int16_t>& low, const float* sigma) {
  const float sx[3] = {sigma[0], sigma[0], sigma[0]};
  const float sy[3] = {sigma[1], sigma[1], sigma[1]};
  static_cast<void>(gauss9_16sP3(low, sx, sy));
}

void copyAll(const Image<int16_t>& s, Image<int16_t>& d) { static_cast<void>(copyImage_16s(&s, &d)); }
void copyAll(const PlanarImage<int16_t>& s, PlanarImage<int16_t>& d) { static_cast<void>(copyPlanar_16s(&s, &d)); }

// The interior work planes in one block of iw x (count ih) floats.
struct InteriorPlanes {
  Image<float> block;
  int ih;
  InteriorPlanes(int iw, int ih_, int count) : block(iw, ih_ * count), ih(ih_) {}
  float* row(int plane, int y) { return block.rowPtr(plane * ih + y); }
};

template <class Rec>
[[nodiscard]] int shrink(Rec& img, const float* sigma, int medianMode, const Shrink& s) {
  constexpr int N = kPlanes<Rec>;
  const int W = img.width, H = img.height;
  const int iw = W - 2 * kInset, ih = H - 2 * kInset;
  const DirectionalBank bank = directionalBank(s.K);

  // Planes of the block: E, O, R per image plane; weighted adds N per plane, S, Den.
  enum { kE = 0, kO = N, kR = 2 * N, kN = 3 * N, kS = 4 * N, kDen = 4 * N + 1 };
  // F holds the detail band (image minus low) with the split, else the image itself, at full size.
  // The filters read the interior of F.
  FloatOf<Rec> F(W, H);
  Rec low;
  if (s.split) low.allocate(W, H);
  // The block holds 3N planes when plain (E, O, R per plane). Weighted adds N per-plane planes, S
  // and Den, for 4N + 2; for example, N = 3 weighted gives 14 planes, each iw x ih.
  InteriorPlanes t(iw, ih, s.weighted ? 4 * N + 2 : 3 * N);

  // Runs after every allocation above, so an allocation throw leaves the image as it was input.
  if (medianMode >= 1 && medianMode <= 4) median(img, medianMode);

  if (s.split) {
    copyAll(img, low);
    lowPass(low, sigma);
  }
  for (int c = 0; c < N; ++c) {
    const Plane<int16_t> pi = planeOf(img, c);
    const Plane<float> pf = planeOf(F, c);
    for (int y = 0; y < H; ++y) {
      const int16_t* a = pi.rowPtr(y);
      float* d = pf.rowPtr(y);
      if (s.split) {
        const int16_t* l = planeOf(low, c).rowPtr(y);
        // Subtracts in saturating 16-bit before converting; for example, a = -30000 and l = 5000
        // give -32768.
        for (int x = 0; x < W; ++x) d[x] = static_cast<float>(addSat16(a[x], -l[x]));
      } else {
        for (int x = 0; x < W; ++x) d[x] = static_cast<float>(a[x]);
      }
    }
  }

  for (int y = 0; y < ih; ++y) {
    for (int c = 0; c < N; ++c) {
      float* r = t.row(kR + c, y);
      // Only the three-plane plain form seeds R with the low band, so rounding later acts on low +
      // R. All other cases start at 0.
      if (s.lowInFloat && s.split) {
        const int16_t* l = planeOf(low, c).rowPtr(y + kInset) + kInset;
        for (int x = 0; x < iw; ++x) r[x] = static_cast<float>(l[x]);
      } else {
        std::fill(r, r + iw, 0.0f);
      }
      if (s.weighted) std::fill(t.row(kN + c, y), t.row(kN + c, y) + iw, 0.0f);
    }
    if (s.weighted) {
      std::fill(t.row(kS, y), t.row(kS, y) + iw, 0.0f);
      // Den starts at 1e-20, so S / Den stays finite where every weighted magnitude is 0.
      std::fill(t.row(kDen, y), t.row(kDen, y) + iw, 1e-20f);
    }
  }

  const int tStep = t.block.step;
  // E and O are overwritten for each orientation, while R, N, S and Den accumulate across all K.
  for (int k = 0; k < s.K; ++k) {
    for (int c = 0; c < N; ++c) {
      const Plane<float> pf = planeOf(F, c);
      const float* src = pf.rowPtr(kInset) + kInset;
      static_cast<void>(vpp::filterPointSymmetric_32f(src, pf.step, t.row(kE + c, 0), tStep, {iw, ih}, bank.line(k),
                                                      bank.side, vpp::KernelParity::Even));
      static_cast<void>(vpp::filterPointSymmetric_32f(src, pf.step, t.row(kO + c, 0), tStep, {iw, ih}, bank.edge(k),
                                                      bank.side, vpp::KernelParity::Odd));
    }
    // wk is read only in the weighted branch; the plain branch ignores it.
    const float wk = s.weighted ? s.w[k] : 0.0f;
    for (int y = 0; y < ih; ++y) {
      const float* e[N];
      const float* o[N];
      float* r[N];
      float* n[N];
      for (int c = 0; c < N; ++c) {
        e[c] = t.row(kE + c, y);
        o[c] = t.row(kO + c, y);
        r[c] = t.row(kR + c, y);
        n[c] = s.weighted ? t.row(kN + c, y) : nullptr;
      }
      if (!s.weighted) {
        for (int x = 0; x < iw; ++x) {
          float g = (std::fabs(e[0][x]) + std::fabs(o[0][x]) - s.thr[0]) * s.f[0];
          for (int c = 1; c < N; ++c) g = g + (std::fabs(e[c][x]) + std::fabs(o[c][x]) - s.thr[c]) * s.f[c];
          // A NaN fails g > gLo and takes the floor, then the ceiling applies.
          g = g > s.gLo ? g : s.gLo;  // NaN (an infinite slope at M = thr) takes the floor
          g = g < s.ceiling ? g : s.ceiling;
          for (int c = 0; c < N; ++c) r[c][x] = r[c][x] + g * e[c][x];
        }
      } else {
        float* sum = t.row(kS, y);
        float* den = t.row(kDen, y);
        for (int x = 0; x < iw; ++x) {
          float m[N];
          for (int c = 0; c < N; ++c) m[c] = std::fabs(e[c][x]) + std::fabs(o[c][x]);
          // T' = wk * sum of M goes squared into Den, T' * g into S, and T' * g * E into R, while
          // N collects the plain g * E. For example, N = 1, M 4, wk 0.5 and g 0.5 give Den += 4, S
          // += 1 and R += E.
          float g = (m[0] - s.thr[0]) * s.f[0];
          for (int c = 1; c < N; ++c) g = g + (m[c] - s.thr[c]) * s.f[c];
          g = g > s.gLo ? g : s.gLo;
          g = g < s.ceiling ? g : s.ceiling;
          float tm = m[0];
          for (int c = 1; c < N; ++c) tm = tm + m[c];
          for (int c = 0; c < N; ++c) n[c][x] = n[c][x] + g * e[c][x];
          tm = tm * wk;
          den[x] = den[x] + tm * tm;
          tm = tm * g;
          for (int c = 0; c < N; ++c) r[c][x] = r[c][x] + tm * e[c][x];
          sum[x] = sum[x] + tm;
        }
      }
    }
  }

  if (s.weighted) {
    // For example, amount 2 and mix 0.75 give am = 1.5 and pm = 0.5, and the plain share is added
    // since mix < 0.99.
    const float am = s.amount * s.mix;
    const bool plainShare = s.mix < 0.99f;
    const float pm = (1.0f - s.mix) * s.amount;
    for (int y = 0; y < ih; ++y) {
      const float* sum = t.row(kS, y);
      const float* den = t.row(kDen, y);
      for (int c = 0; c < N; ++c) {
        float* r = t.row(kR + c, y);
        const float* n = t.row(kN + c, y);
        for (int x = 0; x < iw; ++x) {
          float v = r[x] * (sum[x] / den[x]);
          v = v * am;
          if (plainShare) v = v + n[x] * pm;
          r[x] = v;
        }
      }
    }
  }

  for (int c = 0; c < N; ++c) {
    const Plane<int16_t> pi = planeOf(img, c);
    // Zero and Low overwrite only pixels outside the interior: on interior rows x jumps from
    // kInset to W - kInset. Low without the split has no low band, so it writes 0.
    if (s.frame != Frame::Keep) {
      for (int y = 0; y < H; ++y) {
        int16_t* d = pi.rowPtr(y);
        const int16_t* l = s.frame == Frame::Low && s.split ? planeOf(low, c).rowPtr(y) : nullptr;
        const bool inner = y >= kInset && y < H - kInset;
        for (int x = 0; x < W; ++x) {
          if (inner && x == kInset) x = W - kInset;
          d[x] = l != nullptr ? l[x] : 0;
        }
      }
    }
    for (int y = 0; y < ih; ++y) {
      const float* r = t.row(kR + c, y);
      int16_t* d = pi.rowPtr(y + kInset) + kInset;
      // The one-plane split forms and the three-plane weighted form add the low band after
      // rounding, in saturating 16-bit. Otherwise round(R) is written, which for the three-plane
      // plain form already includes the low band.
      if (s.split && !s.lowInFloat) {
        const int16_t* l = planeOf(low, c).rowPtr(y + kInset) + kInset;
        for (int x = 0; x < iw; ++x) d[x] = addSat16(l[x], roundSat16(r[x]));
      } else {
        for (int x = 0; x < iw; ++x) d[x] = roundSat16(r[x]);
      }
    }
  }
  // Returns 1 on every path; refusals happen in the public entry points before this is called.
  return 1;
}

// Requires more than 2 * kInset pixels each way and K of 4 or 8, the only counts with bank data.
[[nodiscard]] bool shapeAccepted(int width, int height, int K) {
  return width > 2 * kInset && height > 2 * kInset && directionalBank(K).data != nullptr;
}

[[nodiscard]] bool splitOne(const float* sigma) { return static_cast<double>(sigma[0]) >= 0.2; }
[[nodiscard]] bool splitThree(const float* sigma) {
  return static_cast<double>(sigma[0]) >= 0.2 || static_cast<double>(sigma[1]) >= 0.2;
}

// Shared setup for the three-plane forms. The 1e-15 floor keeps each f finite when thr * gain is
// 0. weighted, frame and lowInFloat stay at their defaults (false, Keep, false) for the caller to
// set.
Shrink threePlanes(const float* thr, const float* gain, float gLo, float ceiling, int K, const float* sigma) {
  Shrink s{};
  for (int c = 0; c < 3; ++c) {
    s.thr[c] = thr[c];
    s.f[c] = 0.33333334f / std::max(thr[c] * gain[c], 1e-15f);
  }
  s.gLo = gLo;
  s.ceiling = ceiling;
  s.K = K;
  s.split = splitThree(sigma);
  return s;
}

}  // namespace

// The refusal needs both a tiny thr and gain < 0.5. A zero thr with gain >= 0.5 is accepted and
// makes f infinite; where M equals thr the product is NaN and takes the floor.
int dirBandShrink_16s(Image<int16_t>& img, const float* sigma, int medianMode, float thr, float gain, float gHi,
                      float gLo, int K) {
  if (sigma == nullptr || !shapeAccepted(img.width, img.height, K)) return 0;
  if (thr < 1e-20f && gain < 0.5f) return 0;
  Shrink s{};
  s.thr[0] = thr;
  s.f[0] = 1.0f / (gain * thr);
  s.gLo = gLo;
  s.ceiling = gHi;
  s.K = K;
  s.split = splitOne(sigma);
  s.frame = Frame::Keep;
  return shrink(img, sigma, medianMode, s);
}

int dirBandShrinkW_16s(Image<int16_t>& img, const float* sigma, int medianMode, float thr, float amount, float mix,
                       const float* orientWeight, float gLo, int K) {
  if (sigma == nullptr || orientWeight == nullptr || !shapeAccepted(img.width, img.height, K)) return 0;
  Shrink s{};
  s.thr[0] = thr;
  // The slope ignores gain; for example, thr 2 gives f = 1 / 6.00000000001, about 0.1667.
  s.f[0] = 1.0f / (3.0f * thr + 1e-10f);
  s.gLo = gLo;
  s.ceiling = 1.0f;
  s.weighted = true;
  s.amount = amount;
  s.mix = mix;
  s.w = orientWeight;
  s.K = K;
  s.split = splitOne(sigma);
  s.frame = Frame::Keep;
  return shrink(img, sigma, medianMode, s);
}

int dirBandShrink_16sP3(PlanarImage<int16_t>& img, const float* sigma, int medianMode, const float* thr,
                        const float* gain, float gHi, float gLo, int K) {
  if (sigma == nullptr || thr == nullptr || gain == nullptr || !shapeAccepted(img.width, img.height, K)) return 0;
  Shrink s = threePlanes(thr, gain, gLo, gHi, K, sigma);
  // Frame Low with the low band seeded in float: the whole plane becomes round(low + R), and the
  // frame is the low band, or 0 without the split.
  s.frame = Frame::Low;
  s.lowInFloat = true;
  return shrink(img, sigma, medianMode, s);
}

int dirBandShrinkW_16sP3(PlanarImage<int16_t>& img, const float* sigma, int medianMode, const float* thr,
                         const float* gain, float amount, float mix, const float* orientWeight, float gLo, int K) {
  if (sigma == nullptr || thr == nullptr || gain == nullptr || orientWeight == nullptr ||
      !shapeAccepted(img.width, img.height, K))
    return 0;
  // amount serves as both the ceiling and the weighted scale. With frame Zero and lowInFloat
  // false, the low band is added to the interior after rounding.
  Shrink s = threePlanes(thr, gain, gLo, amount, K, sigma);
  s.weighted = true;
  s.amount = amount;
  s.mix = mix;
  s.w = orientWeight;
  s.frame = Frame::Zero;
  return shrink(img, sigma, medianMode, s);
}
