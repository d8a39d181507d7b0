// Artefact removal by shifted JPEG re-encodings: argument checks, the 8-bit
// source copy, the passes on per-worker canvases into one banded sum, the
// write-back; the serial form with its channel shrinkage, and the single
// round trip into a caller's buffer.
#include "filters/dejpeg/dejpeg.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>

#include "filters/dejpeg/jpeg_memory.h"
#include "filters/wavelet/dir_band_shrink.h"
#include "image/core/image.h"
#include "image/core/assured.h"
#include "image/core/image_ops.h"
#include "image/core/parallel.h"
#include "vpp/arith.h"
#include "vpp/channels.h"
#include "vpp/copy.h"

namespace {

// The canvas border: the image's first pixel sits 0..7 pixels into it, so the
// coder's grid meets the image at every phase.
constexpr int kPad = 8;
constexpr int kHalfPad = kPad / 2;

// Everything the call reads and writes lies inside the caller's buffer.
[[nodiscard]] bool callUsable(int is16, const void* data, int pixelStride, int rowStep, int width, int height) {
  if (data == nullptr || width < 0 || height < 0 || pixelStride < 3) return false;
  if (static_cast<int64_t>(rowStep) < static_cast<int64_t>(pixelStride) * width) return false;
  return is16 == 0 || reinterpret_cast<uintptr_t>(data) % sizeof(uint16_t) == 0;
}

template <class T>
T* pixelRow(T* data, int rowStep, int y) {
  return data + static_cast<std::ptrdiff_t>(y) * rowStep;
}

inline uint8_t toByte(uint8_t v) { return v; }
inline uint8_t toByte(uint16_t v) { return static_cast<uint8_t>(std::min(v >> 7, 255)); }

// The caller's colour samples as packed 8-bit RGB. Packed pixels (stride 3)
// take a contiguous loop that vectorises.
template <class T>
void readSource(const T* data, int pixelStride, int rowStep, Image<uint8_t, 3>& src) {
  const int w = src.width;
  for (int y = 0; y < src.height; ++y) {
    const T* p = pixelRow(data, rowStep, y);
    uint8_t* d = src.rowPtr(y);
    if (pixelStride == 3) {
      for (int i = 0; i < 3 * w; ++i) d[i] = toByte(p[i]);
      continue;
    }
    for (int x = 0; x < w; ++x, p += pixelStride, d += 3) {
      d[0] = toByte(p[0]);
      d[1] = toByte(p[1]);
      d[2] = toByte(p[2]);
    }
  }
}

// The sum of all passes: one 16-bit image for the whole call, added to in
// bands of rows, each band under its own lock, so that passes finishing
// together add different bands at once. Integer sums do not depend on the
// order of the additions.
class BandedSum {
 public:
  static constexpr int kBandRows = 32;

  BandedSum(int width, int height)
      : sum_(width, height), bands_((height + kBandRows - 1) / kBandRows), locks_(new std::mutex[bands_]) {
    static_cast<void>(vpp::set<uint16_t>(0, sum_.data, sum_.step, {3 * width, height}));
  }

  // Adds the width x height window of `canvas` at (left, top), band by band
  // from band `first` on, wrapping around.
  void add(const Image<uint8_t, 3>& canvas, int left, int top, int first) {
    const int w = sum_.width, h = sum_.height;
    for (int k = 0; k < bands_; ++k) {
      const int b = (first + k) % bands_;
      const int y0 = b * kBandRows, rows = std::min(kBandRows, h - y0);
      std::lock_guard<std::mutex> lock(locks_[b]);
      static_cast<void>(vpp::accumulate<uint8_t, uint16_t>(&canvas.at(left, top + y0), canvas.step, sum_.rowPtr(y0),
                                                           sum_.step, {3 * w, rows}));
    }
  }

  int bands() const { return bands_; }
  const Image<uint16_t, 3>& image() const { return sum_; }

 private:
  Image<uint16_t, 3> sum_;
  int bands_;
  std::unique_ptr<std::mutex[]> locks_;
};

// sum * scale, truncated toward zero and capped (sums are never negative, so
// only the upper cap can apply).
template <class T>
inline T scaled(uint16_t s, float scale) {
  constexpr float kCap = sizeof(T) == 1 ? 255.0f : 32767.0f;
  const float v = static_cast<float>(s) * scale;
  return static_cast<T>(v > kCap ? kCap : v);
}

// A shrunk 16-bit sample limited to the caller's range.
template <class T>
inline T limited(int16_t v) {
  constexpr int kCap = sizeof(T) == 1 ? 255 : 32767;
  return static_cast<T>(std::clamp<int>(v, 0, kCap));
}

// value(sample) of a 3-sample image into samples 0..2 of the caller's pixels.
template <class T, class S, class Value>
void writeBack(const Image<S, 3>& img, Value value, T* data, int pixelStride, int rowStep) {
  const int w = img.width;
  for (int y = 0; y < img.height; ++y) {
    const S* s = img.rowPtr(y);
    T* p = pixelRow(data, rowStep, y);
    if (pixelStride == 3) {
      for (int i = 0; i < 3 * w; ++i) p[i] = value(s[i]);
      continue;
    }
    for (int x = 0; x < w; ++x, p += pixelStride, s += 3)
      for (int c = 0; c < 3; ++c) p[c] = value(s[c]);
  }
}

// What one worker keeps for all its passes: the canvas (fully rewritten by
// every pass) and the coder's output buffer.
struct PassWork {
  Image<uint8_t, 3> canvas;
  OwnedJpegBuffer jpeg;
};

// Pass i: the source placed at (dx + 4, dy + 4) of the canvas with its edges
// repeated outward, one JPEG round trip, the image's window added to the sum.
void runPass(PassWork& w, const Image<uint8_t, 3>& src, const GridShifts& shifts, int i, const JpegCoding& coding,
             BandedSum& sum) {
  Image<uint8_t, 3>& canvas = w.canvas;
  const int top = shifts.dy[i] + kHalfPad, left = shifts.dx[i] + kHalfPad;
  const vpp::Roi image{src.width, src.height};
  static_cast<void>(vpp::copy<uint8_t, 3>(src.data, src.step, &canvas.at(left, top), canvas.step, image));
  replicateBorderPlane<uint8_t, 3>(canvas.data, canvas.step, canvas.width, canvas.height, top, kPad - top, left,
                                   kPad - left);

  // A failing step ends the coding; the canvas then holds the padded input
  // (encode or header failed) or a partly decoded image, and is added as it
  // stands: the pass still counts.
  if (jpegEncodeRgb(canvas.data, canvas.step, canvas.width, canvas.height, &coding, w.jpeg.get()) == 1) {
    const JpegBuffer* stream = w.jpeg.get();
    static_cast<void>(jpegDecodeRgb(stream->data, stream->size, canvas.data, canvas.step, canvas.width,
                                    canvas.height));
  }

  // Passes start their additions at bands spread over the image.
  sum.add(canvas, left, top, static_cast<int>(static_cast<int64_t>(i) * sum.bands() / shifts.count));
}

JpegCoding codingOf(uint8_t quality, int subsampling) {
  const int code = subsampling & 0x0F;
  return JpegCoding{quality, (subsampling & 0xF0) == 0 ? 1 : 0, code == 0 ? 0 : (code == 1 ? 1 : 2)};
}

float scaleOf(size_t sampleBytes, int passes) {
  return (sampleBytes == 1 ? 1.0f : 128.0f) / static_cast<float>(passes);
}

template <class T>
[[nodiscard]] int deJpeg(T* data, int pixelStride, int rowStep, int width, int height, const JpegCoding& coding,
                         const GridShifts& shifts) {
  Image<uint8_t, 3> src(width, height);
  readSource<T>(data, pixelStride, rowStep, src);

  // n passes of at most 255 stay exact in 16 bits.
  static_assert(GridShifts::kMax * 255 <= UINT16_MAX);
  BandedSum sum(width, height);
  auto makeWork = [&] {
    PassWork w;
    w.canvas.allocate(width + kPad, height + kPad);
    return w;
  };
  parallelForScratch(shifts.count, makeWork, [&](PassWork& w, int i) { runPass(w, src, shifts, i, coding, sum); });

  const float scale = scaleOf(sizeof(T), shifts.count);
  writeBack<T>(sum.image(), [scale](uint16_t v) { return scaled<T>(v, scale); }, data, pixelStride, rowStep);
  return shifts.count;
}

// The serial form's shrinkage settings: one Gaussian sigma, threshold and
// ceiling per scale, coarsest first.
constexpr float kShrinkSigma[3] = {4.0f, 2.0f, 1.0f};

// Whether any scale's settings would change the channels: a ceiling above 1
// or a threshold above 0.05, compared as doubles.
bool shrinks(const float* thr, const float* gHi) {
  for (int s = 0; s < 3; ++s)
    if (static_cast<double>(gHi[s]) > 1.0 || static_cast<double>(thr[s]) > 0.05) return true;
  return false;
}

// Each channel of rgb through the three scales of directional shrinkage; the
// shrinkage's refusal (a channel of 16 pixels or less in a direction) leaves
// the channel as it is.
void shrinkChannels(Image<int16_t, 3>& rgb, const float t[3], const float* gHi) {
  const vpp::Roi roi{rgb.width, rgb.height};
  Image<int16_t> plane(rgb.width, rgb.height);
  for (int c = 0; c < 3; ++c) {
    static_cast<void>(vpp::copyChannel<int16_t, 3, 1>(rgb.data + c, rgb.step, plane.data, plane.step, roi));
    for (int s = 0; s < 3; ++s) {
      const float sigma[2] = {kShrinkSigma[s], kShrinkSigma[s]};
      sameEitherWay(dirBandShrink_16s(plane, sigma, 0, t[s], 3.0f, gHi[s], 0.1f, 4));
    }
    static_cast<void>(vpp::copyChannel<int16_t, 1, 3>(plane.data, plane.step, rgb.data + c, rgb.step, roi));
  }
}

template <class T>
int deJpegSerialOf(T* data, int pixelStride, int rowStep, int width, int height, const JpegCoding& coding,
                   const GridShifts& shifts, const float* thr, const float* gHi) {
  Image<uint8_t, 3> src(width, height);
  readSource<T>(data, pixelStride, rowStep, src);
  BandedSum sum(width, height);
  PassWork work;
  work.canvas.allocate(width + kPad, height + kPad);
  // One coder buffer for every pass, as large as the canvas's rows.
  if (jpegBufferReserve(work.jpeg.get(), static_cast<size_t>(work.canvas.step) * (height + kPad)) != 1) return 0;
  for (int i = 0; i < shifts.count; ++i) runPass(work, src, shifts, i, coding, sum);
  jpegBufferFree(work.jpeg.get());
  work.canvas.release();
  src.release();

  const float scale = scaleOf(sizeof(T), shifts.count);
  if (!shrinks(thr, gHi)) {
    writeBack<T>(sum.image(), [scale](uint16_t v) { return scaled<T>(v, scale); }, data, pixelStride, rowStep);
    return shifts.count;
  }

  Image<int16_t, 3> rgb(width, height);
  for (int y = 0; y < height; ++y) {
    const uint16_t* s = sum.image().rowPtr(y);
    int16_t* d = rgb.rowPtr(y);
    for (int i = 0; i < 3 * width; ++i) d[i] = vpp::saturate<int16_t>(static_cast<float>(s[i]) * scale);
  }
  const float unit = sizeof(T) == 1 ? 1.0f : 128.0f;
  const float t[3] = {thr[0] * unit, thr[1] * unit, thr[2] * unit};
  shrinkChannels(rgb, t, gHi);
  writeBack<T>(rgb, [](int16_t v) { return limited<T>(v); }, data, pixelStride, rowStep);
  return shifts.count;
}

// The checks zq_deJpeg and its serial form share; true when the call goes on
// to the passes (shifts.count > 0 and pixels to work on).
bool accepted(int is16, const void* data, int pixelStride, int rowStep, int width, int height,
              const GridShifts& shifts) {
  if (!callUsable(is16, data, pixelStride, rowStep, width, height) || shifts.count == 0) return false;
  // The canvas adds kPad to each side of the image; sizes that leave no room
  // for it cannot be allocated.
  if (width > INT32_MAX - kPad || height > INT32_MAX - kPad) throw MemoryException();
  return true;
}

}  // namespace

GridShifts gridShifts(int shiftStep) {
  GridShifts s;
  if (shiftStep < 1) return s;
  for (int dy = -kHalfPad; dy < kHalfPad; dy += shiftStep)
    for (int dx = -kHalfPad; dx < kHalfPad; dx += shiftStep) {
      s.dy[s.count] = dy;
      s.dx[s.count] = dx;
      ++s.count;
    }
  return s;
}

int zq_deJpeg(int is16, void* data, int pixelStride, int rowStep, int width, int height, uint8_t quality,
              int subsampling, int shiftStep, int /*reserved*/) {
  const GridShifts shifts = gridShifts(shiftStep);
  if (!accepted(is16, data, pixelStride, rowStep, width, height, shifts)) return 0;
  // No pixel to read or write: the passes would code a canvas made of nothing.
  if (width == 0 || height == 0) return shifts.count;

  const JpegCoding coding = codingOf(quality, subsampling);
  if (is16 != 0)
    return deJpeg(static_cast<uint16_t*>(data), pixelStride, rowStep, width, height, coding, shifts);
  return deJpeg(static_cast<uint8_t*>(data), pixelStride, rowStep, width, height, coding, shifts);
}

int deJpegSerial(int is16, void* data, int pixelStride, int rowStep, int width, int height, uint8_t quality,
                 int subsampling, int shiftStep, const float* thr, const float* gHi) {
  if (thr == nullptr || gHi == nullptr) return 0;
  const GridShifts shifts = gridShifts(shiftStep);
  if (!accepted(is16, data, pixelStride, rowStep, width, height, shifts)) return 0;
  if (width == 0 || height == 0) return shifts.count;

  const JpegCoding coding = codingOf(quality, subsampling);
  if (is16 != 0)
    return deJpegSerialOf(static_cast<uint16_t*>(data), pixelStride, rowStep, width, height, coding, shifts, thr,
                          gHi);
  return deJpegSerialOf(static_cast<uint8_t*>(data), pixelStride, rowStep, width, height, coding, shifts, thr, gHi);
}

int deJpegOnce(uint8_t* rgb, int step, int width, int height, uint8_t* jpegBuf, int jpegBufSize, int ycbcrCoding,
               int subsamplingCode, int quality) {
  if (rgb == nullptr || jpegBuf == nullptr || width < 1 || height < 1 || jpegBufSize < 0) return 0;
  if (static_cast<int64_t>(step) < 3 * static_cast<int64_t>(width)) return 0;
  const JpegCoding coding{quality, ycbcrCoding != 0 ? 1 : 0,
                          subsamplingCode == 0 ? 0 : (subsamplingCode == 1 ? 1 : 2)};
  size_t length = 0;
  if (jpegEncodeRgbInto(rgb, step, width, height, &coding, jpegBuf, static_cast<size_t>(jpegBufSize), &length) != 1)
    return 0;
  return jpegDecodeRgb(jpegBuf, length, rgb, step, width, height);
}
