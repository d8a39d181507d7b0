#include "progress_bar.h"

#include <algorithm>

namespace vphost {

void ProgressBar::update(int frame, long count, long total) {
  if (frames_ < 1) return;
  const double within = total > 0 ? std::clamp(static_cast<double>(count) / static_cast<double>(total), 0.0, 1.0) : 0;
  const double done = (frame + within) / frames_;
  const int permille = static_cast<int>(done * 1000.0);
  if (permille == lastPermille_) return;
  lastPermille_ = permille;
  constexpr int kWidth = 30;
  char bar[kWidth + 1];
  const int filled = static_cast<int>(done * kWidth);
  for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kWidth] = '\0';
  std::fprintf(out_, "\r[%s] %3d%%  frame %d/%d", bar, permille / 10, std::min(frame + 1, frames_), frames_);
  std::fflush(out_);
  drawn_ = true;
}

void ProgressBar::finish() {
  if (drawn_) std::fputc('\n', out_);
  drawn_ = false;
}

}  // namespace vphost
