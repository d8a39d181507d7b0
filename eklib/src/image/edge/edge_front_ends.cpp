/*
 * Runs edge enhancement in place on caller-owned frames of 8-, 16- or 32-bit samples. Each entry
 * point packs its arguments into EdgeSettings, rejects a negative or unaddressable frame and
 * answers 1 at once for an empty one. Otherwise WorkPlanes copies the chosen channels into float
 * planes, scaled and optionally framed by a replicated margin. The edge map (EnhEdge for one
 * channel) rewrites the planes, and store() converts them back into the same samples. The reading
 * and writing lambdas capture the Frame by value, and RoundOut or TruncOut decide how floats
 * become samples again.
 */
#include "image/edge/edge_front_ends.h"

#include <cstddef>
#include <limits>

#include "image/edge/edge_map.h"
#include "image/edge/enh_edge.h"
#include "image/core/host_frame.h"
#include "image/core/image_ops.h"
#include "image/core/parallel.h"
#include "vpp/channels.h"
#include "vpp/colour.h"
#include "vpp/convert.h"

namespace {

// Width of the replicated border around each work plane; the packed RGB path and the 16-bit planar
// path use no margin instead.
constexpr int kMargin = 8;
// Also sizes the stack buffers in RoundOut, writeChannels and the RGB paths, so every conversion
// call handles at most this many pixels.
constexpr int kChunk = 256;       // samples converted at a time on the way out
// Rows handed to each parallel task in load() and store().
constexpr int kStripRows = 32;
// Used for eps whenever details is 0 or below.
constexpr float kEpsFloor = 1e-5f;

// ---- settings ---------------------------------------------------------------------------

struct EdgeSettings {
  // Named after the entry points' arguments; applySettings maps sharp to offset, details to eps,
  // the radii to sigmaX and sigmaY, and crisp to gain.
  double sharp, details, radiusX, radiusY, crisp, prefilterX, prefilterY;
  int shiftX, shiftY;
  double bleedRadiusX, bleedRadiusY, bleedThreshold;
};

// Narrows every double to float and copies the integer shifts unchanged.
void applySettings(EdgeMapParams& p, const EdgeSettings& s) {
  p.offset = static_cast<float>(s.sharp);
  // Written after construction, so a small positive value is used as it is;
  // 0 or below would make flat regions 0 / 0.
  const float eps = static_cast<float>(s.details);
  p.eps = eps > 0.0f ? eps : kEpsFloor;
  p.sigmaX = static_cast<float>(s.radiusX);
  p.sigmaY = static_cast<float>(s.radiusY);
  p.gain = static_cast<float>(s.crisp);
  p.prefilterX = static_cast<float>(s.prefilterX);
  p.prefilterY = static_cast<float>(s.prefilterY);
  p.shiftX = s.shiftX;
  p.shiftY = s.shiftY;
  p.bleedRadiusX = static_cast<float>(s.bleedRadiusX);
  p.bleedRadiusY = static_cast<float>(s.bleedRadiusY);
  p.bleedThreshold = static_cast<float>(s.bleedThreshold);
}

// ---- the caller's samples ---------------------------------------------------------------

// Interleaved samples: pixels `stride` samples apart, rows rowBytes apart.
template <class T>
struct Frame {
  T* data;
  // rowBytes is in bytes; stride counts samples of T, not bytes.
  int rowBytes;
  int stride;
  int width;
  int height;
  T* row(int y) const { return vpp::row(data, rowBytes, y); }
};

// 0 for a negative size, 1 for an empty frame (nothing to do), -1 to go on.
[[nodiscard]] int sizeVerdict(int width, int height) {
  if (width < 0 || height < 0) return 0;
  if (width == 0 || height == 0) return 1;
  return -1;
}

// Whether the frame (positive size) can be addressed: a pointer, rows that
// hold a row of pixels, samples aligned to their size.
template <class T>
[[nodiscard]] bool usable(const Frame<T>& f) {
  // Computed in 64 bits so a large stride cannot overflow; a stride of 4 with uint16_t gives 8
  // bytes.
  const int64_t pixelBytes = static_cast<int64_t>(f.stride) * static_cast<int64_t>(sizeof(T));
  if (f.stride < 1 || pixelBytes > std::numeric_limits<int>::max()) return false;
  return hostFrameUsable(f.data, f.rowBytes, f.width, f.height, static_cast<int>(pixelBytes),
                         static_cast<int>(sizeof(T)));
}

// ---- work planes ------------------------------------------------------------------------

// N float planes of (w + 2m) x (h + 2m) holding the frame's pixels at (m, m).
template <int N>
struct WorkPlanes {
  Image<float> plane[N];
  int w, h, m;

  WorkPlanes(int w_, int h_, int m_) : w(w_), h(h_), m(m_) {
    // A side that cannot grow by its margins cannot be allocated either.
    if (w > std::numeric_limits<int>::max() - 2 * m || h > std::numeric_limits<int>::max() - 2 * m)
      throw MemoryException();
    // A 100 x 50 frame with m = 8 gives planes of 116 x 66.
    for (auto& p : plane) p.allocate(w + 2 * m, h + 2 * m);
  }

  // read(y, rows) fills frame row y of every plane; the margins then repeat
  // the edges.
  template <class Read>
  void load(const Read& read) {
    // Each row pointer is offset by m in both directions, so read() sees frame coordinates and
    // never touches the margins.
    parallelRows(0, h, kStripRows, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        float* rows[N];
        for (int k = 0; k < N; ++k) rows[k] = plane[k].rowPtr(y + m) + m;
        read(y, rows);
      }
    });
    // With m = 0, as on the packed RGB path, no border is filled.
    if (m > 0)
      for (auto& p : plane) replicateBorder_32f(&p, m, m, m, m);
  }

  // write(y, rows) stores frame row y.
  template <class Write>
  void store(const Write& write) const {
    parallelRows(0, h, kStripRows, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        const float* rows[N];
        for (int k = 0; k < N; ++k) rows[k] = plane[k].rowPtr(y + m) + m;
        write(y, rows);
      }
    });
  }
};

// ---- samples to float and back ----------------------------------------------------------

// float(sample) x scale for N channels from `first` on.
template <int N, class T>
auto readChannels(const Frame<T>& f, int first, float scale) {
  // Channel k of pixel x is s[x * stride], indexed in ptrdiff_t so wide rows cannot overflow int;
  // with 8-bit samples and scale 1/255, 255 becomes 1.0.
  return [=](int y, float* const* rows) {
    for (int k = 0; k < N; ++k) {
      const T* s = f.row(y) + first + k;
      float* d = rows[k];
      for (int x = 0; x < f.width; ++x) d[x] = static_cast<float>(s[static_cast<std::ptrdiff_t>(x) * f.stride]) * scale;
    }
  };
}

// x back, cut above at `cap`, then to T rounded to nearest (ties to even) and
// saturated; n <= kChunk.
template <class T>
struct RoundOut {
  float back;
  float cap;
  void operator()(const float* in, T* out, int n) const {
    // Holds one chunk on the stack, which is why n must not exceed kChunk.
    alignas(16) float v[kChunk];
    for (int i = 0; i < n; ++i) {
      const float t = in[i] * back;
      v[i] = t > cap ? cap : t;
    }
    vpp::convertRow(v, out, n);
  }
};

// x back, bounded to lo..hi, then truncated toward zero (NaN gives 0).
template <class T>
struct TruncOut {
  float back;
  float lo;
  float hi;
  void operator()(const float* in, T* out, int n) const {
    for (int i = 0; i < n; ++i) {
      // Clamping before the cast matters: converting a float outside T's range to an integer is
      // undefined behaviour in C++.
      float t = in[i] * back;
      t = t < lo ? lo : t;
      t = t > hi ? hi : t;
      out[i] = t == t ? static_cast<T>(t) : T(0);
    }
  }
};

// The N planes back into channels `first` .. first + N - 1, through out().
// Three channels of 4-sample pixels (the colour of a host frame) are merged
// in one pass that leaves the fourth sample alone.
template <int N, class T, class Out>
auto writeChannels(const Frame<T>& f, int first, Out out) {
  return [=](int y, const float* const* rows) {
    alignas(16) T s[N][kChunk];
    for (int x0 = 0; x0 < f.width; x0 += kChunk) {
      // The last chunk is shorter; a width of 600 is handled as 256, 256 and 88.
      const int n = f.width - x0 < kChunk ? f.width - x0 : kChunk;
      T* px = f.row(y) + static_cast<std::ptrdiff_t>(x0) * f.stride + first;
      for (int k = 0; k < N; ++k) out(rows[k] + x0, s[k], n);
      // The merge writes the three converted channels into consecutive samples starting at px;
      // every other layout is stored sample by sample below.
      if (N == 3 && f.stride == 4) {
        vpp::mergeRow<T, 4>(s[0], s[1], s[2], px, n);
        continue;
      }
      for (int k = 0; k < N; ++k)
        for (int i = 0; i < n; ++i) px[static_cast<std::ptrdiff_t>(i) * f.stride + k] = s[k][i];
    }
  };
}

// Packed R, G, B samples x scale, as analog Y, U, V planes.
template <class T>
auto readRgbAsYuv(const Frame<T>& f, float scale) {
  // Assumes tightly packed pixels of three samples and converts kChunk pixels (3 x kChunk samples)
  // at a time into the Y, U and V planes.
  return [=](int y, float* const* rows) {
    alignas(16) float rgb[3 * kChunk];
    for (int x0 = 0; x0 < f.width; x0 += kChunk) {
      const int n = f.width - x0 < kChunk ? f.width - x0 : kChunk;
      const T* s = f.row(y) + 3 * static_cast<std::ptrdiff_t>(x0);
      for (int i = 0; i < 3 * n; ++i) rgb[i] = static_cast<float>(s[i]) * scale;
      vpp::rgbToYuvRow_32f(rgb, rows[0] + x0, rows[1] + x0, rows[2] + x0, n);
    }
  };
}

// The inverse of readRgbAsYuv: each chunk is turned back into interleaved R, G, B and the 3n
// samples go through TruncOut.
template <class T>
auto writeYuvAsRgb(const Frame<T>& f, TruncOut<T> out) {
  return [=](int y, const float* const* rows) {
    alignas(16) float rgb[3 * kChunk];
    for (int x0 = 0; x0 < f.width; x0 += kChunk) {
      const int n = f.width - x0 < kChunk ? f.width - x0 : kChunk;
      vpp::yuvToRgbRow_32f(rows[0] + x0, rows[1] + x0, rows[2] + x0, rgb, n);
      out(rgb, f.row(y) + 3 * static_cast<std::ptrdiff_t>(x0), 3 * n);
    }
  };
}

// ---- the two paths ----------------------------------------------------------------------

// Three planes through the edge map.
template <class Read, class Write>
[[nodiscard]] int edgeMapFrame(int w, int h, int margin, const EdgeSettings& s, const Read& read, const Write& write) {
  // A failed allocation throws MemoryException out of this function. Planes 0..2 carry the
  // channels in the order read() fills them; edgeMap rewrites them and store() writes them back in
  // that order.
  WorkPlanes<3> planes(w, h, margin);
  planes.load(read);
  EdgeMapParams params;
  applySettings(params, s);
  assuredDone(edgeMap(params, planes.plane[0], planes.plane[1], planes.plane[2]));  // planes of one size
  planes.store(write);
  return 1;
}

// An infinite cap means no cut; the saturation in convertRow alone bounds 8-bit results.
constexpr float kNoCap = std::numeric_limits<float>::infinity();

// Pixels are four samples wide: sample 0 is left untouched and samples 1..3 are processed. For 8
// bits, 200 reads as 0.784 and an unchanged value writes back as 200. For 16 bits, results are cut
// at 32768 before rounding, so none exceeds 32768.
template <class T>
[[nodiscard]] int aycbcr(void* data, int rowBytes, int width, int height, const EdgeSettings& s) {
  if (const int v = sizeVerdict(width, height); v >= 0) return v;
  const Frame<T> f{static_cast<T*>(data), rowBytes, 4, width, height};
  if (!usable(f)) return 0;
  constexpr bool is8 = sizeof(T) == 1;
  const float scale = is8 ? 1.0f / 255.0f : 1.0f / 32768.0f;
  const RoundOut<T> out{1.0f / scale, is8 ? kNoCap : 32768.0f};
  return edgeMapFrame(width, height, kMargin, s, readChannels<3>(f, 1, scale), writeChannels<3>(f, 1, out));
}

// Processes one channel of pixels pixelStride samples apart; the other samples of each pixel are
// never read or written.
template <class T>
[[nodiscard]] int singleChannel(void* channel, int pixelStride, int rowBytes, int width, int height, double sharp,
                                double details, double radiusX, double radiusY, double crisp) {
  if (const int v = sizeVerdict(width, height); v >= 0) return v;
  const Frame<T> f{static_cast<T*>(channel), rowBytes, pixelStride, width, height};
  if (!usable(f)) return 0;
  constexpr bool is8 = sizeof(T) == 1;
  WorkPlanes<1> plane(width, height, kMargin);
  plane.load(readChannels<1>(f, 0, is8 ? 1.0f / 255.0f : 1.0f / 32768.0f));
  EnhEdge sharpener(static_cast<float>(radiusX), static_cast<float>(radiusY), static_cast<float>(details), 1.0, 1.0);
  sharpener.offset = static_cast<float>(sharp);
  sharpener.gain = static_cast<float>(crisp);
  Image<float> out;
  assuredDone(sharpener.process(plane.plane[0], out));
  // process() wrote its result into a separate image; swapping it into plane 0 lets store() read
  // it from where load() put the input.
  std::swap(plane.plane[0], out);
  plane.store(writeChannels<1>(f, 0, RoundOut<T>{is8 ? 255.0f : 32768.0f, is8 ? kNoCap : 32768.0f}));
  return 1;
}

// rowStep counts samples, not bytes, and is converted in 64 bits: 300 samples of uint16_t are 600
// bytes. For 8 bits the unit is 256, so 255 reads as 0.996 and writes back as 255 after truncation
// and the 0..255 clamp.
template <class T>
[[nodiscard]] int rgbFrame(void* data, int rowStep, int width, int height, const EdgeSettings& s) {
  if (const int v = sizeVerdict(width, height); v >= 0) return v;
  const int64_t rowBytes = static_cast<int64_t>(rowStep) * static_cast<int64_t>(sizeof(T));
  if (rowBytes > std::numeric_limits<int>::max()) return 0;
  const Frame<T> f{static_cast<T*>(data), static_cast<int>(rowBytes), 3, width, height};
  if (!usable(f)) return 0;
  constexpr bool is8 = sizeof(T) == 1;
  const float unit = is8 ? 256.0f : 32768.0f;
  const TruncOut<T> out{unit, 0.0f, is8 ? 255.0f : 32767.0f};
  return edgeMapFrame(width, height, 0, s, readRgbAsYuv(f, 1.0f / unit), writeYuvAsRgb(f, out));
}

// Channels 0..2 of each pixel are processed; a stride below 3 is refused because the pixel could
// not hold them.
template <class T>
[[nodiscard]] int threeChannels(T* data, int pixelStride, int rowBytes, int width, int height, int margin, float scale,
                                TruncOut<T> out, const EdgeSettings& s) {
  if (const int v = sizeVerdict(width, height); v >= 0) return v;
  const Frame<T> f{data, rowBytes, pixelStride, width, height};
  if (pixelStride < 3 || !usable(f)) return 0;
  return edgeMapFrame(width, height, margin, s, readChannels<3>(f, 0, scale), writeChannels<3>(f, 0, out));
}

}  // namespace

// Only is16 values 0 and 1 are accepted; any other value answers 0 without touching the frame.
int enhanceEdges_AYCbCr(int is16, void* data, int rowBytes, int width, int height, double sharp, double details,
                        double radiusX, double radiusY, double crisp, double prefilterX, double prefilterY,
                        int shiftX, int shiftY, double bleedRadiusX, double bleedRadiusY, double bleedThreshold,
                        int /*extra*/) {
  const EdgeSettings s{sharp,  details, radiusX, radiusY,      crisp,        prefilterX,
                       prefilterY, shiftX, shiftY, bleedRadiusX, bleedRadiusY, bleedThreshold};
  switch (is16) {
    case 0: return aycbcr<uint8_t>(data, rowBytes, width, height, s);
    case 1: return aycbcr<uint16_t>(data, rowBytes, width, height, s);
    default: return 0;
  }
}

// The stride is checked before the size, so a bad stride answers 0 even for an empty frame.
int enhanceEdges_C1(int is16, void* channel, int pixelStride, int rowBytes, int width, int height, double sharp,
                    double details, double radiusX, double radiusY, double crisp) {
  if (pixelStride != 1 && pixelStride != 3 && pixelStride != 4) return 0;
  switch (is16) {
    case 0:
      return singleChannel<uint8_t>(channel, pixelStride, rowBytes, width, height, sharp, details, radiusX, radiusY,
                                    crisp);
    case 1:
      return singleChannel<uint16_t>(channel, pixelStride, rowBytes, width, height, sharp, details, radiusX, radiusY,
                                     crisp);
    default: return 0;
  }
}

// Unlike the other front ends, any nonzero is16 selects 16-bit samples.
int enhanceEdges_RGB(int is16, void* data, int rowStep, int width, int height, double sharp, double details,
                     double radiusX, double radiusY, double crisp, double prefilterX, double prefilterY, int shiftX,
                     int shiftY, double bleedRadiusX, double bleedRadiusY, double bleedThreshold, int /*extra*/) {
  const EdgeSettings s{sharp,  details, radiusX, radiusY,      crisp,        prefilterX,
                       prefilterY, shiftX, shiftY, bleedRadiusX, bleedRadiusY, bleedThreshold};
  return is16 != 0 ? rgbFrame<uint16_t>(data, rowStep, width, height, s)
                   : rgbFrame<uint8_t>(data, rowStep, width, height, s);
}

// Rows hold three int16 samples per pixel with no margin; an unchanged sample returns exactly,
// except that -32768 is written back as -32767 by the clamp.
int enhanceEdges_16s_P3(int16_t* data, int rowBytes, int width, int height, double sharp, double details,
                        double radiusX, double radiusY, double crisp, double prefilterX, double prefilterY,
                        int shiftX, int shiftY, double bleedRadiusX, double bleedRadiusY, double bleedThreshold,
                        int /*extra*/) {
  const EdgeSettings s{sharp,  details, radiusX, radiusY,      crisp,        prefilterX,
                       prefilterY, shiftX, shiftY, bleedRadiusX, bleedRadiusY, bleedThreshold};
  return threeChannels<int16_t>(data, 3, rowBytes, width, height, 0, 1.0f / 65536.0f,
                                {65536.0f, -32767.0f, 32767.0f}, s);
}

// Floats hold integers exactly only up to 2^24, so the low bits of larger 32-bit samples are lost
// on the way through the planes.
int enhanceEdges_32s_C3(int32_t* data, int rowBytes, int width, int height, double sharp, double details,
                        double radiusX, double radiusY, double crisp, double prefilterX, double prefilterY,
                        int shiftX, int shiftY, double bleedRadiusX, double bleedRadiusY, double bleedThreshold,
                        int /*extra*/) {
  const EdgeSettings s{sharp,  details, radiusX, radiusY,      crisp,        prefilterX,
                       prefilterY, shiftX, shiftY, bleedRadiusX, bleedRadiusY, bleedThreshold};
  // The largest float below 2^31 bounds the way back into 32 bits.
  return threeChannels<int32_t>(data, 3, rowBytes, width, height, kMargin, 1.0f / 65536.0f,
                                {65536.0f, -2147483648.0f, 2147483520.0f}, s);
}

// pixelBytes is the pixel stride, since each sample is one byte; results are clamped to 0..255 and
// truncated toward zero.
int enhanceEdges_8u_P3(uint8_t* data, int pixelBytes, int rowBytes, int width, int height, double sharp,
                       double details, double radiusX, double radiusY, double crisp, double prefilterX,
                       double prefilterY, int shiftX, int shiftY, double bleedRadiusX, double bleedRadiusY,
                       double bleedThreshold, int /*extra*/) {
  const EdgeSettings s{sharp,  details, radiusX, radiusY,      crisp,        prefilterX,
                       prefilterY, shiftX, shiftY, bleedRadiusX, bleedRadiusY, bleedThreshold};
  return threeChannels<uint8_t>(data, pixelBytes, rowBytes, width, height, 0, 0.0039200312f,
                                {255.10000610351562f, 0.0f, 255.0f}, s);
}
