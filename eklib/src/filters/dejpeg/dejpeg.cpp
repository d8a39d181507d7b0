// Artefact removal by shifted JPEG re-encodings: argument checks, the 8-bit
// source copy, the passes on per-worker canvases and sums, the write-back.
#include "filters/dejpeg/dejpeg.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <mutex>

#include "filters/dejpeg/jpeg_memory.h"
#include "image/core/image.h"
#include "image/core/image_ops.h"
#include "image/core/parallel.h"
#include "vpp/arith.h"
#include "vpp/copy.h"

namespace {

// The canvas border: the image's first pixel sits 0..7 pixels into it, so the
// coder's grid meets the image at every phase.
constexpr int kPad = 8;
constexpr int kHalfPad = kPad / 2;

// Rows per strip of the parallel copies in and out.
constexpr int kStripRows = 16;

// Everything the call reads and writes lies inside the caller's buffer.
bool callUsable(int is16, const void* data, int pixelStride, int rowStep, int width, int height) {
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

// The caller's colour samples as packed 8-bit RGB.
template <class T>
void readSource(const T* data, int pixelStride, int rowStep, Image<uint8_t, 3>& src) {
  parallelRows(0, src.height, kStripRows, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const T* p = pixelRow(data, rowStep, y);
      uint8_t* d = src.rowPtr(y);
      for (int x = 0; x < src.width; ++x, p += pixelStride, d += 3) {
        d[0] = toByte(p[0]);
        d[1] = toByte(p[1]);
        d[2] = toByte(p[2]);
      }
    }
  });
}

// sum * scale, truncated toward zero and capped, into samples 0..2 of the
// caller's pixels. The per-worker sums are added into the first one row by
// row on the way.
template <class T>
void writeBack(std::deque<Image<uint16_t, 3>>& sums, float scale, T* data, int pixelStride, int rowStep) {
  constexpr float kCap = sizeof(T) == 1 ? 255.0f : 32767.0f;
  Image<uint16_t, 3>& total = sums.front();
  const int width = total.width;
  parallelRows(0, total.height, kStripRows, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      uint16_t* s = total.rowPtr(y);
      for (size_t k = 1; k < sums.size(); ++k)
        static_cast<void>(vpp::accumulate<uint16_t, uint16_t>(sums[k].rowPtr(y), 0, s, 0, {3 * width, 1}));
      T* p = pixelRow(data, rowStep, y);
      for (int x = 0; x < width; ++x, p += pixelStride, s += 3)
        for (int c = 0; c < 3; ++c) {
          // Sums are never negative, so only the upper cap can apply.
          const float v = static_cast<float>(s[c]) * scale;
          p[c] = static_cast<T>(v > kCap ? kCap : v);
        }
    }
  });
}

// What one worker keeps for all its passes: the canvas (fully rewritten by
// every pass), the coder's output buffer, and its share of the sums.
struct PassWork {
  Image<uint8_t, 3> canvas;
  OwnedJpegBuffer jpeg;
  Image<uint16_t, 3>* sum = nullptr;
};

// One pass: the source placed at (dx + 4, dy + 4) of the canvas with its edges
// repeated outward, one JPEG round trip, the image's window added to the sum.
void runPass(PassWork& w, const Image<uint8_t, 3>& src, int dy, int dx, const JpegCoding& coding) {
  Image<uint8_t, 3>& canvas = w.canvas;
  const int top = dy + kHalfPad, left = dx + kHalfPad;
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

  static_cast<void>(vpp::accumulate<uint8_t, uint16_t>(&canvas.at(left, top), canvas.step, w.sum->data, w.sum->step,
                                                       {3 * src.width, src.height}));
}

JpegCoding codingOf(uint8_t quality, int subsampling) {
  const int code = subsampling & 0x0F;
  return JpegCoding{quality, (subsampling & 0xF0) == 0 ? 1 : 0, code == 0 ? 0 : (code == 1 ? 1 : 2)};
}

template <class T>
int deJpeg(T* data, int pixelStride, int rowStep, int width, int height, const JpegCoding& coding,
           const GridShifts& shifts) {
  Image<uint8_t, 3> src(width, height);
  readSource<T>(data, pixelStride, rowStep, src);

  // Each worker's sum, made by the worker itself and kept here until the
  // write-back. n passes of at most 255 stay exact in 16 bits.
  static_assert(GridShifts::kMax * 255 <= UINT16_MAX);
  std::deque<Image<uint16_t, 3>> sums;
  std::mutex sumsGuard;
  auto makeWork = [&] {
    PassWork w;
    w.canvas.allocate(width + kPad, height + kPad);
    {
      std::lock_guard<std::mutex> lock(sumsGuard);
      w.sum = &sums.emplace_back(width, height);
    }
    static_cast<void>(vpp::set<uint16_t>(0, w.sum->data, w.sum->step, {3 * width, height}));
    return w;
  };
  parallelForScratch(shifts.count, makeWork, [&](PassWork& w, int i) {
    runPass(w, src, shifts.dy[i], shifts.dx[i], coding);
  });

  const float scale = (sizeof(T) == 1 ? 1.0f : 128.0f) / static_cast<float>(shifts.count);
  writeBack<T>(sums, scale, data, pixelStride, rowStep);
  return shifts.count;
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
  if (!callUsable(is16, data, pixelStride, rowStep, width, height)) return 0;
  const GridShifts shifts = gridShifts(shiftStep);
  if (shifts.count == 0) return 0;
  // No pixel to read or write: the passes would code a canvas made of nothing.
  if (width == 0 || height == 0) return shifts.count;
  // The canvas adds kPad to each side of the image; sizes that leave no room
  // for it cannot be allocated.
  if (width > INT32_MAX - kPad || height > INT32_MAX - kPad) throw MemoryException();

  const JpegCoding coding = codingOf(quality, subsampling);
  if (is16 != 0)
    return deJpeg(static_cast<uint16_t*>(data), pixelStride, rowStep, width, height, coding, shifts);
  return deJpeg(static_cast<uint8_t*>(data), pixelStride, rowStep, width, height, coding, shifts);
}
