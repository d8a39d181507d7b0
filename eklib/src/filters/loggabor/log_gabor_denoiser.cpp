/*
 * Removes noise from an 8-bit picture by splitting it into a smooth part and a detail part and
 * shrinking only the detail in the frequency domain. load() pads the picture by kMargin,
 * optionally median-filters impulses, and forms smooth (median or Gaussian) and detail = picture -
 * smooth. analyse() passes blocks of detail through the fixed bank of responses, one per scale and
 * orientation, and bins their magnitudes per scale; filter() turns those histograms into noise
 * levels, soft-shrinks each band of overlapping tapered blocks, and adds smooth back into output.
 * All block work runs through the shared blockComplex, spectrum and bandSpectrum images, so calls
 * go strictly in sequence, and load() must come first for analyse() and filter() to do any work.
 */
#include "filters/loggabor/log_gabor_denoiser.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "filters/loggabor/complex_arrays.h"
#include "image/core/image_ops.h"
#include "image/smoothing/wzgauss11.h"
#include "vpp/arith.h"
#include "vpp/fft.h"
#include "vpp/median.h"

namespace {

// smooth and detail are the picture plus this many samples on each side, which lets filter() read
// column and row W + 1 of the picture.
constexpr int kMargin = 16;   // margin of smooth and detail around the picture
// filter() keeps only each block's middle, so neighbouring blocks advance by the block size minus
// 60 and each kept sample has at least 30 samples of context on every side.
constexpr int kOverlap = 30;  // block samples dropped on each side in filter
constexpr double kPi = 3.14159265358979323846;

template <class T>
void fill(Image<T>& img, T v) {
  for (int y = 0; y < img.height; ++y) std::fill(img.rowPtr(y), img.rowPtr(y) + img.width, v);
}

// Any status other than vpp::kOk is reported as MemoryException, whatever its cause.
void checkOk(int status) {
  if (status != vpp::kOk) throw MemoryException();
}

// Reallocates only when the size changes.
template <class T>
void ensureSize(Image<T>& img, int w, int h) {
  // Allocates when empty or when the size differs; otherwise the image and its content stay.
  if (img.empty() || img.width != w || img.height != h) img.allocate(w, h);
}

// |z| of n samples into m.
void magnitudes(const Complex32f* z, float* m, int n) {
  for (int x = 0; x < n; ++x) m[x] = std::sqrt(z[x].real() * z[x].real() + z[x].imag() * z[x].imag());
}

// acc += Re(z) f with the soft-threshold factor f = (|z| - level) g / |z|,
// clamped to lo..hi; a zero magnitude takes lo (it has no direction to keep).
// The vector path computes the same IEEE operations as the scalar one.
void shrinkAccumulate(const Complex32f* z, float* acc, int n, float level, float g, float lo, float hi) {
  int x = 0;
#if defined(__SSE2__)
  const __m128 vl = _mm_set1_ps(level), vg = _mm_set1_ps(g), vlo = _mm_set1_ps(lo), vhi = _mm_set1_ps(hi);
  const __m128 zero = _mm_setzero_ps();
  for (; x + 4 <= n; x += 4) {
    const float* p = reinterpret_cast<const float*>(z + x);
    const __m128 a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 4);
    // The two loads hold four complex samples; the shuffles gather their real parts (even floats)
    // and imaginary parts (odd floats).
    const __m128 re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)), im = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 m = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im)));
    // Where m is 0 the division gives NaN or infinity; this mask replaces those lanes with lo, as
    // the scalar branch does.
    const __m128 positive = _mm_cmpgt_ps(m, zero);
    const __m128 shrunk = _mm_div_ps(_mm_mul_ps(_mm_sub_ps(m, vl), vg), m);
    __m128 f = _mm_or_ps(_mm_and_ps(positive, shrunk), _mm_andnot_ps(positive, vlo));
    f = _mm_min_ps(_mm_max_ps(f, vlo), vhi);
    _mm_storeu_ps(acc + x, _mm_add_ps(_mm_loadu_ps(acc + x), _mm_mul_ps(re, f)));
  }
#endif
  for (; x < n; ++x) {
    const float m = std::sqrt(z[x].real() * z[x].real() + z[x].imag() * z[x].imag());
    // E.g. level 2, g 1.5, |z| = 5: f = 3 * 1.5 / 5 = 0.9; |z| = 1 gives a negative f that the
    // clamp raises to lo.
    float f = m > 0.0f ? (m - level) * g / m : lo;
    f = std::min(std::max(f, lo), hi);
    acc[x] += z[x].real() * f;
  }
}

template <class T>
void toFloat(const Image<T>& src, Image<float>& dst) {
  for (int y = 0; y < src.height; ++y) std::copy(src.rowPtr(y), src.rowPtr(y) + src.width, dst.rowPtr(y));
}

}  // namespace

LogGaborDenoiser::LogGaborDenoiser(int count) {
  // Every block-sized image is allocated here at blockWidth x blockHeight; smooth, detail and
  // output are sized again by load() for each picture.
  orientationCount = std::clamp(count, 4, 12);
  const int w = blockWidth, h = blockHeight;
  responses.resize(static_cast<size_t>(scaleCount) * orientationCount);
  for (auto& r : responses) r.allocate(w, h);
  residual23.allocate(w, h);
  residual3.allocate(w, h);
  smooth.allocate(w, h);
  detail.allocate(w, h);
  output.allocate(w, h);
  blockComplex.allocate(w, h);
  blockAccum.allocate(w, h);
  spectrum.allocate(w, h);
  bandSpectrum.allocate(w, h);
  blockMagnitude.allocate(w, h);
  blockFactor.allocate(w, h);
  histBlock.allocate(w, h);
  buildResponses();
  // Make the transform's plans now rather than on the first block.
  fill(blockComplex, Complex32f(0, 0));
  forward();
  inverse(spectrum);
}

void LogGaborDenoiser::buildResponses() {
  const int W = blockWidth, H = blockHeight, n = orientationCount;
  // Angular Gaussian width: pi / n narrowed by angularSpreadRatio, so more orientations give
  // narrower wedges.
  const double sigma = kPi / n / angularSpreadRatio;
  const double logBw = std::log(bandwidthRatio);
  fill(residual23, 0.0f);
  fill(residual3, 0.0f);
  std::vector<double> spread(static_cast<size_t>(n));
  for (int i = 0; i < H; ++i) {
    for (int j = 0; j < W; ++j) {
      // Frequency coordinates run -1..1 across the block with the centre sample at (0, 0); its r
      // is set to 1 only to keep the log finite, and its radial factor is forced to 0 below, so no
      // response carries the block's mean.
      const double x = 2.0 * j / W - 1.0, y = 2.0 * i / H - 1.0;
      const bool centre = j == W / 2 && i == H / 2;
      const double r = centre ? 1.0 : std::sqrt(x * x + y * y);
      const double theta = std::atan2(-y, x);
      const double st = std::sin(theta), ct = std::cos(theta);
      for (int o = 0; o < n; ++o) {
        const double a = o * kPi / n;
        const double ds = st * std::cos(a) - ct * std::sin(a), dc = ct * std::cos(a) + st * std::sin(a);
        // Angle between the sample's direction and orientation a, wrapped by atan2 into 0..pi, so
        // directions nearly 2 pi apart count as close.
        const double dtheta = std::fabs(std::atan2(ds, dc));
        spread[o] = std::exp(-(dtheta * dtheta) / (2 * sigma * sigma));
      }
      // Swaps halves so the centre lands at index 0, the layout of an unshifted transform; for W =
      // 64, j = 32 goes to 0 and j = 0 to 32.
      const int ri = ((i - H / 2) % H + H) % H, cj = ((j - W / 2) % W + W) % W;
      float sum23 = 0.0f, sum3 = 0.0f;
      for (int s = 0; s < 4; ++s) {
        // Four scales are built whatever scaleCount is; the radial log-Gaussian peaks at 1 where r
        // = 2 / wavelength, e.g. r = 0.5 for a wavelength of 4.
        const double wavelength = minWavelength * std::pow(waveScale, s);
        const double lr = std::log(r * wavelength / 2.0);
        const double radial = centre ? 0.0 : std::exp(-(lr * lr) / (2 * logBw * logBw));
        for (int o = 0; o < n; ++o) {
          const float v = static_cast<float>(responseGain * radial * spread[o]);
          // Only scales below scaleCount are stored; scales 2 and 3 are summed into residual23 and
          // scale 3 alone into residual3 for filterBlock's unshrunk remainder.
          if (s < scaleCount) responses[static_cast<size_t>(s) * n + o].rowPtr(ri)[cj] = v;
          if (s >= 2) sum23 += v;
          if (s == 3) sum3 += v;
        }
      }
      residual23.rowPtr(ri)[cj] = sum23;
      residual3.rowPtr(ri)[cj] = sum3;
    }
  }
}

// Transforms blockComplex into spectrum; inverse() writes back into blockComplex, so its content
// must be used before the next forward or inverse call replaces it.
void LogGaborDenoiser::forward() {
  checkOk(vpp::fft2dForward_32fc(blockComplex.data, blockComplex.step, spectrum.data, spectrum.step,
                                 {blockWidth, blockHeight}));
}

void LogGaborDenoiser::inverse(const Image<Complex32f>& src) {
  checkOk(vpp::fft2dInverse_32fc(src.data, src.step, blockComplex.data, blockComplex.step, {blockWidth, blockHeight}));
}

void LogGaborDenoiser::resize(int width, int height) {
  ensureSize(smooth, width + 2 * kMargin, height + 2 * kMargin);
  ensureSize(detail, width + 2 * kMargin, height + 2 * kMargin);
  ensureSize(output, width, height);
}

int LogGaborDenoiser::load(const Image<uint8_t>& picture) {
  const int w = picture.width, h = picture.height;
  if (picture.empty() || w < 1 || h < 1) {
    // Nothing to filter: the next filter answers 0.
    loaded_ = false;
    return 1;
  }
  resize(w, h);
  const int pw = w + 2 * kMargin, ph = h + 2 * kMargin;
  Image<uint8_t> p(pw, ph);
  for (int y = 0; y < h; ++y) std::copy(picture.rowPtr(y), picture.rowPtr(y) + w, p.rowPtr(y + kMargin) + kMargin);
  replicateBorder_8u(&p, kMargin, kMargin, kMargin, kMargin);

  // The impulse medians cover all but the outermost ring of samples, which keeps the replicated
  // border.
  const vpp::Roi inner{pw - 2, ph - 2};
  if (impulseMode == 2) {
    Image<uint8_t> copy(pw, ph);
    for (int y = 0; y < ph; ++y) std::copy(p.rowPtr(y), p.rowPtr(y) + pw, copy.rowPtr(y));
    // A copy is the source, so the 3 x 3 median reads unfiltered neighbours while writing p.
    checkOk(vpp::medianSquare_8u_C1(copy.rowPtr(1) + 1, copy.step, p.rowPtr(1) + 1, p.step, inner, 3));
  } else if (impulseMode == 1) {
    Image<uint8_t> hm(pw, ph), vm(pw, ph);
    checkOk(vpp::medianRow_8u_C1(p.rowPtr(1) + 1, p.step, hm.rowPtr(1) + 1, hm.step, inner, 3));
    checkOk(vpp::medianColumn_8u_C1(p.rowPtr(1) + 1, p.step, vm.rowPtr(1) + 1, vm.step, inner, 3));
    // hm and vm hold the 3-sample row and column medians of the interior; vpp::add combines them
    // back into p.
    checkOk(vpp::add<uint8_t>(hm.rowPtr(1) + 1, hm.step, vm.rowPtr(1) + 1, vm.step, p.rowPtr(1) + 1, p.step, inner, 1));
  }

  Image<float> f(pw, ph);
  toFloat(p, f);
  if (smoothMode >= 1 && smoothMode <= 3) {
    // smoothMode 1, 2, 3 give square medians of 5, 7, 9 samples with k the half size, e.g. mode 2:
    // size 7, k = 3; copyBorder_8u handles the k-wide frame the median does not reach.
    const int size = 3 + 2 * smoothMode, k = size / 2;
    Image<uint8_t> m(pw, ph);
    checkOk(vpp::medianSquare_8u_C1(p.rowPtr(k) + k, p.step, m.rowPtr(k) + k, m.step, {pw - 2 * k, ph - 2 * k}, size));
    checkOk(copyBorder_8u(&p, &m, k, k));
    toFloat(m, smooth);
  } else {
    // Modes 4..8 choose Gaussian level 1..5; any other mode, 0 included, takes level 3.
    const int level = smoothMode >= 4 && smoothMode <= 8 ? smoothMode - 3 : 3;
    // The filter leaves the outer 8 samples alone: start them at the picture
    // so that no unwritten sample remains.
    for (int y = 0; y < ph; ++y) std::copy(f.rowPtr(y), f.rowPtr(y) + pw, smooth.rowPtr(y));
    // detail is passed as a fourth image; the loop below rewrites all of it afterwards.
    gauss17_32f(f, smooth, level, detail);
  }
  for (int y = 0; y < ph; ++y) {
    const float* fr = f.rowPtr(y);
    const float* sr = smooth.rowPtr(y);
    float* dr = detail.rowPtr(y);
    // detail holds what the smooth part misses, after impulse filtering, over the whole padded
    // area.
    for (int x = 0; x < pw; ++x) dr[x] = fr[x] - sr[x];
  }
  loaded_ = true;
  return 1;
}

int LogGaborDenoiser::resetStatistics() {
  blocksAnalysed = 0;
  std::memset(histograms, 0, sizeof(histograms));
  std::fill(std::begin(noiseLevel), std::end(noiseLevel), 0.0f);
  return 1;
}

int LogGaborDenoiser::analyse() {
  // Statistics are cleared first, so an unloaded picture leaves zero counts and zero noise levels.
  assuredDone(resetStatistics());
  if (!loaded_) return 1;
  const int W = output.width, H = output.height;
  // Only whole blocks are taken, and a picture smaller than a block in a direction gives one block
  // of its own extent; with more than four blocks in a direction every second one is used, e.g. 5
  // columns analyse columns 0, 2 and 4.
  int cols = W / blockWidth, rows = H / blockHeight;
  int ew = blockWidth, eh = blockHeight;
  if (cols == 0) cols = 1, ew = W;
  if (rows == 0) rows = 1, eh = H;
  const int colStep = cols > 4 ? 2 : 1, rowStep = rows > 4 ? 2 : 1;
  for (int r = 0; r < rows; r += rowStep)
    for (int c = 0; c < cols; c += colStep) {
      // A picture smaller than a block leaves the rest of it at zero.
      if (ew < blockWidth || eh < blockHeight) fill(blockComplex, Complex32f(0, 0));
      // Blocks start at the picture's own top-left in detail, past the margin.
      const float* src = detail.rowPtr(kMargin + r * blockHeight) + kMargin + c * blockWidth;
      realToComplex_32f(src, detail.step, blockComplex.data, blockComplex.step, {ew, eh});
      analyseBlock({ew, eh});
    }
  return 1;
}

int LogGaborDenoiser::loadAndAnalyse(const Image<uint8_t>& picture) {
  // A picture that cannot be loaded leaves nothing loaded, which analyse()
  // answers for.
  sameEitherWay(load(picture));
  return analyse();
}

void LogGaborDenoiser::analyseBlock(Size extent) {
  // Magnitudes are measured only over the block's extent, so each block adds extent.width *
  // extent.height * orientationCount counts to each scale's histogram.
  forward();
  const int n = orientationCount;
  for (int b = 0; b < scaleCount; ++b)
    for (int o = 0; o < n; ++o) {
      const Image<float>& resp = responses[static_cast<size_t>(b) * n + o];
      mulRealComplex_32f32fc(resp.data, resp.step, spectrum.data, spectrum.step, bandSpectrum.data,
                             bandSpectrum.step, {blockWidth, blockHeight});
      inverse(bandSpectrum);
      for (int y = 0; y < extent.height; ++y) magnitudes(blockComplex.rowPtr(y), blockMagnitude.rowPtr(y), extent.width);
      // blockMagnitude is scaled in place and histBlock receives the bins; only the histogram is
      // kept.
      accumulateHistogram_32f(blockMagnitude.data, blockMagnitude.step, extent, histScale[b], histograms[b],
                              histBlock.data, histBlock.step);
    }
  ++blocksAnalysed;
}

int LogGaborDenoiser::updateNoiseLevels() {
  // Without analysed blocks nothing changes and 0 is returned.
  if (blocksAnalysed <= 0) return 0;
  for (int b = 0; b < scaleCount; ++b) {
    uint64_t total = 0;
    for (uint32_t v : histograms[b]) total += v;
    // The count times the fraction in single precision, as the levels have
    // always been read.
    const float target = static_cast<float>(total) * fraction[b];
    uint64_t running = 0;
    // k becomes the first bin whose running count reaches total * fraction, or stays 256 when none
    // does, e.g. for a fraction above 1. With histScale 10, 1000 counts and fraction 0.5, a
    // running count reaching 500 at bin 37 gives a level of 3.7.
    int k = 256;
    for (int i = 0; i < 256; ++i) {
      running += histograms[b][i];
      if (static_cast<float>(running) >= target) {
        k = i;
        break;
      }
    }
    noiseLevel[b] = static_cast<float>(k) / histScale[b];
  }
  return 1;
}

void LogGaborDenoiser::filterBlock() {
  forward();
  fill(blockAccum, 0.0f);
  const int n = orientationCount, W = blockWidth, H = blockHeight;
  // Bands first..last - 1 are shrunk; bands below first are dropped, and bands from last on are
  // added back unshrunk below.
  const int first = std::clamp(firstBand, 0, scaleCount), last = std::clamp(lastBand, 0, scaleCount);
  for (int b = first; b < last; ++b) {
    const float level = noiseLevel[b], g = gain[b], lo = lowClamp[b], hi = highClamp[b];
    for (int o = 0; o < n; ++o) {
      const Image<float>& resp = responses[static_cast<size_t>(b) * n + o];
      mulRealComplex_32f32fc(resp.data, resp.step, spectrum.data, spectrum.step, bandSpectrum.data,
                             bandSpectrum.step, {W, H});
      inverse(bandSpectrum);
      for (int y = 0; y < H; ++y) shrinkAccumulate(blockComplex.rowPtr(y), blockAccum.rowPtr(y), W, level, g, lo, hi);
    }
  }
  if (last < scaleCount) {
    // The scales from `last` on come back unshrunk.
    const Image<float>* residual = last == 2 ? &residual23 : (last == 3 ? &residual3 : nullptr);
    if (residual == nullptr) {
      fill(blockFactor, 0.0f);
      for (int s = last; s < scaleCount; ++s)
        for (int o = 0; o < n; ++o) {
          const Image<float>& resp = responses[static_cast<size_t>(s) * n + o];
          for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) blockFactor.rowPtr(y)[x] += resp.rowPtr(y)[x];
        }
      residual = &blockFactor;
    }
    mulRealComplex_32f32fc(residual->data, residual->step, spectrum.data, spectrum.step, bandSpectrum.data,
                           bandSpectrum.step, {W, H});
    inverse(bandSpectrum);
    for (int y = 0; y < H; ++y) {
      const Complex32f* z = blockComplex.rowPtr(y);
      float* acc = blockAccum.rowPtr(y);
      // Only the real part is added, as for the shrunk bands.
      for (int x = 0; x < W; ++x) acc[x] += z[x].real();
    }
  }
}

int LogGaborDenoiser::filter() {
  // Returns 0 when load() left nothing to filter.
  if (!loaded_ || smooth.width == 0 || smooth.height == 0) return 0;
  // Without analysed blocks the levels are kept as they are: the filter
  // goes on with them either way.
  sameEitherWay(updateNoiseLevels());
  const int W = output.width, H = output.height, bw = blockWidth, bh = blockHeight;
  // Blocks advance by the block size minus both dropped overlaps; e.g. a block 128 wide gives sx =
  // 68, so W = 200 needs 3 columns of blocks.
  const int sx = bw - 2 * kOverlap, sy = bh - 2 * kOverlap;
  const int cols = (W + sx - 1) / sx, rows = (H + sy - 1) / sy;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      // Each block begins 30 samples before the area it keeps, so its kept middle lands at c * sx.
      const int ox = c * sx - kOverlap, oy = r * sy - kOverlap;
      // The window reads picture columns 0..W+1 and rows 0..H+1 of detail and
      // repeats the nearest of them beyond.
      for (int i = 0; i < bh; ++i) {
        const int py = std::clamp(oy + i, 0, H + 1);
        const float* src = detail.rowPtr(py + kMargin) + kMargin;
        float* dst = blockAccum.rowPtr(i);
        for (int j = 0; j < bw; ++j) dst[j] = src[std::clamp(ox + j, 0, W + 1)];
      }
      // The 16 outermost samples fade by 1 - (d/16)^2 to 0 at the edge; they lie inside the
      // dropped overlap but still shape the kept samples through the transform, so the circular
      // wrap meets near-zero values.
      taperOutside_32f(blockAccum.data, blockAccum.step, {bw, bh}, {16, 16, bw - 32, bh - 32}, 16);
      // blockAccum is only staging here: filterBlock clears it after forward() has read
      // blockComplex, so this copy must come first.
      realToComplex_32f(blockAccum.data, blockAccum.step, blockComplex.data, blockComplex.step, {bw, bh});
      filterBlock();
      // The last column and row of blocks keep only what remains of the picture, e.g. 200 - 136 =
      // 64 columns.
      const int w2 = std::min(sx, W - c * sx), h2 = std::min(sy, H - r * sy);
      for (int i = 0; i < h2; ++i)
        std::copy(blockAccum.rowPtr(kOverlap + i) + kOverlap, blockAccum.rowPtr(kOverlap + i) + kOverlap + w2,
                  output.rowPtr(r * sy + i) + c * sx);
    }
  // The smooth part, read from inside the margin, is added back to the filtered detail.
  for (int y = 0; y < H; ++y) {
    const float* s = smooth.rowPtr(y + kMargin) + kMargin;
    float* o = output.rowPtr(y);
    for (int x = 0; x < W; ++x) o[x] += s[x];
  }
  return 1;
}

int LogGaborDenoiser::loadAndFilter(const Image<uint8_t>& picture) {
  // Answers 1 whatever the picture: filter() itself answers for a picture
  // that could not be loaded, and this call does not pass that on.
  sameEitherWay(load(picture));
  sameEitherWay(filter());
  return 1;
}

void LogGaborDenoiser::setFractions(const float* values) {
  // values must hold at least scaleCount floats.
  for (int b = 0; b < scaleCount; ++b) fraction[b] = values[b];
}

// Copies each per-scale setting and the counters; a NULL histogram pointer leaves that scale's
// histogram as it is. The loaded picture, smoothMode and the response bank are not touched.
int LogGaborDenoiser::setState(const DenoiserState& s) {
  for (int b = 0; b < scaleCount; ++b) {
    fraction[b] = s.fraction[b];
    gain[b] = s.gain[b];
    lowClamp[b] = s.lowClamp[b];
    highClamp[b] = s.highClamp[b];
    noiseLevel[b] = s.noiseLevel[b];
    histScale[b] = s.histScale[b];
    if (s.histograms[b] != nullptr) std::memcpy(histograms[b], s.histograms[b], sizeof(histograms[b]));
  }
  blocksAnalysed = s.blocksAnalysed;
  impulseMode = s.impulseMode;
  return 1;
}

// Mirror of setState: histograms are written only to non-NULL destinations.
int LogGaborDenoiser::getState(DenoiserState& s) const {
  for (int b = 0; b < scaleCount; ++b) {
    s.fraction[b] = fraction[b];
    s.gain[b] = gain[b];
    s.lowClamp[b] = lowClamp[b];
    s.highClamp[b] = highClamp[b];
    s.noiseLevel[b] = noiseLevel[b];
    s.histScale[b] = histScale[b];
    if (s.histograms[b] != nullptr) std::memcpy(s.histograms[b], histograms[b], sizeof(histograms[b]));
  }
  s.blocksAnalysed = blocksAnalysed;
  s.impulseMode = impulseMode;
  return 1;
}
