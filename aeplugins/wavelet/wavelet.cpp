// "Wavelet Filter": R, G and B denoised and sharpened jointly over three
// wavelet scales by the core library's mrwldn4scale_ARGBJointly, which reads
// each tile of a grid over the output's extent from the input layer and
// writes it into the output world. Works at every quality, on 8-bit and deep
// worlds; keeps nothing between renders.
#include <algorithm>
#include <iterator>

#include "core_library.h"
#include "tiled_render.h"
#include "effect_shell.h"
#include "wavelet_settings.h"

namespace {

constexpr const char* kDescription =
    "Wavelet Filter\n\nWavelet filter for video denoising, feature preserving smoothing, and edge equalization.";

enum Param {
  kNoiseThreshold = 1,
  kSharpness,
  kAdvanced,
  kMaxSuppression,
  kHardness,
  kThresholdAdjCoarse,  // R=4.5, then 2.2 and 1.0
  kSharpAdjCoarse = kThresholdAdjCoarse + 3,
  kRedThresholdAdj = kSharpAdjCoarse + 3,  // then G and B
  kAdvancedEnd = kRedThresholdAdj + 3
};

constexpr ParamSpec kParams[] = {
    slider("Noise Threshold", 2, 0, 20),
    slider("Sharpness", 1, 0.25, 4),
    groupStart("ADVANCED"),
    slider("Max Suppression", 0xE666 / 65536.0, 0, 1),
    slider("Threshold Hardness", 0.5, 0, 1),
    slider("Threshold Adj.(R=4.5)", 1, 0.25, 4),
    slider("Threshold Adj.(R=2.2)", 1, 0.25, 4),
    slider("Threshold Adj.(R=1.0)", 1, 0.25, 4),
    slider("Sharp Adj.(R=4.5)", 0, -2, 2),
    slider("Sharp Adj.(R=2.2)", 0, -2, 2),
    slider("Sharp Adj.(R=1.0)", 0, -2, 2),
    slider("R Threshold Adj.", 1, 0.25, 4),
    slider("G Threshold Adj.", 1, 0.25, 4),
    slider("B Threshold Adj.", 1, 0.25, 4),
    groupEnd(),
};

WaveletControls controls(PF_ParamDef* params[]) {
  const auto value = [&](int index) { return fixedToFloat(fixedParam(params, index)); };
  WaveletControls c{value(kNoiseThreshold), value(kSharpness), value(kMaxSuppression), value(kHardness), {}, {}, {}};
  for (int i = 0; i < 3; ++i) {
    c.scaleThreshold[i] = value(kThresholdAdjCoarse + i);
    c.scaleSharpness[i] = value(kSharpAdjCoarse + i);
    c.channelThreshold[i] = value(kRedThresholdAdj + i);
  }
  return c;
}

PF_Err render(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output) {
  static_cast<void>(copyInputToOutput(in_data, params, output));
  const bool deep = isDeep(output);
  if (!fullResolution(in_data)) return PF_Err_NONE;
  const auto denoise = bindKX<decltype(&mrwldn4scale_ARGBJointly)>(in_data, "mrwldn4scale_ARGBJointly");
  if (denoise == nullptr)
    return coreFunctionMissing(out_data, kDescription);
  WaveletArrays a = waveletArrays(controls(params), deep);

  // The denoiser reads the tile's surroundings from the input and writes the
  // same rectangle of the output, cut at the one frame size it is given: the
  // part both worlds hold, of one sample size. The grid's last column and row
  // reach past the region and are cut there; a tile starting past it is not
  // asked for.
  const PF_LayerDef& input = params[0]->u.ld;
  if (isDeep(&input) != deep || !frameView(input).usable() || !frameView(*output).usable()) return PF_Err_NONE;
  const int frameW = std::min(input.width, output->width);
  const int frameH = std::min(input.height, output->height);
  const Extent e = outputExtent(*output);
  const GridSpec grid = waveletGrid(e.left, e.top, e.width, e.height);
  const auto filter = [&](const GridTile& t) {
    if (t.x >= frameW || t.y >= frameH) return;
    static_cast<void>(denoise(deep ? 1 : 0, input.data, input.rowbytes, frameW, frameH, t.x, t.y, t.width, t.height,
                              output->data, output->rowbytes, a.thresholds.data(), a.hardness.data(), a.gains.data(),
                              a.suppression, kWaveletOrientations, kWaveletScales));
  };
  const WalkResult r = walkGrid(grid, filter, hostProgress(in_data), ProgressAt::kAfterTileCountingBefore);
  return r.end == WalkEnd::kStopped ? r.status : PF_Err_NONE;
}

constexpr EffectDefinition kEffect{"Wavelet Filter",
                                   "vidproc Wavelet Filter",
                                   kDescription,
                                   PF_OutFlag_DEEP_COLOR_AWARE | PF_OutFlag_USE_OUTPUT_EXTENT,
                                   AboutText::kDescription,
                                   kParams,
                                   render};
static_assert(std::size(kParams) + 1 == 16);
static_assert(kAdvancedEnd == 15);

}  // namespace

VP_AE_EFFECT(kEffect)
