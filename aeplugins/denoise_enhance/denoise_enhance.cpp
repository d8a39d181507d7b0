// "Revuruz & Erezeza*": noise reduction and detail enhancement of a frame
// with the help of the four frames before and the four after it, through the
// core library's nine-frame filter, tile by tile on the output extent. Near
// the clip's ends, or when the temporal share is set very low, the frame is
// filtered on its own (nine copies of it). Works on 8-bit worlds; keeps
// nothing between renders. Tiles run on all cores.
#include <algorithm>
#include <iterator>

#include "ae_suite_handler.h"
#include "copy_msg.h"
#include "core_library.h"
#include "denoise_enhance_settings.h"
#include "effect_shell.h"
#include "first_filter.h"
#include "footage_info.h"
#include "layer_frames.h"
#include "parallel_tiles.h"
#include "tiled_render.h"
#include "vidproc.h"

namespace {

constexpr const char* kDescription =
    "Revuruz & Erezeza*\n\nNoise Reduction and Details Enhancement. Requires smooth motion in video.";
constexpr const char* kInterlacedWarning =
    "Warning: the footage seems to be interlaced!\n\nFor best result, you should de-interlace the footage first.\n  - "
    "See User's Guide for more information";
constexpr const char* kOtherHostHint =
    "For best result, make sure:\n *Footage is progressive(de-interlace if needed),\n *Composition and footage has "
    "same frame rate.\n\nSee User's Guide for more information";

enum Param {
  kThreshold = 1,
  kSharpness,
  kAdvanced,
  kStrength,
  kBalance,
  kPixelWeight,
  kChromaWeight,
  kAdvancedEnd
};

constexpr ParamSpec kParams[] = {
    slider("Threshold", 6, 0.5, 20),
    slider("Sharpness", 1.5, 1, 5),
    groupStart("ADVANCED"),
    slider("Filtering Strength", 2, 1, 4, 0),
    slider("Spatial-Temporal Balance", 0.625, 0, 1),
    slider("Original Pixel Weight", 0x147A / 65536.0, 0x28F / 65536.0, 1),
    slider("C Channel Weight", 1, 0, 4),
    groupEnd(),
};

DenoiseEnhanceParams paramsOf(PF_ParamDef* params[], bool deep) {
  DenoiseEnhanceParams p;
  p.threshold = fixedToFloat(fixedParam(params, kThreshold));
  p.sharpness = fixedToFloat(fixedParam(params, kSharpness));
  p.strength = fixedToFloat(fixedParam(params, kStrength));
  p.balance = fixedToFloat(fixedParam(params, kBalance));
  p.pixelWeight = fixedToFloat(fixedParam(params, kPixelWeight));
  p.chromaWeight = fixedToFloat(fixedParam(params, kChromaWeight));
  p.deep = deep;
  return p;
}

PF_Err render(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output) {
  const bool deep = isDeep(output);
  if (const PF_Err err = copyInputToOutput(in_data, params, output); err != PF_Err_NONE) return err;
  if (!fullResolution(in_data)) return PF_Err_NONE;
  const auto filter = bindKX<decltype(&kxSRFilt_NFrames_YC)>(in_data, "kxSRFilt_NFrames_YC");
  if (filter == nullptr)
    return coreFunctionMissing(out_data, kDescription);
  const DenoiseEnhanceParams p = paramsOf(params, deep);
  if (in_data->quality != PF_Quality_HI) return PF_Err_NONE;
  // The core passes 16-bit frames through untouched: the copied input is the
  // result, and no neighbour needs fetching.
  if (deep) return PF_Err_NONE;

  const int64_t step = layerFrameStep(in_data);
  const int64_t now = in_data->current_time;
  const bool spatial = denoiseEnhanceSpatialOnly(now, step, in_data->total_time,
                                                 fixedBalanceBelowTemporalMinimum(fixedParam(params, kBalance)));
  const PF_LayerDef& input = params[0]->u.ld;
  const PF_LayerDef* frames[kNineFrames];
  std::fill(std::begin(frames), std::end(frames), &input);
  LayerCheckouts checkouts(in_data);
  // The neighbours lie footage frames apart, but the host is asked for each
  // with its own time step, whatever the footage's rate.
  if (!spatial)
    for (const int k : kNeighbourOrder)
      if (const PF_Err err =
              checkouts.checkout(neighbourTime(now, k, step), in_data->time_step, &frames[nineFrameIndex(k)]);
          err != PF_Err_NONE)
        return err;

  void* data[kNineFrames];
  int rowBytes[kNineFrames];
  NineFrameShape shapes[kNineFrames];
  for (int i = 0; i < kNineFrames; ++i) {
    data[i] = frames[i]->data;
    rowBytes[i] = frames[i]->rowbytes;
    shapes[i] = {frames[i]->width, frames[i]->height, frames[i]->rowbytes};
  }
  if (!nineFramesFit(shapes)) {
    copyMsg(out_data->return_msg, kFirstFilterMessage);
    return kStatusNotFirstFilter;
  }

  const DenoiseEnhanceValues v = denoiseEnhanceValues(p, spatial);
  const Extent extent = outputExtent(*output);
  const DenoiseEnhanceTiles tiles = denoiseEnhanceTiles(extent.width, extent.height);
  const int count = extent.empty() ? 0 : tiles.cols * tiles.rows;
  // The core writes what it filters into the output at the input's
  // coordinates: every tile stays inside both.
  const int width = std::min(input.width, output->width), height = std::min(input.height, output->height);
  const auto filterTile = [&](int, int index) {
    const GridTile tile{extent.left + (index % tiles.cols) * tiles.blockW,
                        extent.top + (index / tiles.cols) * tiles.blockH,
                        tiles.blockW,
                        tiles.blockH,
                        index % tiles.cols,
                        index / tiles.cols,
                        index};
    const GridTile t = tile.clippedTo(width, height);
    if (t.width < 1 || t.height < 1) return true;
    int strength[2] = {v.strength[0], v.strength[1]};
    static_cast<void>(filter(v.mode, data, rowBytes, input.width, input.height, kNineFrames, t.x, t.y, t.width,
                             t.height, output->data, output->rowbytes, v.threshold, v.sharpness, v.pixelWeight,
                             v.chromaWeight, strength, v.balance, 0));
    return true;
  };
  const ParallelTiles r = runTiles(count, tileWorkers(count), filterTile, [&](int done) {
    return in_data->inter.progress(in_data->effect_ref, done, count);
  });
  if (r.status != PF_Err_NONE) return r.status;
  // The frame is rendered: what the host answers to taking the neighbours
  // back does not change that.
  static_cast<void>(checkouts.checkInAll());
  return PF_Err_NONE;
}

// Sequence set-up only warns: in After Effects about footage that is not
// progressive, elsewhere with a reminder of what the filter needs.
PF_Err command(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*, void*,
               bool* handled) {
  if (cmd != PF_Cmd_SEQUENCE_SETUP) return PF_Err_NONE;
  *handled = true;
  if (in_data->appl_id != PF_APPL_ID_AFTER_EFFECTS) {
    copyMsg(out_data->return_msg, kOtherHostHint);
    return PF_Err_NONE;
  }
  AEGP_SuiteHandler suites(in_data->pica_basicP);
  long kind = kFootageUnknown;
  double compRate = 0.0, footageRate = 0.0;
  AE_checkCompFootageInfo(in_data, &suites, &kind, &compRate, &footageRate);
  if (kind != kFootageProgressive && kind != kFootageComposition) copyMsg(out_data->return_msg, kInterlacedWarning);
  return PF_Err_NONE;
}

constexpr EffectDefinition kEffect{"Revuruz & Erezeza*",
                                   "vidproc Revuruz & Erezeza",
                                   kDescription,
                                   PF_OutFlag_USE_OUTPUT_EXTENT | PF_OutFlag_WIDE_TIME_INPUT,
                                   AboutText::kDescription,
                                   kParams,
                                   render,
                                   command};
static_assert(std::size(kParams) + 1 == 9);
static_assert(kEffect.outFlags == 0x42);

}  // namespace

VP_AE_EFFECT(kEffect)
