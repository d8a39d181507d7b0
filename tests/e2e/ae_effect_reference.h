// The two RGB sharpening effects computed by calling the core library's
// exports directly, with the settings the effects derive from their
// parameters, on a host world.
#pragma once

#include <cmath>
#include <cstdint>

#include "ae_effect.h"
#include "support/loaded_library.h"

namespace aetest {

// A setting as vphost stores it: toward zero.
inline int32_t fixed(double v) { return static_cast<int32_t>(std::trunc(v * 65536.0 + std::copysign(1e-6, v))); }
inline float fixedFloat(double v) { return static_cast<float>(fixed(v)) / 65536.0f; }

struct SharpenEdgesParams {
  double radius = 1.25, crispness = 2, sharpness = 1.25, details = 10;
  double greenCrisp = 1, greenSharp = 1, blueCrisp = 1, blueSharp = 1;
};

struct ColorBleedParams {
  double yRadius = 1.25, crispness = 2, sharpness = 1.25, bleedRadius = 2, details = 10, bleedThreshold = 1;
  double prefilter = 0.75, shiftX = 0, shiftY = 0;
  int preview = 1;
};

class EffectReference {
 public:
  bool loaded() const { return lib_.loaded(); }

  // `channels`: how many of red, green and blue (in that order) are
  // sharpened, as a cancel before the rest leaves them.
  void sharpenEdges(PF_LayerDef& w, const SharpenEdgesParams& p, int channels = 3) const {
    using Fn = int (*)(int, void*, int, int, int, int, double, double, double, double, double);
    const Fn edge = lib_.bind<Fn>("ekEdgeC1");
    // Each division by the radius multiplies by 65536 over its 16.16 value.
    const float radius = fixedFloat(p.radius);
    const float per = 65536.0f / static_cast<float>(fixed(p.radius));
    const float crisp = fixedFloat(p.crispness) * per;
    const float sharp = 1.0f + (fixedFloat(p.sharpness) - 1.0f) * per;
    const float details = static_cast<float>(655460 - fixed(p.details)) * 1.5258789e-7f * per;
    const float sharps[3] = {sharp, sharp * fixedFloat(p.greenSharp), sharp * fixedFloat(p.blueSharp)};
    const float crisps[3] = {crisp, crisp * fixedFloat(p.greenCrisp), crisp * fixedFloat(p.blueCrisp)};
    const bool deep = (w.world_flags & PF_WorldFlag_DEEP) != 0;
    for (int c = 0; c < channels; ++c)
      edge(deep, static_cast<uint8_t*>(w.data) + (c + 1) * (deep ? 2 : 1), 4, w.rowbytes, w.width, w.height,
           sharps[c], details, radius, radius, crisps[c]);
  }

  void colorBleed(PF_LayerDef& w, const ColorBleedParams& p) const {
    using ColourFn = int (*)(int, void*, int, int, int);
    using EdgeFn = int (*)(int, void*, int, int, int, double, double, double, double, double, double, double, int,
                           int, double, double, double, int);
    const float r = fixedFloat(p.yRadius);
    const float per = 1.0f / r;
    const float sharp = (fixedFloat(p.sharpness) - 1.0f) * per + 1.0f;
    const float details = per * ((10.001f - static_cast<float>(std::trunc(p.details))) * 0.01f);
    const float crisp = fixedFloat(p.crispness) * per;
    const float prefilter = fixedFloat(p.prefilter);
    const float cbr = fixedFloat(p.bleedRadius);
    const float threshold = (1.0f / cbr) * (static_cast<float>(fixed(p.bleedThreshold)) * 3.90625e-7f);
    const int mode = (w.world_flags & PF_WorldFlag_DEEP) != 0;
    lib_.bind<ColourFn>("ekARGB2AYCbCr")(mode, w.data, w.rowbytes, w.width, w.height);
    if (p.preview == 3) return;
    lib_.bind<EdgeFn>("ekAYCbCrEdge")(mode, w.data, w.rowbytes, w.width, w.height, sharp, details, r, r, crisp,
                                      prefilter, prefilter, static_cast<int>(std::trunc(p.shiftX)),
                                      static_cast<int>(std::trunc(p.shiftY)), cbr, cbr, threshold, 1);
    if (p.preview == 1) lib_.bind<ColourFn>("ekAYCbCr2ARGB")(mode, w.data, w.rowbytes, w.width, w.height);
  }

 private:
  vptest::LoadedLibrary lib_;
};

}  // namespace aetest
