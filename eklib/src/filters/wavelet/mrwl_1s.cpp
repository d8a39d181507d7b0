// The directional multi-scale denoisers: one algorithm over one or three
// float planes, with a policy for how the splits and the plane loops run.
#include "filters/wavelet/mrwl_1s.h"

#include "filters/wavelet/band_gain.h"
#include "image/core/image_ops.h"
#include "image/core/parallel.h"
#include "image/core/planes.h"
#include "image/smoothing/wzgauss11.h"
#include "vpp/filter_symmetric.h"

namespace {

// The directional kernels reach 4 pixels; the interior keeps 8 from the edges.
constexpr int kInset = 8;

struct Scales {
  int count;
  float sigma[4];
};

// L = 2 and 3 have their own sigmas; every other L acts as 4.
Scales scalesFor(int L) {
  if (L == 2) return {2, {4.0f, 1.5f, 0.0f, 0.0f}};
  if (L == 3) return {3, {5.0f, 2.2f, 1.0f, 0.0f}};
  return {4, {6.0f, 3.0f, 1.5f, 0.75f}};
}

[[nodiscard]] bool accepted(int width, int height, int K) {
  return width > 3 * kInset && height > 3 * kInset && directionalBank(K).data != nullptr;
}

// A record that lends rows of another's block: it never frees them and is
// never reallocated (the denoisers only use records of the image's size).
template <class Rec>
struct Borrowed : Rec {
  ~Borrowed() { lend(nullptr, 0, 0, 0); }
  void lend(float* rows, int step, int w, int h) {
    if constexpr (kPlanes<Rec> == 3) {
      this->p0 = rows;
      this->p1 = rows != nullptr ? vpp::row(rows, step, h) : nullptr;
      this->p2 = rows != nullptr ? vpp::row(rows, step, 2 * h) : nullptr;
    } else {
      this->data = rows;
    }
    this->step = step;
    this->width = w;
    this->height = h;
  }
};

// The low-pass, the two responses and the two low bands of the splits, in
// one zeroed block: pixels that no step writes stay defined, and one large
// block is first touched in huge pages where the system has them.
template <class Rec>
struct DenoiseWork {
  static constexpr int kRecords = 5;
  Rec block;
  Borrowed<Rec> P, R1, R2, Q1, Q2;
  DenoiseWork(int w, int h) {
    constexpr int n = kPlanes<Rec>;
    block.allocate(w, kRecords * h);
    float* base = planeOf(block, 0).data;
    const int step = planeOf(block, 0).step;
    int i = 0;
    for (Borrowed<Rec>* r : {&P, &R1, &R2, &Q1, &Q2}) r->lend(vpp::row(base, step, n * h * i++), step, w, h);
    zero(block);
  }

 private:
  // The block was allocated above, so the fills cannot refuse.
  static void zero(PlanarImage<float>& r) { assuredOk(setPlanar_32f(0.0f, &r)); }
  static void zero(Image<float>& r) { assuredOk(setImage_32f(0.0f, &r)); }
};

template <class Rec>
float* planeAt(Rec& r, int c, int x, int y) {
  return planeOf(r, c).rowPtr(y) + x;
}

// ---- policies ----------------------------------------------------------------------

// The joint denoiser: splits plane by plane through strip scratch of its own
// (one a plane of each band, so that both bands split at once), loops spread over the
// parallel loop with a team of at most three: one call is one tile of a
// frame, and the callers that want more threads run tiles in parallel.
struct ParallelPolicy {
  ParallelOptions team = atMostThreads(3);
  Image<float> scratch[6];  // one strip a plane of each band
  explicit ParallelPolicy(int w) {
    for (Image<float>& s : scratch) s.allocate(w, kSplitStrip);
  }
  template <class Fn>
  void each(int n, Fn&& fn) {
    parallelFor(n, fn, team);
  }
  template <class Fn>
  void rows(int begin, int end, Fn&& fn) {
    parallelRows(begin, end, 16, fn, team);
  }
  void split(PlanarImage<float>& src, PlanarImage<float>& dst, float sigma) {
    parallelFor(3, [&](int c) { splitOne(src, dst, sigma, c, 0); }, team);
  }
  void splitBands(PlanarImage<float>& r1, PlanarImage<float>& q1, PlanarImage<float>& r2, PlanarImage<float>& q2,
                  float sigma) {
    parallelFor(
        6,
        [&](int i) {
          const int c = i % 3;
          if (i < 3)
            splitOne(r1, q1, sigma, c, 0);
          else
            splitOne(r2, q2, sigma, c, 1);
        },
        team);
  }

 private:
  void splitOne(PlanarImage<float>& src, PlanarImage<float>& dst, float sigma, int c, int band) {
    Image<float>& t = scratch[3 * band + c];
    splitPlane_32f(src.plane(c), src.step, dst.plane(c), dst.step, src.width, src.height, sigma, t.data, t.step);
  }
};

// The variants: everything on the calling thread, splits by `Split`.
template <class Rec, class Split>
struct SerialPolicy {
  Split splitFn;
  template <class Fn>
  void each(int n, Fn&& fn) {
    for (int i = 0; i < n; ++i) fn(i);
  }
  template <class Fn>
  void rows(int begin, int end, Fn&& fn) {
    fn(begin, end);
  }
  void split(Rec& src, Rec& dst, float sigma) { splitFn(src, dst, sigma); }
  void splitBands(Rec& r1, Rec& q1, Rec& r2, Rec& q2, float sigma) {
    splitFn(r1, q1, sigma);
    splitFn(r2, q2, sigma);
  }
};

// ---- the algorithm -------------------------------------------------------------------

struct Settings {
  const float* thr;
  const float* gain;
  const float* gHi;
  float gLo;
  int K;
  int L;
};

// H (the image record, which becomes the residue) denoised into w.P.
template <class Rec, class Policy>
void denoise(Rec& H, DenoiseWork<Rec>& w, const Settings& s, Policy& policy) {
  constexpr int N = kPlanes<Rec>;
  const int width = H.width, height = H.height;
  const int iw = width - 2 * kInset, ih = height - 2 * kInset;
  const DirectionalBank bank = directionalBank(s.K);
  const Scales sc = scalesFor(s.L);

  policy.split(H, w.P, sc.sigma[0]);

  // P_c += G U_c on the interior for the band pair (U, V) of scale sIdx.
  const auto addBand = [&](Rec& U, Rec& V, int sIdx) {
    const BandGain<N> g = bandGain<N>(s.thr + N * sIdx, s.gain + N * sIdx, s.gLo, s.gHi[sIdx]);
    BandPlanes<N> b{};
    for (int c = 0; c < N; ++c) {
      b.u[c] = planeAt(U, c, kInset, kInset);
      b.v[c] = planeAt(V, c, kInset, kInset);
      b.p[c] = planeAt(w.P, c, kInset, kInset);
    }
    b.uStep = planeOf(U, 0).step;
    b.vStep = planeOf(V, 0).step;
    b.pStep = planeOf(w.P, 0).step;
    policy.rows(0, ih, [&](int y0, int y1) { addGainedBand<N>(g, b, iw, y0, y1); });
  };

  for (int k = 0; k < s.K; ++k) {
    // The residue through the line kernel into R1, the edge kernel into R2.
    policy.each(2 * N, [&](int i) {
      const int c = i % N;
      const bool edge = i >= N;
      Rec& R = edge ? w.R2 : w.R1;
      vpp::filterPointSymmetric_32f(planeAt(H, c, kInset, kInset), planeOf(H, c).step, planeAt(R, c, kInset, kInset),
                                    planeOf(R, c).step, {iw, ih}, edge ? bank.edge(k) : bank.line(k), bank.side,
                                    edge ? vpp::KernelParity::Odd : vpp::KernelParity::Even);
    });
    for (int sIdx = 0; sIdx + 1 < sc.count; ++sIdx) {
      policy.splitBands(w.R1, w.Q1, w.R2, w.Q2, sc.sigma[sIdx + 1]);
      addBand(w.Q1, w.Q2, sIdx);
    }
    addBand(w.R1, w.R2, sc.count - 1);
  }
}

Settings settings(const float* thr, const float* gain, const float* gHi, float gLo, int K, int L) {
  return {thr, gain, gHi, gLo, K, L};
}

struct TmpSplit {
  Image<float>* tmp;
  void operator()(PlanarImage<float>& src, PlanarImage<float>& dst, float sigma) const {
    assuredDone(guassLPFHPF_tmp(src, dst, sigma, *tmp));
  }
};
struct PlaneSplit {
  void operator()(Image<float>& src, Image<float>& dst, float sigma) const {
    assuredDone(guassLPFHPF_32f(src, dst, sigma));
  }
};

[[nodiscard]] bool medianAsked(int medianMode) { return medianMode >= 1 && medianMode <= 4; }

}  // namespace

int mrwldn4scale_32fRGB_P3IR(PlanarImage<float>& image, const float* thr, const float* gain, const float* gHi,
                             float gLo, int K, int L) {
  if (!accepted(image.width, image.height, K)) return 0;
  DenoiseWork<PlanarImage<float>> work(image.width, image.height);
  ParallelPolicy policy(image.width);
  denoise(image, work, settings(thr, gain, gHi, gLo, K, L), policy);
  assuredOk(copyPlanar_32f(&work.P, &image));  // both hold the accepted size
  return 1;
}

int wldn4scale_16sP3(PlanarImage<int16_t>& image, int medianMode, const float* thr, const float* gain,
                     const float* gHi, float gLo, int K, int L) {
  if (!accepted(image.width, image.height, K)) return 0;
  PlanarImage<float> residue(image.width, image.height);
  DenoiseWork<PlanarImage<float>> work(image.width, image.height);
  Image<float> tmp(image.width, image.height);
  // The image was accepted and the work records have its size, so the
  // median, the conversions and the copies cannot refuse.
  if (medianAsked(medianMode)) assuredDone(median_16sP3(image, medianMode));
  assuredOk(convertPlanar_16s32f(&image, &residue));
  SerialPolicy<PlanarImage<float>, TmpSplit> policy{TmpSplit{&tmp}};
  denoise(residue, work, settings(thr, gain, gHi, gLo, K, L), policy);
  assuredOk(convertPlanar_32f16s(&work.P, &image));
  return 1;
}

int wldn4scale_32f(Image<float>& image, const float* thr, const float* gain, const float* gHi, float gLo, int K,
                   int L) {
  if (!accepted(image.width, image.height, K)) return 0;
  DenoiseWork<Image<float>> work(image.width, image.height);
  SerialPolicy<Image<float>, PlaneSplit> policy{};
  denoise(image, work, settings(thr, gain, gHi, gLo, K, L), policy);
  assuredOk(copyImage_32f(&work.P, &image));  // both hold the accepted size
  return 1;
}

int wldn4scale_16s(Image<int16_t>& image, int medianMode, const float* thr, const float* gain, const float* gHi,
                   float gLo, int K, int L) {
  if (!accepted(image.width, image.height, K)) return 0;
  Image<float> residue(image.width, image.height);
  DenoiseWork<Image<float>> work(image.width, image.height);
  if (medianAsked(medianMode)) assuredDone(median_16s(image, medianMode));  // as in wldn4scale_16sP3
  assuredOk(convertImage_16s32f(&image, &residue));
  SerialPolicy<Image<float>, PlaneSplit> policy{};
  denoise(residue, work, settings(thr, gain, gHi, gLo, K, L), policy);
  assuredOk(convertImage_32f16s(&work.P, &image));
  return 1;
}
