// The one-line progress bar on stderr: the frames done and the effect's
// progress within the current frame.
#pragma once

#include <cstdio>

namespace vphost {

class ProgressBar {
 public:
  ProgressBar(std::FILE* out, int frames) : out_(out), frames_(frames) {}
  // Frame `frame` (from 0) is `count` of `total` done.
  void update(int frame, long count, long total);
  // Ends the line.
  void finish();

 private:
  std::FILE* out_;
  int frames_;
  int lastPermille_ = -1;
  bool drawn_ = false;
};

}  // namespace vphost
