// The popup entries both cleaners show.
#pragma once

inline constexpr const char* kCleanerFrameEntries[] = {"1 frame", "2 frames", "3 frames", "5 frames"};
inline constexpr const char* kCleanerIterationEntries[] = {"1", "2", "3", "5"};
