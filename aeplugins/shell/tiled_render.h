// What a tiled effect takes from the shell to run the plug-in kit's tile walk
// (tile_walk.h) on host worlds: a world as a frame view, the output's extent,
// the host's progress as the walk's progress function, and a locked host
// handle as tile buffer.
//
//   const HostFrameView in = frameView(params[0]->u.ld), out = frameView(*output);
//   const Extent e = outputExtent(*output);
//   const BlockSpan cols = blockSpan(e.width, 112, 8), rows = blockSpan(e.height, 112, 8);
//   const TileSpec spec{cols.block, rows.block, 8, 8, e.left, e.top, e.width, e.height};
//   HostTileBuffer tile(in_data, spec.tileBytes(out.deep));
//   if (tile.buffer() == nullptr) return PF_Err_OUT_OF_MEMORY;
//   const WalkResult r = walkTiles(spec, in, out, tile.buffer(), filterTile, hostProgress(in_data));
//   return r.end == WalkEnd::kStopped ? r.status : PF_Err_NONE;
#pragma once

#include <cstdint>
#include <cstdlib>

#include "ae_effect.h"
#include "ae_suite_handler.h"
#include "tile_walk.h"

// A world as the tile walk sees it.
inline HostFrameView frameView(const PF_LayerDef& world) {
  return {world.data, world.rowbytes, world.width, world.height, (world.world_flags & PF_WorldFlag_DEEP) != 0};
}

// The region an effect that uses the output extent works on: the output
// world's extent_hint, its size as the absolute differences of its edges.
struct Extent {
  int left, top, width, height;
};
inline Extent outputExtent(const PF_LayerDef& output) {
  const PF_Rect& r = output.extent_hint;
  return {r.left, r.top, std::abs(r.right - r.left), std::abs(r.bottom - r.top)};
}

// The host's progress as a walk's progress function: its status, 0 to go on.
inline auto hostProgress(PF_InData* in_data) {
  return [in_data](int done, int total) -> int { return in_data->inter.progress(in_data->effect_ref, done, total); };
}

// A host handle of `bytes` bytes from the "PF Handle Suite", locked for the
// life of this object, then unlocked and disposed of. buffer() is NULL when the
// host gave no handle. A missing suite throws the suite handler's int.
class HostTileBuffer {
 public:
  HostTileBuffer(PF_InData* in_data, uint64_t bytes) : suites_(in_data->pica_basicP) {
    handles_ = suites_.HandleSuite1();
    handle_ = bytes > 0 ? handles_->host_new_handle(bytes) : nullptr;
    if (handle_ != nullptr) data_ = handles_->host_lock_handle(handle_);
  }
  ~HostTileBuffer() {
    if (handle_ == nullptr) return;
    handles_->host_unlock_handle(handle_);
    handles_->host_dispose_handle(handle_);
  }
  HostTileBuffer(const HostTileBuffer&) = delete;
  HostTileBuffer& operator=(const HostTileBuffer&) = delete;

  [[nodiscard]] void* buffer() const { return data_; }

 private:
  AEGP_SuiteHandler suites_;
  const PF_HandleSuite1* handles_ = nullptr;
  PF_Handle handle_ = nullptr;
  void* data_ = nullptr;
};
