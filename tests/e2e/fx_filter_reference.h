// The two edge filters computed by calling the core library's exports
// directly, with the settings the filters derive from their parameters, on
// an ARGB host buffer of 8 or 16 bits.
#pragma once

#include <cstdint>

#include "bitmap_frames.h"
#include "support/loaded_library.h"

namespace fxtest {

// The green and blue factors scale the second and third channels' values; the first channel takes
// crispness and sharpness alone.
struct RGBEdgeParams {
  float radius = 1.25f, crispness = 2, sharpness = 1.25f, details = 10;
  float greenCrisp = 1, greenSharp = 1, blueCrisp = 1, blueSharp = 1;
};

struct YUVEdgeParams {
  float radius = 1.25f, crispness = 2, sharpness = 1.25f, bleedRadius = 2, details = 10, bleedThreshold = 1;
  float prefilter = 0.75f;
  int shiftX = 0, shiftY = 0;
  int preview = 0;  // 0 final RGB, 1 processed YC, 2 original YC
};

class FxFilterReference {
 public:
  bool loaded() const { return lib_.loaded(); }

  // `data` ARGB, rows `rowBytes` apart.
  void rgbEdge(uint8_t* data, int rowBytes, int width, int height, bool is16, const RGBEdgeParams& p) const {
    using Fn = int (*)(int, void*, int, int, int, int, double, double, double, double, double);
    const Fn edge = lib_.bind<Fn>("ekEdgeC1");
    // With radius 1.25 and sharpness 1.25, h is 0.8, sharp 1.2 and crisp 1.6; details 10 leaves
    // 100 in the numerator, about 1.2e-5 in all.
    const float h = 1.0f / p.radius;
    const float crisp = static_cast<float>(static_cast<double>(h) * p.crispness);
    const float sharp = (p.sharpness - 1.0f) * h + 1.0f;
    const float details = (655460.0f - 65536.0f * p.details) * (0.01f * h) / 65536.0f;
    const float crisps[3] = {crisp, crisp * p.greenCrisp, crisp * p.blueCrisp};
    const float sharps[3] = {sharp, sharp * p.greenSharp, sharp * p.blueSharp};
    // One call per colour channel: the start skips the alpha sample, c + 1 samples in, and the
    // pixel step is 4 samples.
    for (int c = 0; c < 3; ++c)
      edge(is16, data + (c + 1) * (is16 ? 2 : 1), 4, rowBytes, width, height, sharps[c], details, p.radius,
           p.radius, crisps[c]);
  }

  void yuvEdge(uint8_t* data, int rowBytes, int width, int height, bool is16, const YUVEdgeParams& p) const {
    using ColourFn = int (*)(int, void*, int, int, int);
    using EdgeFn = int (*)(int, void*, int, int, int, double, double, double, double, double, double, double, int,
                           int, double, double, double, int);
    const float r = p.radius;
    // The frame is converted in place; preview 2 stops here and preview 1 after the edge pass, so
    // only other previews convert back.
    lib_.bind<ColourFn>("ekARGB2AYCbCr")(is16, data, rowBytes, width, height);
    if (p.preview == 2) return;
    // Defaults give sharp 1.2, details (10.001 - 10) x 0.01 / 1.25 = 8e-6 and bleed threshold 1 x
    // 0.0256 / 2 = 0.0128; prefilter and bleed radius are each passed twice.
    lib_.bind<EdgeFn>("ekAYCbCrEdge")(is16, data, rowBytes, width, height, 1.0f + (p.sharpness - 1.0f) / r,
                                      (10.001f - p.details) * 0.01f / r, r, r, p.crispness / r, p.prefilter,
                                      p.prefilter, p.shiftX, p.shiftY, p.bleedRadius, p.bleedRadius,
                                      p.bleedThreshold * 0.0256f / p.bleedRadius, 1);
    if (p.preview == 1) return;
    lib_.bind<ColourFn>("ekAYCbCr2ARGB")(is16, data, rowBytes, width, height);
  }

 private:
  vptest::LoadedLibrary lib_;
};

}  // namespace fxtest
