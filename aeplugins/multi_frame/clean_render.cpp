#include "clean_render.h"

#include <optional>
#include <span>
#include <vector>

#include "copy_msg.h"
#include "core_library.h"
#include "effect_shell.h"
#include "first_filter.h"
#include "layer_frames.h"
#include "parallel_tiles.h"
#include "tiled_render.h"
#include "vidproc.h"

namespace {

constexpr int kMaxWindow = 5;
// Tile buffers start on cache lines of their own.
constexpr uint64_t kSliceAlign = 64;

CleanPreview previewOf(A_long choice) {
  switch (choice) {
    case 1: return CleanPreview::kFinalRgb;
    case 2: return CleanPreview::kProcessedYc;
    case 3: return CleanPreview::kOriginalYc;
    default: return CleanPreview::kNone;
  }
}

CleanParams paramsOf(const CleanEffect& e, PF_ParamDef* params[], bool deep) {
  CleanParams p;
  p.space = e.space;
  p.threshold = fixedToFloat(fixedParam(params, e.threshold));
  p.radius = fixedToFloat(fixedParam(params, e.radius));
  p.adjust1 = fixedToFloat(fixedParam(params, e.adjust1));
  p.adjust2 = fixedToFloat(fixedParam(params, e.adjust2));
  p.iterationIndex = popupParam(params, e.iterations) - 1;
  p.preview = e.space == CleanSpace::kYc ? previewOf(popupParam(params, e.preview)) : CleanPreview::kFinalRgb;
  p.despeckle = checkboxParam(params, e.despeckle);
  p.deep = deep;
  return p;
}

struct CoreCleaners {
  decltype(&kxsndn_RGBFn) deep = nullptr;
  decltype(&kxsndn_8uRGBFn) eight = nullptr;
};

// Both cleaners, whichever the render uses: a library without one of them is
// not the library these effects were made for.
std::optional<CoreCleaners> bindCleaners(PF_InData* in_data) {
  if (void** library = getKXDLL(in_data); library == nullptr || *library == nullptr) return std::nullopt;
  CoreCleaners c;
  c.deep = bindKX<decltype(&kxsndn_RGBFn)>(in_data, "kxsndn_RGBFn");
  if (c.deep != nullptr) c.eight = bindKX<decltype(&kxsndn_8uRGBFn)>(in_data, "kxsndn_8uRGBFn");
  if (c.eight == nullptr) return std::nullopt;
  return c;
}

bool sameSize(const PF_LayerDef& a, const PF_LayerDef& b) { return a.width == b.width && a.height == b.height; }

// Every tile of the walk over `spec` as a walk of its own: the same block and
// margins around the one interior, so that tiles can be walked apart.
std::vector<TileSpec> tilesOf(const TileSpec& spec) {
  std::vector<TileSpec> tiles;
  blockIterator it;
  if (blockIterator_init(&it, spec.blockW, spec.blockH, spec.overlapX, spec.overlapY, spec.left, spec.top, spec.width,
                         spec.height) == 1)
    do {
      tiles.push_back({spec.blockW, spec.blockH, spec.overlapX, spec.overlapY, it.x + it.overlapX, it.y + it.overlapY,
                       it.curW, it.curH});
    } while (blockIterator_next(&it) == 1);
  return tiles;
}

}  // namespace

PF_Err renderClean(const CleanEffect& effect, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                   PF_LayerDef* output) {
  const bool deep = isDeep(output);
  if (const PF_Err err = copyInputToOutput(in_data, params, output); err != PF_Err_NONE) return err;
  if (!fullResolution(in_data)) return PF_Err_NONE;

  int64_t step = effect.stepFirst ? layerFrameStep(in_data) : 0;
  const std::optional<CoreCleaners> core = bindCleaners(in_data);
  if (!core)
    return coreFunctionMissing(out_data, effect.description);
  const CleanParams p = paramsOf(effect, params, deep);
  if (cleanNothingToFilter(p)) return PF_Err_NONE;
  if (!effect.stepFirst) step = layerFrameStep(in_data);
  const std::optional<FrameWindow> chosen =
      cleanWindowForChoice(popupParam(params, effect.useFrames) - 1, in_data->quality == PF_Quality_LO);
  if (!chosen) return PF_Err_NONE;
  const int64_t now = in_data->current_time;
  const FrameWindow w = clipFrameWindow(*chosen, now, step, in_data->total_time);

  const Extent extent = outputExtent(*output);
  const CleanTiles tiles = cleanTiles(extent.width, extent.height);
  if (extent.empty() || !tiles.walkable()) return PF_Err_NONE;

  const PF_LayerDef& input = params[0]->u.ld;
  const PF_LayerDef* frames[kMaxWindow] = {};
  LayerCheckouts checkouts(in_data);
  for (int i = 0; i < w.count; ++i) {
    if (i == w.current) {
      frames[i] = &input;
    } else if (const PF_Err err = checkouts.checkout(windowFrameTime(w, i, now, step), step, &frames[i]);
               err != PF_Err_NONE) {
      return err;
    }
  }
  // The core reads the tiles of every frame at the same place: a window whose
  // outer frames differ from the input comes from an effect before this one.
  // (At the clip's ends, where the current frame is itself an outer one, the
  // tile copies replicate the edges of a frame of another size.)
  if (w.current != 0 && w.current != w.count - 1 &&
      (!sameSize(input, *frames[0]) || !sameSize(input, *frames[w.count - 1]))) {
    copyMsg(out_data->return_msg, kFirstFilterMessage);
    return kStatusNotFirstFilter;
  }

  // Frames the walk cannot read (of another depth than the output, or not
  // addressable) leave the copied input, and the host is told.
  const HostFrameView out = frameView(*output);
  HostFrameView sources[kMaxWindow];
  for (int i = 0; i < w.count; ++i) {
    sources[i] = frameView(*frames[i]);
    if (!sources[i].usable() || sources[i].deep != deep || !out.usable()) return PF_Err_BAD_CALLBACK_PARAM;
  }

  const CleanValues v = cleanValues(p);
  const TileSpec spec{tiles.blockW, tiles.blockH, tiles.overlapX, tiles.overlapY,
                      extent.left,  extent.top,   extent.width,   extent.height};
  const std::vector<TileSpec> jobs = tilesOf(spec);
  const int workers = tileWorkers(static_cast<int>(jobs.size()));
  // Each worker has its own tile buffer for every window frame, all of them
  // slices of one host buffer (one request, cleared by the host at once).
  const uint64_t sliceBytes = (uint64_t{spec.tileBytes(deep)} + kSliceAlign - 1) / kSliceAlign * kSliceAlign;
  std::vector<void*> tilePointers(static_cast<size_t>(workers * w.count));
  std::optional<HostTileBuffer> buffer;
  buffer.emplace(in_data, sliceBytes * tilePointers.size());
  if (buffer->buffer() == nullptr) return PF_Err_OUT_OF_MEMORY;
  for (size_t i = 0; i < tilePointers.size(); ++i) tilePointers[i] = static_cast<uint8_t*>(buffer->buffer()) + i * sliceBytes;

  const auto clean = [&](const TileStep& t) {
    float thresholds[3] = {v.thresholds[0], v.thresholds[1], v.thresholds[2]};
    float radii[3] = {v.radii[0], v.radii[1], v.radii[2]};
    if (deep)
      static_cast<void>(core->deep(1, t.tiles.data(), w.count, w.current, spec.blockW, spec.blockH, t.at.overlapX,
                                   t.at.overlapY, t.at.curW, t.at.curH, thresholds, radii, v.iteration, v.mode));
    else
      static_cast<void>(core->eight(t.tiles.data(), w.count, w.current, spec.blockW, spec.blockH, t.at.overlapX,
                                    t.at.overlapY, t.at.curW, t.at.curH, thresholds, radii, v.iteration, v.mode));
  };
  const int blockTotal = static_cast<int>(jobs.size()) + 1;  // as the walk counts
  const ParallelTiles r = runTiles(
      static_cast<int>(jobs.size()), workers,
      [&](int worker, int index) {
        const std::span<void*> mine(tilePointers.data() + static_cast<size_t>(worker * w.count), w.count);
        const WalkResult one = walkTiles(jobs[static_cast<size_t>(index)],
                                         std::span<const HostFrameView>(sources, w.count), w.current, out, mine, clean);
        return one.end == WalkEnd::kFinished;
      },
      [&](int done) { return in_data->inter.progress(in_data->effect_ref, done, blockTotal); });
  if (r.status != PF_Err_NONE) return r.status;
  if (r.failed) return PF_Err_BAD_CALLBACK_PARAM;
  buffer.reset();
  return checkouts.checkInAll();
}
