// The largest frame vphost holds: a frame of 16-bit RGBA samples must stay
// addressable with a 32-bit byte count, as the plug-ins' row steps are. A file
// or an effect declaring more is refused before anything is allocated for it.
#pragma once

#include <cstdint>
#include <string>

namespace vphost {

inline constexpr int64_t kMaxFramePixels = (int64_t{1} << 28) - 1;

inline bool holdable(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width * height <= kMaxFramePixels;
}

inline std::string sizeText(int64_t width, int64_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace vphost
