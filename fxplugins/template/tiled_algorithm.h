// What a tiled filter algorithm takes from its accessors to run the plug-in
// kit's tile walk (tile_walk.h): the input and output frames as frame views
// and the host's progress as the walk's progress function.
//
//   const TileSpec spec{cols.block, rows.block, 8, 8, getExtentLeft(), getExtentTop(), W, H};
//   unsigned char* tile = allocatePtrData(spec.tileBytes(true));
//   if (tile == nullptr) return false;
//   const WalkResult r = walkTiles(spec, inputFrame(*this), outputFrame(*this), tile, filterTile,
//                                  hostProgress(*this));
//   return endTileWalk(*this, r);
#pragma once

#include "algorithm_host.h"
#include "tile_walk.h"

// The render's input frame.
inline HostFrameView inputFrame(AlgorithmHost& host) {
  return {host.getInputImagePtr(), host.getInputImageRowBytes(), host.getInputImageWidth(),
          host.getInputImageHeight(), host.isDeep()};
}

// The output frame; it has the input's size.
inline HostFrameView outputFrame(AlgorithmHost& host) {
  return {host.getOutputImagePtr(), host.getOutputRowBytes(), host.getInputImageWidth(),
          host.getInputImageHeight(), host.isDeep()};
}

// progress() as a walk's progress function: 1 (stop) when the user cancelled.
inline auto hostProgress(RenderAccessors& host) {
  return [&host](int done, int total) -> int { return host.progress(done, total) ? 1 : 0; };
}

// The answer of a render whose walk ran over a tile from allocatePtrData():
// the tile goes back; a cancel answers NO with "User Cancelled"; a frame too
// small for a tile's margins keeps the input it was filled with and answers
// NO as well.
[[nodiscard]] inline bool endTileWalk(RenderAccessors& host, const WalkResult& r) {
  host.releasePtrData();
  if (r.end == WalkEnd::kStopped) {
    host.setErrorMessage("User Cancelled");
    return false;
  }
  return r.end != WalkEnd::kRejected;
}
