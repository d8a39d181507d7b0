// What both cleaners hand the core cleaner in the same way.
#pragma once

// The core cleaner's mode bits.
inline constexpr int kCleanerYC = 1;         // work in luma and chroma
inline constexpr int kCleanerKeepYC = 2;     // leave the result in YC
inline constexpr int kCleanerFilter = 4;     // filter
inline constexpr int kCleanerDespeckle = 16; // remove speckles

// The threshold as the core cleaner compares it: 16-bit samples run to
// 32767 and are compared at their own scale, 128 times the 8-bit one.
constexpr float cleanerThreshold(float threshold, bool deep) { return deep ? threshold * 128.0f : threshold; }
