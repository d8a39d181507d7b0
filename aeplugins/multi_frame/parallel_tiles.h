// The tiles of one render spread over the cores. The core library's
// multi-frame filters work on one tile at a time on one thread, and tiles are
// independent (each reads the frames and writes only its own interior), so a
// frame is done as many times faster as there are cores and tiles.
//
// Progress and cancel stay the host's business on the host's thread: the
// calling thread works on tiles like the others and, after each tile it
// finishes, reports the number of tiles finished so far; a non-zero answer
// stops the handing out of tiles, the tiles under way are finished and kept.
// With one worker this is the plain walk: each tile, then its report.
#pragma once

#include <functional>

struct ParallelTiles {
  int status = 0;       // the progress answer that stopped the walk, else 0
  bool failed = false;  // a tile answered false, or threw: the walk stopped
  int done = 0;         // tiles finished
};

// How many workers a walk of `tiles` tiles takes: the cores OpenMP may use,
// at most one a tile, at least 1.
[[nodiscard]] int tileWorkers(int tiles);

// Runs tile(worker, index) for every index in [0, tiles), each on one of
// `workers` threads (worker 0 is the calling thread), and progress(done) on
// the calling thread after each of its tiles and once more at the end when
// tiles finished since its last report. A tile answers false to stop the
// walk as failed. Nothing is thrown.
[[nodiscard]] ParallelTiles runTiles(int tiles, int workers, const std::function<bool(int worker, int index)>& tile,
                                     const std::function<int(int done)>& progress);
