// The progress line on stderr, as ffmpeg's stats line: the frames done of the
// total, the rate, the time spent and the time left, with the effect's
// progress within the current frame; and the final line's figures.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace vphost {

class ProgressBar {
 public:
  ProgressBar(std::FILE* out, int frames, bool shown = true);
  // Frame `frame` (from 0) is `count` of `total` done.
  void update(int frame, long count, long total);
  // Ends the line.
  void finish();
  // "20 frames in 2.41 s (8.30 frames/s)" for `frames` done since the start.
  std::string summary(int frames) const;

 private:
  std::FILE* out_;
  int frames_;
  bool shown_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_{};
  int lastFrame_ = -1;
  bool drawn_ = false;
};

}  // namespace vphost
