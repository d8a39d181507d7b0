/*
 * One static mutex, built on first use, shared by every caller.
 */
#include "pipeline/frames/tile_progress.h"

std::mutex& progressLock() {
  static std::mutex lock;
  return lock;
}
