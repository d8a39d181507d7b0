// Frame sets for the tests of the v5 stages: 4-byte pixels with the colour
// first, every frame an exact allocation of 4 x width x height bytes (so
// that AddressSanitizer catches a touch of the byte before a frame), from
// the city sequence or synthetic content.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/test_images.h"
#include "vpp/resize.h"

namespace v5test {

struct Frame {
  int width = 0, height = 0;
  std::vector<uint8_t> px;  // rows of exactly 4 x width bytes
  Frame() = default;
  Frame(int w, int h, uint8_t fill = 0) : width(w), height(h), px(size_t(4) * w * h, fill) {}
  int step() const { return 4 * width; }
  uint8_t* data() { return px.data(); }
  const uint8_t* data() const { return px.data(); }
  uint8_t& at(int x, int y, int c) { return px[(size_t(y) * width + x) * 4 + c]; }
  uint8_t at(int x, int y, int c) const { return px[(size_t(y) * width + x) * 4 + c]; }
};

// A set of frames with one pointer array, as the stages take them.
struct FrameSet {
  std::vector<Frame> frames;
  std::vector<uint8_t*> ptr;
  explicit FrameSet(std::vector<Frame> f) : frames(std::move(f)) {
    for (Frame& fr : frames) ptr.push_back(fr.data());
  }
  FrameSet(const FrameSet& o) : FrameSet(o.frames) {}
  int width() const { return frames[0].width; }
  int height() const { return frames[0].height; }
  int step() const { return frames[0].step(); }
  uint8_t* const* data() { return ptr.data(); }
  const uint8_t* const* cdata() const { return ptr.data(); }
};

// Colour (r, g, b) with the fourth byte `alpha` everywhere.
inline Frame flatFrame(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t alpha = 200) {
  Frame f(w, h);
  for (size_t i = 0; i < f.px.size(); i += 4) {
    f.px[i] = r;
    f.px[i + 1] = g;
    f.px[i + 2] = b;
    f.px[i + 3] = alpha;
  }
  return f;
}

// City frame `index` (30..38), RGB, resized by the Lanczos primitive to
// w x h when that differs from its own size; the fourth byte `alpha`.
inline Frame cityFrame(int index, int w = 0, int h = 0, uint8_t alpha = 200) {
  const vptest::Picture pic = vptest::loadPng(vptest::dataPath("city_0" + std::to_string(index) + ".png"), 3);
  Frame src(pic.width, pic.height);
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) {
      for (int c = 0; c < 3; ++c) src.at(x, y, c) = pic.rowPtr(y)[3 * x + c];
      src.at(x, y, 3) = alpha;
    }
  if (w == 0 || (w == pic.width && h == pic.height)) return src;
  Frame out(w, h);
  std::vector<unsigned char> buf(size_t(vpp::resizeBufferSize({src.width, src.height}, {w, h}, 4)));
  EXPECT_EQ(vpp::resizeLanczos3_8u_C4(src.data(), src.step(), {src.width, src.height}, out.data(), out.step(), {w, h},
                                      double(w) / src.width, double(h) / src.height, buf.data()),
            0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.at(x, y, 3) = alpha;
  return out;
}

// Seeded Gaussian noise of sigma on the colour bytes.
inline void addNoise(Frame& f, double sigma, uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> n(0.0, sigma);
  for (size_t i = 0; i < f.px.size(); ++i)
    if (i % 4 != 3) f.px[i] = uint8_t(std::clamp(std::lround(f.px[i] + n(rng)), 0L, 255L));
}

// PSNR of the colour bytes of two frames over the rectangle less `border`.
inline double psnrColour(const Frame& a, const Frame& b, int border = 0) {
  double se = 0;
  int64_t n = 0;
  for (int y = border; y < a.height - border; ++y)
    for (int x = border; x < a.width - border; ++x)
      for (int c = 0; c < 3; ++c) {
        const double d = double(a.at(x, y, c)) - double(b.at(x, y, c));
        se += d * d;
        ++n;
      }
  return se == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * double(n) / se);
}

// A progress callback that records every value and answers 0 at the
// call numbered stopAt (from 1; 0 never).
struct Recorder {
  std::vector<int> values;
  int stopAt = 0;
  static int call(void* user, int permille) {
    auto* r = static_cast<Recorder*>(user);
    r->values.push_back(permille);
    return int(r->values.size()) == r->stopAt ? 0 : 1;
  }
};

}  // namespace v5test
