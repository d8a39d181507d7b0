// The host's own work on whole frames (a frame read into a world, a world
// cleared or copied) shared among the cores, as an effect shares its tiles:
// on eight cores a frame converted on the render thread alone costs as much
// as an eighth of the effect's work.
//
//   forRowStrips(height, rowBytes, [&](int first, int end) { ...rows first..end-1... });
//
// The rows are cut into strips of at least kMinStripBytes; a frame of fewer
// bytes than two strips stays on the calling thread. The workers are the
// host's own (a few threads started on first use, asleep between frames),
// apart from any pool an effect runs. Thread safety: any thread may call; a
// call made while the workers serve another (or from inside a strip) runs
// its strips on the calling thread.
#pragma once

#include <cstddef>
#include <functional>

namespace vphost {

inline constexpr size_t kMinStripBytes = 128 * 1024;

// body(first, end) for strips covering [0, rows), each run once, on the
// calling thread and the workers; returns when every strip is done. The body
// must not throw.
void forRowStrips(int rows, size_t rowBytes, const std::function<void(int first, int end)>& body);

}  // namespace vphost
