/*
 * Keeps one status line on the given stream, rewritten in place with a carriage return, and
 * produces a closing summary. update throttles redraws, finish ends the line only if one was
 * drawn, and update and summary both measure time from construction.
 */
#include "progress_bar.h"

#include <algorithm>
#include <cmath>

namespace vphost {
namespace {

// Rounds to whole seconds, treats negatives as zero and prints hours:minutes:seconds; 3725.4 gives
// "1:02:05".
std::string clock(double seconds) {
  const long s = std::lround(std::max(seconds, 0.0));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

double secondsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

ProgressBar::ProgressBar(std::FILE* out, int frames, bool shown)
    : out_(out), frames_(frames), shown_(shown), start_(std::chrono::steady_clock::now()) {}

void ProgressBar::update(int frame, long count, long total) {
  if (!shown_ || frames_ < 1) return;
  // A few lines a second: a new frame is always shown.
  const auto now = std::chrono::steady_clock::now();
  // Redraws the same frame at most every 250 ms; a new frame number always redraws.
  if (frame == lastFrame_ && now - last_ < std::chrono::milliseconds(250)) return;
  last_ = now;
  lastFrame_ = frame;
  const double within = total > 0 ? std::clamp(static_cast<double>(count) / static_cast<double>(total), 0.0, 1.0) : 0;
  // For example, frame 3 of 10 with 50 of 100 done gives within 0.5 and done 0.35, which is 7 of
  // 20 bar cells and 35%.
  const double done = std::min((frame + within) / frames_, 1.0);
  const double spent = secondsSince(start_);
  const double rate = spent > 0 ? (frame + within) / spent : 0;
  constexpr int kWidth = 20;
  char bar[kWidth + 1];
  const int filled = static_cast<int>(done * kWidth);
  for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kWidth] = '\0';
  // Time left is the remaining frames divided by the average rate so far; until any progress
  // exists it shows dashes.
  const std::string left = rate > 0 ? clock((frames_ - frame - within) / rate) : "-:--:--";
  std::fprintf(out_, "\rframe=%5d/%d [%s] %3d%% fps=%5.2f time=%s left=%s ", std::min(frame, frames_), frames_, bar,
               static_cast<int>(done * 100.0), rate, clock(spent).c_str(), left.c_str());
  std::fflush(out_);
  drawn_ = true;
}

void ProgressBar::finish() {
  // Only a drawn line is ended, so a hidden bar adds no blank line.
  if (drawn_) std::fputc('\n', out_);
  drawn_ = false;
}

std::string ProgressBar::summary(int frames) const {
  const double spent = secondsSince(start_);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%d frame%s in %.2f s (%.2f frames/s)", frames, frames == 1 ? "" : "s", spent,
                spent > 0 ? frames / spent : 0.0);
  return buf;
}

}  // namespace vphost
