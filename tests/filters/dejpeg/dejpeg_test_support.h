// Caller-side pixel buffers for the artefact-removal tests: interleaved tiles
// with a pixel stride and padded rows filled with a sentinel, pictures decoded
// from JPEG files, RGB PSNR, and the removal stated pass by pass.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "filters/dejpeg/jpeg_memory.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace djt {

// w x h pixels of `stride` samples, rows `rowStep` samples apart; every sample
// starts as `sentinel`, so what a call must not touch stays recognisable.
template <class T>
struct Tile {
  int w = 0, h = 0, stride = 3, rowStep = 0;
  std::vector<T> buf;

  Tile(int width, int height, int pixelStride, int rowPad, T sentinel)
      : w(width), h(height), stride(pixelStride), rowStep(width * pixelStride + rowPad),
        buf(static_cast<size_t>(rowStep) * std::max(height, 1), sentinel) {}

  T* data() { return buf.data(); }
  T& at(int x, int y, int c) { return buf[static_cast<size_t>(y) * rowStep + static_cast<size_t>(x) * stride + c]; }
  T at(int x, int y, int c) const {
    return buf[static_cast<size_t>(y) * rowStep + static_cast<size_t>(x) * stride + c];
  }
  // Whether sample i of the buffer is one of the colour samples 0..2.
  bool colour(size_t i) const {
    const int inRow = static_cast<int>(i % rowStep);
    return inRow < w * stride && inRow % stride < 3;
  }
};

// The colour of a w x h window of an RGB picture at (x0, y0); 16-bit samples
// carry the byte in their top bits and seeded noise in the low 7.
template <class T>
void fillFromPicture(Tile<T>& t, const vptest::Picture& pic, int x0, int y0, uint32_t seed = 1) {
  uint32_t r = seed;
  for (int y = 0; y < t.h; ++y)
    for (int x = 0; x < t.w; ++x)
      for (int c = 0; c < 3; ++c) {
        const uint8_t v = pic.rowPtr(y0 + y)[3 * (x0 + x) + c];
        if constexpr (sizeof(T) == 1) {
          t.at(x, y, c) = v;
        } else {
          r = r * 1664525u + 1013904223u;
          t.at(x, y, c) = static_cast<T>((v << 7) | (r >> 25));
        }
      }
}

// A JPEG file of tests/data decoded into a packed RGB picture of the size the
// caller expects; fails the test when it cannot.
inline vptest::Picture loadJpeg(const std::string& name, int width, int height) {
  const std::string bytes = vptest::readFile(vptest::dataPath(name));
  vptest::Picture p;
  p.width = width;
  p.height = height;
  p.channels = 3;
  p.pixels.assign(static_cast<size_t>(width) * height * 3, 0);
  EXPECT_EQ(jpegDecodeRgb(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), p.pixels.data(),
                          3 * width, width, height),
            1)
      << name;
  return p;
}

// PSNR over the three colour samples of equally sized packed RGB pictures.
inline double psnrRgb(const vptest::Picture& a, const vptest::Picture& b) {
  double se = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const double d = double(a.pixels[i]) - double(b.pixels[i]);
    se += d * d;
  }
  const double mse = se / double(a.pixels.size());
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

template <class T>
vptest::Picture pictureOf(const Tile<T>& t) {
  vptest::Picture p;
  p.width = t.w;
  p.height = t.h;
  p.channels = 3;
  for (int y = 0; y < t.h; ++y)
    for (int x = 0; x < t.w; ++x)
      for (int c = 0; c < 3; ++c) p.pixels.push_back(static_cast<uint8_t>(t.at(x, y, c)));
  return p;
}

// The passes stated one by one, serially, with a float sum: the canvas built
// by clamped indexing, one JPEG round trip per pass through the same coder
// calls, the window summed. Returns the sums (w x h x 3) and the number of
// passes in n.
template <class T>
std::vector<float> referenceSums(const Tile<T>& in, int quality, int subsampling, int shiftStep, int& n) {
  const int w = in.w, h = in.h, W = w + 8, H = h + 8;
  std::vector<uint8_t> src(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const unsigned v = in.at(x, y, c);
        src[(size_t(y) * w + x) * 3 + c] = static_cast<uint8_t>(sizeof(T) == 1 ? v : std::min(v >> 7, 255u));
      }
  const int code = subsampling & 0x0F;
  const JpegCoding coding{quality, (subsampling & 0xF0) == 0, code == 0 ? 0 : (code == 1 ? 1 : 2)};
  std::vector<float> acc(src.size(), 0.0f);
  std::vector<uint8_t> canvas(static_cast<size_t>(W) * H * 3);
  n = 0;
  for (int dy = -4; dy < 4; dy += shiftStep)
    for (int dx = -4; dx < 4; dx += shiftStep, ++n) {
      for (int cy = 0; cy < H; ++cy)
        for (int cx = 0; cx < W; ++cx) {
          const int sy = std::clamp(cy - (dy + 4), 0, h - 1), sx = std::clamp(cx - (dx + 4), 0, w - 1);
          for (int c = 0; c < 3; ++c) canvas[(size_t(cy) * W + cx) * 3 + c] = src[(size_t(sy) * w + sx) * 3 + c];
        }
      JpegBuffer stream{};
      if (jpegEncodeRgb(canvas.data(), 3 * W, W, H, &coding, &stream) == 1)
        static_cast<void>(jpegDecodeRgb(stream.data, stream.size, canvas.data(), 3 * W, W, H));
      jpegBufferFree(&stream);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) acc[size_t(y) * w * 3 + x] += canvas[(size_t(y + dy + 4) * W + dx + 4) * 3 + x];
    }
  return acc;
}

// The scale of the sums: 1/n, or 128/n for 16-bit samples, in single precision.
template <class T>
float referenceScale(int n) {
  return (sizeof(T) == 1 ? 1.0f : 128.0f) / float(n);
}

// The removal stated pass by pass: the sums scaled, truncated and limited.
template <class T>
Tile<T> referenceDeJpeg(const Tile<T>& in, int quality, int subsampling, int shiftStep) {
  int n = 0;
  const std::vector<float> acc = referenceSums(in, quality, subsampling, shiftStep, n);
  const float scale = referenceScale<T>(n);
  const float cap = sizeof(T) == 1 ? 255.0f : 32767.0f;
  Tile<T> out = in;
  for (int y = 0; y < in.h; ++y)
    for (int x = 0; x < in.w; ++x)
      for (int c = 0; c < 3; ++c) {
        float v = acc[(size_t(y) * in.w + x) * 3 + c] * scale;
        v = v < 0.0f ? 0.0f : (v > cap ? cap : v);
        out.at(x, y, c) = static_cast<T>(v);
      }
  return out;
}

}  // namespace djt
